// The per-frame mirror of the game's options into settings.ini over the profile double and a
// fake game: missing keys first, then only changes, a failing write retried with the later
// options and the player files left for the next frame, and nothing without a game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/option_persist.h"
#include "settings_fixture.h"

namespace {

struct FakeGame {
  int values[3] = {1, 1, 0};  // BottomScreen, ExtraCPUDrivers, CenterScreen
  int saves_ok = 1;
  int saves = 0;
};

int fake_option(void* user, uint32_t index) { return static_cast<FakeGame*>(user)->values[index]; }
int fake_save(void* user) {
  FakeGame* game = static_cast<FakeGame*>(user);
  ++game->saves;
  return game->saves_ok;
}

class OptionPersist : public ProfileDoubleTest {
 protected:
  void SetUp() override {
    ProfileDoubleTest::SetUp();
    settings_frontend_defaults(&settings);
  }
  int frame() { return options_persist(&settings, path(), &hooks); }
  std::vector<std::u16string> written() { return ini().written_keys(kPath); }
  size_t flushes() {
    size_t n = 0;
    for (const ProfileCall& c : ini().calls()) n += c.kind == ProfileCall::kFlush;
    return n;
  }

  FrontendSettings settings;
  FakeGame game;
  OptionPersistGame hooks = {&game, fake_option, fake_save};
};

TEST_F(OptionPersist, MissingKeysAreWrittenAfterTheFirstFrameThenOnlyChanges) {
  settings.extra_cpu_drivers_present = 1;  // read from the file with the game's value
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(written(), (std::vector<std::u16string>{u"General/BottomScreen", u"General/CenterScreen"}));
  EXPECT_EQ(ini().value(kPath, u"General", u"BottomScreen"), u"1");
  EXPECT_EQ(ini().value(kPath, u"General", u"CenterScreen"), u"0");
  EXPECT_EQ(ini().calls().back().kind, ProfileCall::kFlush);
  EXPECT_EQ(flushes(), 1u);
  EXPECT_EQ(settings.bottom_screen_present, 1u);
  EXPECT_EQ(settings.center_screen_present, 1u);
  EXPECT_EQ(game.saves, 1);

  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(written().size(), 2u) << "nothing changed";
  EXPECT_EQ(flushes(), 1u) << "no flush without a write";
  EXPECT_EQ(game.saves, 2) << "the player files every frame";

  game.values[0] = 0;  // BottomScreen turned off in the menu
  ASSERT_EQ(frame(), 1);
  ASSERT_EQ(written().size(), 3u);
  EXPECT_EQ(written().back(), u"General/BottomScreen");
  EXPECT_EQ(ini().value(kPath, u"General", u"BottomScreen"), u"0");
  EXPECT_EQ(settings.bottom_screen, 0u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), 1);
  EXPECT_EQ(written().size(), 3u) << "\"0\" written once";
  EXPECT_EQ(flushes(), 2u);
}

TEST_F(OptionPersist, AValueOtherThanOneIsStoredAsOne) {
  game.values[2] = 7;
  settings.bottom_screen_present = settings.extra_cpu_drivers_present = 1;
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(ini().value(kPath, u"General", u"CenterScreen"), u"1");
  EXPECT_EQ(settings.center_screen, 1u);
}

TEST_F(OptionPersist, AFailingWriteStopsTheFrameAndIsRetried) {
  ini().fail_key(u"General", u"ExtraCPUDrivers");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(settings.extra_cpu_drivers_present, 0u) << "still to write";
    EXPECT_EQ(settings.center_screen_present, 0u) << "left for the next frame";
    EXPECT_FALSE(ini().value(kPath, u"General", u"CenterScreen").has_value());
    EXPECT_EQ(game.saves, 0) << "the player files wait too";
  }
  EXPECT_EQ(written(), (std::vector<std::u16string>{u"General/BottomScreen", u"General/ExtraCPUDrivers",
                                                    u"General/ExtraCPUDrivers"}));
  EXPECT_EQ(ini().calls().back().kind, ProfileCall::kWrite) << "nothing to flush once BottomScreen was written";
  EXPECT_EQ(flushes(), 1u) << "BottomScreen's write was flushed";

  ini().clear_failures();
  EXPECT_EQ(frame(), 1);
  EXPECT_EQ(ini().value(kPath, u"General", u"ExtraCPUDrivers"), u"1");
  EXPECT_EQ(ini().value(kPath, u"General", u"CenterScreen"), u"0");
  EXPECT_EQ(game.saves, 1);
}

TEST_F(OptionPersist, PlayerFilesThatFailGiveZeroEveryFrame) {
  game.saves_ok = 0;
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(written().size(), 3u) << "the options are still mirrored";
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(game.saves, 2);
}

TEST_F(OptionPersist, WithoutAGameNothingIsWritten) {
  EXPECT_EQ(options_persist(&settings, path(), nullptr), 1);
  EXPECT_TRUE(ini().calls().empty());
  EXPECT_EQ(settings.bottom_screen_present, 0u);
}

TEST_F(OptionPersist, WhileSettingsWritesAreRefusedOnlyThePlayerFilesAreSaved) {
  profile_refuse_writes(path());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(frame(), 1) << "no failure to report every frame";
  EXPECT_TRUE(ini().calls().empty());
  EXPECT_EQ(settings.bottom_screen_present, 0u);
  EXPECT_EQ(game.saves, 2);
}

}  // namespace
