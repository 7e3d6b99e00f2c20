// The snapshot slots' portable rules: the slot range, the slot file's path and its bound, the
// label texts of both windows, and the Snapshot window's layout.
#include <gtest/gtest.h>

#include <string>

#include "launcher/paths.h"
#include "launcher/snapshot_slots.h"

namespace {

// Table-driven checks of pure functions, with no window or disk: each test passes literal inputs
// and compares the whole result. Text results go to caller buffers, so the tests fill a buffer
// with old text first and then look for an exact string or a zero in front. The helper here keeps
// one char of each UTF-16 unit and serves only to name a failing label case.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The argument is 64 bits wide and the result 32, so the table includes values beyond the result's
// range. 0 and 6 are the nearest misses on either side of the range.
TEST(SnapshotSlots, NumbersOutsideOneToFiveBecomeOne) {
  const std::pair<int64_t, int32_t> cases[] = {{1, 1}, {3, 3}, {5, 5}, {0, 1}, {6, 1}, {9, 1}, {-1, 1},
                                               {0x100000001ll, 1}, {-0x7FFFFFFFll, 1}};
  for (const auto& [in, out] : cases) EXPECT_EQ(snapshot_slot_clamp(in), out) << in;
}

TEST(SnapshotSlots, ThePathIsTheFolderABackslashAndTheSlotsFileName) {
  struct Case {
    const char16_t* folder;
    int32_t slot;
    const char16_t* path;  // null: refused
  } cases[] = {
      {u"C:\\Games\\Saves", 1, u"C:\\Games\\Saves\\snapshot-slot-1.scsnap"},
      {u"C:\\Games\\Saves", 5, u"C:\\Games\\Saves\\snapshot-slot-5.scsnap"},
      {u"Z:\\\u00e9t\u00e9\\Saves", 3, u"Z:\\\u00e9t\u00e9\\Saves\\snapshot-slot-3.scsnap"},
      {u"C:\\Games\\Saves", 0, nullptr},
      {u"C:\\Games\\Saves", 6, nullptr},
      {u"C:\\Games\\Saves", -1, nullptr},
      {u"", 1, nullptr},
      {nullptr, 1, nullptr},
  };
  // The old text shows that a refusal also empties the buffer: slot 6 must return 0 and leave an
  // empty string, not "stale".
  for (const Case& c : cases) {
    char16_t out[kFrontendPathSize] = u"stale";
    EXPECT_EQ(snapshot_slot_file_path(out, kFrontendPathSize, c.folder, c.slot), c.path ? 1 : 0) << c.slot;
    EXPECT_EQ(std::u16string(out), c.path ? c.path : u"") << c.slot;
  }
}

// The slot's name with its backslash is 23 units, so the longest folder that fits is
// kFrontendPathSize - 1 - 23 units, the last place being for the zero.
TEST(SnapshotSlots, APathThatDoesNotFitIsRefusedNotCut) {
  const std::u16string name = u"\\snapshot-slot-2.scsnap";
  char16_t out[kFrontendPathSize];
  const std::u16string fits(kFrontendPathSize - 1 - name.size(), u'a');
  ASSERT_EQ(snapshot_slot_file_path(out, kFrontendPathSize, fits.c_str(), 2), 1);
  EXPECT_EQ(std::u16string(out), fits + name);
  EXPECT_EQ(std::u16string(out).size(), kFrontendPathSize - 1);

  const std::u16string one_more(fits.size() + 1, u'a');
  out[0] = u'x';
  EXPECT_EQ(snapshot_slot_file_path(out, kFrontendPathSize, one_more.c_str(), 2), 0);
  EXPECT_EQ(out[0], 0);
  // With a size of 0 there is not even a place for the terminator, so only the return value is
  // checked.
  EXPECT_EQ(snapshot_slot_file_path(out, 0, u"C:\\Saves", 2), 0) << "no room at all";
}

// The loaded mark counts only for an existing file in load mode. A missing date has a replacement
// text, but a missing time leaves nothing after its space, which is why two spaces stand before "
// - Loaded".
TEST(SnapshotSlots, LabelTexts) {
  struct Case {
    int exists;
    const char16_t* date;
    const char16_t* time;
    int load_mode;
    int loaded;
    const char16_t* text;
  } cases[] = {
      {0, nullptr, nullptr, 0, 0, u"Empty slot"},
      {0, nullptr, nullptr, 1, 0, u"Empty slot - Not loaded"},
      {0, nullptr, nullptr, 1, 1, u"Empty slot - Not loaded"},
      {1, u"12/15/2026", u"4:07 PM", 0, 0, u"Saved 12/15/2026 4:07 PM"},
      {1, u"12/15/2026", u"4:07 PM", 0, 1, u"Saved 12/15/2026 4:07 PM"},
      {1, u"12/15/2026", u"4:07 PM", 1, 1, u"Saved 12/15/2026 4:07 PM - Loaded"},
      {1, u"12/15/2026", u"4:07 PM", 1, 0, u"Saved 12/15/2026 4:07 PM - Not loaded"},
      {1, nullptr, nullptr, 0, 0, u"Saved Date unavailable "},
      {1, nullptr, nullptr, 1, 1, u"Saved Date unavailable  - Loaded"},
      {1, nullptr, u"16:07", 1, 0, u"Saved Date unavailable 16:07 - Not loaded"},
      {1, u"15.12.2026", nullptr, 1, 0, u"Saved 15.12.2026  - Not loaded"},
  };
  for (const Case& c : cases) {
    char16_t out[kSnapshotLabelSize] = u"stale";
    snapshot_label_text(out, kSnapshotLabelSize, c.exists, c.date, c.time, c.load_mode, c.loaded);
    EXPECT_EQ(std::u16string(out), c.text) << narrow(c.text);
  }
}

// Before any ending the text is 6 + 100 + 1 + 100 = 207 units, longer than the label holds. Unlike
// a path, it is cut, and the " - Not loaded" ending is lost with the rest.
TEST(SnapshotSlots, ALongLabelIsCutWithTheLastUnitZero) {
  const std::u16string date(100, u'd'), time(100, u't');
  char16_t out[kSnapshotLabelSize];
  snapshot_label_text(out, kSnapshotLabelSize, 1, date.c_str(), time.c_str(), 1, 0);
  const std::u16string text(out);
  EXPECT_EQ(text.size(), kSnapshotLabelSize - 1);
  EXPECT_EQ(text, (u"Saved " + date + u" " + time).substr(0, kSnapshotLabelSize - 1));
}

TEST(SnapshotSlots, LayoutFollowsTheClientArea) {
  struct Case {
    int32_t w, h;
  } cases[] = {{714, 451}, {400, 300}, {715, 452}};
  for (const Case& c : cases) {
    const SnapshotLayout l = snapshot_layout(c.w, c.h);
    EXPECT_EQ(l.instructions.left, 18);
    EXPECT_EQ(l.instructions.top, 16);
    EXPECT_EQ(l.instructions.right, c.w - 18);
    EXPECT_EQ(l.instructions.bottom, 70);
    // The rows hang from the top, 52 apart, whatever the height: slot 5's button runs from 82 +
    // 208 = 290 to 324. The status text and Close hang from the bottom, so at a height of 300 the
    // status starts at 206, above that row.
    for (int n = 0; n < kSnapshotSlotCount; ++n) {
      EXPECT_EQ(l.buttons[n].left, 24) << n;
      EXPECT_EQ(l.buttons[n].top, 82 + 52 * n) << n;
      EXPECT_EQ(l.buttons[n].right, 86) << n;
      EXPECT_EQ(l.buttons[n].bottom, 116 + 52 * n) << n;
      EXPECT_EQ(l.labels[n].left, 104) << n;
      EXPECT_EQ(l.labels[n].top, 88 + 52 * n) << n;
      EXPECT_EQ(l.labels[n].right, c.w - 24) << n;
      EXPECT_EQ(l.labels[n].bottom, 114 + 52 * n) << n;
    }
    EXPECT_EQ(l.status.left, 24);
    EXPECT_EQ(l.status.top, c.h - 94);
    EXPECT_EQ(l.status.right, c.w - 24);
    EXPECT_EQ(l.status.bottom, c.h - 64);
    EXPECT_EQ(l.close.left, c.w / 2 - 58) << c.w;
    EXPECT_EQ(l.close.top, c.h - 50);
    EXPECT_EQ(l.close.right, c.w / 2 + 58);
    EXPECT_EQ(l.close.bottom, c.h - 16);
  }
}

}  // namespace
