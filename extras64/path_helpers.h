// Operations on open plain files, on files by name and on Windows paths. Paths are UTF-16 texts
// of at most MAX_PATH characters; output buffers hold MAX_PATH characters.
#pragma once
#include <cstdint>

#include <windows.h>

enum : int { partDrive = 1, partFolder = 2, partName = 4, partExtension = 8 };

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

int makeFolder(const WCHAR* path);
bool makeDirectoryChain(const WCHAR* path, bool isFile);
WCHAR* makePath(WCHAR* out, const WCHAR* path, const WCHAR* name, const WCHAR* extension);
WCHAR* addBackslash(WCHAR* path);
WCHAR* copyWithBackslash(WCHAR* out, const WCHAR* path);
WCHAR* appendToFileName(WCHAR* out, const WCHAR* path, const WCHAR* suffix);
char* parentFolderPath(char* out, const char* path, char* lastFolder);
// Into out, or into one process-wide buffer when out is null.
WCHAR* pathParts(WCHAR* out, const WCHAR* path, int parts);
WCHAR* normalizePath(WCHAR* path);
const WCHAR* fileNamePart(const WCHAR* path);
WCHAR* safeFileName(WCHAR* text);
