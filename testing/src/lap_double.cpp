// Double of the race overlay's lap hook, which the bank-05 lap counter's case calls.
#include "edition/overlay.h"
#include "testing/edition_hooks_double.h"

void overlay_lap_complete(StaticCore* core, uint16_t lap) {
  const uint16_t counter = uint16_t(core->wram[0x1E76] | core->wram[0x1E77] << 8);
  edition_hooks_double_record(core, kHookLapComplete, lap, counter);
}
