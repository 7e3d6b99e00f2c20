/*
 * Loads, checks and stores the launcher's own options and its keyboard and gamepad bindings in a
 * profile file. Loading starts from the defaults and overlays what the file holds, then replaces
 * values that are out of range, so the caller gets a usable set even without a path. Writing
 * stores the same keys back and removes two that are no longer written; saving adds a flush.
 * settings_key_to_joypad_bit then uses the loaded key bindings to translate key presses.
 */
#include "launcher/frontend_settings.h"

#include <cstring>

#include "launcher/gamepad.h"
#include "launcher/profile_store.h"
#include "launcher/text16.h"

namespace {

constexpr char16_t kGeneral[] = u"General";
constexpr char16_t kInput[] = u"Input";
constexpr char16_t kDisplay[] = u"Display";

uint32_t flag(int32_t value) { return value != 0 ? 1u : 0u; }

uint32_t read_u32(const char16_t* section, const char16_t* key, uint32_t fallback, const char16_t* path) {
  return static_cast<uint32_t>(profile_read_int(section, key, static_cast<int32_t>(fallback), path));
}

// A key that holds 0 or 1 when valid: 1 with the value, 0 when the key is missing or holds
// anything else.
int read_optional_flag(const char16_t* section, const char16_t* key, const char16_t* path, uint32_t* value) {
  // The fallback -1 is itself rejected below, which makes a missing key and an invalid one look
  // the same. The caller's value is untouched in both cases.
  const int32_t v = profile_read_int(section, key, -1, path);
  if (v != 0 && v != 1) return 0;
  *value = static_cast<uint32_t>(v);
  return 1;
}

int key_allowed(uint32_t key) {
  // Escape, the digits 1 and 2, and F1..F8 belong to the main window.
  return key >= 1 && key <= 254 && key != 27 && key != 49 && key != 50 && !(key >= 112 && key <= 119);
}

// Duplicates are refused because settings_key_to_joypad_bit stops at the first match, so a second
// action on the same key could not be reached.
int keys_valid(const uint32_t* keys) {
  for (uint32_t i = 0; i < kBindingCount; ++i) {
    if (!key_allowed(keys[i])) return 0;
    for (uint32_t j = i + 1; j < kBindingCount; ++j) {
      if (keys[i] == keys[j]) return 0;
    }
  }
  return 1;
}

void default_keys(uint32_t* keys) {
  for (uint32_t i = 0; i < kBindingCount; ++i) keys[i] = kJoypadBindings[i].default_key;
}

// Load and write both take their key names from here, which keeps the two in step. Each buffer
// must hold kText16NumberSize characters.
void binding_key_names(uint32_t index, char16_t* action, char16_t* gamepad_action) {
  text16_format_key(action, kText16NumberSize, u"Action", static_cast<int32_t>(index));
  text16_format_key(gamepad_action, kText16NumberSize, u"GamepadAction", static_cast<int32_t>(index));
}

}  // namespace

void settings_frontend_defaults(FrontendSettings* settings) {
  if (!settings) return;
  // Zeroing also clears the *_present flags, which load sets only for keys that hold a valid 0 or
  // 1.
  std::memset(settings, 0, sizeof *settings);
  settings->extra_cpu_drivers = 1;
  settings->bottom_screen = 1;
  settings->ntsc_frame_lock = 1;
  settings->snapshot_slot = 1;
  default_keys(settings->action);
  gamepad_default_bindings(settings->gamepad_action);
}

void settings_frontend_load(FrontendSettings* settings, const char16_t* path) {
  if (!settings) return;
  settings_frontend_defaults(settings);
  if (!path || !path[0]) return;
  FrontendSettings& s = *settings;
  uint32_t value = 0;
  if (read_optional_flag(kGeneral, u"BottomScreen", path, &value)) {
    s.bottom_screen = value;
    s.bottom_screen_present = 1;
  }
  if (read_optional_flag(kGeneral, u"ExtraCPUDrivers", path, &value)) {
    s.extra_cpu_drivers = value;
    s.extra_cpu_drivers_present = 1;
  }
  if (read_optional_flag(kGeneral, u"CenterScreen", path, &value)) {
    // Centring counts only with the bottom screen off, so BottomScreen has to be read first. If
    // the file holds 1 for both, center_screen becomes 0 but is still marked present.
    s.center_screen = value == 1 && s.bottom_screen == 0 ? 1 : 0;
    s.center_screen_present = 1;
  }
  s.experimental_60fps = flag(profile_read_int(kGeneral, u"Experimental60FPS", 0, path));
  s.experimental_60fps_notice_shown = flag(profile_read_int(kGeneral, u"Experimental60FPSNoticeShown", 0, path));
  s.integer_scale = read_u32(kGeneral, u"IntegerScale", 0, path);
  s.pause_on_focus_loss = flag(profile_read_int(kGeneral, u"PauseOnFocusLoss", 0, path));
  s.auto_run_on_load = flag(profile_read_int(kGeneral, u"AutoRunOnLoad", 0, path));
  s.full_screen_on_play = flag(profile_read_int(kGeneral, u"FullScreenOnPlay", 0, path));
  s.show_fps_counter = flag(profile_read_int(kGeneral, u"ShowFpsCounter", 0, path));
  s.ntsc_frame_lock = flag(profile_read_int(kGeneral, u"NtscFrameLock", 1, path));
  s.snapshot_slot = read_u32(kGeneral, u"SnapshotSlot", 1, path);
  // GettingStartedShown serves only as the fallback for WelcomeShown: a file with just the former
  // set to 1 still loads welcome_shown as 1.
  const int32_t getting_started = profile_read_int(kGeneral, u"GettingStartedShown", 0, path);
  s.welcome_shown = flag(profile_read_int(kGeneral, u"WelcomeShown", getting_started, path));
  if (read_optional_flag(kInput, u"Source", path, &value)) {
    s.source = value;
    s.source_present = 1;
  }
  // Negative numbers are caught too, since they were converted to unsigned: -1 reads as 4294967295
  // and falls back to 0.
  if (s.integer_scale > 4) s.integer_scale = 0;
  if (s.snapshot_slot < 1 || s.snapshot_slot > 5) s.snapshot_slot = 1;

  int code_out_of_range = 0;
  for (uint32_t i = 0; i < kBindingCount; ++i) {
    char16_t action[kText16NumberSize], gamepad_action[kText16NumberSize];
    binding_key_names(i, action, gamepad_action);
    // The defaults already in the arrays act as fallbacks, so a missing key keeps its own default.
    s.action[i] = read_u32(kInput, action, s.action[i], path);
    s.gamepad_action[i] = read_u32(kInput, gamepad_action, s.gamepad_action[i], path);
    if (s.gamepad_action[i] < 1 || s.gamepad_action[i] > 20) code_out_of_range = 1;
  }
  // One forbidden or repeated key restores the whole set, because replacing a single entry with
  // its default could clash with another binding.
  if (!keys_valid(s.action)) default_keys(s.action);
  // A single code outside 1 to 20 restores all gamepad bindings. Repeated codes are accepted here,
  // so one control may drive several actions.
  if (code_out_of_range) gamepad_default_bindings(s.gamepad_action);
}

int settings_frontend_write(const FrontendSettings* settings, const char16_t* path) {
  if (!settings || !path || !path[0]) return 0;
  const FrontendSettings& s = *settings;
  auto put = [path](const char16_t* section, const char16_t* key, uint32_t value) {
    return profile_write_int(section, key, static_cast<int32_t>(value), path);
  };
  // Results are combined with &= and not &&, so a failed write does not stop the later ones from
  // being tried; the return value still reports the failure.
  int ok = 1;
  ok &= put(kGeneral, u"Experimental60FPS", s.experimental_60fps);
  ok &= put(kGeneral, u"Experimental60FPSNoticeShown", s.experimental_60fps_notice_shown);
  ok &= put(kGeneral, u"BottomScreen", s.bottom_screen);
  ok &= put(kGeneral, u"ExtraCPUDrivers", s.extra_cpu_drivers);
  // Applies the same rule as loading: a stored 1 requires the bottom screen to be off.
  ok &= put(kGeneral, u"CenterScreen", s.center_screen != 0 && s.bottom_screen == 0 ? 1 : 0);
  ok &= put(kGeneral, u"IntegerScale", s.integer_scale);
  ok &= put(kGeneral, u"PauseOnFocusLoss", s.pause_on_focus_loss);
  ok &= put(kGeneral, u"AutoRunOnLoad", s.auto_run_on_load);
  ok &= put(kGeneral, u"FullScreenOnPlay", s.full_screen_on_play);
  ok &= put(kGeneral, u"ShowFpsCounter", s.show_fps_counter);
  ok &= put(kGeneral, u"NtscFrameLock", s.ntsc_frame_lock);
  // Loading does not read this key, so it is dropped from the file.
  ok &= profile_delete_key(kDisplay, u"Widescreen", path);
  ok &= put(kGeneral, u"SnapshotSlot", s.snapshot_slot);
  ok &= put(kGeneral, u"WelcomeShown", s.welcome_shown);
  // Removed after WelcomeShown is stored, which makes the fallback used in loading unnecessary
  // from then on.
  ok &= profile_delete_key(kGeneral, u"GettingStartedShown", path);
  ok &= put(kInput, u"Source", s.source);
  for (uint32_t i = 0; i < kBindingCount; ++i) {
    char16_t action[kText16NumberSize], gamepad_action[kText16NumberSize];
    binding_key_names(i, action, gamepad_action);
    ok &= put(kInput, action, s.action[i]);
    ok &= put(kInput, gamepad_action, s.gamepad_action[i]);
  }
  return ok;
}

int settings_frontend_save(const FrontendSettings* settings, const char16_t* path) {
  // The flush is skipped when any write or delete failed.
  return settings_frontend_write(settings, path) && profile_flush(path);
}

uint16_t settings_key_to_joypad_bit(const FrontendSettings* settings, uint32_t virtual_key) {
  if (!settings) return 0;
  for (uint32_t i = 0; i < kBindingCount; ++i) {
    if (settings->action[i] == virtual_key) return kJoypadBindings[i].bit;
  }
  // Zero sets no joypad bit, so callers can OR the result for an unbound key without effect.
  return 0;
}
