// CPU I/O block $4200-$43FF: interrupt and timer enables, multiply/divide, status registers,
// auto-joypad registers, and the eight DMA channels. Also the VMAIN address translation.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// Answers one register of $4200-$43FF; 0 for a null record or pointer or an address outside.
int cpu_io_read(StaticCore* core, uint16_t address, uint8_t* out);
// Stores and applies one register; MDMAEN runs its channels at once. 0 on a failed DMA.
int cpu_io_write(StaticCore* core, uint16_t address, uint8_t value);
// Runs general-purpose DMA channel 0-7 from its registers.
int dma_run_channel(StaticCore* core, uint32_t channel);
// vram_address translated by vram_remap_mode.
uint16_t vram_remap_address(const StaticCore* core);
// joypad_words[index] = word & $FFF0; 0 for a null record or an index above 1.
int cpu_io_set_joypad(StaticCore* core, uint32_t index, uint16_t word);
