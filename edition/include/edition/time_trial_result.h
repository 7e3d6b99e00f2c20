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
#define TTR_AT(field, offset) static_assert(offsetof(TimeTrialResult, field) == (offset), #field)
TTR_AT(name, 0); TTR_AT(car, 8); TTR_AT(gearbox, 9); TTR_AT(track, 10); TTR_AT(lap_count, 11);
TTR_AT(laps_done, 12); TTR_AT(flags, 13); TTR_AT(zero_14, 14); TTR_AT(total, 16);
TTR_AT(best_s1, 20); TTR_AT(best_s2, 24); TTR_AT(best_s3, 28); TTR_AT(lap_times, 32);
TTR_AT(s1_times, 64); TTR_AT(s2_times, 96); TTR_AT(s3_times, 128); TTR_AT(run_number, 160);
TTR_AT(zero_164, 164);
#undef TTR_AT
