// W65C816 register and flag routines called by generated instruction cases.
//
// None of the register routines checks its record pointer. The stack routines go through the
// bus in bank $00 and return 0 on a bus failure; the arithmetic and flag routines cannot fail.
#pragma once
#include <cstdint>

#include "core/static_core.h"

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

unsigned cpu_a_low(const StaticCore* core);
void cpu_set_a16(StaticCore* core, uint16_t value);
void cpu_set_a8(StaticCore* core, uint8_t value);
void cpu_store16(StaticCore* core, uint16_t* field, uint16_t value);
void cpu_store8(StaticCore* core, uint16_t* field, uint8_t value);
void cpu_set_nz16(StaticCore* core, uint16_t value);
void cpu_set_nz8(StaticCore* core, uint8_t value);
void cpu_set_flags(StaticCore* core, uint8_t mask, int on);
int cpu_flag_test(const StaticCore* core, uint8_t mask);
void cpu_adc16(StaticCore* core, uint16_t operand);
void cpu_adc8(StaticCore* core, uint8_t operand);
void cpu_sbc16(StaticCore* core, uint16_t operand);
void cpu_sbc8(StaticCore* core, uint8_t operand);
void cpu_cmp16(StaticCore* core, uint16_t left, uint16_t right);
void cpu_cmp8(StaticCore* core, uint8_t left, uint8_t right);
ContextKey cpu_context_key(const StaticCore* core);
int cpu_push8(StaticCore* core, uint8_t value);
int cpu_push16(StaticCore* core, uint16_t value);
int cpu_pull8(StaticCore* core, uint8_t* out);
int cpu_pull16(StaticCore* core, uint16_t* out);
int cpu_context_assert(StaticCore* core, uint32_t e, uint32_t m, uint32_t x, uint8_t dbr, uint16_t d,
                       const char* label);
int cpu_context_assert_masked(StaticCore* core, uint32_t e, uint32_t m, uint32_t x, uint8_t dbr, uint16_t d,
                              uint32_t mask, const char* label);
