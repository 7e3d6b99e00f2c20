// The 60 FPS mode: its flags, the scaling routines of the rivals' native code and the shard
// entries that reentry_dispatch calls for twelve pages.
#pragma once
#include <cstdint>

#include "core/cpu.h"
#include "core/static_core.h"

// The flags as 0/1; 0 for no core (the first inline: the scheduler asks it at race instructions).
inline int fps60_active(const StaticCore* core) { return core && core->fps60_active ? 1 : 0; }
int fps60_requested(const StaticCore* core);
// Records the request; it takes effect at once outside a race screen, else at 00:86C7.
void fps60_request(StaticCore* core, int value);
// When active differs from requested: clears the remainders and follows the request.
void fps60_apply_toggle(StaticCore* core);
// Clears the FpsRemainderBlock (race reset).
void fps60_clear_remainders(StaticCore* core);

// Scalings by step / 3 with carried remainders while the mode is in force; each returns its
// input (127; 600 and 1,280) when it does not apply. `kind` 0-3 selects the remainder slot; a
// kind of 4 or more leaves the value unscaled.
int32_t fps60_scale_signed(StaticCore* core, uint32_t kind, int32_t value);
uint32_t fps60_scale_unsigned(StaticCore* core, uint32_t kind, uint32_t value);
uint32_t fps60_scaled_127(StaticCore* core, uint32_t kind);
// The same by the kind of the car being run (the car at WRAM $0206).
uint32_t fps60_scale_for_car(StaticCore* core, uint32_t value);
// old + the signed-scaled change new - old, 16 bits.
int16_t fps60_scale_change_for_car(StaticCore* core, int16_t old_value, int16_t new_value);
uint32_t fps60_scale_for_car_b(StaticCore* core, uint32_t value);
// The per-loop steps of the lane bounds: 200 x step and (1,280 x step + remainder) / 3.
void fps60_car_step_values(StaticCore* core, uint32_t* step_600, uint32_t* step_1280);

// fps60_reentry_hook_BB_PPPP: performs one instruction of its window itself, or adjusts state
// and returns the result of reentry_shard_BB_PPPP.
#define REENTRY_PAGE_FPS60(bank, page) int fps60_reentry_hook_##bank##_##page(StaticCore* core);
#include "core/surfaces.def"

// 1 when the entries are to be called at every key of their pages whatever it is (the recording
// double of the core's tests); 0 for the edition's entries.
extern const uint8_t fps60_entries_always;

// The pcs (banks 00 and 05, M0X0 keys) at which an entry acts: there it performs the
// instruction or adjusts state; at every other key of its page it runs the page's shard at once.
inline constexpr uint32_t kFps60EntryPcs[] = {
    0x0086C7, 0x00870D, 0x00878A, 0x0087F1, 0x009176, 0x0092CF, 0x00A181, 0x00A185, 0x00ACA5, 0x00AE22,
    0x00B3CA, 0x00B3EE, 0x05D30F, 0x05D31B, 0x05D33C, 0x05D5E7, 0x05D65E, 0x05D978, 0x05D983, 0x05DB5F,
    0x05DB98, 0x05DBB9, 0x05DE49, 0x05DEC4, 0x05E1E1, 0x05E1EC, 0x05ED92, 0x05EF8C, 0x05EFDA, 0x05F2EB,
    0x05F2F3, 0x05F2FC, 0x05F303, 0x05F30C, 0x05F319, 0x05F322, 0x05F329, 0x05F332, 0x05F3A8, 0x05F3AE,
    0x05F3B9, 0x05F3BF};

// Bit (pc & 0xFFFF) is set for the low 16 bits of every pc of kFps60EntryPcs.
struct Fps60EntryPcBits {
  uint8_t bits[8192] = {};
  constexpr Fps60EntryPcBits() {
    for (uint32_t pc : kFps60EntryPcs) bits[(pc & 0xFFFF) >> 3] = uint8_t(bits[(pc & 0xFFFF) >> 3] | 1u << (pc & 7));
  }
};
inline constexpr Fps60EntryPcBits kFps60EntryPcBits;

// 0 when the entry of `key`'s page would run the shard at once for it: a key outside M0X0, or
// an M0X0 key whose pc shares its low 16 bits with none of kFps60EntryPcs.
inline int fps60_entry_key(ContextKey key) {
  if (fps60_entries_always) return 1;
  return (key >> 25 & 7) == 0 && (kFps60EntryPcBits.bits[(key & 0xFFFF) >> 3] >> (key & 7) & 1);
}
