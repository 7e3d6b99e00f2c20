// Names beside a data file and the copies kept before anything replaces a file.
#pragma once
#include <cstddef>
#include <cstdint>

// `path` followed by the ASCII `suffix` in `out`; 0 (and `out` emptied) when it would not fit
// in `capacity` units with its terminator.
int path_with_suffix(char16_t* out, size_t capacity, const char16_t* path, const char* suffix);

// Copies the file to "<path>.<tag>-<process id>-<milliseconds>.bak", never over an existing
// file; the copy is committed. 1 with the copy's name in `out` (when given, of `capacity`
// units; the name must fit whole).
int data_file_back_up(const char16_t* path, const char* tag, uint32_t process_id, uint64_t ticks_ms, char16_t* out,
                      size_t capacity);
