// player-settings.dat of any contents: the check, the load, both slots, and a slot written
// into it (which raises versions 1-4).
#include <cstring>
#include <string>

#include "host/player_files.h"
#include "testing/fuzz_input.h"

int fuzz_player_files(const uint8_t* data, size_t size) {
  static const std::string path = fuzz_scratch_path("player-settings.dat");
  player_settings_valid(data, size);
  if (!fuzz_write_file(path, data, size)) return 0;
  PlayerProfileRecord record;
  player_settings_load(path.c_str(), &record);
  PlayerProfileSummary summary;
  for (uint32_t slot = 0; slot < 3; ++slot) player_settings_get_profile_slot(path.c_str(), slot, &summary);
  PlayerProfileSummary name = {};
  std::memcpy(name.name, "FUZZ    ", 8);
  name.car = size ? data[0] & 3 : 0;
  if (player_settings_set_profile_slot(path.c_str(), size > 1 ? data[1] & 1 : 0, &name))
    player_settings_load(path.c_str(), &record);
  return 0;
}
