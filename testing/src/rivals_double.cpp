// Doubles of the extra rivals' routines that the instruction step, the DMA and the profile call.
#include "core/failure.h"
#include "edition/overlay_sprites.h"
#include "edition/rivals.h"
#include "testing/edition_double.h"
#include "testing/step_hooks_double.h"

// The double records every call, so the step calls it at every instruction.
const uint8_t rival_step_hook_always = 1;

void rival_step_hook(StaticCore* core, uint32_t pc) {
  StepHooksDouble& d = step_hooks_double();
  ++d.rival_calls;
  d.rival_last_pc = pc;
  if (pc == d.rival_move_from) core->pc = d.rival_move_to;
  if (d.rival_calls == d.rival_fail_on_call) core_fail(core, kRivalDoubleFailure, nullptr);
}

void rival_oam_substitute(StaticCore* core, uint16_t source) {
  EditionDouble& d = edition_double();
  ++d.oam_substitute_calls;
  d.oam_substitute_source = source;
  d.oam_substitute_bus_reads = core ? core->bus_read_count : 0;
  d.oam_substitute_oam_writes = core ? core->oam_write_count : 0;
}

// The profile's set-up swap calls it; nothing to restore without rivals.
void rival_restore_player_car(StaticCore*) {}
