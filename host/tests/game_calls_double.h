// A double of the core and edition routines that the host's data files call.
// It keeps one profile record, one music record and counters, whatever core pointer is passed.
// Split by file, so that a test on a real core links only what it doubles:
//   game_calls_double.cpp      the player and music records
//   time_trial_ack_double.cpp  core_ack_time_trial_result
//   fps60_request_double.cpp   the 60 FPS request, kept in the core as the mode keeps it
#pragma once
#include <cstdint>
#include <string>

#include "edition/player_records.h"

struct GameCallsDouble {
  PlayerProfileRecord profile;  // what profile_record_write builds; slots are edited in place
  MusicPlayerRecord music;      // what music_record_write builds
  int capture_open;             // profile_capture_and_write succeeds
  int builds_fail;              // profile_record_write and music_record_write build nothing
  int captures;                 // successful profile_capture_and_write calls
  int refuse_reads;             // profile_record_read and music_record_read refuse everything
  int profile_reads, music_reads;
  size_t last_read_size;
  int seeds;
  uint32_t seed;
  int time_trial_pending;
  int acks;
  int fps60_requests;
};
extern GameCallsDouble game_calls;

// Default profile (as the host builds it), a valid music record, nothing counted.
void game_calls_reset();
// A valid music record whose cycle position is `position`.
MusicPlayerRecord music_record(uint8_t position);
// The default profile record with the slot-0 player's 8-character name.
PlayerProfileRecord named_profile(const char* name);
// The 96 bytes of a record as a string.
inline std::string image_of(const void* record) {
  return std::string(static_cast<const char*>(record), kPlayerRecordSize);
}
