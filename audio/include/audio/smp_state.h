// SmpState: the S-SMP state of one audio instance (3,208 bytes, a snapshot image), its three
// timers, and the block that ties the instance's S-DSP to the S-SMP's cycles.
#pragma once
#include <cstddef>
#include <cstdint>

#include "audio/sdsp.h"

// 5 bytes: one timer.
struct SmpTimer {
  uint8_t enabled;    // 0 0 or 1
  uint8_t target;     // 1 0 stands for 256
  uint8_t prescaler;  // 2 cycles since the last tick: 0-127 (timers 0, 1), 0-15 (timer 2)
  uint8_t counter;    // 3 ticks since the last output step
  uint8_t output;     // 4 4-bit count read through $FD-$FF
};
static_assert(sizeof(SmpTimer) == 5);
// Every field with its offset (the list the layout checks and the snapshot fuzz targets share).
#define SMP_TIMER_FIELDS(X) X(enabled, 0) X(target, 1) X(prescaler, 2) X(counter, 3) X(output, 4)
#define TIMER_AT(field, offset) static_assert(offsetof(SmpTimer, field) == (offset), #field);
SMP_TIMER_FIELDS(TIMER_AT)
#undef TIMER_AT

// 3,208 bytes, little-endian.
struct SmpState {
  uint32_t reserved0;             // 0x00
  int32_t cycle_budget;           // 0x04 runs while negative; every cycle adds 1
  uint8_t* aram;                  // 0x08 64 KiB audio RAM
  uint8_t* known_bytes;           // 0x10 bit (a & 7) of byte a >> 3: byte a known
  uint32_t opcode;                // 0x18 instruction under way
  uint32_t stage;                 // 0x1C stages of a staged instruction begun; 0 between
  uint64_t fetched_instructions;  // 0x20
  uint64_t proved_instructions;   // 0x28
  uint32_t failed;                // 0x30 failure latch
  uint16_t fail_pc;               // 0x34
  uint8_t pad36[2];               // 0x36
  uint32_t fail_kind;             // 0x38 1-5
  uint8_t fail_expected;          // 0x3C
  uint8_t fail_actual;            // 0x3D
  uint16_t scratch[5];            // 0x3E operands and intermediates of a staged instruction
  uint8_t scratch_bit;            // 0x48 bit number of a MOV1 operand
  uint8_t pad49;                  // 0x49
  uint16_t pc;                    // 0x4A
  uint8_t sp;                     // 0x4C stack in page 1
  uint8_t pad4d;                  // 0x4D
  uint8_t a;                      // 0x4E
  uint8_t y;                      // 0x4F
  uint8_t x;                      // 0x50
  uint8_t flag_n;                 // 0x51
  uint8_t flag_v;                 // 0x52
  uint8_t flag_p;                 // 0x53 direct page $01xx when set
  uint8_t flag_b;                 // 0x54
  uint8_t flag_h;                 // 0x55
  uint8_t flag_i;                 // 0x56
  uint8_t flag_z;                 // 0x57
  uint8_t flag_c;                 // 0x58
  uint8_t pad59[3];               // 0x59
  uint8_t ipl_visible;            // 0x5C boot program answers $FFC0-$FFFF
  uint8_t pad5d[3];               // 0x5D
  uint32_t dsp_address;           // 0x60 $F2 as written
  uint32_t aux_f8;                // 0x64
  uint32_t aux_f9;                // 0x68
  SmpTimer timers[3];             // 0x6C
  uint8_t reserved7b[3085];       // 0x7B
};
static_assert(sizeof(SmpState) == 3208);
// Every field with its offset (the list the layout checks and the snapshot fuzz targets share).
#define SMP_STATE_FIELDS(X) \
  X(cycle_budget, 0x04) X(aram, 0x08) X(known_bytes, 0x10) X(opcode, 0x18) X(stage, 0x1C) \
  X(fetched_instructions, 0x20) X(proved_instructions, 0x28) X(failed, 0x30) X(fail_pc, 0x34) X(fail_kind, 0x38) \
  X(fail_expected, 0x3C) X(fail_actual, 0x3D) X(scratch, 0x3E) X(scratch_bit, 0x48) X(pc, 0x4A) X(sp, 0x4C) \
  X(a, 0x4E) X(y, 0x4F) X(x, 0x50) X(flag_n, 0x51) X(flag_v, 0x52) X(flag_p, 0x53) X(flag_b, 0x54) \
  X(flag_h, 0x55) X(flag_i, 0x56) X(flag_z, 0x57) X(flag_c, 0x58) X(ipl_visible, 0x5C) X(dsp_address, 0x60) \
  X(aux_f8, 0x64) X(aux_f9, 0x68) X(timers, 0x6C) X(reserved7b, 0x7B)
#define SMP_AT(field, offset) static_assert(offsetof(SmpState, field) == (offset), #field);
SMP_STATE_FIELDS(SMP_AT)
#undef SMP_AT

// One per instance: the S-DSP and the steps it is owed, one per S-SMP cycle.
struct SdspSyncBlock {
  uint32_t spare;         // carried in snapshots only
  int32_t pending_steps;
  SdspState dsp;
};
static_assert(offsetof(SdspSyncBlock, pending_steps) == 4 && offsetof(SdspSyncBlock, dsp) == 8);
