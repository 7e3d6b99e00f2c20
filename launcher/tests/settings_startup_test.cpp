// The start-up load of settings.ini and the one-time migration of the legacy files, over the
// in-memory profile double.
#include <gtest/gtest.h>

#include <cstring>

#include "launcher/settings_startup.h"
#include "settings_fixture.h"

namespace {

class SettingsStartupTest : public ProfileDoubleTest {
 protected:
  int run() {
    return settings_startup_load(&frontend, &audio, path(), kFrontendIni.c_str(), kAudioIni.c_str());
  }
  int removals() const {
    int n = 0;
    for (const ProfileCall& c : ProfileDouble::get().calls()) n += c.kind == ProfileCall::kRemove;
    return n;
  }

  const std::u16string kFrontendIni = u"C:\\Vantorix\\Launcher-Frontend.ini";
  const std::u16string kAudioIni = u"C:\\Vantorix\\Launcher-Audio.ini";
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

TEST_F(SettingsStartupTest, FirstStartWritesEveryDefault) {
  ASSERT_EQ(run(), 1);
  const FrontendSettings fd = frontend_defaults();
  const AudioSettings ad = audio_defaults();
  EXPECT_EQ(std::memcmp(&frontend, &fd, sizeof fd), 0);
  EXPECT_EQ(std::memcmp(&audio, &ad, sizeof ad), 0);
  ASSERT_TRUE(ini().exists(kPath));
  EXPECT_EQ(ini().written_keys(kPath).size(), 14u + 24u + 19u);  // General, Input, Audio; no ROM Path
  EXPECT_FALSE(ini().value(kPath, u"ROM", u"Path"));
  EXPECT_EQ(ini().value(kPath, u"Audio", u"DeviceName"), u"");
  EXPECT_EQ(ini().value(kPath, u"Input", u"Action11"), u"84");
}

TEST_F(SettingsStartupTest, LegacyFilesAreCarriedOverWithTheRomPathAndRemoved) {
  ini().seed(kFrontendIni, u"[General]\nIntegerScale=3\n[Input]\nSource=1\n[ROM]\nPath=D:\\Games\\Vantorix (U).sfc\n");
  ini().seed(kAudioIni, u"[Audio]\nVolumePercent=70\nDeviceName=USB Audio\n");
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(frontend.integer_scale, 3u);
  EXPECT_EQ(frontend.source, 1u);
  EXPECT_EQ(audio.volume_percent, 70);
  EXPECT_EQ(ini().value(kPath, u"General", u"IntegerScale"), u"3");
  EXPECT_EQ(ini().value(kPath, u"Audio", u"VolumePercent"), u"70");
  EXPECT_EQ(ini().value(kPath, u"Audio", u"DeviceName"), u"USB Audio");
  EXPECT_EQ(ini().value(kPath, u"ROM", u"Path"), u"D:\\Games\\Vantorix (U).sfc");
  EXPECT_FALSE(ini().exists(kFrontendIni));
  EXPECT_FALSE(ini().exists(kAudioIni));
  // The file was flushed after the ROM Path and before the removals.
  const auto& calls = ini().calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[calls.size() - 3].kind, ProfileCall::kFlush);
  EXPECT_EQ(calls[calls.size() - 4].key, u"Path");
}

TEST_F(SettingsStartupTest, OnlyOneLegacyFile) {
  ini().seed(kAudioIni, u"[Audio]\nResamplerMode=1\n");
  ASSERT_EQ(run(), 1);
  const FrontendSettings fd = frontend_defaults();
  EXPECT_EQ(std::memcmp(&frontend, &fd, sizeof fd), 0);
  EXPECT_EQ(audio.resampler_mode, 1);
  EXPECT_FALSE(ini().value(kPath, u"ROM", u"Path"));
  EXPECT_FALSE(ini().exists(kAudioIni));
  EXPECT_EQ(removals(), 2);  // both are removed whether or not each exists
}

TEST_F(SettingsStartupTest, AnExistingSettingsFileLeavesTheLegacyFilesAlone) {
  ini().seed(kPath, u"[General]\nSnapshotSlot=4\n[Audio]\nVolumePercent=20\n");
  ini().seed(kFrontendIni, u"[General]\nSnapshotSlot=2\n[ROM]\nPath=C:\\a.sfc\n");
  ini().seed(kAudioIni, u"[Audio]\nVolumePercent=90\n");
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(frontend.snapshot_slot, 4u);
  EXPECT_EQ(audio.volume_percent, 20);
  EXPECT_TRUE(ini().calls().empty());
  EXPECT_TRUE(ini().exists(kFrontendIni));
  EXPECT_TRUE(ini().exists(kAudioIni));
}

TEST_F(SettingsStartupTest, AFailedSaveKeepsBothLegacyFiles) {
  struct Case {
    const char* name;
    const char16_t* section;
    const char16_t* key;
  } cases[] = {
      {"front-end write", u"General", u"BottomScreen"},
      {"front-end deletion", u"Display", u"Widescreen"},
      {"sound write", u"Audio", u"DeviceName"},
      {"ROM path", u"ROM", u"Path"},
  };
  for (const Case& c : cases) {
    ini().reset();
    ini().seed(kFrontendIni, u"[General]\nIntegerScale=2\n[ROM]\nPath=C:\\a.sfc\n");
    ini().seed(kAudioIni, u"[Audio]\nVolumePercent=90\n");
    ini().fail_key(c.section, c.key);
    EXPECT_EQ(run(), 0) << c.name;
    EXPECT_TRUE(ini().exists(kFrontendIni)) << c.name;
    EXPECT_TRUE(ini().exists(kAudioIni)) << c.name;
    EXPECT_EQ(removals(), 0) << c.name;
    EXPECT_EQ(frontend.integer_scale, 2u) << c.name;
    EXPECT_EQ(audio.volume_percent, 90) << c.name;
  }
}

TEST_F(SettingsStartupTest, ASettingsFileThatCannotBeWrittenKeepsTheLegacyFiles) {
  ini().seed(kFrontendIni, u"[General]\nIntegerScale=2\n");
  ini().fail_path(kPath);
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(ini().exists(kPath));
  EXPECT_TRUE(ini().exists(kFrontendIni));
  EXPECT_EQ(frontend.integer_scale, 2u);
}

TEST_F(SettingsStartupTest, AnUnreadableFileKeepsTheDefaultsAndNothingIsWrittenToIt) {
  const std::u16string kept = u"[General]\nIntegerScale=3\nWelcomeShown=1\n[Audio]\nVolumePercent=20\n";
  ini().seed(kPath, kept);
  ini().seed(kFrontendIni, u"[General]\nIntegerScale=2\n");
  const std::u16string before = ini().text(kPath);
  settings_startup_unreadable(&frontend, &audio, path());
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
  EXPECT_TRUE(ini().calls().empty());
  EXPECT_EQ(ini().text(kPath), before);
  EXPECT_TRUE(ini().exists(kFrontendIni)) << "the legacy files are not migrated";

  // Other files are written as before, and lifting the refusal writes settings.ini again.
  EXPECT_EQ(profile_write_string(u"General", u"IntegerScale", u"1", kFrontendIni.c_str()), 1);
  profile_refuse_writes(nullptr);
  EXPECT_EQ(settings_frontend_save(&frontend, path()), 1);
  EXPECT_EQ(ini().value(kPath, u"General", u"IntegerScale"), u"0");
}

}  // namespace
