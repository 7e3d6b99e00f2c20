// GameHost: the one object through which the front end drives a running game (560,920 bytes).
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
};
static_assert(sizeof(GameHost) == 560920);
#define GH_AT(field, offset) static_assert(offsetof(GameHost, field) == (offset), #field)
GH_AT(time_trials, 8); GH_AT(staged_run, 322744); GH_AT(player_committed, 322745);
GH_AT(player_load_failed, 322844); GH_AT(player_writer, 322848); GH_AT(music_writer, 322856);
GH_AT(music_load_failed, 322864); GH_AT(music_committed, 322868); GH_AT(music_pending, 322964);
GH_AT(music_path, 323060); GH_AT(player_pending, 327156); GH_AT(player_path, 327252);
GH_AT(framebuffer, 331348); GH_AT(message, 560724);
#undef GH_AT
