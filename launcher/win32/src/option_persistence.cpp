// Once per frame: the game's three launcher options mirrored into settings.ini, then the
// player files handed to the game host's writers.
#include "launcher/option_persistence.h"

#include "host/game_host.h"
#include "host/host_player_files.h"
#include "launcher/frontend.h"
#include "launcher/option_persist.h"
#include "launcher/startup.h"

namespace {

int game_option(void* user, uint32_t index) {
  const GameHost* host = static_cast<const GameHost*>(user);
  switch (index) {
    case 0: return host_get_bottom_screen(host);
    case 1: return host_get_extra_cpu_drivers(host);
    default: return host_get_center_screen(host);
  }
}

int save_player_files(void* user) {
  return ensure_directory_tree(g_data_folder) && host_save_player_files(static_cast<GameHost*>(user), g_player_settings_path);
}

}  // namespace

uint32_t persist_options() {
  if (!current_host || !g_player_settings_path[0]) return 0;
  const OptionPersistGame game = {current_host, game_option, save_player_files, GetTickCount64()};
  return options_persist(&g_frontend_settings, utf16(g_settings_path), &game);
}
