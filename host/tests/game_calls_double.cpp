/*
 * Answers the game's record calls for tests from one music and one profile record held in the
 * shared `game_calls`, using the core argument at most for a null check. Writes copy these records
 * out, reads check and replace them, and the slot calls work on the profile's blocks. Switches in
 * the same object make builds or reads fail, and counters note the calls. The state outlives a
 * test, so `game_calls_reset` must run before each one.
 */
#include "game_calls_double.h"

#include <cstring>

#include "host/game_calls.h"
#include "host/player_files.h"

GameCallsDouble game_calls;

MusicPlayerRecord music_record(uint8_t position) {
  MusicPlayerRecord r = {};
  std::memcpy(r.magic, "VXMS", 4);
  r.version = kMusicRecordVersion;
  r.size = kPlayerRecordSize;
  r.cycle_position = position;
  for (MusicLane& lane : r.lanes) {
    for (uint8_t i = 0; i < 11; ++i) lane.playlist[i] = i;
    // One past the last playlist index, as the loop fills 0 to 10.
    lane.position = 11;
    lane.last_track = 0xFF;
    music_lane_set_state(&lane, 1);
  }
  // Hashed last, over the finished record. A test that edits a field afterwards must hash again or
  // the read refuses it.
  r.hash = player_record_hash(&r);
  return r;
}

// `name` must supply the full width of the field, because the copy does not stop at a terminator.
PlayerProfileRecord named_profile(const char* name) {
  PlayerProfileRecord r;
  player_settings_default(&r);
  std::memcpy(r.blocks[0].name, name, sizeof r.blocks[0].name);
  r.hash = player_record_hash(&r);
  return r;
}

void game_calls_reset() {
  game_calls = {};
  player_settings_default(&game_calls.profile);
  game_calls.music = music_record(0);
}

int music_record_write(StaticCore* core, uint8_t* out, size_t capacity) {
  if (!core || !out || capacity < kPlayerRecordSize || game_calls.builds_fail) return 0;
  std::memcpy(out, &game_calls.music, kPlayerRecordSize);
  return 1;
}

int music_record_read(StaticCore* core, const uint8_t* data, size_t size) {
  // Counted before the checks, so refused reads show up too.
  ++game_calls.music_reads;
  game_calls.last_read_size = size;
  if (!core || game_calls.refuse_reads || size != kPlayerRecordSize) return 0;
  MusicPlayerRecord r;
  std::memcpy(&r, data, sizeof r);
  if (std::memcmp(r.magic, "VXMS", 4) != 0 || player_record_hash(&r) != r.hash) return 0;
  std::memcpy(&game_calls.music, data, kPlayerRecordSize);
  return 1;
}

void music_playlists_seed(StaticCore*, uint32_t seed) {
  ++game_calls.seeds;
  game_calls.seed = seed;
}

int profile_record_write(StaticCore* core, uint8_t* out, size_t capacity) {
  if (!core || !out || capacity < kPlayerRecordSize || game_calls.builds_fail) return 0;
  // Hashed on the way out, because `profile_slot_apply` and tests change the profile without
  // updating its hash.
  game_calls.profile.hash = player_record_hash(&game_calls.profile);
  std::memcpy(out, &game_calls.profile, kPlayerRecordSize);
  return 1;
}

int profile_capture_and_write(StaticCore* core, uint8_t* out, size_t capacity) {
  // A closed capture fails before anything is written, and just the successful captures are
  // counted.
  if (!game_calls.capture_open || !profile_record_write(core, out, capacity)) return 0;
  ++game_calls.captures;
  return 1;
}

int profile_record_read(StaticCore* core, const uint8_t* data, size_t size) {
  ++game_calls.profile_reads;
  game_calls.last_read_size = size;
  if (!core || game_calls.refuse_reads || !player_settings_valid(data, size)) return 0;
  std::memcpy(&game_calls.profile, data, kPlayerRecordSize);
  return 1;
}

int profile_slot_summary(StaticCore* core, uint32_t slot, PlayerProfileSummary* out) {
  if (!core || slot > 1 || !out) return 0;
  const PlayerSetupBlock& block = game_calls.profile.blocks[profile_slot_block(slot)];
  *out = {};
  std::memcpy(out->name, block.name, sizeof out->name);
  out->car = block.car;
  // Nonzero in either of the two control entries reads as gearbox 1.
  out->gearbox = (block.controls[2] | block.controls[3]) != 0;
  return 1;
}

int profile_slot_apply(StaticCore* core, uint32_t slot, const PlayerProfileSummary* summary) {
  if (!core || slot > 1 || !summary || summary->car > 3 || summary->terminator != 0) return 0;
  PlayerSetupBlock& block = game_calls.profile.blocks[profile_slot_block(slot)];
  // Names are padded with spaces, not zeros: "AB" becomes A, B and then spaces. The copy stops at
  // the first zero or at the full width.
  std::memset(block.name, ' ', sizeof block.name);
  for (size_t i = 0; i < sizeof block.name && summary->name[i]; ++i) block.name[i] = summary->name[i];
  block.car = summary->car;
  return 1;
}
