// The host's time-trial store and time-trial.dat.
//
// The file is replaced atomically through "%s.tmp-%lu" (path, process id). An older file (version
// 1, 2 or 5) is first copied to "%s.v%u-%lu-%llu.bak" (path, version, process id, milliseconds
// since start) and the copy committed; saving stays blocked when that copy fails.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/game_host.h"
#include "host/time_trial_file.h"

// Sets *saves_allowed to 0, then to the result of host_load_time_trial_file.
int host_load_time_trial(GameHost* host, const char16_t* path, int* saves_allowed);
// Reads the file into the host's store; a missing file is 1 with the store unchanged.
int host_load_time_trial_file(GameHost* host, const char16_t* path);
// Writes the store atomically while *saves_allowed is set; on success marks it saved.
int host_save_time_trial_file(GameHost* host, const char16_t* path, const int* saves_allowed);

// Copies the file to "%s.v%u-%lu-%llu.bak" of these values, never over an existing file; the
// copy is committed to disk. The load calls it with the process id and the current tick.
int time_trial_back_up_file(const char16_t* path, uint16_t version, uint32_t process_id, uint64_t ticks_ms);

size_t host_time_trial_file_size();
int host_serialize_time_trial(const GameHost* host, uint8_t* buffer, size_t size);
int host_parse_time_trial(GameHost* host, const uint8_t* data, size_t size, char* reason, size_t capacity);

int host_time_trial_query(const GameHost* host, uint32_t track, int32_t car, int32_t gearbox, uint32_t position,
                          TimeTrialResult* out);
int host_time_trial_needs_save(const GameHost* host);
// Clears needs_save and acknowledges a staged run in the core.
void host_mark_time_trial_saved(GameHost* host);

// Spacing of save attempts after failures: 1 s after the first, doubling up to 30 s.
struct TimeTrialSaveRetry {
  uint32_t failures;         // consecutive failed attempts
  uint32_t reserved;
  uint64_t next_attempt_ms;  // no attempt before this tick
};
constexpr uint64_t kTimeTrialRetryFirstMs = 1000;
constexpr uint64_t kTimeTrialRetryMaxMs = 30000;

// 1 when a save may be attempted at `now_ms`.
int time_trial_save_due(const TimeTrialSaveRetry* retry, uint64_t now_ms);
// Records the outcome of an attempt: success clears the back-off, failure lengthens it.
void time_trial_save_note(TimeTrialSaveRetry* retry, int saved, uint64_t now_ms);
