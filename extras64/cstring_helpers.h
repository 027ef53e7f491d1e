// Operations on zero-terminated 8-bit (Windows-1250) and UTF-16 texts: editing, words,
// trimming, bounded copies and joins, prefix tests, digit grouping, hexadecimal, wrapping into
// line arrays, a tokenizer, FNV-1 hashes, roman numerals and natural order. They work in place
// in the caller's buffer, which holds the room the operation needs; new blocks come from malloc
// and are freed with free.
#pragma once
#include <cstddef>
#include <cstdint>

#include <Classes.hpp>
#include <System.hpp>
#include <windows.h>

constexpr unsigned char kNbsp = 0xA0;

// Byte tables (Windows-1250).
extern const std::uint8_t upperCaseTable[256];
extern const std::uint8_t lowerCaseTable1250[256];
extern const std::uint8_t polishSortWeights[256];

// --- characters and words ---
void strDeleteAt(char* text, int position);
void strInsertAt(char* text, char c, int position);
void wstrInsertAt(WCHAR* text, WCHAR c, int position);
char* skipSpaces(char* text);  // null when only spaces remain
int countNonSpaces(const char* text);
int nextWordStart(const char* text, int start);
int prevWordStart(const char* text, int position);
void deleteWordForward(char* text, int start);
int deleteWordBackward(char* text, int position);
char* findWhite(char* text);
char* skipWhite(char* text);
char* removeWhite(char* text);
char* squeezeWhite(char* text);
char* lastWhiteBefore(char* text, int position);
char* lastNonWhiteBefore(char* text, int position);
char* strTrimRight(char* text);
WCHAR* wstrTrimRight(WCHAR* text);
char* strTrimBoth(char* text);
WCHAR* wstrTrimBoth(WCHAR* text);
char* removeFirstChar(char* text, char c);
char* replaceAll(char* text, char from, char to);
char* replaceChar(char* text, char from, char to);
char* removeTwoChars(char* text, char a, char b);
char* newlinesToSpaces(char* text);
int padToSize(char* text, int size);
char* centreText(char* text, int width);
char* padRight(char* destination, const char* source, int width);
bool isEmptyText(const char* text);
bool wisEmptyText(const WCHAR* text);
void clearText(char* text);
void wclearText(WCHAR* text);

// --- copies, joins and comparisons ---
char* copyBounded(char* destination, const char* source, int size);
WCHAR* wcopyBounded(WCHAR* destination, const WCHAR* source, int size);
char* copyTrimmed(char* destination, const char* source, int count);
char* appendBounded(char* destination, const char* source, int size);
void joinTwo(char* destination, const char* first, const char* second);
void wjoinTwo(WCHAR* destination, const WCHAR* first, const WCHAR* second);
// The texts end with a null argument.
char* joinInto(char* destination, int size, ...);
WCHAR* wjoinInto(WCHAR* destination, int size, ...);
char* joinNew(const char* first, ...);
char* appendNew(char* text, ...);
bool startsWith(const char* text, const char* prefix);
bool startsWithNoCase(const char* text, const char* prefix);
char upperChar(char c);
char* upperCopy(char* destination, const char* source, int count);
int compareTextPointers(const void* a, const void* b);
int compareNullSafe(const char* a, const char* b);
int wcompareNullSafe(const WCHAR* a, const WCHAR* b);
int compareNoCaseNullSafe(const char* a, const char* b);
int wcompareNoCaseNullSafe(const WCHAR* a, const WCHAR* b);

// --- numbers, hexadecimal and memory ---
void groupDigits(char* text, int width);
void wgroupDigits(WCHAR* text, int width);
int regroupDigits(char* text, int cursor);
void copyWithoutNbsp(char* destination, const char* source);
char* commaToPoint(char* text);
double localeTextToDouble(const WCHAR* text);
void toHex(char* destination, const void* bytes, int count);
void fromHex(void* destination, const char* hex);
void* allocUpTo(std::size_t minimum, std::size_t wish, std::size_t* size);
void* dupBytes(const void* bytes, std::size_t count);

// --- wrapping, lines and tokens ---
int countWrappedLines(char* text, int width, int flags);
char** wrapLines(const char* text, int width, int* count);
char** wrapLinesEx(const char* text, int width, int* count, int flags);
char** wrapLinesAt(const char* text, int width, int* count, const char* breaks, int extra);
WCHAR** wwrapLinesAt(const WCHAR* text, int width, int* count, const WCHAR* breaks, int extra);
void freeLines(char** lines);
void wfreeLines(WCHAR** lines);
void tokenStart(char* text, int maxLength, const char* delimiters, int cursorOffset);
char* tokenNext(int* length, int* cursorIndex);
void squeezeBlanks(UnicodeString& text, int start, int end);
TStringList* splitByBlanks(const UnicodeString& text);

// --- hashes (FNV-1: multiply by 16777619, then XOR the unit) ---
extern const std::uint32_t fnvBasis32;
std::uint32_t hashTextFrom(std::uint32_t hash, const char* text);
std::uint32_t whashTextFrom(std::uint32_t hash, const WCHAR* text);
std::uint32_t hashWordsFrom(std::uint32_t hash, const char* text);
std::uint32_t hashWords(const char* text);
std::uint32_t hashWordsPair(const char* a, const char* b);
std::uint32_t whashWordsFrom(std::uint32_t hash, const WCHAR* text);
std::uint32_t whashWords(const WCHAR* text);
std::uint32_t hashNoCaseFrom(std::uint32_t hash, const char* text);
std::uint32_t hashWordsNoCaseFrom(std::uint32_t hash, const char* text);
std::uint32_t hashWordsNoCase(const char* text);
std::uint32_t whashNoCaseFrom(std::uint32_t hash, const WCHAR* text);
std::uint32_t whashWordsNoCaseFrom(std::uint32_t hash, const WCHAR* text);
std::uint32_t whashWordsNoCase(const WCHAR* text);
std::uint64_t hashTextFrom64(std::uint64_t hash, const char* text);
std::uint64_t hashText64(const char* text);
std::uint64_t hashPair64(const char* a, const char* b);
std::uint64_t whashPair64(const WCHAR* a, const WCHAR* b);
std::uint64_t hashNoCase64(const char* text);
std::uint64_t whashNoCase64(const WCHAR* text);
std::uint32_t hashCombine(std::uint32_t a, std::uint32_t b);

// --- roman numerals and natural order ---
int romanToInt(const char* text);  // -1 when no roman numeral
int naturalCompare(const char* a, const char* b);
