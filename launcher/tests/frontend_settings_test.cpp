// FrontendSettings over settings files in a temporary folder: defaults, the load rules, the
// save order and the key-to-joypad mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/frontend_settings.h"
#include "settings_fixture.h"

namespace {

// Compares whole settings records after a load and reads single keys back after a save. A load
// test writes a settings file, loads it, and applies the expected differences to a record of
// defaults, so any field changed by accident also fails. Tests that rewrite the file close the
// profile store first, so that the next load sees the new text. Key bindings and gamepad codes are
// judged as two separate sets of twelve throughout.
FrontendSettings defaults() {
  FrontendSettings s;
  settings_frontend_defaults(&s);
  return s;
}

// A byte comparison covers every field, the present flags included, and a field added later is
// checked without a change here. Any padding in the record would be compared too.
bool same_record(const FrontendSettings& a, const FrontendSettings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One file's text and how its load differs from the defaults.
struct LoadCase {
  const char* name;
  const char16_t* ini;
  // Changes a record of defaults into the expected one, so a case names only the fields its text
  // should affect; an empty body means that the text has no effect.
  std::function<void(FrontendSettings&)> expect;
};

class FrontendSettingsTest : public SettingsFileTest {
 protected:
  // The file holds `ini` alone and the store has not read it yet.
  void reseed(const std::u16string& ini) {
    // Closing comes before seeding: a file still held by the store could otherwise be answered
    // from its earlier text.
    profile_close_all();
    seed(kPath, ini);
  }
  void expect_loads(const std::vector<LoadCase>& cases) {
    for (const LoadCase& c : cases) {
      reseed(c.ini);
      FrontendSettings got;
      settings_frontend_load(&got, path());
      FrontendSettings want = defaults();
      c.expect(want);
      EXPECT_TRUE(same_record(got, want)) << c.name;
    }
  }
};

TEST_F(FrontendSettingsTest, DefaultsAreTheDocumentedValues) {
  FrontendSettings s;
  // The fill pattern exposes a field that the defaults leave unset. The comparisons below also fix
  // the layout: eighteen 32-bit fields stand at the front of the record, in this order.
  std::memset(&s, 0xAB, sizeof s);
  settings_frontend_defaults(&s);
  const uint32_t fields[18] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&s, fields, sizeof fields), 0);
  const uint32_t keys[12] = {38, 40, 37, 39, 68, 70, 65, 83, 69, 82, 71, 84};
  const uint32_t codes[12] = {1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 17, 18};
  EXPECT_EQ(std::memcmp(s.action, keys, sizeof keys), 0);
  EXPECT_EQ(std::memcmp(s.gamepad_action, codes, sizeof codes), 0);
  settings_frontend_defaults(nullptr);
}

TEST_F(FrontendSettingsTest, MissingFileOrPathGivesTheDefaults) {
  FrontendSettings s;
  settings_frontend_load(&s, path());
  EXPECT_TRUE(same_record(s, defaults()));
  // The file now holds a value that differs from the default, so a load that fell back to some
  // known path would show it.
  seed(kPath, u"[General]\nIntegerScale=3\n");
  settings_frontend_load(&s, nullptr);
  EXPECT_TRUE(same_record(s, defaults()));
  settings_frontend_load(&s, u"");
  EXPECT_TRUE(same_record(s, defaults()));
  settings_frontend_load(nullptr, path());
}

// Values out of range fall back to the default, and -1 is read as a huge unsigned number, hence
// out of range as well. For screen and source keys a value other than 0 or 1 is treated as absent,
// so its present flag stays clear. A centre setting refused because the bottom screen is on still
// sets its present flag, since the key itself was valid.
TEST_F(FrontendSettingsTest, LoadRules) {
  expect_loads({
      {"integer scale 7 is reset", u"[General]\nIntegerScale=7", [](auto& s) { s.integer_scale = 0; }},
      {"integer scale 4 is kept", u"[General]\nIntegerScale=4", [](auto& s) { s.integer_scale = 4; }},
      {"integer scale -1 reads as unsigned", u"[General]\nIntegerScale=-1", [](auto& s) { s.integer_scale = 0; }},
      {"snapshot slot 0", u"[General]\nSnapshotSlot=0", [](auto& s) { s.snapshot_slot = 1; }},
      {"snapshot slot 9", u"[General]\nSnapshotSlot=9", [](auto& s) { s.snapshot_slot = 1; }},
      {"snapshot slot 5", u"[General]\nSnapshotSlot=5", [](auto& s) { s.snapshot_slot = 5; }},
      {"centre needs the bottom screen off", u"[General]\nBottomScreen=1\nCenterScreen=1",
       [](auto& s) { s.bottom_screen_present = 1; s.center_screen = 0; s.center_screen_present = 1; }},
      {"centre with the bottom screen off", u"[General]\nBottomScreen=0\nCenterScreen=1",
       [](auto& s) { s.bottom_screen = 0; s.bottom_screen_present = 1; s.center_screen = 1; s.center_screen_present = 1; }},
      {"bottom screen 2 is ignored", u"[General]\nBottomScreen=2", [](auto&) {}},
      {"centre 2 is ignored", u"[General]\nBottomScreen=0\nCenterScreen=2",
       [](auto& s) { s.bottom_screen = 0; s.bottom_screen_present = 1; }},
      {"extra drivers 0", u"[General]\nExtraCPUDrivers=0",
       [](auto& s) { s.extra_cpu_drivers = 0; s.extra_cpu_drivers_present = 1; }},
      {"flags read any non-zero as 1",
       u"[General]\nExperimental60FPS=5\nExperimental60FPSNoticeShown=-1\nPauseOnFocusLoss=2\nAutoRunOnLoad=1\n"
       u"FullScreenOnPlay=9\nShowFpsCounter=1\nNtscFrameLock=0",
       [](auto& s) {
         // Values such as 5, 9 and -1 must be stored as 1, because the records are compared byte
         // for byte.
         s.experimental_60fps = s.experimental_60fps_notice_shown = s.pause_on_focus_loss = 1;
         s.auto_run_on_load = s.full_screen_on_play = s.show_fps_counter = 1;
         s.ntsc_frame_lock = 0;
       }},
      {"legacy getting-started flag", u"[General]\nGettingStartedShown=1", [](auto& s) { s.welcome_shown = 1; }},
      {"welcome flag wins over the legacy one", u"[General]\nGettingStartedShown=1\nWelcomeShown=0", [](auto&) {}},
      {"source 1", u"[Input]\nSource=1", [](auto& s) { s.source = 1; s.source_present = 1; }},
      {"source 0 is present", u"[Input]\nSource=0", [](auto& s) { s.source_present = 1; }},
      {"source 3 is ignored", u"[Input]\nSource=3", [](auto&) {}},
      {"keys of General are not bindings", u"[General]\nAction0=90\nSource=1", [](auto&) {}},
      {"sections and keys without case", u"[general]\nintegerscale=2\n[INPUT]\nSOURCE=1",
       [](auto& s) { s.integer_scale = 2; s.source = 1; s.source_present = 1; }},
  });
}

// Accepted keys run from 1 to 254 without 27 (Escape), 49 and 50 (digits 1 and 2) and 112 to 119
// (F1 to F8). The neighbours 48, 51, 111 and 120 pin those edges. A rejected Action0 also discards
// the valid Action1=75, so the bindings are never a mix of file and defaults. Key 68 fails
// although the file names it once: duplicates are looked for after the missing keys have taken
// their defaults.
TEST_F(FrontendSettingsTest, OneBadKeyResetsAllTwelveKeys) {
  struct Case {
    int32_t key;
    bool kept;
  } cases[] = {
      {90, true},   {1, true},    {254, true},  {120, true}, {48, true},  {51, true},
      {111, true},  {0, false},   {255, false}, {27, false}, {49, false}, {50, false},
      {112, false}, {119, false}, {-1, false},  {68, false} /* the default key of B */,
  };
  for (const Case& c : cases) {
    reseed(u"[Input]\nAction1=75\nAction0=" + widen(std::to_string(c.key)) + u"\nGamepadAction5=20");
    FrontendSettings s;
    settings_frontend_load(&s, path());
    FrontendSettings want = defaults();
    want.gamepad_action[5] = 20;  // the codes are judged on their own
    if (c.kept) {
      want.action[0] = static_cast<uint32_t>(c.key);
      want.action[1] = 75;
    }
    EXPECT_TRUE(same_record(s, want)) << c.key;
  }
}

// Keys must differ from each other, codes need not. Codes run from 1 to 20, and a bad one resets
// the twelve codes while Action0=90 survives, and the other way round.
TEST_F(FrontendSettingsTest, DuplicateKeysAndBadCodesResetTheirOwnTwelve) {
  expect_loads({
      {"digit 1 on index 4", u"[Input]\nAction4=49\nGamepadAction0=5", [](auto& s) { s.gamepad_action[0] = 5; }},
      {"two equal keys", u"[Input]\nAction2=90\nAction11=90\nGamepadAction0=5", [](auto& s) { s.gamepad_action[0] = 5; }},
      {"code 21 on index 3", u"[Input]\nGamepadAction3=21\nAction0=90", [](auto& s) { s.action[0] = 90; }},
      {"code 0", u"[Input]\nGamepadAction11=0\nAction0=90", [](auto& s) { s.action[0] = 90; }},
      {"codes may repeat", u"[Input]\nGamepadAction0=9\nGamepadAction1=9",
       [](auto& s) { s.gamepad_action[0] = 9; s.gamepad_action[1] = 9; }},
      {"both reset", u"[Input]\nAction0=27\nGamepadAction0=-1", [](auto&) {}},
  });
}

// Thirteen General keys and Input/Source come first, then the twelve key and gamepad bindings in
// alternation, 38 entries in all. The order matters because new keys are appended to their section
// as they are written.
std::vector<std::u16string> save_order() {
  std::vector<std::u16string> keys = {
      u"General/Experimental60FPS", u"General/Experimental60FPSNoticeShown", u"General/BottomScreen",
      u"General/ExtraCPUDrivers",   u"General/CenterScreen",                 u"General/IntegerScale",
      u"General/PauseOnFocusLoss",  u"General/AutoRunOnLoad",                u"General/FullScreenOnPlay",
      u"General/ShowFpsCounter",    u"General/NtscFrameLock",                u"General/SnapshotSlot",
      u"General/WelcomeShown",      u"Input/Source"};
  for (int i = 0; i < 12; ++i) {
    keys.push_back(u"Input/Action" + widen(std::to_string(i)));
    keys.push_back(u"Input/GamepadAction" + widen(std::to_string(i)));
  }
  return keys;
}

TEST_F(FrontendSettingsTest, SaveWritesEveryKeyInOrderDeletesTheLegacyKeysAndKeepsTheRest) {
  // The file mixes a comment, two keys that a save removes, an unknown key in a known section and
  // a whole unknown section, so one save shows both what is deleted and what is left alone.
  seed(kPath, u"; kept\n[Display]\nWidescreen=1\n[General]\nGettingStartedShown=1\nOther=x\n[Mine]\nA=b\n");
  FrontendSettings s = defaults();
  s.integer_scale = 3;
  s.snapshot_slot = 4;
  s.action[6] = 90;
  s.gamepad_action[11] = 20;
  ASSERT_EQ(settings_frontend_save(&s, path()), 1);
  std::vector<std::u16string> want = {u"General/Other"};
  for (const std::u16string& key : save_order()) want.push_back(key);
  // One entry for Other and thirteen for General come before it. Input does not exist yet and is
  // therefore added behind Mine, at the end of the file.
  want.insert(want.begin() + 1 + 13, u"Mine/A");  // the sections stay in their order
  EXPECT_EQ(keys(kPath), want);
  EXPECT_EQ(text(kPath).substr(0, 7), u"; kept\n") << "untouched lines keep their bytes";
  EXPECT_NE(text(kPath).find(u"[Display]\n[General]\n"), std::u16string::npos) << "an emptied section stays";
  EXPECT_FALSE(value(kPath, u"Display", u"Widescreen"));
  EXPECT_FALSE(value(kPath, u"General", u"GettingStartedShown"));
  EXPECT_EQ(value(kPath, u"General", u"Other"), u"x");
  EXPECT_EQ(value(kPath, u"General", u"IntegerScale"), u"3");
  EXPECT_EQ(value(kPath, u"Input", u"Action6"), u"90");
  EXPECT_EQ(value(kPath, u"Input", u"GamepadAction11"), u"20");
  // The record's own flag is written: the legacy key was 1 in the file, but a save does not carry
  // it over.
  EXPECT_EQ(value(kPath, u"General", u"WelcomeShown"), u"0");
}

TEST_F(FrontendSettingsTest, CenterScreenIsSavedOnlyWithTheBottomScreenOff) {
  struct Case {
    uint32_t center, bottom;
    // The saved value is 1 only for a non-zero centre flag with the bottom screen off. A 7 is
    // written as 1, which a later load accepts; written as 7 it would be ignored.
    const char16_t* saved;
  } cases[] = {{1, 0, u"1"}, {1, 1, u"0"}, {0, 0, u"0"}, {7, 0, u"1"}};
  for (const Case& c : cases) {
    FrontendSettings s = defaults();
    s.center_screen = c.center;
    s.bottom_screen = c.bottom;
    ASSERT_EQ(settings_frontend_save(&s, path()), 1);
    EXPECT_EQ(value(kPath, u"General", u"CenterScreen"), c.saved) << c.center << " " << c.bottom;
  }
}

// Every step of the file's write can fail: the save says so, the file stays as it was, and the
// next save writes the changes all the same.
TEST_F(FrontendSettingsTest, AFailedWriteIsReportedKeepsTheFileAndIsDoneByTheNextSave) {
  seed(kPath, u"[General]\nIntegerScale=2\n");
  const std::string before = read_file(std::filesystem::path(kPath));
  FrontendSettings s = defaults();
  s.integer_scale = 3;
  // The same record is saved at each failing step, so a change lost after one failure would show
  // in the final save. The old bytes must survive each time and no temporary file may remain.
  for (int point : {kFileFaultOpen, kFileFaultWrite, kFileFaultFlush, kFileFaultCommit, kFileFaultReplace}) {
    SCOPED_TRACE(file_faults_name(point));
    file_faults_reset();
    file_faults_arm(point, 1);
    EXPECT_EQ(settings_frontend_save(&s, path()), 0);
    EXPECT_EQ(read_file(std::filesystem::path(kPath)), before);
    EXPECT_FALSE(exists(kPath + u".tmp"));
  }
  file_faults_reset();
  EXPECT_EQ(settings_frontend_save(&s, path()), 1);
  EXPECT_EQ(value(kPath, u"General", u"IntegerScale"), u"3");
}

// The refusal comes before any write, so not even an empty file is created.
TEST_F(FrontendSettingsTest, SaveRefusesNullRecordOrPath) {
  const FrontendSettings s = defaults();
  EXPECT_EQ(settings_frontend_save(nullptr, path()), 0);
  EXPECT_EQ(settings_frontend_save(&s, nullptr), 0);
  EXPECT_EQ(settings_frontend_save(&s, u""), 0);
  EXPECT_FALSE(exists(kPath));
}

TEST_F(FrontendSettingsTest, SaveThenLoadGivesTheSameRecord) {
  FrontendSettings s = defaults();
  s.experimental_60fps = 1;
  s.bottom_screen = 0;
  s.center_screen = 1;
  s.extra_cpu_drivers = 0;
  s.integer_scale = 2;
  s.ntsc_frame_lock = 0;
  s.snapshot_slot = 3;
  s.source = 1;
  s.welcome_shown = 1;
  // The twelve keys differ and avoid the reserved ones, and the codes stay within 1 to 20.
  // Otherwise the load would reset a set and the records would differ for a reason unrelated to
  // saving. The centre flag likewise survives only because the bottom screen is off.
  const uint32_t keys[12] = {87, 83, 65, 68, 74, 75, 85, 73, 81, 79, 13, 32};
  const uint32_t codes[12] = {5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 19, 20};
  std::memcpy(s.action, keys, sizeof keys);
  std::memcpy(s.gamepad_action, codes, sizeof codes);
  ASSERT_EQ(settings_frontend_save(&s, path()), 1);
  FrontendSettings back;
  settings_frontend_load(&back, path());
  // Every key was written, so every present flag is set on the way back.
  s.center_screen_present = s.extra_cpu_drivers_present = s.bottom_screen_present = s.source_present = 1;
  EXPECT_TRUE(same_record(back, s));
}

// The position of a key in the action array picks the bit: 65 is at index 6 by default and gives
// 0x4000. An unbound key gives 0, and so does a missing record.
TEST(KeyToJoypadBit, FirstBindingOfTheKey) {
  FrontendSettings s;
  settings_frontend_defaults(&s);
  struct Case {
    uint32_t key;
    uint16_t bit;
  } cases[] = {{65, 0x4000}, {38, 0x0800}, {40, 0x0400}, {68, 0x8000}, {84, 0x2000}, {71, 0x1000},
               {66, 0}, {0, 0}, {27, 0}};
  for (const Case& c : cases) EXPECT_EQ(settings_key_to_joypad_bit(&s, c.key), c.bit) << c.key;
  EXPECT_EQ(settings_key_to_joypad_bit(nullptr, 65), 0);
  // Index 9 now holds the same key as index 6. The result is the bit of the lower index alone, not
  // both bits combined.
  s.action[9] = 65;  // also on R: the first binding (Y) wins
  EXPECT_EQ(settings_key_to_joypad_bit(&s, 65), 0x4000);
}

}  // namespace
