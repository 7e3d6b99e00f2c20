// The three playlists (career RANDOM, rally, time trial) and the music record that keeps them
// between runs.
#include <cstring>

#include "edition/music_player.h"
#include "edition/player_records.h"
#include "edition/xorshift.h"
#include "host/player_files.h"
#include "music_internal.h"

namespace {

// A lane's index selects its playlist, position, last track and generator state together:
// music_player.cpp uses 0 for career RANDOM, 1 for rally and 2 for time trial.
constexpr uint32_t kLanes = 3;
constexpr uint8_t kNoTrack = kMusicNoTrack;
constexpr uint32_t kLaneSalt = 0x9E3779B9u;
constexpr uint32_t kMusicSalt = 0x56584D55u;  // "VXMU"

// The position starts at used up, so the first music_lane_next shuffles before it reads and the
// ascending order is not played. A zero state becomes lane + 1, since xorshift never leaves zero.
void lane_fresh(EditionMenuState& m, uint32_t lane, uint32_t state) {
  for (uint8_t i = 0; i < kLaneSongs; ++i) m.playlists[lane][i] = i;
  m.lane_positions[lane] = kLaneSongs;
  m.last_tracks[lane] = kNoTrack;
  m.lane_states[lane] = state != 0 ? state : lane + 1;
}

void playlists_fill(StaticCore* core, uint32_t seed, uint32_t salt) {
  EditionMenuState& m = core->edition_menu;
  // The multiple of the salt differs per lane, so one seed gives the three lanes different
  // sequences.
  for (uint32_t i = 0; i < kLanes; ++i) lane_fresh(m, i, seed ^ (kLaneSalt * (i + 1)) ^ salt);
  m.playlists_initialised = 1;
}

// One generator step of a lane; a zero state steps as "VXMU".
uint32_t lane_random(EditionMenuState& m, uint32_t lane) {
  if (m.lane_states[lane] == 0) m.lane_states[lane] = kMusicSalt;
  return edition_xorshift32(&m.lane_states[lane]);
}

}  // namespace

void music_playlists_init(StaticCore* core) {
  if (core && !core->edition_menu.playlists_initialised)
    playlists_fill(core, static_cast<uint32_t>(core->instructions), kMusicSalt);
}

// Does nothing once the lanes are initialised, so a seed must come before the first
// music_playlists_init or a successful music_record_read.
void music_playlists_seed(StaticCore* core, uint32_t seed) {
  if (core && !core->edition_menu.playlists_initialised) playlists_fill(core, seed, 0);
}

void music_playlist_shuffle(StaticCore* core, uint32_t lane) {
  if (!core || lane >= kLanes) return;
  EditionMenuState& m = core->edition_menu;
  uint8_t* list = m.playlists[lane];
  for (uint8_t i = 0; i < kLaneSongs; ++i) list[i] = i;
  // Fisher-Yates from index 10 down to 1, ten generator steps in all.
  for (uint32_t i = kLaneSongs - 1; i >= 1; --i) {
    const uint32_t j = lane_random(m, lane) % (i + 1);
    const uint8_t t = list[i];
    list[i] = list[j];
    list[j] = t;
  }
  if (list[0] == m.last_tracks[lane]) {
    // The partner is 1 to 10, never 0, so this swap always moves the last track out of first
    // place.
    const uint32_t j = lane_random(m, lane) % 10 + 1;
    const uint8_t t = list[0];
    list[0] = list[j];
    list[j] = t;
  }
  m.lane_positions[lane] = 0;
}

uint8_t music_lane_next(StaticCore* core, uint32_t lane) {
  if (!core || lane >= kLanes) return 0;
  EditionMenuState& m = core->edition_menu;
  // The shuffle waits until a song is needed; last_tracks still holds the previous pass's final
  // song, which keeps it from playing twice in a row.
  if (m.lane_positions[lane] >= kLaneSongs) music_playlist_shuffle(core, lane);
  const uint8_t song = m.playlists[lane][m.lane_positions[lane]];
  ++m.lane_positions[lane];
  m.last_tracks[lane] = song;
  return song;
}

int music_record_write(StaticCore* core, uint8_t* out, size_t capacity) {
  if (!core || !out || capacity < kPlayerRecordSize) return 0;
  music_playlists_init(core);
  const EditionMenuState& m = core->edition_menu;
  MusicPlayerRecord r = {};
  std::memcpy(r.magic, "VXMS", 4);
  r.version = kMusicRecordVersion;
  r.size = kPlayerRecordSize;
  r.cycle_position = m.cycle_position;
  for (uint32_t i = 0; i < kLanes; ++i) {
    MusicLane& lane = r.lanes[i];
    std::memcpy(lane.playlist, m.playlists[i], sizeof lane.playlist);
    lane.position = m.lane_positions[i];
    lane.last_track = m.last_tracks[i];
    music_lane_set_state(&lane, m.lane_states[i]);
  }
  // Hashed after the other fields are filled in; a later change to them would not be reflected.
  r.hash = player_record_hash(&r);
  std::memcpy(out, &r, sizeof r);
  return 1;
}

int music_record_read(StaticCore* core, const uint8_t* data, size_t size) {
  if (!core || !data || size != kPlayerRecordSize) return 0;
  // Both checks come before the first write to the menu state, so a rejected record leaves the
  // lanes as they were.
  if (!music_state_valid(data, size)) return 0;
  MusicPlayerRecord r;
  std::memcpy(&r, data, sizeof r);
  EditionMenuState& m = core->edition_menu;
  for (uint32_t i = 0; i < kLanes; ++i) {
    std::memcpy(m.playlists[i], r.lanes[i].playlist, sizeof m.playlists[i]);
    m.lane_positions[i] = r.lanes[i].position;
    m.last_tracks[i] = r.lanes[i].last_track;
    m.lane_states[i] = music_lane_state(&r.lanes[i]);
  }
  m.cycle_position = r.cycle_position;
  // Keeps a later init or seed from overwriting the restored lanes.
  m.playlists_initialised = 1;
  return 1;
}
