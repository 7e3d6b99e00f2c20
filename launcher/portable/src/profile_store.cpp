#include "launcher/profile_store.h"

#include "launcher/text16.h"

namespace {

constexpr size_t kRefusedPathSize = 4096;
char16_t g_refused_path[kRefusedPathSize] = {};

}  // namespace

void profile_refuse_writes(const char16_t* path) { text16_copy(g_refused_path, kRefusedPathSize, path); }

int profile_writes_refused(const char16_t* path) {
  return g_refused_path[0] && path && text16_equal(g_refused_path, path) ? 1 : 0;
}

int32_t profile_read_int(const char16_t* section, const char16_t* key, int32_t fallback, const char16_t* path) {
  const ProfileStore* store = profile_store();
  return store ? store->read_int(section, key, fallback, path) : fallback;
}

uint32_t profile_read_string(const char16_t* section, const char16_t* key, const char16_t* fallback,
                             char16_t* out, uint32_t capacity, const char16_t* path) {
  if (!out || capacity == 0) return 0;
  const ProfileStore* store = profile_store();
  if (!store) return static_cast<uint32_t>(text16_copy(out, capacity, fallback));
  const uint32_t n = store->read_string(section, key, fallback, out, capacity, path);
  out[capacity - 1] = 0;
  return n < capacity ? n : capacity - 1;
}

int profile_write_string(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* path) {
  if (profile_writes_refused(path)) return 0;
  const ProfileStore* store = profile_store();
  return store && store->write_string(section, key, value, path) ? 1 : 0;
}

int profile_write_int(const char16_t* section, const char16_t* key, int32_t value, const char16_t* path) {
  char16_t text[kText16NumberSize];
  text16_format_int(text, kText16NumberSize, value);
  return profile_write_string(section, key, text, path);
}

int profile_delete_key(const char16_t* section, const char16_t* key, const char16_t* path) {
  return profile_write_string(section, key, nullptr, path);
}

int profile_flush(const char16_t* path) {
  if (profile_writes_refused(path)) return 0;
  const ProfileStore* store = profile_store();
  return store && store->flush(path) ? 1 : 0;
}

int profile_file_exists(const char16_t* path) {
  const ProfileStore* store = profile_store();
  return path && path[0] && store && store->file_exists(path) ? 1 : 0;
}

int profile_remove_file(const char16_t* path) {
  const ProfileStore* store = profile_store();
  return path && path[0] && store && store->remove_file(path) ? 1 : 0;
}
