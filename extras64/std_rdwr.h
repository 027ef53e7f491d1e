// Typed reads and writes on handles of the compressed file layer. Readers with an ok flag (or
// null) clear it when the value could not be read whole and never set it, so a run of reads is
// checked once at the end. Stored forms as in the typed byte buffer.
#pragma once
#include <cstdint>

#include <System.hpp>
#include <windows.h>

class MxStr;

std::uint8_t stdPeekByte(int handle, bool* ok);
std::uint8_t stdReadByte(int handle, bool* ok);
bool stdWriteByte(int handle, std::uint8_t value);
bool stdReadBool(int handle, bool& out);
bool stdWriteBool(int handle, bool value);
std::int16_t stdReadInt16(int handle, bool* ok);
bool stdWriteInt16(int handle, std::int16_t value);
std::int32_t stdReadInt32(int handle, bool* ok);
std::uint32_t stdReadUInt32(int handle, bool* ok);
bool stdReadInt32Into(int handle, std::int32_t& out);
bool stdWriteInt32(int handle, std::int32_t value);
bool stdWriteInt32(int handle, std::uint32_t value);
bool stdWriteInt32(int handle, long value);
std::int64_t stdReadInt64(int handle, bool* ok);
bool stdWritePointer(int handle, const void* p);
bool stdRead2(int handle, void* target);
bool stdRead4(int handle, void* target);
bool stdRead8(int handle, void* target);
bool stdWrite8(int handle, const void* source);
bool stdReadBlock(int handle, void* memory, std::uint64_t count);
bool stdWriteBlock(int handle, const void* memory, std::uint64_t count);
bool stdSkip(int handle, std::int32_t count);
std::int64_t stdSkipBack(int handle, std::int32_t count);
// Counted texts: false when the stored length does not fit the buffer (nothing is read).
bool stdWriteCountedText(int handle, const char* text, bool* ok);
bool stdReadCountedText(int handle, char* buffer, int size, bool* ok);
bool stdWriteCountedWide(int handle, const WCHAR* text, bool* ok);
bool stdReadCountedWide(int handle, WCHAR* buffer, int characters, bool* ok);
bool stdWriteShortString(int handle, const MxStr& text);
bool stdReadShortString(int handle, MxStr& text);
bool stdWriteAnsiString(int handle, const AnsiString& text);
bool stdReadAnsiString(int handle, AnsiString& text);
bool stdWriteUnicodeString(int handle, const UnicodeString& text);
bool stdReadUnicodeString(int handle, UnicodeString& text);
