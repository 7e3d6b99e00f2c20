#include "../compose.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace game_image {
namespace {

constexpr uint8_t kAnyLength = 0x1E;  // lengths 1 to 4
constexpr int kNodes = 1000;         // far more than these small programs take

// The bytes of each gap as the composition fills them.
void expect_filled(const std::vector<ComposeGap>& gaps, const Composition& c) {
  ASSERT_EQ(c.counts.size(), gaps.size());
  for (size_t i = 0; i < gaps.size(); ++i) {
    int bytes = 0;
    for (int l = 1; l <= 4; ++l) bytes += l * c.counts[i][size_t(l)];
    EXPECT_EQ(bytes, gaps[i].bytes) << "gap " << i;
  }
}

// Two kinds of gap; item list 0 only as three-byte instructions of kind 0, list 1 as one- or
// two-byte ones of either kind; the range over gap 0 holds three keys.
TEST(Compose, PlacesEveryItemAndHoldsTheRanges) {
  const std::vector<ComposeGap> gaps = {{0, 7, kAnyLength}, {1, 4, kAnyLength}, {0, 3, kAnyLength}};
  const std::vector<int> items = {2, 5};
  const std::vector<ComposeCombo> combos = {
      {0, 3, {{0, 1}}}, {0, 1, {{1, 1}}}, {0, 2, {{1, 1}}}, {1, 1, {{1, 1}}}, {1, 2, {{1, 1}}}};
  const std::vector<ComposeScope> scopes = {{{0}, 3}};
  Composition c;
  ASSERT_TRUE(compose(gaps, items, combos, {}, scopes, kNodes, &c));
  EXPECT_EQ(c.misses, 0);
  expect_filled(gaps, c);
  EXPECT_EQ(c.counts[0][1] + c.counts[0][2] + c.counts[0][3] + c.counts[0][4], 3);
  EXPECT_EQ(c.combos[0], 2);  // both three-byte items
  EXPECT_EQ(c.combos[1] + c.combos[2] + c.combos[3] + c.combos[4], 5);
  EXPECT_TRUE(c.list_off.empty());
  EXPECT_TRUE(c.scope_off.empty());
}

// A one-instruction gap takes the item that the free gaps cannot hold.
TEST(Compose, SingleTakesTheItemNoGapHolds) {
  const std::vector<ComposeGap> gaps = {{0, 4, 0x02}};  // one-byte instructions only
  const std::vector<int> items = {4, 1};
  const std::vector<ComposeCombo> combos = {{0, 1, {{0, 1}}}};
  const std::vector<ComposeSingle> singles = {{{{{0, 1}}, {{1, 1}}}}};
  Composition c;
  ASSERT_TRUE(compose(gaps, items, combos, singles, {}, kNodes, &c));
  EXPECT_EQ(c.misses, 0);
  ASSERT_EQ(c.chosen.size(), 1u);
  EXPECT_EQ(c.chosen[0], 1);
  EXPECT_EQ(c.counts[0][1], 4);
}

// Where no composition holds every count, the nearest one, with every miss named (an item list
// short or over, a kind's slots and instructions apart, a range's keys twice); a gap that no
// length fills is left out.
TEST(Compose, NamesTheMissesOfTheNearestComposition) {
  struct Case {
    const char* what;
    std::vector<ComposeGap> gaps;
    std::vector<int> items;
    std::vector<ComposeScope> scopes;
    long misses;
  };
  const Case cases[] = {
      {"one item too many", {{0, 4, 0x04}}, {3}, {}, 1},
      {"one item too few", {{0, 8, 0x04}}, {3}, {}, 1},
      {"a range wants a key more", {{0, 4, 0x04}, {0, 2, 0x04}}, {3}, {{{0}, 3}}, 2},
      {"a gap no length fills", {{0, 3, 0x04}, {0, 4, 0x04}}, {2}, {}, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    const std::vector<ComposeCombo> combos = {{0, 2, {{0, 1}}}};
    Composition c;
    ASSERT_TRUE(compose(t.gaps, t.items, combos, {}, t.scopes, kNodes, &c));
    EXPECT_EQ(c.misses, t.misses);
    long named = 0;
    for (auto [i, d] : c.list_off) named += std::labs(d);
    for (auto [i, d] : c.class_off) named += std::labs(d);
    for (auto [i, d] : c.scope_off) named += 2 * std::labs(d);
    EXPECT_EQ(named, t.misses);
    EXPECT_EQ(c.scope_off.size(), t.scopes.empty() ? 0u : 1u);
  }
  // The gap that no length fills holds nothing.
  Composition c;
  ASSERT_TRUE(compose({{0, 3, 0x04}}, {0}, {{0, 2, {{0, 1}}}}, {}, {}, kNodes, &c));
  EXPECT_EQ(c.counts[0][2], 0);
}

// A bound item may stay under its count but pays for each key over it; an exact one pays
// either way.
TEST(Compose, BoundItemsPayOnlyAboveTheirCount) {
  struct Case {
    const char* what;
    std::vector<int> items;
    std::vector<bool> at_most;
    long misses;
    int short_by;  // the keys that items miss below their counts
  };
  const Case cases[] = {
      {"both instructions under a bound", {5, 0}, {true, false}, 0, 0},
      {"the same count stated exactly", {5, 0}, {false, false}, 3, 3},
      {"one bound each", {1, 1}, {true, true}, 0, 0},
      {"one instruction over the bounds", {0, 1}, {true, true}, 1, 0},
  };
  // Four bytes of two-byte instructions, each taking one key of item 0 or of item 1.
  const std::vector<ComposeGap> gaps = {{0, 4, 0x04}};
  const std::vector<ComposeCombo> combos = {{0, 2, {{0, 1}}}, {0, 2, {{1, 1}}}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    Composition c;
    ASSERT_TRUE(compose(gaps, t.items, combos, {}, {}, kNodes, &c, t.at_most));
    expect_filled(gaps, c);
    EXPECT_EQ(c.misses, t.misses);
    long named = 0;
    int short_by = 0;
    for (auto [i, d] : c.list_off) named += std::labs(d), short_by += d < 0 ? -d : 0;
    for (auto [i, d] : c.class_off) named += std::labs(d);
    EXPECT_EQ(named, t.misses);
    EXPECT_EQ(short_by, t.short_by);
  }
}

}  // namespace
}  // namespace game_image
