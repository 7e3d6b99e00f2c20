// The one header that generated instruction cases see: the machine record, the CPU, bus and
// failure routines, and the few address forms and endings that every case shares.
#pragma once
#include <cstdint>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/failure.h"
#include "core/static_core.h"
#include "core/step_chain.h"
#include "core/surfaces.h"

// Completes a case: one retired instruction, the next PC stored.
static inline int sc_retire(StaticCore* core, uint16_t pc) {
  core->pc = pc;
  core->instructions += 1;
  return 1;
}

// dp and dp,X: bank 0, the sum wrapping at 16 bits (no emulation-mode page rule).
static inline uint32_t sc_dp(const StaticCore* core, uint8_t dp) { return (core->d + dp) & 0xFFFFu; }
static inline uint32_t sc_dp_x(const StaticCore* core, uint8_t dp) { return (core->d + dp + core->x) & 0xFFFFu; }

// abs, abs,X and abs,Y: the index sum wraps inside the data bank.
static inline uint32_t sc_abs(const StaticCore* core, uint16_t a) { return uint32_t(core->db) << 16 | a; }
static inline uint32_t sc_abs_x(const StaticCore* core, uint16_t a) {
  return uint32_t(core->db) << 16 | ((a + core->x) & 0xFFFFu);
}
static inline uint32_t sc_abs_y(const StaticCore* core, uint16_t a) {
  return uint32_t(core->db) << 16 | ((a + core->y) & 0xFFFFu);
}

// long,X: a 24-bit sum that carries into the bank.
static inline uint32_t sc_long_x(const StaticCore* core, uint32_t l) { return (l + core->x) & 0xFFFFFFu; }

// sr,S: bank 0.
static inline uint32_t sc_sr(const StaticCore* core, uint8_t sr) { return (core->s + sr) & 0xFFFFu; }

// Byte i of a (dp),Y pointer: the direct page wraps within its page in emulation mode when the
// low byte of D is zero.
static inline uint32_t sc_dp_pointer_byte(const StaticCore* core, uint8_t dp, unsigned i) {
  if (core->e && (core->d & 0xFFu) == 0) return (core->d & 0xFF00u) | ((dp + i) & 0xFFu);
  return (core->d + dp + i) & 0xFFFFu;
}

// (dp),Y: the pointer from two byte reads in bank 0, then DB with the Y sum wrapping in the bank.
static inline int sc_dp_ind_y(StaticCore* core, uint8_t dp, uint32_t* ea) {
  uint8_t lo, hi;
  if (!bus_read8(core, sc_dp_pointer_byte(core, dp, 0), &lo)) return 0;
  if (!bus_read8(core, sc_dp_pointer_byte(core, dp, 1), &hi)) return 0;
  *ea = uint32_t(core->db) << 16 | ((uint32_t(lo | hi << 8) + core->y) & 0xFFFFu);
  return 1;
}

// [dp],Y: a 24-bit pointer in bank 0, the Y sum carrying into the bank.
static inline int sc_dp_ind_long_y(StaticCore* core, uint8_t dp, uint32_t* ea) {
  uint32_t pointer;
  if (!bus_read24(core, (core->d + dp) & 0xFFFFu, &pointer)) return 0;
  *ea = (pointer + core->y) & 0xFFFFFFu;
  return 1;
}

// After REP and SEP: emulation mode keeps M and X set; an 8-bit index clears both high bytes.
static inline void sc_index_width(StaticCore* core) {
  if (core->e) core->p |= kFlagM | kFlagX;
  if (core->e || (core->p & kFlagX)) {
    core->x &= 0xFFu;
    core->y &= 0xFFu;
  }
}

// XCE: E and the carry swap; entering emulation sets M and X, clears the index high bytes and
// keeps the stack in page 1.
static inline void sc_xce(StaticCore* core) {
  const uint8_t e = core->e;
  core->e = uint8_t(cpu_flag_test(core, kFlagC) ? 1 : 0);
  cpu_set_flags(core, kFlagC, e != 0);
  if (core->e) {
    core->p |= kFlagM | kFlagX;
    core->x &= 0xFFu;
    core->y &= 0xFFu;
    core->s = uint16_t(0x0100u | (core->s & 0xFFu));
  }
}
