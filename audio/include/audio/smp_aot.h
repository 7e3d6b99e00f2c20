// Audio instances: routines compiled once per instance, named by the instance word
// (game, player, vx2, vx3), each working on its own process-wide singleton.
#pragma once
#include <cstddef>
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

// Hooks a user may install; the write hook's 0 refuses the write.
typedef void (*ApuOnInstruction)(void* user, uint16_t pc, uint8_t opcode);
typedef int (*ApuOnAramWrite)(void* user, uint16_t noted_pc, uint16_t address, uint8_t value);
typedef void (*ApuOnDspWrite)(void* user, uint16_t noted_pc, uint8_t reg, uint8_t value);
typedef void (*ApuOnPortAccess)(void* user, uint16_t noted_pc, uint32_t direction, uint32_t port, uint8_t value);

struct ApuCallbacks {
  ApuOnInstruction smp_aot_on_instruction;
  ApuOnAramWrite smp_aot_on_aram_write;
  ApuOnDspWrite smp_aot_on_dsp_write;
  ApuOnPortAccess smp_aot_on_port_access;
  void* user;
};

// Called once per S-DSP output frame.
typedef void (*ApuSampleSink)(void* user, int16_t left, int16_t right);
// Called after each CPU-to-APU port write (game and player; nothing installs one).
typedef void (*ApuPortObserver)(uint64_t master_clock, uint32_t port, uint8_t value);

// Routines every instance has. Failures return 0 with a text in `message` (bounded, always
// terminated, empty on success).
#define SMP_AOT_ROUTINES(W)                                                                          \
  int smp_aot_acquire_##W(char* message, size_t capacity);                                          \
  void smp_aot_reset_##W();                                                                          \
  void smp_aot_release_##W();                                                                        \
  int smp_aot_advance_to_##W(uint64_t master_clock, char* message, size_t capacity);                \
  int smp_aot_port_write_##W(uint64_t master_clock, uint32_t port, uint8_t value, char* message,    \
                             size_t capacity);                                                       \
  void smp_aot_set_sample_sink_##W(ApuSampleSink sink, void* user);                                 \
  int smp_aot_failure_text_##W(char* message, size_t capacity);                                     \
  int smp_aot_snapshot_capture_##W(uint8_t* buffer, size_t capacity);                               \
  int smp_aot_snapshot_restore_##W(const uint8_t* data, size_t size, char* message, size_t capacity); \
  int smp_aot_snapshot_values_valid_##W(const uint8_t* data, size_t size);                            \
  void smp_aot_pc_hook_##W(uint16_t pc, uint8_t opcode);                                             \
  int smp_aot_aram_write_hook_##W(uint16_t address, uint8_t value);

SMP_AOT_ROUTINES(game)
SMP_AOT_ROUTINES(player)
SMP_AOT_ROUTINES(vx2)
SMP_AOT_ROUTINES(vx3)
#undef SMP_AOT_ROUTINES

// smp_aot_snapshot_values_valid_*: 1 when the restore would take `data` (its size, header and
// sizes those of the instance's version, every value in the range a running instance keeps it
// in, a staged instruction at a start of the instance's proof table); nothing is changed.

// Game: the master clock up to which the instance has run.
uint64_t smp_aot_master_clock_game();

// Game, vx2 and vx3: runs to the master clock and reads APU-to-CPU port `port` (0-3).
uint8_t smp_aot_port_read_game(uint64_t master_clock, uint32_t port, int* ok, char* message, size_t capacity);
uint8_t smp_aot_port_read_vx2(uint64_t master_clock, uint32_t port, int* ok, char* message, size_t capacity);
uint8_t smp_aot_port_read_vx3(uint64_t master_clock, uint32_t port, int* ok, char* message, size_t capacity);

// Game, vx2 and vx3: the hook table (null clears it).
void smp_aot_set_callbacks_game(const ApuCallbacks* table);
void smp_aot_set_callbacks_vx2(const ApuCallbacks* table);
void smp_aot_set_callbacks_vx3(const ApuCallbacks* table);

// 0 without an output or while the instance is not claimed; else fills `out`, 1.
int smp_aot_get_status_game(ApuInstanceStatus* out);
int smp_aot_get_status_vx2(ApuInstanceStatus* out);
int smp_aot_get_status_vx3(ApuInstanceStatus* out);

// Master volume percent of the main S-DSP. Game and player: ignored (0) unless claimed, over
// 100 taken as 100. vx2, vx3: over 100 refused (0).
int smp_aot_set_volume_game(uint32_t percent);
int smp_aot_set_volume_player(uint32_t percent);
int smp_aot_set_volume_vx2(uint32_t percent);
int smp_aot_set_volume_vx3(uint32_t percent);
// Voices of the game's S-DSP exempt from the volume percent (when claimed).
void smp_aot_set_volume_exempt_mask_game(uint8_t mask);

// Game and player: the port-write observer.
void smp_aot_set_port_observer_game(ApuPortObserver observer);
void smp_aot_set_port_observer_player(ApuPortObserver observer);

// vx2, vx3: start the driver from a whole 65,536-byte audio-RAM image with the S-DSP at
// step `phase` (0-31).
int smp_aot_load_aram_image_vx2(const uint8_t* image, size_t size, uint32_t phase);
int smp_aot_load_aram_image_vx3(const uint8_t* image, size_t size, uint32_t phase);

// Game: the overlay S-DSP that plays voice 7 on its own audio RAM for the menu cues.
void smp_aot_overlay_prepare_game();
int smp_aot_overlay_aram_write_game(uint32_t address, const uint8_t* bytes, uint32_t length);
int smp_aot_overlay_dsp_write_game(uint32_t reg, uint8_t value);
int smp_aot_overlay_endx_read_game(uint8_t* out);

// AudioSnapshot sizes: version 9 (game, player, with the overlay) and version 4 (vx2, vx3).
size_t smp_aot_snapshot_size_v9();
size_t smp_aot_snapshot_size_v4();

// True when the state is present and the S-DSP address is below $80.
int smp_dsp_address_writable(uint32_t address, const struct SmpState* state);
