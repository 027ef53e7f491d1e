// File handles, attributes and directory search over POSIX files, with Windows share modes
// kept between the handles of this process and the Win32 error numbers.
// Large-file interfaces in the 32-bit build too: readdir and stat fail on 64-bit inodes otherwise.
#define _FILE_OFFSET_BITS 64
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "fileapi.h"
#include "shellapi.h"
#include "winbase.h"
#include "winkernel.h"
#include "winsim.h"

namespace winsim {

namespace {
// Guards the set of live handles. It is a function-local static, built on first call, so it is
// ready whatever the order of static initialisation.
std::mutex& handlesLock() {
  static std::mutex m;
  return m;
}
// Every handle given out is the address of a KernelObject held here; membership in this set is
// what makes a HANDLE valid.
std::unordered_set<KernelObject*>& handles() {
  static std::unordered_set<KernelObject*> h;
  return h;
}
}  // namespace

// Takes ownership: the object is released into the set, its address becomes the handle, and only
// destroyHandle deletes it.
HANDLE registerHandle(std::unique_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> g(handlesLock());
  KernelObject* p = object.release();
  handles().insert(p);
  return p;
}

// A handle is found only when it is in the set and carries the tag asked. A find handle given to a
// file call therefore reads as invalid, and a random value is never dereferenced before it is
// found in the set.
KernelObject* lookupHandle(HANDLE handle, std::uint32_t tag) {
  std::lock_guard<std::mutex> g(handlesLock());
  auto it = handles().find(static_cast<KernelObject*>(handle));
  if (it == handles().end() || (*it)->tag != tag) return nullptr;
  return *it;
}

// Removes the object under the lock and deletes it after the lock is released. Its destructor runs
// without the handle lock held; a file's takes the open-files lock, closes the descriptor and may
// unlink the file. Returns false for a handle not in the set, so a second close fails.
bool destroyHandle(HANDLE handle) {
  KernelObject* p;
  {
    std::lock_guard<std::mutex> g(handlesLock());
    auto it = handles().find(static_cast<KernelObject*>(handle));
    if (it == handles().end()) return false;
    p = *it;
    handles().erase(it);
  }
  delete p;
  return true;
}

// Copies owner, group and the bits st_mode & 07777 (set-id, sticky and permissions) from the old
// file onto the new one. When changing the owner is refused, the group alone is tried, and both
// results are ignored. Nothing changes when the old file cannot be stat'ed.
void keepOwnerAndMode(const std::string& oldHostPath, const std::string& hostPath) {
  struct stat st {};
  if (::stat(oldHostPath.c_str(), &st) != 0) return;
  if (::chown(hostPath.c_str(), st.st_uid, st.st_gid) != 0) {
    [[maybe_unused]] const int groupOnly = ::chown(hostPath.c_str(), static_cast<uid_t>(-1), st.st_gid);
  }
  ::chmod(hostPath.c_str(), st.st_mode & 07777);
}

namespace {
// Atomic so a listener can be set while another thread notes a step; null means no listener.
std::atomic<DiskStepListener> diskStepListener{nullptr};
}  // namespace

void setDiskStepListener(DiskStepListener listener) { diskStepListener = listener; }

void noteDiskStep(const DiskStep& step) {
  if (DiskStepListener l = diskStepListener) l(step);
  // A trace for the runs of the simulated viewer (whose plug-ins hold copies of this code): one
  // line a step, appended to the file WINSIM_DISK_TRACE names.
  const char* trace = std::getenv("WINSIM_DISK_TRACE");
  if (!trace || !*trace) return;
  static const char* const kinds[] = {"flush", "folder", "rename", "replace"};
  // A rename over an existing file is named "replace" (index 3); other steps index the names by
  // their kind's numeric value.
  const int kind = step.kind == DiskStep::renamed && step.replaced ? 3 : static_cast<int>(step.kind);
  std::string line = kinds[kind];
  // Folder steps carry no device and inode, so only the path follows their name.
  if (step.kind != DiskStep::folderFlushed) line += " " + std::to_string(step.dev) + ":" + std::to_string(step.ino);
  line += " " + step.path + "\n";
  // The trace file is opened, appended with one write and closed for each step, so nothing stays
  // open between steps. Any failure just drops the line.
  const int fd = ::open(trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
}

// Returns 0 or fsync's errno, with EINVAL (a descriptor that cannot be synced) counted as success.
// The step is noted with the device and inode from fstat, and not at all when fstat fails.
int flushDescriptor(int fd, const std::string& hostPath) {
  if (::fsync(fd) != 0 && errno != EINVAL) return errno;
  struct stat st {};
  if (::fstat(fd, &st) == 0) noteDiskStep({DiskStep::fileFlushed, hostPath, st.st_dev, st.st_ino});
  return 0;
}

// Syncs the folder itself, which is what makes a rename in it durable; an empty folder means the
// current one. Returns 0 or the errno of open or fsync, again treating EINVAL as success.
int flushFolder(const std::string& hostFolder) {
  const int fd = ::open(hostFolder.empty() ? "." : hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
  ::close(fd);
  if (!err) noteDiskStep({DiskStep::folderFlushed, hostFolder});
  return err;
}

// Both names are lstat'ed before the rename, because afterwards the source name is gone and the
// target's old file is replaced. The moved object's device and inode, and whether something was
// replaced, can only be read first. The step is noted only when the source could be stat'ed; the
// rename's errno is returned as it is.
int renameOver(const std::string& from, const std::string& to) {
  struct stat st {}, old {};
  const bool known = ::lstat(from.c_str(), &st) == 0, replacing = ::lstat(to.c_str(), &old) == 0;
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  if (known) noteDiskStep({DiskStep::renamed, to, st.st_dev, st.st_ino, replacing});
  return 0;
}

}  // namespace winsim

namespace {

constexpr std::uint32_t kFileTag = 0x46494c45;  // "FILE"
constexpr std::uint32_t kFindTag = 0x46494e44;  // "FIND"

// GENERIC_ALL grants both reading and writing. FILE_APPEND_DATA alone counts as write access; the
// descriptor is not opened in append mode.
constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;

// One open file. dev and ino identify it for the share checks, whatever name it was opened by.
// host is the path used to open it, kept for error mapping, delete-on-close and the final-path
// fallback. canRead and canWrite are the rights asked, checked by every read, write, flush and
// time call.
struct FileObject : winsim::KernelObject {
  FileObject() : KernelObject(kFileTag) {}
  ~FileObject() override;
  int fd = -1;
  std::string host;
  dev_t dev = 0;
  ino_t ino = 0;
  bool canRead = false;
  bool canWrite = false;
  DWORD share = 0;
  bool deleteOnClose = false;
};

// Open files, for the share-mode checks.
std::mutex& filesLock() {
  static std::mutex m;
  return m;
}
// Raw pointers to every live FileObject. CreateFileW adds each one and its own destructor removes
// it, so the list holds no deleted object.
std::vector<FileObject*>& openFiles() {
  static std::vector<FileObject*> f;
  return f;
}

// The list entry is removed first, so no share check sees a file that is closing; the descriptor
// is closed before the delete-on-close unlink.
FileObject::~FileObject() {
  {
    std::lock_guard<std::mutex> g(filesLock());
    auto& v = openFiles();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  if (fd >= 0) ::close(fd);
  if (deleteOnClose) ::unlink(host.c_str());
}

// Sets ERROR_INVALID_HANDLE itself, so callers only need to return on null.
FileObject* fileOf(HANDLE h) {
  auto* o = static_cast<FileObject*>(winsim::lookupHandle(h, kFileTag));
  if (!o) SetLastError(ERROR_INVALID_HANDLE);
  return o;
}

// True for a bare name (the current folder) and for a parent that is a folder. It decides between
// the two not-found errors: for /a/b/c, ENOENT gives ERROR_FILE_NOT_FOUND when /a/b exists and
// ERROR_PATH_NOT_FOUND when it is missing.
bool parentExists(const std::string& host) {
  auto slash = host.find_last_of('/');
  if (slash == std::string::npos) return true;
  std::string parent = slash == 0 ? "/" : host.substr(0, slash);
  struct stat st;
  return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// host is used only to tell the two ENOENT cases apart; any errno not listed becomes
// ERROR_GEN_FAILURE.
DWORD errnoToWin32(int e, const std::string& host) {
  switch (e) {
    case ENOENT: return parentExists(host) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC: return ERROR_DISK_FULL;
    case EDQUOT: return ERROR_DISK_QUOTA_EXCEEDED;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    default: return ERROR_GEN_FAILURE;
  }
}

// The host path of a Windows name, or an empty text (with the error set) when there is none.
std::string hostName(LPCWSTR name) {
  // A null or empty name fails as a missing path before any conversion.
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::string();
  }
  std::string host = winsim::toHostPath(name);
  // A NUL inside the converted path would end the C string early and make POSIX calls see a
  // shorter path, so it is refused as a bad name.
  if (host.find('\0') != std::string::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return std::string();
  }
  return host;
}

// True when an open handle on the file and the access and share mode asked get in each
// other's way.
bool sharingConflict(dev_t dev, ino_t ino, bool read, bool write, DWORD share, bool needDeleteShare) {
  // Each open handle on the same device and inode is tested both ways: the access asked against
  // its share mode, then its access against the share mode asked, then delete against its
  // FILE_SHARE_DELETE. For example, a handle opened for reading that shares only FILE_SHARE_READ
  // refuses a new writer, and a new reader asking share 0 is refused because that handle reads.
  std::lock_guard<std::mutex> g(filesLock());
  for (FileObject* f : openFiles()) {
    if (f->dev != dev || f->ino != ino) continue;
    if (!f->canRead && !f->canWrite && !f->deleteOnClose) continue;  // attributes only: not counted
    if (read && !(f->share & FILE_SHARE_READ)) return true;
    if (write && !(f->share & FILE_SHARE_WRITE)) return true;
    if (f->canRead && !(share & FILE_SHARE_READ)) return true;
    if (f->canWrite && !(share & FILE_SHARE_WRITE)) return true;
    if (needDeleteShare && !(f->share & FILE_SHARE_DELETE)) return true;
  }
  return false;
}

// "a" gives ".", "/a" gives "/", and "/x/a" gives "/x".
std::string folderOfHost(const std::string& host) {
  auto slash = host.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : host.substr(0, slash);
}

// "/x/a" gives "a"; a path ending in '/' gives an empty name, which is why GetFileAttributesW
// strips trailing slashes first.
std::string baseName(const std::string& host) {
  auto slash = host.find_last_of('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

// A file (not a folder) with the read-only attribute: without its owner's write permission.
bool fileIsReadOnly(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

// A file that a move or replace may not put another in the place of: one with the read-only
// attribute, or one this process may not write (another user's, say, in a folder anyone may
// write), as the file's access list decides on Windows.
bool fileNotReplaceable(const std::string& host, const struct stat& st) {
  // access() tests the process's real write right beyond the owner bit. EROFS is not counted here,
  // so on a read-only file system it is the later rename that fails.
  return fileIsReadOnly(st) || (!S_ISDIR(st.st_mode) && ::access(host.c_str(), W_OK) != 0 && errno != EROFS);
}

// Folders get DIRECTORY and every other kind ARCHIVE. A leading dot makes HIDDEN except for "."
// and "..", and a missing owner write bit makes READONLY, for folders too. A file ".profile" with
// mode 0444 gives ARCHIVE | HIDDEN | READONLY = 0x23.
DWORD attributesOf(const struct stat& st, const std::string& name) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  else a |= FILE_ATTRIBUTE_ARCHIVE;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a;
}

// Adds the seconds from 1601 to 1970 and counts in 100 ns ticks; the Unix epoch itself gives
// 116444736000000000, split into low and high DWORDs.
FILETIME fileTime(const struct timespec& t) {
  // 100-ns intervals since 1 January 1601.
  ULONGLONG v = (static_cast<ULONGLONG>(t.tv_sec) + 11644473600ULL) * 10000000ULL +
                static_cast<ULONGLONG>(t.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(v & 0xffffffffu), static_cast<DWORD>(v >> 32)};
}

// Lower-cases ASCII, Latin-1 and Latin Extended-A. Codes 0xC0–0xDE except the multiplication sign
// move up 0x20. In 0x100–0x137 and 0x14A–0x177 capitals are even, so c | 1 gives the small letter
// (0x100 gives 0x101). In 0x139–0x148 and 0x179–0x17E capitals are odd and add one (0x139 gives
// 0x13A). 0x178 pairs with 0xFF, and everything else, 0xDF included, is kept.
char16_t foldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return static_cast<char16_t>(c | 1);
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
    return (c & 1) ? static_cast<char16_t>(c + 1) : c;
  if (c == 0x178) return 0xFF;
  return c;
}

// Matches pat from p against s from i, case folded. A run of '*' collapses to one, and a trailing
// one matches the rest; otherwise each later split point of s is tried recursively. "*.TXT"
// matches "a.txt" by trying k = 0, then succeeding at k = 1. '?' takes exactly one character, and
// success needs both texts used up.
bool wildMatch(const std::u16string& pat, std::size_t p, const std::u16string& s, std::size_t i) {
  while (p < pat.size()) {
    char16_t c = pat[p];
    if (c == u'*') {
      while (p < pat.size() && pat[p] == u'*') ++p;
      if (p == pat.size()) return true;
      for (std::size_t k = i; k <= s.size(); ++k)
        if (wildMatch(pat, p, s, k)) return true;
      return false;
    }
    if (i >= s.size()) return false;
    if (c != u'?' && foldCase(c) != foldCase(s[i])) return false;
    ++p;
    ++i;
  }
  return i == s.size();
}

// A found entry: its name as read, and the stat of what it names with symbolic links followed.
struct FindEntry {
  std::string name;
  struct stat st;
};

// Holds every match, read and sorted by FindFirstFileW; next is the index the following
// FindNextFileW returns, so later changes to the folder are not seen.
struct FindObject : winsim::KernelObject {
  FindObject() : KernelObject(kFindTag) {}
  std::vector<FindEntry> entries;
  std::size_t next = 0;
};

// Zeroed first, so unused fields and the name's terminator are 0; the name is cut to MAX_PATH - 1
// UTF-16 units so the zero fits. Folders report size 0, and the creation time is the inode change
// time.
void fill(const FindEntry& e, LPWIN32_FIND_DATAW d) {
  std::memset(d, 0, sizeof *d);
  d->dwFileAttributes = attributesOf(e.st, e.name);
  d->ftCreationTime = fileTime(e.st.st_ctim);
  d->ftLastAccessTime = fileTime(e.st.st_atim);
  d->ftLastWriteTime = fileTime(e.st.st_mtim);
  ULONGLONG size = S_ISDIR(e.st.st_mode) ? 0 : static_cast<ULONGLONG>(e.st.st_size);
  d->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  d->nFileSizeLow = static_cast<DWORD>(size & 0xffffffffu);
  std::u16string w = winsim::utf8ToUtf16(e.name);
  if (w.size() > MAX_PATH - 1) w.resize(MAX_PATH - 1);
  std::copy(w.begin(), w.end(), d->cFileName);
}

UINT& errorMode() {
  static UINT m = 0;
  return m;
}

// Creation times set where the file system keeps no extended attributes, by file.
constexpr const char* kCreationAttribute = "user.winsim.creation";
// Guards creationTimes, which is keyed by device and inode, so a time stays with its file across
// renames, within this process only.
std::mutex& creationLock() {
  static std::mutex m;
  return m;
}
std::map<std::pair<dev_t, ino_t>, ULONGLONG>& creationTimes() {
  static std::map<std::pair<dev_t, ino_t>, ULONGLONG> t;
  return t;
}

// Joins the two halves of a FILETIME into one 64-bit tick count; fileTimeOf splits it back.
ULONGLONG ticksOf(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }
FILETIME fileTimeOf(ULONGLONG v) { return FILETIME{static_cast<DWORD>(v & 0xffffffffu), static_cast<DWORD>(v >> 32)}; }

// The reverse of fileTime, rounding toward earlier times before 1970. One tick before the epoch (v
// = -1) gives tv_sec -1 and tv_nsec 999999900, so tv_nsec stays in 0..999999999 as futimens
// requires.
struct timespec timespecOf(const FILETIME& t) {
  const long long v = static_cast<long long>(ticksOf(t)) - 116444736000000000LL;
  struct timespec r;
  r.tv_sec = static_cast<time_t>(v >= 0 ? v / 10000000 : -((-v + 9999999) / 10000000));
  r.tv_nsec = static_cast<long>((v - static_cast<long long>(r.tv_sec) * 10000000) * 100);
  return r;
}

// Tries four sources in order: the extended attribute SetFileTime writes, the per-process map it
// falls back to, the statx birth time when the file system reports one, and last the inode change
// time. An attribute of the wrong size is ignored.
FILETIME creationTimeOf(const FileObject& f, const struct stat& st) {
  ULONGLONG v = 0;
  if (::fgetxattr(f.fd, kCreationAttribute, &v, sizeof v) == static_cast<ssize_t>(sizeof v)) return fileTimeOf(v);
  {
    std::lock_guard<std::mutex> g(creationLock());
    auto it = creationTimes().find({st.st_dev, st.st_ino});
    if (it != creationTimes().end()) return fileTimeOf(it->second);
  }
  struct statx sx;
  if (::statx(f.fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    struct timespec b{static_cast<time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)};
    return fileTime(b);
  }
  return fileTime(st.st_ctim);
}

// Every file and folder under a path (the path itself last), for the sharing test of a delete.
bool heldWithoutDeleteShare(const std::string& host) {
  // Only regular files are tested, found by lstat so links are not followed. A folder that cannot
  // be walked ends the walk with the names found so far. A delete-share conflict on any one file
  // refuses the whole path.
  std::error_code ec;
  std::vector<std::string> files{host};
  if (std::filesystem::is_directory(host, ec))
    for (auto it = std::filesystem::recursive_directory_iterator(host, ec); !ec && it != std::filesystem::end(it);
         it.increment(ec))
      files.push_back(it->path().string());
  for (const std::string& f : files) {
    struct stat st;
    if (::lstat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        sharingConflict(st.st_dev, st.st_ino, false, false, FILE_SHARE_READ | FILE_SHARE_WRITE, true))
      return true;
  }
  return false;
}

}  // namespace

extern "C" {

// An existing file is tested in order for being a folder, then for CREATE_NEW, read-only and
// sharing, all before open. The open's errno is then mapped. The object joins the open-files list
// before it is registered. The last error is set on success too, since OPEN_ALWAYS and
// CREATE_ALWAYS report ERROR_ALREADY_EXISTS there.
HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                          DWORD flags, HANDLE) {
  std::string host = hostName(name);
  if (host.empty()) return INVALID_HANDLE_VALUE;
  // GENERIC_READ | GENERIC_WRITE gives O_RDWR, a write right alone O_WRONLY, and anything else,
  // access 0 included, O_RDONLY.
  bool read = access & kReadRights;
  bool write = access & kWriteRights;
  int oflags = O_CLOEXEC | (read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY));
  switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      // O_TRUNC needs a writable descriptor, so truncating without write access is refused as a
      // bad parameter.
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      oflags |= O_TRUNC;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  bool deleteOnClose = flags & FILE_FLAG_DELETE_ON_CLOSE;

  struct stat st;
  // existed decides the ERROR_ALREADY_EXISTS result at the end; stat follows links, so the tests
  // concern the file a link leads to.
  bool existed = ::stat(host.c_str(), &st) == 0;
  if (existed) {
    if (S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    if (disposition == CREATE_NEW) {
      SetLastError(ERROR_FILE_EXISTS);
      return INVALID_HANDLE_VALUE;
    }
    // A read-only file is never opened to be written, truncated or deleted, whatever the
    // caller's rights (root's too): its attribute decides, as on Windows.
    if ((write || deleteOnClose || (oflags & O_TRUNC)) && fileIsReadOnly(st)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    // Checked before the file is touched: a refused open truncates nothing.
    if ((read || write || deleteOnClose) && sharingConflict(st.st_dev, st.st_ino, read, write, share, deleteOnClose)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
  }
  // The 0666 mode of a new file is reduced by the process umask.
  int fd = ::open(host.c_str(), oflags, 0666);
  if (fd < 0) {
    SetLastError(errnoToWin32(errno, host));
    return INVALID_HANDLE_VALUE;
  }
  auto f = std::make_unique<FileObject>();
  f->fd = fd;
  f->host = host;
  // The identity comes from the descriptor, so it is the file actually opened; when fstat fails,
  // dev and ino stay 0.
  if (::fstat(fd, &st) == 0) {
    f->dev = st.st_dev;
    f->ino = st.st_ino;
  }
  f->canRead = read;
  f->canWrite = write;
  f->share = share;
  f->deleteOnClose = deleteOnClose;
  {
    std::lock_guard<std::mutex> g(filesLock());
    openFiles().push_back(f.get());
  }
  SetLastError(existed && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
  return winsim::registerHandle(std::move(f));
}

// *read is zeroed first, so it is 0 on every failure. The loop runs until toRead bytes arrive or
// read returns 0, so short reads are continued and only the end of the file stops early; EINTR is
// retried.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  FileObject* f = fileOf(file);
  if (!f) return FALSE;
  if (overlapped) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!f->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (toRead && !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  while (done < toRead) {
    ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, toRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(errnoToWin32(errno, f->host));
      return FALSE;
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Writes until every byte is taken, retrying EINTR; on an error, *written holds what reached the
// file before it.
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  FileObject* f = fileOf(file);
  if (!f) return FALSE;
  if (overlapped) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (toWrite && !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  while (done < toWrite) {
    ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + done, toWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (written) *written = done;
      SetLastError(errnoToWin32(errno, f->host));
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Needs write access; flushDescriptor reports the flush as a disk step.
BOOL WINAPI FlushFileBuffers(HANDLE file) {
  FileObject* f = fileOf(file);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (const int err = winsim::flushDescriptor(f->fd, f->host)) {
    SetLastError(errnoToWin32(err, f->host));
    return FALSE;
  }
  return TRUE;
}

// The current offset becomes the size: ftruncate cuts the file there, or extends it with zeros up
// to it.
BOOL WINAPI SetEndOfFile(HANDLE file) {
  FileObject* f = fileOf(file);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const off_t at = ::lseek(f->fd, 0, SEEK_CUR);
  if (at < 0 || ::ftruncate(f->fd, at) != 0) {
    SetLastError(errnoToWin32(errno, f->host));
    return FALSE;
  }
  return TRUE;
}

// The base is 0, the current offset, or the size from fstat; a failing lseek or fstat gives -1
// with errno set. A negative target fails with ERROR_NEGATIVE_SEEK and leaves the offset where it
// was; a target past the end is allowed.
BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method) {
  FileObject* f = fileOf(file);
  if (!f) return FALSE;
  off_t base;
  switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = ::lseek(f->fd, 0, SEEK_CUR); break;
    case FILE_END: {
      struct stat st;
      base = ::fstat(f->fd, &st) == 0 ? st.st_size : -1;
      break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  if (base < 0) {
    SetLastError(errnoToWin32(errno, f->host));
    return FALSE;
  }
  long long target = static_cast<long long>(base) + distance.QuadPart;
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return FALSE;
  }
  if (::lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
    SetLastError(errnoToWin32(errno, f->host));
    return FALSE;
  }
  if (newPosition) newPosition->QuadPart = target;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// With a high part the two halves form one 64-bit distance: distance -1 with high 0 is 4294967295,
// while -1 with no high part is -1. A failure leaves *distanceHigh unchanged.
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  LARGE_INTEGER d, pos;
  if (distanceHigh)
    d.QuadPart = static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                       static_cast<DWORD>(distance));
  else
    d.QuadPart = distance;
  if (!SetFilePointerEx(file, d, &pos, method)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = pos.u.HighPart;
  return pos.u.LowPart;
}

BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  FileObject* f = fileOf(file);
  if (!f) return FALSE;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) {
    SetLastError(errnoToWin32(errno, f->host));
    return FALSE;
  }
  if (size) size->QuadPart = st.st_size;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// A size whose low part is 0xFFFFFFFF also returns INVALID_FILE_SIZE, but with ERROR_SUCCESS set
// by GetFileSizeEx, which tells it from a failure.
DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  LARGE_INTEGER s;
  if (!GetFileSizeEx(file, &s)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(s.u.HighPart);
  return s.u.LowPart;
}

// Works for any kind of handle in the set; the object's destructor does the closing particular to
// its kind.
BOOL WINAPI CloseHandle(HANDLE object) {
  if (!winsim::destroyHandle(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// stat follows a link, so the folder, read-only and sharing tests concern its target, while unlink
// removes the name itself.
BOOL WINAPI DeleteFileW(LPCWSTR name) {
  std::string host = hostName(name);
  if (host.empty()) return FALSE;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) {
    SetLastError(errnoToWin32(errno, host));
    return FALSE;
  }
  // A folder or a read-only file is not deleted.
  if (S_ISDIR(st.st_mode) || fileIsReadOnly(st)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // With no read or write asked and both shares given, only an open handle lacking
  // FILE_SHARE_DELETE can conflict.
  if (sharingConflict(st.st_dev, st.st_ino, false, false, FILE_SHARE_READ | FILE_SHARE_WRITE, true)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (::unlink(host.c_str()) != 0) {
    SetLastError(errnoToWin32(errno, host));
    return FALSE;
  }
  return TRUE;
}

// The source's sharing is tested first. An existing target needs MOVEFILE_REPLACE_EXISTING and
// then passes the same folder, replaceable and sharing tests as ReplaceFileW's replaced file.
BOOL WINAPI MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  std::string src = hostName(from);
  if (src.empty()) return FALSE;
  std::string dst = hostName(to);
  if (dst.empty()) return FALSE;
  struct stat st;
  if (::stat(src.c_str(), &st) != 0) {
    SetLastError(errnoToWin32(errno, src));
    return FALSE;
  }
  if (sharingConflict(st.st_dev, st.st_ino, false, false, FILE_SHARE_READ | FILE_SHARE_WRITE, true)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  struct stat dt;
  if (::stat(dst.c_str(), &dt) == 0) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    // A folder or a read-only file is not replaced.
    if (S_ISDIR(dt.st_mode) || fileNotReplaceable(dst, dt)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (sharingConflict(dt.st_dev, dt.st_ino, false, false, FILE_SHARE_READ | FILE_SHARE_WRITE, true)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
  }
  // The rename's errno is mapped against the target, so a missing target folder reads as a path
  // error; EXDEV gives ERROR_NOT_SAME_DEVICE because rename does not copy.
  if (const int err = winsim::renameOver(src, dst)) {
    SetLastError(errnoToWin32(err, dst));
    return FALSE;
  }
  // Written through: the move is on the disk when the call returns.
  if (flags & MOVEFILE_WRITE_THROUGH) {
    if (const int err = winsim::flushFolder(folderOfHost(dst))) {
      SetLastError(errnoToWin32(err, dst));
      return FALSE;
    }
  }
  return TRUE;
}

// Flags, names, both stats, attributes, sharing and device are all checked before anything
// changes. Then the replacement takes the replaced file's owner and mode and is renamed over it,
// so the replacement's inode lives on under the replaced name.
BOOL WINAPI ReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID, LPVOID) {
  if (backup || (flags & ~static_cast<DWORD>(REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_WRITE_THROUGH))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string dst = hostName(replaced);
  if (dst.empty()) return FALSE;
  const std::string src = hostName(replacement);
  if (src.empty()) return FALSE;
  struct stat dt, st;
  if (::stat(dst.c_str(), &dt) != 0 || ::stat(src.c_str(), &st) != 0) {
    SetLastError(errnoToWin32(errno, dst));
    return FALSE;
  }
  // A folder or a read-only file is not replaced.
  if (S_ISDIR(dt.st_mode) || fileNotReplaceable(dst, dt)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (sharingConflict(dt.st_dev, dt.st_ino, false, false, FILE_SHARE_READ | FILE_SHARE_WRITE, true) ||
      sharingConflict(st.st_dev, st.st_ino, false, false, FILE_SHARE_READ | FILE_SHARE_WRITE, true)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // Tested here because rename would fail with EXDEV only after keepOwnerAndMode had already
  // changed the replacement.
  if (st.st_dev != dt.st_dev) {
    SetLastError(ERROR_NOT_SAME_DEVICE);
    return FALSE;
  }
  winsim::keepOwnerAndMode(dst, src);
  if (const int err = winsim::renameOver(src, dst)) {
    SetLastError(errnoToWin32(err, dst));
    return FALSE;
  }
  if (flags & REPLACEFILE_WRITE_THROUGH) {
    if (const int err = winsim::flushFolder(folderOfHost(dst))) {
      SetLastError(errnoToWin32(err, dst));
      return FALSE;
    }
  }
  return TRUE;
}

// The /proc link follows renames of the open file. When it is unreadable, too long, not absolute
// or names no existing path (a deleted file's, say), realpath of the opening name is used. A
// 10-character result needs size 11: a smaller size or null buffer returns 11 with nothing
// written, otherwise the path and its zero are copied and 10 is returned.
DWORD WINAPI GetFinalPathNameByHandleW(HANDLE file, LPWSTR buffer, DWORD size, DWORD flags) {
  if (flags != (FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  FileObject* f = fileOf(file);
  if (!f) return 0;
  // Where the descriptor's file lies now; the name it was opened by where the system does not say.
  std::string host;
  char link[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(f->fd)).c_str(), link, sizeof link);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof link && link[0] == '/') host.assign(link, static_cast<std::size_t>(n));
  if (host.empty() || !std::filesystem::exists(host)) {
    char* real = ::realpath(f->host.c_str(), nullptr);
    host = real ? real : "";
    std::free(real);
  }
  if (host.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const std::u16string path = u"\\\\?\\" + winsim::toWindowsPath(host);
  if (!buffer || size < path.size() + 1) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(path.size());
}

// EEXIST and ENOENT are mapped here rather than by errnoToWin32: an existing name of any kind
// gives ERROR_ALREADY_EXISTS, and a missing parent always gives ERROR_PATH_NOT_FOUND. Mode 0777 is
// reduced by the umask.
BOOL WINAPI CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES) {
  std::string host = hostName(name);
  if (host.empty()) return FALSE;
  if (::mkdir(host.c_str(), 0777) != 0) {
    SetLastError(errno == EEXIST ? static_cast<DWORD>(ERROR_ALREADY_EXISTS)
                                 : (errno == ENOENT ? static_cast<DWORD>(ERROR_PATH_NOT_FOUND)
                                                    : errnoToWin32(errno, host)));
    return FALSE;
  }
  return TRUE;
}

// Trailing slashes are stripped, keeping a lone "/", so "/x/.cache/" is judged by the name
// ".cache" and reported hidden.
DWORD WINAPI GetFileAttributesW(LPCWSTR name) {
  std::string host = hostName(name);
  if (host.empty()) return INVALID_FILE_ATTRIBUTES;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) {
    SetLastError(errnoToWin32(errno, host));
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributesOf(st, baseName(host));
}

// A last component without '*' or '?' is one stat of the whole path, so a plain name finds only
// itself and a path ending in a separator finds nothing. Otherwise the folder is read in full and
// sorted by case-folded UTF-16 units. The first entry is filled in; the rest wait in the handle.
HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  std::string host = hostName(pattern);
  if (host.empty()) return INVALID_HANDLE_VALUE;
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto slash = host.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
  std::string last = slash == std::string::npos ? host : host.substr(slash + 1);
  auto find = std::make_unique<FindObject>();
  if (last.find_first_of("*?") == std::string::npos) {
    FindEntry e;
    if (last.empty() || ::stat(host.c_str(), &e.st) != 0) {
      SetLastError(last.empty() ? static_cast<DWORD>(ERROR_FILE_NOT_FOUND) : errnoToWin32(errno, host));
      return INVALID_HANDLE_VALUE;
    }
    e.name = last;
    find->entries.push_back(e);
  } else {
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    // "*.*" becomes "*", so names without a dot match too, as on Windows.
    std::u16string pat = winsim::utf8ToUtf16(last == "*.*" ? std::string("*") : last);
    while (dirent* de = ::readdir(d)) {
      std::string n = de->d_name;
      // The root lists no "." or ".."; entries that stat rejects, such as a dangling link, are
      // skipped.
      if (dir == "/" && (n == "." || n == "..")) continue;
      if (!wildMatch(pat, 0, winsim::utf8ToUtf16(n), 0)) continue;
      FindEntry e;
      e.name = n;
      std::string full = dir == "/" ? "/" + n : dir + "/" + n;
      if (::stat(full.c_str(), &e.st) != 0) continue;
      find->entries.push_back(e);
    }
    ::closedir(d);
    std::sort(find->entries.begin(), find->entries.end(), [](const FindEntry& a, const FindEntry& b) {
      std::u16string x = winsim::utf8ToUtf16(a.name), y = winsim::utf8ToUtf16(b.name);
      for (auto& c : x) c = foldCase(c);
      for (auto& c : y) c = foldCase(c);
      return x < y;
    });
    if (find->entries.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
  }
  fill(find->entries[0], data);
  find->next = 1;
  SetLastError(ERROR_SUCCESS);
  return winsim::registerHandle(std::move(find));
}

// Entries come from the list made by FindFirstFileW; a null data pointer is refused without
// advancing.
BOOL WINAPI FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) {
  auto* f = static_cast<FindObject*>(winsim::lookupHandle(h, kFindTag));
  if (!f || !data) {
    SetLastError(f ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (f->next >= f->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  fill(f->entries[f->next++], data);
  return TRUE;
}

// The tag test keeps FindClose from closing a file handle.
BOOL WINAPI FindClose(HANDLE h) {
  if (!winsim::lookupHandle(h, kFindTag)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  winsim::destroyHandle(h);
  return TRUE;
}

// Access and write times come straight from fstat; the creation time follows creationTimeOf's
// order of sources.
BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  FileObject* f = fileOf(file);
  if (!f) return FALSE;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) {
    SetLastError(errnoToWin32(errno, f->host));
    return FALSE;
  }
  if (creation) *creation = creationTimeOf(*f, st);
  if (lastAccess) *lastAccess = fileTime(st.st_atim);
  if (lastWrite) *lastWrite = fileTime(st.st_mtim);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  FileObject* f = fileOf(file);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // UTIME_OMIT leaves any time not given as it was, so one call can set only the write time.
  if (lastAccess || lastWrite) {
    struct timespec times[2];
    times[0] = lastAccess ? timespecOf(*lastAccess) : timespec{0, UTIME_OMIT};
    times[1] = lastWrite ? timespecOf(*lastWrite) : timespec{0, UTIME_OMIT};
    if (::futimens(f->fd, times) != 0) {
      SetLastError(errnoToWin32(errno, f->host));
      return FALSE;
    }
  }
  // The creation time goes into an extended attribute that stays with the file. Where the file
  // system refuses it, the process-wide map keeps it by device and inode instead, and GetFileTime
  // reads both.
  if (creation) {
    const ULONGLONG v = ticksOf(*creation);
    if (::fsetxattr(f->fd, kCreationAttribute, &v, sizeof v, 0) != 0) {
      std::lock_guard<std::mutex> g(creationLock());
      creationTimes()[{f->dev, f->ino}] = v;
    }
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Only a delete with FOF_NOCONFIRMATION and without FOF_ALLOWUNDO is done. pFrom holds names each
// ended by a zero, closed by an empty one. Every name is checked for being a root, existing and
// sharing before any removal, so one bad name stops the call with nothing removed. Results are
// returned, not set as the last error.
int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW op) {
  if (!op || !op->pFrom) return ERROR_INVALID_PARAMETER;
  op->fAnyOperationsAborted = FALSE;
  if (op->wFunc != FO_DELETE || !(op->fFlags & FOF_NOCONFIRMATION) || (op->fFlags & FOF_ALLOWUNDO))
    return ERROR_NOT_SUPPORTED;
  std::vector<std::string> hosts;
  for (LPCWSTR p = op->pFrom; *p; p += std::char_traits<char16_t>::length(p) + 1) {
    // Normalised, with trailing slashes stripped, so a ".." step or a trailing separator cannot
    // hide a root from the check below.
    std::string host = std::filesystem::path(winsim::toHostPath(p)).lexically_normal().string();
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    // A drive's root, or the host's, is never deleted as a whole.
    if (host == "/" || (p[0] && p[1] == u':' && host == winsim::toHostPath(std::u16string{p[0], u':'})))
      return ERROR_ACCESS_DENIED;
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
    if (heldWithoutDeleteShare(host)) return ERROR_SHARING_VIOLATION;
    hosts.push_back(host);
  }
  for (const std::string& host : hosts) {
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
    if (ec) return ERROR_ACCESS_DENIED;
  }
  return 0;
}

// Answers the mode last set, or 0 before any call.
UINT WINAPI SetErrorMode(UINT mode) {
  UINT old = errorMode();
  errorMode() = mode;
  return old;
}

// Built once from /proc/self/cmdline, whose arguments each end with a zero. Arguments a and b c
// give: a "b c". An empty argument gives "". The text lives as long as the process, so the pointer
// stays valid.
LPWSTR WINAPI GetCommandLineW() {
  static std::u16string line = [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string out;
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      std::u16string arg = winsim::utf8ToUtf16(all.substr(start, end - start));
      if (!out.empty()) out += u' ';
      if (arg.empty() || arg.find(u' ') != std::u16string::npos) out += u'"' + arg + u'"';
      else out += arg;
      start = end + 1;
    }
    return out;
  }();
  return line.data();
}

// Identical units are skipped. At the first difference the folded letters decide; where they fold
// alike, the small letter has the higher code and sorts first, so "a" against "A" is -1. With
// equal prefixes the shorter text comes first, so "ab" against "a" is 1.
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
  std::u16string x = winsim::ansiToUtf16(a ? a : ""), y = winsim::ansiToUtf16(b ? b : "");
  std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (x[i] == y[i]) continue;
    char16_t c = foldCase(x[i]), d = foldCase(y[i]);
    if (c != d) return c < d ? -1 : 1;
    return x[i] > y[i] ? -1 : 1;  // the same letter: small before capital
  }
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

// Both texts are widened from the ANSI code page first, so accented letters fold through foldCase
// before they are compared.
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
  std::u16string x = winsim::ansiToUtf16(a ? a : ""), y = winsim::ansiToUtf16(b ? b : "");
  std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t c = foldCase(x[i]), d = foldCase(y[i]);
    if (c != d) return c < d ? -1 : 1;
  }
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

}  // extern "C"
