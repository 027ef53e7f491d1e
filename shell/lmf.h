// Readers and writers of named project-file entries. The interfaces have no virtual destructor:
// an implementation is destroyed through its own type.
#pragma once
#include <cstdint>

#include <windows.h>

class LMFReader {
 public:
  virtual bool open(const WCHAR* name) = 0;
  virtual int read(void* buffer, std::uint32_t count) = 0;
  virtual std::uint32_t size() = 0;

 protected:
  ~LMFReader() = default;
};

class LMFWriter {
 public:
  virtual bool open(const WCHAR* name) = 0;
  virtual bool write(const void* data, std::uint32_t count) = 0;

 protected:
  ~LMFWriter() = default;
};
