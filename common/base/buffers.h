// The lowest layer of the common library: a growable byte buffer, a scratch buffer, an 8-bit
// string with a length header, a growable vector of fixed-size records, text copies and number
// rounding. Every failed growth ends in the out-of-memory stop.
#pragma once
#include <cstdint>

#include <windows.h>

class AnsiString;
class MxStr;
class TControl;
class TCustomMemo;
class UnicodeString;

// Raised by the typed readers when too few bytes remain, and by the writers on a buffer that
// views foreign memory.
class MxReadException {};

// Growable byte buffer; the XML writer fills it. The typed values (little-endian, unaligned)
// are the 64-bit build's additions, defined in extras64/typed_buffer.cpp.
class MxBuff {
 public:
  MxBuff() = default;
  virtual ~MxBuff();
  MxBuff(const MxBuff&) = delete;
  MxBuff& operator=(const MxBuff&) = delete;

  // Grows the capacity by n when length + n reaches it; answers the data.
  std::uint8_t* reserve(int n);
  // Copies n bytes after the content (only reserves them when bytes is null).
  void append(const void* bytes, int n);
  // As append, answering where the n bytes start.
  std::uint8_t* extend(int n, const void* bytes);
  // Doubles the capacity (2 × capacity + 2) when full.
  std::uint8_t appendByte(std::uint8_t b);

  // --- typed values (64-bit build) ---
  explicit MxBuff(int capacity);
  void setContents(const void* bytes, int count);
  // Views the memory without owning it.
  void attach(void* memory, int count);
  void reset();
  void freeData();
  // Appends; throws MxReadException on a buffer that does not own its data.
  void writeRaw(const void* bytes, int count);

  void writeInt16(std::int16_t v);
  void writeInt16(std::uint16_t v);
  void writeInt32(std::int32_t v);
  void writeInt32(std::uint32_t v);
  void writePointer(const void* p);
  void writeFloat(float v);
  void writeDouble(double v);
  void writeCText(const char* text);
  void writeWideText(const WCHAR* text);
  void writeAnsiText(const AnsiString& text);
  void writeUnicodeText(const UnicodeString& text);
  void writeCountedText(const char* text);
  void writeCountedWide(const WCHAR* text);
  void writeCountedAnsi(const AnsiString& text);
  void writeBlob(const MxBuff& blob);
  void writeDate16(std::uint16_t packed);
  void writeGuid(const void* guid);

  // Readers from the read position. The forms without a default throw MxReadException when too
  // few bytes remain and leave the position; the forms with one answer it.
  int remaining() const;
  bool readBool();
  bool readBool(bool defaultValue);
  std::int8_t readInt8();
  std::uint8_t readUInt8();
  char readChar(char defaultValue);
  unsigned char readUChar(unsigned char defaultValue);
  std::int16_t readInt16();
  std::uint16_t readUInt16();
  std::uint16_t readUInt16(std::uint16_t defaultValue);
  std::int32_t readInt32();
  std::int32_t readInt32(std::int32_t defaultValue);
  std::uint32_t readUInt32();
  std::uint32_t readUInt32(std::uint32_t defaultValue);
  std::int64_t readInt64();
  void* readPointer(void* defaultValue);
  float readFloat();
  float readFloat(float defaultValue);
  double readDouble();
  double readDouble(double defaultValue);
  // Texts with a zero: null when the zero is not inside the data.
  const char* readCText();
  char* readNewCText();
  const WCHAR* readWideText();
  int readAnsiText(AnsiString& text);
  int readUnicodeText(UnicodeString& text);
  UnicodeString readUnicodeText(const UnicodeString& defaultText);
  // Counted texts into a buffer of size bytes (characters): an empty text when the text does not
  // remain or does not fit.
  void readCountedInto(char* buffer, int size);
  void readCountedInto(WCHAR* buffer, int characters);
  const char* readCountedText();
  const char* readCountedText(const char* defaultText);
  char* readNewCountedText();
  WCHAR* readNewCountedWide();
  void readCountedShortString(MxStr& text);
  void readCountedShortString(MxStr& text, const char* defaultText);
  // The target views the blob's bytes inside this buffer; false for an empty blob.
  bool readBlobView(MxBuff& target);
  void readDate16(std::uint16_t& packed);
  void readGuid(void* target, const void* defaultGuid);
  // Null (and nothing moves) when the count does not remain.
  std::uint8_t* skip(int count);
  bool readRaw(void* target, int count);

  // File exchange with handles of the compressed file layer (extras64/std_rdwr.cpp): a blob is
  // a 32-bit length and the bytes; attachImage views the bytes inside the handle's image.
  bool writeBlobTo(int handle) const;
  bool readBlobFrom(int handle);
  bool attachImage(int handle);
  // File exchange over the plain file layer.
  int writeBlobToPlain(int handle) const;
  bool readBlobFromPlain(int handle);
  int appendFile(const WCHAR* path);
  // Replaces the file's content with the buffer's; false, with the old file kept, when the
  // content could not be written whole.
  bool saveToFile(const WCHAR* path) const;

  int capacity = 0;
  std::uint8_t* data = nullptr;  // not zero-terminated
  int length = 0;
  bool owns = true;
  std::uint8_t* readPos = nullptr;  // null: the start

 private:
  const std::uint8_t* need(int n) const;
};

// Reusable scratch buffer: only grows, keeps its memory between uses.
class Mx_Dyn_Buff {
 public:
  Mx_Dyn_Buff() = default;
  ~Mx_Dyn_Buff() { release(); }
  Mx_Dyn_Buff(const Mx_Dyn_Buff&) = delete;
  Mx_Dyn_Buff& operator=(const Mx_Dyn_Buff&) = delete;
  void* ensure(int n);
  void release();
  void* data = nullptr;
  int max = 0;
};

// 8-bit zero-terminated string held as one pointer; in front of the characters the allocation
// holds its capacity and length as two 32-bit integers. Null is the empty string.
class MxStr {
 public:
  MxStr() = default;
  // An owned copy of the text (null or "" gives the empty string).
  explicit MxStr(const char* text) { assign(text); }
  ~MxStr() { release(); }
  MxStr(const MxStr&) = delete;
  MxStr& operator=(const MxStr&) = delete;

  void assign(const char* text);
  // Room for n characters besides the terminator; the content stays.
  void reserve(int n);
  void append(const char* text);
  void appendChar(char c);
  void truncate(int n);
  void clear();
  void release();
  bool equals(const char* text) const;
  bool equalsNoCase(const char* text) const;
  bool endsWith(const char* text) const;

  // --- additions of the 64-bit build (extras64/short_string.cpp); a null text reads as "" ---
  int compare(const char* text) const;
  int compare(const MxStr& other) const;
  int compareNoCase(const MxStr& other) const;
  int compareNoCase(const UnicodeString& other) const;
  bool equals(const MxStr& other) const;
  // A null other text equals only a string without memory; otherwise byte equality.
  bool equalsOrNull(const char* text) const;
  bool equalsOrNull(const MxStr& other) const;
  bool differsOrNull(const char* text) const;
  bool differsOrNull(const MxStr& other) const;
  const char* find(const char* text) const;
  const char* find(const MxStr& other) const;
  MxStr& assign(const MxStr& other);
  // n counts the stored zero: n - 1 characters.
  MxStr& assignCounted(const void* bytes, int n);
  MxStr& assignWide(const WCHAR* text);
  // The control's text, or the whole text of its line list, in the ANSI code page; a null
  // control gives the empty text.
  MxStr& assignControlText(const TControl* control);
  MxStr& assignLinesText(const TCustomMemo* control);
  MxStr& assignUtf8(const char* text, bool breaksAsHtml);
  MxStr& assignDouble(double value);
  MxStr& assignInt(int value);
  MxStr& assignLeft(const char* text, int n);
  MxStr& format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  MxStr& assignConcat(const char* first, ...);
  MxStr& appendWide(const WCHAR* text);
  MxStr& appendString(const MxStr& other);
  MxStr& appendBytes(const void* bytes, int n);
  MxStr& appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  MxStr& appendConcat(const char* first, ...);
  void moveFrom(MxStr& other);
  void trim();
  void trimRight();
  void cutEnd(int n);
  static void copyWithoutBreaks(const MxStr& source, MxStr& target);
  void clearReserve(int n);

  const char* c_str() const { return p_ ? p_ : ""; }
  char* data() { return p_; }
  int length() const { return p_ ? header()[1] : 0; }
  int capacity() const { return p_ ? header()[0] : 0; }
  bool empty() const { return length() == 0; }

 private:
  std::int32_t* header() const { return reinterpret_cast<std::int32_t*>(p_) - 2; }
  void makeRoom(int n);
  char* p_ = nullptr;
};

// Growable vector of fixed-size records, copied in by value; slots beyond the count are zero.
class Dptr_vct {
 public:
  Dptr_vct(int elementSize, int step);
  ~Dptr_vct() { reset(); }
  Dptr_vct(const Dptr_vct&) = delete;
  Dptr_vct& operator=(const Dptr_vct&) = delete;

  // Copies the element into the next slot; answers the new count.
  int add(const void* element);
  void reset();
  void* at(int i) const { return static_cast<std::uint8_t*>(items) + static_cast<std::size_t>(i) * elementSize_; }
  template <class T>
  T& get(int i) const { return *static_cast<T*>(at(i)); }

  void* items = nullptr;
  int count = 0;
  int capacity = 0;
  int step = 1;
  std::int32_t reserved = 0;

 private:
  int elementSize_;
};

// Heap copies (malloc) of zero-terminated texts; null for null.
char* strDup(const char* text);
WCHAR* wcsDup(const WCHAR* text);

// Rounds the magnitude to the step (halves and a hair below them away from zero).
double roundTo(double value, double step);
// roundTo with step 10^-decimals, decimals 0 to 6.
double roundToDecimals(double value, int decimals);
// Digits after the first decimal separator of the user's settings (or else the first "."),
// at most 6; 0 without a separator.
int decimalsOf(const WCHAR* text);
