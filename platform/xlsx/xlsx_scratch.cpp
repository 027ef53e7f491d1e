#include "xlsx_scratch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

struct DiskScratch;
struct MemoryScratch;

struct ScratchState {
  bool open = false;
  std::string folder;  // empty: memory
  int files = 0;
  int failure = 0;
  // The scratch files of the watch not closed yet.
  std::vector<DiskScratch*> disk;
  std::vector<MemoryScratch*> memory;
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

template <class T>
void forget(std::vector<T*>& live, T* f) {
  for (auto& p : live)
    if (p == f) {
      p = live.back();
      live.pop_back();
      return;
    }
}

// A scratch file on a disk: its descriptor, every call checked.
struct DiskScratch {
  int fd;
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
  const int r = f->fd >= 0 ? ::close(f->fd) : 0;
  forget(scratchState().disk, f);
  delete f;
  return r;
}

// A scratch file in memory.
struct MemoryScratch {
  std::vector<char> bytes;
  std::size_t at = 0;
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
  forget(scratchState().memory, f);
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
    if (f) s.memory.push_back(m);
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
    if (f) s.disk.push_back(d);
    if (!f) {
      delete d;
      ::close(fd);
    }
  }
  if (!f) {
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

// The writer leaves a scratch file open on some of its failures: its room is given back, and the
// stream, which the writer may still hold, fails from then on.
ScratchWatch::~ScratchWatch() {
  ScratchState& s = scratchState();
  s.open = false;
  // Held here while the stream that points at them lives on.
  static auto* const left = new std::vector<void*>;
  for (DiskScratch* d : s.disk) {
    ::close(d->fd);
    d->fd = -1;
    left->push_back(d);
  }
  s.disk.clear();
  for (MemoryScratch* m : s.memory) {
    std::vector<char>().swap(m->bytes);
    left->push_back(m);
  }
  s.memory.clear();
}

int ScratchWatch::files() const { return scratchState().files; }

int ScratchWatch::failure() const { return scratchState().failure; }

}  // namespace xlsx
