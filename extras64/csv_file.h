// CSV records read from a file over the common library's line splitter, base64 into byte
// buffers, and a bounded queue of pointers.
#pragma once
#include <cstdio>

#include <windows.h>

#include "common/base/buffers.h"
#include "common/base/csv.h"

class Csv_File : public Csv_Buffer {
 public:
  static constexpr int kLineBuffer = 0xFC00;  // 64,512 bytes of one record's text

  Csv_File(char separator, bool doubledQuotes);
  ~Csv_File() override;

  bool open(const WCHAR* path);
  void close();
  // One record; false at the end of the file, and when the record does not fit the line buffer
  // or a quote is still open at the end of the file: then failed() is set, failedLine() is the
  // record's first line (counted from 1) and the reader stops there.
  bool readRecord();
  bool failed() const { return failed_; }
  int failedLine() const { return failed_ ? recordLine_ : 0; }

  // Copies at most the buffer's size of the text and splits it.
  void setLine(const char* text);
  int fieldInt(int index, int defaultValue) const;
  // Turns ',' into '.' in the field first.
  double fieldDouble(int index, double defaultValue);

  // Whether the text ends inside a quoted field; a backslash before a quote becomes a quote.
  bool hasOpenQuote(char* line) const;
  bool endsWithSeparatorChar(const char* line, int length) const;
  bool appendNextLine(int& length);
  static void cutLineEnd(char* text, int& length);

  bool doubledQuotes;
  bool endsWithSeparator = false;
  long fileSize = 0;
  long position = 0;

 private:
  // Reads into the buffer at the offset; -1 when the line does not fit, 0 at the end.
  int readLine(int at);
  bool fail();

  FILE* file_ = nullptr;
  char line_[kLineBuffer + 1] = {};
  bool failed_ = false;
  int lines_ = 0;       // lines read so far
  int recordLine_ = 0;  // the first line of the last record begun
};

// RFC 4648 base64 with "=" padding and no line breaks; the caller owns the buffer.
MxBuff* encodeBase64(const void* bytes, int count);
// Stops at the first "=" or the first character outside the alphabet.
MxBuff* decodeBase64(const char* text, int count);

class PointerQueue {
 public:
  void init(unsigned capacity, bool locked);
  void destroy();
  bool isEmpty();
  bool isFull();
  bool push(void* pointer);
  void* pop();
  void stop();
  bool isStopped();

 private:
  void enter() {
    if (locked_) EnterCriticalSection(&section_);
  }
  void leave() {
    if (locked_) LeaveCriticalSection(&section_);
  }
  unsigned capacity_ = 0;
  void** slots_ = nullptr;
  unsigned count_ = 0;
  unsigned head_ = 0;
  unsigned tail_ = 0;
  bool locked_ = false;
  bool stopped_ = false;
  CRITICAL_SECTION section_ = {};
};
