// The audio calls of a core that never runs a frame: the build tools that run the game's
// power-on code link this in place of the APU bridge. The claim succeeds and holds nothing; the
// port and frame calls, which only an active scheduler makes, and the menu cues' overlay
// calls refuse. The other instances, which the edition's music engines and the host views name,
// hold nothing either: each claim, run and restore refuses.
#include "audio/apu_bridge.h"
#include "audio/smp_aot.h"
#include "core/failure.h"
#include "core/static_core.h"

namespace {

// The one text given for every refusal that carries a message.
constexpr char kNotLinked[] = "The audio core is not linked into this build tool.";

// Refusal for calls that have a message buffer but no core: fills in the text and returns 0,
// leaving no lasting mark.
int refuse_text(char* message, size_t capacity) {
  core_copy_text(message, capacity, kNotLinked);
  return 0;
}

// Refusal for calls that act on a core: marks its audio as failed and records the failure through
// core_fail, whose result is passed on. A null core gives 0 with nothing recorded.
int refuse(StaticCore* core) {
  if (!core) return 0;
  core->audio_failed = 1;
  return core_fail(core, kNotLinked, "STATIC-APU");
}

}  // namespace

// Clears the message before the null check, so a failed claim also leaves an empty text. It does
// not look at an earlier claim: calling it twice succeeds twice.
int apu_acquire(StaticCore* core, char* message, size_t capacity) {
  core_copy_text(message, capacity, "");
  if (!core) return 0;
  core->audio_acquired = 1;
  return 1;
}

// Accepts a null core. Only the claim is dropped; an audio_failed set by refuse stays.
void apu_release(StaticCore* core) {
  if (core) core->audio_acquired = 0;
}

// The output byte is never written, so a caller must look at the result before using it. The same
// holds for the reads and status calls below that return 0.
int apu_port_read(StaticCore* core, uint64_t, uint32_t, uint8_t*) { return refuse(core); }
int apu_port_write(StaticCore* core, uint64_t, uint32_t, uint8_t) { return refuse(core); }
int apu_frame_sync(StaticCore* core, uint64_t) { return refuse(core); }
int apu_mod_aram_write(StaticCore* core, uint32_t, const uint8_t*, uint32_t) { return refuse(core); }
int apu_mod_dsp_write(StaticCore* core, uint8_t, uint8_t) { return refuse(core); }
// Has no core to mark, so it refuses with a bare 0.
int smp_aot_overlay_endx_read_game(uint8_t*) { return 0; }

int smp_aot_get_status_game(ApuInstanceStatus*) { return 0; }

// Defines the calls shared by the player, vx2 and vx3 instances, with W pasted in as the name's
// suffix. Calls with a message buffer explain their refusal, while volume and capture only return
// 0. Reset, release and the sample sink do nothing, so cleanup code can call them after a refused
// claim. The signatures must follow the declarations in smp_aot.h, and a line comment inside the
// macro would swallow the lines continued after it.
#define DETACHED_INSTANCE(W)                                                                                  \
  int smp_aot_acquire_##W(char* message, size_t capacity) { return refuse_text(message, capacity); }          \
  void smp_aot_reset_##W() {}                                                                                 \
  void smp_aot_release_##W() {}                                                                               \
  int smp_aot_advance_to_##W(uint64_t, char* message, size_t capacity) { return refuse_text(message, capacity); } \
  int smp_aot_port_write_##W(uint64_t, uint32_t, uint8_t, char* message, size_t capacity) {                   \
    return refuse_text(message, capacity);                                                                    \
  }                                                                                                           \
  void smp_aot_set_sample_sink_##W(ApuSampleSink, void*) {}                                                   \
  int smp_aot_set_volume_##W(uint32_t) { return 0; }                                                          \
  int smp_aot_snapshot_capture_##W(uint8_t*, size_t) { return 0; }                                            \
  int smp_aot_snapshot_restore_##W(const uint8_t*, size_t, char* message, size_t capacity) {                  \
    return refuse_text(message, capacity);                                                                    \
  }
// The game instance is absent because its core goes through the apu_ calls above. The player gets
// only this set; port reads, callbacks, status and image loading are added for vx2 and vx3 alone.
DETACHED_INSTANCE(player)
DETACHED_INSTANCE(vx2)
DETACHED_INSTANCE(vx3)
#undef DETACHED_INSTANCE

#define DETACHED_ENGINE(W)                                                                              \
  uint8_t smp_aot_port_read_##W(uint64_t, uint32_t, int* ok, char* message, size_t capacity) {          \
    if (ok) *ok = 0;                                                                                    \
    refuse_text(message, capacity);                                                                     \
    return 0;                                                                                           \
  }                                                                                                     \
  void smp_aot_set_callbacks_##W(const ApuCallbacks*) {}                                                \
  int smp_aot_get_status_##W(ApuInstanceStatus*) { return 0; }                                          \
  int smp_aot_load_aram_image_##W(const uint8_t*, size_t, uint32_t) { return 0; }
DETACHED_ENGINE(vx2)
DETACHED_ENGINE(vx3)
#undef DETACHED_ENGINE

size_t smp_aot_snapshot_size_v9() { return 0; }
// A size of 0 agrees with the capture calls, which store nothing and return 0.
size_t smp_aot_snapshot_size_v4() { return 0; }
