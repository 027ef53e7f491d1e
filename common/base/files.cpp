/*
 * Keeps a process-wide table of open Windows files addressed by small integer indexes, and
 * provides a filtered directory search, existence tests and replacement of a file through a
 * flushed temporary. Every handle function looks its index up through slot, which rejects indexes
 * out of range and freed slots. Opens go through openHandle, which turns the flag bits into
 * CreateFileW arguments, and addSlot, which stores the path copy and handle in the lowest free
 * slot. Find_File holds one heap search record and converts its last-write time to UTC fields.
 * quietMatch builds both existence tests on it, and Mx_Replacement pairs a GetTempFileNameW name
 * with replaceWithFlushed.
 */
#include "common/base/files.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "common/base/buffers.h"
#include "common/base/localization.h"

namespace {

// The table is a function-local static, so it exists as soon as any code first asks for it; each
// element is one MXFL_DSC, and its index is the handle given out.
Dptr_vct& fileTable() {
  static Dptr_vct table(sizeof(MXFL_DSC), 1);
  return table;
}

struct TableCleanup {
  // Closes every handle still open when the program ends and frees the path copies.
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
// This object is constructed after tableAtStart has built the table, so it is destroyed before the
// table and its destructor can still walk it.
TableCleanup cleanup;

// The descriptor of a handle that the table holds open, or null.
MXFL_DSC* slot(int handle) {
  Dptr_vct& t = fileTable();
  // A handle is valid only below the table's count and only while its slot holds a path, so after
  // mxfClose every call on that number fails until the slot is reused.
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
  // The disposition bits are compared as a whole, so 0x600 also truncates and 0x700 also creates a
  // new file; 0 and any unlisted combination open an existing file.
  switch (flags & MXF_DISPOSITIONMASK) {
    case 0x100: disposition = OPEN_ALWAYS; break;
    case 0x200:
    case 0x600: disposition = TRUNCATE_EXISTING; break;
    case 0x300: disposition = CREATE_ALWAYS; break;
    case 0x500:
    case 0x700: disposition = CREATE_NEW; break;
    default: disposition = OPEN_EXISTING; break;
  }
  // A temporary file is deleted by the system when its last handle closes, which happens in
  // mxfClose or in the table's cleanup.
  DWORD attributes = (flags & MXF_TEMPORARY) ? FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE
                                             : FILE_ATTRIBUTE_NORMAL;
  return CreateFileW(path ? path : u"", access, share, nullptr, disposition, attributes, nullptr);
}

int addSlot(const WCHAR* path, HANDLE h) {
  Dptr_vct& t = fileTable();
  MXFL_DSC d{wcsDup(path ? path : u""), h};
  // The lowest free slot is reused, so handle numbers stay small: after handles 0, 1 and 2 are
  // opened and 1 is closed, the next open returns 1.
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
  // Only the 0x70 bits count; MXF_DENYNONE and every unlisted value share both reading and
  // writing.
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
  // Clearing the path frees the slot for addSlot, so this index may be handed to a later open.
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
  // INVALID_FILE_SIZE is also a possible low half of a real size, so it counts as failure only
  // when the last error is set.
  return size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS ? 0 : size;
}

int mxfRead(int handle, void* buffer, int n) {
  MXFL_DSC* d = slot(handle);
  if (!d) return 0;
  // A negative count would turn into a huge DWORD, so it is refused before ReadFile.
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
    : record_(static_cast<WIN32_FIND_DATAW*>(std::calloc(1, sizeof(WIN32_FIND_DATAW)))), data_(*record_), mask_(mask) {
  if (!record_) outOfMemoryStop();
  search_ = FindFirstFileW(pattern ? pattern : u"", record_);
  // FindFirstFileW already filled the first record, so that record is tested before next advances;
  // found_ ends true only if some entry passes the mask.
  if (search_ != INVALID_HANDLE_VALUE) found_ = accept() || next();
}

Find_File::~Find_File() {
  if (search_ != INVALID_HANDLE_VALUE) FindClose(search_);
  std::free(record_);
}

// An entry passes when none of its directory, hidden and system attributes lies outside the mask:
// with mask 0 only entries with none of the three pass, and with findAll every entry passes.
bool Find_File::accept() { return (record_->dwFileAttributes & findAll & ~mask_) == 0; }

bool Find_File::next() {
  found_ = false;
  if (search_ == INVALID_HANDLE_VALUE) return false;
  while (FindNextFileW(search_, record_))
    if (accept()) return found_ = true;
  return false;
}

namespace {

// The civil date of a day number counted from 1970-01-01.
void civilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
  // Months are counted from March (mp 0 is March), so each computed year ends with the leap day,
  // and the days are split into 400-year eras of 146097 days. For day 0: z 719468, era 4, doe
  // 135080, yoe 369, doy 306, mp 10, giving day 1, month 1 and year 369 + 1600 + 1 = 1970.
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
}

// FILETIME ticks (100 ns since 1601) as seconds since 1970 split into days and seconds of the day.
struct Moment {
  ULONGLONG ticks;
  long long days;
  long long ofDay;
};
Moment momentOf(const FILETIME& t) {
  const ULONGLONG ticks = (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  // Dividing by ten million turns 100-nanosecond ticks into seconds, and the constant moves the
  // origin from 1601 to 1970.
  const long long seconds = static_cast<long long>(ticks / 10000000ULL) - 11644473600LL;
  // Rounds toward minus infinity so that ofDay stays within 0..86399 before 1970: seconds -1 gives
  // day -1 and ofDay 86399.
  const long long days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  return Moment{ticks, days, seconds - days * 86400};
}

}  // namespace

FileDate Find_File::date() const {
  if (!found_) return FileDate{0, 0, 0};
  int y;
  unsigned m, d;
  civilFromDays(momentOf(data_.ftLastWriteTime).days, y, m, d);
  return FileDate{y, static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(m)};
}

FileClock Find_File::time() const {
  if (!found_) return FileClock{0, 0, 0, 0};
  const Moment t = momentOf(data_.ftLastWriteTime);
  // Hundredths come from the raw tick count, since 100000 ticks make one hundredth of a second;
  // the other fields come from the seconds of the day.
  return FileClock{static_cast<std::uint8_t>(t.ofDay / 60 % 60), static_cast<std::uint8_t>(t.ofDay / 3600),
                   static_cast<std::uint8_t>(t.ticks / 100000ULL % 100), static_cast<std::uint8_t>(t.ofDay % 60)};
}

namespace {
// With critical-error boxes switched off: a search with the search mask finds an entry and, when
// the mask is not 0, that entry has one of the mask's attributes.
bool quietMatch(const WCHAR* path, DWORD searchMask, DWORD mask) {
  // Critical-error boxes are switched off for the search, and the previous mode is put back
  // afterwards.
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  bool ok;
  {
    // The inner scope closes the search before the error mode is restored.
    Find_File f(path, searchMask);
    ok = f.found() && (mask == 0 || (f.attributes() & mask) != 0);
  }
  SetErrorMode(old);
  return ok;
}
}  // namespace

// The mask is both the search filter and the attribute test; with mask 0 only entries without the
// directory, hidden and system attributes are found, and the attribute test is skipped.
bool IsFile(const WCHAR* path, DWORD mask) { return quietMatch(path, mask, mask); }
bool fileExists(const WCHAR* path, DWORD mask) { return quietMatch(path, Find_File::findAll, mask); }

namespace {
// The longest name of one folder entry the file systems take.
constexpr std::size_t kMaxNameLength = 255;
}  // namespace

bool replaceWithFlushed(const WCHAR* newFile, const WCHAR* target) {
  // The file is opened with write access and no sharing only so that its buffers can be flushed
  // before the move.
  HANDLE h = CreateFileW(newFile, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const BOOL flushed = FlushFileBuffers(h);
  // The flush error is saved across CloseHandle, which can change the last error, and then
  // restored for the caller.
  const DWORD error = GetLastError();
  CloseHandle(h);
  if (!flushed) {
    SetLastError(error);
    return false;
  }
  return MoveFileExW(newFile, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

Mx_Replacement::Mx_Replacement(const WCHAR* target) : target_(wcsDup(target ? target : u"")) {
  std::u16string folder(target_);
  // For "C:\data\a.txt" the last slash is at index 7, nameLength is 5 and folder becomes
  // "C:\data\"; a bare name uses the current folder ".".
  const std::size_t slash = folder.find_last_of(u"\\/");
  const std::size_t nameLength = folder.size() - (slash == std::u16string::npos ? 0 : slash + 1);
  folder = slash == std::u16string::npos ? std::u16string(u".") : folder.substr(0, slash + 1);
  // A target the move could never create is refused before anything is written: a path past
  // the system's limit, a name longer than a volume takes, an existing folder.
  const bool creatable = *target_ && std::char_traits<WCHAR>::length(target_) < MAX_PATH && nameLength > 0 &&
                         nameLength <= kMaxNameLength && !fileExists(target_, FILE_ATTRIBUTE_DIRECTORY);
  // The folder must leave room for the generated name within MAX_PATH. GetTempFileNameW with 0
  // creates an empty file with a unique name there, and any failure leaves temp_ empty so that
  // ready() is false.
  if (!creatable || folder.size() + 14 >= MAX_PATH || GetTempFileNameW(folder.c_str(), u"mx", 0, temp_) == 0)
    temp_[0] = 0;
}

Mx_Replacement::~Mx_Replacement() {
  discard();
  std::free(target_);
}

bool Mx_Replacement::commit() {
  if (!ready()) return false;
  if (!replaceWithFlushed(temp_, target_)) {
    discard();
    return false;
  }
  // The temporary name now stands for the target, so it is cleared to keep discard in the
  // destructor from deleting anything.
  temp_[0] = 0;
  return true;
}

void Mx_Replacement::discard() {
  if (ready()) DeleteFileW(temp_);
  // Clearing the name makes repeated calls, and the destructor's call, do nothing.
  temp_[0] = 0;
}
