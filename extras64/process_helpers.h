// Process-level helpers: the "Error Exit" box and assertion reports, error boxes, a levelled
// console log, splitting texts into lines, files beside the program, block copies between
// files and command-line options.
#pragma once
#include <cstdarg>

#include <windows.h>

// Boxes have no owner, stay on top and show the error icon; texts are cut at 1,023 characters.
// OK ends the process with exit code 22; Cancel answers IDCANCEL (2).
int errorExit(const WCHAR* format, ...);
// The same box; true when Cancel was chosen, and OK does not end the process.
bool errorExitV(const WCHAR* format, va_list args);
// OK only; answers the box's result.
int errorMessage(const WCHAR* format, ...);
// The text under the translated caption "warning.error", OK only.
int errorBox(const WCHAR* text);
int assertFailed(const char* expression, const char* file, int line);
int assertFailedText(const char* expression, const char* file, int line, const char* text);

// Log: messages of a level above the log level (default 1) are dropped; with print set each
// line goes to the standard output under the time of day. The spare argument is not used.
void setLogOptions(int level, int spare, bool print);
void logPrintf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Replaces every line feed of the text by a zero and answers a new array (freed by the caller
// with free) of the line addresses, at least one; null when it cannot be had.
char** splitLines(int* count, int* longest, char* text);
WCHAR** splitLinesWide(int* count, int* longest, WCHAR* text);

// The name's own name and extension in the program's folder (the first command-line argument);
// without a command line the name is kept as it is. out holds MAX_PATH characters.
WCHAR* programFolderPath(WCHAR* out, const WCHAR* name);
// Run-time descriptors of that path (_O_ flags, _SH_ share flags), or -1.
int openInProgramFolder(const WCHAR* name, int openFlags);
int openInProgramFolder(const WCHAR* name, int openFlags, int shareFlags);
bool hasDriveAndFolder(const WCHAR* path);

// At an offset from the start; the run-time's count or -1.
int readAtDescriptor(int descriptor, long offset, void* buffer, unsigned count);
int writeAtDescriptor(int descriptor, long offset, const void* bytes, unsigned count);
// 0 or the run-time's error number. Without a descriptor there is nothing to flush (0).
int commitFile(int descriptor);
int commitFile();

// Handles of the common library's file table. copyBlocks: 0 done, 1 a block written short or a
// failed read. copyFileBlocks: also 3 when the target cannot be created or replaced; the copy
// goes to a temporary file beside the target, which keeps its old content unless the copy is whole.
int copyBlocks(int targetHandle, int sourceHandle);
int copyFileBlocks(const WCHAR* targetPath, int sourceHandle);

// The rest of the first argument after the program's that starts with '/' or '-' and the
// letter (with case), or null.
const WCHAR* findOption(WCHAR letter);

int compareUnsigned(const void* a, const void* b);
void sleepMs(unsigned milliseconds);
// Sounds once per process: a hundred beeps, then 1,000, 500 and 1,500 Hz for 500 ms each.
void alarm();
