// Wide C run-time entry points over stdio and POSIX descriptors. Files are opened, sought and
// tested through the large-file calls (open64, fopen64, lseek64, stat64), so that the 32-bit build
// reaches files of 2 GiB and more, and folders with 64-bit inode numbers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "wcrt.h"
#include "winnls.h"
#include "winsim.h"

namespace {

// True for an existing file (not a folder) with the read-only attribute, which the run-time
// refuses to open for writing whatever the caller's rights: its mode bits decide, not access().
bool readOnlyFileAt(const std::string& host) {
  // stat64 follows links. A missing path gives false, so creating a new file is never refused
  // here.
  struct stat64 st;
  return ::stat64(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR);
}

}  // namespace

extern "C" FILE* _wfopen(const WCHAR* path, const WCHAR* mode) {
  if (!path || !*path || !mode || !*mode) {
    errno = EINVAL;
    return nullptr;
  }
  std::string m;
  for (const WCHAR* p = mode; *p; ++p) {
    // 't' is dropped before the mode reaches fopen64, so "rt" opens as "r". Any non-ASCII mode
    // character fails with EINVAL.
    if (*p == u't') continue;
    if (*p > 0x7F) {
      errno = EINVAL;
      return nullptr;
    }
    m += static_cast<char>(*p);
  }
  const std::string host = winsim::toHostPath(path);
  // The read-only check runs only for writing modes ('w', 'a' or '+') without 'x'. With 'x',
  // fopen64 itself fails on an existing file.
  if (m.find_first_of("wa+") != std::string::npos && m.find('x') == std::string::npos && readOnlyFileAt(host)) {
    errno = EACCES;
    return nullptr;
  }
  return ::fopen64(host.c_str(), m.c_str());
}

extern "C" int _fseeki64(FILE* stream, long long offset, int origin) {
  if (!stream) {
    errno = EINVAL;
    return -1;
  }
  // The offset is widened to off64_t so positions past 2 GiB work in the 32-bit build; fseeko64's
  // result is returned as is.
  return ::fseeko64(stream, static_cast<off64_t>(offset), origin);
}

extern "C" long long _ftelli64(FILE* stream) {
  if (!stream) {
    errno = EINVAL;
    return -1;
  }
  // Returns ftello64's result unchanged, including -1 on failure.
  return static_cast<long long>(::ftello64(stream));
}

namespace {

int openDescriptor(const WCHAR* path, int flags, int permission) {
  constexpr int known = _O_RDONLY | _O_WRONLY | _O_RDWR | _O_APPEND | _O_CREAT | _O_TRUNC | _O_EXCL | _O_TEXT | _O_BINARY;
  // The low two bits select the access mode, and 3 is no valid mode. Any bit outside known also
  // fails.
  if (!path || !*path || (flags & ~known) || (flags & 3) == 3) {
    errno = EINVAL;
    return -1;
  }
  // The _O_ flags are translated bit by bit to POSIX flags. _O_TEXT and _O_BINARY are accepted but
  // dropped.
  int f = (flags & 3) == _O_WRONLY ? O_WRONLY : (flags & 3) == _O_RDWR ? O_RDWR : O_RDONLY;
  if (flags & _O_APPEND) f |= O_APPEND;
  if (flags & _O_CREAT) f |= O_CREAT;
  if (flags & _O_TRUNC) f |= O_TRUNC;
  if (flags & _O_EXCL) f |= O_EXCL;
  // Without _S_IWRITE a created file gets 0444; the mode matters only when O_CREAT creates the
  // file.
  const mode_t mode = (permission & _S_IWRITE) ? 0644 : 0444;
  const std::string host = winsim::toHostPath(path);
  // A file created here read-only is still written through this descriptor, as on Windows; an
  // existing read-only one is not opened to be written or truncated.
  if ((f & (O_WRONLY | O_RDWR | O_TRUNC)) && !(f & O_EXCL) && readOnlyFileAt(host)) {
    errno = EACCES;
    return -1;
  }
  // O_CLOEXEC keeps the descriptor from passing to programs started through exec.
  return ::open64(host.c_str(), f | O_CLOEXEC, mode);
}

}  // namespace

extern "C" int _wopen(const WCHAR* path, int flags, ...) {
  // The variadic permission is read only with _O_CREAT, since only then does the caller pass it;
  // otherwise it defaults to read-write.
  int permission = _S_IREAD | _S_IWRITE;
  if (flags & _O_CREAT) {
    va_list a;
    va_start(a, flags);
    permission = va_arg(a, int);
    va_end(a);
  }
  return openDescriptor(path, flags, permission);
}

extern "C" int _wsopen(const WCHAR* path, int flags, int share, ...) {
  int permission = _S_IREAD | _S_IWRITE;
  if (flags & _O_CREAT) {
    va_list a;
    va_start(a, share);
    permission = va_arg(a, int);
    va_end(a);
  }
  // The share mode is validated but not otherwise applied; no locking happens.
  if (share != _SH_DENYRW && share != _SH_DENYWR && share != _SH_DENYRD && share != _SH_DENYNO) {
    errno = EINVAL;
    return -1;
  }
  return openDescriptor(path, flags, permission);
}

extern "C" int _waccess(const WCHAR* path, int mode) {
  // Only bits 2 (write) and 4 (read) are allowed; 0 asks for existence.
  if (!path || !*path || (mode & ~6)) {
    errno = EINVAL;
    return -1;
  }
  // For example, mode 6 gives W_OK | R_OK, and mode 0 gives m = 0, which becomes F_OK below.
  const int m = (mode & 2 ? W_OK : 0) | (mode & 4 ? R_OK : 0);
  const std::string host = winsim::toHostPath(path);
  // A write check on a read-only file fails by its mode bits, even for a user whom access() would
  // allow to write.
  if ((mode & 2) && readOnlyFileAt(host)) {
    errno = EACCES;
    return -1;
  }
  return ::access(host.c_str(), m ? m : F_OK);
}

extern "C" long long _lseeki64(int fd, long long offset, int origin) {
  const off64_t r = ::lseek64(fd, static_cast<off64_t>(offset), origin);
  // Every failed seek is reported as -1.
  return r < 0 ? -1LL : static_cast<long long>(r);
}

extern "C" long _lseek(int fd, long offset, int origin) {
  // The old position is kept so it can be restored if the new one does not fit in a long.
  const off64_t before = ::lseek64(fd, 0, SEEK_CUR);
  const off64_t r = ::lseek64(fd, static_cast<off64_t>(offset), origin);
  if (r < 0) return -1L;
  // A position the answer cannot hold: the run-time puts the file back and refuses.
  if (r > std::numeric_limits<long>::max()) {
    if (before >= 0) ::lseek64(fd, before, SEEK_SET);
    errno = EINVAL;
    return -1L;
  }
  return static_cast<long>(r);
}
// The ssize_t result is narrowed to int.
extern "C" int _read(int fd, void* buffer, unsigned count) { return static_cast<int>(::read(fd, buffer, count)); }
extern "C" int _write(int fd, const void* buffer, unsigned count) { return static_cast<int>(::write(fd, buffer, count)); }
extern "C" int _close(int fd) { return ::close(fd); }
extern "C" int _commit(int fd) {
  const int err = winsim::flushDescriptor(fd, std::string());
  if (err) errno = err;
  // flushDescriptor returns an errno code, with 0 meaning success.
  return err ? -1 : 0;
}

// --- wide formatting ---

namespace {

// length counts every character produced, but only those below count are stored, so length is the
// full size even after truncation.
struct Out {
  WCHAR* buffer;
  std::size_t count;
  std::size_t length = 0;
  void put(char16_t c) {
    if (length < count) buffer[length] = c;
    ++length;
  }
  void pad(int n, char16_t c) {
    for (int i = 0; i < n; ++i) put(c);
  }
};

std::size_t wideLength(const char16_t* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

extern "C" int _vsnwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, va_list args) {
  Out out{buffer, count};
  va_list a;
  // Works on a copy so the caller's va_list is not consumed; the copy is ended on every return.
  va_copy(a, args);
  for (const WCHAR* p = format; p && *p; ++p) {
    if (*p != u'%') {
      out.put(*p);
      continue;
    }
    ++p;
    std::string spec = "%";
    bool left = false;
    // Flags are collected into a narrow spec for snprintf. '-' is also tracked because padding for
    // text is done here.
    while (*p && std::strchr("-+ #0", static_cast<char>(*p)) && *p < 0x80) {
      if (*p == u'-') left = true;
      spec += static_cast<char>(*p++);
    }
    int width = -1, precision = -1;
    // A '*' width is taken from the arguments, and a negative one left-justifies: -5 gives left
    // alignment at width 5.
    if (*p == u'*') {
      width = va_arg(a, int);
      if (width < 0) {
        left = true;
        spec += '-';
        width = -width;
      }
      ++p;
    } else if (*p >= u'0' && *p <= u'9') {
      width = 0;
      while (*p >= u'0' && *p <= u'9') width = width * 10 + (*p++ - u'0');
    }
    if (*p == u'.') {
      ++p;
      precision = 0;
      if (*p == u'*') {
        // A negative '*' precision counts as none, because precision is used only when it is 0 or
        // more.
        precision = va_arg(a, int);
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') precision = precision * 10 + (*p++ - u'0');
      }
    }
    // Sizes.
    enum { none, h, l, ll, z } size = none;
    // "I64" means long long, while a lone 'I' or 'z' means long.
    if (*p == u'h') size = h, ++p;
    else if (*p == u'l' && p[1] == u'l') size = ll, p += 2;
    else if (*p == u'l') size = l, ++p;
    else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') size = ll, p += 3;
    else if (*p == u'z' || *p == u'I') size = z, ++p;
    const char16_t conv = *p;
    // A format that ends right after '%' stops output there.
    if (!conv) break;
    if (conv == u'%') {
      out.put(u'%');
      continue;
    }
    // Texts and characters are laid out here, in UTF-16 units.
    if (conv == u's' || conv == u'S' || conv == u'c') {
      std::u16string text;
      if (conv == u'c') {
        const int c = va_arg(a, int);
        // %hc passes the byte through ansiToUtf16; otherwise the int is taken as one UTF-16 unit.
        text = size == h ? winsim::ansiToUtf16(std::string(1, static_cast<char>(c))) : std::u16string(1, static_cast<char16_t>(c));
      } else if ((conv == u's' && size != h) || (conv == u'S' && size == l)) {
        const auto* s = va_arg(a, const char16_t*);
        text = s ? std::u16string(s, wideLength(s)) : std::u16string(u"(null)");
      } else {
        const char* s = va_arg(a, const char*);
        text = s ? winsim::ansiToUtf16(s) : std::u16string(u"(null)");
      }
      // Precision truncates in UTF-16 units, so "%.3s" of "abcdef" gives "abc". Width then pads
      // with spaces on the chosen side.
      if (precision >= 0 && conv != u'c' && text.size() > static_cast<std::size_t>(precision)) text.resize(static_cast<std::size_t>(precision));
      const int fill = width > static_cast<int>(text.size()) ? width - static_cast<int>(text.size()) : 0;
      if (!left) out.pad(fill, u' ');
      for (char16_t c : text) out.put(c);
      if (left) out.pad(fill, u' ');
      continue;
    }
    // Width and precision are appended after the flags; the size letters and conversion follow in
    // each case.
    if (width >= 0) spec += std::to_string(width);
    if (precision >= 0) spec += "." + std::to_string(precision);
    char narrow[512];
    int n;
    switch (conv) {
      case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': {
        const char c = static_cast<char>(conv);
        if (size == ll) n = std::snprintf(narrow, sizeof narrow, (spec + "ll" + c).c_str(), va_arg(a, long long));
        else if (size == l || size == z) n = std::snprintf(narrow, sizeof narrow, (spec + "l" + c).c_str(), va_arg(a, long));
        else if (size == h) n = std::snprintf(narrow, sizeof narrow, (spec + "h" + c).c_str(), va_arg(a, int));
        else n = std::snprintf(narrow, sizeof narrow, (spec + c).c_str(), va_arg(a, int));
        break;
      }
      case u'e': case u'E': case u'f': case u'g': case u'G':
        n = std::snprintf(narrow, sizeof narrow, (spec + static_cast<char>(conv)).c_str(), va_arg(a, double));
        break;
      case u'p':
        // %p ignores the flags, width and precision.
        n = std::snprintf(narrow, sizeof narrow, "%p", va_arg(a, void*));
        break;
      default:
        // An unknown conversion fails with -1 and EINVAL, and whatever was already written stays
        // in the buffer.
        va_end(a);
        errno = EINVAL;
        return -1;
    }
    if (n < 0) n = 0;
    // Each byte of the narrow result is widened to one unit. The 512-byte buffer caps a single
    // field at 511 characters, so "%600d" is cut short.
    for (int i = 0; i < n && i < static_cast<int>(sizeof narrow) - 1; ++i) out.put(static_cast<char16_t>(static_cast<unsigned char>(narrow[i])));
  }
  va_end(a);
  // Returns -1 when the text plus its terminator does not fit. For example, count 5 with "hello"
  // (length 5) leaves "hello" unterminated.
  if (out.length >= count) return -1;
  buffer[out.length] = 0;
  return static_cast<int>(out.length);
}

extern "C" int _snwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, ...) {
  va_list a;
  va_start(a, format);
  const int n = _vsnwprintf(buffer, count, format, a);
  va_end(a);
  return n;
}

namespace {

// The character-type locale of _wsetlocale: false "C", true "pl.PL" (Windows-1250).
std::atomic<bool> polishCtype{false};

}  // namespace

extern "C" const WCHAR* _wsetlocale(int category, const WCHAR* locale) {
  // Any other category returns nullptr and changes nothing.
  if (category != LC_CTYPE && category != LC_ALL) return nullptr;
  if (locale) {
    // A null locale only queries the current setting, and names must match exactly.
    const std::u16string name = locale;
    if (name == u"C") polishCtype = false;
    else if (name == u"pl.PL") polishCtype = true;
    else return nullptr;
  }
  return polishCtype ? u"pl.PL" : u"C";
}

std::size_t mbstowcs(WCHAR* out, const char* text, std::size_t count) {
  if (!text) {
    errno = EINVAL;
    return static_cast<std::size_t>(-1);
  }
  // The setting is read once, so a concurrent _wsetlocale cannot change the mapping partway
  // through a string.
  const bool polish = polishCtype;
  std::size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    // With an output buffer, conversion stops at count without a terminator: count 3 and "abcd"
    // writes "abc" and returns 3. With a null out, the whole string is counted.
    if (out && n >= count) return n;
    char16_t c = *p;
    // Bytes from 0x80 up go through the table only under "pl.PL"; under "C" they are widened
    // unchanged. A table entry of 0 marks a byte with no character and gives EILSEQ.
    if (polish && c >= 0x80) {
      c = winsim::kCp1250High[c - 0x80];
      if (c == 0) {
        errno = EILSEQ;
        return static_cast<std::size_t>(-1);
      }
    }
    if (out) out[n] = c;
    ++n;
  }
  // The terminator is written only when there is room, and it is not counted in the result.
  if (out && n < count) out[n] = 0;
  return n;
}
