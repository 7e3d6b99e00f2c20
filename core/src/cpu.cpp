/*
 * Moves bytes between the CPU and its stack over the routed bus, and checks that the CPU's mode
 * and bank registers match what generated code expects. S points at the next free byte, so a push
 * writes and then lowers S, while a pull raises S and then reads. Word routines are two byte
 * steps, and the first failure ends them.
 */
#include "core/cpu.h"

#include <cstdio>

#include "core/bus.h"
#include "core/failure.h"

namespace {

// Emulation mode keeps the stack in page 1, so one below $0100 is $01FF; native mode wraps over 16
// bits, from $0000 to $FFFF.
uint16_t stack_step(const StaticCore* core, int delta) {
  const uint16_t s = static_cast<uint16_t>(core->s + delta);
  return core->e ? static_cast<uint16_t>(0x0100 | (s & 0xFF)) : s;
}

uint16_t stack_address(const StaticCore* core) {
  return core->e ? static_cast<uint16_t>(0x0100 | (core->s & 0xFF)) : core->s;
}

// Emulation mode counts M and X as 1 whatever P holds. A register that is not checked is shown
// with "any/" in the message.
int context_check(StaticCore* core, uint32_t e, uint32_t m, uint32_t x, uint8_t dbr, uint16_t d, int check_db,
                  int check_d, const char* label) {
  const uint32_t cur_m = core->e ? 1u : (core->p & kFlagM) ? 1u : 0u;
  const uint32_t cur_x = core->e ? 1u : (core->p & kFlagX) ? 1u : 0u;
  const bool match = core->e == e && cur_m == m && cur_x == x && (!check_db || core->db == dbr) &&
                     (!check_d || core->d == d);
  if (match) return 1;
  char text[224];
  std::snprintf(text, sizeof text,
                "Generated context mismatch at %s: expected E%uM%uX%u DBR=%s%02X D=%s%04X, got E%uM%uX%u DBR=%02X "
                "D=%04X.",
                label ? label : "unknown", e, m, x, check_db ? "" : "any/", unsigned(dbr), check_d ? "" : "any/",
                unsigned(d), unsigned(core->e), cur_m, cur_x, unsigned(core->db), unsigned(core->d));
  return core_fail(core, text, label);
}

}  // namespace

int cpu_push8_routed(StaticCore* core, uint8_t value) {
  // A failure recorded during the access (by an event hook, say) is a failure too.
  if (!bus_write8_routed(core, stack_address(core), value) || core->failed) return 0;
  core->s = stack_step(core, -1);
  return 1;
}

// High byte first, so the word lies in memory low byte first. If the second push fails, S has
// already moved by one.
int cpu_push16_routed(StaticCore* core, uint16_t value) {
  return cpu_push8_routed(core, static_cast<uint8_t>(value >> 8)) &&
         cpu_push8_routed(core, static_cast<uint8_t>(value));
}

// S stays raised even when the read fails, but `*out` is then left unwritten.
int cpu_pull8_routed(StaticCore* core, uint8_t* out) {
  core->s = stack_step(core, 1);
  uint8_t value = 0;
  if (!bus_read8_routed(core, core->s, &value) || core->failed) return 0;
  *out = value;
  return 1;
}

int cpu_pull16_routed(StaticCore* core, uint16_t* out) {
  uint8_t low = 0;
  uint8_t high = 0;
  if (!cpu_pull8_routed(core, &low) || !cpu_pull8_routed(core, &high)) return 0;
  *out = static_cast<uint16_t>(high << 8 | low);
  return 1;
}

// -1 marks failure, as it lies outside the byte range.
int32_t cpu_pull8_value(StaticCore* core) {
  uint8_t value = 0;
  return cpu_pull8_routed(core, &value) ? value : -1;
}

int32_t cpu_pull16_value(StaticCore* core) {
  uint16_t value = 0;
  return cpu_pull16_routed(core, &value) ? value : -1;
}

int cpu_context_assert(StaticCore* core, uint32_t e, uint32_t m, uint32_t x, uint8_t dbr, uint16_t d,
                       const char* label) {
  return context_check(core, e, m, x, dbr, d, 1, 1, label);
}

int cpu_context_assert_masked(StaticCore* core, uint32_t e, uint32_t m, uint32_t x, uint8_t dbr, uint16_t d,
                              uint32_t mask, const char* label) {
  // Bit 0 of the mask checks DB and bit 1 checks D; E, M and X are compared whatever the mask.
  return context_check(core, e, m, x, dbr, d, mask & 1, mask & 2, label);
}
