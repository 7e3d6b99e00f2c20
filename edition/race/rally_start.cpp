// The edition menu's RALLY start: the eight tracks, one of each country, picked at random.
#include "edition/music_player.h"
#include "edition/rally.h"
#include "edition/xorshift.h"
#include "race_internal.h"

namespace {

constexpr uint32_t kSeedSalt = 0x5658524C;  // "VXRL"
constexpr uint32_t kZeroSeedState = 0x40AEC71F;

}  // namespace

void rally_pick_tracks(StaticCore* core) {
  if (!core) return;
  music_rally_shuffle(core);
  const uint64_t clock = core->sched.master_clock;
  // Folds both clock halves and the low 32 bits of the instruction count into one seed.
  uint32_t x = static_cast<uint32_t>(clock >> 32) ^ static_cast<uint32_t>(clock) ^
               static_cast<uint32_t>(core->instructions) ^ kSeedSalt;
  EditionMenuState& m = core->edition_menu;
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t pick = 0;
    // Xorshift never leaves zero, so a zero state is replaced and this country takes pick 0
    // without a step.
    if (x == 0) x = kZeroSeedState;
    else pick = edition_xorshift32(&x) >> 24 & 3;
    // Each country owns four consecutive track numbers: i = 2 with pick 3 gives track 11.
    m.rally_tracks[i] = static_cast<uint8_t>(4 * i + pick);
  }
  m.rally_rng_state = x;
  ++m.rally_count;
  m.rally_active = m.rally_started = 1;
  m.rally_race_index = 0;
  m.rally_race_done = 0;
  for (uint32_t car = 0; car < race::kCars; ++car) race::write8(core, game_ram::kPoints + car, 0);
  race::write_race(core, m.rally_tracks[0]);
}
