// The racer-name table: the edition's names of the twenty racers of a championship, also shown
// by the bus in place of the game's own list of its nineteen computer drivers.
#include "edition/profile.h"

namespace {

constexpr uint32_t kRacers = 20;
constexpr uint32_t kRomNameSlots = 19;
constexpr uint32_t kNameLength = 8;

constexpr char kRacerNames[kRacers][kNameLength + 1] = {
    "PLAYER 1", "ASTER===", "BIRCH===", "CEDAR===", "DUNE====", "EMBER===", "FLINT===",
    "GALE====", "HERON===", "INLET===", "JUNIPER=", "KELP====", "LARCH===", "MOSS====",
    "NETTLE==", "ORCHID==", "PEBBLE==", "QUARTZ==", "RAVEN===", "SLATE==="};

}  // namespace

const char* racer_name(uint32_t index) { return kRacerNames[index < kRacers ? index : 0]; }

// Name slot g of the game's list shows entry g + 2, its last slot entry 1.
uint8_t racer_name_rom_byte(uint32_t offset) {
  if (offset >= kRomNameSlots * kNameLength) return 0;
  const uint32_t slot = offset / kNameLength;
  const uint32_t entry = slot + 2 < kRacers ? slot + 2 : 1;
  return static_cast<uint8_t>(kRacerNames[entry][offset % kNameLength]);
}
