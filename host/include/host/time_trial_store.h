// TimeTrialStore: the in-memory database of completed time-trial runs (322,736 bytes).
//
// It keeps the last staged run and the five best runs of every track, car and gearbox, and
// derives the five best of every track and car over both gearboxes. Within each five-entry
// table the present entries come first in ranking order (total, then the sum of the three best
// splits, then the run number, each ascending), followed by all-zero entries.
// The record holds no pointers, so a second store can be filled from the file at any time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "edition/time_trial_result.h"

constexpr uint32_t kTimeTrialTracks = 32;
constexpr uint32_t kTimeTrialCars = 4;
constexpr uint32_t kTimeTrialGearboxes = 2;
constexpr uint32_t kTimeTrialPlaces = 5;
constexpr uint32_t kTimeTrialLastRunNumber = 0xFFFFFFFFu;

struct TimeTrialStore {
  TimeTrialResult last_run;                                                        // 0
  TimeTrialResult by_car[kTimeTrialTracks][kTimeTrialCars][kTimeTrialPlaces];      // 168
  TimeTrialResult by_gearbox[kTimeTrialTracks][kTimeTrialCars][kTimeTrialGearboxes][kTimeTrialPlaces];  // 107,688
  uint32_t next_run;   // 322,728 run number of the next staged run; 1 in an empty store
  uint8_t needs_save;  // 322,732 1 while changes are not yet written to time-trial.dat
  uint8_t reserved[3];
};
static_assert(sizeof(TimeTrialStore) == 322736);
static_assert(offsetof(TimeTrialStore, by_car) == 168);
static_assert(offsetof(TimeTrialStore, by_gearbox) == 107688);
static_assert(offsetof(TimeTrialStore, next_run) == 322728);
static_assert(offsetof(TimeTrialStore, needs_save) == 322732);

// Zeroes the store and sets next_run to 1.
void time_trial_store_init(TimeTrialStore* store);

// 1 when the record is a well-formed run; with allow_empty an entry whose present bit is clear
// is valid exactly when its total is 0.
int time_trial_result_valid(const TimeTrialResult* result, int allow_empty);

// 1 when `x` ranks before the table entry `y`.
int time_trial_ranks_before(const TimeTrialResult* x, const TimeTrialResult* y);

// Stamps the next run number on a copy of a finished run, keeps it as last_run and files it.
// A run that is already stored (equal in everything but its run number) is not entered again
// and takes no run number. 0 for an invalid run, with nothing changed.
int time_trial_stage_result(TimeTrialStore* store, const TimeTrialResult* result);

// Files a present record into its gearbox table (skipping an exact copy already there) and
// rebuilds the track and car's table over both gearboxes. 1 when the record was placed.
int time_trial_insert(TimeTrialStore* store, const TimeTrialResult* result);

// The `position`-th best run (0 = best) of a track over one car or all (-1) and one gearbox or
// both (-1). 1 with the record in `out`; 0 out of bounds or beyond the runs present.
int time_trial_query(const TimeTrialStore* store, uint32_t track, int32_t car, int32_t gearbox,
                     uint32_t position, TimeTrialResult* out);

// The `position`-th best run of a track over all cars, merged from the per-car tables.
int time_trial_query_track(const TimeTrialStore* store, uint32_t track, uint32_t position, TimeTrialResult* out);

// The core's leaderboard callback; `user` is the store. A negative car merges the track's cars;
// otherwise entry `position` of the track and car's table as stored.
int time_trial_core_query(void* user, uint32_t track, int32_t car, uint32_t position, TimeTrialResult* out);

int time_trial_needs_save(const TimeTrialStore* store);
void time_trial_mark_saved(TimeTrialStore* store);
