/*
 * Keeps up to four settings files in memory as text, so reads and writes work on the held text and
 * the disk is touched at the first use and at profile_flush. Calls that read or write values find
 * their file through file_of, which loads it when no slot holds it. The flag `unread` blocks
 * writes and flushes for a file that could not be loaded, while `changed` decides whether a flush
 * has anything to do. The state is global and has no locking, so calls must not overlap between
 * threads.
 */
#include "launcher/profile_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "launcher/ini_text.h"
#include "launcher/text16.h"
#include "platform/files.h"

namespace {

constexpr size_t kPathSize = kPlatformPathMax;
constexpr size_t kFileCount = 4;

// One file's text: `changed` while it differs from the disk; `unread` when the disk could not
// be read, so that nothing ever replaces what is there; `too_large` the size of the last flush
// refused for passing kSettingsFileMaxBytes.
struct HeldFile {
  char16_t path[kPathSize];
  IniText text;
  int changed;
  int unread;
  uint64_t too_large;
};

HeldFile g_files[kFileCount];
// It moves round the slots, 0, 1, 2, 3 and back to 0, so the fifth path takes over slot 0.
size_t g_next = 0;  // the slot taken next when every slot is in use
// One path at a time: a second profile_refuse_writes replaces the first, and an empty string means
// that no file is refused.
char16_t g_refused_path[kPathSize] = {};

// The path must leave room for its terminator, since a shortened copy in a slot would no longer
// match the path it was made from.
bool fits(const char16_t* path) {
  size_t n = 0;
  while (path[n]) ++n;
  return n > 0 && n < kPathSize;
}

HeldFile* held(const char16_t* path) {
  for (HeldFile& f : g_files) {
    // An empty path marks a free slot, so it is skipped before the comparison.
    if (f.path[0] && text16_equal(f.path, path)) return &f;
  }
  return nullptr;
}

HeldFile* new_slot(const char16_t* path) {
  HeldFile* slot = nullptr;
  for (HeldFile& f : g_files) {
    if (!f.path[0]) {
      slot = &f;
      break;
    }
  }
  if (!slot) {
    slot = &g_files[g_next];
    g_next = (g_next + 1) % kFileCount;
  }
  // The slot's old text is freed before its flags are cleared, so nothing from the previous file
  // carries over to this one.
  ini_text_free(&slot->text);
  text16_copy(slot->path, kPathSize, path);
  slot->changed = slot->unread = 0;
  slot->too_large = 0;
  return slot;
}

// The whole file, at most kSettingsFileMaxBytes; 1 with a malloc'd buffer (null for no file).
int read_file(const char16_t* path, uint8_t** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  errno = 0;
  FILE* f = platform_fopen_utf16(path, "rb");
  // A file that does not exist counts as read, with no bytes, so a first start gets an empty text
  // that may be written. One that exists but cannot be opened fails instead.
  if (!f) return !platform_path_exists_utf16(path);
  // The one extra byte tells a file of exactly the limit from a longer one: reading limit + 1
  // bytes means it is too large.
  auto* buffer = static_cast<uint8_t*>(std::malloc(kSettingsFileMaxBytes + 1));
  const size_t got = buffer ? std::fread(buffer, 1, kSettingsFileMaxBytes + 1, f) : 0;
  const bool failed = !buffer || std::ferror(f) || got > kSettingsFileMaxBytes;
  // The close stands first in the condition so that it runs even when the read has already failed.
  if (std::fclose(f) != 0 || failed) {
    std::free(buffer);
    return 0;
  }
  *data = buffer;
  *size = got;
  return 1;
}

// The file's text from its bytes; a text that left lines out differs from the disk.
int decode(HeldFile* f, const uint8_t* bytes, size_t size, IniDecodeReport* report) {
  IniDecodeReport found;
  if (!ini_text_decode(&f->text, bytes, size, &found)) return 0;
  // Marking the text as changed makes the next flush rewrite the file without the bad lines, even
  // if no setting is written.
  if (found.bad_lines) f->changed = 1;
  if (report) *report = found;
  return 1;
}

// The held text of the file, read from the disk at its first use; null without a path.
HeldFile* file_of(const char16_t* path) {
  if (!path || !fits(path)) return nullptr;
  if (HeldFile* f = held(path)) return f;
  uint8_t* data = nullptr;
  size_t size = 0;
  const int read = read_file(path, &data, &size);
  HeldFile* f = new_slot(path);
  // On failure the slot stays in use with an empty text: reads then give their fallbacks, writes
  // are refused, and the disk is not tried again at each call.
  if (!read || !decode(f, data, size, nullptr)) {
    f->text.length = 0;
    f->unread = 1;
  }
  std::free(data);
  return f;
}

// 1 with the value's units when the key is present.
int find(const char16_t* section, const char16_t* key, const char16_t* path, const char16_t** value, size_t* length) {
  // The value found points into the held text and is not terminated there, so callers need the
  // length and must use it before the text changes.
  const HeldFile* f = file_of(path);
  size_t begin = 0, end = 0;
  if (!f || !ini_text_find(&f->text, section, key, &begin, &end)) return 0;
  *value = f->text.units + begin;
  *length = end - begin;
  return 1;
}

}  // namespace

// Fills the slot from bytes the caller already has, replacing any held text for the path. Bytes
// that cannot be decoded leave the file `unread`, as a failed disk read does.
int profile_open_bytes(const char16_t* path, const uint8_t* bytes, size_t size, IniDecodeReport* report) {
  if (report) *report = {};
  if (!path || !fits(path)) return 0;
  HeldFile* f = held(path);
  if (!f) f = new_slot(path);
  f->changed = f->unread = 0;
  f->too_large = 0;
  if (decode(f, bytes, size, report)) return 1;
  f->text.length = 0;
  f->unread = 1;
  return 0;
}

// Reads the disk again even when the path is held. Bad lines go to the report alone and do not set
// `changed`, so a legacy file is not rewritten just because it was opened.
int profile_open_legacy(const char16_t* path, IniDecodeReport* report) {
  if (report) *report = {};
  if (!path || !fits(path)) return 0;
  uint8_t* data = nullptr;
  size_t size = 0;
  const int read = read_file(path, &data, &size);
  HeldFile* f = held(path);
  if (!f) f = new_slot(path);
  f->changed = f->unread = 0;
  f->too_large = 0;
  const int decoded = read && ini_text_decode_legacy(&f->text, data, size, report);
  std::free(data);
  if (decoded) return 1;
  f->text.length = 0;
  f->unread = 1;
  return 0;
}

// Changes that were not flushed are dropped here, so flush first. The refused path is forgotten
// too.
void profile_close_all() {
  for (HeldFile& f : g_files) {
    ini_text_free(&f.text);
    f.path[0] = 0;
    f.changed = f.unread = 0;
  }
  g_next = 0;
  g_refused_path[0] = 0;
}

void profile_refuse_writes(const char16_t* path) { text16_copy(g_refused_path, kPathSize, path); }

int profile_writes_refused(const char16_t* path) {
  return g_refused_path[0] && path && text16_equal(g_refused_path, path) ? 1 : 0;
}

int32_t profile_read_int(const char16_t* section, const char16_t* key, int32_t fallback, const char16_t* path) {
  const char16_t* value = nullptr;
  size_t length = 0;
  // An empty value gives the fallback here, whereas profile_read_string returns it as an empty
  // string.
  if (!find(section, key, path, &value, &length) || length == 0) return fallback;
  return ini_text_to_int(value, length);
}

uint32_t profile_read_string(const char16_t* section, const char16_t* key, const char16_t* fallback,
                             char16_t* out, uint32_t capacity, const char16_t* path) {
  if (!out || capacity == 0) return 0;
  const char16_t* value = nullptr;
  size_t length = 0;
  if (!find(section, key, path, &value, &length)) return static_cast<uint32_t>(text16_copy(out, capacity, fallback));
  uint32_t n = 0;
  // Copying stops one unit short of the capacity, for the terminator: "Manual" with a capacity of
  // 4 gives "Man" and returns 3.
  while (n + 1 < capacity && n < length && value[n]) {
    out[n] = value[n];
    ++n;
  }
  out[n] = 0;
  return n;
}

// Changes the held text alone; the disk follows at profile_flush.
int profile_write_string(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* path) {
  if (profile_writes_refused(path)) return 0;
  HeldFile* f = file_of(path);
  if (!f || f->unread) return 0;
  int changed = 0;
  if (!ini_text_set(&f->text, section, key, value, &changed)) return 0;
  if (changed) f->changed = 1;
  return 1;
}

int profile_write_int(const char16_t* section, const char16_t* key, int32_t value, const char16_t* path) {
  char16_t text[kText16NumberSize];
  text16_format_int(text, kText16NumberSize, value);
  return profile_write_string(section, key, text, path);
}

int profile_delete_key(const char16_t* section, const char16_t* key, const char16_t* path) {
  return profile_write_string(section, key, nullptr, path);
}

// Success also covers a file with nothing to write. After a failure `changed` stays set, so a
// later flush tries again.
int profile_flush(const char16_t* path) {
  if (profile_writes_refused(path)) return 0;
  HeldFile* f = file_of(path);
  if (!f || f->unread) return 0;
  if (!f->changed) return 1;
  f->too_large = 0;
  // The path takes at most kPathSize - 1 units, so ".tmp" and the terminator fit in the 8 extra
  // ones.
  char16_t temp[kPathSize + 8];
  text16_copy(temp, kPathSize + 8, path);
  text16_append(temp, kPathSize + 8, u".tmp");
  uint8_t* bytes = nullptr;
  size_t size = 0;
  if (!ini_text_encode(&f->text, &bytes, &size)) return 0;
  // Never more than the next start reads: the file keeps what it holds.
  if (size > kSettingsFileMaxBytes) {
    std::free(bytes);
    f->too_large = size;
    return 0;
  }
  const int written = platform_write_replace_utf16(path, temp, bytes, size);
  std::free(bytes);
  if (!written) {
    platform_remove_utf16(temp);
    return 0;
  }
  f->changed = 0;
  return 1;
}

uint64_t profile_refused_size(const char16_t* path) {
  // Looks among the held files without loading one, so asking for the size has no side effects.
  const HeldFile* f = path && fits(path) ? held(path) : nullptr;
  return f ? f->too_large : 0;
}

int profile_file_exists(const char16_t* path) { return path && path[0] && platform_path_exists_utf16(path) ? 1 : 0; }

int profile_remove_file(const char16_t* path) {
  if (!path || !path[0]) return 0;
  // The held text is dropped as well; otherwise later reads would still return the settings of the
  // removed file.
  if (HeldFile* f = held(path)) {
    ini_text_free(&f->text);
    f->path[0] = 0;
  }
  return platform_remove_utf16(path);
}
