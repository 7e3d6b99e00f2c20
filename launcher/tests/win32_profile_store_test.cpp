// The settings code over the real Windows profile functions on a temporary folder, and the
// in-memory double checked against them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/settings_startup.h"
#include "launcher/win32_profile_store.h"
#include "profile_double.h"
#include "testing/temp_dir.h"

namespace {

// The file's text whatever its encoding (UTF-16LE with its mark, else 8-bit).
std::u16string file_text(const std::u16string& path) {
  // The path object takes the UTF-16 name as it is, so names outside ASCII reach the file system
  // unchanged.
  const std::string bytes = read_file(std::filesystem::path(path));
  std::u16string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // Starts behind the two mark bytes and joins low byte and high byte, so B2 30 becomes U+30B2.
    // The bound i + 1 keeps a stray last byte from reading past the end.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
  } else {
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended to 0xFFxx code
    // units.
    for (unsigned char c : bytes) text += static_cast<char16_t>(c);
  }
  return text;
}

// The newline put in front lets the first line match, and the closing \r\n demands the whole line:
// "Action4=9" is not found in "Action4=90". A last line without a line break does not count.
bool has_line(const std::u16string& text, const std::u16string& line) {
  return (u"\n" + text).find(u"\n" + line + u"\r\n") != std::u16string::npos;
}

// GoogleTest builds a new fixture object for each test, so names such as settings.ini can repeat
// between tests without sharing a TempDir.
class Win32ProfileTest : public ::testing::Test {
 protected:
  std::u16string file(const std::u16string& name) const { return dir.file16(name); }
  const ProfileStore& real = *win32_profile_store();
  TempDir dir;
};

// Compares the two pointers, so a second table with equal contents would not pass.
TEST_F(Win32ProfileTest, TheProgramSeamIsTheRealTable) { EXPECT_EQ(profile_store(), win32_profile_store()); }

// Each text takes two routes: as a line of a hand-written file, and through the write functions.
// The double is compared with what the real functions just returned, so the table of cases pins
// Windows and the double has to follow it.
TEST_F(Win32ProfileTest, TheDoubleParsesStoredTextsAsTheRealFunctionsDo) {
  struct Case {
    const char16_t* stored;
    // A key that is present but empty gives the fallback 99, while abc has a value without digits
    // and gives 0. 4294967295 is 2^32 - 1 and comes back as -1 in 32 signed bits.
    int32_t as_int;  // read with the fallback 99
    // Blanks at both ends are dropped: " 12" and "12 " both read as 12. The empty value reads as
    // an empty text, not as the fallback dflt.
    const char16_t* as_text;
  } cases[] = {
      {u"7", 7, u"7"},        {u"-1", -1, u"-1"},     {u" 12", 12, u"12"},     {u"12abc", 12, u"12abc"},
      {u"abc", 0, u"abc"},    {u"", 99, u""},         {u"0x10", 16, u"0x10"},  {u"+5", 5, u"+5"},
      {u"4294967295", -1, u"4294967295"}, {u"12 ", 12, u"12"}, {u"0b101", 5, u"0b101"},
  };
  ProfileDouble& twin = ProfileDouble::get();
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives each case a file of its own (parse0.ini, parse1.ini), so no value of an
    // earlier case can be read.
    const std::u16string path = file(u"parse" + widen(std::to_string(n++)) + u".ini");
    const std::u16string ini = u"[S]\r\nK=" + std::u16string(c.stored) + u"\r\n";
    // The texts are plain ASCII, so narrowing each code unit to one byte loses nothing, and the
    // double is seeded with the same content.
    ASSERT_TRUE(write_file(std::filesystem::path(path), std::string(ini.begin(), ini.end())));
    twin.reset();
    twin.seed(path, ini);

    const int32_t real_int = real.read_int(u"S", u"K", 99, path.c_str());
    EXPECT_EQ(real_int, c.as_int) << narrow(c.stored);
    EXPECT_EQ(twin.read_int(u"S", u"K", 99, path.c_str()), real_int) << narrow(c.stored);
    char16_t a[32], b[32];
    real.read_string(u"S", u"K", u"dflt", a, 32, path.c_str());
    twin.read_string(u"S", u"K", u"dflt", b, 32, path.c_str());
    EXPECT_EQ(std::u16string(a), c.as_text) << narrow(c.stored);
    EXPECT_EQ(std::u16string(b), std::u16string(a)) << narrow(c.stored);

    // The same texts written through the functions read back alike.
    ASSERT_EQ(real.write_string(u"W", u"K", c.stored, path.c_str()), 1);
    // Section W is apart from S, so the key written here does not replace the hand-written line
    // that was read above.
    ASSERT_EQ(twin.write(u"W", u"K", c.stored, path.c_str()), 1);
    EXPECT_EQ(twin.read_int(u"W", u"K", 99, path.c_str()), real.read_int(u"W", u"K", 99, path.c_str())) << narrow(c.stored);
    real.read_string(u"W", u"K", u"dflt", a, 32, path.c_str());
    twin.read_string(u"W", u"K", u"dflt", b, 32, path.c_str());
    EXPECT_EQ(std::u16string(b), std::u16string(a)) << narrow(c.stored);
  }
  twin.reset();
}

TEST_F(Win32ProfileTest, MissingKeysAndCutTexts) {
  const std::u16string path = file(u"s.ini");
  // Ten characters, more than the eight-slot buffer below can take.
  ASSERT_EQ(real.write_string(u"Audio", u"DeviceName", u"0123456789", path.c_str()), 1);
  char16_t out[8];
  // Eight slots hold seven characters and the terminator, and the returned count leaves the
  // terminator out. The lower-case names also show that sections and keys are found whatever their
  // case.
  EXPECT_EQ(real.read_string(u"audio", u"devicename", u"", out, 8, path.c_str()), 7u);
  EXPECT_EQ(std::u16string(out), u"0123456");
  EXPECT_EQ(real.read_int(u"Audio", u"Missing", -1, path.c_str()), -1);
  // The fallback is cut like a stored value: its eight characters do not fit beside the
  // terminator, so seven are copied.
  EXPECT_EQ(real.read_string(u"Audio", u"Missing", u"fallback", out, 8, path.c_str()), 7u);
  // A missing file acts like a missing key and gives the fallback.
  EXPECT_EQ(real.read_int(u"Audio", u"Missing", 5, file(u"none.ini").c_str()), 5);
}

TEST_F(Win32ProfileTest, ANewFileIsUnicodeAndAnExistingOneKeepsItsEncoding) {
  const std::u16string fresh = file(u"fresh.ini"), old = file(u"old.ini");
  // The folder name is katakana, which a file in a Western 8-bit code page could not hold, so
  // reading it back unchanged depends on the Unicode file.
  ASSERT_EQ(real.write_string(u"ROM", u"Path", u"C:\\\u30B2\u30FC\u30E0\\v.sfc", fresh.c_str()), 1);
  EXPECT_EQ(read_file(std::filesystem::path(fresh)).substr(0, 2), "\xFF\xFE");
  char16_t out[64];
  real.read_string(u"ROM", u"Path", u"", out, 64, fresh.c_str());
  EXPECT_EQ(std::u16string(out), u"C:\\\u30B2\u30FC\u30E0\\v.sfc");

  ASSERT_TRUE(write_file(std::filesystem::path(old), "[General]\r\nIntegerScale=1\r\n"));
  ASSERT_EQ(real.write_string(u"General", u"IntegerScale", u"2", old.c_str()), 1);
  // The next check reads the raw bytes past the profile functions, so the write must have reached
  // the file first.
  real.flush(old.c_str());
  // "[General]" is nine bytes in 8-bit text. A UTF-16 file would begin with its mark and have a
  // zero byte after each of these letters.
  EXPECT_EQ(read_file(std::filesystem::path(old)).substr(0, 9), "[General]");
  EXPECT_EQ(real.read_int(u"General", u"IntegerScale", 0, old.c_str()), 2);

  // Deleting a key of a missing file creates nothing.
  const std::u16string none = file(u"none.ini");
  // A null value asks for the key to be deleted. The result is not checked, since the test is
  // about the file staying absent.
  real.write_string(u"Display", u"Widescreen", nullptr, none.c_str());
  real.flush(none.c_str());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(none)));
}

TEST_F(Win32ProfileTest, FrontendRoundTripAndLegacyKeyDeletion) {
  const std::u16string path = file(u"settings.ini");
  const std::string legacy = "[Display]\r\nWidescreen=1\r\n[General]\r\nGettingStartedShown=1\r\n";
  ASSERT_TRUE(write_file(std::filesystem::path(path), legacy));
  FrontendSettings s;
  settings_frontend_load(&s, path.c_str());
  // The value comes from the old key GettingStartedShown, the one source for it in this file.
  EXPECT_EQ(s.welcome_shown, 1u);
  s.integer_scale = 2;
  s.bottom_screen = 0;
  s.center_screen = 1;
  s.action[4] = 90;
  s.gamepad_action[3] = 8;
  ASSERT_EQ(settings_frontend_save(&s, path.c_str()), 1);

  const std::u16string text = file_text(path);
  // Saving has to remove both old keys. The shown flag lives on under WelcomeShown, so the user's
  // state is not lost with the old name.
  EXPECT_EQ(text.find(u"Widescreen"), std::u16string::npos) << narrow(text);
  EXPECT_EQ(text.find(u"GettingStartedShown"), std::u16string::npos) << narrow(text);
  EXPECT_TRUE(has_line(text, u"WelcomeShown=1")) << narrow(text);
  EXPECT_TRUE(has_line(text, u"Action4=90")) << narrow(text);

  FrontendSettings back;
  settings_frontend_load(&back, path.c_str());
  // These flags were not set by the first load, whose file lacked the keys. The save wrote them,
  // so the second load finds them, and s must be brought level before the comparison.
  s.center_screen_present = s.bottom_screen_present = s.extra_cpu_drivers_present = s.source_present = 1;
  // Compares the structs byte by byte, so a field added later is covered without a change here.
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
}

TEST_F(Win32ProfileTest, AudioRoundTripKeepsAnEmptyDeviceNameLine) {
  const std::u16string path = file(u"settings.ini");
  AudioSettings s;
  settings_audio_defaults(&s);
  ASSERT_EQ(settings_audio_save(&s, path.c_str()), 1);
  const std::u16string text = file_text(path);
  // The line must end right after the equals sign, which proves that an empty name is still
  // written as a key.
  EXPECT_TRUE(has_line(text, u"DeviceName=")) << narrow(text);
  EXPECT_TRUE(has_line(text, u"Enabled=1")) << narrow(text);
  AudioSettings back;
  settings_audio_load(&back, path.c_str());
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);

  // Laid over the start of the struct, so the values depend on its first 18 members being 32 bits
  // wide and on their order. Inserting or moving a member there shifts the values behind it.
  const int32_t fields[18] = {0, 73, 1, 12, 96000, 2, 40, 500, 0, 7, 9999, 12, 0, 0, 499, 0, 1, 35};
  std::memcpy(&s, fields, sizeof fields);
  const std::u16string name = u"Lautsprecher (Kopfhörer \u97F3\u58F0)";
  // The added 1 copies the terminator too: 27 characters make 28 units, or 56 bytes.
  std::memcpy(s.device_name, name.c_str(), (name.size() + 1) * sizeof(char16_t));
  ASSERT_EQ(settings_audio_save(&s, path.c_str()), 1);
  settings_audio_load(&back, path.c_str());
  EXPECT_EQ(std::u16string(back.device_name), name);
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
}

TEST_F(Win32ProfileTest, MigrationWithRealFiles) {
  const std::u16string settings = file(u"settings.ini"), front = file(u"Launcher-Frontend.ini"),
                       audio_ini = file(u"Launcher-Audio.ini");
  // The old settings are split over two files and settings.ini does not exist yet, which is the
  // state that starts the migration.
  ASSERT_TRUE(write_file(std::filesystem::path(front),
                         "[General]\r\nSnapshotSlot=3\r\n[ROM]\r\nPath=C:\\Games\\Vantorix.sfc\r\n"));
  ASSERT_TRUE(write_file(std::filesystem::path(audio_ini), "[Audio]\r\nVolumePercent=65\r\n"));
  FrontendSettings f;
  AudioSettings a;
  ASSERT_EQ(settings_startup_load(&f, &a, settings.c_str(), front.c_str(), audio_ini.c_str()), 1);
  EXPECT_EQ(f.snapshot_slot, 3u);
  EXPECT_EQ(a.volume_percent, 65);
  // Both old files must be gone once their values are in settings.ini.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(front)));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(audio_ini)));
  const std::u16string text = file_text(settings);
  EXPECT_TRUE(has_line(text, u"Path=C:\\Games\\Vantorix.sfc")) << narrow(text);
  EXPECT_TRUE(has_line(text, u"SnapshotSlot=3")) << narrow(text);
  EXPECT_TRUE(has_line(text, u"VolumePercent=65")) << narrow(text);

  // The next start reads settings.ini alone.
  ASSERT_TRUE(write_file(std::filesystem::path(front), "[General]\r\nSnapshotSlot=5\r\n"));
  // The old file now says slot 5. The slot staying 3 and the file staying on disk show that an
  // existing settings.ini stops a second migration.
  ASSERT_EQ(settings_startup_load(&f, &a, settings.c_str(), front.c_str(), audio_ini.c_str()), 1);
  EXPECT_EQ(f.snapshot_slot, 3u);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(front)));
}

TEST_F(Win32ProfileTest, FirstStartWithoutAnyFileCreatesSettingsWithEveryDefault) {
  const std::u16string settings = file(u"settings.ini");
  FrontendSettings f;
  AudioSettings a;
  ASSERT_EQ(settings_startup_load(&f, &a, settings.c_str(), file(u"Launcher-Frontend.ini").c_str(),
                                  file(u"Launcher-Audio.ini").c_str()),
            1);
  const std::u16string text = file_text(settings);
  // A sample of the defaults: three section headers, numbers from different sections and the empty
  // device name.
  for (const char16_t* line : {u"[General]", u"[Input]", u"[Audio]", u"NtscFrameLock=1", u"GamepadAction11=18",
                               u"OutputSampleRate=48000", u"DeviceName="}) {
    EXPECT_TRUE(has_line(text, line)) << narrow(line) << "\n" << narrow(text);
  }
  // No ROM section may appear here. In the migration test it arrives with the Path of the old
  // file.
  EXPECT_EQ(text.find(u"[ROM]"), std::u16string::npos);
}

}  // namespace
