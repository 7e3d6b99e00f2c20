// The start-up load of settings.ini from the bytes the start-up check read, and the one-time
// migration of the legacy files, over files in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "launcher/save_report.h"
#include "launcher/settings_startup.h"
#include "launcher/text16.h"
#include "platform/ansi.h"
#include "settings_fixture.h"

namespace {

class SettingsStartupTest : public SettingsFileTest {
 protected:
  // The ANSI code page these cases are written in, whatever the system's.
  void SetUp() override {
    SettingsFileTest::SetUp();
    ASSERT_EQ(platform_ansi_state_code_page(1252), 1);
  }
  void TearDown() override {
    platform_ansi_state_code_page(0);
    SettingsFileTest::TearDown();
  }
  // The start-up box's text (empty when there is none).
  std::u16string told(const SettingsStartupReport& report) {
    char16_t text[3 * kSettingsPathCapacity];
    settings_startup_text(text, 3 * kSettingsPathCapacity, &report);
    return text;
  }

  // The start-up with settings.ini as the check found it: its bytes on disk now, or missing.
  int run() {
    SettingsFileRead found = {kSettingsFileMissing, nullptr, 0};
    if (exists(kPath)) {
      const std::string bytes = read_file(std::filesystem::path(kPath));
      found = {kSettingsFileReadable, static_cast<uint8_t*>(std::malloc(bytes.size() + 1)), bytes.size()};
      std::memcpy(found.bytes, bytes.data(), bytes.size());
    }
    const int result = run_with(&found);
    settings_file_read_free(&found);
    return result;
  }
  int run_with(const SettingsFileRead* found, SettingsStartupReport* report = nullptr) {
    return settings_startup_load(&frontend, &audio, path(), found, kFrontendIni.c_str(), kAudioIni.c_str(), report);
  }
  // run() with the start-up's report.
  int run_reported(SettingsStartupReport* report) {
    const std::string bytes = read_file(std::filesystem::path(kPath));
    SettingsFileRead found = {kSettingsFileReadable, static_cast<uint8_t*>(std::malloc(bytes.size() + 1)), bytes.size()};
    std::memcpy(found.bytes, bytes.data(), bytes.size());
    const int result = run_with(&found, report);
    settings_file_read_free(&found);
    return result;
  }

  const std::u16string kFrontendIni = dir.file16(u"Launcher-Frontend.ini");
  const std::u16string kAudioIni = dir.file16(u"Launcher-Audio.ini");
  FrontendSettings frontend;
  AudioSettings audio;
};

FrontendSettings frontend_defaults() {
  FrontendSettings s;
  settings_frontend_defaults(&s);
  return s;
}

AudioSettings audio_defaults() {
  AudioSettings s;
  settings_audio_defaults(&s);
  return s;
}

// A legacy file as the old program wrote it: 8-bit text.
void legacy(const std::u16string& path, const std::string& ini) {
  ASSERT_TRUE(write_file(std::filesystem::path(path), ini));
}

TEST_F(SettingsStartupTest, FirstStartWritesEveryDefault) {
  ASSERT_EQ(run(), 1);
  const FrontendSettings fd = frontend_defaults();
  const AudioSettings ad = audio_defaults();
  EXPECT_EQ(std::memcmp(&frontend, &fd, sizeof fd), 0);
  EXPECT_EQ(std::memcmp(&audio, &ad, sizeof ad), 0);
  ASSERT_TRUE(exists(kPath));
  EXPECT_EQ(read_file(std::filesystem::path(kPath)).substr(0, 2), "\xFF\xFE") << "UTF-16 with its mark";
  EXPECT_EQ(keys(kPath).size(), 14u + 24u + 19u);  // General, Input, Audio; no ROM Path
  EXPECT_FALSE(value(kPath, u"ROM", u"Path"));
  EXPECT_EQ(value(kPath, u"Audio", u"DeviceName"), u"");
  EXPECT_EQ(value(kPath, u"Input", u"Action11"), u"84");
}

TEST_F(SettingsStartupTest, LegacyFilesAreCarriedOverWithTheRomPathAndRemoved) {
  legacy(kFrontendIni, "[General]\r\nIntegerScale=3\r\n[Input]\r\nSource=1\r\n[ROM]\r\nPath=D:\\Games\\Vantorix (U).sfc\r\n");
  legacy(kAudioIni, "[Audio]\r\nVolumePercent=70\r\nDeviceName=USB Audio\r\n");
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(frontend.integer_scale, 3u);
  EXPECT_EQ(frontend.source, 1u);
  EXPECT_EQ(audio.volume_percent, 70);
  EXPECT_EQ(value(kPath, u"General", u"IntegerScale"), u"3");
  EXPECT_EQ(value(kPath, u"Audio", u"VolumePercent"), u"70");
  EXPECT_EQ(value(kPath, u"Audio", u"DeviceName"), u"USB Audio");
  EXPECT_EQ(value(kPath, u"ROM", u"Path"), u"D:\\Games\\Vantorix (U).sfc");
  EXPECT_FALSE(exists(kFrontendIni));
  EXPECT_FALSE(exists(kAudioIni));
}

// The old program wrote the legacy files in the system's ANSI code page: under 1252 the letters of
// $80-$9F (a dash, the ligature, quotes, the euro sign) are not Latin-1's, and under 1251 the same
// bytes are Cyrillic. A file that is UTF-8 throughout is read as such. Each file is copied aside
// before it is removed, and a migration that carried every line says nothing.
TEST_F(SettingsStartupTest, LegacyFilesAreReadInTheSystemsCodePageAndCopiedAside) {
  const std::string path_bytes = "C:\\Spiele\\\xDCn\xEF" "c\xF8" "d\xE9 \x96 \x8Cuvre\\game.sfc";
  const std::string device_bytes = "\x84USB\x93 \x80 \x8A\x9A\x8E\x9F";
  struct Case {
    const char* what;
    uint32_t page;
    std::string path, device;  // the bytes of the two values
    std::u16string path_read, device_read;
  } cases[] = {
      {"1252", 1252, path_bytes, device_bytes, u"C:\\Spiele\\\u00DCn\u00EFc\u00F8d\u00E9 \u2013 \u0152uvre\\game.sfc",
       u"\u201EUSB\u201C \u20AC \u0160\u0161\u017D\u0178"},
      {"1251", 1251, "D:\\\xC8\xE3\xF0\xFB \x97 \xAB\xC2\xE0\xED\xF2\xEE\xF0\xE8\xEA\xBB\\game.sfc", device_bytes,
       u"D:\\\u0418\u0433\u0440\u044B \u2014 \u00AB\u0412\u0430\u043D\u0442\u043E\u0440\u0438\u043A\u00BB\\game.sfc",
       u"\u201EUSB\u201C \u0402 \u0409\u0459\u040B\u045F"},
      {"UTF-8 throughout", 1251, "D:\\Jeux\\\xC3\x89" "dition \xE2\x80\x93 \xC5\x92uvre.sfc", "R\xC3\xA9" "altek",
       u"D:\\Jeux\\\u00C9dition \u2013 \u0152uvre.sfc", u"R\u00E9altek"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profile_close_all();
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(entry.path());
    ASSERT_EQ(platform_ansi_state_code_page(c.page), 1);
    const std::string front = "[General]\r\nIntegerScale=2\r\n[ROM]\r\nPath=" + c.path + "\r\n";
    const std::string sound = "[Audio]\r\nVolumePercent=65\r\nDeviceName=" + c.device + "\r\n";
    legacy(kFrontendIni, front);
    legacy(kAudioIni, sound);
    SettingsStartupReport report;
    ASSERT_EQ(run_with(nullptr, &report), 1);
    EXPECT_EQ(frontend.integer_scale, 2u);
    EXPECT_EQ(audio.volume_percent, 65);
    EXPECT_EQ(value(kPath, u"ROM", u"Path"), c.path_read);
    EXPECT_EQ(value(kPath, u"Audio", u"DeviceName"), c.device_read);
    EXPECT_FALSE(exists(kFrontendIni));
    EXPECT_FALSE(exists(kAudioIni));
    for (uint32_t i : {kLegacyFrontend, kLegacyAudio}) {
      ASSERT_EQ(report.legacy[i].kept_aside, 1u);
      EXPECT_EQ(std::u16string(report.legacy[i].backup).find(i == kLegacyFrontend ? u"Launcher-Frontend.ini.migrated-"
                                                                                 : u"Launcher-Audio.ini.migrated-"),
                std::u16string(dir.path().u16string()).size() + 1);
      EXPECT_EQ(read_file(std::filesystem::path(std::u16string(report.legacy[i].backup))),
                i == kLegacyFrontend ? front : sound)
          << "the file as it was";
    }
    EXPECT_EQ(told(report), u"") << "nothing to say";
  }
}

// A legacy line that cannot be carried over (a byte that the code page leaves undefined, a NUL)
// costs that line, and the start-up box names it, with the file's copy; a legacy file that cannot
// be read, or not copied aside, is left where it is.
TEST_F(SettingsStartupTest, WhatALegacyFileCannotCarryOverIsNamed) {
  legacy(kFrontendIni, "[General]\r\nIntegerScale=2\r\n[ROM]\r\nPath=C:\\Jeux\\\x81.sfc\r\nSource=\x9D\r\n");
  std::string big = "[Audio]\r\nVolumePercent=65\r\n";
  while (big.size() <= kSettingsFileMaxBytes) big += "; " + std::string(98, 'x') + "\r\n";
  legacy(kAudioIni, big);
  SettingsStartupReport report;
  ASSERT_EQ(run_with(nullptr, &report), 1);
  EXPECT_EQ(frontend.integer_scale, 2u);
  EXPECT_EQ(audio.volume_percent, audio_defaults().volume_percent) << "a file too large to read";
  EXPECT_FALSE(value(kPath, u"ROM", u"Path"));
  EXPECT_FALSE(exists(kFrontendIni));
  EXPECT_EQ(read_file(std::filesystem::path(kAudioIni)), big) << "left where it is";
  const std::u16string backup = report.legacy[kLegacyFrontend].backup;
  EXPECT_EQ(told(report),
            u"Launcher-Frontend.ini, the older program's settings, was carried over into settings.ini but for lines 4 "
            u"(Path) and 5 (Source), which could not be read in the system's code page, 1252: their settings are at "
            u"their defaults. A copy of the file is kept as " + backup + u".\r\n\r\n"
            u"Launcher-Audio.ini, the older program's settings, could not be read: its settings are at their defaults, "
            u"and it is left as it is.");

  // A copy that fails keeps its file.
  profile_close_all();
  std::filesystem::remove(std::filesystem::path(kPath));
  std::filesystem::remove(std::filesystem::path(kAudioIni));
  legacy(kFrontendIni, "[ROM]\r\nPath=C:\\a.sfc\r\nBad=\x01\xE9\r\n");
  file_faults_reset();
  file_faults_arm(kFileFaultCopy, 1);
  ASSERT_EQ(run_with(nullptr, &report), 1);
  file_faults_reset();
  EXPECT_EQ(value(kPath, u"ROM", u"Path"), u"C:\\a.sfc");
  EXPECT_TRUE(exists(kFrontendIni));
  EXPECT_EQ(told(report),
            u"Launcher-Frontend.ini, the older program's settings, was carried over into settings.ini but for line 3 "
            u"(Bad), which could not be read in the system's code page, 1252: its setting is at its default. The file "
            u"is left as it is.");
}

TEST_F(SettingsStartupTest, OnlyOneLegacyFile) {
  legacy(kAudioIni, "[Audio]\r\nResamplerMode=1\r\n");
  ASSERT_EQ(run(), 1);
  const FrontendSettings fd = frontend_defaults();
  EXPECT_EQ(std::memcmp(&frontend, &fd, sizeof fd), 0);
  EXPECT_EQ(audio.resampler_mode, 1);
  EXPECT_FALSE(value(kPath, u"ROM", u"Path"));
  EXPECT_FALSE(exists(kAudioIni));
}

TEST_F(SettingsStartupTest, AnExistingSettingsFileIsReadFromTheCheckedBytesAlone) {
  seed(kPath, u"[General]\r\nSnapshotSlot=4\r\n[Audio]\r\nVolumePercent=20\r\n");
  legacy(kFrontendIni, "[General]\r\nSnapshotSlot=2\r\n[ROM]\r\nPath=C:\\a.sfc\r\n");
  legacy(kAudioIni, "[Audio]\r\nVolumePercent=90\r\n");
  const std::string before = read_file(std::filesystem::path(kPath));
  SettingsFileRead found = {kSettingsFileReadable, static_cast<uint8_t*>(std::malloc(before.size())), before.size()};
  std::memcpy(found.bytes, before.data(), before.size());
  // The file is gone (taken by another program) once the check has read it: the run keeps the
  // checked settings.
  std::filesystem::remove(std::filesystem::path(kPath));
  ASSERT_EQ(run_with(&found), 1);
  settings_file_read_free(&found);
  EXPECT_EQ(frontend.snapshot_slot, 4u);
  EXPECT_EQ(audio.volume_percent, 20);
  EXPECT_FALSE(exists(kPath)) << "nothing written";
  EXPECT_TRUE(exists(kFrontendIni));
  EXPECT_TRUE(exists(kAudioIni));
}

// A failed first write leaves no settings.ini at all (never a part of one), so the next start
// migrates again.
TEST_F(SettingsStartupTest, AFailedFirstWriteKeepsBothLegacyFilesAndLeavesNoSettingsFile) {
  for (int point : {kFileFaultOpen, kFileFaultWrite, kFileFaultFlush, kFileFaultCommit, kFileFaultReplace}) {
    SCOPED_TRACE(file_faults_name(point));
    profile_close_all();
    ASSERT_FALSE(exists(kPath));
    legacy(kFrontendIni, "[General]\r\nIntegerScale=2\r\n[ROM]\r\nPath=C:\\a.sfc\r\n");
    legacy(kAudioIni, "[Audio]\r\nVolumePercent=90\r\n");
    file_faults_reset();
    file_faults_arm(point, 1);
    EXPECT_EQ(run(), 0);
    file_faults_reset();
    EXPECT_FALSE(exists(kPath));
    EXPECT_FALSE(exists(kPath + u".tmp"));
    EXPECT_TRUE(exists(kFrontendIni));
    EXPECT_TRUE(exists(kAudioIni));
    EXPECT_EQ(frontend.integer_scale, 2u);
    EXPECT_EQ(audio.volume_percent, 90);
  }
  profile_close_all();
  ASSERT_EQ(run(), 1) << "the next start";
  EXPECT_EQ(value(kPath, u"ROM", u"Path"), u"C:\\a.sfc");
  EXPECT_FALSE(exists(kFrontendIni));
}

// The bytes of INI text in an encoding, with or without its mark (ASCII and UTF-16 text).
std::string encoded(const std::u16string& text, const char* encoding, bool mark) {
  std::string bytes;
  const std::string e = encoding;
  if (e == "UTF-8") {
    if (mark) bytes = "\xEF\xBB\xBF";
    for (size_t i = 0; i < text.size(); ++i) {
      uint32_t c = text[i];
      if (c >= 0xD800 && c < 0xDC00) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      if (c < 0x80) {
        bytes += char(c);
      } else if (c < 0x800) {
        bytes += char(0xC0 | c >> 6), bytes += char(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        bytes += char(0xE0 | c >> 12), bytes += char(0x80 | (c >> 6 & 0x3F)), bytes += char(0x80 | (c & 0x3F));
      } else {
        bytes += char(0xF0 | c >> 18), bytes += char(0x80 | (c >> 12 & 0x3F));
        bytes += char(0x80 | (c >> 6 & 0x3F)), bytes += char(0x80 | (c & 0x3F));
      }
    }
    return bytes;
  }
  const bool big = e == "UTF-16BE";
  if (mark) bytes = big ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    bytes += char(big ? c >> 8 : c & 0xFF);
    bytes += char(big ? c & 0xFF : c >> 8);
  }
  return bytes;
}

// settings.ini as editors save it, and damaged: what the start-up keeps of each. A line in the
// ANSI code page (as the profile functions write a file without a mark) is read in it. Every setting
// of the file is either in use and on disk afterwards, or named in the start-up's report with
// the file as it was kept aside; a file rewritten at start-up reads back whole at the next one.
TEST_F(SettingsStartupTest, EveryEncodingIsReadAndNothingSetIsLostWithoutAWord) {
  const std::u16string path_value = u"C:\\Jeux\\caf\u00E9 \u30B2\u30FC\u30E0\U0001F600\\Vantorix.sfc";
  const std::u16string ini = u"[General]\r\nIntegerScale=3\r\nWelcomeShown=1\r\n[Audio]\r\nVolumePercent=77\r\n"
                             u"DeviceName=Haut-parleurs \u00E9\r\n[ROM]\r\nPath=" + path_value + u"\r\n";
  // The device name's line in 8-bit text, in a file that is UTF-8 otherwise: ANSI text without a
  // mark, a damaged line after the UTF-8 mark.
  std::string ansi_line = encoded(ini, "UTF-8", false);
  const std::string good_device = encoded(u"DeviceName=Haut-parleurs \u00E9", "UTF-8", false);
  ansi_line.replace(ansi_line.find(good_device), good_device.size(), "DeviceName=Haut-parleurs \xE9");
  const std::string one_bad = "\xEF\xBB\xBF" + ansi_line;
  // More damaged lines than good ones, after the mark.
  std::string mostly_bad = one_bad;
  for (int i = 0; i < 12; ++i) mostly_bad += "Note" + std::to_string(i) + "=caf\xE9\r\n";
  // The whole file in 1252, with an accented path.
  const std::u16string ansi_path = u"C:\\Spiele\\\u00DCn\u00EFc\u00F8d\u00E9 \u2013 \u0152uvre\\game.sfc";
  const std::string ansi_file = "[General]\r\nIntegerScale=3\r\nWelcomeShown=1\r\n[Audio]\r\nVolumePercent=77\r\n"
                                "DeviceName=Haut-parleurs \xE9\r\n[ROM]\r\nPath=C:\\Spiele\\\xDCn\xEF" "c\xF8" "d\xE9 \x96 "
                                "\x8Cuvre\\game.sfc\r\n";
  std::string random(2048, '\0');
  uint32_t x = 0x9E3779B9u;
  for (char& c : random) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = char(x);
  }
  random[0] = 'x';

  struct Setting {
    const char16_t* section;
    const char16_t* key;
    std::u16string value;
  };
  const std::vector<Setting> set = {{u"General", u"IntegerScale", u"3"}, {u"General", u"WelcomeShown", u"1"},
                                    {u"Audio", u"VolumePercent", u"77"},
                                    {u"Audio", u"DeviceName", u"Haut-parleurs \u00E9"}, {u"ROM", u"Path", path_value}};
  std::vector<Setting> ansi_set = set;
  ansi_set.back().value = ansi_path;
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t damage;
    std::vector<Setting> settings;  // what the player had set
    uint32_t bad_line;              // the line the report names first (0: none)
    const char16_t* bad_name;
  } cases[] = {
      {"UTF-8 with its mark", encoded(ini, "UTF-8", true), kSettingsIntact, set, 0, u""},
      {"UTF-8 without a mark", encoded(ini, "UTF-8", false), kSettingsIntact, set, 0, u""},
      {"UTF-16 LE with its mark", encoded(ini, "UTF-16LE", true), kSettingsIntact, set, 0, u""},
      {"UTF-16 BE with its mark", encoded(ini, "UTF-16BE", true), kSettingsIntact, set, 0, u""},
      {"UTF-16 LE without a mark", encoded(ini, "UTF-16LE", false), kSettingsIntact, set, 0, u""},
      {"UTF-16 BE without a mark", encoded(ini, "UTF-16BE", false), kSettingsIntact, set, 0, u""},
      {"one ANSI line among good non-ASCII ones", ansi_line, kSettingsIntact, set, 0, u""},
      {"ANSI throughout, with an accented path", ansi_file, kSettingsIntact, ansi_set, 0, u""},
      {"one damaged line after the UTF-8 mark", one_bad, kSettingsLinesLeftOut, set, 6, u"DeviceName"},
      {"more damaged lines than good ones", mostly_bad, kSettingsLinesLeftOut, set, 6, u"DeviceName"},
      {"random bytes, where a line may decode by chance", random, kSettingsLinesLeftOut, {}, 1, u""},
      {"no line that decodes", "\x01\x02\xFF\r\n\x05\xFE\x06\r\n", kSettingsNotText, {}, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profile_close_all();
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(entry.path());
    ASSERT_TRUE(write_file(std::filesystem::path(kPath), c.bytes));
    SettingsStartupReport report;
    EXPECT_EQ(run_reported(&report), 1);
    EXPECT_EQ(report.damage, c.damage);
    const std::string after = read_file(std::filesystem::path(kPath));
    if (c.damage == kSettingsIntact) {
      EXPECT_EQ(after, c.bytes) << "a whole file is left as it is";
      EXPECT_EQ(report.kept_aside, 0u);
    } else {
      EXPECT_EQ(report.kept_aside, 1u);
      EXPECT_EQ(read_file(std::filesystem::path(std::u16string(report.backup))), c.bytes) << "the file as it was";
      EXPECT_EQ(after.substr(0, 2), "\xFF\xFE") << "written anew as UTF-16 LE with its mark";
      EXPECT_EQ(value(kPath, u"General", u"IntegerScale"), widen(std::to_string(frontend.integer_scale)));
      if (c.bad_line) {
        EXPECT_EQ(report.decode.bad[0].line, c.bad_line);
        EXPECT_EQ(std::u16string(report.decode.bad[0].name), c.bad_name);
      }
      EXPECT_NE(told(report).find(report.backup), std::u16string::npos) << narrow(told(report));
    }
    // Each setting is in use (the records, or the held text for the ROM path) and on disk, or
    // the report names its line.
    for (const Setting& setting : c.settings) {
      char16_t held[512];
      profile_read_string(setting.section, setting.key, u"<none>", held, 512, path());
      const bool on_disk =
          c.damage == kSettingsIntact ? after == c.bytes : value(kPath, setting.section, setting.key) == setting.value;
      const bool kept = held == setting.value && on_disk;
      bool named = false;
      for (uint32_t i = 0; i < report.decode.bad_lines && i < kIniBadLinesKept; ++i)
        named = named || std::u16string(report.decode.bad[i].name) == setting.key;
      EXPECT_TRUE(kept || (named && report.kept_aside)) << narrow(setting.key) << " lost without a word";
    }
    EXPECT_EQ(frontend.integer_scale, c.settings.empty() ? 0u : 3u);
    EXPECT_EQ(audio.volume_percent, c.settings.empty() ? audio_defaults().volume_percent : 77);

    // The next start reads what this one wrote, whole, and writes nothing.
    const uint32_t scale = frontend.integer_scale;
    const int32_t volume = audio.volume_percent;
    profile_close_all();
    EXPECT_EQ(run_reported(&report), 1);
    EXPECT_EQ(report.damage, kSettingsIntact) << "the next start";
    EXPECT_EQ(read_file(std::filesystem::path(kPath)), after) << "the next start";
    EXPECT_EQ(frontend.integer_scale, scale) << "the next start";
    EXPECT_EQ(audio.volume_percent, volume) << "the next start";
  }
}

// A damaged file that cannot be copied aside is left as it is: what could be read is in use,
// nothing is written to it, and the report says so.
TEST_F(SettingsStartupTest, ADamagedFileThatCannotBeCopiedAsideIsLeftAsItIs) {
  const std::string bytes = "\xEF\xBB\xBF[General]\r\nIntegerScale=2\r\n[Audio]\r\nDeviceName=R\xE9" "altek\r\n";
  ASSERT_TRUE(write_file(std::filesystem::path(kPath), bytes));
  file_faults_arm(kFileFaultCopy, 1);
  SettingsStartupReport report;
  EXPECT_EQ(run_reported(&report), 0);
  file_faults_reset();
  EXPECT_EQ(report.damage, kSettingsLinesLeftOut);
  EXPECT_EQ(report.kept_aside, 0u);
  EXPECT_EQ(frontend.integer_scale, 2u);
  EXPECT_EQ(profile_writes_refused(path()), 1);
  EXPECT_EQ(settings_frontend_save(&frontend, path()), 0);
  EXPECT_EQ(read_file(std::filesystem::path(kPath)), bytes);
  EXPECT_EQ(told(report),
            u"settings.ini was damaged: line 4 (DeviceName) could not be read and is left out, and its setting is back "
            u"at its default. The other settings are in use, but the file could not be copied aside: it is left as it "
            u"is, and settings will not be saved this time.");
}

// settings.ini is never written past what a start reads: a file of the limit exactly is written
// and read back whole, one unit more is refused with the size it would have had and the file
// stays as it was; a UTF-8 file of over half the limit, whose UTF-16 would pass it, is read and
// never rewritten; a start refuses a file past the limit at once.
TEST_F(SettingsStartupTest, NoWriteGoesPastWhatTheNextStartReads) {
  const std::u16string seeded = u"[General]\r\nWelcomeShown=1\r\n[Notes]\r\nText=\r\n";
  seed(kPath, seeded);
  ASSERT_EQ(run(), 1);
  const size_t fill = (kSettingsFileMaxBytes - 2) / 2 - seeded.size();
  ASSERT_EQ(profile_write_string(u"Notes", u"Text", std::u16string(fill, u'x').c_str(), path()), 1);
  ASSERT_EQ(profile_flush(path()), 1);
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(kPath)), kSettingsFileMaxBytes);
  EXPECT_EQ(profile_refused_size(path()), 0u);
  const std::string at_limit = read_file(std::filesystem::path(kPath));
  profile_close_all();
  SettingsStartupReport report;
  ASSERT_EQ(run_reported(&report), 1) << "the next start reads it";
  EXPECT_EQ(report.damage, kSettingsIntact);
  EXPECT_EQ(frontend.welcome_shown, 1u);

  ASSERT_EQ(profile_write_string(u"Notes", u"Text", std::u16string(fill + 1, u'x').c_str(), path()), 1);
  EXPECT_EQ(profile_flush(path()), 0);
  EXPECT_EQ(profile_refused_size(path()), kSettingsFileMaxBytes + 2);
  EXPECT_EQ(settings_frontend_save(&frontend, path()), 0) << "every write while the text is too large";
  EXPECT_EQ(read_file(std::filesystem::path(kPath)), at_limit);
  ASSERT_EQ(profile_write_string(u"Notes", u"Text", u"short", path()), 1);
  EXPECT_EQ(profile_flush(path()), 1) << "a text that fits again is written";
  EXPECT_EQ(profile_refused_size(path()), 0u);

  // A player's comment block in UTF-8: read at start, and the first change refused.
  profile_close_all();
  std::string notes = "[General]\r\nWelcomeShown=1\r\nIntegerScale=3\r\n";
  while (notes.size() < 593000) notes += "; " + std::string(70, '-') + "\r\n";
  ASSERT_TRUE(write_file(std::filesystem::path(kPath), notes));
  ASSERT_EQ(run_reported(&report), 1);
  EXPECT_EQ(frontend.integer_scale, 3u);
  frontend.integer_scale = 1;
  EXPECT_EQ(settings_frontend_save(&frontend, path()), 0);
  const uint64_t refused = profile_refused_size(path());
  EXPECT_GT(refused, 2 * notes.size());
  EXPECT_LT(refused, 2 * notes.size() + 4096) << "the file with the program's keys";
  EXPECT_EQ(read_file(std::filesystem::path(kPath)), notes);

  // Past the limit at start: the defaults, and no write.
  profile_close_all();
  const SettingsFileRead too_large = {kSettingsFileTooLarge, nullptr, kSettingsFileMaxBytes + 1};
  EXPECT_EQ(run_with(&too_large), 0);
  EXPECT_EQ(frontend.integer_scale, 0u);
  EXPECT_EQ(profile_writes_refused(path()), 1);
  EXPECT_EQ(settings_frontend_save(&frontend, path()), 0);
  EXPECT_EQ(read_file(std::filesystem::path(kPath)), notes);
}

// A damaged file whose new text would pass the limit is copied aside and left as it is, and the
// start-up box says why it was not written anew.
TEST_F(SettingsStartupTest, ADamagedFileTooLargeToWriteAnewIsSaid) {
  std::string notes = "\xEF\xBB\xBF[General]\r\nIntegerScale=3\r\nBad=\xE9\r\n";
  while (notes.size() < 600000) notes += "; " + std::string(70, '-') + "\r\n";
  ASSERT_TRUE(write_file(std::filesystem::path(kPath), notes));
  SettingsStartupReport report;
  EXPECT_EQ(run_reported(&report), 0);
  EXPECT_EQ(report.damage, kSettingsLinesLeftOut);
  EXPECT_EQ(frontend.integer_scale, 3u);
  EXPECT_EQ(read_file(std::filesystem::path(kPath)), notes);
  EXPECT_EQ(read_file(std::filesystem::path(std::u16string(report.backup))), notes);
  ASSERT_GT(report.rewrite_too_large, kSettingsFileMaxBytes);
  EXPECT_EQ(report.rewrite_too_large, profile_refused_size(path()));
  char16_t size[32];
  text16_format_count(size, 32, report.rewrite_too_large);
  EXPECT_EQ(told(report), u"settings.ini was damaged: line 3 (Bad) could not be read and is left out, and its setting "
                          u"is back at its default. The other settings are in use. A copy of the file as it was is kept "
                          u"as " + std::u16string(report.backup) + u". settings.ini would be " + size +
                          u" bytes, more than the 1,048,576 that a start reads, so it was not written anew; settings "
                          u"will not be saved this time.");
}

TEST_F(SettingsStartupTest, AnUnreadableFileKeepsTheDefaultsAndNothingIsWrittenToIt) {
  const std::u16string kept = u"[General]\r\nIntegerScale=3\r\nWelcomeShown=1\r\n[Audio]\r\nVolumePercent=20\r\n";
  seed(kPath, kept);
  legacy(kFrontendIni, "[General]\r\nIntegerScale=2\r\n");
  const std::string before = read_file(std::filesystem::path(kPath));
  const SettingsFileRead unreadable = {kSettingsFileUnreadable, nullptr, 0};
  EXPECT_EQ(run_with(&unreadable), 0);
  const FrontendSettings fd = frontend_defaults();
  const AudioSettings ad = audio_defaults();
  EXPECT_EQ(std::memcmp(&frontend, &fd, sizeof fd), 0);
  EXPECT_EQ(std::memcmp(&audio, &ad, sizeof ad), 0);
  EXPECT_EQ(profile_writes_refused(path()), 1);

  // Every writer of settings.ini fails at once and reaches no file.
  EXPECT_EQ(settings_frontend_save(&frontend, path()), 0);
  EXPECT_EQ(settings_audio_save(&audio, path()), 0);
  EXPECT_EQ(profile_write_string(u"ROM", u"Path", u"C:\\a.sfc", path()), 0);
  EXPECT_EQ(profile_flush(path()), 0);
  EXPECT_EQ(read_file(std::filesystem::path(kPath)), before);
  EXPECT_TRUE(exists(kFrontendIni)) << "the legacy files are not migrated";

  // Other files are written as before, and lifting the refusal writes settings.ini again.
  EXPECT_EQ(profile_write_string(u"General", u"IntegerScale", u"1", kFrontendIni.c_str()), 1);
  EXPECT_EQ(profile_flush(kFrontendIni.c_str()), 1);
  profile_refuse_writes(nullptr);
  EXPECT_EQ(settings_frontend_save(&frontend, path()), 1);
  EXPECT_EQ(value(kPath, u"General", u"IntegerScale"), u"0");
}

}  // namespace
