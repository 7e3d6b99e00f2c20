// Stand-ins for the music player and the menu sound cues until they exist: the game's own
// music plays, R reaches the game, the music player never starts and the cues are silent.
// The music record is kept as the player saved it, so the host's music-state.dat survives: a
// well-formed record read is stored in the playlist fields and written back, and a fresh core
// initialises its playlists as the music player does (or from the host's seed).
#include <cstring>

#include "edition/menu_cues.h"
#include "edition/music_player.h"
#include "edition/player_records.h"
#include "host/player_files.h"

namespace {

constexpr uint32_t kLanes = 3;
constexpr uint8_t kSongs = 11;
constexpr uint8_t kNoTrack = 0xFF;
constexpr uint32_t kLaneSalt = 0x9E3779B9u;
constexpr uint32_t kMusicSalt = 0x56584D55u;  // "VXMU"

int lane_valid(const uint8_t* playlist, uint8_t position, uint8_t last, uint32_t state) {
  uint32_t seen = 0;
  for (uint8_t i = 0; i < kSongs; ++i) {
    if (playlist[i] >= kSongs || (seen >> playlist[i] & 1)) return 0;
    seen |= 1u << playlist[i];
  }
  return position <= kSongs && (last < kSongs || last == kNoTrack) && state != 0;
}

void lane_fresh(EditionMenuState& m, uint32_t lane, uint32_t state) {
  for (uint8_t i = 0; i < kSongs; ++i) m.playlists[lane][i] = i;
  m.lane_positions[lane] = kSongs;
  m.last_tracks[lane] = kNoTrack;
  m.lane_states[lane] = state != 0 ? state : lane + 1;
}

void playlists_fill(StaticCore* core, uint32_t seed, uint32_t salt) {
  EditionMenuState& m = core->edition_menu;
  for (uint32_t i = 0; i < kLanes; ++i) lane_fresh(m, i, seed ^ (kLaneSalt * (i + 1)) ^ salt);
  m.playlists_initialised = 1;
}

int zero_bytes(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i]) return 0;
  }
  return 1;
}

int record_valid(const MusicPlayerRecord& r, size_t size) {
  if (std::memcmp(r.magic, "VXMS", 4) != 0 || r.version != kMusicRecordVersion || r.size != size) return 0;
  if (r.hash != player_record_hash(&r) || r.cycle_position >= kSongs) return 0;
  if (!zero_bytes(r.zero_17, sizeof r.zero_17) || !zero_bytes(r.zero_74, sizeof r.zero_74)) return 0;
  for (const MusicLane& lane : r.lanes) {
    if (lane.zero != 0 || !lane_valid(lane.playlist, lane.position, lane.last_track, music_lane_state(&lane))) return 0;
  }
  return 1;
}

}  // namespace

uint16_t music_pad_filter(StaticCore*, uint16_t pad) { return pad; }
int music_career_pick(StaticCore* core) { return core ? 1 : 0; }
void music_on_menu_song(StaticCore*) {}
void music_rally_shuffle(StaticCore*) {}
void music_player_step(StaticCore*, int) {}
const char* music_track_label(const StaticCore*) { return ""; }

void music_playlists_seed(StaticCore* core, uint32_t seed) {
  if (core && !core->edition_menu.playlists_initialised) playlists_fill(core, seed, 0);
}

int music_record_write(StaticCore* core, uint8_t* out, size_t capacity) {
  if (!core || !out || capacity < kPlayerRecordSize) return 0;
  if (!core->edition_menu.playlists_initialised) playlists_fill(core, static_cast<uint32_t>(core->instructions), kMusicSalt);
  EditionMenuState& m = core->edition_menu;
  MusicPlayerRecord r = {};
  std::memcpy(r.magic, "VXMS", 4);
  r.version = kMusicRecordVersion;
  r.size = kPlayerRecordSize;
  r.cycle_position = static_cast<uint8_t>(m.cycle_position % kSongs);
  for (uint32_t i = 0; i < kLanes; ++i) {
    // A lane that a snapshot left malformed is written fresh, so the file always reads back.
    if (!lane_valid(m.playlists[i], m.lane_positions[i], m.last_tracks[i], m.lane_states[i]))
      lane_fresh(m, i, m.lane_states[i]);
    MusicLane& lane = r.lanes[i];
    std::memcpy(lane.playlist, m.playlists[i], sizeof lane.playlist);
    lane.position = m.lane_positions[i];
    lane.last_track = m.last_tracks[i];
    music_lane_set_state(&lane, m.lane_states[i]);
  }
  r.hash = player_record_hash(&r);
  std::memcpy(out, &r, sizeof r);
  return 1;
}

int music_record_read(StaticCore* core, const uint8_t* data, size_t size) {
  if (!core || !data || size != kPlayerRecordSize) return 0;
  MusicPlayerRecord r;
  std::memcpy(&r, data, sizeof r);
  if (!record_valid(r, size)) return 0;
  EditionMenuState& m = core->edition_menu;
  for (uint32_t i = 0; i < kLanes; ++i) {
    std::memcpy(m.playlists[i], r.lanes[i].playlist, sizeof m.playlists[i]);
    m.lane_positions[i] = r.lanes[i].position;
    m.last_tracks[i] = r.lanes[i].last_track;
    m.lane_states[i] = music_lane_state(&r.lanes[i]);
  }
  m.cycle_position = r.cycle_position;
  m.playlists_initialised = 1;
  return 1;
}

int cue_install(StaticCore* core) { return core ? 1 : 0; }
void cue_request_menu(StaticCore*) {}
void cue_request_on_change(StaticCore*, uint8_t) {}
void cue_request_accept(StaticCore*) {}
void cue_request_finish(StaticCore*) {}
void cue_mark_race_display(StaticCore*) {}
int cue_update(StaticCore*, uint64_t) { return 1; }
