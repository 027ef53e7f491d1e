// Run-time library strings: UnicodeString (UTF-16, 1-based indexing) and AnsiString (bytes in
// the ANSI code page, Windows-1250).
#pragma once
#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <windows.h>

class AnsiString;

class UnicodeString {
 public:
  UnicodeString() = default;
  UnicodeString(const char16_t* s) : s_(s ? s : u"") {}
  UnicodeString(const char16_t* s, int len) : s_(s ? std::u16string(s, len > 0 ? len : 0) : std::u16string()) {}
  UnicodeString(std::u16string s) : s_(std::move(s)) {}
  UnicodeString(std::u16string_view s) : s_(s) {}
  UnicodeString(char16_t c, int count) : s_(count > 0 ? count : 0, c) {}
  // 8-bit text is taken as ANSI (Windows-1250), as the platform does.
  UnicodeString(const char* ansi);
  UnicodeString(const AnsiString& ansi);
  explicit UnicodeString(int v);
  explicit UnicodeString(unsigned v);
  explicit UnicodeString(long long v);
  explicit UnicodeString(unsigned long long v);
  explicit UnicodeString(double v);

  static UnicodeString fromUtf8(const std::string& utf8);
  std::string toUtf8() const;

  int Length() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  const char16_t* c_str() const { return s_.c_str(); }
  char16_t* c_str() { return s_.data(); }
  const char16_t* w_str() const { return s_.c_str(); }
  const std::u16string& str() const { return s_; }
  std::u16string& str() { return s_; }
  operator std::u16string_view() const { return s_; }

  // 1-based, as on the platform.
  char16_t& operator[](int i) { return s_[static_cast<std::size_t>(i - 1)]; }
  char16_t operator[](int i) const { return s_[static_cast<std::size_t>(i - 1)]; }
  UnicodeString SubString(int start, int count) const;
  int Pos(const UnicodeString& sub) const;
  int LastDelimiter(const UnicodeString& delimiters) const;
  UnicodeString& Insert(const UnicodeString& s, int index);
  UnicodeString& Delete(int index, int count);
  UnicodeString& SetLength(int n);
  UnicodeString LowerCase() const;
  UnicodeString UpperCase() const;
  UnicodeString Trim() const;
  UnicodeString TrimLeft() const;
  UnicodeString TrimRight() const;
  int ToInt() const;  // EConvertError when not an integer
  int ToIntDef(int def) const;
  double ToDouble() const;  // EConvertError when not a number
  bool IsDelimiter(const UnicodeString& delimiters, int index) const;
  int CompareIC(const UnicodeString& other) const;

  UnicodeString& operator+=(const UnicodeString& o) { s_ += o.s_; return *this; }
  UnicodeString& operator+=(char16_t c) { s_ += c; return *this; }
  friend UnicodeString operator+(const UnicodeString& a, const UnicodeString& b) { return UnicodeString(a.s_ + b.s_); }
  friend UnicodeString operator+(const UnicodeString& a, const char16_t* b) { return UnicodeString(a.s_ + (b ? b : u"")); }
  friend UnicodeString operator+(const char16_t* a, const UnicodeString& b) { return UnicodeString((a ? std::u16string(a) : std::u16string()) + b.s_); }
  friend UnicodeString operator+(const UnicodeString& a, char16_t c) { return UnicodeString(a.s_ + c); }
  friend bool operator==(const UnicodeString& a, const UnicodeString& b) { return a.s_ == b.s_; }
  friend bool operator==(const UnicodeString& a, const char16_t* b) { return a.s_ == (b ? b : u""); }
  friend std::strong_ordering operator<=>(const UnicodeString& a, const UnicodeString& b) { return a.s_ <=> b.s_; }

 private:
  std::u16string s_;
};

typedef UnicodeString String;

template <>
struct std::hash<UnicodeString> {
  std::size_t operator()(const UnicodeString& s) const noexcept { return std::hash<std::u16string>()(s.str()); }
};

class AnsiString {
 public:
  AnsiString() = default;
  AnsiString(const char* s) : s_(s ? s : "") {}
  AnsiString(const char* s, int len) : s_(s ? std::string(s, len > 0 ? len : 0) : std::string()) {}
  AnsiString(std::string bytes) : s_(std::move(bytes)) {}
  // Converts to Windows-1250; characters it lacks become '?'.
  AnsiString(const UnicodeString& s);
  AnsiString(const char16_t* s);

  int Length() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  // Cuts the string, or lengthens it with zero bytes.
  AnsiString& SetLength(int n) {
    s_.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return *this;
  }
  const char* c_str() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  char& operator[](int i) { return s_[static_cast<std::size_t>(i - 1)]; }
  char operator[](int i) const { return s_[static_cast<std::size_t>(i - 1)]; }
  AnsiString SubString(int start, int count) const;
  int Pos(const AnsiString& sub) const;

  AnsiString& operator+=(const AnsiString& o) { s_ += o.s_; return *this; }
  friend AnsiString operator+(const AnsiString& a, const AnsiString& b) { return AnsiString(a.s_ + b.s_); }
  friend bool operator==(const AnsiString& a, const AnsiString& b) { return a.s_ == b.s_; }
  friend std::strong_ordering operator<=>(const AnsiString& a, const AnsiString& b) { return a.s_ <=> b.s_; }

 private:
  std::string s_;
};

typedef AnsiString RawByteString;

// The memory manager's state report: per small block size the blocks in use, and the totals of
// the medium and large blocks in use and reserved.
// NOTE: differs from Windows: the C library's allocator stands behind it; its blocks in use
// are reported as medium blocks (their count is not kept: 0), its separately mapped ones as
// large blocks, and no small block type is in use.
struct TSmallBlockTypeState {
  unsigned InternalBlockSize;
  unsigned UseableBlockSize;
  std::uintptr_t AllocatedBlockCount;
  std::uintptr_t ReservedAddressSpace;
};
struct TMemoryManagerState {
  TSmallBlockTypeState SmallBlockTypeStates[55];
  unsigned AllocatedMediumBlockCount;
  std::uintptr_t TotalAllocatedMediumBlockSize;
  std::uintptr_t ReservedMediumBlockAddressSpace;
  unsigned AllocatedLargeBlockCount;
  std::uintptr_t TotalAllocatedLargeBlockSize;
  std::uintptr_t ReservedLargeBlockAddressSpace;
};
void GetMemoryManagerState(TMemoryManagerState& State);
