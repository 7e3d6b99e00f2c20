// Fields of the EditionState that the core, the bridge and the surfaces read directly, by their
// StaticCore offsets (the typed records are in edition/edition_layout.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/static_core.h"

constexpr size_t kGameMenuFlag = 0x7332C;       // u8: the game's own menu is on screen
constexpr size_t kCenterScreen = 0x7332E;       // u8: the CenterScreen option is in force
constexpr size_t kEditionMenuActive = 0x73320;  // u8: an edition menu is open
constexpr size_t kNativeRaceSong = 0x73335;     // u8: song 5, 4, 3 or 2 of the last race pick, 0 imported
constexpr size_t kTimeTrialActive = 0x73438;    // u8 tt_active: a time trial is running
constexpr size_t kRivalsRaceFlag = 0x7595C;     // u8: the extra rivals' race flag
constexpr size_t kMenuRedrawRequest = 0x73323;  // u8: the edition menu redraws its screen
constexpr size_t kMuteOption = 0x7332A;         // u8: the MUTE setting
constexpr size_t kGameMusicSource = 0x73330;    // u8: 0 the game's own music, 1 VX2, 2 VX3
constexpr size_t kRaceMusicFlag = 0x73332;      // u8: race, results or finish music plays
constexpr size_t kMusicPlayerRow = 0x73589;     // u8: selected music-player row 0-19
constexpr size_t kMusicPlayerState = 0x7358A;   // u8: 0 off, 1 playing, 2 stopped
constexpr size_t kTimeTrialFinished = 0x73449;  // u8 tt_finished: a finished run is held
constexpr size_t kTimeTrialPending = 0x7344A;   // u8 tt_pending: it awaits acknowledgement
constexpr size_t kTimeTrialResultAt = 0x734CC;  // TimeTrialResult tt_result, 168 bytes

#define EDITION_MENU_FIELD(constant, field) \
  static_assert((constant) == offsetof(StaticCore, edition_menu) + offsetof(EditionMenuState, field), #field)
EDITION_MENU_FIELD(kGameMenuFlag, game_menu);
EDITION_MENU_FIELD(kCenterScreen, center_screen);
EDITION_MENU_FIELD(kEditionMenuActive, menu_open);
EDITION_MENU_FIELD(kNativeRaceSong, native_race_song);
EDITION_MENU_FIELD(kTimeTrialActive, tt_active);
EDITION_MENU_FIELD(kMenuRedrawRequest, redraw);
EDITION_MENU_FIELD(kMuteOption, mute);
EDITION_MENU_FIELD(kGameMusicSource, game_music_source);
EDITION_MENU_FIELD(kRaceMusicFlag, race_music);
EDITION_MENU_FIELD(kTimeTrialFinished, tt_finished);
EDITION_MENU_FIELD(kTimeTrialPending, tt_pending);
EDITION_MENU_FIELD(kTimeTrialResultAt, tt_result);
#undef EDITION_MENU_FIELD
static_assert(kRivalsRaceFlag == offsetof(StaticCore, edition_rivals) + offsetof(RivalState, race_flag));
static_assert(kMusicPlayerRow == offsetof(StaticCore, edition_race) + offsetof(EditionRaceState, music_player_row));
static_assert(kMusicPlayerState == offsetof(StaticCore, edition_race) + offsetof(EditionRaceState, music_player_state));

inline uint8_t edition_byte(const StaticCore* core, size_t offset) {
  return reinterpret_cast<const uint8_t*>(core)[offset];
}
inline int edition_menu_open(const StaticCore* core) { return core->edition_menu.menu_open != 0; }
inline int edition_time_trial_active(const StaticCore* core) { return core->edition_menu.tt_active != 0; }
inline uint8_t edition_native_race_song(const StaticCore* core) { return core->edition_menu.native_race_song; }
inline int edition_game_menu_active(const StaticCore* core) { return core->edition_menu.game_menu != 0; }
inline int edition_center_screen(const StaticCore* core) { return core->edition_menu.center_screen != 0; }
inline int edition_race_flag(const StaticCore* core) { return core->edition_rivals.race_flag != 0; }
