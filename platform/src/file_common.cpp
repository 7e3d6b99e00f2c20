// The stream routines shared by both backends.
#include "platform/file_faults.h"
#include "platform/files.h"

// A null `data` passes only with size 0; 1 means that all `size` bytes were taken by the stream.
int platform_file_write(FILE* file, const void* data, size_t size) {
  if (!file || (!data && size)) return 0;
  if (file_faults_hit(kFileFaultWrite)) {
    // Half the bytes go out, so an armed write of 6 leaves 3 behind and still reports 0.
    std::fwrite(data, 1, size / 2, file);
    return 0;
  }
  return std::fwrite(data, 1, size, file) == size;
}

int platform_file_close(FILE* file) {
  if (!file) return 0;
  const bool flushed = !file_faults_hit(kFileFaultFlush) && std::fflush(file) == 0;
  // fclose runs even after a failed flush, so `file` must not be used again whatever the result.
  const bool closed = std::fclose(file) == 0;
  return flushed && closed;
}

namespace {

int write_and_commit(FILE* file, const void* data, size_t size) {
  if (!file) return 0;
  bool ok = platform_file_write(file, data, size);
  ok = ok && platform_file_commit(file);
  // The close stands first in the `&&` so that a failed write or commit still releases the stream.
  return platform_file_close(file) && ok;
}

}  // namespace

int platform_write_replace_utf8(const char* path, const char* temp, const void* data, size_t size) {
  if (!path || !temp || (!data && size)) return 0;
  // The replace is reached only once `temp` is written, committed and closed.
  return write_and_commit(platform_fopen_utf8(temp, "wb"), data, size) && platform_replace_utf8(temp, path);
}

int platform_write_replace_utf16(const char16_t* path, const char16_t* temp, const void* data, size_t size) {
  if (!path || !temp || (!data && size)) return 0;
  return write_and_commit(platform_fopen_utf16(temp, "wb"), data, size) && platform_replace_utf16(temp, path);
}
