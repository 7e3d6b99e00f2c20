// The shared skip predicates on a bare record.
#include <gtest/gtest.h>

#include <memory>

#include "core/static_core.h"
#include "edition/edition_state.h"

int site_time_trial(const StaticCore* core);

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

}  // namespace
