// The start-up load of settings.ini from the bytes the start-up check read, and the one-time
// migration of the legacy files, over files in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "launcher/save_report.h"
#include "launcher/settings_startup.h"
#include "settings_fixture.h"

namespace {

class SettingsStartupTest : public SettingsFileTest {
 protected:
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

// The old program wrote the legacy files in its 8-bit code page: a path with a Latin-1 letter is
// carried over as that letter, beside a file in UTF-8.
TEST_F(SettingsStartupTest, LegacyFilesInEightBitTextKeepTheirLetters) {
  legacy(kFrontendIni, "[General]\r\nIntegerScale=2\r\n[ROM]\r\nPath=D:\\Jeux\\Vantorix (\xC9" "dition).sfc\r\n");
  legacy(kAudioIni, "[Audio]\r\nDeviceName=Haut-parleurs (R\xC3\xA9" "altek)\r\n");
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(frontend.integer_scale, 2u);
  EXPECT_EQ(value(kPath, u"ROM", u"Path"), u"D:\\Jeux\\Vantorix (\u00C9dition).sfc");
  EXPECT_EQ(value(kPath, u"Audio", u"DeviceName"), u"Haut-parleurs (R\u00E9altek)");
  EXPECT_FALSE(exists(kFrontendIni));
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

// settings.ini as editors save it, and damaged: what the start-up keeps of each. Every setting
// of the file is either in use and on disk afterwards, or named in the start-up's report with
// the file as it was kept aside; a file rewritten at start-up reads back whole at the next one.
TEST_F(SettingsStartupTest, EveryEncodingIsReadAndNothingSetIsLostWithoutAWord) {
  const std::u16string path_value = u"C:\\Jeux\\caf\u00E9 \u30B2\u30FC\u30E0\U0001F600\\Vantorix.sfc";
  const std::u16string ini = u"[General]\r\nIntegerScale=3\r\nWelcomeShown=1\r\n[Audio]\r\nVolumePercent=77\r\n"
                             u"DeviceName=Haut-parleurs \u00E9\r\n[ROM]\r\nPath=" + path_value + u"\r\n";
  // The device name's line in 8-bit text, in a file that is UTF-8 otherwise.
  std::string one_bad = encoded(ini, "UTF-8", false);
  const std::string good_device = encoded(u"DeviceName=Haut-parleurs \u00E9", "UTF-8", false);
  one_bad.replace(one_bad.find(good_device), good_device.size(), "DeviceName=Haut-parleurs \xE9");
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
      {"one 8-bit line among good non-ASCII ones", one_bad, kSettingsLinesLeftOut, set, 6, u"DeviceName"},
      {"random bytes", random, kSettingsNotText, {}, 0, u""},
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
      char16_t told[1024];
      EXPECT_EQ(settings_damaged_text(told, 1024, &report), 1);
      EXPECT_NE(std::u16string(told).find(report.backup), std::u16string::npos) << narrow(told);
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
  const std::string bytes = "[General]\r\nIntegerScale=2\r\n[Audio]\r\nDeviceName=R\xE9" "altek\r\n";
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
  char16_t told[1024];
  EXPECT_EQ(settings_damaged_text(told, 1024, &report), 1);
  EXPECT_EQ(std::u16string(told),
            u"settings.ini was damaged: line 4 (DeviceName) could not be read and is left out, and its setting is back "
            u"at its default. The other settings are in use, but the file could not be copied aside: it is left as it "
            u"is, and settings will not be saved this time.");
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
