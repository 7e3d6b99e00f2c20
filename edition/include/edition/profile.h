// The player profile: the 96-byte PlayerProfileRecord of player-settings.dat, the staged
// set-ups of the career and time-trial players, the options the launcher sets, the racer names
// and the view tests of the BottomScreen and CenterScreen options.
//
// Files: profile_record.cpp (record, capture, slots), profile_staging.cpp (the set-up swap and
// work-RAM reads), profile_options.cpp (the launcher's options), racer_names.cpp; the view tests
// belong to the edition menus.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/edition_calls.h"
#include "core/static_core.h"
#include "edition/player_records.h"

// ROM file offset of the game's four control presets, 16 bytes each (the first 16 bytes of a
// PlayerSetupBlock).
constexpr uint32_t kControlPresetsRom = 0x6C656;
constexpr uint32_t kControlPresets = 4;

// The 96-byte PlayerProfileRecord of the current set-ups and options (building the default
// staging first when there is none); 0 when `out` is null or `capacity` is below 96.
int profile_record_write(StaticCore* core, uint8_t* out, size_t capacity);
// While an edition menu is open over staged set-ups, captures the live set-up, then writes the
// record; 0 without writing otherwise (the caller then uses profile_record_write).
int profile_capture_and_write(StaticCore* core, uint8_t* out, size_t capacity);
// Validates a record of version 1-8 and applies it; 0 (nothing changed) unless `size` is 96.
int profile_record_read(StaticCore* core, const uint8_t* data, size_t size);
// Summary of profile slot 0 (Career and Rally) or 1 (Time Trial) of the running game.
int profile_slot_summary(StaticCore* core, uint32_t slot, PlayerProfileSummary* out);
// Validates a summary and applies it to the slot's staged set-up; 0 and nothing changed if invalid.
int profile_slot_apply(StaticCore* core, uint32_t slot, const PlayerProfileSummary* summary);

// Puts the career (0) or the time-trial (non-zero) set-up into the game's work RAM, applying a
// pending record and pending slot updates on the way.
void menu_player_setup_swap(StaticCore* core, int time_trial);
// Preset 0-3 whose first two words equal player 0's ($1F76) or player 1's ($1F93) first two
// control words; 4 when none does (and without a core).
int control_preset_index(StaticCore* core, uint32_t player);
// Player 1's name from WRAM $1F86-$1F8D: 'A'-'Z' and '0'-'9' kept, anything else a space;
// always terminated.
void profile_read_player_name(StaticCore* core, char name[9]);

// The launcher's options of the running game. BottomScreen: 1 unless the bottom screen is
// hidden (1 also without a core). CenterScreen: 1 only while the bottom screen is hidden and
// the centre flag is set; setting it needs the bottom screen hidden, and showing the bottom
// screen clears it. ExtraCPUDrivers: 1 while the extra rivals are not disabled.
int profile_get_bottom_screen(const StaticCore* core);
int profile_get_center_screen(const StaticCore* core);
int profile_get_extra_cpus(const StaticCore* core);
void profile_set_bottom_screen(StaticCore* core, int value);
void profile_set_center_screen(StaticCore* core, int value);
void profile_set_extra_cpus(StaticCore* core, int value);

// The edition's racer names: entry 0 "PLAYER 1", entries 1-19 the computer drivers, 8
// characters each ('='-padded), terminated. Any index from 20 on gives entry 0.
const char* racer_name(uint32_t index);

// The view tests. The second view is not drawn: bottom screen hidden with one player.
int profile_bottom_view_hidden(const StaticCore* core);
