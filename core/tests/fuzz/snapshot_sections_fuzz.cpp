// fuzz_snapshot_sections: the first byte picks an audio section of a file the race cartridge's
// race saved (snapshot_fuzz_game.h), the rest patches it (testing/fuzz_input.h), and that
// section's own loader reads it; what it accepts runs: the game's instance with a frame of
// the core, an engine's on its own. Bit 2 of the first byte: a section of another length, cut or
// grown by the next byte.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/snapshot.h"
#include "snapshot_fuzz_game.h"
#include "testing/fuzz_input.h"

int fuzz_snapshot_sections(const uint8_t* data, size_t size) {
  static FuzzGame game(FuzzCartridge::kRace);
  if (size < 1) return 0;
  const uint32_t pick = data[0] % 4;
  size_t at = sizeof(SnapshotHeader) + sizeof(StaticCore);
  for (uint32_t i = 0; i < pick; ++i) at += kFuzzAudioSections[i].size();
  const FuzzAudioSection& s = kFuzzAudioSections[pick];
  std::vector<uint8_t> section(game.saved().begin() + at, game.saved().begin() + at + s.size());
  if ((data[0] & 4) && size > 1) section.resize(section.size() + data[1] - 128);
  fuzz_apply_patches(section, data + 1, size - 1);
  char msg[256];
  if (!s.load(section.data(), section.size(), msg, sizeof msg)) return 0;
  if (pick == 0) game.run_core();
  else game.run_engines();
  game.put_back();
  return 0;
}
