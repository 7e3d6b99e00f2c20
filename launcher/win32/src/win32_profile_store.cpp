#include "launcher/win32_profile_store.h"

#include <windows.h>

#include <cstdio>

#include "platform/files.h"

namespace {

const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

int32_t read_int(const char16_t* section, const char16_t* key, int32_t fallback, const char16_t* path) {
  return static_cast<int32_t>(GetPrivateProfileIntW(wide(section), wide(key), fallback, wide(path)));
}

uint32_t read_string(const char16_t* section, const char16_t* key, const char16_t* fallback, char16_t* out,
                     uint32_t capacity, const char16_t* path) {
  return GetPrivateProfileStringW(wide(section), wide(key), wide(fallback), reinterpret_cast<wchar_t*>(out),
                                  capacity, wide(path));
}

// The profile functions write a file in the ANSI code page unless it begins with the UTF-16
// byte-order mark, which would turn a device name or image path outside that code page into
// question marks. A file they are about to create is therefore started with the mark.
void create_unicode_file(const char16_t* path) {
  if (!path || !path[0] || platform_path_exists_utf16(path)) return;
  FILE* f = platform_fopen_utf16(path, "wb");
  if (!f) return;
  static const unsigned char kMark[2] = {0xFF, 0xFE};
  std::fwrite(kMark, 1, sizeof kMark, f);
  std::fclose(f);
}

int write_string(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* path) {
  if (value) create_unicode_file(path);
  return WritePrivateProfileStringW(wide(section), wide(key), wide(value), wide(path)) ? 1 : 0;
}

int flush(const char16_t* path) { return WritePrivateProfileStringW(nullptr, nullptr, nullptr, wide(path)) ? 1 : 0; }

const ProfileStore kStore = {read_int, read_string, write_string, flush, platform_path_exists_utf16,
                             platform_remove_utf16};

}  // namespace

const ProfileStore* win32_profile_store() { return &kStore; }
