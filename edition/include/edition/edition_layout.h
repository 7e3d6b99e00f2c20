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
static_assert(offsetof(OverlaySpriteRecord, depth) == 4 && offsetof(OverlaySpriteRecord, tile) == 8);
static_assert(offsetof(OverlaySpriteRecord, size) == 10 && offsetof(OverlaySpriteRecord, tile_bank) == 11);
static_assert(offsetof(OverlaySpriteRecord, palette) == 12 && offsetof(OverlaySpriteRecord, priority) == 13);
static_assert(offsetof(OverlaySpriteRecord, hflip) == 14 && offsetof(OverlaySpriteRecord, vflip) == 15);
static_assert(offsetof(OverlaySpriteRecord, colour_math) == 16 && offsetof(OverlaySpriteRecord, car) == 17);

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
static_assert(offsetof(SpriteListSlot, count) == 5120 && offsetof(SpriteListSlot, key) == 5122);
static_assert(offsetof(SpriteListSlot, view_counts) == 5124 && offsetof(SpriteListSlot, starts) == 5128);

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
static_assert(offsetof(RivalRecord, speed) == 20 && offsetof(RivalRecord, top_speed) == 28);
static_assert(offsetof(RivalRecord, lateral) == 30 && offsetof(RivalRecord, push) == 34);
static_assert(offsetof(RivalRecord, lower_bound) == 38 && offsetof(RivalRecord, word_1e8e) == 40);
static_assert(offsetof(RivalRecord, finish_place) == 42 && offsetof(RivalRecord, flags) == 46);
static_assert(offsetof(RivalRecord, laps) == 48 && offsetof(RivalRecord, state) == 50);
static_assert(offsetof(RivalRecord, car) == 52 && offsetof(RivalRecord, model) == 53);
static_assert(offsetof(RivalRecord, byte_1ebf) == 55 && offsetof(RivalRecord, in_pits) == 57);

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

#define CUE_AT(field, at) static_assert(offsetof(MenuCueState, field) == (at) - kMenuCueStateAt, #field)
CUE_AT(enabled, 0x732B1); CUE_AT(last_menu_value, 0x732B2); CUE_AT(state, 0x732B3);
CUE_AT(queued_moves, 0x732B5); CUE_AT(accept_note, 0x732B6); CUE_AT(counters_b7, 0x732B7);
CUE_AT(reserved_f0, 0x732F0); CUE_AT(installed_again, 0x732F1); CUE_AT(time1, 0x732F8);
CUE_AT(time2, 0x73300); CUE_AT(counters_308, 0x73308);
#undef CUE_AT

#define MENU_AT(field, at) static_assert(offsetof(EditionMenuState, field) == (at) - kEditionMenuStateAt, #field)
MENU_AT(menu_kind, 0x73321); MENU_AT(cursor, 0x73322); MENU_AT(redraw, 0x73323);
MENU_AT(reopen_pending, 0x73324); MENU_AT(pending_kind, 0x73325); MENU_AT(pending_cursor, 0x73326);
MENU_AT(input_lock, 0x73327); MENU_AT(staging_initialised, 0x73328); MENU_AT(speed_unit, 0x73329);
MENU_AT(mute, 0x7332A); MENU_AT(game_menu, 0x7332C); MENU_AT(bottom_hidden, 0x7332D);
MENU_AT(center_screen, 0x7332E); MENU_AT(menu_music_source, 0x7332F); MENU_AT(game_music_source, 0x73330);
MENU_AT(previous_r, 0x73331); MENU_AT(race_music, 0x73332); MENU_AT(career_music_mode, 0x73333);
MENU_AT(cycle_position, 0x73334); MENU_AT(native_race_song, 0x73335); MENU_AT(playlists, 0x7333C);
MENU_AT(lane_positions, 0x7335D); MENU_AT(last_tracks, 0x73360); MENU_AT(playlists_initialised, 0x73363);
MENU_AT(lane_states, 0x73368); MENU_AT(rally_start_deadline, 0x73374); MENU_AT(rally_start_wait, 0x73378);
MENU_AT(rally_release_seen, 0x7337A); MENU_AT(tt_swapped, 0x7337B); MENU_AT(apply_pending, 0x7337C);
MENU_AT(slot_updates, 0x7337D); MENU_AT(pending_slot, 0x7337E); MENU_AT(career, 0x733B2);
MENU_AT(time_trial, 0x733E6); MENU_AT(saved_players, 0x73400); MENU_AT(saved_race_1f06, 0x73402);
MENU_AT(saved_race_1f08, 0x73404); MENU_AT(draw_count, 0x73408); MENU_AT(move_count, 0x73410);
MENU_AT(confirm_count, 0x73418); MENU_AT(rally_active, 0x73420); MENU_AT(rally_started, 0x73421);
MENU_AT(rally_race_index, 0x73422); MENU_AT(rally_race_done, 0x73423); MENU_AT(rally_tracks, 0x73424);
MENU_AT(rally_rng_state, 0x7342C); MENU_AT(rally_count, 0x73430); MENU_AT(tt_active, 0x73438);
MENU_AT(tt_track, 0x73439); MENU_AT(selected_country, 0x7343A); MENU_AT(selected_track, 0x7343B);
MENU_AT(leaderboard_track, 0x7343C); MENU_AT(tt_run_finished, 0x7343D); MENU_AT(tt_laps_done, 0x7343E);
MENU_AT(tt_lap_count, 0x7343F); MENU_AT(tt_lap_start, 0x73440); MENU_AT(tt_last_frame, 0x73442);
MENU_AT(tt_s1_frame, 0x73444); MENU_AT(tt_s2_frame, 0x73446); MENU_AT(tt_split_flags, 0x73448);
MENU_AT(tt_finished, 0x73449); MENU_AT(tt_pending, 0x7344A); MENU_AT(leaderboard_car, 0x7344B);
MENU_AT(tt_lap_times, 0x7344C); MENU_AT(tt_s1_times, 0x7346C); MENU_AT(tt_s2_times, 0x7348C);
MENU_AT(tt_s3_times, 0x734AC); MENU_AT(tt_result, 0x734CC); MENU_AT(reserved_574, 0x73574);
#undef MENU_AT
static_assert(offsetof(EditionMenuState, pending_slot) + sizeof(PlayerSetupBlock) == 0x73398 - kEditionMenuStateAt);
static_assert(offsetof(EditionMenuState, career) + sizeof(PlayerSetupBlock) == 0x733CC - kEditionMenuStateAt);

#define RACE_AT(field, at) static_assert(offsetof(EditionRaceState, field) == (at) - kEditionRaceStateAt, #field)
RACE_AT(music_player_row, 0x73589); RACE_AT(music_player_state, 0x7358A); RACE_AT(race_prepared, 0x7358B);
RACE_AT(retry_count, 0x7358C); RACE_AT(retry_state, 0x7358D); RACE_AT(retry_cursor, 0x7358E);
RACE_AT(retry_release_seen, 0x7358F); RACE_AT(retry_race, 0x73590); RACE_AT(retry_mode, 0x73591);
RACE_AT(retry_standings_saved, 0x73592); RACE_AT(standings_armed, 0x73593); RACE_AT(retry_saved_points, 0x73594);
RACE_AT(retry_prev_pad, 0x735A8); RACE_AT(password_rng_state, 0x735AC); RACE_AT(career_check_armed, 0x735B0);
RACE_AT(password_show_armed, 0x735B1); RACE_AT(password_entry_state, 0x735B2);
RACE_AT(password_chosen_checkpoint, 0x735B3); RACE_AT(password_wrong, 0x735B4);
RACE_AT(career_start_race, 0x735B5); RACE_AT(career_start_skill, 0x735B6); RACE_AT(standings_order, 0x735B7);
RACE_AT(standings_laps, 0x735CB); RACE_AT(standings_checkpoint_index, 0x735E0);
RACE_AT(standings_last_frame, 0x73608); RACE_AT(standings_checkpoints, 0x7360C);
RACE_AT(standings_lap_times, 0x7527C);
#undef RACE_AT

#define FONT_AT(field, at) static_assert(offsetof(OverlayFont, field) == (at) - kOverlayFontAt, #field)
FONT_AT(tiles, 0x752D0); FONT_AT(palette, 0x758D0);
#undef FONT_AT

#define RIVAL_AT(field, at) static_assert(offsetof(RivalState, field) == (at) - kRivalStateAt, #field)
RIVAL_AT(setups, 0x758F8); RIVAL_AT(setup_passes, 0x758FC); RIVAL_AT(sprite_records, 0x75900);
RIVAL_AT(pieces_dropped, 0x75950); RIVAL_AT(shadow_checks, 0x75954); RIVAL_AT(shadow_mismatches, 0x75958);
RIVAL_AT(race_flag, 0x7595C); RIVAL_AT(reserved_95d, 0x7595D); RIVAL_AT(models, 0x7595E);
RIVAL_AT(visible, 0x75962); RIVAL_AT(sorted, 0x7598A); RIVAL_AT(car_drawn, 0x759B2);
RIVAL_AT(last_slot, 0x759B4); RIVAL_AT(slot1_choice_saved, 0x759B5); RIVAL_AT(saved_1f06, 0x759B6);
RIVAL_AT(saved_1f04, 0x759B8); RIVAL_AT(saved_slot1_choice, 0x759BA); RIVAL_AT(rivals, 0x759BC);
RIVAL_AT(shadow, 0x75A34); RIVAL_AT(sprite_tiles, 0x75A70); RIVAL_AT(palettes, 0x79A70);
RIVAL_AT(reserved_9d30, 0x79D30); RIVAL_AT(cached_lists, 0x79E70); RIVAL_AT(live_list, 0x7EEA0);
RIVAL_AT(reserved_802ac, 0x802AC);
#undef RIVAL_AT
static_assert(offsetof(RivalState, rivals) + sizeof(RivalRecord) == 0x759F8 - kRivalStateAt);
static_assert(offsetof(RivalState, live_list) + offsetof(SpriteListSlot, count) == 0x802A0 - kRivalStateAt);

#define FPS_AT(field, at) static_assert(offsetof(FpsRemainderBlock, field) == (at), #field)
FPS_AT(scale_a_count, 0x010); FPS_AT(scale_a_sum_in, 0x030); FPS_AT(scale_a_sum_out, 0x050);
FPS_AT(for_car, 0x070); FPS_AT(speed_change, 0x080); FPS_AT(change_for_car, 0x090);
FPS_AT(captured_speed, 0x0A0); FPS_AT(captured_flag, 0x0B0); FPS_AT(speed_change_count, 0x0C0);
FPS_AT(ramp_step, 0x0E0); FPS_AT(loop_step, 0x130); FPS_AT(ramp_count, 0x180);
FPS_AT(ramp_step_count, 0x1D0); FPS_AT(loop_step_count, 0x270); FPS_AT(lateral, 0x310);
FPS_AT(for_car_b, 0x320); FPS_AT(p1280_slot, 0x330); FPS_AT(step_values, 0x340); FPS_AT(p600, 0x350);
FPS_AT(p1280, 0x360); FPS_AT(scaled_127, 0x370); FPS_AT(scale_unsigned, 0x380); FPS_AT(decrement, 0x390);
FPS_AT(scale_signed, 0x39C); FPS_AT(once_per_loop, 0x3AC);
#undef FPS_AT
