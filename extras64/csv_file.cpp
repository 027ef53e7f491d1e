/*
 * Reads delimited records from a file, base64-encodes and decodes byte buffers, and keeps a
 * bounded queue of pointers. Csv_File reads physical lines into one fixed buffer and joins them
 * into one logical record, either until the text ends with the separator or until no quote is left
 * open. It then strips the line end, notes the file offset and hands the text to the base class's
 * splitter. A record that overflows the buffer, or a quote still open at the end of the file, sets
 * a failure flag that stops every later read. PointerQueue is a circular buffer guarded by an
 * optional critical section.
 */
#include "extras64/csv_file.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include <wcrt.h>

#include "extras64/cstring_helpers.h"

// Quoting is on by default, with the double quote as the quote character; `doubled` chooses how
// hasOpenQuote decides that a quote inside an open field closes it.
Csv_File::Csv_File(char sep, bool doubled) : Csv_Buffer(sep), doubledQuotes(doubled) {
  quoting = true;
  quote = '"';
  backslashEscapes = true;
}

Csv_File::~Csv_File() { close(); }

// Any previous file is closed and the counters are reset, so failedLine() and the line numbering
// start again for each file. fileSize and position give callers the total and the offset reached
// so far.
bool Csv_File::open(const WCHAR* path) {
  close();
  failed_ = false;
  lines_ = recordLine_ = 0;
  file_ = path ? _wfopen(path, u"rb") : nullptr;
  if (!file_) return false;
  std::fseek(file_, 0, SEEK_END);
  fileSize = std::ftell(file_);
  std::fseek(file_, 0, SEEK_SET);
  position = 0;
  return true;
}

void Csv_File::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

// Reads one physical line into line_ at offset `at` and returns its length including the line end.
// The buffer holds kLineBuffer bytes plus a terminator, so fgets is given the room left plus one.
int Csv_File::readLine(int at) {
  // With no room left, the result is -1 so that the caller fails; with no file open, the result is
  // 0 and reads as the end of the file.
  if (!file_ || at >= kLineBuffer) return at >= kLineBuffer ? -1 : 0;
  if (!std::fgets(line_ + at, kLineBuffer + 1 - at, file_)) return 0;
  const int n = static_cast<int>(std::strlen(line_ + at));
  // A line that filled the buffer without its line end does not fit.
  if (at + n == kLineBuffer && line_[kLineBuffer - 1] != '\n' && std::fgetc(file_) != EOF) return -1;
  // lines_ counts only lines that fitted, so recordLine_ names the first line of the record being
  // read.
  ++lines_;
  return n;
}

// Sets the failure flag that stops reading and returns false, so a call site can write `return
// fail();`.
bool Csv_File::fail() {
  failed_ = true;
  return false;
}

// The failure flag is sticky: once it is set, every later call returns false at once.
bool Csv_File::readRecord() {
  if (failed_) return false;
  // recordLine_ is set before the first read, so a failure anywhere in a multi-line record reports
  // the line the record began on.
  recordLine_ = lines_ + 1;
  int length = readLine(0);
  if (length < 0) return fail();
  if (length == 0) return false;
  if (endsWithSeparator) {
    // The line end is cut before each append, so lines joined in this mode run straight together.
    // Reaching the end of the file before a trailing separator returns false without setting the
    // failure flag.
    while (!endsWithSeparatorChar(line_, length)) {
      cutLineEnd(line_, length);
      if (!appendNextLine(length)) return false;
    }
  }
  if (quoting) {
    // A quote still open at the end of the file would swallow the rest unseen: a failure.
    while (hasOpenQuote(line_))
      if (!appendNextLine(length)) return fail();
  }
  // Line ends inside a quoted field are kept; only the record's last line end is removed here.
  cutLineEnd(line_, length);
  // The offset is taken after every line of the record has been read, so position is the start of
  // the next record.
  position = std::ftell(file_);
  Csv_Buffer::split(line_);
  return true;
}

// Appends the next physical line to the record at `length` and advances `length`. It returns false
// at the end of the file, and it also sets the failure flag when the line does not fit.
bool Csv_File::appendNextLine(int& length) {
  const int n = readLine(length);
  if (n < 0) return fail();
  if (n == 0) return false;
  length += n;
  return true;
}

// Cuts a trailing "\r\n" or "\n" and always writes a terminator at the new length.
void Csv_File::cutLineEnd(char* text, int& length) {
  if (length >= 2 && text[length - 2] == '\r') length -= 2;
  else if (length >= 1 && text[length - 1] == '\n') length -= 1;
  text[length] = 0;
}

// Trailing whitespace, including the line end, is skipped before the last character is compared
// with the separator.
bool Csv_File::endsWithSeparatorChar(const char* line, int length) const {
  int i = length - 1;
  while (i >= 0 && std::isspace(static_cast<unsigned char>(line[i]))) --i;
  return i >= 0 && line[i] == separator;
}

// Writes to `line`: each backslash before a quote is replaced by the quote in place, and that
// backslash counts as a quote event of its own.
bool Csv_File::hasOpenQuote(char* line) const {
  bool open = false;
  auto event = [&](const char* q) {
    if (!doubledQuotes) {
      // Without doubled quotes, every quote toggles the state. An escaped quote gives two events,
      // which cancel each other.
      open = !open;
    } else if (!open) {
      open = true;
    } else {
      // Closes before a separator, a line end (carriage return and line feed, or a line feed
      // alone) or at the end of the text (the file's last line without a line end).
      const char next = q[1];
      // In doubled mode, a quote inside an open field closes it only when the separator or the end
      // follows. For `"a""b",` the quote at 0 opens the field, the quotes at 2 and 3 are followed
      // by a quote and by `b` and change nothing, and the quote at 5 closes the field before the
      // comma.
      if (next == separator || next == 0 || next == '\n' || (next == '\r' && q[2] == '\n')) open = false;
    }
  };
  for (char* p = line; *p; ++p) {
    if (*p != quote) continue;
    if (p > line && p[-1] == '\\') {
      p[-1] = quote;
      event(p - 1);
    }
    event(p);
  }
  return open;
}

// Replaces the record with the given text and splits it; null gives an empty record.
void Csv_File::setLine(const char* text) {
  std::size_t n = text ? std::strlen(text) : 0;
  if (n > static_cast<std::size_t>(kLineBuffer)) n = kLineBuffer;
  if (n) std::memcpy(line_, text, n);
  line_[n] = 0;
  Csv_Buffer::split(line_);
}

// A missing field, or one that does not start with an integer, gives defaultValue.
int Csv_File::fieldInt(int index, int defaultValue) const {
  const char* f = field(index);
  int v = 0;
  return f && std::sscanf(f, "%d", &v) == 1 ? v : defaultValue;
}

double Csv_File::fieldDouble(int index, double defaultValue) {
  char* f = const_cast<char*>(field(index));
  double v = 0;
  return f && std::sscanf(commaToPoint(f), "%lf", &v) == 1 ? v : defaultValue;
}

// --- base64 ---

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
int valueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

// Each group of 3 bytes becomes 4 characters, and the output is sized at (count+2)/3*4. For
// example, 5 bytes give 8 characters: one full group, then 2 bytes that give 3 characters and one
// "=". A count of zero or less returns an empty buffer.
MxBuff* encodeBase64(const void* bytes, int count) {
  auto* out = new MxBuff();
  if (count <= 0) return out;
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  std::uint8_t* p = out->extend((count + 2) / 3 * 4, nullptr);
  int i = 0;
  // The 3 bytes form a 24-bit value whose four 6-bit slices, taken from the top, index the
  // alphabet.
  for (; i + 2 < count; i += 3) {
    const unsigned v = static_cast<unsigned>(b[i]) << 16 | static_cast<unsigned>(b[i + 1]) << 8 | b[i + 2];
    *p++ = static_cast<std::uint8_t>(kAlphabet[v >> 18]);
    *p++ = static_cast<std::uint8_t>(kAlphabet[v >> 12 & 63]);
    *p++ = static_cast<std::uint8_t>(kAlphabet[v >> 6 & 63]);
    *p++ = static_cast<std::uint8_t>(kAlphabet[v & 63]);
  }
  // One or two leftover bytes are padded with zero bits. One byte gives 2 characters and "==", two
  // bytes give 3 characters and "=".
  if (i < count) {
    const unsigned v = static_cast<unsigned>(b[i]) << 16 | (i + 1 < count ? static_cast<unsigned>(b[i + 1]) << 8 : 0);
    *p++ = static_cast<std::uint8_t>(kAlphabet[v >> 18]);
    *p++ = static_cast<std::uint8_t>(kAlphabet[v >> 12 & 63]);
    *p++ = static_cast<std::uint8_t>(i + 1 < count ? kAlphabet[v >> 6 & 63] : '=');
    *p++ = '=';
  }
  return out;
}

// Every 4 characters add 6 bits each to `group` and produce 3 bytes. A null text or a count of
// zero or less gives an empty buffer.
MxBuff* decodeBase64(const char* text, int count) {
  auto* out = new MxBuff();
  unsigned group = 0;
  int have = 0;
  for (int i = 0; text && i < count; ++i) {
    const int v = valueOf(text[i]);
    if (v < 0) break;  // "=", a line break or any other character ends the input
    group = group << 6 | static_cast<unsigned>(v);
    if (++have == 4) {
      out->appendByte(static_cast<std::uint8_t>(group >> 16));
      out->appendByte(static_cast<std::uint8_t>(group >> 8));
      out->appendByte(static_cast<std::uint8_t>(group));
      group = 0;
      have = 0;
    }
  }
  // The leftover characters are shifted up to a full 24 bits. Two characters (12 bits) give one
  // byte, three (18 bits) give two, and a single one is dropped.
  if (have >= 2) {
    group <<= 6 * (4 - have);
    out->appendByte(static_cast<std::uint8_t>(group >> 16));
    if (have == 3) out->appendByte(static_cast<std::uint8_t>(group >> 8));
  }
  return out;
}

// --- queue ---

void PointerQueue::init(unsigned capacity, bool locked) {
  // A capacity of zero still allocates one slot, but push then refuses every pointer. tail_ starts
  // one slot before 0, so the first push lands in slot 0.
  capacity_ = capacity;
  slots_ = static_cast<void**>(std::calloc(capacity ? capacity : 1, sizeof(void*)));
  count_ = 0;
  head_ = 0;
  tail_ = capacity - 1;
  stopped_ = false;
  locked_ = locked;
  // The critical section exists only when `locked` is set; enter() and leave() do nothing
  // otherwise.
  if (locked_) InitializeCriticalSection(&section_);
}

void PointerQueue::destroy() {
  std::free(slots_);
  slots_ = nullptr;
  // The section is deleted only if init created it, and locked_ is cleared so that a second
  // destroy does nothing.
  if (locked_) DeleteCriticalSection(&section_);
  locked_ = false;
}

bool PointerQueue::isEmpty() {
  enter();
  const bool r = count_ == 0;
  leave();
  return r;
}

bool PointerQueue::isFull() {
  enter();
  const bool r = count_ == capacity_;
  leave();
  return r;
}

// head_ is the oldest entry and tail_ the newest; both wrap modulo capacity_. A full queue refuses
// the pointer and returns false.
bool PointerQueue::push(void* pointer) {
  enter();
  const bool ok = count_ < capacity_;
  if (ok) {
    tail_ = (tail_ + 1) % capacity_;
    slots_[tail_] = pointer;
    ++count_;
  }
  leave();
  return ok;
}

// An empty queue returns null, which a caller cannot tell apart from a null pointer that was
// pushed.
void* PointerQueue::pop() {
  enter();
  void* p = nullptr;
  if (count_ > 0) {
    p = slots_[head_];
    head_ = (head_ + 1) % capacity_;
    --count_;
  }
  leave();
  return p;
}

// Only raises a flag for consumers to poll; push and pop do not check it.
void PointerQueue::stop() {
  enter();
  stopped_ = true;
  leave();
}

bool PointerQueue::isStopped() {
  enter();
  const bool r = stopped_;
  leave();
  return r;
}
