// The checks of the two player records, with the first failed rule as the reason, and what can
// be read of a profile file that its check refused.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/player_files.h"

namespace {

// Largest option byte of versions 1-5; from version 6 on, a bit mask.
constexpr uint8_t kOptionLimit[6] = {0, 0, 1, 3, 7, 11};
// Version 6 allows bits 0 to 4, version 7 adds bit 5 and version 8 adds bit 6. Entries 0 to 5 are
// fillers, because options_suit uses the limits for those versions.
constexpr uint8_t kOptionMask[9] = {0, 0, 0, 0, 0, 0, 0x1F, 0x3F, 0x7F};

// Writes the reason (when asked for) and refuses.
int refuse(char* reason, size_t capacity, const char* format, ...) {
  // Returns 0 in each case, so a check can refuse and give its text in one return statement. The
  // text is cut to the capacity and still terminated.
  if (reason && capacity) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, capacity, format, args);
    va_end(args);
  }
  return 0;
}

// Empties the reason, so text from an earlier refusal does not outlive a success.
int accept(char* reason, size_t capacity) {
  if (reason && capacity) reason[0] = 0;
  return 1;
}

// The version indexes the tables, so callers must have checked that it is 1 to 8. Option 0x20 is
// refused for version 6 (mask 0x1F) and passes the mask for version 7 (0x3F). From version 6 on,
// the music mode bits may not all be set together.
int options_suit(uint32_t version, uint8_t options) {
  if (version <= 5) return options <= kOptionLimit[version];
  return (options & ~kOptionMask[version]) == 0 && (options & kProfileOptMusicModeMask) != kProfileOptMusicModeMask;
}

// The first rule of both records: 96 bytes that begin with the magic.
int begins_well(const void* data, size_t size, const char* magic, char* reason, size_t capacity) {
  // Null data is reported as 0 bytes. player_settings_load reads up to 97 bytes, so a file that is
  // too long arrives here as 97 and is refused.
  if (!data || size != kPlayerRecordSize)
    return refuse(reason, capacity, "the record is %zu bytes, not 96", data ? size : 0);
  if (std::memcmp(data, magic, 4) != 0) return refuse(reason, capacity, "it does not begin with %s", magic);
  return 1;
}

int size_field_ok(uint32_t size, char* reason, size_t capacity) {
  return size == kPlayerRecordSize || refuse(reason, capacity, "its size field %u is not 96", static_cast<unsigned>(size));
}

int zero_bytes(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i]) return 0;
  }
  return 1;
}

}  // namespace

// Tests the rules in order, and the first one broken gives the reason. The version comes before
// the options because it picks their limit, and the set-ups are looked at only once the hash
// matches.
int player_settings_check(const void* data, size_t size, char* reason, size_t capacity) {
  if (!begins_well(data, size, "VXPS", reason, capacity)) return 0;
  PlayerProfileRecord r;
  // Works on a copy, since the caller's bytes need not be aligned for the record type.
  std::memcpy(&r, data, sizeof r);
  if (r.version < 1 || r.version > kProfileRecordVersion)
    return refuse(reason, capacity, "its version %u is not 1 to 8", static_cast<unsigned>(r.version));
  if (!size_field_ok(r.size, reason, capacity)) return 0;
  if (r.player_count > 1) return refuse(reason, capacity, "its player count %u is not 0 or 1", r.player_count);
  if (!options_suit(r.version, r.options))
    return refuse(reason, capacity, "its option bits 0x%02X do not suit version %u", r.options,
                  static_cast<unsigned>(r.version));
  if (r.hash != player_record_hash(&r)) return refuse(reason, capacity, "its hash does not match its bytes");
  for (uint32_t i = 0; i < 3; ++i) {
    const PlayerSetupBlock& block = r.blocks[i];
    if (block.car > 3) return refuse(reason, capacity, "set-up %u has car %u, not 0 to 3", i, block.car);
    if (block.zero != 0) return refuse(reason, capacity, "set-up %u has %u after its car, not 0", i, block.zero);
  }
  return accept(reason, capacity);
}

int player_settings_valid(const void* data, size_t size) { return player_settings_check(data, size, nullptr, 0); }

// Follows the same order as the settings check, but accepts a single version and also requires the
// reserved bytes to be zero.
int music_state_check(const void* data, size_t size, char* reason, size_t capacity) {
  if (!begins_well(data, size, "VXMS", reason, capacity)) return 0;
  MusicPlayerRecord r;
  std::memcpy(&r, data, sizeof r);
  if (r.version != kMusicRecordVersion)
    return refuse(reason, capacity, "its version %u is not 1", static_cast<unsigned>(r.version));
  if (!size_field_ok(r.size, reason, capacity)) return 0;
  if (r.hash != player_record_hash(&r)) return refuse(reason, capacity, "its hash does not match its bytes");
  if (r.cycle_position >= kMusicLaneSongs)
    return refuse(reason, capacity, "its cycle position %u is not 0 to 10", r.cycle_position);
  if (!zero_bytes(r.zero_17, sizeof r.zero_17) || !zero_bytes(r.zero_74, sizeof r.zero_74))
    return refuse(reason, capacity, "a reserved byte is not zero");
  for (uint32_t i = 0; i < 3; ++i) {
    const MusicLane& lane = r.lanes[i];
    // The playlist, its position, its last track and its state are judged together, as each may be
    // in range while the combination is not. The reason numbers playlists from 0.
    if (lane.zero != 0 || !music_lane_valid(lane.playlist, lane.position, lane.last_track, music_lane_state(&lane)))
      return refuse(reason, capacity, "playlist %u is not a valid playlist", i);
  }
  return accept(reason, capacity);
}

int music_state_valid(const void* data, size_t size) { return music_state_check(data, size, nullptr, 0); }

void player_settings_salvage(const uint8_t* bytes, size_t count, PlayerProfileRecord* out) {
  if (!out) return;
  // Starts from a complete default record, so whatever cannot be recovered already has a usable
  // value. That is also the whole result when the magic is wrong or fewer than 16 bytes exist.
  player_settings_default(out);
  if (!bytes || count < 16 || std::memcmp(bytes, "VXPS", 4) != 0) return;
  // Zeroed first, so the part a short file lacks does not hold stray bytes.
  PlayerProfileRecord file = {};
  std::memcpy(&file, bytes, count < sizeof file ? count : sizeof file);
  for (uint32_t i = 0; i < 3; ++i) {
    const size_t end = offsetof(PlayerProfileRecord, blocks) + (i + 1) * sizeof(PlayerSetupBlock);
    // A block counts only if the file reaches its end: a file cut inside the second block can give
    // back only the first. The old hash is not consulted, since a damaged file may well fail it.
    if (count >= end && player_setup_block_valid(file.blocks[i])) out->blocks[i] = file.blocks[i];
  }
  // The player count and option bits only with a version they suit; else the defaults'.
  PlayerProfileRecord kept = *out;
  // Version, player count and options are taken together or not at all, because an option byte is
  // valid only for its own version.
  if (count >= kPlayerRecordSize && file.version >= 1 && file.version <= kProfileRecordVersion &&
      file.player_count <= 1 && options_suit(file.version, file.options)) {
    kept.version = file.version;
    kept.player_count = file.player_count;
    kept.options = file.options;
  }
  // Recomputed last, as the recovered blocks and fields no longer match the hash of the defaults.
  kept.hash = player_record_hash(&kept);
  *out = kept;
}
