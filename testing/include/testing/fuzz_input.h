// Helpers of the fuzz targets: a scratch file per process, and patches onto a valid file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A path for `name` in /dev/shm (else the temporary folder), unique to this process and removed
// when it ends.
std::string fuzz_scratch_path(const std::string& name);

// Writes the bytes to the path whole; false on failure.
bool fuzz_write_file(const std::string& path, const uint8_t* data, size_t size);

// Reads a file whole (empty when it cannot be read).
std::vector<uint8_t> fuzz_read_file(const std::string& path);

// Applies the input as patches onto `base`: records of a 32-bit little-endian offset (taken
// modulo the size), a length byte and that many bytes (cut at the end of `base`). A shorter
// tail is ignored.
void fuzz_apply_patches(std::vector<uint8_t>& base, const uint8_t* data, size_t size);

// Puts back the bytes of `base` that fuzz_apply_patches(file, data, size) changed in `file`, a
// patched copy of `base` of the same size.
void fuzz_undo_patches(std::vector<uint8_t>& file, const std::vector<uint8_t>& base, const uint8_t* data, size_t size);
