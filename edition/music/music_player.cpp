// The music player: the race song picked at each race start, the menu music cycled with R, the
// MUSIC PLAYER row of the SETTINGS screen, and the playlists behind them. The choice reaches the
// APU bridge through the game-music source and the music-player state and row.
//
// An engine without its data set is skipped rather than failed: its race songs play the game's
// own race song of the same place, its menu music is the game's own, and its music-player rows
// stay silent.
#include "edition/music_player.h"

#include "core/cpu.h"
#include "core/failure.h"
#include "edition/game_ram.h"
#include "edition/music_engines.h"
#include "edition/xorshift.h"
#include "menus/menu_internal.h"
#include "music_internal.h"

namespace {

constexpr uint8_t kRows = 20;
constexpr uint8_t kMusicPlayerItem = 3;  // the MUSIC PLAYER row of SETTINGS
constexpr uint8_t kModeRandom = 1, kModeClassic = 2;
constexpr uint8_t kSourceNone = 0, kSourceVx2 = 1, kSourceVx3 = 2;
constexpr uint8_t kPlayerOff = 0, kPlayerPlaying = 1, kPlayerStopped = 2;
constexpr uint8_t kRallyLane = 1, kTrialLane = 2, kRandomLane = 0;
constexpr uint8_t kFirstRow[3] = {0, 7, 13};
constexpr const char* kMusicFailed = "Imported music transaction failed.";
constexpr const char* kPlayerFailed = "Music Player selection failed.";
constexpr const char* kLocation = "STATIC-MUSIC";

constexpr const char* kLabels[kRows] = {
    "VX TITLE",         "VX FRANKFURT",     "VX BORDEAUX",      "VX HIROSHIMA",          "VX LAS VEGAS",
    "VX QUALIFIED",     "VX ENDING THEME",  "VX2 TITLE",        "VX2 AUCKLAND",          "VX2 AYERS ROCK",
    "VX2 CANTERBURY PLAINS", "VX2 QUALIFIED", "VX2 ENDING THEME", "VX3 TITLE",           "VX3 MAIN THEME 1",
    "VX3 MAIN THEME 2", "VX3 MAIN THEME 3", "VX3 MAIN THEME 4", "VX3 RESULTS",           "VX3 ENDING THEME",
};

int source_available(uint8_t source) {
  if (source == kSourceVx2) return vx2_available();
  if (source == kSourceVx3) return vx3_available();
  return 1;
}

// The engines' instances are the audio of the core that holds them: the rival runner's copy of
// the machine, which holds none, fails instead of preparing a track.
int prepare(const StaticCore* core, uint8_t source, uint32_t track) {
  if (!core->audio_acquired) return 0;
  return source == kSourceVx2 ? vx2_prepare_track(track) : vx3_prepare_track(track);
}

// A menu music source above 2 (a snapshot can hold any byte) reads as the game's own.
uint8_t menu_source(const EditionMenuState& m) { return m.menu_music_source <= kSourceVx3 ? m.menu_music_source : 0; }

// Source 1 or 2 prepares that engine's track; an engine without data selects the game's own.
int select_source(StaticCore* core, uint8_t source, uint32_t track) {
  if (!source_available(source)) source = kSourceNone;
  if (source != kSourceNone && !prepare(core, source, track)) return core_fail(core, kMusicFailed, kLocation);
  core->edition_menu.game_music_source = source;
  return 1;
}

// Plays the selected row from its start; a row of an engine without data stays silent.
int player_select(StaticCore* core) {
  EditionRaceState& r = core->edition_race;
  const uint8_t row = r.music_player_row % kRows;
  int available, ok = 1;
  if (row <= 6) available = trace_player_available();
  else if (row <= 12) available = vx2_available();
  else available = vx3_available();
  if (!available) {
    r.music_player_state = kPlayerStopped;
    return 1;
  }
  if (!core->audio_acquired) ok = 0;  // as prepare
  else if (row <= 6) ok = trace_player_select(row);
  else if (row <= 12) ok = vx2_prepare_track(row - 7u);
  else ok = vx3_prepare_track(row - 13u);
  if (!ok) return core_fail(core, kPlayerFailed, kLocation);
  r.music_player_state = kPlayerPlaying;
  return 1;
}

// The rally lane indexed by the race: entry k, the position after it.
uint8_t rally_song(StaticCore* core) {
  EditionMenuState& m = core->edition_menu;
  const uint8_t k = m.rally_race_index < 8 ? m.rally_race_index : 0;
  if (m.lane_positions[kRallyLane] >= kLaneSongs) music_playlist_shuffle(core, kRallyLane);
  const uint8_t song = m.playlists[kRallyLane][k];
  m.lane_positions[kRallyLane] = static_cast<uint8_t>(k + 1);
  m.last_tracks[kRallyLane] = song;
  return song;
}

uint8_t race_song(StaticCore* core) {
  EditionMenuState& m = core->edition_menu;
  if (m.tt_active) return music_lane_next(core, kTrialLane);
  if (m.rally_active) return rally_song(core);
  if (m.career_music_mode == kModeClassic) return core->wram[game_ram::kRace] & 3;
  if (m.career_music_mode == kModeRandom) return music_lane_next(core, kRandomLane);
  const uint8_t song = m.cycle_position % kLaneSongs;
  m.cycle_position = static_cast<uint8_t>((song + 1) % kLaneSongs);
  return song;
}

// Rows of the R cycle from `source` on: the next source with data (the game's own always has).
uint8_t next_source(uint8_t source) {
  for (uint8_t step = 1; step <= 3; ++step) {
    const uint8_t next = static_cast<uint8_t>((source + step) % 3);
    if (source_available(next)) return next;
  }
  return kSourceNone;
}

}  // namespace

int music_select_source(StaticCore* core, uint8_t source, uint32_t track) {
  return core ? select_source(core, source, track) : 0;
}

int music_player_select(StaticCore* core) { return core ? player_select(core) : 0; }

int music_career_pick(StaticCore* core) {
  if (!core) return 0;
  EditionMenuState& m = core->edition_menu;
  music_playlists_init(core);
  uint8_t song = race_song(core);
  if (song >= kLaneSongs) song = 0;  // a snapshot's playlist byte outside the songs
  m.race_music = 1;
  m.native_race_song = 0;
  if ((song >= 4 && song <= 6 && !vx2_available()) || (song >= 7 && !vx3_available())) song &= 3;
  if (song <= 3) {
    const uint8_t value = static_cast<uint8_t>(5 - song);
    m.native_race_song = value;
    cpu_set_a16(core, static_cast<uint16_t>(value - 1));
    m.game_music_source = kSourceNone;
    return 1;
  }
  const uint8_t source = song <= 6 ? kSourceVx2 : kSourceVx3;
  if (!prepare(core, source, song <= 6 ? song - 3u : song - 6u)) return core_fail(core, kMusicFailed, kLocation);
  m.game_music_source = source;
  return 1;
}

void music_on_menu_song(StaticCore* core) {
  if (!core) return;
  EditionMenuState& m = core->edition_menu;
  if (m.reopen_pending && (m.pending_kind == kMenuResults || m.pending_kind == kMenuTopFive)) {
    m.game_music_source = kSourceNone;
    m.race_music = 1;
    return;
  }
  if (!m.race_music) return;
  m.race_music = 0;
  select_source(core, menu_source(m), 0);
}

void music_rally_shuffle(StaticCore* core) {
  if (!core) return;
  music_playlists_init(core);
  music_playlist_shuffle(core, kRallyLane);
}

void music_player_step(StaticCore* core, int step) {
  if (!core) return;
  EditionRaceState& r = core->edition_race;
  if (step != 0) {
    r.music_player_row = static_cast<uint8_t>(((r.music_player_row % kRows) + step % kRows + kRows) % kRows);
    player_select(core);
    return;
  }
  if (r.music_player_state == kPlayerPlaying) r.music_player_state = kPlayerStopped;
  else player_select(core);
}

const char* music_track_label(const StaticCore* core) {
  return core ? kLabels[core->edition_race.music_player_row % kRows] : kLabels[0];
}

uint16_t music_pad_filter(StaticCore* core, uint16_t pad) {
  if (!core) return pad;
  EditionMenuState& m = core->edition_menu;
  EditionRaceState& r = core->edition_race;
  const bool open = m.menu_open != 0;
  const uint8_t kind = m.menu_kind;
  if (open && kind == kMenuStandings) return pad;
  const uint8_t r_now = (pad & kPadR) ? 1 : 0;
  const bool owned = !(m.race_music && !open);
  const bool preview = open && kind == kMenuSettings && m.cursor == kMusicPlayerItem;
  const bool passed = open && (kind == kMenuCareer || kind == kMenuRally || kind == kMenuTimeTrial || kind == kMenuBoardCar);
  if (preview) {
    if (r.music_player_state == kPlayerOff) {
      if (!player_select(core)) return pad;
      m.redraw = 1;
    }
  } else if (r.music_player_state != kPlayerOff) {
    r.music_player_state = kPlayerOff;
    if (!select_source(core, menu_source(m), 0)) return pad;
  }
  if (!owned || passed) {
    m.previous_r = r_now;
    return pad;
  }
  if ((!open || (kind != kMenuResults && kind != kMenuTopFive)) && r_now && !m.previous_r) {
    const uint8_t source = next_source(menu_source(m));
    m.menu_music_source = source;
    if (select_source(core, source, 0) && preview) {
      r.music_player_row = kFirstRow[source];
      if (player_select(core)) m.redraw = 1;
    }
  }
  m.previous_r = r_now;
  return static_cast<uint16_t>(pad & ~kPadR);
}
