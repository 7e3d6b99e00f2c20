// The start-up load of settings.ini from the bytes the start-up check read, and the one-time
// migration of the legacy files, over files in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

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
  int run_with(const SettingsFileRead* found) {
    return settings_startup_load(&frontend, &audio, path(), found, kFrontendIni.c_str(), kAudioIni.c_str());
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
