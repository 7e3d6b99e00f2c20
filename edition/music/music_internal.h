// The music player's own routines, shared by its files.
#pragma once
#include <cstdint>

#include "core/static_core.h"
#include "edition/player_records.h"

constexpr uint8_t kLaneSongs = kMusicLaneSongs;  // race songs 0-10; a lane position of 11 is used up

// Sets up the three lanes from the retired-instruction counter unless they are initialised.
void music_playlists_init(StaticCore* core);
// A new order of lane n's race songs (its first never the lane's last track), from position 0.
void music_playlist_shuffle(StaticCore* core, uint32_t lane);
// The lane's next race song (shuffling a used-up lane first), noted as its last track.
uint8_t music_lane_next(StaticCore* core, uint32_t lane);
// Source 0 (the game's own), 1 (VX2) or 2 (VX3) replaces the game's music with its track; 0
// after recording the failure when the engine refuses.
int music_select_source(StaticCore* core, uint8_t source, uint32_t track);
// Plays the selected music-player row from its start; 0 after recording the failure.
int music_player_select(StaticCore* core);
