// Modules over the dynamic loader. A module handle points at a tagged record that holds the
// dlopen handle and the file; handles that are not such records are refused.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "winbase.h"
#include "winsim.h"
#include "winmodule.h"

// An HMODULE points at one of these records. Builtin and fake records have no dl handle and carry
// a windowsPath. A non-empty exports list means GetProcAddress answers from that list alone.
struct HINSTANCE__ {
  static constexpr std::uint32_t kTag = 0x4d4f444c;  // "MODL"
  std::uint32_t tag = kTag;
  void* dl = nullptr;
  std::string path;
  std::u16string windowsPath;  // a fake module's file name
  // GetModuleHandleW(nullptr) sets this flag. Lookups on such a module are reported to the lookup
  // listener.
  bool process = false;        // the executable's module: the process's global scope
  std::vector<std::pair<std::string, FARPROC>> exports;  // a system library of the platform's own
};

namespace {

// Each thread keeps its own last error.
thread_local DWORD lastError = 0;
winsim::LookupListener lookupListener = nullptr;

// Function-local statics are built on first use, so they are ready whatever order static
// initialisation runs in.
std::mutex& modulesLock() {
  static std::mutex m;
  return m;
}
// Each unique_ptr keeps its record at a fixed address while the vector grows. Nothing in this file
// removes a record, so a handle it hands out stays valid.
std::vector<std::unique_ptr<HINSTANCE__>>& modules() {
  static std::vector<std::unique_ptr<HINSTANCE__>> m;
  return m;
}

std::string realPath(const std::string& p) {
  char buf[PATH_MAX];
  // Resolving links makes one file reached by different names share one record. If resolving
  // fails, the path is used as given.
  if (realpath(p.c_str(), buf)) return buf;
  return p;
}

std::string exePath() {
  char buf[PATH_MAX];
  // readlink writes no terminator, so one byte is kept free for it. On failure the result is
  // empty.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  buf[n] = 0;
  return buf;
}

HINSTANCE__* findOrAdd(const std::string& path, void* dl) {
  // One lock covers both the search and the insertion, so two threads cannot add the same path
  // twice. The dl of the first record for a path is kept, and later handles for that path are
  // ignored.
  std::lock_guard<std::mutex> g(modulesLock());
  for (auto& m : modules())
    if (m->path == path) return m.get();
  auto m = std::make_unique<HINSTANCE__>();
  m->dl = dl;
  m->path = path;
  modules().push_back(std::move(m));
  return modules().back().get();
}

// Libraries of the host system (the C library, the sanitizer run-time ...). dlsym searches a
// module's whole dependency tree, the process module the whole global scope; a Windows module
// exports only what it defines itself, so names that these define are no module's exports.
bool isSystemObject(const char* file) {
  if (!file) return true;
  for (const char* prefix : {"/lib/", "/lib32/", "/lib64/", "/usr/lib/", "/usr/lib32/", "/usr/lib64/", "/usr/libx32/"})
    if (std::strncmp(file, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

// Handles are matched by address against the records, so a foreign pointer is refused before
// anything reads through it.
bool isModule(HMODULE h) {
  std::lock_guard<std::mutex> g(modulesLock());
  for (auto& m : modules())
    if (m.get() == h) return true;
  return false;
}

}  // namespace

namespace winsim {

HMODULE moduleForAddress(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return nullptr;
  std::string path = realPath(info.dli_fname);
  // RTLD_NOLOAD only finds an object that is already loaded. If it is not found, dl is null and
  // GetProcAddress on the record fails.
  void* dl = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (dl) dlclose(dl);  // the module stays loaded while its code runs; keep no extra reference
  return findOrAdd(path, dl);
}

void setLookupListener(LookupListener listener) { lookupListener = listener; }

namespace {
std::vector<DetachListener>& detachListeners() {
  // The list is allocated on the heap and never freed, so it is still usable by code that runs
  // during static destruction.
  static std::vector<DetachListener>& list = *new std::vector<DetachListener>();
  return list;
}
}  // namespace

void addDetachListener(DetachListener listener) { detachListeners().push_back(listener); }

void libraryDetached(const void* library) {
  for (DetachListener l : detachListeners()) l(library);
}

const void* loadedObjectOf(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) ? info.dli_fbase : nullptr;
}

// Unlike findOrAdd, this never looks for an existing record: each call adds a new one. The same
// holds for fakeModule.
HMODULE builtinModule(const std::u16string& windowsPath, std::vector<std::pair<std::string, FARPROC>> exports) {
  auto m = std::make_unique<HINSTANCE__>();
  m->path = "builtin:" + utf16ToUtf8(windowsPath);
  m->windowsPath = windowsPath;
  m->exports = std::move(exports);
  std::lock_guard<std::mutex> g(modulesLock());
  modules().push_back(std::move(m));
  return modules().back().get();
}

HMODULE fakeModule(const std::u16string& windowsPath) {
  auto m = std::make_unique<HINSTANCE__>();
  m->path = "fake:" + utf16ToUtf8(windowsPath);
  m->windowsPath = windowsPath;
  std::lock_guard<std::mutex> g(modulesLock());
  modules().push_back(std::move(m));
  return modules().back().get();
}

}  // namespace winsim

extern "C" {

DWORD WINAPI GetLastError() { return lastError; }
void WINAPI SetLastError(DWORD code) { lastError = code; }

HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
  if (!name) {
    // dlopen(nullptr) gives the handle for the process's global scope. The record is keyed by the
    // executable's resolved path.
    void* self = dlopen(nullptr, RTLD_NOW);
    HINSTANCE__* m = findOrAdd(realPath(exePath()), self);
    m->process = true;
    return m;
  }
  if (HMODULE system = winsim::systemLibrary(name)) return system;
  std::string host = winsim::toHostPath(name);
  // RTLD_NOLOAD only finds a library that is already loaded. The reference it takes is dropped
  // right after, because the record keeps no count.
  void* dl = dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!dl) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  dlclose(dl);
  Dl_info info{};
  std::string path = host;
  // When DllMain resolves, its defining file becomes the record's path; otherwise the translated
  // host path is used.
  if (void* sym = dlsym(dl, "DllMain"); sym && dladdr(sym, &info) && info.dli_fname) path = info.dli_fname;
  return findOrAdd(realPath(path), dl);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !isModule(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!module->exports.empty()) {
    for (const auto& e : module->exports)
      if (e.first == name) return e.second;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (!module->dl) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // Clearing dlerror first keeps an older error from being read against this lookup.
  dlerror();
  void* sym = dlsym(module->dl, name);
  Dl_info info{};
  // A symbol defined in a host system library is rejected, because dlsym also searches the
  // module's dependencies.
  if (sym && (!dladdr(sym, &info) || isSystemObject(info.dli_fname))) sym = nullptr;
  if (module->process && lookupListener) lookupListener(name, sym != nullptr);
  if (!sym) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  std::u16string w;
  if (!module) {
    w = winsim::toWindowsPath(realPath(exePath()));
  } else if (isModule(module)) {
    w = module->windowsPath.empty() ? winsim::toWindowsPath(module->path) : module->windowsPath;
  } else {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // A name that does not fit is cut short and terminated. With 10 characters and size 8, seven
  // characters and a NUL are written, and the result is 8 with ERROR_INSUFFICIENT_BUFFER. A name
  // that fits returns its length without the NUL.
  if (w.size() + 1 > size) {
    std::copy(w.begin(), w.begin() + (size - 1), buffer);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::copy(w.begin(), w.end(), buffer);
  buffer[w.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(w.size());
}

void WINAPI ExitProcess(UINT code) { std::exit(static_cast<int>(code)); }

DWORD WINAPI GetTickCount() {
  using namespace std::chrono;
  // The steady clock's milliseconds are cut to 32 bits, so the count wraps about every 49.7 days.
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // extern "C"

extern "C" void WINAPI Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

extern "C" BOOL WINAPI Beep(DWORD frequency, DWORD duration) {
  // The call is recorded as a Shown entry, with the frequency as its text and the duration as its
  // flags, and always reports success.
  winsim::Shown s;
  s.kind = "Beep";
  const std::string f = std::to_string(frequency);
  s.text.assign(f.begin(), f.end());
  s.flags = duration;
  s.answer = 1;
  winsim::logShown(std::move(s));
  return TRUE;
}
