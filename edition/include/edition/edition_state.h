// Fields of the EditionState that the core reads directly, by their StaticCore offsets.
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

inline uint8_t edition_byte(const StaticCore* core, size_t offset) {
  return reinterpret_cast<const uint8_t*>(core)[offset];
}
inline int edition_menu_open(const StaticCore* core) { return edition_byte(core, kEditionMenuActive) != 0; }
inline int edition_time_trial_active(const StaticCore* core) { return edition_byte(core, kTimeTrialActive) != 0; }
inline uint8_t edition_native_race_song(const StaticCore* core) { return edition_byte(core, kNativeRaceSong); }
inline int edition_game_menu_active(const StaticCore* core) { return edition_byte(core, kGameMenuFlag) != 0; }
inline int edition_center_screen(const StaticCore* core) { return edition_byte(core, kCenterScreen) != 0; }
inline int edition_race_flag(const StaticCore* core) { return edition_byte(core, kRivalsRaceFlag) != 0; }
