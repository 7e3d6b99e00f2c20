// The Time Trial Leaderboard's texts: the track and car names, the place suffixes, the time
// formats (60 frames a second) and the five rows of eight cells built over a query function.
#pragma once
#include <cstddef>
#include <cstdint>

#include "edition/time_trial_result.h"

constexpr uint32_t kLeaderboardTrackCount = 32;
constexpr uint32_t kLeaderboardCarCount = 4;
constexpr uint32_t kLeaderboardRowCount = 5;
constexpr uint32_t kLeaderboardColumnCount = 8;
constexpr size_t kLeaderboardCellSize = 48;  // units of one cell, terminator included

// Combo index = track number.
extern const char16_t* const kLeaderboardTracks[kLeaderboardTrackCount];
// By the record's car number.
extern const char16_t* const kLeaderboardCars[kLeaderboardCarCount];

// The query the rows are read through: 1 with the run at `position` (0 = best) for the track,
// the car filter (-1 all, else 0..3) and the gearbox filter (-1 all, else 0..1) in `out`.
using LeaderboardQuery = int (*)(void* user, uint32_t track, int32_t car, int32_t gearbox, uint32_t position,
                                 TimeTrialResult* out);

struct LeaderboardRow {
  // Place, Name, Car, Gearbox, Total, Sector 1, Sector 2, Sector 3.
  char16_t cells[kLeaderboardColumnCount][kLeaderboardCellSize];
};

// "st", "nd", "rd", "th", "th" for positions 0..4 ("th" beyond).
const char16_t* leaderboard_place_suffix(uint32_t position);
// "%u:%02u.%03u": minutes (unbounded), seconds, milliseconds rounded to nearest.
void leaderboard_format_total(uint32_t frames, char16_t* out, size_t capacity);
// "%02u.%1u" of the tenths ((frames + 3) * 10) / 60, computed in 64 bits.
void leaderboard_format_sector(uint32_t frames, char16_t* out, size_t capacity);
// Builds row `position` for the combo selections (the car and gearbox indexes are one above
// their filters); 1 when the query found a run, else the row reads "No record".
int leaderboard_build_row(LeaderboardQuery query, void* user, int32_t track_index, int32_t car_index,
                          int32_t gearbox_index, uint32_t position, LeaderboardRow* row);
// The width of the "Sector 3" column for a client width: W - 666, at least 100.
int32_t leaderboard_last_column_width(int32_t client_width);
