// FrontendSettings: the sections General and Input of settings.ini.
//
// Offset Size  field (u32 each)                  default
//      0    4  experimental_60fps                0
//      4    4  experimental_60fps_notice_shown   0
//      8    4  center_screen                     0 (1 only together with bottom_screen 0)
//     12    4  center_screen_present             0 (a valid CenterScreen came from the file or the game)
//     16    4  extra_cpu_drivers                 1
//     20    4  extra_cpu_drivers_present         0
//     24    4  bottom_screen                     1
//     28    4  bottom_screen_present             0
//     32    4  integer_scale                     0 (0 fit at 4:3, 1..4 integer scale)
//     36    4  pause_on_focus_loss               0
//     40    4  auto_run_on_load                  0
//     44    4  full_screen_on_play               0
//     48    4  show_fps_counter                  0
//     52    4  ntsc_frame_lock                   1
//     56    4  snapshot_slot                     1 (1..5)
//     60    4  source                            0 (0 keyboard, 1 gamepad)
//     64    4  source_present                    0
//     68    4  welcome_shown                     0
//     72   48  action[12]                        virtual keys in binding order (launcher/bindings.h)
//    120   48  gamepad_action[12]                gamepad control codes 1..20 in binding order
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/bindings.h"

struct FrontendSettings {
  uint32_t experimental_60fps;
  uint32_t experimental_60fps_notice_shown;
  uint32_t center_screen;
  uint32_t center_screen_present;
  uint32_t extra_cpu_drivers;
  uint32_t extra_cpu_drivers_present;
  uint32_t bottom_screen;
  uint32_t bottom_screen_present;
  uint32_t integer_scale;
  uint32_t pause_on_focus_loss;
  uint32_t auto_run_on_load;
  uint32_t full_screen_on_play;
  uint32_t show_fps_counter;
  uint32_t ntsc_frame_lock;
  uint32_t snapshot_slot;
  uint32_t source;
  uint32_t source_present;
  uint32_t welcome_shown;
  uint32_t action[kBindingCount];
  uint32_t gamepad_action[kBindingCount];
};
static_assert(sizeof(FrontendSettings) == 168);
static_assert(offsetof(FrontendSettings, center_screen_present) == 12);
static_assert(offsetof(FrontendSettings, bottom_screen_present) == 28);
static_assert(offsetof(FrontendSettings, snapshot_slot) == 56);
static_assert(offsetof(FrontendSettings, welcome_shown) == 68);
static_assert(offsetof(FrontendSettings, action) == 72);
static_assert(offsetof(FrontendSettings, gamepad_action) == 120);

// Zero-fills the record and sets every default. Nothing for a null record.
void settings_frontend_defaults(FrontendSettings* settings);

// Defaults, then the file's values, clamped and validated (one bad key resets all twelve keys,
// one bad gamepad code all twelve codes). A null or empty path leaves the defaults.
void settings_frontend_load(FrontendSettings* settings, const char16_t* path);

// Writes General and Input, deletes Display/Widescreen and General/GettingStartedShown, in the
// held text of the file (launcher/profile_store.h); 1 when every key was written.
int settings_frontend_write(const FrontendSettings* settings, const char16_t* path);
// The same, then the file (profile_flush); 1 only when the file on disk holds them all.
int settings_frontend_save(const FrontendSettings* settings, const char16_t* path);

// The joypad bit of the first binding whose key is `virtual_key`; 0 when none or null.
uint16_t settings_key_to_joypad_bit(const FrontendSettings* settings, uint32_t virtual_key);
