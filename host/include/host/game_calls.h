// The routines of the running core and its edition features that the host's data files call.
// The core and the edition features define them; host tests link a double.
#pragma once
#include <cstddef>
#include <cstdint>

#include "edition/player_records.h"

struct StaticCore;

// Clears the pending flag of a finished time-trial run; 0 when none is pending.
int core_ack_time_trial_result(StaticCore* core);

// The 96-byte music player record of the current playlists; 0 when `capacity` is below 96.
int music_record_write(StaticCore* core, uint8_t* out, size_t capacity);
// Applies a music player record; 1 only for exactly 96 valid bytes, nothing changed otherwise.
int music_record_read(StaticCore* core, const uint8_t* data, size_t size);
// Seeds the playlists unless they are already initialised.
void music_playlists_seed(StaticCore* core, uint32_t seed);

// The 96-byte profile record of the current set-ups and options; 0 when `capacity` is below 96.
int profile_record_write(StaticCore* core, uint8_t* out, size_t capacity);
// Captures the live set-up first; 0 without writing unless a menu is open over staged set-ups.
int profile_capture_and_write(StaticCore* core, uint8_t* out, size_t capacity);
// Applies a profile record; 1 only for exactly 96 bytes valid for their version.
int profile_record_read(StaticCore* core, const uint8_t* data, size_t size);
// Summary of profile slot 0 (Career and Rally) or 1 (Time Trial) of the running game.
int profile_slot_summary(StaticCore* core, uint32_t slot, PlayerProfileSummary* out);
// Validates and applies a summary to the slot's staged set-up; 0 and nothing changed when invalid.
int profile_slot_apply(StaticCore* core, uint32_t slot, const PlayerProfileSummary* summary);
