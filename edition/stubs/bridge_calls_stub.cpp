// Stand-ins for the edition calls of the APU bridge while no music data is built in: every
// engine claims its audio instance and prepares no track, so it never has a sample to give
// (its snapshot section then holds its instance as reset), and the menu cues are silent.
#include "audio/smp_aot.h"
#include "edition/menu_cues.h"
#include "edition/music_engines.h"

namespace {

struct Claim {
  int (*acquire)(char*, size_t);
  void (*release)();
  int held;

  int prepare() {
    char message[256];
    if (!held && !acquire(message, sizeof message)) return 0;
    held = 1;
    return 1;
  }
  void drop() {
    if (held) release();
    held = 0;
  }
};

Claim g_trace_player{smp_aot_acquire_player, smp_aot_release_player, 0};
Claim g_vx2{smp_aot_acquire_vx2, smp_aot_release_vx2, 0};
Claim g_vx3{smp_aot_acquire_vx3, smp_aot_release_vx3, 0};

}  // namespace

int trace_player_prepare_all() { return g_trace_player.prepare(); }
int vx2_prepare_all() { return g_vx2.prepare(); }
int vx3_prepare_all() { return g_vx3.prepare(); }

int trace_player_next_sample(int16_t*, int16_t*) { return 0; }
int vx2_next_sample(int16_t*, int16_t*) { return 0; }
int vx3_next_sample(int16_t*, int16_t*) { return 0; }

void trace_player_volume(uint32_t) {}
void vx2_volume(uint32_t) {}
void vx3_volume(uint32_t) {}

void trace_player_release() { g_trace_player.drop(); }
void vx2_release() { g_vx2.drop(); }
void vx3_release() { g_vx3.drop(); }

int cue_update(StaticCore*, uint64_t) { return 1; }
