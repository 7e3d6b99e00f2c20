#include "launcher/option_persist.h"

#include "launcher/profile_store.h"

namespace {

struct OptionField {
  const char16_t* key;
  uint32_t FrontendSettings::*value;
  uint32_t FrontendSettings::*present;
};

const OptionField kOptions[] = {
    {u"BottomScreen", &FrontendSettings::bottom_screen, &FrontendSettings::bottom_screen_present},
    {u"ExtraCPUDrivers", &FrontendSettings::extra_cpu_drivers, &FrontendSettings::extra_cpu_drivers_present},
    {u"CenterScreen", &FrontendSettings::center_screen, &FrontendSettings::center_screen_present},
};

}  // namespace

int options_persist(FrontendSettings* settings, const char16_t* settings_path, const OptionPersistGame* game) {
  if (!settings || !game || !game->option || !game->save_player_files) return 1;
  int written = 0, failed = 0;
  // A settings file whose read failed keeps the player's values: the options stay unmirrored.
  const uint32_t mirrored = profile_writes_refused(settings_path) ? 0 : 3;
  for (uint32_t i = 0; i < mirrored && !failed; ++i) {
    const OptionField& f = kOptions[i];
    const uint32_t value = game->option(game->user, i) ? 1 : 0;
    if (settings->*f.present && settings->*f.value == value) continue;
    if (!profile_write_string(u"General", f.key, value ? u"1" : u"0", settings_path)) {
      failed = 1;
      break;
    }
    settings->*f.value = value;
    settings->*f.present = 1;
    written = 1;
  }
  if (written) profile_flush(settings_path);
  if (failed) return 0;
  return game->save_player_files(game->user) ? 1 : 0;
}
