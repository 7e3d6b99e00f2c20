// APU port bridge: the one road from a running StaticCore to the game's audio instance.
//
// Every routine takes the core first; a null core returns 0 (or does nothing) without a report.
// Failures set the core's audio-failed flag and stop the core through core_fail with the text
// "Full Static audio %s failed: %.220s" and the source "STATIC-APU".
#pragma once
#include <cstddef>
#include <cstdint>

struct StaticCore;

// Diagnostic view of the live game audio; the caller zero-fills it before apu_get_status.
struct AudioStatusRecord {
  uint64_t master_clock;           // up to which the game instance has run
  uint64_t smp_cycles;             // S-SMP cycles owed since acquire or reset
  uint64_t fetched_instructions;
  uint64_t proved_instructions;
  uint64_t frames_produced;        // stereo frames of the main S-DSP
  uint64_t known_frames;
  uint64_t unknown_frames;
  uint64_t output_hash;
  uint64_t ring_full_events;
  uint64_t ring_overruns;          // the core's AudioRing overrun counter
  uint64_t synchronisations;
  uint64_t sync_trace_hash;
  uint64_t port_accesses;
  uint64_t port_trace_hash;
  uint64_t dormant_counter1;       // never advanced: 0, or as a loaded snapshot held it
  uint64_t dormant_counter2;       // likewise
  uint16_t smp_pc;
  uint16_t failure_pc;
  uint32_t refused_code_writes;
  uint32_t clock_numerator;        // 15664
  uint32_t clock_denominator;      // 328125
  uint32_t clock_remainder;        // 0..328124
  uint8_t failure_byte1;           // expected opcode, or high address byte of an unknown read
  uint8_t failure_byte2;           // actual byte, or low address byte
  uint8_t smp_failed;
  uint8_t failure_kind;            // 1-5
  uint8_t dsp_error_latched;
  uint8_t sdsp_step;               // 0-31
  uint8_t timer_enables;           // bit n = timer n
  uint8_t status_valid;            // 1
  uint16_t record_version;         // 1
  char backend_name[40];           // "full-static-aot-smp-sdsp"
  char clock_model_name[48];       // "vantorix-ntsc-measured-32040"
};

// Claims the game instance on the first call for a core (later calls reset it), prepares the
// imported-music engines and installs the sample sink. A refused claim returns 0 with the
// instance's text in `message` and no report.
int apu_acquire(StaticCore* core, char* message, size_t capacity);

// Releases the engines and the game instance when this core holds it; otherwise nothing.
void apu_release(StaticCore* core);

// Runs the game instance up to `master_clock` and reads APU port `port` (0-3) into `out`.
int apu_port_read(StaticCore* core, uint64_t master_clock, uint32_t port, uint8_t* out);

// Runs the game instance up to `master_clock` and writes `value` to APU port `port` (0-3).
int apu_port_write(StaticCore* core, uint64_t master_clock, uint32_t port, uint8_t value);

// Once per frame at line 240: catches the instance up, runs the menu cues, sets the volumes.
int apu_frame_sync(StaticCore* core, uint64_t master_clock);

// Sample sink of the game instance (user is the StaticCore): mixes in the selected engine's
// sample and pushes the frame into the core's AudioRing.
void apu_sample_mix(void* user, int16_t left, int16_t right);

// Menu-cue write paths into the overlay S-DSP.
int apu_mod_aram_write(StaticCore* core, uint32_t aram_address, const uint8_t* bytes, uint32_t length);
int apu_mod_dsp_write(StaticCore* core, uint8_t dsp_register, uint8_t value);

// Fills `out` from the game instance; 0 when the core does not hold it.
int apu_get_status(StaticCore* core, AudioStatusRecord* out);

// Reports "Full Static audio <what> failed: <detail>" (an empty detail reads "unspecified
// error"), sets the audio-failed flag; returns core_fail's 0.
int apu_report_failure(StaticCore* core, const char* what, const char* detail);
