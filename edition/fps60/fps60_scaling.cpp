// The 60 FPS mode's scaling: the remainder patterns, the scaled decrement, the accumulator
// scaling, the car lookups and the routines the rivals' native code calls.
#include <cstring>

#include "core/bus.h"
#include "core/cpu.h"
#include "edition/edition_state.h"
#include "edition/fps60.h"
#include "edition/game_ram.h"
#include "edition/rivals.h"
#include "fps60_internal.h"

namespace fps60 {

uint32_t scale_unsigned(uint32_t* slot, uint32_t value, uint32_t step) {
  // The remainder makes the thirds add up over loops: 127 at step 1 gives 42, 42 and 43, with 1, 2
  // and 0 left on the slot.
  const uint64_t v = uint64_t(value) * step + *slot % 3;
  *slot = uint32_t(v % 3);
  return uint32_t(v / 3);
}

int32_t scale_signed(uint32_t* slot, int32_t value, uint32_t step) {
  // The cast keeps the product signed; multiplying by the unsigned step in 32 bits would turn a
  // negative value into a huge positive one.
  const int64_t v = int64_t(value) * step + *slot % 3;
  int64_t q = v / 3;
  // C++ division rounds toward zero, so a negative rest is moved down to keep the slot at 0-2. A
  // value of -1 at step 1 gives -1, 0, 0 with slots 2, 1, 0.
  if (v % 3 < 0) --q;  // floor
  *slot = uint32_t(v - 3 * q);
  return int32_t(q);
}

int scaled_decrement_at(StaticCore* core, uint16_t address, uint32_t* slot, uint16_t next) {
  // At step 1 the amounts are 0, 0, 1, so the counter falls by one in three loops.
  const uint32_t t = step(core) + *slot % 3;
  *slot = t % 3;
  uint16_t word;
  if (!bus_read16(core, address, &word)) return 0;
  // The subtraction can pass over zero: 1 at step 6 becomes $FFFF, with N set and Z clear.
  word = uint16_t(word - t / 3);
  if (!bus_write16_high_first(core, address, word)) return 0;
  // Flags, PC and the count change only after the write succeeded, so a refused access leaves them
  // as they were.
  cpu_set_nz16(core, word);
  return retire(core, next);
}

}  // namespace fps60

namespace {

FpsRemainderBlock& block(StaticCore* core) { return core->fps60_remainders; }

// Kind 1-3 of the car being run when the scaling applies, else 4 (nothing is scaled).
uint32_t applying_kind(const StaticCore* core) {
  // The per-car arrays are indexed with this result, so callers must test for 4 first.
  return core && fps60::applies(core) ? fps60_car_kind(core) : 4;
}

}  // namespace

// Leaves the active and requested flags alone; only remainders, captures and statistics go.
void fps60_clear_remainders(StaticCore* core) {
  if (core) std::memset(&core->fps60_remainders, 0, sizeof core->fps60_remainders);
}

int fps60_scaled_decrement(StaticCore* core, uint16_t address, uint32_t slot, uint16_t next) {
  // This 0 looks the same as a bus failure, so the entries test applies() before they call.
  if (!core || slot >= 3 || !fps60::applies(core)) return 0;
  return fps60::scaled_decrement_at(core, address, &block(core).decrement[slot], next);
}

void fps60_scale_a(StaticCore* core, uint32_t index) {
  if (!core || index >= 4 || !fps60::applies(core)) return;
  FpsRemainderBlock& b = block(core);
  const uint32_t step = fps60::step(core), a = core->a;
  const uint32_t scaled = fps60::scale_unsigned(&b.scale_a[index], a, step);
  core->a = uint16_t(scaled);
  ++b.scale_a_count[index];
  // The input sum is not divided by 3. Counted from a clear, it equals three times the output sum
  // plus the slot, as with 300 in and 100 out at step 1.
  b.scale_a_sum_in[index] += uint64_t(a) * step;
  b.scale_a_sum_out[index] += scaled;
}

uint32_t fps60_computer_car_slot(const StaticCore* core, uint32_t offset) {
  // 360 is 20 records of 18 bytes. The range test comes first so that no later test or read uses
  // an offset outside the table.
  if (offset >= 360 || offset % 18 || offset == fps60::wram16(core, game_ram::kSlot0Offset) ||
      offset == fps60::wram16(core, game_ram::kSlot1Offset) || rival_is_extra_car(core, offset))
    return fps60::kNoCar;
  // The number comes from the record, not from the offset's position in the table.
  const uint32_t car = core->wram[game_ram::kCarTable + game_ram::kCarNumber + offset] & 0x1F;
  return car < 20 ? car : fps60::kNoCar;
}

uint32_t fps60_car_kind(const StaticCore* core) {
  const uint32_t offset = fps60::wram16(core, game_ram::kSlot1Offset);
  // An unusable offset falls back to kind 1, so the result is always a valid index.
  if (offset >= 360 || offset % 18) return 1;
  const uint32_t car = core->wram[game_ram::kCarTable + game_ram::kCarNumber + offset] & 0x1F;
  return car >= 1 && car <= 3 ? car : 1;
}

int32_t fps60_scale_signed(StaticCore* core, uint32_t kind, int32_t value) {
  if (!core || kind >= 4 || !fps60::applies(core)) return value;
  // Kinds 0 and 1 share their slots with the SBC #$0100 sites of bank 05.
  return fps60::scale_signed(&block(core).scale_signed[kind], value, fps60::step(core));
}

uint32_t fps60_scale_unsigned(StaticCore* core, uint32_t kind, uint32_t value) {
  if (!core || kind >= 4 || !fps60::applies(core)) return value;
  return fps60::scale_unsigned(&block(core).scale_unsigned[kind], value, fps60::step(core));
}

uint32_t fps60_scaled_127(StaticCore* core, uint32_t kind) {
  if (!core || kind >= 4 || !fps60::applies(core)) return 127;
  return fps60::scale_unsigned(&block(core).scaled_127[kind], 127, fps60::step(core));
}

uint32_t fps60_scale_for_car(StaticCore* core, uint32_t value) {
  const uint32_t k = applying_kind(core);
  if (k >= 4) return value;
  return fps60::scale_unsigned(&block(core).for_car[k], value, fps60::step(core));
}

int16_t fps60_scale_change_for_car(StaticCore* core, int16_t old_value, int16_t new_value) {
  const uint32_t k = applying_kind(core);
  if (k >= 4) return new_value;
  // Only the change is scaled, not the value: from 100 to 99 at step 1, repeated three times,
  // returns 99, 100, 100.
  const int16_t change = int16_t(uint16_t(new_value - old_value));
  const int32_t scaled = fps60::scale_signed(&block(core).change_for_car[k], change, fps60::step(core));
  return int16_t(uint16_t(old_value + scaled));
}

// Works like fps60_scale_for_car on a slot of its own, so two quantities of one car do not mix
// remainders.
uint32_t fps60_scale_for_car_b(StaticCore* core, uint32_t value) {
  const uint32_t k = applying_kind(core);
  if (k >= 4) return value;
  return fps60::scale_unsigned(&block(core).for_car_b[k], value, fps60::step(core));
}

void fps60_car_step_values(StaticCore* core, uint32_t* step_600, uint32_t* step_1280) {
  uint32_t p600 = 600, p1280 = 1280;
  const uint32_t k = applying_kind(core);
  if (k < 4) {
    const uint32_t step = fps60::step(core);
    // 600 divides evenly by 3 and needs no slot. The 1280 slot advances even when the caller
    // passes null for that result.
    p600 = 200 * step;
    p1280 = fps60::scale_unsigned(&block(core).step_values[k], 1280, step);
  }
  if (step_600) *step_600 = p600;
  if (step_1280) *step_1280 = p1280;
}
