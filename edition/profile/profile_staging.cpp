// The staged set-ups and the game's work RAM: the swap between the career and the time-trial
// player, and the reads of the live set-up.
#include <cstring>

#include "core/bus.h"
#include "edition/profile.h"
#include "edition/rivals.h"
#include "profile_internal.h"

namespace {

// Copies player set-up blocks between the game's work RAM and the staged blocks in
// core->edition_menu. menu_player_setup_swap carries the flow: it applies a waiting record, takes
// the first capture, exchanges player 1's block in the direction asked, and only then stores slot
// updates. tt_swapped records whose block is live in work RAM, and both the swap and
// profile_capture_live depend on it to avoid staging a block under the wrong owner.
constexpr uint32_t kSetupWords = 12;  // block bytes 0-23

EditionMenuState& staging(StaticCore* core) { return core->edition_menu; }

void bytes_of(const PlayerSetupBlock* block, uint8_t* bytes) { std::memcpy(bytes, block, sizeof *block); }

}  // namespace

// A failed bus read comes back as 0, so callers cannot tell it from a stored 0.
uint16_t profile_game_word(StaticCore* core, uint16_t address) {
  uint16_t value = 0;
  return bus_read16(core, game_ram::kBank | address, &value) ? value : 0;
}

void profile_set_game_word(StaticCore* core, uint16_t address, uint16_t value) {
  bus_write16(core, game_ram::kBank | address, value);
}

void profile_read_game_player(StaticCore* core, uint32_t player, PlayerSetupBlock* block) {
  const uint16_t base = kWramPlayerSetup[player ? 1 : 0];
  uint8_t bytes[sizeof(PlayerSetupBlock)];
  for (uint32_t i = 0; i < kSetupWords; ++i) {
    const uint16_t word = profile_game_word(core, static_cast<uint16_t>(base + 2 * i));
    bytes[2 * i] = static_cast<uint8_t>(word);
    bytes[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
  // The car word has its own offset from the base, so the loop over the first 24 bytes does not
  // fetch it.
  const uint16_t car = profile_game_word(core, static_cast<uint16_t>(base + kSetupCarWord));
  bytes[24] = static_cast<uint8_t>(car);
  bytes[25] = static_cast<uint8_t>(car >> 8);
  std::memcpy(block, bytes, sizeof bytes);
}

void profile_write_game_player(StaticCore* core, uint32_t player, const PlayerSetupBlock* block) {
  const uint16_t base = kWramPlayerSetup[player ? 1 : 0];
  uint8_t bytes[sizeof(PlayerSetupBlock)];
  bytes_of(block, bytes);
  // Words are stored low byte first, as the read splits them: bytes 0x34, 0x12 become 0x1234.
  for (uint32_t i = 0; i < kSetupWords; ++i)
    profile_set_game_word(core, static_cast<uint16_t>(base + 2 * i),
                          static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
  profile_set_game_word(core, static_cast<uint16_t>(base + kSetupCarWord),
                        static_cast<uint16_t>(bytes[24] | bytes[25] << 8));
}

// The index wraps, so with four presets n = 5 gives preset 1. The result points into core->rom and
// is not a copy.
const uint8_t* profile_rom_preset(const StaticCore* core, uint32_t n) {
  return core->rom + kControlPresetsRom + kPresetBytes * (n % kControlPresets);
}

void profile_capture_live(StaticCore* core) {
  EditionMenuState& s = staging(core);
  // During a time trial player 1's block in work RAM is the trial's and the player count has been
  // forced to 0, so neither may overwrite the saved career values.
  if (!s.tt_swapped) {
    profile_read_game_player(core, 0, &s.career[0]);
    profile_read_game_player(core, 1, &s.career[1]);
    s.saved_players = profile_game_word(core, game_ram::kPlayers);
  } else {
    profile_read_game_player(core, 0, &s.time_trial);
  }
  s.speed_unit = profile_game_word(core, game_ram::kSpeedUnit) != 0;
}

void menu_player_setup_swap(StaticCore* core, int time_trial) {
  if (!core) return;
  EditionMenuState& s = staging(core);
  rival_restore_player_car(core);
  if (s.apply_pending) {
    profile_write_game_player(core, 0, &s.career[0]);
    profile_write_game_player(core, 1, &s.career[1]);
    profile_set_game_word(core, game_ram::kPlayers, s.saved_players);
    profile_set_game_word(core, game_ram::kSpeedUnit, s.speed_unit ? 0xFFFF : 0);
    // Work RAM now holds the career blocks. With the flag left at 1, a career call would read the
    // career block back into time_trial below.
    s.tt_swapped = 0;
    s.apply_pending = 0;
  }
  if (!s.staging_initialised) {
    s.speed_unit = 1;
    profile_set_game_word(core, game_ram::kSpeedUnit, 0xFFFF);
    profile_read_game_player(core, 0, &s.career[0]);
    profile_read_game_player(core, 1, &s.career[1]);
    s.time_trial = s.career[0];
    s.staging_initialised = 1;
  }
  if (time_trial && !s.tt_swapped) {
    // The career block must be read before the trial block is written over it. The flag makes a
    // repeated time-trial call skip this, which would otherwise stage the trial block as the
    // career's.
    profile_read_game_player(core, 0, &s.career[0]);
    profile_read_game_player(core, 1, &s.career[1]);
    s.saved_players = profile_game_word(core, game_ram::kPlayers);
    s.saved_race_1f06 = profile_game_word(core, game_ram::kRace);
    s.saved_race_1f08 = profile_game_word(core, game_ram::kRace2);
    profile_write_game_player(core, 0, &s.time_trial);
    s.tt_swapped = 1;
  } else if (!time_trial && s.tt_swapped) {
    // Reading first keeps changes made during the trial, such as another car, for the next one.
    profile_read_game_player(core, 0, &s.time_trial);
    profile_write_game_player(core, 0, &s.career[0]);
    profile_write_game_player(core, 1, &s.career[1]);
    profile_set_game_word(core, game_ram::kPlayers, s.saved_players);
    profile_set_game_word(core, game_ram::kRace, s.saved_race_1f06);
    profile_set_game_word(core, game_ram::kRace2, s.saved_race_1f08);
    s.tt_swapped = 0;
  }
  // Updates come after the swap because its reads of work RAM would overwrite them. With
  // slot_updates 3 in a career call both staged blocks change, but only the career one goes to
  // work RAM.
  if (s.slot_updates) {
    if (s.slot_updates & 1) s.career[0] = s.pending_slot[0];
    if (s.slot_updates & 2) s.time_trial = s.pending_slot[1];
    const uint8_t live_bit = time_trial ? 2 : 1;
    if (s.slot_updates & live_bit) profile_write_game_player(core, 0, time_trial ? &s.time_trial : &s.career[0]);
    s.slot_updates = 0;
  }
  if (time_trial) profile_set_game_word(core, game_ram::kPlayers, 0);
}

int control_preset_index(StaticCore* core, uint32_t player) {
  if (!core) return kControlPresets;
  const uint16_t base = kWramPlayerSetup[player ? 1 : 0];
  uint16_t first = 0, second = 0;
  // A failed read must end the search here; taken as 0 it could match a preset.
  if (!bus_read16(core, game_ram::kBank | base, &first) || !bus_read16(core, game_ram::kBank | (base + 2u), &second))
    return kControlPresets;
  for (uint32_t n = 0; n < kControlPresets; ++n) {
    const uint8_t* p = profile_rom_preset(core, n);
    if (first == (p[0] | p[1] << 8) && second == (p[2] | p[3] << 8)) return static_cast<int>(n);
  }
  return kControlPresets;
}

// Other characters become spaces, so "AB-c 1$Z" gives "AB   1 Z"; a null core gives eight spaces.
void profile_read_player_name(StaticCore* core, char name[9]) {
  if (!name) return;
  for (uint32_t i = 0; i < 8; ++i) {
    uint8_t c = 0;
    const int read = core && bus_read8(core, game_ram::kBank | (game_ram::kPlayer1Name + i), &c);
    name[i] = read && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) ? static_cast<char>(c) : ' ';
  }
  name[8] = 0;
}
