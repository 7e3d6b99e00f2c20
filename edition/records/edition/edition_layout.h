// The edition's state inside StaticCore, typed: the regions at 0x732B0-0x80668 of the record.
//
// Offset    Size     Region
// 0x732B0      112   MenuCueState: the menu sound cue machine
// 0x73320      600   EditionMenuState: menus, options, music, profile staging, rally, time trial
// 0x73578       16   (the leaderboard callback of the core)
// 0x73588    7,492   EditionRaceState: return request, music player, retry, passwords, standings
// 0x752CC    1,572   OverlayFont: the captured overlay font and palette
// 0x758F0   43,456   RivalState: the extra rivals, their sprite tiles and sprite lists
// 0x802B0      944   FpsRemainderBlock: the 60 FPS mode's remainders
//
// The record is a snapshot file format: every field sits at its fixed offset (checked below
// with the StaticCore offsets), unnamed bytes are reserved and stay zero, and everything is zero
// after a reset. A snapshot restores these bytes as stored, so a routine that uses a field as
// an index or a flag bounds it where it uses it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "edition/player_records.h"
#include "edition/time_trial_result.h"

// 20 bytes: one overlay sprite square.
struct OverlaySpriteRecord {
  int16_t x;           // 0  screen column of the left edge
  int16_t y;           // 2  screen line of the top edge
  uint32_t depth;      // 4  smaller is in front
  uint16_t tile;       // 8  7 bits for a tile bank 0-3, 9 bits for VRAM tiles
  uint8_t size;        // 10 16 or 8 pixels, square
  uint8_t tile_bank;   // 11 0-3 a car model's tiles, 0xFF the object tiles in VRAM
  uint8_t palette;     // 12 overlay palette 0-21
  uint8_t priority;    // 13 0-3
  uint8_t hflip;       // 14
  uint8_t vflip;       // 15
  uint8_t colour_math; // 16
  uint8_t car;         // 17 car number
  uint8_t zero[2];     // 18
};
static_assert(sizeof(OverlaySpriteRecord) == 20);
// Every field with its offset: the list the layout checks and the snapshot fuzz targets share.
// The other records' lists below are alike.
#define OVERLAY_SPRITE_FIELDS(X)                                                                            \
  X(x, 0) X(y, 2) X(depth, 4) X(tile, 8) X(size, 10) X(tile_bank, 11) X(palette, 12) X(priority, 13) X(hflip, 14) \
  X(vflip, 15) X(colour_math, 16) X(car, 17) X(zero, 18)
#define SPRITE_AT(field, offset) static_assert(offsetof(OverlaySpriteRecord, field) == (offset), #field);
OVERLAY_SPRITE_FIELDS(SPRITE_AT)
#undef SPRITE_AT

constexpr uint32_t kSpriteListRecords = 256;

// 5,132 bytes: one sprite list.
struct SpriteListSlot {
  OverlaySpriteRecord records[kSpriteListRecords];  // 0
  uint16_t count;                                   // 5120 0-256
  uint16_t key;                                     // 5122 the game's OAM buffer address
  uint16_t view_counts[2];                          // 5124 records made per view
  uint32_t starts;                                  // 5128 times the slot was started
};
static_assert(sizeof(SpriteListSlot) == 5132);
#define SPRITE_LIST_FIELDS(X) X(records, 0) X(count, 5120) X(key, 5122) X(view_counts, 5124) X(starts, 5128)
#define LIST_AT(field, offset) static_assert(offsetof(SpriteListSlot, field) == (offset), #field);
SPRITE_LIST_FIELDS(LIST_AT)
#undef LIST_AT

// 60 bytes: one extra rival (cars 2 and 3) or the shadow checks' scratch copy of the slot-1 car.
struct RivalRecord {
  uint32_t position;         // 0  track position: bits 0-7 fraction, 8-23 distance
  uint32_t motion_runs;      // 4
  uint32_t pit_rejoins;      // 8
  uint32_t refuel_loops;     // 12
  uint32_t bumps;            // 16
  int16_t speed;             // 20
  uint16_t fuel;             // 22 full 0xA7FF
  uint16_t gear;             // 24 0-4
  int16_t engine_output;     // 26
  uint16_t top_speed;        // 28
  int16_t lateral;           // 30 lateral position
  int16_t lateral_velocity;  // 32
  uint16_t push;             // 34 while non-zero the lateral velocity decays
  int16_t upper_bound;       // 36 upper lane bound, 0x1800 at set-up
  int16_t lower_bound;       // 38 lower lane bound, 0xE800 at set-up
  uint16_t word_1e8e;        // 40 the slot-1 word $1E8E after a run
  uint16_t finish_place;     // 42 0xFFFF while racing
  uint16_t pit_lane;         // 44 pit-lane distance counter (bits 0-9)
  uint16_t flags;            // 46 bit 5 out of fuel, bit 7 bumped in this loop
  uint16_t laps;             // 48 0xFFFF before the first crossing
  int16_t state;             // 50 0 racing, negative in the pit-stop sequence
  uint8_t car;               // 52 car number 2 or 3 (1 in the scratch copy)
  uint8_t model;             // 53 car model 0-3
  uint8_t passing_below;     // 54 0/1
  uint8_t byte_1ebf;         // 55 the slot-1 byte $1EBF (0/1)
  uint8_t pit_request;       // 56 bit 0 of $1EF2 of the slot-1 car
  uint8_t in_pits;           // 57 1 while off the track
  uint8_t zero[2];           // 58
};
static_assert(sizeof(RivalRecord) == 60);
#define RIVAL_RECORD_FIELDS(X)                                                                               \
  X(position, 0) X(motion_runs, 4) X(pit_rejoins, 8) X(refuel_loops, 12) X(bumps, 16) X(speed, 20) X(fuel, 22) \
  X(gear, 24) X(engine_output, 26) X(top_speed, 28) X(lateral, 30) X(lateral_velocity, 32) X(push, 34)        \
  X(upper_bound, 36) X(lower_bound, 38) X(word_1e8e, 40) X(finish_place, 42) X(pit_lane, 44) X(flags, 46)     \
  X(laps, 48) X(state, 50) X(car, 52) X(model, 53) X(passing_below, 54) X(byte_1ebf, 55) X(pit_request, 56)  \
  X(in_pits, 57) X(zero, 58)
#define RIVAL_RECORD_AT(field, offset) static_assert(offsetof(RivalRecord, field) == (offset), #field);
RIVAL_RECORD_FIELDS(RIVAL_RECORD_AT)
#undef RIVAL_RECORD_AT

// Region offsets inside StaticCore.
constexpr size_t kMenuCueStateAt = 0x732B0;
constexpr size_t kEditionMenuStateAt = 0x73320;
constexpr size_t kEditionRaceStateAt = 0x73588;
constexpr size_t kOverlayFontAt = 0x752CC;
constexpr size_t kRivalStateAt = 0x758F0;
constexpr size_t kFpsRemainderBlockAt = 0x802B0;

// 112 bytes at 0x732B0: the menu sound cue machine.
struct MenuCueState {
  uint8_t installed;          // 0x732B0 move and accept samples are in the overlay audio RAM
  uint8_t enabled;            // 0x732B1 set at the first entry into the game's menu
  uint8_t last_menu_value;    // 0x732B2 value last seen by cue_request_on_change
  uint8_t state;              // 0x732B3 0-8
  uint8_t reserved_b4;        // 0x732B4
  uint8_t queued_moves;       // 0x732B5 0-255
  uint8_t accept_note;        // 0x732B6 0-16
  uint8_t counters_b7[57];    // 0x732B7 event counters that nothing reads (kept as bytes)
  uint8_t reserved_f0;        // 0x732F0
  uint8_t installed_again;    // 0x732F1 set with `installed`
  uint8_t reserved_f2[6];     // 0x732F2
  uint64_t time1;             // 0x732F8
  uint64_t time2;             // 0x73300
  uint8_t counters_308[24];   // 0x73308 event counters that nothing reads
};

// 600 bytes at 0x73320: edition menus, options, music selection, profile staging, rally and
// time trial.
struct EditionMenuState {
  uint8_t menu_open;                // 0x73320 an edition menu is shown
  uint8_t menu_kind;                // 0x73321 0-16
  uint8_t cursor;                   // 0x73322
  uint8_t redraw;                   // 0x73323 redraw requested
  uint8_t reopen_pending;           // 0x73324 the next menu entry opens the pending kind and cursor
  uint8_t pending_kind;             // 0x73325
  uint8_t pending_cursor;           // 0x73326
  uint8_t input_lock;               // 0x73327 presses ignored until a call sees no button
  uint8_t staging_initialised;      // 0x73328
  uint8_t speed_unit;               // 0x73329 1: the game's speed word $1FB0 is non-zero
  uint8_t mute;                     // 0x7332A the MUTE setting
  uint8_t reserved_2b;              // 0x7332B
  uint8_t game_menu;                // 0x7332C the game's own menu is on screen
  uint8_t bottom_hidden;            // 0x7332D bottom screen hidden (BottomScreen off)
  uint8_t center_screen;            // 0x7332E the CenterScreen option
  uint8_t menu_music_source;        // 0x7332F 0 the game's own, 1 VX2, 2 VX3
  uint8_t game_music_source;        // 0x73330 engine replacing the game's music: 0 none, 1 VX2, 2 VX3
  uint8_t previous_r;               // 0x73331 R of the previous frame
  uint8_t race_music;               // 0x73332 race, results or finish music plays
  uint8_t career_music_mode;        // 0x73333 0 COMPLETE, 1 RANDOM, 2 CLASSIC
  uint8_t cycle_position;           // 0x73334 next race song of the COMPLETE order, 0-10
  uint8_t native_race_song;         // 0x73335 5, 4, 3 or 2; 0 for imported music
  uint8_t reserved_36[6];           // 0x73336
  uint8_t playlists[3][11];         // 0x7333C lanes: career RANDOM, rally, time trial
  uint8_t lane_positions[3];        // 0x7335D 0-11, 11 used up
  uint8_t last_tracks[3];           // 0x73360 0-10 or 0xFF
  uint8_t playlists_initialised;    // 0x73363
  uint8_t reserved_64[4];           // 0x73364
  uint32_t lane_states[3];          // 0x73368 xorshift32 state of each lane
  int32_t rally_start_deadline;     // 0x73374 frame count + 300
  uint16_t rally_start_wait;        // 0x73378 300 while SELECTED TRACKS waits
  uint8_t rally_release_seen;       // 0x7337A
  uint8_t tt_swapped;               // 0x7337B time-trial set-up swapped into the game's player 1
  uint8_t apply_pending;            // 0x7337C staged career set-up goes to work RAM at the next swap
  uint8_t slot_updates;             // 0x7337D bit 0 slot 0, bit 1 slot 1 pending
  PlayerSetupBlock pending_slot[2]; // 0x7337E pending blocks of slots 0 and 1
  PlayerSetupBlock career[2];       // 0x733B2 career players 1 and 2
  PlayerSetupBlock time_trial;      // 0x733E6 time-trial player
  uint16_t saved_players;           // 0x73400 the career's $1F04
  uint16_t saved_race_1f06;         // 0x73402 while the time-trial set-up is swapped in
  uint16_t saved_race_1f08;         // 0x73404
  uint8_t reserved_406[2];          // 0x73406
  uint64_t draw_count;              // 0x73408 menu draws
  uint64_t move_count;              // 0x73410 cursor moves
  uint64_t confirm_count;           // 0x73418 confirm presses
  uint8_t rally_active;             // 0x73420
  uint8_t rally_started;            // 0x73421
  uint8_t rally_race_index;         // 0x73422 0-7
  uint8_t rally_race_done;          // 0x73423
  uint8_t rally_tracks[8];          // 0x73424 race i on track 4i-4i + 3
  uint32_t rally_rng_state;         // 0x7342C written, not read
  uint64_t rally_count;             // 0x73430 rallies started
  uint8_t tt_active;                // 0x73438 a time trial is running
  uint8_t tt_track;                 // 0x73439 0-31
  uint8_t selected_country;         // 0x7343A 0-7
  uint8_t selected_track;           // 0x7343B track within the country 0-3
  uint8_t leaderboard_track;        // 0x7343C 0-31
  uint8_t tt_run_finished;          // 0x7343D cleared when a track is picked, 1 when a run finishes
  uint8_t tt_laps_done;             // 0x7343E
  uint8_t tt_lap_count;             // 0x7343F 1-8, 0 until the game has set it
  uint16_t tt_lap_start;            // 0x73440 frame counter at the start of the lap
  uint16_t tt_last_frame;           // 0x73442 frame counter at the previous split check
  uint16_t tt_s1_frame;             // 0x73444
  uint16_t tt_s2_frame;             // 0x73446
  uint8_t tt_split_flags;           // 0x73448 bit 0 S1, bit 1 S2, bit 6 approaching, bit 7 timed
  uint8_t tt_finished;              // 0x73449 tt_result holds a valid run
  uint8_t tt_pending;               // 0x7344A the run waits for the game host
  uint8_t leaderboard_car;          // 0x7344B car filter 0-3
  uint32_t tt_lap_times[8];         // 0x7344C
  uint32_t tt_s1_times[8];          // 0x7346C
  uint32_t tt_s2_times[8];          // 0x7348C
  uint32_t tt_s3_times[8];          // 0x734AC
  TimeTrialResult tt_result;        // 0x734CC the last run
  uint8_t reserved_574[4];          // 0x73574
};

constexpr uint32_t kStandingsCars = 20;
constexpr uint32_t kStandingsCheckpoints = 91;

// 7,492 bytes at 0x73588: return request, music player, career retry and passwords, standings.
struct EditionRaceState {
  uint8_t menu_return_request;         // 0x73588 consumed by the game's code at 0F:9294
  uint8_t music_player_row;            // 0x73589 0-19
  uint8_t music_player_state;          // 0x7358A 0 off, 1 playing, 2 stopped
  uint8_t race_prepared;               // 0x7358B the race was started from the edition menu
  uint8_t retry_count;                 // 0x7358C continues left
  uint8_t retry_state;                 // 0x7358D 0-5
  uint8_t retry_cursor;                // 0x7358E 0 YES, 1 NO
  uint8_t retry_release_seen;          // 0x7358F
  uint8_t retry_race;                  // 0x73590 low byte of $1F06 when armed
  uint8_t retry_mode;                  // 0x73591 1 when armed in a rally
  uint8_t retry_standings_saved;       // 0x73592
  uint8_t standings_armed;             // 0x73593 both joypads seen released (CURRENT STANDINGS)
  uint8_t retry_saved_points[20];      // 0x73594 $1F4E-$1F61 at the start of the race
  uint16_t retry_prev_pad;             // 0x735A8
  uint8_t reserved_5aa[2];             // 0x735AA
  uint32_t password_rng_state;         // 0x735AC
  uint8_t career_check_armed;          // 0x735B0 (the rally writes it as a word with the next byte)
  uint8_t password_show_armed;         // 0x735B1
  uint8_t password_entry_state;        // 0x735B2 0-2
  uint8_t password_chosen_checkpoint;  // 0x735B3
  uint8_t password_wrong;              // 0x735B4
  uint8_t career_start_race;           // 0x735B5
  uint8_t career_start_skill;          // 0x735B6
  uint8_t standings_order[kStandingsCars];             // 0x735B7 car numbers, leader first
  uint8_t standings_laps[kStandingsCars];              // 0x735CB lap last seen per car
  uint8_t reserved_5df;                                // 0x735DF
  uint16_t standings_checkpoint_index[kStandingsCars]; // 0x735E0
  uint16_t standings_last_frame;                       // 0x73608
  uint8_t reserved_60a[2];                             // 0x7360A
  uint32_t standings_checkpoints[kStandingsCars][kStandingsCheckpoints];  // 0x7360C frame + 1, 0 none
  uint32_t standings_lap_times[kStandingsCars];        // 0x7527C
};

constexpr uint32_t kOverlayFontTiles = 48;

// 1,572 bytes at 0x752CC: the overlay font captured from VRAM.
struct OverlayFont {
  uint8_t captured;                         // 0x752CC
  uint8_t reserved_2cd[3];                  // 0x752CD
  uint8_t tiles[kOverlayFontTiles][32];     // 0x752D0 4 bpp planar
  uint16_t palette[16];                     // 0x758D0 BGR555
};

constexpr uint32_t kSpriteTileBlockSize = 4096;
constexpr uint32_t kOverlayPalettes = 22;
constexpr uint32_t kSpriteListCacheSlots = 4;

// 43,456 bytes at 0x758F0: the extra rivals, their sprite tiles and sprite lists.
struct RivalState {
  uint64_t disabled;                     // 0x758F0 0: rivals enabled (ExtraCPUDrivers on)
  uint32_t setups;                       // 0x758F8 set to 1 by each race set-up
  uint32_t setup_passes;                 // 0x758FC passes of 05:E3CB in a one-player race
  uint32_t sprite_records[20];           // 0x75900 overlay sprite records made per car number
  uint32_t pieces_dropped;               // 0x75950 a list was full
  uint32_t shadow_checks;                // 0x75954
  uint32_t shadow_mismatches;            // 0x75958
  uint8_t race_flag;                     // 0x7595C
  uint8_t reserved_95d;                  // 0x7595D kept across the race reset
  uint8_t models[4];                     // 0x7595E car models of car numbers 0-3
  uint8_t visible[2][20];                // 0x75962 visible-car lists per view
  uint8_t sorted[2][20];                 // 0x7598A sorted sprite slots per view
  uint8_t car_drawn;                     // 0x759B2 car being drawn
  uint8_t reserved_9b3;                  // 0x759B3
  uint8_t last_slot;                     // 0x759B4 last cached slot taken (round robin)
  uint8_t slot1_choice_saved;            // 0x759B5
  uint16_t saved_1f06;                   // 0x759B6 $1F06 at set-up
  uint16_t saved_1f04;                   // 0x759B8 $1F04 at set-up
  uint16_t saved_slot1_choice;           // 0x759BA $1FAC
  RivalRecord rivals[2];                 // 0x759BC cars 2 and 3
  RivalRecord shadow;                    // 0x75A34 scratch of the shadow checks
  uint8_t sprite_tiles[4][kSpriteTileBlockSize];   // 0x75A70 one block per car model (3,936 used)
  uint16_t palettes[kOverlayPalettes][16];         // 0x79A70 overlay palettes 0-21
  uint8_t reserved_9d30[320];                      // 0x79D30
  SpriteListSlot cached_lists[kSpriteListCacheSlots];  // 0x79E70
  SpriteListSlot live_list;                        // 0x7EEA0 (count at 0x802A0)
  uint8_t reserved_802ac[4];                       // 0x802AC
};

// 944 bytes at 0x802B0: the 60 FPS mode's remainders (0-2) and statistics. Slots by car kind:
// 0 slot-0 car, 1 slot-1 car, 2 and 3 the rivals.
struct FpsRemainderBlock {
  uint32_t scale_a[4];            // 0x000 accumulator scaling, by index
  uint64_t scale_a_count[4];      // 0x010 statistics, only written
  uint64_t scale_a_sum_in[4];     // 0x030
  uint64_t scale_a_sum_out[4];    // 0x050
  uint32_t for_car[4];            // 0x070 fps60_scale_for_car, by car kind
  uint32_t speed_change[4];       // 0x080 rescaled speed changes, by index
  uint32_t change_for_car[4];     // 0x090 fps60_scale_change_for_car, by car kind
  uint32_t captured_speed[4];     // 0x0A0 low 16 bits used
  uint32_t captured_flag[4];      // 0x0B0
  uint64_t speed_change_count[4]; // 0x0C0
  uint32_t ramp_step[20];         // 0x0E0 00:A181, by car number
  uint32_t loop_step[20];         // 0x130 00:ACA5 and 00:AE22, by car number
  uint32_t ramp_count[20];        // 0x180 00:A185, by car number
  uint64_t ramp_step_count[20];   // 0x1D0
  uint64_t loop_step_count[20];   // 0x270
  uint32_t lateral[4];            // 0x310 $1EEC/$1EEE scalings
  uint32_t for_car_b[4];          // 0x320 fps60_scale_for_car_b, by car kind
  uint32_t p1280_slot[4];         // 0x330 P1280 of 05:F2EB, by car kind
  uint32_t step_values[4];        // 0x340 fps60_car_step_values, by car kind
  uint32_t p600[4];               // 0x350 P600 of 05:F2EB, by car kind
  uint32_t p1280[4];              // 0x360 P1280 of 05:F2EB, by car kind
  uint32_t scaled_127[4];         // 0x370 00:9176, 00:92CF and the rivals
  uint32_t scale_unsigned[4];     // 0x380 fps60_scale_unsigned, by car number
  uint32_t decrement[3];          // 0x390 00:87F1, 00:B3CA, 00:B3EE
  uint32_t scale_signed[4];       // 0x39C 05:D33C, 05:DBB9 and fps60_scale_signed
  uint32_t once_per_loop;         // 0x3AC flag of 00:870D
};

static_assert(sizeof(MenuCueState) == 112 && sizeof(EditionMenuState) == 600);
static_assert(sizeof(EditionRaceState) == 7492 && sizeof(OverlayFont) == 1572);
static_assert(sizeof(RivalState) == 43456 && sizeof(FpsRemainderBlock) == 944);

#define MENU_CUE_FIELDS(X) \
  X(installed, kMenuCueStateAt) X(enabled, 0x732B1) X(last_menu_value, 0x732B2) X(state, 0x732B3) \
  X(queued_moves, 0x732B5) X(accept_note, 0x732B6) X(counters_b7, 0x732B7) X(reserved_f0, 0x732F0) \
  X(installed_again, 0x732F1) X(time1, 0x732F8) X(time2, 0x73300) X(counters_308, 0x73308)
#define CUE_AT(field, at) static_assert(offsetof(MenuCueState, field) == (at) - kMenuCueStateAt, #field);
MENU_CUE_FIELDS(CUE_AT)
#undef CUE_AT

#define EDITION_MENU_FIELDS(X) \
  X(menu_open, kEditionMenuStateAt) X(menu_kind, 0x73321) X(cursor, 0x73322) X(redraw, 0x73323) \
  X(reopen_pending, 0x73324) X(pending_kind, 0x73325) X(pending_cursor, 0x73326) X(input_lock, 0x73327) \
  X(staging_initialised, 0x73328) X(speed_unit, 0x73329) X(mute, 0x7332A) X(game_menu, 0x7332C) \
  X(bottom_hidden, 0x7332D) X(center_screen, 0x7332E) X(menu_music_source, 0x7332F) \
  X(game_music_source, 0x73330) X(previous_r, 0x73331) X(race_music, 0x73332) X(career_music_mode, 0x73333) \
  X(cycle_position, 0x73334) X(native_race_song, 0x73335) X(playlists, 0x7333C) X(lane_positions, 0x7335D) \
  X(last_tracks, 0x73360) X(playlists_initialised, 0x73363) X(lane_states, 0x73368) \
  X(rally_start_deadline, 0x73374) X(rally_start_wait, 0x73378) X(rally_release_seen, 0x7337A) \
  X(tt_swapped, 0x7337B) X(apply_pending, 0x7337C) X(slot_updates, 0x7337D) X(pending_slot, 0x7337E) \
  X(career, 0x733B2) X(time_trial, 0x733E6) X(saved_players, 0x73400) X(saved_race_1f06, 0x73402) \
  X(saved_race_1f08, 0x73404) X(draw_count, 0x73408) X(move_count, 0x73410) X(confirm_count, 0x73418) \
  X(rally_active, 0x73420) X(rally_started, 0x73421) X(rally_race_index, 0x73422) X(rally_race_done, 0x73423) \
  X(rally_tracks, 0x73424) X(rally_rng_state, 0x7342C) X(rally_count, 0x73430) X(tt_active, 0x73438) \
  X(tt_track, 0x73439) X(selected_country, 0x7343A) X(selected_track, 0x7343B) X(leaderboard_track, 0x7343C) \
  X(tt_run_finished, 0x7343D) X(tt_laps_done, 0x7343E) X(tt_lap_count, 0x7343F) X(tt_lap_start, 0x73440) \
  X(tt_last_frame, 0x73442) X(tt_s1_frame, 0x73444) X(tt_s2_frame, 0x73446) X(tt_split_flags, 0x73448) \
  X(tt_finished, 0x73449) X(tt_pending, 0x7344A) X(leaderboard_car, 0x7344B) X(tt_lap_times, 0x7344C) \
  X(tt_s1_times, 0x7346C) X(tt_s2_times, 0x7348C) X(tt_s3_times, 0x734AC) X(tt_result, 0x734CC) \
  X(reserved_574, 0x73574)
#define MENU_AT(field, at) static_assert(offsetof(EditionMenuState, field) == (at) - kEditionMenuStateAt, #field);
EDITION_MENU_FIELDS(MENU_AT)
#undef MENU_AT
static_assert(offsetof(EditionMenuState, pending_slot) + sizeof(PlayerSetupBlock) == 0x73398 - kEditionMenuStateAt);
static_assert(offsetof(EditionMenuState, career) + sizeof(PlayerSetupBlock) == 0x733CC - kEditionMenuStateAt);

#define EDITION_RACE_FIELDS(X) \
  X(menu_return_request, kEditionRaceStateAt) X(music_player_row, 0x73589) X(music_player_state, 0x7358A) \
  X(race_prepared, 0x7358B) X(retry_count, 0x7358C) X(retry_state, 0x7358D) X(retry_cursor, 0x7358E) \
  X(retry_release_seen, 0x7358F) X(retry_race, 0x73590) X(retry_mode, 0x73591) X(retry_standings_saved, 0x73592) \
  X(standings_armed, 0x73593) X(retry_saved_points, 0x73594) X(retry_prev_pad, 0x735A8) \
  X(password_rng_state, 0x735AC) X(career_check_armed, 0x735B0) X(password_show_armed, 0x735B1) \
  X(password_entry_state, 0x735B2) X(password_chosen_checkpoint, 0x735B3) X(password_wrong, 0x735B4) \
  X(career_start_race, 0x735B5) X(career_start_skill, 0x735B6) X(standings_order, 0x735B7) \
  X(standings_laps, 0x735CB) X(standings_checkpoint_index, 0x735E0) X(standings_last_frame, 0x73608) \
  X(standings_checkpoints, 0x7360C) X(standings_lap_times, 0x7527C)
#define RACE_AT(field, at) static_assert(offsetof(EditionRaceState, field) == (at) - kEditionRaceStateAt, #field);
EDITION_RACE_FIELDS(RACE_AT)
#undef RACE_AT

#define OVERLAY_FONT_FIELDS(X) \
  X(captured, kOverlayFontAt) X(tiles, 0x752D0) X(palette, 0x758D0)
#define FONT_AT(field, at) static_assert(offsetof(OverlayFont, field) == (at) - kOverlayFontAt, #field);
OVERLAY_FONT_FIELDS(FONT_AT)
#undef FONT_AT

#define RIVAL_STATE_FIELDS(X) \
  X(disabled, kRivalStateAt) X(setups, 0x758F8) X(setup_passes, 0x758FC) X(sprite_records, 0x75900) \
  X(pieces_dropped, 0x75950) X(shadow_checks, 0x75954) X(shadow_mismatches, 0x75958) X(race_flag, 0x7595C) \
  X(reserved_95d, 0x7595D) X(models, 0x7595E) X(visible, 0x75962) X(sorted, 0x7598A) X(car_drawn, 0x759B2) \
  X(last_slot, 0x759B4) X(slot1_choice_saved, 0x759B5) X(saved_1f06, 0x759B6) X(saved_1f04, 0x759B8) \
  X(saved_slot1_choice, 0x759BA) X(rivals, 0x759BC) X(shadow, 0x75A34) X(sprite_tiles, 0x75A70) \
  X(palettes, 0x79A70) X(reserved_9d30, 0x79D30) X(cached_lists, 0x79E70) X(live_list, 0x7EEA0) \
  X(reserved_802ac, 0x802AC)
#define RIVAL_AT(field, at) static_assert(offsetof(RivalState, field) == (at) - kRivalStateAt, #field);
RIVAL_STATE_FIELDS(RIVAL_AT)
#undef RIVAL_AT
static_assert(offsetof(RivalState, rivals) + sizeof(RivalRecord) == 0x759F8 - kRivalStateAt);
static_assert(offsetof(RivalState, live_list) + offsetof(SpriteListSlot, count) == 0x802A0 - kRivalStateAt);

#define FPS_REMAINDER_FIELDS(X) \
  X(scale_a, 0x000) X(scale_a_count, 0x010) X(scale_a_sum_in, 0x030) X(scale_a_sum_out, 0x050) X(for_car, 0x070) \
  X(speed_change, 0x080) X(change_for_car, 0x090) X(captured_speed, 0x0A0) X(captured_flag, 0x0B0) \
  X(speed_change_count, 0x0C0) X(ramp_step, 0x0E0) X(loop_step, 0x130) X(ramp_count, 0x180) \
  X(ramp_step_count, 0x1D0) X(loop_step_count, 0x270) X(lateral, 0x310) X(for_car_b, 0x320) X(p1280_slot, 0x330) \
  X(step_values, 0x340) X(p600, 0x350) X(p1280, 0x360) X(scaled_127, 0x370) X(scale_unsigned, 0x380) \
  X(decrement, 0x390) X(scale_signed, 0x39C) X(once_per_loop, 0x3AC)
#define FPS_AT(field, at) static_assert(offsetof(FpsRemainderBlock, field) == (at), #field);
FPS_REMAINDER_FIELDS(FPS_AT)
#undef FPS_AT
