// Player profile options that change the picture.
#pragma once
#include <cstdint>

#include <cstddef>

#include "core/static_core.h"
#include "edition/player_records.h"

// 1 when lines 108-223 are blanked instead of rendered (bottom screen hidden in a race).
int profile_bottom_blank_active(const StaticCore* core);
// 1 when the converted picture shows the upper race view centred.
int profile_center_view_active(const StaticCore* core);
// Byte `offset` (0-151) of the game's racer-name list, with the edition's racer names.
uint8_t racer_name_rom_byte(uint32_t offset);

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
