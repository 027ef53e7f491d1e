// Numbers and dates as short 8-bit texts for display, a few parsers, and dates packed into 16
// bits. Results live in a ring of 20 buffers of 101 bytes: each stays valid for 20 further
// calls. Texts too long for a buffer fall back to an exponent form.
#pragma once
#include <cstdint>

#include <System.hpp>
#include <windows.h>

constexpr int kResultBuffers = 20;
constexpr int kResultSize = 101;

char* nextResultBuffer();

double roundDecimalsInPlace(double* value, int decimals);
double roundCentsInPlace(double* value);
double roundCents(double value);
int roundAway(double value);

const char* formatRounded(double value, int decimals);
const char* formatRounded2(double value);
const char* formatDecimals(double value, int decimals);
const char* formatAmount(double value);
const char* formatFixed(double value, int decimals, bool group, int localize);
const char* formatTrimmed(double value, int decimals, int minDecimals);
const WCHAR* formatTrimmedWide(double value, int decimals, int minDecimals);
const char* formatMicro(double value);
const char* formatUnlessOne(double value, int decimals);
const char* formatNonZeroInt(int value);
const char* formatNonZeroUnsigned(unsigned value);
const char* formatInt(int value);
const WCHAR* formatIntWide(int value);
const char* format2(double value);
const char* formatG(double value, int localize);
const char* formatPrecision(double value, int precision, int localize);
const char* formatLf(double value);
const char* formatHex64(const std::uint64_t* value);
std::uint64_t parseHex64(const char* text);
UnicodeString groupedNumberMask(int decimals);

char* localizeSeparator(char* text);
WCHAR* localizeSeparatorWide(WCHAR* text);
void localizeFirstSeparator(UnicodeString& text);
char* delocalizeSeparator(char* text);
void assignLocalized(AnsiString& target, const char* text);
void assignDelocalized(AnsiString& target, const char* text);
int countDecimals8(const char* text);
std::uint32_t setLow2Bits(std::uint32_t* word, std::uint32_t value);

std::uint32_t uuidHash32();
bool uuid64(std::uint64_t* out);

// Packed: bits 9-15 year - 2000, bits 4-8 day, bits 0-3 month; 0 is no date.
std::uint16_t packDate(std::uint16_t* packed, int year, int month, int day);
std::uint16_t packToday(std::uint16_t* packed);
std::uint16_t packDateValue(std::uint16_t* packed, int days);
void unpackDate(std::uint16_t packed, int* year, int* month, int* day);
const char* formatDate(int year, int month, int day);
const char* formatDateValue(double value);
const char* formatPackedDate(std::uint16_t packed);
const char* formatYymmdd(const char* yymmdd);
const char* dateToYymmdd(double value);
const char* dateToYymmdd(int year, int month, int day);
