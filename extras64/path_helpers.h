// Operations on open plain files, on files by name and on Windows paths. Paths are UTF-16 texts
// of at most MAX_PATH characters; output buffers hold MAX_PATH characters.
#pragma once
#include <cstdint>

#include <SysUtils.hpp>
#include <windows.h>

#include "common/base/files.h"

enum : int { partDrive = 1, partFolder = 2, partName = 4, partExtension = 8 };

// The creation time (UTC) of an open plain file; 0 when it cannot be read.
TDateTime fileCreationTime(int handle);
void setFileCreationTime(int handle, TDateTime time);

// Plain file table handles; a negative handle gives -1 (0 for the reads and writes).
std::int64_t fileSeek(int handle, std::int32_t distance, int method);
std::int64_t fileTell(int handle);
int fileReadAt(int handle, std::int32_t offset, void* buffer, int count);
int fileWriteAt(int handle, std::int32_t offset, const void* bytes, int count);
int truncateFile(int handle, std::int64_t position);

// The first open plain file whose name equals the path without regard to case.
bool isFileOpen(const WCHAR* path);
int openFileIndex(const WCHAR* path);
const WCHAR* openFileName(int handle);
// An open file: unless opened read-only; otherwise whether it opens for appending (a file made
// for the test is removed again).
bool isWritable(const WCHAR* path);
bool createIfAbsent(const WCHAR* path);
bool canRenameFile(const WCHAR* path);
bool deleteMatching(const WCHAR* folder, const WCHAR* mask);
std::int32_t fileSize(const WCHAR* path, DWORD attributes);
std::int32_t fileSizeKB(const WCHAR* path, DWORD attributes);
// As fileSize, and the entry's last-write time into the records that are not null.
std::int32_t fileInfo(const WCHAR* path, DWORD attributes, FileDate* date, FileClock* time);
// The file, or the folder with all its content, deleted at once: no confirmation, no error
// dialog, no recycle bin.
bool shellDelete(const WCHAR* path);

int makeFolder(const WCHAR* path);
bool makeDirectoryChain(const WCHAR* path, bool isFile);
WCHAR* makePath(WCHAR* out, const WCHAR* path, const WCHAR* name, const WCHAR* extension);
WCHAR* addBackslash(WCHAR* path);
WCHAR* copyWithBackslash(WCHAR* out, const WCHAR* path);
// The current folder with a trailing backslash.
WCHAR* currentFolder(WCHAR* out);
// The path's folder part (as pathParts splits it) made current: 0 or the run-time's error
// number. changeFolder first makes the path's drive current; setCurrentFolder stays on the
// current drive.
int changeFolder(const WCHAR* path);
int setCurrentFolder(const WCHAR* path);
// In place: a relative folder is taken from the current folder, then normalized.
WCHAR* absoluteFolder(WCHAR* path);
WCHAR* absolutePath(WCHAR* path);
bool driveExists(int drive);  // 1 = A
bool driveLetterExists(WCHAR letter);
// A network path, or a path with a drive letter and a folder on a drive that exists.
bool isPathAvailable(const WCHAR* path);
// The path's folder's "backup" sub-folder (created when missing) with the name of nameSource
// and the extension (the path's own when null).
WCHAR* backupPath(WCHAR* out, const WCHAR* path, const WCHAR* nameSource, const WCHAR* extension);
// A new empty file of a unique name in the temporary folder.
bool tempFileName(WCHAR* out, const WCHAR* prefix);
// Windows-1250 text into at most count UTF-16 characters, as the run-time's mbstowcs answers.
std::size_t toWideText(WCHAR* out, const char* text, std::size_t count);
WCHAR* appendToFileName(WCHAR* out, const WCHAR* path, const WCHAR* suffix);
char* parentFolderPath(char* out, const char* path, char* lastFolder);
// Into out, or into one process-wide buffer when out is null.
WCHAR* pathParts(WCHAR* out, const WCHAR* path, int parts);
WCHAR* normalizePath(WCHAR* path);
const WCHAR* fileNamePart(const WCHAR* path);
WCHAR* safeFileName(WCHAR* text);
