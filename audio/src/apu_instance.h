// ApuInstance: one audio instance's record. Four exist in static storage, one per compiled
// copy of instance.inc; apu_instance_game() and its copies hand them to the audio code's own
// routines and tests.
#pragma once
#include <cstdint>

#include "audio/smp_state.h"

typedef void (*ApuOnInstruction)(void* user, uint16_t pc, uint8_t opcode);
typedef int (*ApuOnAramWrite)(void* user, uint16_t pc, uint16_t address, uint8_t value);
typedef void (*ApuOnDspWrite)(void* user, uint16_t pc, uint8_t reg, uint8_t value);
typedef void (*ApuOnPortAccess)(void* user, uint16_t pc, uint32_t direction, uint32_t port, uint8_t value);

struct ApuCallbacks {
  ApuOnInstruction smp_aot_on_instruction;
  ApuOnAramWrite smp_aot_on_aram_write;
  ApuOnDspWrite smp_aot_on_dsp_write;
  ApuOnPortAccess smp_aot_on_port_access;
  void* user;
};

struct ApuInstance {
  uint32_t acquired;
  SmpState smp;
  uint8_t aram[65536];
  uint8_t known[8192];
  SdspSyncBlock sync;
  uint8_t port_in[4];  // CPU-to-APU latches, read at $F4-$F7
  uint8_t dsp_error_set;
  uint8_t dsp_error_code;  // low byte
  uint8_t dsp_error_step;
  uint8_t driver_running;
  uint16_t noted_pc;
  ApuCallbacks callbacks;
};

ApuInstance* apu_instance_game();
ApuInstance* apu_instance_player();
ApuInstance* apu_instance_vx2();
ApuInstance* apu_instance_vx3();
