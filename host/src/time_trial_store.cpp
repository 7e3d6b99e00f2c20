// Time-trial store: validation, ranking, insertion, queries and staging.
#include "host/time_trial_store.h"

#include <cstring>
#include <type_traits>

#include "core/static_core.h"

static_assert(std::is_same_v<decltype(&time_trial_core_query), LeaderboardQuery>, "the core's leaderboard callback");

namespace {

// The most records one query can gather, reached when it asks for all cars and both gearboxes of a
// track.
constexpr uint32_t kMaxCollected = kTimeTrialCars * kTimeTrialGearboxes * kTimeTrialPlaces;

bool present(const TimeTrialResult* r) { return (r->flags & kTimeTrialPresent) != 0; }

bool name_char_ok(char c) { return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// Widened before adding, because three 32-bit times can exceed 32 bits.
uint64_t best_split_sum(const TimeTrialResult* r) {
  return static_cast<uint64_t>(r->best_s1) + r->best_s2 + r->best_s3;
}

// Equal in all 168 bytes except the run number.
bool same_run(const TimeTrialResult* a, const TimeTrialResult* b) {
  constexpr size_t run = offsetof(TimeTrialResult, run_number);
  constexpr size_t after = run + sizeof(uint32_t);
  return std::memcmp(a, b, run) == 0 &&
         std::memcmp(reinterpret_cast<const uint8_t*>(a) + after, reinterpret_cast<const uint8_t*>(b) + after,
                     sizeof(TimeTrialResult) - after) == 0;
}

// Stable insertion sort of record pointers by the ranking order.
void rank_sort(const TimeTrialResult** items, uint32_t count) {
  for (uint32_t i = 1; i < count; ++i) {
    const TimeTrialResult* key = items[i];
    uint32_t j = i;
    while (j > 0 && time_trial_ranks_before(key, items[j - 1])) {
      items[j] = items[j - 1];
      --j;
    }
    items[j] = key;
  }
}

// Appends pointers to the occupied places and returns the new count, so calls can be chained over
// several lists. The pointers lead into the table itself and must be used before it changes.
uint32_t collect_present(const TimeTrialResult* table, const TimeTrialResult** items, uint32_t count) {
  for (uint32_t i = 0; i < kTimeTrialPlaces; ++i) {
    if (present(&table[i])) items[count++] = &table[i];
  }
  return count;
}

// Reorders the caller's pointer array, not the records. With too few entries it returns 0 and
// leaves `out` alone.
int pick(const TimeTrialResult** items, uint32_t count, uint32_t position, TimeTrialResult* out) {
  rank_sort(items, count);
  if (position >= count) return 0;
  *out = *items[position];
  return 1;
}

// The per-car list is derived data: the best places of the car's gearbox lists merged. It must be
// rebuilt after a change to one of those lists, or the queries that read it go stale.
void rebuild_by_car(TimeTrialStore* store, uint32_t track, uint32_t car) {
  const TimeTrialResult* items[kTimeTrialGearboxes * kTimeTrialPlaces];
  uint32_t count = 0;
  for (uint32_t g = 0; g < kTimeTrialGearboxes; ++g) count = collect_present(store->by_gearbox[track][car][g], items, count);
  rank_sort(items, count);
  // Zeroed so that places without a run read as empty.
  TimeTrialResult merged[kTimeTrialPlaces] = {};
  for (uint32_t i = 0; i < count && i < kTimeTrialPlaces; ++i) merged[i] = *items[i];
  std::memcpy(store->by_car[track][car], merged, sizeof merged);
}

}  // namespace

void time_trial_store_init(TimeTrialStore* store) {
  if (!store) return;
  std::memset(store, 0, sizeof *store);
  // Zeroing alone would leave the first run with number 0.
  store->next_run = 1;
}

int time_trial_result_valid(const TimeTrialResult* r, int allow_empty) {
  if (!r) return 0;
  // An empty entry must have a total of 0, because the ranking recognises an empty place by its
  // total and not by the flag. Its other fields are not looked at.
  if (!present(r)) return allow_empty && r->total == 0;
  if (r->track >= kTimeTrialTracks || r->car >= kTimeTrialCars || r->gearbox > 1) return 0;
  if (r->lap_count < 1 || r->lap_count > kTimeTrialMaxLaps || r->laps_done != r->lap_count) return 0;
  if (r->total == 0) return 0;
  if ((r->flags & (kTimeTrialPresent | kTimeTrialComplete)) != (kTimeTrialPresent | kTimeTrialComplete)) return 0;
  for (char c : r->name) {
    if (!name_char_ok(c)) return 0;
  }
  uint64_t sum = 0;
  // Start at the maximum so the first lap replaces them. The lap count is at least 1 here.
  uint32_t best1 = 0xFFFFFFFFu, best2 = 0xFFFFFFFFu, best3 = 0xFFFFFFFFu;
  for (uint32_t lap = 0; lap < kTimeTrialMaxLaps; ++lap) {
    const uint32_t t = r->lap_times[lap], s1 = r->s1_times[lap], s2 = r->s2_times[lap], s3 = r->s3_times[lap];
    if (lap < r->lap_count) {
      if (!t || !s1 || !s2 || !s3) return 0;
      // Added in 64 bits so a wrapped sum cannot match: 4294967295 + 1 + 1 would come out as 1 in
      // 32 bits.
      if (static_cast<uint64_t>(s1) + s2 + s3 != t) return 0;
      sum += t;
      if (s1 < best1) best1 = s1;
      if (s2 < best2) best2 = s2;
      if (s3 < best3) best3 = s3;
    } else if (t || s1 || s2 || s3) {
      // Laps past the count must be all zero, so leftover times cannot hide in a record.
      return 0;
    }
  }
  return sum == r->total && r->best_s1 == best1 && r->best_s2 == best2 && r->best_s3 == best3;
}

// The lower total wins, then the lower sum of best splits, then the lower run number. With equal
// totals, split sums of 2950 and 2970 put the first ahead. An empty `y` loses to whatever `x` is,
// and records equal in all three return 0, which keeps the sort stable.
int time_trial_ranks_before(const TimeTrialResult* x, const TimeTrialResult* y) {
  if (y->total == 0) return 1;
  if (x->total != y->total) return x->total < y->total;
  const uint64_t sx = best_split_sum(x), sy = best_split_sum(y);
  if (sx != sy) return sx < sy;
  return x->run_number < y->run_number;
}

// Returns 1 only if the run took a place. It checks presence and table indices but not the lap
// times, so callers validate the record first.
int time_trial_insert(TimeTrialStore* store, const TimeTrialResult* r) {
  if (!store || !r || !present(r) || r->track >= kTimeTrialTracks || r->car >= kTimeTrialCars || r->gearbox > 1) return 0;
  TimeTrialResult* table = store->by_gearbox[r->track][r->car][r->gearbox];
  for (uint32_t i = 0; i < kTimeTrialPlaces; ++i) {
    // Compares all bytes, run number included. The same times under another number count as a
    // separate run here.
    if (present(&table[i]) && std::memcmp(&table[i], r, sizeof *r) == 0) return 0;
  }
  uint32_t at = 0;
  while (at < kTimeTrialPlaces && !time_trial_ranks_before(r, &table[at])) ++at;
  // The run ranks behind a full list.
  if (at == kTimeTrialPlaces) return 0;
  const TimeTrialResult copy = *r;  // `r` may point into the table
  // Shifts from the end so no entry is overwritten before it is moved. The last place drops out.
  for (uint32_t i = kTimeTrialPlaces - 1; i > at; --i) table[i] = table[i - 1];
  table[at] = copy;
  // Uses the copy, because the shift may have changed what `r` points to.
  rebuild_by_car(store, copy.track, copy.car);
  return 1;
}

// Makes a finished run the last run, gives it a number and tries to place it in the tables.
// Returns 1 even when the run is too slow for a place.
int time_trial_stage_result(TimeTrialStore* store, const TimeTrialResult* r) {
  // Refusing empty records also puts track, car and gearbox in range for the table lookup below.
  if (!store || !time_trial_result_valid(r, 0)) return 0;
  // A run handed over again (after a reset or a snapshot load) keeps its first entry.
  const TimeTrialResult* earlier = nullptr;
  // A run that earned no place can be found only here, so the last run is compared as well as the
  // table.
  if (present(&store->last_run) && same_run(&store->last_run, r)) earlier = &store->last_run;
  const TimeTrialResult* table = store->by_gearbox[r->track][r->car][r->gearbox];
  for (uint32_t i = 0; !earlier && i < kTimeTrialPlaces; ++i) {
    if (present(&table[i]) && same_run(&table[i], r)) earlier = &table[i];
  }
  if (earlier) {
    // Takes the earlier record with its number, so the repeat uses up no new one.
    store->last_run = *earlier;
    store->needs_save = 1;
    return 1;
  }
  TimeTrialResult copy = *r;
  // Whatever number the caller supplied is replaced. The counter stops at the last number instead
  // of wrapping, so later runs then share it.
  copy.run_number = store->next_run;
  if (store->next_run != kTimeTrialLastRunNumber) ++store->next_run;
  store->last_run = copy;
  time_trial_insert(store, &copy);
  store->needs_save = 1;
  return 1;
}

// A car or gearbox of -1 means all of them. The chosen gearbox lists are gathered and ranked
// together, and `position` counts from 0 in that order.
int time_trial_query(const TimeTrialStore* store, uint32_t track, int32_t car, int32_t gearbox, uint32_t position,
                     TimeTrialResult* out) {
  if (!store || !out || track >= kTimeTrialTracks || car < -1 || car > 3 || gearbox < -1 || gearbox > 1 ||
      position >= kTimeTrialPlaces)
    return 0;
  const TimeTrialResult* items[kMaxCollected];
  uint32_t count = 0;
  for (int32_t c = 0; c < static_cast<int32_t>(kTimeTrialCars); ++c) {
    if (car != -1 && c != car) continue;
    for (int32_t g = 0; g < static_cast<int32_t>(kTimeTrialGearboxes); ++g) {
      if (gearbox != -1 && g != gearbox) continue;
      count = collect_present(store->by_gearbox[track][c][g], items, count);
    }
  }
  return pick(items, count, position, out);
}

// The merged per-car lists are enough here: a run among the track's best places must also be among
// the best of its own car.
int time_trial_query_track(const TimeTrialStore* store, uint32_t track, uint32_t position, TimeTrialResult* out) {
  if (!store || !out || track >= kTimeTrialTracks || position >= kTimeTrialPlaces) return 0;
  const TimeTrialResult* items[kTimeTrialCars * kTimeTrialPlaces];
  uint32_t count = 0;
  for (uint32_t c = 0; c < kTimeTrialCars; ++c) count = collect_present(store->by_car[track][c], items, count);
  return pick(items, count, position, out);
}

int time_trial_core_query(void* user, uint32_t track, int32_t car, uint32_t position, TimeTrialResult* out) {
  const auto* store = static_cast<const TimeTrialStore*>(user);
  // A negative car asks for the whole track. The null checks for that case are made in the called
  // function.
  if (car < 0) return time_trial_query_track(store, track, position, out);
  if (!store || !out || track >= kTimeTrialTracks || car >= static_cast<int32_t>(kTimeTrialCars) ||
      position >= kTimeTrialPlaces)
    return 0;
  // The per-car list is already ranked with its empty places last, so it can be indexed without
  // sorting.
  const TimeTrialResult* entry = &store->by_car[track][car][position];
  if (!present(entry)) return 0;
  *out = *entry;
  return 1;
}

int time_trial_needs_save(const TimeTrialStore* store) { return store && store->needs_save; }

void time_trial_mark_saved(TimeTrialStore* store) {
  if (store) store->needs_save = 0;
}
