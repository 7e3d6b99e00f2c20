// What the core calls in the edition, declared here by the core and defined by the edition's
// features (or the test doubles): the per-instruction hooks and the 60 FPS entries of the step,
// the renderer's and the frame run's calls, the bus's and the DMA's, the snapshot file's engine
// sections. The record layouts they share are in edition/records/.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/cpu.h"
#include "core/static_core.h"
#include "edition/edition_state.h"
#include "edition/game_code.h"
#include "edition/game_ram.h"

// --- The extra rivals (edition/rivals) ----------------------------------------------------------

// Called before every instruction with PB << 16 | PC; may move PC and Y, or fail the core.
void rival_step_hook(StaticCore* core, uint32_t pc);

// 1 when the hook is called at every instruction whatever the state (the recording double of
// the core's tests); 0 for the game's hook.
extern const uint8_t rival_step_hook_always;

// 1 in a one-player race: time trial not active and the game's player count zero.
inline int rival_one_player_race(const StaticCore* core) {
  return !edition_time_trial_active(core) && core->wram[game_ram::kPlayers] == 0 &&
         core->wram[game_ram::kPlayers + 1] == 0;
}

// 1 when rival_step_hook changes nothing at a pc no check names: in a one-player race or with no
// race state to end (unless the hook acts at every pc).
inline int rival_step_hook_idle_unnamed(const StaticCore* core) {
  if (rival_step_hook_always) return 0;
  if (!core->edition_rivals.race_flag && !core->edition_rivals.live_list.count) return 1;
  return rival_one_player_race(core);
}

// 1 when rival_step_hook(core, pc) would change nothing, so the step may leave the call out: at
// a pc no check names, in a one-player race or with no race state to end.
inline int rival_step_hook_idle(const StaticCore* core, uint32_t pc) {
  return !rival_hook_pc_named(pc) && rival_step_hook_idle_unnamed(core);
}

// --- The 60 FPS mode (edition/fps60) -------------------------------------------------------------

// 1 while the mode is in force; 0 for no core (inline: the scheduler asks it at race
// instructions).
inline int fps60_active(const StaticCore* core) { return core && core->fps60_active ? 1 : 0; }

// fps60_reentry_hook_BB_PPPP: performs one instruction of its window itself, or adjusts state
// and returns the result of reentry_shard_BB_PPPP.
#define REENTRY_PAGE_FPS60(bank, page) int fps60_reentry_hook_##bank##_##page(StaticCore* core);
#include "core/surfaces.def"

// 1 when the entries are to be called at every key of their pages whatever it is (the recording
// double of the core's tests); 0 for the edition's entries.
extern const uint8_t fps60_entries_always;

// 0 when the entry of `key`'s page would run the shard at once for it: a key outside M0X0, or
// an M0X0 key whose pc shares its low 16 bits with none of kFps60EntryPcs.
inline int fps60_entry_key(ContextKey key) {
  if (fps60_entries_always) return 1;
  return fps60_entry_pc_key(key);
}

// --- The picture and the frame run (edition/race, edition/profile, edition/music) -------------

// Draws the overlay panels into the finished frame-buffer row `line`.
void overlay_draw_line(StaticCore* core, uint32_t line);
// 1 when overlay_draw_line clears row `line` before it draws: nothing the row held shows.
int overlay_line_cleared(const StaticCore* core, uint32_t line);
// Once after every completed frame, in this order.
void overlay_split_track(StaticCore* core);
void overlay_standings_track(StaticCore* core);
// 1 when lines 108-223 are blanked instead of rendered (bottom screen hidden in a race).
int profile_bottom_blank_active(const StaticCore* core);
// 1 when the converted picture shows the upper race view centred.
int profile_center_view_active(const StaticCore* core);
// Filters joypad word 1 before every frame; the game sees the result.
uint16_t music_pad_filter(StaticCore* core, uint16_t pad);

// --- The bus and DMA (edition/profile, edition/music, edition/rivals) ---------------------------

// Byte `offset` (0-151) of the game's racer-name list, with the edition's racer names; 0 from 152.
uint8_t racer_name_rom_byte(uint32_t offset);
// The game switched its race display on (HDMAEN $7F) while its menu flag was set: clears it.
void cue_mark_race_display(StaticCore* core);
// Called before a general-purpose DMA of 512 or more bytes to OAMDATA, with the source's A1T.
void rival_oam_substitute(StaticCore* core, uint16_t source);

// --- The snapshot file's engine sections (edition/engines; headers in edition/engine_state.h) ---

// Section size: smp_aot_snapshot_size_v4() + 2,080, shared by VX2 and VX3.
size_t vx2_state_size();
// Section size: smp_aot_snapshot_size_v9() + 2,072.
size_t trace_player_state_size();

// Save: 0 unless `size` is exactly the section size (and at most 1,024 values are collected);
// writes the header, then the instance's capture into the rest.
// Load: 0 unless `size` is exactly the section size, the header is valid and its engine time
// keeps to the instance snapshot's clock (engine_time_valid); then restores the instance (its 0
// and message are returned) and takes the engine state from the header.
int vx2_state_save(uint8_t* buffer, size_t size);
int vx2_state_load(const uint8_t* data, size_t size, char* message, size_t capacity);
int vx3_state_save(uint8_t* buffer, size_t size);
int vx3_state_load(const uint8_t* data, size_t size, char* message, size_t capacity);
int trace_player_state_save(uint8_t* buffer, size_t size);
int trace_player_state_load(const uint8_t* data, size_t size, char* message, size_t capacity);
