// SDL3.dll loaded at run time by full path: the stand-in beside this test, an empty folder, a
// copy lacking one export, and a copy in the current folder that must not be used.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/gamepad.h"
#include "launcher/sdl3_load.h"
#include "sdl_model.h"
#include "testing/temp_dir.h"

namespace {

// Folder of the running executable, cut before the last backslash, so "C:\t\a.exe" gives "C:\t"
// and callers add their own separator.
std::u16string module_folder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::u16string folder(reinterpret_cast<const char16_t*>(path), n);
  return folder.substr(0, folder.rfind(u'\\'));
}

// GetModuleHandleW neither loads the library nor raises its reference count, so asking leaves the
// state under test unchanged. Null means no module is loaded under that path.
HMODULE loaded(const std::u16string& dll) { return GetModuleHandleW(reinterpret_cast<const wchar_t*>(dll.c_str())); }

// The fields are listed by hand: one added to SdlApi goes unchecked until it is added here too.
bool all_resolved(const SdlApi& api) {
  const void* fields[] = {
      reinterpret_cast<const void*>(api.SDL_SetHint),        reinterpret_cast<const void*>(api.SDL_InitSubSystem),
      reinterpret_cast<const void*>(api.SDL_QuitSubSystem),  reinterpret_cast<const void*>(api.SDL_SetGamepadEventsEnabled),
      reinterpret_cast<const void*>(api.SDL_AddGamepadMappingsFromFile), reinterpret_cast<const void*>(api.SDL_UpdateGamepads),
      reinterpret_cast<const void*>(api.SDL_GetGamepads),    reinterpret_cast<const void*>(api.SDL_OpenGamepad),
      reinterpret_cast<const void*>(api.SDL_CloseGamepad),   reinterpret_cast<const void*>(api.SDL_GamepadConnected),
      reinterpret_cast<const void*>(api.SDL_GetGamepadName), reinterpret_cast<const void*>(api.SDL_GetGamepadButton),
      reinterpret_cast<const void*>(api.SDL_GetGamepadAxis), reinterpret_cast<const void*>(api.SDL_GetGamepadButtonLabel),
      reinterpret_cast<const void*>(api.SDL_free)};
  for (const void* f : fields) {
    if (!f) return false;
  }
  return true;
}

// Comparing bytes also covers fields that all_resolved() does not list.
bool all_zero(const SdlApi& api) {
  static const SdlApi zero = {};
  return std::memcmp(&api, &zero, sizeof api) == 0;
}

// The unnamed last argument only supplies the type to cast to. The address returned is the export
// of `library`, so the call acts on the model inside that DLL.
template <typename Function>
Function entry(HMODULE library, const char* name, Function) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

TEST(Sdl3Load, TheStandInBesideTheProgramResolvesAllFifteen) {
  const std::u16string folder = module_folder();
  SdlApi api;
  ASSERT_EQ(sdl3_load(folder.c_str(), &api), 1);
  EXPECT_TRUE(all_resolved(api));
  HMODULE library = loaded(folder + u"\\SDL3.dll");
  ASSERT_NE(library, nullptr);
  // Equal addresses show that the table was filled from the module at this path and not from
  // another SDL3.dll.
  EXPECT_EQ(reinterpret_cast<void*>(api.SDL_GetGamepads), reinterpret_cast<void*>(GetProcAddress(library, "SDL_GetGamepads")));
  SdlApi again;
  ASSERT_EQ(sdl3_load((folder + u"\\").c_str(), &again), 1);  // a trailing separator is kept
  EXPECT_EQ(std::memcmp(&api, &again, sizeof api), 0);
}

TEST(Sdl3Load, TheProgramSeamDrivesTheGamepadLayerWithTheMappingPath) {
  const SdlApi* sdl = sdl_api();
  ASSERT_NE(sdl, nullptr);
  EXPECT_EQ(sdl, sdl_api());  // loaded once
  HMODULE library = loaded(module_folder() + u"\\SDL3.dll");
  ASSERT_NE(library, nullptr);
  // The reset comes first because it wipes pads, script and record alike.
  entry(library, "standin_reset", &standin_reset)();
  entry(library, "standin_add_pad", &standin_add_pad)(9, "Pad \xC3\xA9");
  // No update has run since the reset, so a change for update 0 is applied at once. The pad must
  // already exist, as a change for an unknown id is dropped.
  entry(library, "standin_script_button", &standin_script_button)(0, 9, 1, 1);  // east
  // This points at the DLL's live record, so one fetch also shows what later calls do.
  const StandinRecord* record = entry(library, "standin_record", &standin_record)();

  GamepadState pad;
  ASSERT_EQ(gamepad_init(&pad, u"C:\\Program Files\\Vantorix\\gamecontrollerdb.txt"), 1);
  EXPECT_STREQ(record->mapping_path, "C:\\Program Files\\Vantorix\\gamecontrollerdb.txt");
  EXPECT_EQ(std::u16string(gamepad_display_name(&pad)), u"Pad é");
  uint32_t bindings[kBindingCount];
  gamepad_default_bindings(bindings);
  EXPECT_EQ(gamepad_poll_joypad(&pad, bindings), 0x0080);
  gamepad_shutdown(&pad);
  // The model gathers quit flags with OR, so equality also shows that no other bit was passed.
  EXPECT_EQ(record->quit_flags, 0x2000u);
  EXPECT_EQ(record->lists_given, record->lists_freed);
}

TEST(Sdl3Load, AnEmptyFolderGivesNothing) {
  TempDir empty;
  SdlApi api;
  // Filled with ones first, so the zeros expected below can only come from sdl3_load().
  std::memset(&api, 0xFF, sizeof api);
  EXPECT_EQ(sdl3_load(empty.path().u16string().c_str(), &api), 0);
  EXPECT_TRUE(all_zero(api));
  EXPECT_EQ(sdl3_load(nullptr, &api), 0);
  EXPECT_EQ(sdl3_load(u"", &api), 0);
  EXPECT_EQ(sdl3_load(module_folder().c_str(), nullptr), 0);
  // With the nine units of "\SDL3.dll" the path would have 4099 units.
  const std::u16string too_long(4090, u'a');
  EXPECT_EQ(sdl3_load(too_long.c_str(), &api), 0);
}

// One absent export must fail the whole load: the caller gets an all-zero table, not fourteen
// usable pointers.
TEST(Sdl3Load, ALibraryLackingOneFunctionIsFreedAgain) {
  const std::u16string folder = module_folder() + u"\\sdl3_missing_export";
  const std::u16string dll = folder + u"\\SDL3.dll";
  // The copy loads and lacks exactly the label function.
  HMODULE probe = LoadLibraryExW(reinterpret_cast<const wchar_t*>(dll.c_str()), nullptr,
                                 LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  ASSERT_NE(probe, nullptr);
  EXPECT_NE(GetProcAddress(probe, "SDL_GetGamepadAxis"), nullptr);
  EXPECT_EQ(GetProcAddress(probe, "SDL_GetGamepadButtonLabel"), nullptr);
  // The probe's reference has to go before sdl3_load() runs, or the module would still be loaded
  // at the end whatever the loader did.
  FreeLibrary(probe);
  ASSERT_EQ(loaded(dll), nullptr);

  SdlApi api;
  EXPECT_EQ(sdl3_load(folder.c_str(), &api), 0);
  EXPECT_TRUE(all_zero(api));
  EXPECT_EQ(loaded(dll), nullptr);
}

TEST(Sdl3Load, ACopyInTheCurrentFolderIsNotLoaded) {
  TempDir current, given;
  const std::filesystem::path planted = current.path() / "SDL3.dll";
  std::filesystem::copy_file(std::filesystem::path(module_folder() + u"\\SDL3.dll"), planted);
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(current.path().wstring().c_str()));
  SdlApi api;
  const int result = sdl3_load(given.path().u16string().c_str(), &api);
  const HMODULE planted_module = loaded(planted.u16string());
  // Restored before the checks, and because Windows does not delete a folder that is a process's
  // current one.
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(all_zero(api));
  EXPECT_EQ(planted_module, nullptr);
  EXPECT_EQ(loaded(module_folder() + u"\\SDL3.dll"), nullptr);
}

}  // namespace
