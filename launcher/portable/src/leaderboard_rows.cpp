/*
 * Turns one time trial result, fetched through the caller's query, into the text cells of a
 * leaderboard row. The row is filled with placeholders first, so a missing record still leaves
 * every cell readable, and a found run then overwrites them. Times arrive as frame counts at 60
 * per second and are formatted as ASCII before being widened.
 */
#include "launcher/leaderboard_rows.h"

#include <cstdio>

#include "launcher/text16.h"

const char16_t* const kLeaderboardTracks[kLeaderboardTrackCount] = {
    u"USA - LAS VEGAS",          u"USA - LOS ANGELES",           u"USA - NEW YORK",
    u"USA - SAN FRANCISCO",      u"South America - RIO",         u"South America - MACHU PICCHU",
    u"South America - CHICHEN ITZA", u"South America - RAIN FOREST", u"Japan - TOKYO",
    u"Japan - HIROSHIMA",        u"Japan - YOKOHAMA",            u"Japan - KYOTO",
    u"Germany - MUNICH",         u"Germany - COLOGNE",           u"Germany - BLACK FOREST",
    u"Germany - FRANKFURT",      u"Scandinavia - STOCKHOLM",     u"Scandinavia - COPENHAGEN",
    u"Scandinavia - HELSINKI",   u"Scandinavia - OSLO",          u"France - PARIS",
    u"France - NICE",            u"France - BORDEAUX",           u"France - MONACO",
    u"Italy - PISA",             u"Italy - ROME",                u"Italy - SICILY",
    u"Italy - FLORENCE",         u"United Kingdom - LONDON",     u"United Kingdom - SHEFFIELD",
    u"United Kingdom - LOCH NESS", u"United Kingdom - STONEHENGE",
};

const char16_t* const kLeaderboardCars[kLeaderboardCarCount] = {u"Stallion", u"Blackthorn", u"Lance", u"Ferret"};

namespace {

// ASCII text into a cell, cut to the capacity.
void widen(const char* in, char16_t* out, size_t capacity) {
  if (!out || !capacity) return;
  size_t n = 0;
  for (; in[n] && n + 1 < capacity; ++n) out[n] = static_cast<char16_t>(static_cast<unsigned char>(in[n]));
  out[n] = 0;
}

}  // namespace

const char16_t* leaderboard_place_suffix(uint32_t position) {
  static const char16_t* const suffixes[] = {u"st", u"nd", u"rd"};
  // Positions count from zero, so 0 takes "st" and 2 takes "rd".
  return position < 3 ? suffixes[position] : u"th";
}

void leaderboard_format_total(uint32_t frames, char16_t* out, size_t capacity) {
  char text[kLeaderboardCellSize];
  // The added 30 rounds the milliseconds to nearest: 3725 frames leave 5 over, 5030 / 60 is 83,
  // and the text is 1:02.083. The largest remainder, 59, gives 983, so rounding cannot carry into
  // the seconds.
  snprintf(text, sizeof text, "%u:%02u.%03u", frames / 3600, (frames / 60) % 60, ((frames % 60) * 1000 + 30) / 60);
  widen(text, out, capacity);
}

void leaderboard_format_sector(uint32_t frames, char16_t* out, size_t capacity) {
  // Three frames are half a tenth, so adding them rounds to nearest: 1234 frames give 12370 / 60 =
  // 206 tenths, shown as 20.6. The 64-bit type keeps the product from overflowing.
  const uint64_t tenths = ((static_cast<uint64_t>(frames) + 3) * 10) / 60;
  char text[kLeaderboardCellSize];
  snprintf(text, sizeof text, "%02llu.%1llu", static_cast<unsigned long long>(tenths / 10),
           static_cast<unsigned long long>(tenths % 10));
  widen(text, out, capacity);
}

int leaderboard_build_row(LeaderboardQuery query, void* user, int32_t track_index, int32_t car_index,
                          int32_t gearbox_index, uint32_t position, LeaderboardRow* row) {
  if (!row) return 0;
  for (char16_t* cell : row->cells) text16_copy(cell, kLeaderboardCellSize, u"-");
  text16_copy(row->cells[4], kLeaderboardCellSize, u"0:00:000");
  for (int i = 5; i < 8; ++i) text16_copy(row->cells[i], kLeaderboardCellSize, u"00.0");
  char place[16];
  snprintf(place, sizeof place, "%u", position + 1);
  widen(place, row->cells[0], kLeaderboardCellSize);
  text16_append(row->cells[0], kLeaderboardCellSize, leaderboard_place_suffix(position));

  TimeTrialResult run = {};
  // The query takes car and gearbox one lower than the indices here, so index 0 reaches it as -1.
  // A negative track is stopped first, as the cast would make it a huge number.
  const int found = query && track_index >= 0 &&
                    query(user, static_cast<uint32_t>(track_index), car_index - 1, gearbox_index - 1, position, &run);
  if (!found) {
    text16_copy(row->cells[1], kLeaderboardCellSize, u"No record");
    return 0;
  }
  // The whole fixed-size array is copied and terminated afterwards, so a name that fills it needs
  // no terminator of its own. The cell must hold one unit more than the array.
  for (size_t i = 0; i < sizeof run.name; ++i) row->cells[1][i] = static_cast<char16_t>(static_cast<unsigned char>(run.name[i]));
  row->cells[1][sizeof run.name] = 0;
  // A car number outside the table leaves the dash in place.
  if (run.car < kLeaderboardCarCount) text16_copy(row->cells[2], kLeaderboardCellSize, kLeaderboardCars[run.car]);
  text16_copy(row->cells[3], kLeaderboardCellSize, run.gearbox ? u"Manual" : u"Automatic");
  leaderboard_format_total(run.total, row->cells[4], kLeaderboardCellSize);
  leaderboard_format_sector(run.best_s1, row->cells[5], kLeaderboardCellSize);
  leaderboard_format_sector(run.best_s2, row->cells[6], kLeaderboardCellSize);
  leaderboard_format_sector(run.best_s3, row->cells[7], kLeaderboardCellSize);
  return 1;
}

int32_t leaderboard_last_column_width(int32_t client_width) {
  // Subtracting in 64 bits avoids overflow for very negative widths. A width of 800 gives 134;
  // anything under 766 gives 100.
  const int64_t width = static_cast<int64_t>(client_width) - 666;
  return width < 100 ? 100 : static_cast<int32_t>(width);
}
