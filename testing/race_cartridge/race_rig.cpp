/*
 * Takes a core from power-on to a running race for the tests: the cartridge image goes in, the 60
 * FPS mode is requested, and the overlay is prepared between two runs of frames. A step that fails
 * ends the start with 0.
 */
#include "race_rig.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "edition/fps60.h"
#include "edition/overlay.h"
#include "edition/overlay_sprites.h"

#ifndef VANTORIX_RACE_CARTRIDGE_PATH
#error "VANTORIX_RACE_CARTRIDGE_PATH names the assembled race cartridge"
#endif

namespace {

constexpr uint32_t kPowerOnFrames = 20;
constexpr uint32_t kRaceFrames = 4;

}  // namespace

const std::vector<uint8_t>& race_cartridge_image() {
  static const std::vector<uint8_t> image = [] {
    std::ifstream in(VANTORIX_RACE_CARTRIDGE_PATH, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return image;
}

int RaceRig::start_race(int fps60, char* message, size_t capacity) {
  if (!create(race_cartridge_image(), message, capacity)) return 0;
  fps60_request(core, fps60);
  if (!frames(kPowerOnFrames, message, capacity)) return 0;
  overlay_race_prepare(core);
  if (!frames(kRaceFrames, message, capacity)) return 0;
  // Both must hold, the race flag set and exactly 64 live sprites, so 63 or 65 also ends the
  // start.
  if (!core->edition_rivals.race_flag || live_sprite_count(core) != kRaceOverlaySprites) {
    std::snprintf(message, capacity, "The race has not started (race flag %u, %u overlay sprites, PC %02X:%04X).",
                  unsigned(core->edition_rivals.race_flag), unsigned(live_sprite_count(core)), core->pb, core->pc);
    return 0;
  }
  return 1;
}
