// The shared skip predicates on a bare record.
#include <gtest/gtest.h>

#include <memory>

#include "core/static_core.h"
#include "edition/edition_state.h"

int site_time_trial(const StaticCore* core);
int site_bottom_view_hidden(const StaticCore* core);

namespace {

TEST(SharedPredicates, TimeTrialAnswersWhileOneRuns) {
  auto core = std::make_unique<StaticCore>();
  uint8_t* bytes = reinterpret_cast<uint8_t*>(core.get());
  const struct {
    uint8_t active;
    int answer;
  } rows[] = {{0x00, 0}, {0x01, 1}, {0xFF, 1}};
  for (const auto& row : rows) {
    bytes[kTimeTrialActive] = row.active;
    EXPECT_EQ(site_time_trial(core.get()), row.answer) << int(row.active);
  }
}

// Hidden only with the bottom screen off in a one-player game; read from the record, no bus access.
TEST(SharedPredicates, BottomViewHiddenAnswersWithTheBottomScreenOffForOnePlayer) {
  auto core = std::make_unique<StaticCore>();
  const struct {
    uint8_t hidden, players_lo, players_hi;
    int answer;
  } rows[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {1, 1, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 0}};
  for (const auto& row : rows) {
    core->edition_menu.bottom_hidden = row.hidden;
    core->wram[0x1F04] = row.players_lo;
    core->wram[0x1F05] = row.players_hi;
    EXPECT_EQ(site_bottom_view_hidden(core.get()), row.answer) << int(&row - rows);
  }
  EXPECT_EQ(core->bus_read_count, 0u);
  EXPECT_EQ(site_bottom_view_hidden(nullptr), 0);
}

}  // namespace
