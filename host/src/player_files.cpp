// Player data files without a running game: hash, validator, default record, slots, atomic write.
#include "host/player_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/file_backup.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/utf.h"

// Reads, edits and writes the player's settings record straight from its file, with no game core.
// Loading yields a validated record, or the default one when no file exists; a slot edit changes
// one set-up block, recomputes the hash and writes the record through a temporary file. The button
// table links both directions: a slot's control type is the row copied into its block, and reading
// a slot finds that row again. The path and backup helpers here also serve the running host's
// files.
const uint16_t control_presets[4][8] = {
    {0x0040, 0x4000, 0x0010, 0x0020, 0x0080, 0x0200, 0x0100, 0x0003},  // Type A
    {0x8000, 0x0040, 0x0080, 0x4000, 0x1000, 0x0100, 0x0200, 0x0003},  // Type B
    {0x0040, 0x8000, 0x0080, 0x4000, 0x1000, 0x0200, 0x0100, 0x0003},  // Type C
    {0x8000, 0x4000, 0x0010, 0x0020, 0x0080, 0x0200, 0x0100, 0x0003},  // Type D
};

namespace {

// Counts the terminator: with ".tmp" added, a path may have at most 4090 bytes.
constexpr size_t kTempNameSize = 4095;
constexpr char kMusicStateName[] = "music-state.dat";
constexpr size_t kMusicFolderMax = 4080;

// Lowercase letters are refused, not converted.
bool name_char_ok(char c) { return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// The text may be used only when ok is nonzero; a null path gives 0 without a conversion.
struct WidePath {
  char16_t text[kPlatformPathMax];
  int ok;
  explicit WidePath(const char* path) : ok(path && utf8_to_utf16(path, text, kPlatformPathMax, nullptr)) {}
};

// Must be the last change to a record, because any later edit of a hashed byte makes the checks
// refuse it.
void seal(PlayerProfileRecord* record) { record->hash = player_record_hash(record); }

}  // namespace

// 32-bit FNV-1a over bytes 16 to 95. The first 16 bytes are left out, so the stored hash does not
// feed into itself.
uint32_t player_record_hash(const void* record) {
  const auto* bytes = static_cast<const uint8_t*>(record);
  uint32_t hash = 0x811C9DC5u;
  for (size_t i = 16; i < kPlayerRecordSize; ++i) {
    hash ^= bytes[i];
    hash *= 0x01000193u;
  }
  return hash;
}

// Returns null when the path cannot be converted or the open fails. The caller closes the stream.
FILE* player_data_fopen(const char* utf8_path, int for_writing) {
  WidePath path(utf8_path);
  FILE* f = path.ok ? platform_fopen_utf16(path.text, for_writing ? "wb" : "rb") : nullptr;
  // A record is read or written with one call: a buffer of the stream's own would only be a
  // second copy.
  if (f) std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

// Writes to the path with ".tmp" added, then replaces the target. A name that would be cut short
// is refused, since it would point at another file.
int player_data_write_atomic(const char* utf8_path, const void* data, size_t size) {
  if (!utf8_path || !data) return 0;
  char temp[kTempNameSize];
  const int length = std::snprintf(temp, sizeof temp, "%s.tmp", utf8_path);
  if (length < 0 || static_cast<size_t>(length) >= sizeof temp) return 0;
  WidePath from(temp), to(utf8_path);
  return from.ok && to.ok && platform_write_replace_utf16(to.text, from.text, data, size);
}

// Copies the file aside and returns the copy's name in UTF-8. A name that does not convert or fit
// counts as failure too, so success means the caller can report where the copy is.
int player_data_back_up(const char* utf8_path, char* backup, size_t capacity) {
  WidePath path(utf8_path);
  char16_t name[kPlatformPathMax];
  return path.ok && data_file_back_up(path.text, "damaged", platform_process_id(), platform_ticks_ms(), name,
                                      kPlatformPathMax) &&
         utf16_to_utf8(name, backup, capacity, nullptr);
}

int player_settings_write_file(const char* utf8_path, const PlayerProfileRecord* record) {
  return record && player_data_write_atomic(utf8_path, record, sizeof *record);
}

int player_profile_summary_valid(const PlayerProfileSummary* s) {
  if (!s || s->car > 3 || s->control_type > 3 || s->gearbox > 1 || s->terminator != 0) return 0;
  // The name ends at its first zero or at the full field, so an empty name passes. The separate
  // terminator must be 0, which keeps a full-length name a proper string.
  for (size_t i = 0; i < sizeof s->name && s->name[i]; ++i) {
    if (!name_char_ok(s->name[i])) return 0;
  }
  return 1;
}

void player_settings_default(PlayerProfileRecord* record) {
  if (!record) return;
  std::memset(record, 0, sizeof *record);
  std::memcpy(record->magic, "VXPS", 4);
  record->version = kProfileRecordVersion;
  record->size = kPlayerRecordSize;
  for (uint32_t i = 0; i < 3; ++i) {
    PlayerSetupBlock& block = record->blocks[i];
    std::memcpy(block.controls, control_presets[0], sizeof block.controls);
    // The middle block starts with a blank name and the outer two with "PLAYER 1". Both texts are
    // 8 characters, padded with spaces rather than ended by a zero.
    std::memcpy(block.name, i == 1 ? "        " : "PLAYER 1", sizeof block.name);
  }
  record->options = kProfileOptSpeedUnit;
  seal(record);
}

int player_settings_load(const char* utf8_path, PlayerProfileRecord* record) {
  if (!utf8_path || !record) return 0;
  errno = 0;
  FILE* f = player_data_fopen(utf8_path, 0);
  if (!f) {
    // Only a missing file yields the defaults. Any other failure returns 0, so that a later write
    // does not replace a file that could not be read.
    if (errno != ENOENT) return 0;
    player_settings_default(record);
    return 1;
  }
  // One byte more than a record, so a longer file fails the size test.
  uint8_t bytes[kPlayerRecordSize + 1];
  const size_t count = std::fread(bytes, 1, sizeof bytes, f);
  const bool error = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || error || !player_settings_valid(bytes, count)) return 0;
  std::memcpy(record, bytes, sizeof *record);
  return 1;
}

int player_settings_get_profile_slot(const char* utf8_path, uint32_t slot, PlayerProfileSummary* summary) {
  PlayerProfileRecord record;
  if (slot > 1 || !summary || !player_settings_load(utf8_path, &record)) return 0;
  const PlayerSetupBlock& block = record.blocks[profile_slot_block(slot)];
  std::memset(summary, 0, sizeof *summary);
  std::memcpy(summary->name, block.name, sizeof summary->name);
  summary->car = block.car;
  // The setter clears these two masks for gearbox 0, and they are nonzero in all four presets, so
  // any bit left here means gearbox 1.
  summary->gearbox = (block.controls[2] | block.controls[3]) != 0;
  for (uint8_t row = 0; row < 4; ++row) {
    // Two masks are needed: types A and C both start with 0x0040, but their second masks are
    // 0x4000 and 0x8000. When no row matches, the type stays 0 from the memset.
    if (block.controls[0] == control_presets[row][0] && block.controls[1] == control_presets[row][1]) {
      summary->control_type = row;
      break;
    }
  }
  return 1;
}

int player_settings_set_profile_slot(const char* utf8_path, uint32_t slot, const PlayerProfileSummary* summary) {
  if (slot > 1 || !player_profile_summary_valid(summary)) return 0;
  PlayerProfileRecord record;
  if (!player_settings_load(utf8_path, &record)) return 0;
  if (record.version < 5) {
    // Version 1 allows only option byte 0, so it takes the default option here. Versions 2 to 4
    // keep theirs, as their largest values (1, 3 and 7) fit version 5's limit of 11.
    if (record.version == 1) record.options = kProfileOptSpeedUnit;
    record.version = 5;
  }
  PlayerSetupBlock& block = record.blocks[profile_slot_block(slot)];
  std::memcpy(block.controls, control_presets[summary->control_type], sizeof block.controls);
  // Comes after the preset is copied, which would otherwise bring both masks back.
  if (summary->gearbox == 0) block.controls[2] = block.controls[3] = 0;
  // Spaces first, so a shorter name leaves no letters of the old one behind.
  std::memset(block.name, ' ', sizeof block.name);
  for (size_t i = 0; i < sizeof block.name && summary->name[i]; ++i) block.name[i] = summary->name[i];
  block.car = summary->car;
  block.zero = 0;
  seal(&record);
  return player_data_write_atomic(utf8_path, &record, sizeof record);
}

int player_music_state_path(const char* player_path, char* out, size_t capacity) {
  if (!player_path || !out || capacity == 0) return 0;
  size_t folder = 0;  // length of the folder part, its final separator included
  for (size_t i = 0; player_path[i]; ++i) {
    // Accepts both separators. For "saves/player.dat" the folder is 6 bytes and the result
    // "saves/music-state.dat"; without a separator it is the bare file name.
    if (player_path[i] == '/' || player_path[i] == '\\') folder = i + 1;
  }
  // The size of the name includes its terminator: a 6-byte folder needs a capacity of 22.
  if (folder > kMusicFolderMax || folder + sizeof kMusicStateName > capacity) return 0;
  std::memcpy(out, player_path, folder);
  std::memcpy(out + folder, kMusicStateName, sizeof kMusicStateName);
  return 1;
}
