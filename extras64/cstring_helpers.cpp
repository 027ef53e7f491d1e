/*
 * Plain C string helpers for Windows-1250 text; most edit the caller's buffer in place and need
 * room for whatever they add. The case tables and the Polish sort table are computed at start-up
 * and copied into the exported arrays that startsWithNoCase, the no-case hashes and naturalCompare
 * read. Joins, copies of bytes and wrapped line arrays come from malloc for the caller to free,
 * the line arrays with freeLines. The tokenizer keeps one shared state, so only one walk runs at a
 * time, starting with tokenStart.
 */
#include "extras64/cstring_helpers.h"

#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>

#include <SysUtils.hpp>

#include "extras64/process_helpers.h"

namespace {

using Table = std::array<std::uint8_t, 256>;

// Every table starts as the identity, so a byte that no rule names maps to itself.
Table identity() {
  Table t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  return t;
}

// The nine Polish capitals of Windows-1250 and their small letters.
constexpr std::uint8_t kPolishPairs[9][2] = {{0x8C, 0x9C}, {0x8F, 0x9F}, {0xA3, 0xB3}, {0xA5, 0xB9}, {0xAF, 0xBF},
                                             {0xC6, 0xE6}, {0xCA, 0xEA}, {0xD1, 0xF1}, {0xD3, 0xF3}};

Table makeUpper() {
  Table t = identity();
  // Only ASCII a to z and the nine Polish pairs change case; every other byte above 0x7F stays as
  // it is.
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 32);
  for (const auto& p : kPolishPairs) t[p[1]] = p[0];
  return t;
}

Table makeLower() {
  Table t = identity();
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c + 32);
  for (const auto& p : kPolishPairs) t[p[0]] = p[1];
  return t;
}

// Weights for naturalCompare: a small letter and its capital share one weight. Bytes up to 0x40
// keep their own values, below every letter. The letters follow in alphabet order, then the six
// bytes between the two ASCII letter runs, then every other byte in its own order.
Table makeWeights() {
  Table t = identity();
  // The Polish alphabet, small and capital letter alike.
  const std::uint8_t letters[35][2] = {
      {'a', 'A'},   {0xB9, 0xA5}, {'b', 'B'}, {'c', 'C'}, {0xE6, 0xC6}, {'d', 'D'}, {'e', 'E'},   {0xEA, 0xCA}, {'f', 'F'},
      {'g', 'G'},   {'h', 'H'},   {'i', 'I'}, {'j', 'J'}, {'k', 'K'},   {'l', 'L'}, {0xB3, 0xA3}, {'m', 'M'},   {'n', 'N'},
      {0xF1, 0xD1}, {'o', 'O'},   {0xF3, 0xD3}, {'p', 'P'}, {'q', 'Q'}, {'r', 'R'}, {'s', 'S'}, {0x9C, 0x8C}, {'t', 'T'},
      {'u', 'U'},   {'v', 'V'},   {'w', 'W'}, {'x', 'X'}, {'y', 'Y'},   {'z', 'Z'}, {0xBF, 0xAF}, {0x9F, 0x8F}};
  bool polish[256] = {};
  for (int i = 0; i < 35; ++i) {
    // Example: 'a' and 'A' weigh 0x41, the second entry 0x42, 'b' 0x43, and the last entry 0x63.
    t[letters[i][0]] = t[letters[i][1]] = static_cast<std::uint8_t>(0x41 + i);
    if (letters[i][0] >= 0x80) polish[letters[i][0]] = polish[letters[i][1]] = true;
  }
  // Bytes 0x5B to 0x60 move to 0x64 to 0x69, just past the letters.
  for (int b = 0x5B; b <= 0x60; ++b) t[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b - 0x5B + 0x64);
  int below = 0;
  // The rest keep their order from 0x8D up. Each Polish byte already weighed lowers the shift by
  // one, so once all 18 are passed, 0xFF weighs 0xFF.
  for (int b = 0x7B; b < 256; ++b) {
    if (b >= 0x80 && polish[b]) {
      ++below;
      continue;
    }
    t[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b + 18 - below);
  }
  // Byte 0xB7 weighs like a space.
  t[0xB7] = 0x20;
  return t;
}

// These are built in this order at start-up, before the exported arrays below copy them.
const Table kUpper = makeUpper();
const Table kLower = makeLower();
const Table kWeights = makeWeights();

bool isWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
template <class C>
bool isBlank(C c) {
  return c == C(0x20) || static_cast<unsigned>(static_cast<std::make_unsigned_t<C>>(c)) == 0xA0;
}
template <class C>
std::size_t len(const C* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

// Expands to the 256 elements of a table, so the exported plain arrays take their values from the
// tables above.
#define TABLE_ROW(T, i) T[i], T[i + 1], T[i + 2], T[i + 3], T[i + 4], T[i + 5], T[i + 6], T[i + 7]
#define TABLE_ROWS(T)                                                                                               \
  TABLE_ROW(T, 0), TABLE_ROW(T, 8), TABLE_ROW(T, 16), TABLE_ROW(T, 24), TABLE_ROW(T, 32), TABLE_ROW(T, 40),       \
      TABLE_ROW(T, 48), TABLE_ROW(T, 56), TABLE_ROW(T, 64), TABLE_ROW(T, 72), TABLE_ROW(T, 80), TABLE_ROW(T, 88),  \
      TABLE_ROW(T, 96), TABLE_ROW(T, 104), TABLE_ROW(T, 112), TABLE_ROW(T, 120), TABLE_ROW(T, 128),               \
      TABLE_ROW(T, 136), TABLE_ROW(T, 144), TABLE_ROW(T, 152), TABLE_ROW(T, 160), TABLE_ROW(T, 168),              \
      TABLE_ROW(T, 176), TABLE_ROW(T, 184), TABLE_ROW(T, 192), TABLE_ROW(T, 200), TABLE_ROW(T, 208),              \
      TABLE_ROW(T, 216), TABLE_ROW(T, 224), TABLE_ROW(T, 232), TABLE_ROW(T, 240), TABLE_ROW(T, 248)
const std::uint8_t upperCaseTable[256] = {TABLE_ROWS(kUpper)};
const std::uint8_t lowerCaseTable1250[256] = {TABLE_ROWS(kLower)};
const std::uint8_t polishSortWeights[256] = {TABLE_ROWS(kWeights)};
#undef TABLE_ROWS
#undef TABLE_ROW

// --- characters and words ---

void strDeleteAt(char* text, int position) { std::memmove(text + position, text + position + 1, std::strlen(text + position)); }

// Needs one spare byte. The tail moves right together with its terminator, and position may be the
// terminator itself.
void strInsertAt(char* text, char c, int position) {
  std::memmove(text + position + 1, text + position, std::strlen(text + position) + 1);
  text[position] = c;
}

void wstrInsertAt(WCHAR* text, WCHAR c, int position) {
  std::memmove(text + position + 1, text + position, (len(text + position) + 1) * sizeof(WCHAR));
  text[position] = c;
}

// Only the space character counts; the answer is null when nothing but spaces remain, the empty
// text included.
char* skipSpaces(char* text) {
  while (*text == ' ') ++text;
  return *text ? text : nullptr;
}

int countNonSpaces(const char* text) {
  int n = 0;
  for (; *text; ++text) n += *text != ' ';
  return n;
}

// Moves from start past the rest of the word, then past the white space after it, and answers the
// length when the text ends. Example: "ab  cd" from 0 gives 4.
int nextWordStart(const char* text, int start) {
  int i = start;
  while (text[i] && !isWhite(text[i])) ++i;
  while (text[i] && isWhite(text[i])) ++i;
  return i;
}

// Moves back over white space, then over the word: in "ab  cd", 6 gives 4 and 4 gives 0.
int prevWordStart(const char* text, int position) {
  int i = position - 1;
  while (i >= 0 && isWhite(text[i])) --i;
  while (i >= 0 && !isWhite(text[i])) --i;
  return i + 1;
}

// Removes the word and the white space after it: "ab  cd" from 0 becomes "cd".
void deleteWordForward(char* text, int start) {
  const int end = nextWordStart(text, start);
  std::memmove(text + start, text + end, std::strlen(text + end) + 1);
}

// Answers the start of the removed word, which is the new cursor.
int deleteWordBackward(char* text, int position) {
  const int start = prevWordStart(text, position);
  std::memmove(text + start, text + position, std::strlen(text + position) + 1);
  return start;
}

// This and skipWhite answer the terminator when the text ends first.
char* findWhite(char* text) {
  while (*text && !isWhite(*text)) ++text;
  return text;
}

char* skipWhite(char* text) {
  while (*text && isWhite(*text)) ++text;
  return text;
}

char* removeWhite(char* text) {
  char* out = text;
  for (char* p = text; *p; ++p)
    if (!isWhite(*p)) *out++ = *p;
  *out = 0;
  return text;
}

// Keeps the last character of each white run, so "a \t b" becomes "a b" while "a \tb" keeps the
// tab.
char* squeezeWhite(char* text) {
  char* out = text;
  for (char* p = text; *p; ++p)
    if (!(isWhite(p[0]) && isWhite(p[1]))) *out++ = *p;
  *out = 0;
  return text;
}

// Looks at position itself and back down to index 1; with no match it answers text itself.
char* lastWhiteBefore(char* text, int position) {
  for (int i = position; i >= 1; --i)
    if (isWhite(text[i])) return text + i;
  return text;
}

char* lastNonWhiteBefore(char* text, int position) {
  for (int i = position; i >= 1; --i)
    if (!isWhite(text[i])) return text + i;
  return text;
}

namespace {
template <class C>
C* trimRight(C* text) {
  // Only spaces and 0xA0 count as blanks, in both widths; tabs and line feeds stay.
  std::size_t n = len(text);
  while (n > 0 && isBlank(text[n - 1])) --n;
  text[n] = 0;
  return text;
}
template <class C>
C* trimBoth(C* text) {
  if (!text) return nullptr;
  trimRight(text);
  // At the front only plain spaces are removed.
  std::size_t lead = 0;
  while (text[lead] == C(' ')) ++lead;
  if (lead) std::memmove(text, text + lead, (len(text + lead) + 1) * sizeof(C));
  return text;
}
}  // namespace

char* strTrimRight(char* text) { return trimRight(text); }
WCHAR* wstrTrimRight(WCHAR* text) { return trimRight(text); }
char* strTrimBoth(char* text) { return trimBoth(text); }
WCHAR* wstrTrimBoth(WCHAR* text) { return trimBoth(text); }

char* removeFirstChar(char* text, char c) {
  char* p = std::strchr(text, c);
  // strchr finds the terminator when c is 0, so that case is refused after the search. The answer
  // points where the removed character stood.
  if (!p || c == 0) return nullptr;
  std::memmove(p, p + 1, std::strlen(p + 1) + 1);
  return p;
}

char* replaceAll(char* text, char from, char to) {
  for (char* p = text; *p; ++p)
    if (*p == from) *p = to;
  return text;
}
char* replaceChar(char* text, char from, char to) { return replaceAll(text, from, to); }

char* removeTwoChars(char* text, char a, char b) {
  if (!text) return nullptr;
  char* out = text;
  for (char* p = text; *p; ++p)
    if (*p != a && *p != b) *out++ = *p;
  *out = 0;
  return text;
}

// Carriage returns are dropped and line feeds become spaces: "a\r\nb" gives "a b".
char* newlinesToSpaces(char* text) {
  if (!text) return nullptr;
  char* out = text;
  for (char* p = text; *p; ++p) {
    if (*p == '\r') continue;
    *out++ = *p == '\n' ? ' ' : *p;
  }
  *out = 0;
  return text;
}

// size counts the terminator. The text is padded with spaces, or cut, to size - 1 characters,
// which is also the answer: "ab" with 5 gives "ab  " and 4.
int padToSize(char* text, int size) {
  int n = static_cast<int>(std::strlen(text));
  while (n < size - 1) text[n++] = ' ';
  text[size - 1] = 0;
  return size - 1;
}

char* centreText(char* text, int width) {
  const int n = static_cast<int>(std::strlen(text));
  if (n >= width) return text;
  // The odd blank goes in front: "ab" at width 5 gives two blanks, "ab", then one blank. The
  // buffer needs width + 1 bytes, and memmove comes first because the moved text overlaps its old
  // place.
  const int front = (width - n + 1) / 2;
  std::memmove(text + front, text, static_cast<std::size_t>(n));
  std::memset(text, ' ', static_cast<std::size_t>(front));
  std::memset(text + front + n, ' ', static_cast<std::size_t>(width - n - front));
  text[width] = 0;
  return text;
}

// Writes exactly width characters, the source cut or padded with spaces, then a terminator.
char* padRight(char* destination, const char* source, int width) {
  int i = 0;
  for (; i < width && source[i]; ++i) destination[i] = source[i];
  for (; i < width; ++i) destination[i] = ' ';
  destination[width] = 0;
  return destination;
}

bool isEmptyText(const char* text) { return !text || !*text; }
bool wisEmptyText(const WCHAR* text) { return !text || !*text; }
void clearText(char* text) { text[0] = 0; }
void wclearText(WCHAR* text) { text[0] = 0; }

// --- copies, joins and comparisons ---

namespace {
// size counts the terminator. A null source gives the empty text, and a size of 0 or less leaves
// destination untouched.
template <class C>
C* boundedCopy(C* destination, const C* source, int size) {
  if (size <= 0) return destination;
  int i = 0;
  if (source)
    for (; i < size - 1 && source[i]; ++i) destination[i] = source[i];
  destination[i] = 0;
  return destination;
}
// The list ends at a null pointer; once size - 1 units are written, the remaining texts are still
// read but not copied.
template <class C>
C* joinList(C* destination, int size, va_list args) {
  if (size <= 0) return destination;
  int n = 0;
  while (const C* t = va_arg(args, const C*))
    for (; *t && n < size - 1; ++t) destination[n++] = *t;
  destination[n] = 0;
  return destination;
}
}  // namespace

char* copyBounded(char* destination, const char* source, int size) { return boundedCopy(destination, source, size); }
WCHAR* wcopyBounded(WCHAR* destination, const WCHAR* source, int size) { return boundedCopy(destination, source, size); }

// Copies up to count characters, then trims both ends; destination needs count + 1 bytes.
char* copyTrimmed(char* destination, const char* source, int count) {
  int i = 0;
  if (source)
    for (; i < count && source[i]; ++i) destination[i] = source[i];
  destination[i] = 0;
  return strTrimBoth(destination);
}

// size is the whole buffer; a destination that already fills it gets nothing added and no new
// terminator.
char* appendBounded(char* destination, const char* source, int size) {
  if (!source) return destination;
  int n = static_cast<int>(std::strlen(destination));
  for (; *source && n < size - 1; ++source) destination[n++] = *source;
  if (n < size) destination[n] = 0;
  return destination;
}

// memmove lets destination be first itself, which turns this into an append of second.
void joinTwo(char* destination, const char* first, const char* second) {
  const std::size_t a = std::strlen(first);
  std::memmove(destination, first, a);
  std::memmove(destination + a, second, std::strlen(second) + 1);
}

void wjoinTwo(WCHAR* destination, const WCHAR* first, const WCHAR* second) {
  const std::size_t a = len(first);
  std::memmove(destination, first, a * sizeof(WCHAR));
  std::memmove(destination + a, second, (len(second) + 1) * sizeof(WCHAR));
}

// The arguments after size are texts ended by a null pointer.
char* joinInto(char* destination, int size, ...) {
  va_list a;
  va_start(a, size);
  joinList<char>(destination, size, a);
  va_end(a);
  return destination;
}

WCHAR* wjoinInto(WCHAR* destination, int size, ...) {
  va_list a;
  va_start(a, size);
  joinList<WCHAR>(destination, size, a);
  va_end(a);
  return destination;
}

// first may be null. The answer comes from malloc for the caller to free, or is null when malloc
// fails.
char* joinNew(const char* first, ...) {
  std::string all = first ? first : "";
  va_list a;
  va_start(a, first);
  while (const char* t = va_arg(a, const char*)) all += t;
  va_end(a);
  char* out = static_cast<char*>(std::malloc(all.size() + 1));
  if (out) std::memcpy(out, all.c_str(), all.size() + 1);
  return out;
}

char* appendNew(char* text, ...) {
  std::string tail;
  va_list a;
  va_start(a, text);
  while (const char* t = va_arg(a, const char*)) tail += t;
  va_end(a);
  const std::size_t n = text ? std::strlen(text) : 0;
  // realloc may move text, so only the answer may be used afterwards; when it fails, the answer is
  // null and text is left as it was.
  char* out = static_cast<char*>(std::realloc(text, n + tail.size() + 1));
  if (!out) return nullptr;
  std::memcpy(out + n, tail.c_str(), tail.size() + 1);
  return out;
}

// An empty prefix always matches.
bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool startsWithNoCase(const char* text, const char* prefix) {
  // A shorter text fails at its terminator, which maps to 0 while no prefix character does, so the
  // walk never passes the end of text.
  for (; *prefix; ++text, ++prefix)
    if (upperCaseTable[static_cast<std::uint8_t>(*text)] != upperCaseTable[static_cast<std::uint8_t>(*prefix)]) return false;
  return true;
}

char upperChar(char c) { return static_cast<char>(upperCaseTable[static_cast<std::uint8_t>(c)]); }

// Stops after copying the terminator or after count bytes, whichever comes first; in the second
// case nothing ends the text.
char* upperCopy(char* destination, const char* source, int count) {
  for (int i = 0; i < count; ++i) {
    destination[i] = upperChar(source[i]);
    if (!source[i]) break;
  }
  return destination;
}

// For qsort over an array of char pointers: each argument points at one element of that array.
int compareTextPointers(const void* a, const void* b) {
  return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

namespace {
// A null text sorts before any other; two nulls are equal.
int nullOrder(const void* a, const void* b) { return !a && !b ? 0 : !a ? -1 : 1; }
template <class C, class F>
int compareUnits(const C* a, const C* b, F fold) {
  for (;; ++a, ++b) {
    // Units are compared unsigned, so bytes above 0x7F sort after ASCII. The walk stops at the
    // first difference or at a shared terminator.
    const auto x = fold(static_cast<std::make_unsigned_t<C>>(*a)), y = fold(static_cast<std::make_unsigned_t<C>>(*b));
    if (x != y || !x) return x < y ? -1 : x > y ? 1 : 0;
  }
}
unsigned asciiLower(unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
unsigned same(unsigned c) { return c; }
}  // namespace

int compareNullSafe(const char* a, const char* b) { return a && b ? std::strcmp(a, b) : nullOrder(a, b); }
int wcompareNullSafe(const WCHAR* a, const WCHAR* b) { return a && b ? compareUnits(a, b, same) : nullOrder(a, b); }
// Only ASCII letters fold here.
int compareNoCaseNullSafe(const char* a, const char* b) { return a && b ? compareUnits(a, b, asciiLower) : nullOrder(a, b); }
int wcompareNoCaseNullSafe(const WCHAR* a, const WCHAR* b) {
  return a && b ? compareUnits(a, b, [](unsigned c) { return static_cast<unsigned>(std::towlower(c)); }) : nullOrder(a, b);
}

// --- numbers, hexadecimal and memory ---

namespace {
// Inserts a kNbsp every three digits, moving left from point, as long as the fourth place to the
// left holds a digit, so a sign stops it. Example: "1234567" gives 1, kNbsp, 234, kNbsp, 567, and
// "-1234" gives -1, kNbsp, 234. The buffer needs one spare unit per group.
template <class C>
void groupFrom(C* text, std::size_t point) {
  // point: index of the "." or of the terminator.
  while (point >= 4 && std::isdigit(static_cast<int>(text[point - 4]) & 0xFF) && text[point - 4] < 0x80) {
    const std::size_t at = point - 3;
    std::memmove(text + at + 1, text + at, (len(text + at) + 1) * sizeof(C));
    text[at] = C(kNbsp);
    point = at;
  }
}
template <class C>
void group(C* text, int width) {
  std::size_t n = len(text);
  std::size_t point = n;
  // The first comma becomes the point.
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] == C(',')) {
      text[i] = C('.');
      break;
    }
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] == C('.')) {
      point = i;
      break;
    }
  // With a width given, grouping is dropped when the grouped integer part would not fit beside the
  // fraction. Example: "1234567.89" at width 10 leaves room 7, but 7 digits need 9 places, so the
  // text stays ungrouped.
  if (width > 0) {
    const int room = width - static_cast<int>(n - point);
    int digits = 0;
    for (std::size_t i = 0; i < point; ++i) digits += text[i] >= C('0') && text[i] <= C('9');
    if (digits + (digits - 1) / 3 > room) return;
  }
  groupFrom(text, point);
}
}  // namespace

void groupDigits(char* text, int width) { group(text, width); }
void wgroupDigits(WCHAR* text, int width) { group(text, width); }

// Old separators are removed and the digits grouped again before the last point; a point at index
// 0 counts as none. The cursor moves by the change in length, and a cursor of 0 answers the new
// length. Example: "1234" with cursor 4 gives 5.
int regroupDigits(char* text, int cursor) {
  const int before = static_cast<int>(std::strlen(text));
  char* out = text;
  for (char* p = text; *p; ++p)
    if (static_cast<unsigned char>(*p) != kNbsp) *out++ = *p;
  *out = 0;
  const char* dot = std::strrchr(text, '.');
  groupFrom(text, dot && dot != text ? static_cast<std::size_t>(dot - text) : std::strlen(text));
  const int after = static_cast<int>(std::strlen(text));
  if (cursor == 0) return after;
  cursor += after - before;
  return cursor < 0 ? 0 : cursor;
}

void copyWithoutNbsp(char* destination, const char* source) {
  for (; *source; ++source)
    if (static_cast<unsigned char>(*source) != kNbsp) *destination++ = *source;
  *destination = 0;
}

char* commaToPoint(char* text) { return text ? replaceAll(text, ',', '.') : nullptr; }

// Example with "," as decimal and " " as thousands separator: "1 234,5" reads as 1234.5. Units
// beyond ASCII become "?", which ends the number, and text that does not start with a number gives
// 0.
double localeTextToDouble(const WCHAR* text) {
  if (!text) return 0;
  // The C library reads the copy; characters beyond ASCII cannot be part of a number.
  std::string copy;
  for (; *text; ++text) {
    if (*text == FormatSettings.DecimalSeparator) copy += '.';
    else if (*text == FormatSettings.ThousandSeparator || *text == 0xA0) continue;
    else copy += *text < 0x80 ? static_cast<char>(*text) : '?';
  }
  double v = 0;
  return std::sscanf(copy.c_str(), "%lf", &v) == 1 ? v : 0;
}

// Writes two upper-case digits per byte, high half first; destination needs 2 × count + 1
// characters.
void toHex(char* destination, const void* bytes, int count) {
  static const char digits[] = "0123456789ABCDEF";
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  for (int i = 0; i < count; ++i) {
    *destination++ = digits[b[i] >> 4];
    *destination++ = digits[b[i] & 15];
  }
  *destination = 0;
}

// Reads pairs of upper-case digits, as toHex writes them; an unpaired last digit is ignored.
void fromHex(void* destination, const char* hex) {
  auto value = [](char c) { return c >= 'A' && c <= 'F' ? c - 'A' + 10 : c - '0'; };
  auto* out = static_cast<std::uint8_t*>(destination);
  for (; hex[0] && hex[1]; hex += 2) *out++ = static_cast<std::uint8_t>(value(hex[0]) << 4 | value(hex[1]));
}

// Halves the wish until malloc succeeds or the try falls to minimum or below, then stops; *size
// holds the last try, on failure too. Example: a wish of 1000 with minimum 300 tries 1000, 500 and
// 250.
void* allocUpTo(std::size_t minimum, std::size_t wish, std::size_t* size) {
  std::size_t tried = wish;
  for (;;) {
    void* p = std::malloc(tried);
    if (p || tried <= minimum || tried == 0) {
      if (size) *size = tried;
      return p;
    }
    tried /= 2;
  }
}

// A count of 0 still allocates one byte, so a successful call never answers null.
void* dupBytes(const void* bytes, std::size_t count) {
  void* p = std::malloc(count ? count : 1);
  if (p && count) std::memcpy(p, bytes, count);
  return p;
}

// --- wrapping ---

namespace {

// The walk of countWrappedLines; stops where it fails (answering 0) with the breaks made so far.
int wrapWalk(char* text, int width, int flags) {
  // Flag 1 turns line feeds into spaces in the text; without it, flag 4 keeps them as line ends;
  // with neither, they count as spaces without being changed. Flag 2 writes each break as a line
  // feed over the last space. Example: "aa bb cc" at width 5 gives 2, or with flag 2 the text
  // becomes "aa bb", a line feed, "cc".
  if (!*text) return 0;
  int count = 1;
  std::ptrdiff_t lineStart = 0, lastSpace = -1;
  for (std::ptrdiff_t i = 0;; ++i) {
    char c = text[i];
    if (c == '\n') {
      if (flags & 1) {
        text[i] = ' ';
        c = ' ';
      } else if (flags & 4) {
        ++count;
        lineStart = i + 1;
        lastSpace = -1;
        continue;
      } else {
        c = ' ';
      }
    }
    if (c == ' ' || c == 0) {
      // A line is measured from lineStart up to the space or the end, the space excluded.
      if (i - lineStart > width) {
        if (lastSpace < 0) return 0;
        if (flags & 2) text[lastSpace] = '\n';
        ++count;
        lineStart = lastSpace + 1;
        if (i - lineStart > width) return 0;
      }
      if (c == 0) return count;
      lastSpace = i;
    } else {
      const std::ptrdiff_t wordStart = lastSpace >= lineStart ? lastSpace + 1 : lineStart;
      // Each word is checked as it grows, so a word wider than a line stops the walk with 0.
      if (i - wordStart + 1 > width) return 0;
    }
  }
}

template <class C>
C** wrapAt(const C* text, int width, int* count, const C* breaks, int extra) {
  // Works on a copy that has extra units of slack. A line over width breaks at its last space,
  // which becomes the line feed. Failing that, a line feed is inserted after the last break
  // character or at the width, splitting the word, and the block grows by extra + 2 when full.
  if (count) *count = 0;
  if (!text || !*text) return nullptr;
  std::size_t n = len(text);
  std::size_t capacity = n + 1 + static_cast<std::size_t>(extra > 0 ? extra : 0);
  C* block = static_cast<C*>(std::malloc(capacity * sizeof(C)));
  if (!block) return nullptr;
  std::memcpy(block, text, (n + 1) * sizeof(C));
  auto isBreak = [&](C c) {
    if (!breaks) return false;
    for (const C* b = breaks; *b; ++b)
      if (*b == c) return true;
    return false;
  };
  auto insertBreak = [&](std::size_t at) -> bool {
    // n + 2 keeps room for the inserted unit and for the terminator.
    if (n + 2 > capacity) {
      capacity += static_cast<std::size_t>(extra > 0 ? extra : 0) + 2;
      C* grown = static_cast<C*>(std::realloc(block, capacity * sizeof(C)));
      if (!grown) return false;
      block = grown;
    }
    std::memmove(block + at + 1, block + at, (n - at + 1) * sizeof(C));
    block[at] = C('\n');
    ++n;
    return true;
  };
  std::size_t lineStart = 0;
  int breakAt = 0;  // offset of the last break opportunity in the line, 0 for none
  bool breakIsSpace = false;
  for (std::size_t i = 0; block[i]; ++i) {
    if (block[i] == C('\n')) {
      lineStart = i + 1;
      breakAt = 0;
      continue;
    }
    if (block[i] == C(' ')) {
      breakAt = static_cast<int>(i - lineStart);
      breakIsSpace = true;
    }
    if (width > 0 && static_cast<int>(i - lineStart) >= width) {
      if (breakAt > 0 && breakIsSpace) {
        block[lineStart + static_cast<std::size_t>(breakAt)] = C('\n');
        lineStart += static_cast<std::size_t>(breakAt) + 1;
      } else {
        // After the last break character, or else at the width, splitting the word.
        const std::size_t at = breakAt > 0 ? lineStart + static_cast<std::size_t>(breakAt) + 1 : i;
        if (!insertBreak(at)) {
          std::free(block);
          return nullptr;
        }
        lineStart = at + 1;
        // Moves past the inserted line feed, onto the character that stood at i.
        ++i;
      }
      breakAt = 0;
      breakIsSpace = false;
      if (i < lineStart) continue;  // the character became the line feed
      if (block[i] == C(' ') && i > lineStart) {
        breakAt = static_cast<int>(i - lineStart);
        breakIsSpace = true;
      }
    }
    // Spaces are handled above; any other break character marks a break after itself and is not
    // replaced.
    if (block[i] != C(' ') && isBreak(block[i])) {
      breakAt = static_cast<int>(i - lineStart);
      breakIsSpace = false;
    }
  }
  int lines = 0;
  C** array;
  if constexpr (sizeof(C) == 1) array = splitLines(&lines, nullptr, block);
  else array = splitLinesWide(&lines, nullptr, block);
  if (!array) {
    std::free(block);
    return nullptr;
  }
  if (count) *count = lines;
  return array;
}

}  // namespace

int countWrappedLines(char* text, int width, int flags) { return wrapWalk(text, width, flags); }

char** wrapLinesEx(const char* text, int width, int* count, int flags) {
  if (count) *count = 0;
  if (!text || !*text) return nullptr;
  // Breaks go into a copy, so the caller's text stays unchanged.
  char* copy = static_cast<char*>(dupBytes(text, std::strlen(text) + 1));
  if (!copy) return nullptr;
  wrapWalk(copy, width, flags);
  int lines = 0;
  char** array = splitLines(&lines, nullptr, copy);
  if (!array) {
    std::free(copy);
    return nullptr;
  }
  if (count) *count = lines;
  return array;
}

// Flags 3: line feeds become spaces and the breaks are written.
char** wrapLines(const char* text, int width, int* count) { return wrapLinesEx(text, width, count, 3); }

char** wrapLinesAt(const char* text, int width, int* count, const char* breaks, int extra) {
  return wrapAt(text, width, count, breaks, extra);
}
WCHAR** wwrapLinesAt(const WCHAR* text, int width, int* count, const WCHAR* breaks, int extra) {
  return wrapAt(text, width, count, breaks, extra);
}

// Frees the storage of the first line, then the pointer array.
void freeLines(char** lines) {
  if (!lines) return;
  std::free(lines[0]);
  std::free(lines);
}

void wfreeLines(WCHAR** lines) {
  if (!lines) return;
  std::free(lines[0]);
  std::free(lines);
}

// --- tokenizer ---

namespace {
// Holds the one state of tokenStart and tokenNext. The byte overwritten by the current token's
// terminator is kept in saved and put back on the next call, so the text is whole again once a
// call answers length 0.
struct Tokenizer {
  char* start = nullptr;
  char* position = nullptr;
  char* terminator = nullptr;
  char saved = 0;
  const char* delimiters = "";
  int maxLength = 0;
  int cursorOffset = 0;
} token;
bool isDelimiter(char c) { return c && token.delimiters && std::strchr(token.delimiters, c); }
}  // namespace

void tokenStart(char* text, int maxLength, const char* delimiters, int cursorOffset) {
  token = Tokenizer{};
  token.start = token.position = text;
  // With no delimiters, tokens end only at maxLength or at the end of the text.
  token.delimiters = delimiters ? delimiters : "";
  token.maxLength = maxLength;
  token.cursorOffset = cursorOffset;
}

char* tokenNext(int* length, int* cursorIndex) {
  if (token.terminator) {
    *token.terminator = token.saved;
    token.terminator = nullptr;
  }
  char* begin = token.position;
  if (!begin || !*begin) {
    if (length) *length = 0;
    if (cursorIndex) *cursorIndex = -1;
    return begin;
  }
  int n;
  // A delimiter at the start forms a token of its own; otherwise the token runs up to and includes
  // the delimiter that ends it. With "," as delimiter, "ab,,c" gives "ab,", "," and "c".
  if (isDelimiter(*begin)) {
    n = 1;
  } else {
    n = 0;
    while (begin[n] && !isDelimiter(begin[n])) ++n;
    if (begin[n]) ++n;  // the delimiter that ends the token goes with it
  }
  // A longer token is cut, and the rest starts the next token.
  if (token.maxLength > 0 && n > token.maxLength) n = token.maxLength;
  token.terminator = begin + n;
  token.saved = *token.terminator;
  *token.terminator = 0;
  token.position = begin + n;
  // The cursor's place in this token, with cursorOffset counted from the start of the text:
  // negative when the cursor lies before the token, -1 when it is at or past the token's end.
  const int index = token.cursorOffset - static_cast<int>(begin - token.start);
  if (length) *length = n;
  if (cursorIndex) *cursorIndex = index < n ? index : -1;
  return begin;
}

// Positions are 1-based, as in UnicodeString, and an end below 0 means the whole text. Each
// deletion pulls end back by one, so the range keeps covering the same text.
void squeezeBlanks(UnicodeString& text, int start, int end) {
  if (end < 0) end = text.Length();
  for (int i = start < 1 ? 1 : start; i < end && i < text.Length();) {
    if (text[i] == u' ' && text[i + 1] == u' ') {
      text.Delete(i + 1, 1);
      --end;
    } else {
      ++i;
    }
  }
}

// StrictDelimiter makes only spaces split, and each space split, so "a  b" gives "a", an empty
// item and "b". The list is new, and the caller deletes it.
TStringList* splitByBlanks(const UnicodeString& text) {
  auto* list = new TStringList();
  list->Delimiter = u' ';
  list->StrictDelimiter = true;
  list->DelimitedText = text;
  return list;
}

// --- hashes ---

const std::uint32_t fnvBasis32 = 0x811C9DC5u;

namespace {
// The 32-bit FNV prime; each step multiplies, then xors in the unit, starting from fnvBasis32, the
// FNV offset basis. The 64-bit forms use the same 32-bit basis and prime.
constexpr std::uint32_t kPrime = 16777619u;

// Bytes are sign-extended, so a byte above 0x7F also flips the high bits of the hash.
std::uint32_t signedByte(char c) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c))); }
std::uint64_t signedByte64(char c) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c))); }
// Read as signed, so every byte above 0x7F is skipped along with control characters and the space.
bool skippedByte(char c) { return static_cast<signed char>(c) < 33; }
bool skippedUnit(WCHAR c) { return c < 33 || c == 0xB7; }
std::uint32_t wideLower(WCHAR c) { return static_cast<std::uint32_t>(std::towlower(c)); }
}  // namespace

std::uint32_t hashTextFrom(std::uint32_t h, const char* text) {
  if (text)
    for (; *text; ++text) h = h * kPrime ^ signedByte(*text);
  return h;
}

std::uint32_t whashTextFrom(std::uint32_t h, const WCHAR* text) {
  if (text)
    for (; *text; ++text) h = h * kPrime ^ *text;
  return h;
}

// Example: "a b" and "ab" hash alike, as do any texts that differ only in white space.
std::uint32_t hashWordsFrom(std::uint32_t h, const char* text) {
  if (text)
    for (; *text; ++text)
      if (!skippedByte(*text)) h = h * kPrime ^ signedByte(*text);
  return h;
}
std::uint32_t hashWords(const char* text) { return hashWordsFrom(fnvBasis32, text); }
std::uint32_t hashWordsPair(const char* a, const char* b) { return hashWordsFrom(hashWordsFrom(fnvBasis32, a), b); }

std::uint32_t whashWordsFrom(std::uint32_t h, const WCHAR* text) {
  if (text)
    for (; *text; ++text)
      if (!skippedUnit(*text)) h = h * kPrime ^ *text;
  return h;
}
std::uint32_t whashWords(const WCHAR* text) { return whashWordsFrom(fnvBasis32, text); }

std::uint32_t hashNoCaseFrom(std::uint32_t h, const char* text) {
  if (text)
    for (; *text; ++text) h = h * kPrime ^ lowerCaseTable1250[static_cast<std::uint8_t>(*text)];
  return h;
}

std::uint32_t hashWordsNoCaseFrom(std::uint32_t h, const char* text) {
  if (text)
    for (; *text; ++text)
      if (!skippedByte(*text)) h = h * kPrime ^ lowerCaseTable1250[static_cast<std::uint8_t>(*text)];
  return h;
}
std::uint32_t hashWordsNoCase(const char* text) { return hashWordsNoCaseFrom(fnvBasis32, text); }

std::uint32_t whashNoCaseFrom(std::uint32_t h, const WCHAR* text) {
  if (text)
    for (; *text; ++text) h = h * kPrime ^ wideLower(*text);
  return h;
}

std::uint32_t whashWordsNoCaseFrom(std::uint32_t h, const WCHAR* text) {
  if (text)
    for (; *text; ++text)
      if (!skippedUnit(*text)) h = h * kPrime ^ wideLower(*text);
  return h;
}
std::uint32_t whashWordsNoCase(const WCHAR* text) { return whashWordsNoCaseFrom(fnvBasis32, text); }

std::uint64_t hashTextFrom64(std::uint64_t h, const char* text) {
  if (text)
    for (; *text; ++text) h = h * kPrime ^ signedByte64(*text);
  return h;
}
std::uint64_t hashText64(const char* text) { return hashTextFrom64(fnvBasis32, text); }
std::uint64_t hashPair64(const char* a, const char* b) { return hashTextFrom64(hashTextFrom64(fnvBasis32, a), b); }

std::uint64_t whashPair64(const WCHAR* a, const WCHAR* b) {
  std::uint64_t h = fnvBasis32;
  for (const WCHAR* t : {a, b})
    if (t)
      for (; *t; ++t) h = h * kPrime ^ *t;
  return h;
}

std::uint64_t hashNoCase64(const char* text) {
  std::uint64_t h = fnvBasis32;
  if (text)
    for (; *text; ++text) h = h * kPrime ^ lowerCaseTable1250[static_cast<std::uint8_t>(*text)];
  return h;
}

std::uint64_t whashNoCase64(const WCHAR* text) {
  std::uint64_t h = fnvBasis32;
  if (text)
    for (; *text; ++text) h = h * kPrime ^ wideLower(*text);
  return h;
}

std::uint32_t hashCombine(std::uint32_t a, std::uint32_t b) { return a * kPrime ^ b; }

// --- roman numerals and natural order ---

int romanToInt(const char* text) {
  // Letters must come largest first, because current only moves on. A subtractive pair takes the
  // next lower power: two steps down for M, C and X, one step for D, L and V. Example: "XIV" gives
  // 10 + 4 = 14; an unknown or misplaced letter gives -1, and the empty text gives 0.
  static const char letters[] = "MDCLXVI";
  static const int values[] = {1000, 500, 100, 50, 10, 5, 1};
  int current = 0, sum = 0;
  for (std::size_t i = 0; text[i];) {
    const char c = text[i];
    if (c == letters[current]) {
      sum += values[current];
      ++i;
      continue;
    }
    const char next = text[i + 1];
    if (next) {
      const bool tens = current % 2 == 0;  // M, C, X
      const int lower = tens ? current + 2 : current + 1;
      if (current < 6 && lower <= 6 && c == letters[lower] && next == letters[current]) {
        sum += values[current] - values[lower];
        i += 2;
        ++current;
        continue;
      }
    }
    if (++current > 6) return -1;
  }
  return sum;
}

namespace {
// Reads digits with at most one separator into a number; moves the text on.
double readNumber(const unsigned char*& p) {
  constexpr std::size_t kBuffer = 1216;
  char buffer[kBuffer];
  std::size_t n = 0;
  bool separator = false;
  // A trailing separator adds nothing, so "12." reads 12; a second separator is left for the
  // caller.
  for (;; ++p) {
    char c = static_cast<char>(*p);
    if (c == '.' || c == ',') {
      if (separator) break;
      separator = true;
      c = '.';
    } else if (!isDigit(c)) {
      break;
    }
    if (n < kBuffer - 1) buffer[n++] = c;  // a longer run is cut
  }
  buffer[n] = 0;
  return std::strtod(buffer, nullptr);
}
}  // namespace

// Small and capital letters weigh the same, and digit runs compare by value: "a9" comes before
// "a10", and "a01b" before "a1c", because equal numbers move the walk on. Only the sign of the
// answer counts.
int naturalCompare(const char* a, const char* b) {
  auto p = reinterpret_cast<const unsigned char*>(a);
  auto q = reinterpret_cast<const unsigned char*>(b);
  while (*p && *p == *q && !std::isdigit(*p)) ++p, ++q;
  for (;;) {
    const int wa = polishSortWeights[*p], wb = polishSortWeights[*q];
    const bool da = std::isdigit(*p) != 0, db = std::isdigit(*q) != 0;
    // Stops at the first weight difference that is not between two digits, or at the end of a;
    // since every byte other than the terminator weighs above 0, a shorter a sorts first.
    if ((wa != wb && !(da && db)) || !*p) return wa - wb;
    if (da) {
      const double x = readNumber(p), y = readNumber(q);
      if (x < y) return -1;  // compared, not subtracted: two overlong runs are both infinite
      if (x > y) return 1;
      continue;
    }
    ++p, ++q;
  }
}
