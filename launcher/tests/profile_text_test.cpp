// The Profile window's name rules and status texts: the filter (lower case raised, anything but
// ASCII letters, digits and the space refused), the stored name and the three status texts.
#include <gtest/gtest.h>

#include <string>

#include "launcher/profile_text.h"

namespace {

// Each typed text goes through the filter, and an accepted one goes on to the stored form, so the
// second call works on exactly what the first returned. "ab 12" gives "AB 12" with a count of 5,
// and three spaces fill up the eight bytes.
TEST(ProfileText, TheNameFilterAndTheStoredName) {
  struct Case {
    const char* what;
    std::u16string typed;
    int accepted;
    std::string name;    // the accepted characters
    std::string stored;  // the eight bytes the file must hold
  };
  const Case cases[] = {
      {"lower case raised, padded", u"ab 12", 1, "AB 12", "AB 12   "},
      {"empty", u"", 1, "", "        "},
      {"eight characters", u"Zz09 yY ", 1, "ZZ09 YY ", "ZZ09 YY "},
      {"hyphen", u"A-B", 0, "", ""},
      {"a capital outside ASCII", u"A\u0141", 0, "", ""},
      {"a small letter outside ASCII", u"\u00e9", 0, "", ""},
      {"a tab", u"A\tB", 0, "", ""},
      {"a digit outside ASCII", u"\uff11", 0, "", ""},
      {"only eight units are read", u"ABCDEFGH-", 1, "ABCDEFGH", "ABCDEFGH"},
  };
  for (const Case& c : cases) {
    // With eight x and a count of 99 to start from, an output the filter leaves alone shows up:
    // the empty name must still write a terminator and a count of 0.
    char accepted[9] = "xxxxxxxx";
    uint32_t count = 99;
    ASSERT_EQ(profile_name_filter(c.typed.c_str(), accepted, &count), c.accepted) << c.what;
    if (!c.accepted) continue;
    EXPECT_EQ(std::string(accepted), c.name) << c.what;
    EXPECT_EQ(count, c.name.size()) << c.what;
    // There is no room for a terminator: the stored name is exactly eight bytes, hence the
    // explicit length in the comparison.
    char stored[8];
    profile_expected_name(accepted, count, stored);
    EXPECT_EQ(std::string(stored, 8), c.stored) << c.what;
  }
}

TEST(ProfileText, StatusTexts) {
  struct Case {
    uint32_t mode, manual, game, reset;
    std::u16string text;
  };
  // The reset flag counts only with a game running: the second row sets it without a game and
  // still expects the text about the ROM start.
  const Case cases[] = {
      {0, 1, 0, 0, u"Career and Rally profile saved with Manual gearbox. It will be loaded when the ROM starts."},
      {1, 0, 0, 1, u"Time Trial profile saved with Automatic gearbox. It will be loaded when the ROM starts."},
      {1, 1, 1, 1, u"Time Trial profile saved with Manual gearbox. Resetting the game now."},
      {0, 0, 1, 0, u"Career and Rally profile saved with Automatic gearbox. It will be used after the next game reset."},
  };
  for (const Case& c : cases) {
    char16_t out[kProfileStatusSize];
    profile_status_text(c.mode, c.manual, c.game, c.reset, out, kProfileStatusSize);
    EXPECT_EQ(std::u16string(out), c.text);
  }
  // Twelve units hold eleven characters and the terminator, so the text ends after the space of
  // "Career and ".
  char16_t small[12];
  profile_status_text(0, 0, 0, 0, small, sizeof small / sizeof small[0]);
  EXPECT_EQ(std::u16string(small), u"Career and ") << "cut to the capacity";
}

TEST(ProfileText, AssignmentTextsFollowThePresets) {
  EXPECT_NE(std::u16string(kProfileAssignmentTexts[1]).find(u"Steer: D-pad Right / Left (reversed)"), std::u16string::npos);
  for (int i : {0, 2, 3}) {
    EXPECT_NE(std::u16string(kProfileAssignmentTexts[i]).find(u"Steer: D-pad Left / Right"), std::u16string::npos) << i;
  }
}

}  // namespace
