// settings.ini as the Windows profile functions know it: a file they wrote (as earlier versions
// of the program did, in UTF-16 or in the ANSI code page) reads the same through the program's
// store, and a file the store wrote reads the same through them. One difference: numbers past
// 32 bits, which the store clamps where the functions wrap them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "launcher/settings_startup.h"
#include "settings_fixture.h"

namespace {

const wchar_t* w(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
const wchar_t* w(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

using SettingsCompat = SettingsFileTest;

TEST_F(SettingsCompat, KeysTheProfileFunctionsWroteReadTheSame) {
  struct Case {
    const char16_t* stored;
    int32_t as_int;  // read with the fallback 99
  } cases[] = {
      {u"7", 7},        {u"-1", -1},  {u" 12", 12},  {u"12abc", 12}, {u"abc", 0}, {u"", 99},
      {u"0x10", 16},    {u"+5", 5},   {u"12 ", 12},  {u"0b101", 5},  {u"\"5\"", 5},
      {u"Lautsprecher (Kopfh\u00F6rer \u97F3\u58F0)", 0},
      {u"C:\\Spiele\\\u00DCn\u00EFc\u00F8d\u00E9 \u2013 \u0152uvre \u201E\u20AC\u201C\\game.sfc", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    // One file in UTF-16 (as the program made them) and one in the ANSI code page.
    for (bool unicode : {true, false}) {
      const std::u16string file = dir.file16(u"p" + widen(std::to_string(n++)) + u".ini");
      if (unicode) {
        ASSERT_TRUE(write_file(std::filesystem::path(file), "\xFF\xFE"));
      }
      ASSERT_TRUE(WritePrivateProfileStringW(L"Sec", L"Key", w(c.stored), w(file)));
      WritePrivateProfileStringW(nullptr, nullptr, nullptr, w(file));
      const int32_t real_int = static_cast<int32_t>(GetPrivateProfileIntW(L"Sec", L"Key", 99, w(file)));
      wchar_t real_text[128];
      GetPrivateProfileStringW(L"Sec", L"Key", L"dflt", real_text, 128, w(file));
      profile_close_all();
      char16_t ours[128];
      profile_read_string(u"sec", u"key", u"dflt", ours, 128, file.c_str());
      EXPECT_EQ(real_int, c.as_int) << narrow(c.stored);
      EXPECT_EQ(std::wstring(reinterpret_cast<wchar_t*>(ours)), std::wstring(real_text)) << narrow(c.stored);
      EXPECT_EQ(profile_read_int(u"Sec", u"Key", 99, file.c_str()), real_int) << narrow(c.stored);
    }
  }
  // Past 32 bits the functions wrap and the store clamps.
  const std::u16string file = dir.file16(u"big.ini");
  ASSERT_TRUE(WritePrivateProfileStringW(L"Audio", L"VolumePercent", L"4294967296", w(file)));
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, w(file));
  EXPECT_EQ(GetPrivateProfileIntW(L"Audio", L"VolumePercent", 50, w(file)), 0u);
  profile_close_all();
  EXPECT_EQ(profile_read_int(u"Audio", u"VolumePercent", 50, file.c_str()), INT32_MAX);
}

TEST_F(SettingsCompat, AFileTheStoreWroteReadsTheSameThroughTheFunctions) {
  FrontendSettings f;
  settings_frontend_defaults(&f);
  f.integer_scale = 2;
  f.action[4] = 90;
  AudioSettings a;
  settings_audio_defaults(&a);
  const std::u16string name = u"Lautsprecher (Kopfh\u00F6rer \u97F3\u58F0) \U0001F3A7";
  std::memcpy(a.device_name, name.c_str(), (name.size() + 1) * sizeof(char16_t));
  ASSERT_EQ(settings_frontend_save(&f, path()), 1);
  ASSERT_EQ(settings_audio_save(&a, path()), 1);
  ASSERT_EQ(profile_write_string(u"ROM", u"Path", u"C:\\\u30B2\u30FC\u30E0\\v.sfc", path()), 1);
  ASSERT_EQ(profile_flush(path()), 1);

  EXPECT_EQ(GetPrivateProfileIntW(L"General", L"IntegerScale", 0, w(kPath)), 2u);
  EXPECT_EQ(GetPrivateProfileIntW(L"Input", L"Action4", 0, w(kPath)), 90u);
  EXPECT_EQ(GetPrivateProfileIntW(L"Audio", L"OutputSampleRate", 0, w(kPath)), 48000u);
  wchar_t text[256];
  GetPrivateProfileStringW(L"Audio", L"DeviceName", L"", text, 256, w(kPath));
  EXPECT_EQ(std::wstring(text), std::wstring(w(name)));
  GetPrivateProfileStringW(L"ROM", L"Path", L"", text, 256, w(kPath));
  EXPECT_EQ(std::wstring(text), L"C:\\\u30B2\u30FC\u30E0\\v.sfc");

  // And the functions' own change to it reads back through the store.
  ASSERT_TRUE(WritePrivateProfileStringW(L"General", L"IntegerScale", L"4", w(kPath)));
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, w(kPath));
  profile_close_all();
  FrontendSettings back;
  settings_frontend_load(&back, path());
  EXPECT_EQ(back.integer_scale, 4u);
  EXPECT_EQ(back.action[4], 90u);
}

// Legacy files as the old program wrote them, through the profile functions into files without a
// mark (the system's ANSI code page): settings.ini holds what the functions read from them.
TEST_F(SettingsCompat, LegacyFilesInTheAnsiCodePageMigrate) {
  const std::u16string front = dir.file16(u"Launcher-Frontend.ini"), audio_ini = dir.file16(u"Launcher-Audio.ini");
  const wchar_t* path_value = L"C:\\Spiele\\\u00DCn\u00EFc\u00F8d\u00E9 \u2013 \u0152uvre\\game.sfc";
  ASSERT_TRUE(WritePrivateProfileStringW(L"General", L"SnapshotSlot", L"3", w(front)));
  ASSERT_TRUE(WritePrivateProfileStringW(L"ROM", L"Path", path_value, w(front)));
  ASSERT_TRUE(WritePrivateProfileStringW(L"Audio", L"VolumePercent", L"65", w(audio_ini)));
  ASSERT_TRUE(WritePrivateProfileStringW(L"Audio", L"DeviceName", L"\u201EUSB\u201C \u0160\u017D\u0178", w(audio_ini)));
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, w(front));
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, w(audio_ini));
  ASSERT_NE(read_file(std::filesystem::path(front)).substr(0, 2), "\xFF\xFE") << "8-bit text";
  wchar_t path_read[256], device_read[256];
  GetPrivateProfileStringW(L"ROM", L"Path", L"", path_read, 256, w(front));
  GetPrivateProfileStringW(L"Audio", L"DeviceName", L"", device_read, 256, w(audio_ini));

  FrontendSettings f;
  AudioSettings a;
  const SettingsFileRead missing = {kSettingsFileMissing, nullptr, 0};
  SettingsStartupReport report;
  ASSERT_EQ(settings_startup_load(&f, &a, path(), &missing, front.c_str(), audio_ini.c_str(), &report), 1);
  EXPECT_EQ(f.snapshot_slot, 3u);
  EXPECT_EQ(a.volume_percent, 65);
  EXPECT_FALSE(exists(front));
  EXPECT_FALSE(exists(audio_ini));
  EXPECT_EQ(report.legacy[kLegacyFrontend].decode.bad_lines, 0u);
  wchar_t text[256];
  GetPrivateProfileStringW(L"ROM", L"Path", L"", text, 256, w(kPath));
  EXPECT_EQ(std::wstring(text), std::wstring(path_read));
  GetPrivateProfileStringW(L"Audio", L"DeviceName", L"", text, 256, w(kPath));
  EXPECT_EQ(std::wstring(text), std::wstring(device_read));
  if (GetACP() == 1252) {
    EXPECT_EQ(std::wstring(path_read), path_value) << "every letter of the path is in 1252";
  }
  EXPECT_EQ(GetPrivateProfileIntW(L"General", L"SnapshotSlot", 0, w(kPath)), 3u);
}

}  // namespace
