// The S-SMP's I/O page $F0-$FF, its three timers and its link to the instance's S-DSP.
//
// Every routine exists once per audio instance (game, player, vx2, vx3), named with the
// instance word, and works on that instance's own port latches, S-DSP and hooks.
#pragma once
#include <cstdint>

#include "audio/smp_state.h"

#define SMP_LINK_ROUTINES(W)                                                    \
  uint8_t smp_io_read_##W(SmpState* state, uint16_t address);                   \
  void smp_io_write_##W(SmpState* state, uint16_t address, uint8_t value);      \
  void smp_timers_tick_##W(SmpState* state);                                    \
  void smp_timers_advance_##W(SmpState* state, uint32_t cycles);                \
  void sdsp_sync_reset_##W(SdspSyncBlock* block);                               \
  void sdsp_catch_up_##W(SdspSyncBlock* block);                                 \
  uint8_t sdsp_read_synced_##W(SdspSyncBlock* block, uint8_t reg);              \
  void sdsp_write_synced_##W(SdspSyncBlock* block, uint8_t reg, uint8_t value); \
  void smp_aot_port_hook_##W(uint32_t direction, uint32_t port, uint8_t value); \
  void smp_aot_dsp_write_hook_##W(uint8_t reg, uint8_t value);                  \
  void smp_aot_latch_dsp_error_##W(int code, uint8_t step);

SMP_LINK_ROUTINES(game)
SMP_LINK_ROUTINES(player)
SMP_LINK_ROUTINES(vx2)
SMP_LINK_ROUTINES(vx3)
#undef SMP_LINK_ROUTINES

// Power-on state of the S-SMP: audio RAM zeroed and all known, PC $FFC0, boot program visible.
void smp_reset(SmpState* state);
