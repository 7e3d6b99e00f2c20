// S-SMP power-on state, shared by every instance.
#include <cstring>

#include "audio/smp_link.h"

// Puts an instance at the boot program's entry and drops a latched failure. The two buffer
// pointers are kept, and a null one is skipped.
void smp_reset(SmpState* s) {
  if (s == nullptr) return;
  s->cycle_budget = 0;
  s->failed = 0;
  s->fail_pc = 0;
  s->fail_kind = 0;
  s->fail_expected = 0xFF;
  s->fail_actual = 0xFF;
  s->opcode = 0;
  s->stage = 0;
  s->fetched_instructions = 0;
  s->proved_instructions = 0;
  if (s->aram != nullptr) std::memset(s->aram, 0, 65536);
  // 8192 bytes hold one bit for each of the 65536 audio-RAM bytes.
  if (s->known_bytes != nullptr) std::memset(s->known_bytes, 0xFF, 8192);
  s->pc = 0xFFC0;
  s->sp = 0xEF;
  s->a = s->x = s->y = 0;
  s->flag_n = s->flag_v = s->flag_p = s->flag_b = s->flag_h = s->flag_i = s->flag_c = 0;
  s->flag_z = 1;
  s->ipl_visible = 1;
  s->dsp_address = 0;
  s->aux_f8 = 0;
  s->aux_f9 = 0;
  std::memset(s->timers, 0, sizeof s->timers);
}
