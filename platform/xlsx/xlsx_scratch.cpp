#include "xlsx_scratch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

struct ScratchState {
  bool open = false;
  std::string folder;  // empty: memory
  int files = 0;
  int failure = 0;
  // The streams of the watch's scratch files not closed yet.
  std::vector<std::FILE*> streams;
};

// The component runs on one thread, as the system does.
ScratchState& scratchState() {
  static ScratchState s;
  return s;
}

void noteFailure(int err) {
  ScratchState& s = scratchState();
  if (s.failure == 0) s.failure = err ? err : EIO;
}

// A scratch file's stream ends: it is no longer the watch's to close.
void forget(std::FILE* stream) {
  auto& live = scratchState().streams;
  for (auto& p : live)
    if (p == stream) {
      p = live.back();
      live.pop_back();
      return;
    }
}

// A scratch file on a disk: its descriptor, every call checked.
struct DiskScratch {
  int fd;
  std::FILE* stream = nullptr;
};

ssize_t diskRead(void* cookie, char* buf, std::size_t n) {
  for (;;) {
    const ssize_t r = ::read(static_cast<DiskScratch*>(cookie)->fd, buf, n);
    if (r >= 0) return r;
    if (errno == EINTR) continue;
    noteFailure(errno);
    return -1;
  }
}

ssize_t diskWrite(void* cookie, const char* buf, std::size_t n) {
  if (const int err = xlsx::writeWhole(static_cast<DiskScratch*>(cookie)->fd, buf, n)) {
    noteFailure(err);
    return 0;
  }
  return static_cast<ssize_t>(n);
}

int diskSeek(void* cookie, off64_t* offset, int whence) {
  const off64_t at = ::lseek64(static_cast<DiskScratch*>(cookie)->fd, *offset, whence);
  if (at < 0) {
    noteFailure(errno);
    return -1;
  }
  *offset = at;
  return 0;
}

int diskClose(void* cookie) {
  auto* f = static_cast<DiskScratch*>(cookie);
  const int r = ::close(f->fd);
  forget(f->stream);
  delete f;
  return r;
}

// A scratch file in memory.
struct MemoryScratch {
  std::vector<char> bytes;
  std::size_t at = 0;
  std::FILE* stream = nullptr;
};

ssize_t memoryRead(void* cookie, char* buf, std::size_t n) {
  auto* f = static_cast<MemoryScratch*>(cookie);
  const std::size_t k = f->at < f->bytes.size() ? std::min(n, f->bytes.size() - f->at) : 0;
  if (k) std::memcpy(buf, f->bytes.data() + f->at, k);
  f->at += k;
  return static_cast<ssize_t>(k);
}

ssize_t memoryWrite(void* cookie, const char* buf, std::size_t n) {
  auto* f = static_cast<MemoryScratch*>(cookie);
  try {
    if (f->bytes.size() < f->at + n) f->bytes.resize(f->at + n);
  } catch (const std::bad_alloc&) {
    noteFailure(ENOMEM);
    return 0;
  }
  std::memcpy(f->bytes.data() + f->at, buf, n);
  f->at += n;
  return static_cast<ssize_t>(n);
}

int memorySeek(void* cookie, off64_t* offset, int whence) {
  auto* f = static_cast<MemoryScratch*>(cookie);
  const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(f->at)
                                                                   : static_cast<off64_t>(f->bytes.size());
  if (base + *offset < 0) {
    noteFailure(EINVAL);
    return -1;
  }
  f->at = static_cast<std::size_t>(base + *offset);
  *offset = static_cast<off64_t>(f->at);
  return 0;
}

int memoryClose(void* cookie) {
  auto* f = static_cast<MemoryScratch*>(cookie);
  forget(f->stream);
  delete f;
  return 0;
}

// A scratch file of the open watch, or null with errno set.
std::FILE* watchedScratch() {
  ScratchState& s = scratchState();
  ++s.files;
  std::FILE* f = nullptr;
  if (s.folder.empty()) {
    auto* m = new (std::nothrow) MemoryScratch;
    if (!m) {
      noteFailure(ENOMEM);
      return nullptr;
    }
    f = ::fopencookie(m, "w+", cookie_io_functions_t{memoryRead, memoryWrite, memorySeek, memoryClose});
    if (f) m->stream = f;
    else delete m;
  } else {
    std::vector<char> name(s.folder.begin(), s.folder.end());
    const char tail[] = "/~xs-XXXXXX";
    name.insert(name.end(), tail, tail + sizeof tail);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      noteFailure(errno);
      return nullptr;
    }
    ::unlink(name.data());
    auto* d = new (std::nothrow) DiskScratch{fd};
    if (d) f = ::fopencookie(d, "w+", cookie_io_functions_t{diskRead, diskWrite, diskSeek, diskClose});
    if (f) d->stream = f;
    if (!f) {
      delete d;
      ::close(fd);
    }
  }
  if (!f) {
    noteFailure(ENOMEM);
    return nullptr;
  }
  try {
    s.streams.push_back(f);
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    noteFailure(ENOMEM);
    return nullptr;
  }
  std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
  return f;
}

}  // namespace

// Takes the place of libxlsxwriter's own function while a watch is open; otherwise hands the
// call to it.
extern "C" FILE* lxw_tmpfile(char* tmpdir) {
  if (scratchState().open) return watchedScratch();
  using Maker = FILE* (*)(char*);
  static const auto next = reinterpret_cast<Maker>(::dlsym(RTLD_NEXT, "lxw_tmpfile"));
  return next ? next(tmpdir) : std::tmpfile();
}

namespace xlsx {

int writeWhole(int fd, const char* bytes, std::size_t n) {
  for (std::size_t done = 0; done < n;) {
    const ssize_t w = ::write(fd, bytes + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    if (w == 0) return ENOSPC;
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

ScratchWatch::ScratchWatch(const std::string& folder) {
  ScratchState& s = scratchState();
  s.open = true;
  s.folder = folder;
  s.files = 0;
  s.failure = 0;
}

// The writer leaves a scratch file open on some of its failures. Its workbook is gone by now, so
// nothing holds the stream: it is closed here, its unwritten bytes dropped and its room given
// back. A stream left open would outlive its functions, which are unmapped with this library, and
// the flush of every stream at the process's exit would call them.
ScratchWatch::~ScratchWatch() {
  ScratchState& s = scratchState();
  s.open = false;
  while (!s.streams.empty()) {
    std::FILE* f = s.streams.back();
    s.streams.pop_back();
    ::__fpurge(f);
    std::fclose(f);
  }
}

int ScratchWatch::files() const { return scratchState().files; }

int ScratchWatch::failure() const { return scratchState().failure; }

}  // namespace xlsx
