// Edited snapshot files loaded into a running game, and every accepted load run: a frame of
// the core (with the game's audio instance) and a frame of each engine's instance from its own
// clock (snapshot_fuzz_game.h). The input is a list of edits to a file the game saved
// (testing/snapshot_fields.h): boundary values in named fields of the header, the record and the
// audio sections, bytes, the file's length, its checksums left unmended.
//   fuzz_snapshot_race: the race cartridge in its race with the 60 FPS mode on (rivals, the
//     rival runner, seven HDMA channels, the later NMI, eight voices with echo).
//   fuzz_snapshot_frame: the frame cartridge's busy frame with the 60 FPS mode asked for.
// libFuzzer's mutation is mostly one more field edit with a boundary value (a group, a field, a
// value and a kind at random), else its own mutation of the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "snapshot_fuzz_game.h"
#include "testing/snapshot_fields.h"

namespace {

int load_edited(FuzzGame& game, const uint8_t* data, size_t size) {
  std::vector<uint8_t> file = game.saved();
  snapshot_apply_edits(file, data, size);
  game.load_and_run(file);
  return 0;
}

}  // namespace

int fuzz_snapshot_race(const uint8_t* data, size_t size) {
  static FuzzGame game(FuzzCartridge::kRace);
  return load_edited(game, data, size);
}

int fuzz_snapshot_frame(const uint8_t* data, size_t size) {
  static FuzzGame game(FuzzCartridge::kFrame);
  return load_edited(game, data, size);
}

#ifdef VANTORIX_LIBFUZZER
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  return snapshot_mutate_edits(data, size, max_size, seed, LLVMFuzzerMutate);
}
#endif
