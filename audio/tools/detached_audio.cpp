// The audio calls of a core that never runs a frame: the build tools that run the game's
// power-on code link this in place of the APU bridge. The claim succeeds and holds nothing; the
// port and frame calls, which only an active scheduler makes, and the menu cues' overlay
// calls refuse.
#include "audio/apu_bridge.h"
#include "audio/smp_aot.h"
#include "core/failure.h"
#include "core/static_core.h"

namespace {

int refuse(StaticCore* core) {
  if (!core) return 0;
  core->audio_failed = 1;
  return core_fail(core, "The audio core is not linked into this build tool.", "STATIC-APU");
}

}  // namespace

int apu_acquire(StaticCore* core, char* message, size_t capacity) {
  core_copy_text(message, capacity, "");
  if (!core) return 0;
  core->audio_acquired = 1;
  return 1;
}

void apu_release(StaticCore* core) {
  if (core) core->audio_acquired = 0;
}

int apu_port_read(StaticCore* core, uint64_t, uint32_t, uint8_t*) { return refuse(core); }
int apu_port_write(StaticCore* core, uint64_t, uint32_t, uint8_t) { return refuse(core); }
int apu_frame_sync(StaticCore* core, uint64_t) { return refuse(core); }
int apu_mod_aram_write(StaticCore* core, uint32_t, const uint8_t*, uint32_t) { return refuse(core); }
int apu_mod_dsp_write(StaticCore* core, uint8_t, uint8_t) { return refuse(core); }
int smp_aot_overlay_endx_read_game(uint8_t*) { return 0; }
