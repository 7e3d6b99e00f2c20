// The cues' installation at each entry into the game's menu: the menu song, the game-menu flag,
// and, once, the move and accept samples with their directory entries in the overlay's audio
// RAM. Without the cue samples the cues stay disabled.
#include "audio/apu_bridge.h"
#include "core/failure.h"
#include "edition/menu_cues.h"
#include "edition/music_player.h"
#include "menu_cue_internal.h"

namespace {

constexpr uint32_t kMoveAt = 0xC000, kAcceptAt = 0xC100;
constexpr uint32_t kMoveEntryAt = 0x8A40, kAcceptEntryAt = 0x8A44;
constexpr uint16_t kMoveLoop = kMoveAt + kCueMoveLoopOffset, kAcceptLoop = kAcceptAt + kCueAcceptLoopOffset;
static_assert(kMoveLoop == 0xC01B && kAcceptLoop == 0xC199);

int fail(StaticCore* core, const char* text) { return core_fail(core, text, kCueLocation); }

}  // namespace

int cue_install(StaticCore* core) {
  if (!core) return 0;
  music_on_menu_song(core);
  MenuCueState& c = core->edition_cues;
  core->edition_menu.game_menu = 1;
  c.last_menu_value = 0;
  const CueSampleData* s = cue_samples();
  if (!s) return 1;
  c.enabled = 1;
  if (c.installed && c.installed_again) return 1;
  if (!apu_mod_aram_write(core, kMoveAt, s->move, kCueMoveSize))
    return fail(core, "Could not install the imported Kestrimo menu BRR resource.");
  if (!cue_write_entry(core, kMoveEntryAt, kMoveAt, kMoveLoop))
    return fail(core, "Could not install the imported Kestrimo SRCN directory entry.");
  if (!apu_mod_aram_write(core, kAcceptAt, s->accept, kCueAcceptSize) ||
      !cue_write_entry(core, kAcceptEntryAt, kAcceptAt, kAcceptLoop))
    return fail(core, "Could not install the imported Pellorand accept resource.");
  c.installed = 1;
  c.installed_again = 1;
  return 1;
}
