// The per-frame mirror of the game's three launcher options into settings.ini, and the
// hand-over of the player files after it.
#pragma once
#include <cstdint>

#include "launcher/frontend_settings.h"

// The running game, as the mirror sees it.
struct OptionPersistGame {
  void* user;
  // The game's value (0 or 1) of BottomScreen (0), ExtraCPUDrivers (1) or CenterScreen (2).
  int (*option)(void* user, uint32_t index);
  // Hands the player files to the background writers; 1 on success.
  int (*save_player_files)(void* user);
  // Milliseconds of a monotonic clock.
  uint64_t now_ms;
};

// What failed (bits; 0 when nothing did).
constexpr uint32_t kPersistSettingsFailed = 1;     // settings.ini could not be written
constexpr uint32_t kPersistPlayerFilesFailed = 2;  // the player files could not be saved

// Writes each option whose key is missing or whose value changed (section General, "1" or
// "0") and then the file; the record takes the values once the file holds them. After a failed
// write of the file the next is tried a second later (the frames between report the failure
// too). The player files are handed over every call, whatever settings.ini does. 0 and nothing
// written without a game. While writes to settings.ini are refused (profile_refuse_writes) only
// the player files are saved.
uint32_t options_persist(FrontendSettings* settings, const char16_t* settings_path, const OptionPersistGame* game);
// Forgets a pending retry (a new start).
void options_persist_reset();
