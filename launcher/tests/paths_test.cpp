// Joining paths beside the program, the roots that folder creation skips, and the choice of
// the cartridge image among a folder's entries.
#include <gtest/gtest.h>

#include <string>

#include "launcher/frame_pacer.h"
#include "launcher/paths.h"

namespace {

// Checks path joining, root lengths, the choice of an image from a listing, and the frame timer's
// period arithmetic. Paths are UTF-16 strings in caller-supplied buffers, and a result that does
// not fit is cut and zero-terminated, not dropped. The narrow helper turns a path into bytes for
// failure messages, which suffices for the ASCII names used here.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Both slash kinds count as a separator at the folder's end, and an added one is a backslash. An
// empty or null folder still gets the separator, so "" with "Data" becomes "\Data".
TEST(PathJoin, AddsOneSeparatorOnlyWhenTheFolderLacksOne) {
  struct Case {
    const char16_t* folder;
    const char16_t* name;
    const char16_t* joined;
  } cases[] = {
      {u"C:\\Games\\Vantorix", u"Rom", u"C:\\Games\\Vantorix\\Rom"},
      {u"C:\\Games\\Vantorix\\", u"Rom", u"C:\\Games\\Vantorix\\Rom"},
      {u"C:/Games/", u"Rom", u"C:/Games/Rom"},
      {u"C:\\", u"Data", u"C:\\Data"},
      {u"", u"Data", u"\\Data"},
      {nullptr, u"x", u"\\x"},
      {u"C:\\Rom", u"*.sfc", u"C:\\Rom\\*.sfc"},
  };
  for (const Case& c : cases) {
    char16_t out[kFrontendPathSize];
    EXPECT_EQ(path_join(out, kFrontendPathSize, c.folder, c.name), 1) << narrow(c.joined);
    EXPECT_EQ(std::u16string(out), c.joined);
  }
}

TEST(PathJoin, CutsAtTheBoundWithTheLastUnitZero) {
  char16_t out[kFrontendPathSize];
  // 4,089 units of folder, the separator and a five-unit name: exactly 4,095 units fit.
  const std::u16string folder(4089, u'a');
  // 4,089 + 1 + 5 = 4,095 units, and the zero fills the last of the buffer's 4,096 places. One
  // more unit in the name returns 0 and loses its final letter.
  EXPECT_EQ(path_join(out, kFrontendPathSize, folder.c_str(), u"b.sfc"), 1);
  EXPECT_EQ(std::u16string(out).size(), 4095u);
  EXPECT_EQ(std::u16string(out).substr(4089), u"\\b.sfc");

  EXPECT_EQ(path_join(out, kFrontendPathSize, folder.c_str(), u"bb.sfc"), 0);
  EXPECT_EQ(std::u16string(out).size(), 4095u);
  EXPECT_EQ(std::u16string(out).substr(4089), u"\\bb.sf");

  const std::u16string long_folder(5000, u'a');
  EXPECT_EQ(path_join(out, kFrontendPathSize, long_folder.c_str(), u"Rom"), 0);
  EXPECT_EQ(std::u16string(out), long_folder.substr(0, 4095));

  // Four places hold "ab\" and the zero, so nothing of the name fits. The buffer begins full of x,
  // which shows that the zero is really written. A null buffer or a size of 0 is refused.
  char16_t small[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(path_join(small, 4, u"ab", u"c"), 0);
  EXPECT_EQ(std::u16string(small), u"ab\\");
  EXPECT_EQ(path_join(nullptr, 4, u"a", u"b"), 0);
  EXPECT_EQ(path_join(small, 0, u"a", u"b"), 0);
}

// The root is what precedes the first folder that could be created. It includes the separator
// after the drive or share when there is one; a share path that ends before it, or a UNC prefix
// with a server alone, is root as a whole. Null has length 0.
TEST(PathRoot, SkipsTheDriveTheShareAndTheExtendedPrefixes) {
  struct Case {
    const char16_t* path;
    const char16_t* root;
  } cases[] = {
      {u"C:\\a\\b", u"C:\\"},
      {u"C:/a/b", u"C:/"},
      {u"\\\\srv\\share\\a", u"\\\\srv\\share\\"},
      {u"\\\\srv\\share", u"\\\\srv\\share"},
      {u"//srv/share/a/b", u"//srv/share/"},
      {u"\\\\?\\C:\\a", u"\\\\?\\C:\\"},
      {u"\\\\?\\UNC\\srv\\share\\a\\b", u"\\\\?\\UNC\\srv\\share\\"},
      {u"\\\\?\\UNC\\srv", u"\\\\?\\UNC\\srv"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::u16string(c.path).substr(0, path_root_length(c.path)), c.root) << narrow(c.path);
  }
  EXPECT_EQ(path_root_length(nullptr), 0u);
}

// Names are compared after folding to lower case, and an equal name does not replace the earlier
// one. The fold direction matters for "_" (0x5F): it sorts before "z" (0x7A) but would sort after
// "Z" (0x5A).
TEST(ListedImage, TheNameFirstWithoutCaseWinsAndFoldersAreSkipped) {
  struct Entry {
    const char16_t* name;
    uint32_t folder;
  };
  struct Case {
    const char* what;
    std::initializer_list<Entry> listing;
    const char16_t* chosen;  // null: nothing chosen
  } cases[] = {
      {"b.SFC, A.sfc and a folder x.sfc", {{u"b.SFC", 0}, {u"x.sfc", 1}, {u"A.sfc", 0}}, u"A.sfc"},
      {"a folder first in order", {{u"a.sfc", 1}, {u"B.sfc", 0}}, u"B.sfc"},
      {"only folders", {{u"a.sfc", 1}}, nullptr},
      {"same name, other case: the first stays", {{u"GAME.sfc", 0}, {u"game.sfc", 0}}, u"GAME.sfc"},
      {"folded as lower case: '_' before letters", {{u"Zed.sfc", 0}, {u"_x.sfc", 0}}, u"_x.sfc"},
      {"a shorter prefix first", {{u"ab.sfc", 0}, {u"a.sfc", 0}}, u"a.sfc"},
  };
  for (const Case& c : cases) {
    // The choice must start zeroed, because found at 0 is what says that no entry has been taken
    // yet.
    ListedImageChoice choice = {};
    for (const Entry& e : c.listing) listed_image_offer(&choice, e.name, e.folder);
    if (!c.chosen) {
      EXPECT_EQ(choice.found, 0u) << c.what;
      continue;
    }
    EXPECT_EQ(choice.found, 1u) << c.what;
    EXPECT_EQ(std::u16string(choice.name), c.chosen) << c.what;
  }
}

TEST(ListedImage, LongNamesAreCutTo259Units) {
  ListedImageChoice choice = {};
  const std::u16string name = std::u16string(300, u'n') + u".sfc";
  listed_image_offer(&choice, name.c_str(), 0);
  EXPECT_EQ(std::u16string(choice.name), name.substr(0, 259));
}

// The period is frequency * 655171 / 39375000, with the rest kept as the remainder. For 10,000,000
// the product is 6,551,710,000,000, which gives 166,392 and a rest of 25,000,000. The INT64_MAX
// row needs a product wider than 64 bits.
TEST(FramePacer, PeriodAndRemainderOfTheFrequency) {
  struct Case {
    int64_t frequency;
    uint64_t period;
    uint32_t remainder;
  } cases[] = {
      {10000000, 166392, 25000000},
      {3579545, 59560, 39077195},
      {39375000, 655171, 0},
      {INT64_MAX, 153470117606556960ull, 20247997},
  };
  for (const Case& c : cases) {
    FramePacer p = {};
    ASSERT_EQ(frame_pacer_set_frequency(&p, c.frequency), 1);
    EXPECT_EQ(p.period, c.period) << c.frequency;
    EXPECT_EQ(p.remainder, c.remainder) << c.frequency;
  }
  FramePacer p = {};
  // A frequency of 0 or below is refused and the pacer keeps its 0, so there is no division by a
  // bad value later.
  EXPECT_EQ(frame_pacer_set_frequency(&p, 0), 0);
  EXPECT_EQ(frame_pacer_set_frequency(&p, -5), 0);
  EXPECT_EQ(p.frequency, 0);
}

}  // namespace
