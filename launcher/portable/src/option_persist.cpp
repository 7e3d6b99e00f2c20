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

// After a failed write of settings.ini the next one waits this long, so that a file that cannot
// be written costs no durable write every frame.
constexpr uint64_t kRetryMs = 1000;
uint64_t g_retry_at_ms = 0;

// Mirrors the changed options; 1 when the file holds them all.
int mirror_options(FrontendSettings* settings, const char16_t* settings_path, const OptionPersistGame* game) {
  // A settings file whose read failed keeps the player's values: the options stay unmirrored.
  if (profile_writes_refused(settings_path)) return 1;
  uint32_t values[3];
  int changed = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    const OptionField& f = kOptions[i];
    values[i] = game->option(game->user, i) ? 1 : 0;
    if (settings->*f.present && settings->*f.value == values[i]) continue;
    if (!profile_write_string(u"General", f.key, values[i] ? u"1" : u"0", settings_path)) return 0;
    changed = 1;
  }
  if (!changed) return 1;
  if (g_retry_at_ms && game->now_ms < g_retry_at_ms) return 0;
  if (!profile_flush(settings_path)) {
    g_retry_at_ms = game->now_ms + kRetryMs;
    if (g_retry_at_ms == 0) g_retry_at_ms = 1;
    return 0;
  }
  g_retry_at_ms = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    settings->*kOptions[i].value = values[i];
    settings->*kOptions[i].present = 1;
  }
  return 1;
}

}  // namespace

void options_persist_reset() { g_retry_at_ms = 0; }

uint32_t options_persist(FrontendSettings* settings, const char16_t* settings_path, const OptionPersistGame* game) {
  if (!settings || !game || !game->option || !game->save_player_files) return 0;
  const uint32_t mirrored = mirror_options(settings, settings_path, game) ? 0 : kPersistSettingsFailed;
  const uint32_t saved = game->save_player_files(game->user) ? 0 : kPersistPlayerFilesFailed;
  return mirrored | saved;
}
