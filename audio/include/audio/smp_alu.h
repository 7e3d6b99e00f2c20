// S-SMP routines shared by every interpreter copy: the ALU and the APU-to-CPU port bytes.
#pragma once
#include <cstdint>

#include "audio/smp_state.h"

// a + b + C; sets N V H Z C.
uint8_t smp_adc(SmpState* state, uint8_t a, uint8_t b);
// a - b - (1 - C); H and C set when there is no borrow.
uint8_t smp_sbc(SmpState* state, uint8_t a, uint8_t b);
// 16-bit add and subtract ignoring the incoming carry; H from bit 11, C from bit 15.
uint16_t smp_addw(SmpState* state, uint16_t a, uint16_t b);
uint16_t smp_subw(SmpState* state, uint16_t a, uint16_t b);
// Audio-RAM byte $F4 + (n & 3): what the S-SMP last wrote to APU-to-CPU port n.
uint8_t smp_port_out_read(const SmpState* state, uint32_t n);
