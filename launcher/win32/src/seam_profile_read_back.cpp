// The Profile window reads a saved slot back from player-settings.dat itself.
#include "host/player_files.h"
#include "launcher/launcher_seams.h"

int launcher_profile_read_back(const char* player_path, uint32_t slot, PlayerProfileSummary* summary) {
  return player_settings_get_profile_slot(player_path, slot, summary);
}
