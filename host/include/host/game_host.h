// GameHost: the one object through which the front end drives a running game (569,704 bytes).
// Created on the ROM loader thread, used afterwards by the UI thread alone.
//
// It owns the StaticCore, the time-trial store and the on-disk state of the two player files:
// for each file the committed image (the 96 bytes known to be on disk; a first byte of zero
// means none), the pending image handed to a running writer thread, the thread, a load-failed
// flag and a UTF-8 path. A writer thread reads only its pending image and its path; both are
// written before it starts and not again until it has been joined.
#pragma once
#include <cstddef>
#include <cstdint>

#include "edition/player_records.h"
#include "host/player_file_status.h"
#include "host/time_trial_store.h"
#include "platform/thread.h"

struct StaticCore;

constexpr uint32_t kHostPathSize = 4096;
constexpr uint32_t kHostMessageSize = 192;

struct GameHost {
  StaticCore* core;                         // 0
  TimeTrialStore time_trials;               // 8
  uint8_t staged_run;                       // 322,744 the core's finished run is in the store, unacknowledged
  uint8_t player_committed[kPlayerRecordSize];  // 322,745
  uint32_t player_load_failed;              // 322,844
  PlatformThread* player_writer;            // 322,848 null when none runs
  PlatformThread* music_writer;             // 322,856
  uint32_t music_load_failed;               // 322,864
  uint8_t music_committed[kPlayerRecordSize];   // 322,868
  uint8_t music_pending[kPlayerRecordSize];     // 322,964
  char music_path[kHostPathSize];           // 323,060 empty until derived
  uint8_t player_pending[kPlayerRecordSize];    // 327,156
  char player_path[kHostPathSize];          // 327,252 recorded when a background write starts
  uint32_t framebuffer[256 * 224];          // 331,348 0xFFRRGGBB, row-major from the top line
  char message[kHostMessageSize];           // 560,724 last failure text
  PlayerFileStatus player_status;           // 560,916 player-settings.dat: load, last save, copy, reason
  PlayerFileStatus music_status;            // 565,308 music-state.dat
};
static_assert(sizeof(GameHost) == 569704);
#define GH_AT(field, offset) static_assert(offsetof(GameHost, field) == (offset), #field)
GH_AT(time_trials, 8); GH_AT(staged_run, 322744); GH_AT(player_committed, 322745);
GH_AT(player_load_failed, 322844); GH_AT(player_writer, 322848); GH_AT(music_writer, 322856);
GH_AT(music_load_failed, 322864); GH_AT(music_committed, 322868); GH_AT(music_pending, 322964);
GH_AT(music_path, 323060); GH_AT(player_pending, 327156); GH_AT(player_path, 327252);
GH_AT(framebuffer, 331348); GH_AT(message, 560724); GH_AT(player_status, 560916);
GH_AT(music_status, 565308);
#undef GH_AT

// 204 bytes: the outcome of host_run_frames, zero-filled at its start. The two flags come from
// the last completed frame (both 0 when none completed); a failure's text goes to `message`.
struct HostRunResult {
  uint8_t completed;      // 0   1 when the last frame of the run completed
  uint8_t renderable;     // 1   the same value
  uint16_t joypad;        // 2   the joypad word given to the run
  uint32_t frame_before;  // 4   the core's frame counter (low 32 bits) before the run
  uint32_t frame_after;   // 8   the frame counter after the run, also after a failure
  char status[192];       // 12  the last completed frame's text, which is empty
};
static_assert(sizeof(HostRunResult) == 204);
static_assert(offsetof(HostRunResult, renderable) == 1 && offsetof(HostRunResult, joypad) == 2);
static_assert(offsetof(HostRunResult, frame_before) == 4 && offsetof(HostRunResult, frame_after) == 8);
static_assert(offsetof(HostRunResult, status) == 12);

// Called by host_run_frames after every completed frame.
typedef void (*frame_callback)(GameHost* host, void* user);

// Where the host's routines live:
//   src/game_host.cpp         this header's routines
//   src/host_player_files.cpp the player files (host/host_player_files.h)
//   src/host_time_trial.cpp   the time-trial store's file (host/host_time_trial.h)
//   src/diagnostic_log.cpp    the static-core log (host/diagnostic_log.h)
// Without a host every routine fails (0), answers 0 or does nothing, except host_last_error and
// host_get_bottom_screen.

// Creates a host from exactly 524,288 bytes: verification, the power-on reset and the first
// picture. On success 1, the host in *out_host and the reason emptied. A wrong size or a null
// argument leaves *out_host untouched; any later failure leaves it null with the reason.
int host_create(GameHost** out_host, const uint8_t* rom, size_t size, char* reason, size_t capacity);
// Joins the writer threads, writes the changed player files at once (each file on its own; a
// file kept at load is not written, nor a record its next load would refuse), destroys the
// core and frees the host. 1 when nothing was lost (also for a null host); 0 when a file could
// not be written or kept a change. What happened to each file goes to `report` when given.
int host_destroy(GameHost* host, PlayerFilesReport* report = nullptr);
// The last failure's text; "No Vantorix instance." without a host.
const char* host_last_error(const GameHost* host);

// Runs `count` frames with the joypad word, stages a finished time trial once, calls
// `callback` (when given) after every completed frame and converts the picture at the end.
// 1 when every frame completed; 0 at the first failed frame, the picture then left as it was.
int host_run_frames(GameHost* host, uint16_t joypad, uint32_t count, frame_callback callback, void* user,
                    HostRunResult* result);
uint64_t host_frame_number(const GameHost* host);
// The last converted picture: 256 x 224 pixels 0xFFRRGGBB, 1,024 bytes a row.
const uint32_t* host_framebuffer(const GameHost* host);
uint32_t host_frame_width(const GameHost* host);

// The core's sample ring: stereo frames of two int16 samples, left first.
uint32_t host_read_audio_frames(GameHost* host, int16_t* frames, uint32_t max);
uint32_t host_audio_frames_available(const GameHost* host);
// Drops every queued frame; the count dropped.
uint32_t host_audio_flush(GameHost* host);
// The ring's overruns as the audio core's status reports them; 0 without a status.
uint64_t host_audio_overrun_count(GameHost* host);
int host_audio_overrun_pending(const GameHost* host);
void host_clear_audio_overruns(GameHost* host);

// The launcher's options of the running game, passed to the edition unchanged.
void host_set_bottom_screen(GameHost* host, int value);
void host_set_center_screen(GameHost* host, int value);
void host_set_extra_cpu_drivers(GameHost* host, int value);
void host_set_experimental_60fps(GameHost* host, int value);
// 0 or 1; BottomScreen answers 1 without a host.
int host_get_bottom_screen(const GameHost* host);
int host_get_center_screen(const GameHost* host);
int host_get_extra_cpu_drivers(const GameHost* host);

// Power-on reset that keeps the 60 FPS request, BottomScreen, CenterScreen, the music state
// and the live player record (or the committed one when none can be built).
int host_reset(GameHost* host, char* reason, size_t capacity);
// Snapshot files of the core; a load keeps the four launcher options of the running game.
// Neither touches `message`; a failed load changes nothing.
int host_save_snapshot(GameHost* host, const char* utf8_path, char* reason, size_t capacity);
int host_load_snapshot(GameHost* host, const char* utf8_path, char* reason, size_t capacity);
