#include "../layout.h"

#include <gtest/gtest.h>

#include <string>

namespace game_image {
namespace {

// One stretch of work-RAM code under M0X0 with a window over it and two windows inside that one,
// the bytes 7E:200D-200F between them; `outer` keys in the outer window.
std::string fixture(int outer) {
  return "surface fixture\n"
         "family step\n"
         "step fixture_step\n"
         "default \"Unknown fixture context.\"\n"
         "keys 12\n"
         "copy 7E:2000-20FF from 09:899A\n"
         "stretch 7E:2000-2020 keys 12\n"
         "  M0X0 2000-2020\n"
         "window 7E:2000-2020 keys " +
         std::to_string(outer) +
         "\n"
         "window 7E:2000-200C keys 6\n"
         "window 7E:2010-2020 keys 6\n";
}

const Gap* gap_at(const Layout& l, uint16_t start) {
  for (const Gap& g : l.gaps)
    if (g.bank == 0x7E && g.start == start) return &g;
  return nullptr;
}

// The layout of one manifest's text, with the instructions its lines fix; "" or what went wrong.
std::string build(const std::string& text, game_image::Run* run, Layout* layout) {
  run->manifests.push_back(std::make_unique<Manifest>());
  std::string error;
  if (!recomp::manifest_parse("fixture.manifest", text, run->manifests.back().get(), &error)) return error;
  layout->run = run;
  walked_segments(*run, &layout->segments);
  std::map<uint32_t, std::pair<uint8_t, Fixed>> fixed;
  std::vector<std::string> problems;
  manifest_fixed(*run, &fixed, &problems);
  if (problems.empty() && layout_build(layout, fixed, &problems)) return "";
  return problems.empty() ? "the layout fails" : problems[0];
}

// Where the inner windows hold every key of the outer one, the bytes between them start no
// instruction: the first window's last key is one instruction that runs to the second's first.
// Where they hold fewer, a key may start right after the first window.
TEST(Layout, LastKeyOfAWindowRunsOverBytesThatStartNone) {
  const struct {
    const char* what;
    int outer;
    bool quiet;
  } cases[] = {{"inner windows hold every key", 12, true}, {"a key between them", 13, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    game_image::Run run;
    Layout layout;
    ASSERT_EQ(build(fixture(c.outer), &run, &layout), "");
    const Gap* last = gap_at(layout, 0x200C);
    const Gap* after = gap_at(layout, 0x200D);
    if (c.quiet) {
      ASSERT_NE(last, nullptr);
      EXPECT_TRUE(last->single);
      EXPECT_EQ(last->end, 0x2010);
      EXPECT_EQ(after, nullptr);
    } else {
      EXPECT_EQ(last, nullptr);
      ASSERT_NE(after, nullptr);
      EXPECT_FALSE(after->single);
      EXPECT_EQ(after->end, 0x2010);
    }
  }
}

// Lines that count the same keys to the same number are one count: the surface's total, the
// stretch's and the outer window's 12. A window that states another number stays a count of its
// own, and the two inner windows (6 keys each, of other gaps) stay two.
TEST(Layout, ScopesOfTheSameKeysAndNumberAreOne) {
  for (int outer : {12, 13}) {
    SCOPED_TRACE(outer);
    game_image::Run run;
    Layout layout;
    ASSERT_EQ(build(fixture(outer), &run, &layout), "");
    std::map<int, int> by_want;
    for (const Scope& sc : layout.scopes) ++by_want[sc.want];
    EXPECT_EQ(by_want[12], 1);
    EXPECT_EQ(by_want[13], outer == 13 ? 1 : 0);
    EXPECT_EQ(by_want[6], 2);
    for (const Gap& g : layout.gaps) {
      bool twelve = false;
      for (int sc : layout.signatures[size_t(g.signature)].scopes) twelve = twelve || layout.scopes[size_t(sc)].want == 12;
      EXPECT_TRUE(twelve) << std::hex << g.start;
    }
  }
}

// Parts of a stretch follow one another by falling through, so a stretch of several parts ends on
// a transfer (here on to the next code of its context), even where code of another context starts
// right after it; runs of one context each may end on the change into the next.
TEST(Layout, StretchOfSeveralPartsEndsOnATransfer) {
  const struct {
    const char* what;
    const char* code;
    Role role;
    int target;
  } cases[] = {{"stretches",
                "stretch 7E:2000-2010\n  M0X0 2000-2008\n  M1X0 200A-2010\n"
                "stretch 7E:2012-2020\n  M0X0 2012-2018\n  M1X0 201A-2020\n",
                Role::Transfer, 0x201A},
               {"runs",
                "run M0X0 7E:2000-2008\nrun M1X0 7E:200A-2010\nrun M0X0 7E:2012-2018\nrun M1X0 7E:201A-2020\n",
                Role::Change, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    game_image::Run run;
    const std::string text = std::string("surface fixture\nfamily step\nstep fixture_step\n"
                                         "default \"Unknown fixture context.\"\n"
                                         "copy 7E:2000-20FF from 09:899A\n") +
                             c.code;
    Layout layout;
    ASSERT_EQ(build(text, &run, &layout), "");
    const Gap* part = gap_at(layout, 0x2008);  // between the parts: always the change
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->first.role, Role::Change);
    const Gap* end = gap_at(layout, 0x2010);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->first.role, c.role);
    if (c.role == Role::Transfer) {
      EXPECT_EQ(end->first.way, Way::Jump);
      EXPECT_EQ(end->first.target, c.target);
    } else {
      EXPECT_EQ(end->first.to, Context::M0X0);
    }
  }
}

// A stretch's total less its parts' own counts (one key for a part of one address) is what its
// other parts hold together, as one count over them; of one context where they share it.
TEST(Layout, StretchTotalCountsThePartsWithoutCounts) {
  const struct {
    const char* what;
    const char* code;
    int want, ctx;
    size_t ranges;
  } cases[] = {{"one context",
                "stretch 00:8000-8010 keys 6\n  M0X0 8000-8008\n  M1X0 800A-8010 keys 2\n", 4, int(Context::M0X0), 1},
               {"several, and a part of one address",
                "stretch 00:8000-8020 keys 12\n  M0X0 8000-8008\n  M1X0 800A-8010 keys 2\n  M0X0 8012\n"
                "  M1X0 8014-8020\n",
                9, -1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    game_image::Run run;
    const std::string text =
        std::string("surface fixture\nfamily step\nstep fixture_step\ndefault \"Unknown fixture context.\"\n") + c.code;
    Layout layout;
    ASSERT_EQ(build(text, &run, &layout), "");
    const Scope* found = nullptr;
    for (const Scope& sc : layout.scopes)
      if (!sc.ranges.empty()) found = &sc;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->want, c.want);
    EXPECT_EQ(found->ctx, c.ctx);
    EXPECT_EQ(found->ranges.size(), c.ranges);
  }
}

// A site whose bytes are all left open ("?? ?? ??") is one instruction of as many bytes as it
// lists: the next key starts after them, whatever opcode fills it later.
TEST(Layout, SiteWithOpenOpcodeSpansItsListedBytes) {
  const struct {
    const char* expect;
    int end;
  } cases[] = {{"?? ?? ??", 0x2013}, {"?? ??", 0x2012}, {"A9 ?? ??", 0x2013}, {"EA", 0x2011}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    game_image::Run run;
    const std::string text = "surface fixture\n"
                             "family step\n"
                             "step fixture_step\n"
                             "default \"Unknown fixture context.\"\n"
                             "copy 7E:2000-20FF from 09:899A\n"
                             "stretch 7E:2000-2020\n"
                             "  M0X0 2000-2020\n"
                             "site 7E:2010 M0X0 handler fixture_site expect " +
                             std::string(c.expect) + "  # a site of the fixture\n";
    Layout layout;
    ASSERT_EQ(build(text, &run, &layout), "");
    const Gap* site = gap_at(layout, 0x2010);
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->single);
    EXPECT_EQ(site->end, c.end);
    for (int a = 0x2011; a < c.end; ++a) EXPECT_EQ(gap_at(layout, uint16_t(a)), nullptr) << std::hex << a;
  }
}

}  // namespace
}  // namespace game_image
