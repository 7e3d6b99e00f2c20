// POSIX backend of the file routines: paths are UTF-8; UTF-16 paths are converted first.
#include "platform/files.h"
#include "platform/file_faults.h"
#include "platform/utf.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Utf8Path {
  // One UTF-16 unit needs at most 3 UTF-8 bytes (a surrogate pair takes 4 for two units), so a
  // path of kPlatformPathMax units always fits with its NUL.
  char text[kPlatformPathMax * 3 + 1];
  int ok;
  explicit Utf8Path(const char16_t* path) : ok(utf16_to_utf8(path, text, sizeof text, nullptr)) {}
};

// fsyncs the folder that holds `path`, so a rename into it survives a power loss.
int sync_parent_directory(const char* path) {
  char dir[kPlatformPathMax + 1];
  const size_t len = std::strlen(path);
  if (len > kPlatformPathMax) return 0;
  std::memcpy(dir, path, len + 1);
  char* slash = std::strrchr(dir, '/');
  // The folder of "a/b" is "a", of "/b" it is "/", and a bare "b" lies in ".".
  if (!slash) {
    dir[0] = '.';
    dir[1] = 0;
  } else if (slash == dir) {
    dir[1] = 0;
  } else {
    *slash = 0;
  }
  const int fd = open(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return 0;
  const int rc = fsync(fd);
  close(fd);
  return rc == 0;
}

// Only opens that can change a file reach the open fault point; an "rb" open is not counted.
bool opens_for_writing(const char* mode) { return std::strpbrk(mode, "wa+") != nullptr; }

}  // namespace

FILE* platform_fopen_utf8(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  if (opens_for_writing(mode) && file_faults_hit(kFileFaultOpen)) {
    // No real fopen has failed here, so errno is set by hand for callers that look at it.
    errno = EIO;
    return nullptr;
  }
  return std::fopen(path, mode);
}

FILE* platform_fopen_utf16(const char16_t* path, const char* mode) {
  if (!path) return nullptr;
  Utf8Path p(path);
  return p.ok ? platform_fopen_utf8(p.text, mode) : nullptr;
}

int platform_file_commit(FILE* file) {
  // fflush must come before fsync: it hands the stream's buffer to the kernel, and fsync only
  // covers what the kernel already has.
  if (!file || file_faults_hit(kFileFaultFlush) || std::fflush(file) != 0) return 0;
  return !file_faults_hit(kFileFaultCommit) && fsync(fileno(file)) == 0;
}

int platform_replace_utf8(const char* from, const char* to) {
  if (!from || !to || file_faults_hit(kFileFaultReplace)) return 0;
  struct stat st;
  // rename() would move a folder or replace an empty one; only files are replaced.
  if (stat(from, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // A read-only file (no write permission for its owner) is not replaced, as on Windows.
  if (stat(to, &st) == 0 && (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR))) return 0;
  // rename swaps the name in one step, so a reader of `to` finds either the old file or the new
  // one, not a mixture.
  if (std::rename(from, to) != 0) return 0;
  // A 0 from this step comes after the rename, so `to` may already hold the new contents.
  return sync_parent_directory(to);
}

int platform_replace_utf16(const char16_t* from, const char16_t* to) {
  if (!from || !to) return 0;
  Utf8Path a(from), b(to);
  return a.ok && b.ok && platform_replace_utf8(a.text, b.text);
}

int platform_copy_no_overwrite_utf8(const char* from, const char* to) {
  if (!from || !to || file_faults_hit(kFileFaultCopy)) return 0;
  const int in = open(from, O_RDONLY);
  if (in < 0) return 0;
  // O_EXCL tests for `to` and creates it in one step, so a file that appears at the last moment is
  // not overwritten either.
  const int out = open(to, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (out < 0) {
    close(in);
    return 0;
  }
  char buffer[65536];
  int ok = 1;
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = 0;
      break;
    }
    // write may take fewer bytes than asked, so the loop goes on from `done` until the whole block
    // is out.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        ok = 0;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  // The copy counts only once its bytes are synced; a failure here takes the same clean-up path as
  // a failed read or write.
  if (ok && (file_faults_hit(kFileFaultCommit) || fsync(out) != 0)) ok = 0;
  close(in);
  if (close(out) != 0) ok = 0;
  if (!ok) {
    // Past the O_EXCL open, `to` is this call's own file, so removing the partial copy cannot
    // delete one that was there before.
    unlink(to);
    return 0;
  }
  return sync_parent_directory(to);
}

int platform_copy_no_overwrite_utf16(const char16_t* from, const char16_t* to) {
  if (!from || !to) return 0;
  Utf8Path a(from), b(to);
  return a.ok && b.ok && platform_copy_no_overwrite_utf8(a.text, b.text);
}

int platform_remove_utf8(const char* path) {
  if (!path || file_faults_hit(kFileFaultRemove)) return 0;
  struct stat st;
  // lstat looks at a link itself, so a link to a folder is removed as a link and its target stays.
  if (lstat(path, &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  return unlink(path) == 0;
}

int platform_remove_utf16(const char16_t* path) {
  if (!path) return 0;
  Utf8Path p(path);
  return p.ok && platform_remove_utf8(p.text);
}

int platform_path_exists_utf8(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0;
}

int platform_path_exists_utf16(const char16_t* path) {
  if (!path) return 0;
  Utf8Path p(path);
  return p.ok && platform_path_exists_utf8(p.text);
}

int platform_make_directory_utf8(const char* path) {
  if (!path) return 0;
  if (mkdir(path, 0755) == 0) return 1;
  struct stat st;
  // errno is tested before stat can change it. EEXIST is also given for a plain file, hence the
  // folder test.
  return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int platform_make_directory_utf16(const char16_t* path) {
  if (!path) return 0;
  Utf8Path p(path);
  return p.ok && platform_make_directory_utf8(p.text);
}
