// Files by UTF-8 or UTF-16 path: open, commit, atomic replace, copy, remove, folders.
// Every routine returns 1 on success and 0 on failure (a null path fails). Tests can make any
// of them fail on purpose (platform/file_faults.h).
#pragma once
#include <cstddef>
#include <cstdio>

// Largest path, in units, that these routines accept.
constexpr int kPlatformPathMax = 4096;

// Opens a file; `mode` is a C stream mode ("rb", "wb", "r+b", ...). Null on failure.
FILE* platform_fopen_utf8(const char* path, const char* mode);
FILE* platform_fopen_utf16(const char16_t* path, const char* mode);

// Writes all `size` bytes; 0 when any is not written.
int platform_file_write(FILE* file, const void* data, size_t size);

// Flushes the stream and commits its contents to the disk.
int platform_file_commit(FILE* file);

// Flushes and closes the stream (always closed); 0 when the flush or the close fails.
int platform_file_close(FILE* file);

// Moves `from` over `to` atomically and durably (replacing an existing file). On failure the
// old `to` is left as it was. A read-only `to` (the read-only attribute; no write permission
// for its owner on POSIX) is never replaced.
int platform_replace_utf8(const char* from, const char* to);
int platform_replace_utf16(const char16_t* from, const char16_t* to);

// The durable replace of a whole file: writes the `size` bytes to `temp`, commits and closes
// it, then moves it over `path`. On failure `path` is left as it was and `temp` may remain
// (the caller removes it or leaves it for the next attempt).
int platform_write_replace_utf8(const char* path, const char* temp, const void* data, size_t size);
int platform_write_replace_utf16(const char16_t* path, const char16_t* temp, const void* data, size_t size);

// Copies `from` to a new file `to`; fails when `to` already exists. The copy is committed.
int platform_copy_no_overwrite_utf8(const char* from, const char* to);
int platform_copy_no_overwrite_utf16(const char16_t* from, const char16_t* to);

// Removes a file.
int platform_remove_utf8(const char* path);
int platform_remove_utf16(const char16_t* path);

// 1 when something (file or folder) exists at the path.
int platform_path_exists_utf8(const char* path);
int platform_path_exists_utf16(const char16_t* path);

// Creates a folder; succeeds when it already exists as a folder.
int platform_make_directory_utf8(const char* path);
int platform_make_directory_utf16(const char16_t* path);
