/*
 * Windows path text and file helpers: splitting and rebuilding paths, creating and changing
 * folders, and seeks, times and sizes on files opened through the mxf handle table. Most path
 * functions split the input into drive, folder, name and extension, rebuild a std::u16string and
 * copy it back with put, which cuts it to MAX_PATH - 1 characters, so output buffers are taken to
 * hold MAX_PATH WCHARs. The input is copied before put writes, so where a function splits and then
 * puts, out may be the same buffer as path.
 */
#include "extras64/path_helpers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>

#include <shellapi.h>
#include <wcrt.h>

#include "common/base/files.h"
#include "extras64/file_layer.h"

namespace {

using Path = std::u16string;

// The parts as Windows splits them: drive with colon, folder with leading and trailing
// backslash, name, extension with its dot.
struct Parts {
  Path drive, folder, name, extension;
};

Parts split(const Path& p) {
  Parts r;
  std::size_t at = 0;
  if (p.size() >= 2 && p[1] == u':') {
    r.drive = p.substr(0, 2);
    at = 2;
  }
  // Both '\' and '/' end the folder, and name and extension split at the last dot after it.
  // Example: "C:\a\b.txt.bak" gives "C:", "\a\", "b.txt" and ".bak", while ".cfg" gives an empty
  // name with extension ".cfg".
  const std::size_t slash = p.find_last_of(u"\\/");
  std::size_t nameStart = at;
  if (slash != Path::npos && slash >= at) {
    r.folder = p.substr(at, slash + 1 - at);
    nameStart = slash + 1;
  }
  const Path file = p.substr(nameStart);
  const std::size_t dot = file.find_last_of(u'.');
  if (dot == Path::npos) {
    r.name = file;
  } else {
    r.name = file.substr(0, dot);
    r.extension = file.substr(dot);
  }
  return r;
}

WCHAR* put(WCHAR* out, const Path& text) {
  // Copies at most MAX_PATH - 1 characters so the terminator fits a MAX_PATH buffer.
  const std::size_t n = text.size() < MAX_PATH ? text.size() : MAX_PATH - 1;
  std::memcpy(out, text.data(), n * sizeof(WCHAR));
  out[n] = 0;
  return out;
}

bool exists(const Path& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }
bool isFolder(const Path& p) {
  const DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Result buffer for pathParts when no out is given; each such call overwrites it.
WCHAR sharedParts[MAX_PATH];

// FILETIME ticks (100 ns since 1601) and date-time values (days since 1899-12-30).
constexpr double kTicksPerDay = 864000000000.0;
constexpr double kDaysFrom1601To1899 = 109205.0;

}  // namespace

TDateTime fileCreationTime(int handle) {
  if (handle < 0) return TDateTime(0.0);
  FILETIME created;
  if (!GetFileTime(mxfSystemHandle(handle), &created, nullptr, nullptr)) return TDateTime(0.0);
  const double ticks = static_cast<double>((static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
  // Ticks of exactly 109205 days give 0, the start of the date-time scale. A failed call or a
  // negative handle also gives 0.
  return TDateTime(ticks / kTicksPerDay - kDaysFrom1601To1899);
}

void setFileCreationTime(int handle, TDateTime time) {
  if (handle < 0) return;
  const double ticks = (static_cast<double>(time) + kDaysFrom1601To1899) * kTicksPerDay;
  // Times before 1601 give negative ticks and are skipped. The rest round to the nearest tick.
  if (ticks < 0) return;
  const ULONGLONG v = static_cast<ULONGLONG>(ticks + 0.5);
  const FILETIME created{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
  SetFileTime(mxfSystemHandle(handle), &created, nullptr, nullptr);
}

std::int64_t fileSeek(int handle, std::int32_t distance, int method) {
  if (handle < 0) return -1;
  LARGE_INTEGER d, r;
  // The 32-bit distance is sign-extended, so negative moves work with FILE_CURRENT or FILE_END.
  // The result is the new position, or -1.
  d.QuadPart = distance;
  return SetFilePointerEx(mxfSystemHandle(handle), d, &r, static_cast<DWORD>(method)) ? r.QuadPart : -1;
}

std::int64_t fileTell(int handle) { return fileSeek(handle, 0, FILE_CURRENT); }

int fileReadAt(int handle, std::int32_t offset, void* buffer, int count) {
  if (handle < 0) return 0;
  // A negative handle reads 0 bytes, and a failed seek gives -1.
  if (fileSeek(handle, offset, FILE_BEGIN) < 0) return -1;
  return mxfRead(handle, buffer, count);
}

int fileWriteAt(int handle, std::int32_t offset, const void* bytes, int count) {
  if (handle < 0) return 0;
  if (fileSeek(handle, offset, FILE_BEGIN) < 0) return -1;
  return mxfWrite(handle, bytes, count);
}

int truncateFile(int handle, std::int64_t position) {
  if (handle < 0) return -1;
  LARGE_INTEGER d;
  d.QuadPart = position;
  HANDLE h = mxfSystemHandle(handle);
  // The file pointer is left at position after the file is cut there.
  return SetFilePointerEx(h, d, nullptr, FILE_BEGIN) && SetEndOfFile(h) ? 0 : -1;
}

int openFileIndex(const WCHAR* path) {
  if (!path) return -1;
  for (int i = 0; i < mxfSlotCount(); ++i) {
    const WCHAR* name = mxfName(i);
    if (!name) continue;
    const WCHAR* a = name;
    const WCHAR* b = path;
    while (*a && *b && std::towlower(*a) == std::towlower(*b)) ++a, ++b;
    if (!*a && !*b) return i;
  }
  return -1;
}

bool isFileOpen(const WCHAR* path) { return openFileIndex(path) >= 0; }
const WCHAR* openFileName(int handle) { return mxfName(handle); }

bool isWritable(const WCHAR* path) {
  if (!path) return false;
  const int open = openFileIndex(path);
  if (open >= 0) {
    const MX_FH_str* e = fhEntry(open);
    // For a file already open, a set bit 2 in its openFlags makes the answer false. A missing
    // entry counts as writable.
    return !(e && (e->openFlags & 2));
  }
  const bool existed = exists(path);
  // Append mode opens without truncating. A file created only by this test is deleted again.
  FILE* f = _wfopen(path, u"ab");
  if (!f) return false;
  std::fclose(f);
  if (!existed) DeleteFileW(path);
  return true;
}

bool createIfAbsent(const WCHAR* path) {
  if (!path) return false;
  if (exists(path)) return true;
  const int h = mxfOpen(path, MXF_WRITE | MXF_CREATENEW);
  if (h >= 0) mxfClose(h);
  // The result is the existence check after the attempt, not the outcome of the open.
  return exists(path);
}

bool canRenameFile(const WCHAR* path) {
  if (!path) return false;
  WCHAR temp[MAX_PATH];
  makePath(temp, path, nullptr, u".temp");
  // Renames to the same name with the extension ".temp" and then back. The return value reflects
  // only the first move, which fails when such a ".temp" file already exists.
  if (!MoveFileExW(path, temp, 0)) return false;
  MoveFileExW(temp, path, 0);
  return true;
}

bool deleteMatching(const WCHAR* folder, const WCHAR* mask) {
  WCHAR pattern[MAX_PATH];
  // An empty extension makes makePath use mask as the whole name, so folder must end with a
  // backslash: "C:\tmp\" and "*.log" give "C:\tmp\*.log".
  makePath(pattern, folder, mask, u"");
  const Parts where = split(pattern);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  // No match counts as success. Folders are skipped, and the first failed delete stops the walk
  // with false.
  if (find == INVALID_HANDLE_VALUE) return true;
  bool ok = true;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // Found names carry no folder, so the pattern's drive and folder are put in front of them.
    const Path file = where.drive + where.folder + data.cFileName;
    if (!DeleteFileW(file.c_str())) {
      ok = false;
      break;
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return ok;
}

namespace {

// Walks the search to the first entry that has one of the attributes (any entry for 0).
bool findEntry(Find_File& f, DWORD attributes) {
  while (f.found() && attributes != 0 && !(f.attributes() & attributes)) f.next();
  return f.found();
}

}  // namespace

std::int32_t fileSize(const WCHAR* path, DWORD attributes) {
  if (!path) return -1;
  Find_File f(path, Find_File::findAll);
  // Size of the first entry whose attributes match, or -1 when none does.
  return findEntry(f, attributes) ? f.size() : -1;
}

std::int32_t fileInfo(const WCHAR* path, DWORD attributes, FileDate* date, FileClock* time) {
  if (!path) return -1;
  Find_File f(path, Find_File::findAll);
  if (!findEntry(f, attributes)) return -1;
  if (date) *date = f.date();
  if (time) *time = f.time();
  return f.size();
}

bool shellDelete(const WCHAR* path) {
  if (!path || !*path) return false;
  // pFrom is a list ended by two nulls. The two added characters plus c_str's own terminator
  // supply them.
  const Path list = Path(path) + u'\0' + u'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = list.c_str();
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  return SHFileOperationW(&op) == 0;
}

std::int32_t fileSizeKB(const WCHAR* path, DWORD attributes) {
  const std::int32_t n = fileSize(path, attributes);
  // Rounds down, so 1023 bytes give 0; -1 passes through.
  return n < 0 ? -1 : n / 1024;
}

int makeFolder(const WCHAR* path) {
  Path p = path ? path : u"";
  // One trailing backslash is dropped before CreateDirectoryW. An existing folder gives 0, and a
  // failure gives the Windows error code.
  if (!p.empty() && p.back() == u'\\') p.pop_back();
  if (isFolder(p)) return 0;
  return CreateDirectoryW(p.c_str(), nullptr) ? 0 : static_cast<int>(GetLastError());
}

bool makeDirectoryChain(const WCHAR* path, bool isFile) {
  if (!path) return false;
  Path p = path;
  if (isFile) {
    const Parts parts = split(p);
    p = parts.drive + parts.folder;
  } else if (p.empty() || p.back() != u'\\') {
    p += u'\\';
  }
  std::size_t i = p.size() >= 2 && p[1] == u':' ? 2 : 0;
  // Scanning starts past the drive and one root character, so "C:\" itself is never created. Each
  // later backslash ends a prefix to check.
  ++i;  // the root backslash
  bool creating = false;
  for (; i < p.size(); ++i) {
    if (p[i] != u'\\') continue;
    const Path folder = p.substr(0, i);
    // Once one level is missing, all deeper ones are created without checking. Example: with C:\a
    // present, "C:\a\b\c\" skips C:\a and creates C:\a\b, then C:\a\b\c.
    if (!creating && isFolder(folder)) continue;
    creating = true;
    if (!CreateDirectoryW(folder.c_str(), nullptr)) return false;
  }
  return true;
}

WCHAR* makePath(WCHAR* out, const WCHAR* path, const WCHAR* name, const WCHAR* extension) {
  const Parts p = split(path ? path : u"");
  // A null extension keeps the path's own, a non-null one replaces it with a dot added when
  // missing, and an empty one removes it. A null name keeps the path's name. Example: "C:\d\f.txt"
  // with "bak" gives "C:\d\f.bak".
  Path ext = extension ? Path(extension) : p.extension;
  if (!ext.empty() && ext[0] != u'.') ext = u"." + ext;
  return put(out, p.drive + p.folder + (name ? Path(name) : p.name) + ext);
}

WCHAR* addBackslash(WCHAR* path) {
  std::size_t n = 0;
  while (path[n]) ++n;
  // An empty text becomes "\". The backslash is added only when it and the terminator fit in
  // MAX_PATH.
  if ((n == 0 || path[n - 1] != u'\\') && n + 1 < MAX_PATH) {
    path[n] = u'\\';
    path[n + 1] = 0;
  }
  return path;
}

WCHAR* copyWithBackslash(WCHAR* out, const WCHAR* path) {
  if (out != path) put(out, path ? path : u"");
  return addBackslash(out);
}

WCHAR* currentFolder(WCHAR* out) {
  if (!_wgetcwd(out, MAX_PATH - 1)) out[0] = 0;
  return addBackslash(out);
}

namespace {

// The folder part of a path made current on the current drive.
int changeToFolderOf(const Path& path) {
  Path folder = split(path).folder;
  if (folder.empty()) return 0;
  // Only the folder part counts, so "C:\a\b" changes to \a. The trailing backslash is removed
  // except from the root "\".
  if (folder.size() > 1 && folder.back() == u'\\') folder.pop_back();
  return _wchdir(folder.c_str()) == 0 ? 0 : errno;
}

}  // namespace

int changeFolder(const WCHAR* path) {
  if (!path || !*path) return 0;
  const Parts p = split(path);
  if (!p.drive.empty()) {
    const WCHAR letter = static_cast<WCHAR>(std::towupper(p.drive[0]));
    // Letters map to drive numbers with A as 1. The drive is switched first, so the folder change
    // then applies to that drive.
    if (letter < u'A' || letter > u'Z' || _wchdrive(letter - u'A' + 1) != 0) return errno;
  }
  return changeToFolderOf(path);
}

// Unlike changeFolder, this leaves the drive as it is.
int setCurrentFolder(const WCHAR* path) { return path && *path ? changeToFolderOf(path) : 0; }

WCHAR* absoluteFolder(WCHAR* path) {
  addBackslash(path);
  const Parts p = split(path);
  // With a drive and a folder that starts at the root, the text is already absolute and is
  // returned without normalizing.
  if (!p.drive.empty() && !p.folder.empty() && p.folder[0] == u'\\') return path;
  WCHAR current[MAX_PATH];
  const Parts here = split(currentFolder(current));
  // A rooted folder is kept, a relative one goes after the current folder, and a missing drive
  // comes from the current one. Example: current "D:\work\" and "..\x" give "D:\work\..\x\", which
  // normalizes to "D:\x\".
  const Path folder = !p.folder.empty() && p.folder[0] == u'\\' ? p.folder : here.folder + p.folder;
  put(path, (p.drive.empty() ? here.drive : p.drive) + folder);
  return normalizePath(path);
}

WCHAR* absolutePath(WCHAR* path) {
  const Parts p = split(path);
  WCHAR folder[MAX_PATH];
  // Name and extension are set aside while the folder is made absolute, then put back.
  put(folder, p.drive + p.folder);
  absoluteFolder(folder);
  return put(path, Path(folder) + p.name + p.extension);
}

bool driveExists(int drive) {
  WCHAR folder[MAX_PATH];
  // Drive numbers run 1 to 26, and _wgetdcwd succeeds only for a drive that is present.
  return drive >= 1 && drive <= 26 && _wgetdcwd(drive, folder, MAX_PATH) != nullptr;
}

bool driveLetterExists(WCHAR letter) {
  const WCHAR upper = static_cast<WCHAR>(std::towupper(letter));
  return upper >= u'A' && upper <= u'Z' && driveExists(upper - u'A' + 1);
}

bool isPathAvailable(const WCHAR* path) {
  if (!path) return false;
  // A path that starts with two backslashes is accepted without checks. Others need a folder and a
  // drive letter that exists; the folder itself is not checked.
  if (path[0] == u'\\' && path[1] == u'\\') return true;
  const Parts p = split(path);
  return !p.drive.empty() && !p.folder.empty() && driveLetterExists(p.drive[0]);
}

WCHAR* backupPath(WCHAR* out, const WCHAR* path, const WCHAR* nameSource, const WCHAR* extension) {
  const Parts p = split(path ? path : u"");
  // Builds "<folder>backup\" beside path and creates that one level when it is absent.
  const Path folder = p.drive + p.folder + u"backup\\";
  put(out, folder + p.name + p.extension);
  if (!isFolder(folder)) makeFolder(folder.c_str());
  const Parts source = split(nameSource ? nameSource : u"");
  // Example: "C:\d\plan.dat", name source "C:\x\old.txt" and extension "bak" give
  // "C:\d\backup\old.bak". A null extension keeps ".dat".
  return makePath(out, out, source.name.c_str(), extension);
}

bool tempFileName(WCHAR* out, const WCHAR* prefix) {
  WCHAR folder[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH) return false;
  // With 0 as the unique number, GetTempFileNameW also creates the empty file.
  return GetTempFileNameW(folder, prefix ? prefix : u"", 0, out) != 0;
}

std::size_t toWideText(WCHAR* out, const char* text, std::size_t count) {
  // The caller's locale is put back afterwards.
  const WCHAR* before = _wsetlocale(LC_CTYPE, nullptr);
  _wsetlocale(LC_CTYPE, u"pl.PL");
  // Returns the mbstowcs count, which is (size_t)-1 when the text holds a sequence that is invalid
  // in that locale.
  const std::size_t n = mbstowcs(out, text, count);
  _wsetlocale(LC_CTYPE, before ? before : u"C");
  return n;
}

WCHAR* appendToFileName(WCHAR* out, const WCHAR* path, const WCHAR* suffix) {
  const Parts p = split(path ? path : u"");
  // The suffix goes before the extension: "C:\a\f.txt" and "_1" give "C:\a\f_1.txt".
  return put(out, p.drive + p.folder + p.name + (suffix ? suffix : u"") + p.extension);
}

char* parentFolderPath(char* out, const char* path, char* lastFolder) {
  std::string p = path ? path : "";
  const std::size_t nameStart = p.find_last_of('\\') == std::string::npos ? 0 : p.find_last_of('\\') + 1;
  const std::string file = p.substr(nameStart);
  std::string folder = p.substr(0, nameStart);  // ends with a backslash when not empty
  std::string removed;
  if (folder.size() >= 2) {
    const std::size_t before = folder.find_last_of('\\', folder.size() - 2);
    // Drops the last folder and keeps the file name: "C:\a\b\f.txt" gives "C:\a\f.txt" with "b" in
    // lastFolder. A file at the root, such as "C:\f.txt", is left as it is, and lastFolder gets an
    // empty text.
    if (before != std::string::npos && !(folder.size() >= 2 && folder[1] == ':' && before < 2 && folder.size() == 3)) {
      removed = folder.substr(before + 1, folder.size() - before - 2);
      folder.resize(before + 1);
    }
  }
  if (lastFolder) std::strcpy(lastFolder, removed.c_str());
  const std::string result = (folder + file).substr(0, MAX_PATH - 1);
  std::strcpy(out, result.c_str());
  return out;
}

WCHAR* pathParts(WCHAR* out, const WCHAR* path, int parts) {
  const Parts p = split(path ? path : u"");
  Path r;
  if (parts & partDrive) r += p.drive;
  if (parts & partFolder) r += p.folder;
  if (parts & partName) r += p.name;
  if (parts & partExtension) r += p.extension;
  // Flags pick the parts, which always join in drive, folder, name, extension order. A null out
  // uses sharedParts.
  return put(out ? out : sharedParts, r);
}

WCHAR* normalizePath(WCHAR* path) {
  Path p = path;
  // Each edit restarts the scan until a pass changes nothing. "\.\" becomes "\", and "\name\..\"
  // is cut back to the backslash before name: "C:\a\b\..\c\.\d" becomes "C:\a\c\d".
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (p[i] != u'\\') continue;
      if (p.compare(i, 3, u"\\.\\") == 0) {
        p.erase(i, 2);
        changed = true;
        break;
      }
      if (p.compare(i, 4, u"\\..\\") == 0) {
        const std::size_t previous = i == 0 ? Path::npos : p.find_last_of(u'\\', i - 1);
        if (previous == Path::npos) continue;  // no folder before: kept
        p.erase(previous, i + 3 - previous);
        changed = true;
        break;
      }
    }
  }
  put(path, p);
  return path;
}

const WCHAR* fileNamePart(const WCHAR* path) {
  if (!path || !*path) return nullptr;
  const WCHAR* last = path;
  // Only '\' ends a folder here, unlike split, which also takes '/'. The result points into path
  // and is empty when path ends with a backslash.
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\') last = p + 1;
  return last;
}

WCHAR* safeFileName(WCHAR* text) {
  if (!text) return nullptr;
  for (WCHAR* p = text; *p; ++p) {
    switch (*p) {
      // Each listed character becomes '_' in place; others, such as '*', pass unchanged.
      case u'\n': case u'\r': case u'"': case u'/': case u':': case u'<': case u'>': case u'?': case u'\\': case u'|':
        *p = u'_';
        break;
      default:
        break;
    }
  }
  return text;
}
