// ApuInstance: one audio instance's record. Four exist in static storage, one per compiled
// copy of instance.inc; apu_instance_game() and its copies hand them to tests.
#pragma once
#include <cstdint>

#include "audio/smp_aot.h"
#include "audio/smp_proof.h"
#include "audio/smp_state.h"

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
  uint8_t volume_byte;  // vx2, vx3: saved and restored only
  uint8_t dormant_flag;
  ApuPortObserver port_observer;
  ApuSampleSink sink;
  void* sink_user;
  ApuCallbacks callbacks;
  uint64_t last_master_clock;
  uint64_t cycles_owed;
  uint32_t remainder;  // 0..328124
  uint32_t refused_code_writes;
  uint64_t frames_delivered;
  uint64_t synchronisations;
  uint64_t port_accesses;
  uint32_t largest_step;
  uint32_t first_step;
  uint32_t largest_step_after_first;
  uint64_t sync_hash;
  uint64_t port_hash;
  uint64_t dormant_counter1;
  uint64_t dormant_hash1;
  uint64_t dormant_counter2;
  uint64_t dormant_hash2;
  SdspState overlay;  // game and player: the overlay S-DSP on its own audio RAM
  uint8_t overlay_aram[65536];
  uint8_t overlay_known[8192];
};

ApuInstance* apu_instance_game();
ApuInstance* apu_instance_player();
ApuInstance* apu_instance_vx2();
ApuInstance* apu_instance_vx3();

// Runs the instance's S-SMP until its cycle budget is no longer negative or it fails.
void smp_run_game();
void smp_run_player();
void smp_run_vx2();
void smp_run_vx3();

// Test seam: poll loops performed turn by turn (0) or several turns at once (1, the default).
void smp_poll_skip_game(int enabled);
void smp_poll_skip_player(int enabled);
void smp_poll_skip_vx2(int enabled);
void smp_poll_skip_vx3(int enabled);

// Test seam: the proof table the instance runs on (null: its driver's built-in table).
void smp_aot_use_driver_game(const SmpProofTable* table);
void smp_aot_use_driver_player(const SmpProofTable* table);
void smp_aot_use_driver_vx2(const SmpProofTable* table);
void smp_aot_use_driver_vx3(const SmpProofTable* table);
