// How the build's tools read an input file: only a regular file (or a link to one) is opened, so
// that a folder, a named pipe or a device gives a reason instead of an exception, a wait for ever
// or an endless read, and no more is read than the size that its format fixes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Why `path` cannot be read as an input file ("" when it can): "does not exist", "is a folder,
// not a regular file", "is not a regular file" or "cannot be read"; its size in `size`.
inline std::string input_file_fault(const std::string& path, uint64_t* size) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return "does not exist";
  if (status.type() == fs::file_type::none) return "cannot be read";
  if (fs::is_directory(status)) return "is a folder, not a regular file";
  if (!fs::is_regular_file(status)) return "is not a regular file";
  *size = fs::file_size(path, error);
  return error ? "cannot be read" : "";
}

// Reads at most `limit` bytes of the input file at `path`: "" with them in `out` (fewer when the
// file is shorter), or a fault above. A file longer than the limit is never read whole.
inline std::string input_file_read_head(const std::string& path, uint64_t limit, std::vector<uint8_t>* out) {
  uint64_t found = 0;
  std::string fault = input_file_fault(path, &found);
  if (!fault.empty()) return fault;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "cannot be read";
  out->assign(size_t(limit < found ? limit : found), 0);
  size_t n = std::fread(out->data(), 1, out->size(), f);
  // A file that grew since its size was taken: up to the limit.
  for (int c = 0; n == out->size() && n < limit && (c = std::fgetc(f)) != EOF; ++n) out->push_back(uint8_t(c));
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return "cannot be read";
  out->resize(n);
  return "";
}

// Reads the input file at `path`, which must hold `size` bytes: "" with them in `out`, or why
// not: a fault above, "holds N bytes, not SIZE", or "changed while it was read".
inline std::string input_file_read(const std::string& path, uint64_t size, std::vector<uint8_t>* out) {
  uint64_t found = 0;
  std::string fault = input_file_fault(path, &found);
  if (!fault.empty()) return fault;
  if (found != size) return "holds " + std::to_string(found) + " bytes, not " + std::to_string(size);
  fault = input_file_read_head(path, size + 1, out);
  if (!fault.empty()) return fault;
  if (out->size() != size) return "changed while it was read";
  return "";
}
