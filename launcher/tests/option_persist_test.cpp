// The per-frame mirror of the game's options into settings.ini over a file in a temporary
// folder and a fake game: missing keys first, then only changes, a failing write reported and
// tried again a second later, the player files handed over every frame, nothing without a game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/option_persist.h"
#include "settings_fixture.h"

namespace {

// Runs the per-frame mirror of three game options into settings.ini against a fake game and a real
// file. The frame helper sets the clock in hooks and calls options_persist, which reads the
// options through fake_option and saves the player files through fake_save. The present flags in
// settings say which keys the file already has: a key whose flag is 0 is still to be written. The
// mirror also keeps state between calls, so it is reset before and after each test.
struct FakeGame {
  int values[3] = {1, 1, 0};  // BottomScreen, ExtraCPUDrivers, CenterScreen
  int saves_ok = 1;
  int saves = 0;
};

// The index is the position in values (0 BottomScreen, 1 ExtraCPUDrivers, 2 CenterScreen) and is
// not range-checked.
int fake_option(void* user, uint32_t index) { return static_cast<FakeGame*>(user)->values[index]; }
int fake_save(void* user) {
  FakeGame* game = static_cast<FakeGame*>(user);
  ++game->saves;
  return game->saves_ok;
}

class OptionPersist : public SettingsFileTest {
 protected:
  // The base comes first because it prepares the folder that seed writes into. The file starts
  // with one of the three keys, which lets a test tell an existing key from one that was added.
  void SetUp() override {
    SettingsFileTest::SetUp();
    options_persist_reset();
    settings_frontend_defaults(&settings);
    seed(kPath, u"[General]\r\nExtraCPUDrivers=1\r\n");
  }
  void TearDown() override {
    options_persist_reset();
    SettingsFileTest::TearDown();
  }
  // A test that passes no time stays at 0, so the retry delay can be reached just by giving
  // explicit times.
  uint32_t frame(uint64_t now_ms = 0) {
    hooks.now_ms = now_ms;
    return options_persist(&settings, path(), &hooks);
  }
  std::filesystem::file_time_type written_at() const {
    return std::filesystem::last_write_time(std::filesystem::path(kPath));
  }

  FrontendSettings settings;
  FakeGame game;
  // Holds a pointer to the game member above, so a value changed in game is seen by the next frame
  // without rebuilding the hooks.
  OptionPersistGame hooks = {&game, fake_option, fake_save, 0};
};

TEST_F(OptionPersist, MissingKeysAreWrittenAfterTheFirstFrameThenOnlyChanges) {
  // SetUp fills in defaults without reading the file, so the flag is set by hand. That leaves two
  // keys to add, and they land after the existing one.
  settings.extra_cpu_drivers_present = 1;  // read from the file with the game's value
  ASSERT_EQ(frame(), 0u);
  EXPECT_EQ(keys(kPath), (std::vector<std::u16string>{u"General/ExtraCPUDrivers", u"General/BottomScreen",
                                                      u"General/CenterScreen"}));
  EXPECT_EQ(value(kPath, u"General", u"BottomScreen"), u"1");
  EXPECT_EQ(value(kPath, u"General", u"CenterScreen"), u"0");
  EXPECT_EQ(settings.bottom_screen_present, 1u);
  EXPECT_EQ(settings.center_screen_present, 1u);
  EXPECT_EQ(game.saves, 1);

  const std::string before = read_file(std::filesystem::path(kPath));
  ASSERT_EQ(frame(), 0u);
  EXPECT_EQ(read_file(std::filesystem::path(kPath)), before) << "nothing changed";
  EXPECT_EQ(game.saves, 2) << "the player files every frame";

  game.values[0] = 0;  // BottomScreen turned off in the menu
  ASSERT_EQ(frame(), 0u);
  EXPECT_EQ(value(kPath, u"General", u"BottomScreen"), u"0");
  EXPECT_EQ(settings.bottom_screen, 0u);
  EXPECT_EQ(keys(kPath).size(), 3u);
}

// Two flags are set, which leaves CenterScreen as the one key to write; the stored setting and the
// file both get 1 for the game's 7.
TEST_F(OptionPersist, AValueOtherThanOneIsStoredAsOne) {
  game.values[2] = 7;
  settings.bottom_screen_present = settings.extra_cpu_drivers_present = 1;
  ASSERT_EQ(frame(), 0u);
  EXPECT_EQ(value(kPath, u"General", u"CenterScreen"), u"1");
  EXPECT_EQ(settings.center_screen, 1u);
}

TEST_F(OptionPersist, AFailingWriteIsReportedAndTriedAgainASecondLater) {
  const std::string before = read_file(std::filesystem::path(kPath));
  // Makes the first replace fail. No flag is set in this test, so all three keys stay pending
  // until the retry.
  file_faults_arm(kFileFaultReplace, 1);
  EXPECT_EQ(frame(1000), kPersistSettingsFailed);
  EXPECT_EQ(settings.bottom_screen_present, 0u) << "still to write";
  EXPECT_EQ(game.saves, 1) << "the player files are saved all the same";
  EXPECT_EQ(file_faults_calls(kFileFaultReplace), 1u);

  EXPECT_EQ(frame(1500), kPersistSettingsFailed) << "the failure is still said";
  EXPECT_EQ(file_faults_calls(kFileFaultReplace), 1u) << "no write within the second";
  EXPECT_EQ(read_file(std::filesystem::path(kPath)), before);
  EXPECT_EQ(game.saves, 2);

  // The failure was at 1000 ms, so 2000 is exactly one second later and already counts as due;
  // 1500 was not.
  EXPECT_EQ(frame(2000), 0u);
  EXPECT_EQ(file_faults_calls(kFileFaultReplace), 2u);
  EXPECT_EQ(value(kPath, u"General", u"BottomScreen"), u"1");
  EXPECT_EQ(value(kPath, u"General", u"ExtraCPUDrivers"), u"1");
  EXPECT_EQ(value(kPath, u"General", u"CenterScreen"), u"0");
  EXPECT_EQ(settings.bottom_screen_present, 1u);
}

TEST_F(OptionPersist, PlayerFilesThatFailGiveZeroEveryFrame) {
  game.saves_ok = 0;
  EXPECT_EQ(frame(), kPersistPlayerFilesFailed);
  EXPECT_EQ(keys(kPath).size(), 3u) << "the options are still mirrored";
  EXPECT_EQ(frame(), kPersistPlayerFilesFailed);
  EXPECT_EQ(game.saves, 2);
}

TEST_F(OptionPersist, WithoutAGameNothingIsWritten) {
  const std::string before = read_file(std::filesystem::path(kPath));
  EXPECT_EQ(options_persist(&settings, path(), nullptr), 0u);
  EXPECT_EQ(read_file(std::filesystem::path(kPath)), before);
  EXPECT_EQ(settings.bottom_screen_present, 0u);
}

TEST_F(OptionPersist, WhileSettingsWritesAreRefusedOnlyThePlayerFilesAreSaved) {
  const std::string before = read_file(std::filesystem::path(kPath));
  // Refused writes are a settled state rather than a failure: frame returns 0, the flag stays 0
  // and the player files are still saved in both rounds.
  profile_refuse_writes(path());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(frame(), 0u) << "no failure to report every frame";
  EXPECT_EQ(read_file(std::filesystem::path(kPath)), before);
  EXPECT_EQ(settings.bottom_screen_present, 0u);
  EXPECT_EQ(game.saves, 2);
}

}  // namespace
