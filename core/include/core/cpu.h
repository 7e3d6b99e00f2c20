// W65C816 register and flag routines called by generated instruction cases.
//
// None of the register routines checks its record pointer. The small register, flag and
// arithmetic routines are inline here (generated code calls them for nearly every
// instruction); so are the stack routines' native-mode work-RAM paths. The general stack
// routines and the context assertions are in src/cpu.cpp.
// The stack routines go through the bus in bank $00 and return 0 on a bus failure; the
// arithmetic and flag routines cannot fail. Decimal mode is not modelled: ADC and SBC are
// always binary.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/bus.h"
#include "core/static_core.h"
#include "edition/game_ram.h"

// E<<27 | M<<26 | X<<25 | PB<<16 | PC (M and X read as 1 in emulation mode).
typedef uint32_t ContextKey;

// P bits.
constexpr uint8_t kFlagC = 0x01;
constexpr uint8_t kFlagZ = 0x02;
constexpr uint8_t kFlagI = 0x04;
constexpr uint8_t kFlagD = 0x08;
constexpr uint8_t kFlagX = 0x10;
constexpr uint8_t kFlagM = 0x20;
constexpr uint8_t kFlagV = 0x40;
constexpr uint8_t kFlagN = 0x80;

// Low byte of A.
inline unsigned cpu_a_low(const StaticCore* core) { return core->a & 0xFFu; }

// A = value; no flags.
inline void cpu_set_a16(StaticCore* core, uint16_t value) { core->a = value; }

// Low byte of A = value, the high byte (B) kept; no flags.
inline void cpu_set_a8(StaticCore* core, uint8_t value) {
  core->a = static_cast<uint16_t>((core->a & 0xFF00u) | value);
}

// Stores into a 16-bit register field; the record is not used.
inline void cpu_store16(StaticCore*, uint16_t* field, uint16_t value) { *field = value; }

// Stores a byte zero-extended (8-bit index loads).
inline void cpu_store8(StaticCore*, uint16_t* field, uint8_t value) { *field = value; }

// Clears N and Z, then sets Z for 0, else N from bit 15.
inline void cpu_set_nz16(StaticCore* core, uint16_t value) {
  uint8_t p = core->p & static_cast<uint8_t>(~(kFlagN | kFlagZ));
  if (value == 0) p |= kFlagZ;
  else if (value & 0x8000u) p |= kFlagN;
  core->p = p;
}

// Clears N and Z, then sets Z for 0, else N from bit 7.
inline void cpu_set_nz8(StaticCore* core, uint8_t value) {
  uint8_t p = core->p & static_cast<uint8_t>(~(kFlagN | kFlagZ));
  if (value == 0) p |= kFlagZ;
  else if (value & 0x80u) p |= kFlagN;
  core->p = p;
}

// Sets (on non-zero) or clears the P bits of `mask`.
inline void cpu_set_flags(StaticCore* core, uint8_t mask, int on) {
  core->p = on ? static_cast<uint8_t>(core->p | mask) : static_cast<uint8_t>(core->p & ~mask);
}

// 1 when any bit of `mask` is set in P.
inline int cpu_flag_test(const StaticCore* core, uint8_t mask) { return (core->p & mask) ? 1 : 0; }

namespace cpu_detail {
inline void set_cv(StaticCore* core, int carry, int overflow) {
  uint8_t p = core->p & static_cast<uint8_t>(~(kFlagC | kFlagV));
  if (carry) p |= kFlagC;
  if (overflow) p |= kFlagV;
  core->p = p;
}
}  // namespace cpu_detail

// A = A + C + operand; C, V, N, Z.
inline void cpu_adc16(StaticCore* core, uint16_t operand) {
  const uint32_t a = core->a;
  const uint32_t sum = a + (core->p & kFlagC) + operand;
  const uint32_t result = sum & 0xFFFFu;
  core->a = static_cast<uint16_t>(result);
  cpu_detail::set_cv(core, sum > 0xFFFFu, (~(a ^ operand) & (a ^ result) & 0x8000u) != 0);
  cpu_set_nz16(core, static_cast<uint16_t>(result));
}

// Low byte of A = low byte + C + operand, the high byte kept; C, V, N, Z of the byte.
inline void cpu_adc8(StaticCore* core, uint8_t operand) {
  const uint32_t a = core->a & 0xFFu;
  const uint32_t sum = a + (core->p & kFlagC) + operand;
  const uint32_t result = sum & 0xFFu;
  cpu_set_a8(core, static_cast<uint8_t>(result));
  cpu_detail::set_cv(core, sum > 0xFFu, (~(a ^ operand) & (a ^ result) & 0x80u) != 0);
  cpu_set_nz8(core, static_cast<uint8_t>(result));
}

// A = A - (1 - C) - operand; C = no borrow, V, N, Z.
inline void cpu_sbc16(StaticCore* core, uint16_t operand) {
  const int32_t a = core->a;
  const int32_t diff = a - (1 - (core->p & kFlagC)) - static_cast<int32_t>(operand);
  const uint32_t result = static_cast<uint32_t>(diff) & 0xFFFFu;
  core->a = static_cast<uint16_t>(result);
  cpu_detail::set_cv(core, diff >= 0, ((static_cast<uint32_t>(a) ^ operand) & (static_cast<uint32_t>(a) ^ result) & 0x8000u) != 0);
  cpu_set_nz16(core, static_cast<uint16_t>(result));
}

// Low byte of A minus borrow and operand, the high byte kept.
inline void cpu_sbc8(StaticCore* core, uint8_t operand) {
  const int32_t a = core->a & 0xFF;
  const int32_t diff = a - (1 - (core->p & kFlagC)) - static_cast<int32_t>(operand);
  const uint32_t result = static_cast<uint32_t>(diff) & 0xFFu;
  cpu_set_a8(core, static_cast<uint8_t>(result));
  cpu_detail::set_cv(core, diff >= 0, ((static_cast<uint32_t>(a) ^ operand) & (static_cast<uint32_t>(a) ^ result) & 0x80u) != 0);
  cpu_set_nz8(core, static_cast<uint8_t>(result));
}

// Flags of left - right: C when left >= right, Z when equal, else N from the difference; V kept.
inline void cpu_cmp16(StaticCore* core, uint16_t left, uint16_t right) {
  cpu_set_flags(core, kFlagC, left >= right);
  cpu_set_nz16(core, static_cast<uint16_t>(left - right));
}

inline void cpu_cmp8(StaticCore* core, uint8_t left, uint8_t right) {
  cpu_set_flags(core, kFlagC, left >= right);
  cpu_set_nz8(core, static_cast<uint8_t>(left - right));
}

// The key of the current state.
inline ContextKey cpu_context_key(const StaticCore* core) {
  const uint32_t bank_pc = (uint32_t(core->pb) << 16) | core->pc;
  static_assert(kFlagM << 21 == 1u << 26 && kFlagX << 21 == 1u << 25);
  return (core->e ? 0x0E000000u : uint32_t(core->p & (kFlagM | kFlagX)) << 21) | bank_pc;
}

// Stack in bank $00 (page 1 in emulation mode); 0 on a bus failure or a failure recorded
// during the access. A word goes high byte first at S, low byte at S-1; a pull takes the low
// byte from S+1 first. Every access through the bus.
int cpu_push8_routed(StaticCore* core, uint8_t value);
int cpu_push16_routed(StaticCore* core, uint16_t value);
int cpu_pull8_routed(StaticCore* core, uint8_t* out);
int cpu_pull16_routed(StaticCore* core, uint16_t* out);
// The routed pulls' value, or -1 where they answer 0.
int32_t cpu_pull8_value(StaticCore* core);
int32_t cpu_pull16_value(StaticCore* core);

namespace cpu_detail {
// 1 when a native-mode stack access may go straight to work RAM: no failure recorded, a quiet
// bus and E clear.
inline int stack_quiet(const StaticCore* core) { return !core->e && !core->failed && bus_quiet(core); }
}  // namespace cpu_detail

// The same routines, inline where every byte lies in work RAM outside the player-count word
// (game_ram::kPlayers) in native mode on a quiet bus: the bytes, counts, mdr and S of the routed
// accesses.
inline int cpu_push8(StaticCore* core, uint8_t value) {
  const uint16_t s = core->s;
  if (s >= 0x2000 || (s & ~1u) == game_ram::kPlayers || !cpu_detail::stack_quiet(core))
    return cpu_push8_routed(core, value);
  ++core->bus_write_count;
  core->wram[s] = value;
  core->mdr = value;
  core->s = uint16_t(s - 1);
  return 1;
}

inline int cpu_push16(StaticCore* core, uint16_t value) {
  const uint16_t low = uint16_t(core->s - 1);
  if (low >= 0x1FFF || uint16_t(low - (game_ram::kPlayers - 1)) <= 2 || !cpu_detail::stack_quiet(core))
    return cpu_push16_routed(core, value);
  core->bus_write_count += 2;
  std::memcpy(&core->wram[low], &value, sizeof value);  // little-endian, as the record is
  core->mdr = uint8_t(value);
  core->s = uint16_t(low - 1);
  return 1;
}

inline int cpu_pull8(StaticCore* core, uint8_t* out) {
  const uint16_t s = uint16_t(core->s + 1);
  if (s < 0x2000 && cpu_detail::stack_quiet(core)) {
    ++core->bus_read_count;
    const uint8_t value = core->wram[s];
    core->mdr = value;
    core->s = s;
    *out = value;
    return 1;
  }
  const int32_t value = cpu_pull8_value(core);
  if (value < 0) return 0;
  *out = uint8_t(value);
  return 1;
}

inline int cpu_pull16(StaticCore* core, uint16_t* out) {
  const uint16_t low = uint16_t(core->s + 1);
  if (low < 0x1FFF && cpu_detail::stack_quiet(core)) {
    core->bus_read_count += 2;
    uint16_t value;
    std::memcpy(&value, &core->wram[low], sizeof value);  // little-endian, as the record is
    core->mdr = uint8_t(value >> 8);
    core->s = uint16_t(low + 1);
    *out = value;
    return 1;
  }
  const int32_t value = cpu_pull16_value(core);
  if (value < 0) return 0;
  *out = uint16_t(value);
  return 1;
}

// Checks E, M, X, DB and D against the compiled context; a mismatch fails the core with the
// label as its location.
int cpu_context_assert(StaticCore* core, uint32_t e, uint32_t m, uint32_t x, uint8_t dbr, uint16_t d,
                       const char* label);
// The same, with DB checked only under mask bit 0 and D only under mask bit 1.
int cpu_context_assert_masked(StaticCore* core, uint32_t e, uint32_t m, uint32_t x, uint8_t dbr, uint16_t d,
                              uint32_t mask, const char* label);
