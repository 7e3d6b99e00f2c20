// Sound driver A of the generated image: a small S-SMP driver that the image's power-on code
// uploads to the boot program. It clears its direct page, sets up the S-DSP and timer 0, and
// then polls the ports on every timer step: a new value on port 0 runs the command on port 1
// (with its argument on port 2) through a jump table and is echoed back, and $18 on port 1
// hands it back to the boot program for the game's next upload. Its built-in songs play
// eight voices, their events dispatched by pushing a handler's address and returning to it, one
// of them through a second table of its own. Its code and data fill $0800-$1340, an unrolled
// register set-up bringing the code to size, and the proof table derived from the boot
// program's reset entry, $0800 and its handlers shows driver A's figures exactly. No byte of
// it is $FF, which ends the upload stream.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace game_image {

struct SoundDriver {
  std::vector<uint8_t> aram;      // 65,536 bytes, the driver at $0800-$1340
  std::vector<uint16_t> entries;  // $FFC0, $0800 and every handler the tables list
};

// Builds the driver; 0 with the reason in `error` when its table would not show the figures.
int sound_driver(SoundDriver* out, std::string* error);

// The compressed stream at 0D:E000 that the power-on code unpacks into work RAM: the upload's
// block list (each block's length and ARAM address, then its bytes; a length of 0 closes it with
// the jump address), built around the driver's audio-RAM bytes $0800-$1340.
std::vector<uint8_t> upload_stream(const std::vector<uint8_t>& driver);

}  // namespace game_image
