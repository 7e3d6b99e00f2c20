// The stream routines shared by both backends.
#include "platform/file_faults.h"
#include "platform/files.h"

int platform_file_write(FILE* file, const void* data, size_t size) {
  if (!file || (!data && size)) return 0;
  if (file_faults_hit(kFileFaultWrite)) {
    std::fwrite(data, 1, size / 2, file);
    return 0;
  }
  return std::fwrite(data, 1, size, file) == size;
}

int platform_file_close(FILE* file) {
  if (!file) return 0;
  const bool flushed = !file_faults_hit(kFileFaultFlush) && std::fflush(file) == 0;
  const bool closed = std::fclose(file) == 0;
  return flushed && closed;
}
