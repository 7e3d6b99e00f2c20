/*
 * Builds a synthetic cartridge in memory together with the manifests that describe it. The image
 * is filled with one-byte instructions, so a run of N addresses holds N keys and the manifests can
 * be written without decoding anything. Two manifests cover the re-entry and ROM-wide pages of
 * surface_list(), and a third covers a work-RAM step function. The key total grows with each run
 * as it is written.
 */
#include "filler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "recomp/emit.h"
#include "testing/cartridge_header.h"

namespace recomp {

Filler make_filler(int keys_per_page) {
  // One-byte instructions of the kinds the real code is made of.
  static const uint8_t kOps[] = {0xEA, 0xE8, 0xCA, 0xC8, 0x88, 0x18, 0x38, 0xAA, 0xA8, 0x8A, 0x98, 0x0A,
                                 0x4A, 0x1A, 0x3A, 0xEB, 0x2A, 0x6A, 0x9B, 0xBB};
  Filler f;
  f.image.assign(524288, 0xEA);
  // The fixed non-zero seed gives the same image each time; a zero state would stay zero through
  // the shifts.
  uint32_t state = 0x1234567;
  for (size_t i = 0; i < f.image.size(); ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    f.image[i] = kOps[state % sizeof kOps];
  }
  // The header overwrites some of the random bytes, so the checksum has to be settled after it.
  synthetic_write_header(f.image);
  synthetic_fix_checksum(f.image);
  const char* families[] = {"reentry", "rom_wide"};
  for (int fam = 0; fam < 2; ++fam) {
    std::string text = std::string("# Filler surface for measuring the translator.\nsurface filler_") + families[fam] +
                       "\nfamily " + families[fam] + "\ndefault \"" +
                       (fam == 0 ? "Unknown Version 22 post-WRAM ROM re-entry context in shard."
                                 : "Unknown Version 22 ROM-wide fixed W65C816 context in generated shard.") +
                       "\"\n";
    // Kept apart so that all shard lines come before the first run line.
    std::string runs;
    for (const ListEntry& e : surface_list()) {
      if (e.type != (fam == 0 ? ListEntry::ReentryPage : ListEntry::RomWidePage)) continue;
      char line[96];
      std::snprintf(line, sizeof line, "shard %02X:%04X\n", e.bank, e.page);
      text += line;
      // Runs of 10 to 58 keys with gaps between them, mostly M0X0 and some M1X0, as in the real pages.
      int left = keys_per_page;
      unsigned address = e.page;
      int n = 0;
      // A run starts at page+3BF at the latest and has at most 58 keys, so it ends by page+3F8. A
      // page may therefore get fewer keys than asked for.
      while (left > 0 && address + 64 < e.page + 0x400u) {
        // With 290 keys the lengths are 10, 33, 56, 30, 53, 27, 50, 24 and a last run cut to 7.
        const int length = std::min(left, 10 + (n * 23) % 49);
        std::snprintf(line, sizeof line, "run %s %02X:%04X-%04X keys %d\n", n % 4 == 3 ? "M1X0" : "M0X0", e.bank,
                      address, address + length - 1, length);
        runs += line;
        f.keys += length;
        left -= length;
        address += length + 1 + n % 3;
        ++n;
      }
    }
    f.manifests.push_back({std::string("filler_") + families[fam] + ".manifest", text + runs});
  }
  // One work-RAM step function of the program's size, its bytes copied from bank 09 as the game
  // copies its own, every case with its byte check.
  constexpr int kWramKeys = 2703;
  char stretch[96];
  std::snprintf(stretch, sizeof stretch, "stretch 7E:2000-%04X keys %d\n  M0X0 2000-%04X\n", 0x2000 + kWramKeys - 1,
                kWramKeys, 0x2000 + kWramKeys - 1);
  f.manifests.push_back({"filler_exec_wram.manifest",
                         std::string("# Filler surface for measuring the translator.\nsurface filler_exec_wram\n"
                                     "family step\nstep wram_code_step\n"
                                     "default \"Unknown Version 22 executable-WRAM fixed context.\"\n"
                                     "check bytes \"Version 22 executable-WRAM instruction bytes changed outside the "
                                     "frozen epoch.\"\n"
                                     "copy 7E:2000-3BFF from 09:899A\n") +
                             stretch});
  f.keys += kWramKeys;
  return f;
}

}  // namespace recomp
