// Audio instances: routines compiled once per instance, named by the instance word
// (game, player, vx2, vx3), each working on its own process-wide singleton.
#pragma once
#include <cstdint>

// Diagnostic record of one instance, filled by smp_aot_get_status_*.
struct ApuInstanceStatus {
  uint64_t last_master_clock;
  uint64_t smp_cycles_owed;        // since acquire or reset
  uint64_t fetched_instructions;
  uint64_t proved_instructions;
  uint64_t frames_produced;        // main S-DSP output counters
  uint64_t known_frames;
  uint64_t unknown_frames;
  uint64_t output_hash;
  uint64_t ring_full_events;
  uint64_t queued_frames;          // waiting in the S-DSP output ring
  uint16_t pc;
  uint8_t a;
  uint8_t x;
  uint8_t y;
  uint8_t sp;
  uint8_t psw;                     // N V P B H I Z C from bit 7 to bit 0
  uint16_t failure_pc;
  uint8_t failure_byte1;           // fail_expected
  uint8_t failure_byte2;           // fail_actual
  uint8_t status_valid;            // 1
  uint8_t smp_failed;
  uint8_t failure_kind;
  uint8_t ipl_rom_hidden;
  uint32_t refused_code_writes;
  uint64_t dormant_counter1;
  uint64_t dormant_hash1;
  uint64_t dormant_counter2;
  uint64_t dormant_hash2;
  uint8_t dsp_error_latched;
  uint8_t dsp_error_code;
  uint8_t dsp_error_step;
  uint8_t sdsp_step;               // 0-31
  uint8_t timer_enables;           // bit n = timer n enabled
  uint8_t timer_targets[3];
  uint8_t timer_prescalers[3];
  uint8_t timer_counters[3];
  uint8_t timer_outputs[3];
  uint32_t clock_numerator;        // 15664
  uint32_t clock_denominator;      // 328125
  uint32_t remainder;
  uint32_t largest_step;
  uint32_t first_step;
  uint32_t largest_step_after_first;
  int32_t cycle_budget;
  uint64_t smp_cycles_run;
  uint64_t synchronisations;
  uint64_t sync_trace_hash;
  uint64_t port_accesses;
  uint64_t port_trace_hash;
};

// 0 without an output or while the game instance is not claimed; else fills `out`, 1.
int smp_aot_get_status_game(ApuInstanceStatus* out);
