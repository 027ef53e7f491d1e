/*
 * Shows error boxes through MessageBoxW, formatting wide printf texts into a 1,024-character stack
 * buffer, and writes levelled log lines to standard output, splitting each message with the same
 * template that backs splitLines. Paths beside the program are built from the folder of the first
 * command-line argument, found by folderEnd. The log level, the print switch and the alarm's
 * once-only flag are file-wide state. Since print starts off, logPrintf writes nothing until
 * setLogOptions turns it on. Block copies share one static 64 KB buffer.
 */
#include "extras64/process_helpers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <wcrt.h>

#include "common/base/files.h"
#include "common/base/localization.h"

namespace {

constexpr int kBoxText = 1024;
constexpr UINT kBoxStyle = MB_ICONERROR | MB_TOPMOST;

int logLevel = 1;
bool logPrint = false;
bool alarmSounded = false;

int exitBox(const WCHAR* format, va_list args) {
  WCHAR text[kBoxText];
  // _vsnwprintf answers a negative count and leaves no terminator when the text does not fit, so
  // the last character is zeroed to end the text there.
  if (_vsnwprintf(text, kBoxText, format, args) < 0) text[kBoxText - 1] = 0;  // cut
  return MessageBoxW(nullptr, text, u"Error Exit", MB_OKCANCEL | kBoxStyle);
}

// The folder part (up to its last backslash or slash, after a drive) of a path.
std::size_t folderEnd(const WCHAR* path) {
  // Answers the length up to and including the last separator, or 0 when there is none; a colon
  // counts only at index 1. Example: "C:\a\b.txt" gives 5, "C:x" gives 2 and "b.txt" gives 0.
  std::size_t end = 0;
  for (std::size_t i = 0; path[i]; ++i)
    if (path[i] == u'\\' || path[i] == u'/' || (i == 1 && path[i] == u':')) end = i + 1;
  return end;
}

// The line count is the line feeds plus one. So "a\nbc" gives 2 lines ("a" and "bc", longest 2),
// and a trailing line feed adds an empty last line. The text is cut in place, so its buffer must
// outlive the array.
template <class C>
C** split(int* count, int* longest, C* text) {
  int n = 1;
  for (C* p = text; *p; ++p) n += *p == C('\n');
  C** lines = static_cast<C**>(std::malloc(sizeof(C*) * static_cast<std::size_t>(n)));
  if (!lines) return nullptr;
  int i = 0, max = 0;
  C* start = text;
  // The zero that ends the text also closes the last line, so the loop stores exactly n addresses.
  for (C* p = text;; ++p) {
    if (*p == C('\n') || *p == C(0)) {
      const bool end = *p == C(0);
      lines[i++] = start;
      // longest counts characters without the line feed.
      if (p - start > max) max = static_cast<int>(p - start);
      *p = C(0);
      if (end) break;
      start = p + 1;
    }
  }
  if (count) *count = n;
  if (longest) *longest = max;
  return lines;
}

}  // namespace

int errorExit(const WCHAR* format, ...) {
  va_list a;
  va_start(a, format);
  const int answer = exitBox(format, a);
  va_end(a);
  if (answer == IDOK) ExitProcess(22);
  return answer;
}

bool errorExitV(const WCHAR* format, va_list args) { return exitBox(format, args) == IDCANCEL; }

int errorMessage(const WCHAR* format, ...) {
  WCHAR text[kBoxText];
  va_list a;
  va_start(a, format);
  if (_vsnwprintf(text, kBoxText, format, a) < 0) text[kBoxText - 1] = 0;
  va_end(a);
  return MessageBoxW(nullptr, text, u"Error Exit", MB_OK | kBoxStyle);
}

int errorBox(const WCHAR* text) { return MessageBoxW(nullptr, text, localizedText(loc::warning_error), MB_OK | kBoxStyle); }

int assertFailed(const char* expression, const char* file, int line) {
  return errorExit(u"\nAssertion failed: %hs\nfile %hs, line %d\n", expression, file, line);
}

int assertFailedText(const char* expression, const char* file, int line, const char* text) {
  return errorExit(u"\nAssertion failed: %hs\nfile %hs, line %d\n%hs\n", expression, file, line, text);
}

void setLogOptions(int level, int, bool print) {
  logLevel = level;
  logPrint = print;
}

void logPrintf(int level, const char* format, ...) {
  if (level > logLevel) return;
  char message[518];
  va_list a;
  va_start(a, format);
  // Longer messages are cut at 517 characters.
  std::vsnprintf(message, sizeof message, format, a);
  va_end(a);
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char time[16];
  // The hour is space-padded, as in " 9:05:03", giving eight characters. Continuation lines are
  // indented ten spaces so they line up with the first line's text after its two-space gap.
  std::snprintf(time, sizeof time, "%2d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  int count = 0;
  char** lines = splitLines(&count, nullptr, message);
  // When the line array cannot be allocated, the message is dropped silently.
  if (!lines) return;
  if (logPrint) {
    std::printf("%s  %s\n", time, lines[0]);
    for (int i = 1; i < count; ++i) std::printf("          %s\n", lines[i]);
    std::fflush(stdout);
  }
  std::free(lines);
}

char** splitLines(int* count, int* longest, char* text) { return split(count, longest, text); }
WCHAR** splitLinesWide(int* count, int* longest, WCHAR* text) { return split(count, longest, text); }

WCHAR* programFolderPath(WCHAR* out, const WCHAR* name) {
  // Only the name's own name and extension are kept. With first argument "C:\app\prog.exe" and
  // name "data\x.ini", the result is "C:\app\x.ini". Copying stops at MAX_PATH - 1 characters, so
  // out always ends with a zero.
  const WCHAR* base = name + folderEnd(name);
  std::size_t n = 0;
  if (commandLineCount() > 0 && commandLineArgs()[0]) {
    const WCHAR* program = commandLineArgs()[0];
    const std::size_t folder = folderEnd(program);
    for (; n < folder && n < MAX_PATH - 1; ++n) out[n] = program[n];
  }
  for (std::size_t i = 0; base[i] && n < MAX_PATH - 1; ++i) out[n++] = base[i];
  out[n] = 0;
  return out;
}

int openInProgramFolder(const WCHAR* name, int openFlags) {
  WCHAR path[MAX_PATH];
  return _wopen(programFolderPath(path, name), openFlags, _S_IREAD | _S_IWRITE);
}

int openInProgramFolder(const WCHAR* name, int openFlags, int shareFlags) {
  WCHAR path[MAX_PATH];
  return _wsopen(programFolderPath(path, name), openFlags, shareFlags, _S_IREAD | _S_IWRITE);
}

bool hasDriveAndFolder(const WCHAR* path) {
  // Needs a colon at index 1 and a separator after it: "C:\" passes (folder end 3), while "C:x"
  // and "C:" fail.
  if (!path || !path[0] || path[1] != u':') return false;
  return folderEnd(path) > 2;
}

int readAtDescriptor(int descriptor, long offset, void* buffer, unsigned count) {
  // A failed seek answers -1 without reading or writing anything.
  if (_lseek(descriptor, offset, SEEK_SET) < 0) return -1;
  return _read(descriptor, buffer, count);
}

int writeAtDescriptor(int descriptor, long offset, const void* bytes, unsigned count) {
  if (_lseek(descriptor, offset, SEEK_SET) < 0) return -1;
  return _write(descriptor, bytes, count);
}

// _commit flushes the descriptor's buffers to disk; on failure errno holds the reason.
int commitFile(int descriptor) { return _commit(descriptor) == 0 ? 0 : errno; }
int commitFile() { return 0; }

int copyBlocks(int targetHandle, int sourceHandle) {
  constexpr int kBlock = 65536;
  // Both files are rewound through their system handles, so the copy always starts at offset 0 of
  // each, whatever their positions were.
  SetFilePointer(mxfSystemHandle(sourceHandle), 0, nullptr, FILE_BEGIN);
  SetFilePointer(mxfSystemHandle(targetHandle), 0, nullptr, FILE_BEGIN);
  // One static block serves every call, so two copies must not run at the same time.
  static char block[kBlock];
  int ask = kBlock, result = 0;
  for (;;) {
    const int got = mxfRead(sourceHandle, block, ask);
    if (got < 0) {
      result = 1;
      break;
    }
    if (got == 0) break;
    // A short write stops the copy with 1, and the target keeps what was written so far.
    if (mxfWrite(targetHandle, block, got) != got) {
      result = 1;
      break;
    }
    ask = got;
  }
  // The target is flushed even after an error.
  mxfFlush(targetHandle);
  return result;
}

int copyFileBlocks(const WCHAR* targetPath, int sourceHandle) {
  // The copy replaces the target only when it is whole.
  Mx_Replacement replacement(targetPath);
  // Nothing is opened when the replacement is not ready; either failure to get the target answers
  // 3.
  const int target = replacement.ready()
                         ? mxfOpenShared(replacement.path(), MXF_WRITE | MXF_CREATEALWAYS, MXF_DENYNONE)
                         : -1;
  if (target < 0) return 3;
  const int result = copyBlocks(target, sourceHandle);
  // A failed close after a whole copy still answers 1, and the replacement is then not committed.
  if (!mxfClose(target) || result != 0) return result != 0 ? result : 1;
  return replacement.commit() ? 0 : 3;
}

const WCHAR* findOption(WCHAR letter) {
  const int n = commandLineCount();
  WCHAR* const* args = commandLineArgs();
  for (int i = 1; i < n; ++i) {
    const WCHAR* a = args[i];
    // Argument 0 is skipped. With letter 'o', "/oFile" or "-oFile" answers "File", and "/o"
    // answers the empty text.
    if (a && (a[0] == u'/' || a[0] == u'-') && a[1] == letter) return a + 2;
  }
  return nullptr;
}

int compareUnsigned(const void* a, const void* b) {
  return static_cast<int>(*static_cast<const unsigned*>(a) - *static_cast<const unsigned*>(b));
}

void sleepMs(unsigned milliseconds) { Sleep(milliseconds); }

void alarm() {
  if (alarmSounded) return;
  alarmSounded = true;
  for (int i = 0; i < 100; ++i) MessageBeep(0xFFFFFFFF);
  Beep(1000, 500);
  Beep(500, 500);
  Beep(1500, 500);
}
