// TimeTrialResult: one completed time-trial run (168 bytes, little-endian).
//
// The same bytes are kept in the core, in the host's time-trial store and in time-trial.dat.
//
// Offset  Size  Field
//      0     8  name: 'A'-'Z', '0'-'9' or space, no terminator
//      8     1  car 0-3
//      9     1  gearbox: 0 automatic, 1 manual
//     10     1  track 0-31
//     11     1  lap_count 1-8
//     12     1  laps_done, equal to lap_count
//     13     1  flags: bit 0 present, bit 1 splits present (3 in a run, 0 in an empty entry)
//     14     2  zero
//     16     4  total: sum of the lap times, in frames
//     20    12  best_s1, best_s2, best_s3: smallest split time of each third over the laps
//     32    32  lap_times[8]: laps beyond lap_count are 0
//     64    96  s1_times[8], s2_times[8], s3_times[8]: S1 + S2 + S3 = lap time
//    160     4  run_number: 0 from the core; the store stamps its next run number
//    164     4  zero
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kTimeTrialMaxLaps = 8;
constexpr uint8_t kTimeTrialPresent = 0x01;
constexpr uint8_t kTimeTrialComplete = 0x02;

struct TimeTrialResult {
  char name[8];
  uint8_t car;
  uint8_t gearbox;
  uint8_t track;
  uint8_t lap_count;
  uint8_t laps_done;
  uint8_t flags;
  uint8_t zero_14[2];
  uint32_t total;
  uint32_t best_s1;
  uint32_t best_s2;
  uint32_t best_s3;
  uint32_t lap_times[kTimeTrialMaxLaps];
  uint32_t s1_times[kTimeTrialMaxLaps];
  uint32_t s2_times[kTimeTrialMaxLaps];
  uint32_t s3_times[kTimeTrialMaxLaps];
  uint32_t run_number;
  uint8_t zero_164[4];
};

static_assert(sizeof(TimeTrialResult) == 168, "TimeTrialResult is a file format");
// Every field with its offset (the list the layout checks and the snapshot fuzz targets share).
#define TIME_TRIAL_RESULT_FIELDS(X)                                                                           \
  X(name, 0) X(car, 8) X(gearbox, 9) X(track, 10) X(lap_count, 11) X(laps_done, 12) X(flags, 13) X(zero_14, 14) \
  X(total, 16) X(best_s1, 20) X(best_s2, 24) X(best_s3, 28) X(lap_times, 32) X(s1_times, 64) X(s2_times, 96)   \
  X(s3_times, 128) X(run_number, 160) X(zero_164, 164)
#define TTR_AT(field, offset) static_assert(offsetof(TimeTrialResult, field) == (offset), #field);
TIME_TRIAL_RESULT_FIELDS(TTR_AT)
#undef TTR_AT
