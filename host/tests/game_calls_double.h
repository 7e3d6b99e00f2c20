// A double of the core and edition routines that the host's data files call.
// It keeps one profile record, one music record and counters, whatever core pointer is passed.
#pragma once
#include <cstdint>

#include "edition/player_records.h"

struct GameCallsDouble {
  PlayerProfileRecord profile;  // what profile_record_write builds; slots are edited in place
  MusicPlayerRecord music;      // what music_record_write builds
  int capture_open;             // profile_capture_and_write succeeds
  int refuse_reads;             // profile_record_read and music_record_read refuse everything
  int profile_reads, music_reads;
  size_t last_read_size;
  int seeds;
  uint32_t seed;
  int time_trial_pending;
  int acks;
};
extern GameCallsDouble game_calls;

// Default profile (as the host builds it), a valid music record, nothing counted.
void game_calls_reset();
// A valid music record whose cycle position is `position`.
MusicPlayerRecord music_record(uint8_t position);
