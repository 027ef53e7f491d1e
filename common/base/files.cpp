#include "common/base/files.h"

#include <cerrno>
#include <cstdlib>

#include "common/base/buffers.h"
#include "common/base/localization.h"

namespace {

Dptr_vct& fileTable() {
  static Dptr_vct table(sizeof(MXFL_DSC), 1);
  return table;
}

struct TableCleanup {
  ~TableCleanup() {
    Dptr_vct& t = fileTable();
    for (int i = 0; i < t.count; ++i) {
      auto& d = t.get<MXFL_DSC>(i);
      if (d.path) {
        CloseHandle(d.handle);
        std::free(d.path);
      }
    }
    t.reset();
  }
};
// Created when the library starts, freed when it ends.
[[maybe_unused]] Dptr_vct& tableAtStart = fileTable();
TableCleanup cleanup;

// The descriptor of a handle that the table holds open, or null.
MXFL_DSC* slot(int handle) {
  Dptr_vct& t = fileTable();
  if (handle < 0 || handle >= t.count) return nullptr;
  auto* d = &t.get<MXFL_DSC>(handle);
  return d->path ? d : nullptr;
}

HANDLE openHandle(const WCHAR* path, int flags, DWORD share) {
  DWORD access;
  switch (flags & MXF_ACCESSMASK) {
    case 0: access = GENERIC_READ; break;
    case 1: access = GENERIC_WRITE; break;
    case 2: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = FILE_READ_DATA; break;
  }
  DWORD disposition;
  switch (flags & MXF_DISPOSITIONMASK) {
    case 0x100: disposition = OPEN_ALWAYS; break;
    case 0x200:
    case 0x600: disposition = TRUNCATE_EXISTING; break;
    case 0x300: disposition = CREATE_ALWAYS; break;
    case 0x500:
    case 0x700: disposition = CREATE_NEW; break;
    default: disposition = OPEN_EXISTING; break;
  }
  DWORD attributes = (flags & MXF_TEMPORARY) ? FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE
                                             : FILE_ATTRIBUTE_NORMAL;
  return CreateFileW(path ? path : u"", access, share, nullptr, disposition, attributes, nullptr);
}

int addSlot(const WCHAR* path, HANDLE h) {
  Dptr_vct& t = fileTable();
  MXFL_DSC d{wcsDup(path ? path : u""), h};
  for (int i = 0; i < t.count; ++i) {
    if (!t.get<MXFL_DSC>(i).path) {
      t.get<MXFL_DSC>(i) = d;
      return i;
    }
  }
  t.add(&d);
  return t.count - 1;
}

}  // namespace

int mxfOpen(const WCHAR* path, int flags) {
  HANDLE h = openHandle(path, flags, 0);
  if (h == INVALID_HANDLE_VALUE) {
    errno = 4;
    return -1;
  }
  return addSlot(path, h);
}

int mxfOpenShared(const WCHAR* path, int flags, int share) {
  DWORD mode;
  switch (share & 0x70) {
    case 0x10: mode = 0; break;
    case 0x20: mode = FILE_SHARE_READ; break;
    case 0x30: mode = FILE_SHARE_WRITE; break;
    default: mode = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
  }
  HANDLE h = openHandle(path, flags, mode);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    errno = e == ERROR_TOO_MANY_OPEN_FILES ? 4 : (e == ERROR_ACCESS_DENIED ? 5 : 2);
    return -1;
  }
  return addSlot(path, h);
}

bool mxfClose(int handle) {
  MXFL_DSC* d = slot(handle);
  if (!d) return false;
  CloseHandle(d->handle);
  std::free(d->path);
  d->path = nullptr;
  d->handle = INVALID_HANDLE_VALUE;
  return true;
}

unsigned mxfSize(int handle) {
  MXFL_DSC* d = slot(handle);
  if (!d) return 0;
  DWORD size = GetFileSize(d->handle, nullptr);
  return size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS ? 0 : size;
}

int mxfRead(int handle, void* buffer, int n) {
  MXFL_DSC* d = slot(handle);
  if (!d) return 0;
  if (n < 0) return -1;
  DWORD got = 0;
  if (!ReadFile(d->handle, buffer, static_cast<DWORD>(n), &got, nullptr)) return -1;
  return static_cast<int>(got);
}

int mxfWrite(int handle, const void* buffer, int n) {
  MXFL_DSC* d = slot(handle);
  if (!d) return 0;
  if (n < 0) return -1;
  DWORD put = 0;
  if (!WriteFile(d->handle, buffer, static_cast<DWORD>(n), &put, nullptr)) return -1;
  return static_cast<int>(put);
}

void mxfFlush(int handle) {
  if (MXFL_DSC* d = slot(handle)) FlushFileBuffers(d->handle);
}

int mxfSlotCount() { return fileTable().count; }

const WCHAR* mxfName(int handle) {
  MXFL_DSC* d = slot(handle);
  return d ? d->path : nullptr;
}

HANDLE mxfSystemHandle(int handle) {
  MXFL_DSC* d = slot(handle);
  return d ? d->handle : INVALID_HANDLE_VALUE;
}

Find_File::Find_File(const WCHAR* pattern, DWORD mask)
    : record_(static_cast<WIN32_FIND_DATAW*>(std::calloc(1, sizeof(WIN32_FIND_DATAW)))), data_(*record_) {
  if (!record_) outOfMemoryStop();
  constexpr DWORD kinds = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  search_ = FindFirstFileW(pattern ? pattern : u"", record_);
  if (search_ == INVALID_HANDLE_VALUE) return;
  do {
    if ((record_->dwFileAttributes & kinds & ~mask) == 0) {
      found_ = true;
      return;
    }
  } while (FindNextFileW(search_, record_));
}

Find_File::~Find_File() {
  if (search_ != INVALID_HANDLE_VALUE) FindClose(search_);
  std::free(record_);
}

bool IsFile(const WCHAR* path, DWORD mask) {
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  bool ok;
  {
    Find_File f(path, mask);
    ok = f.found() && (mask == 0 || (f.attributes() & mask) != 0);
  }
  SetErrorMode(old);
  return ok;
}
