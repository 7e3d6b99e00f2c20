// S-DSP model: eight BRR voices with Gaussian interpolation, ADSR/GAIN envelopes, noise and
// pitch modulation, the eight-tap FIR echo with its buffer in audio RAM, and the 8,192-frame
// output ring. One step is one S-SMP cycle; 32 steps make one 32,040 Hz stereo frame.
//
// sdsp.cpp holds the registers, the voice clocks and the 32-step schedule; sdsp_echo_steps.h
// the echo path, output mixing and the ring's steps; sdsp_echo.cpp draining and the overlay.
// Both records are snapshot images and are laid out byte for byte (little-endian, offsets
// asserted below).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kSdspNoState = 5200;        // no state, or no output for a read
constexpr int kSdspUnwrittenRead = 5201;  // read of a register never marked written
constexpr int kSdspUnknownByte = 5202;    // a sound needs an unknown audio-RAM byte
constexpr int kSdspRingFull = 5203;       // output ring already full at step 27
constexpr int kSdspBadStep = 5204;        // step outside 0-31, or overlay without a frame

constexpr uint32_t kSdspRingFrames = 8192;
constexpr uint64_t kSdspHashBasis = 0xCBF29CE484222325ull;

// Register numbers (voice registers are $x0-$x9 for voice x).
enum : uint8_t {
  kDspVolL = 0x0, kDspVolR = 0x1, kDspPitchL = 0x2, kDspPitchH = 0x3, kDspSrcn = 0x4,
  kDspAdsr1 = 0x5, kDspAdsr2 = 0x6, kDspGain = 0x7, kDspEnvx = 0x8, kDspOutx = 0x9,
  kDspMvolL = 0x0C, kDspMvolR = 0x1C, kDspEvolL = 0x2C, kDspEvolR = 0x3C, kDspKon = 0x4C,
  kDspKof = 0x5C, kDspFlg = 0x6C, kDspEndx = 0x7C, kDspEfb = 0x0D, kDspPmon = 0x2D,
  kDspNon = 0x3D, kDspEon = 0x4D, kDspDir = 0x5D, kDspEsa = 0x6D, kDspEdl = 0x7D,
  kDspFir0 = 0x0F,  // C0 at $0F ... C7 at $7F
};

// 56 bytes: one voice.
struct SdspVoice {
  int32_t envelope;         // 0  0-2047
  int32_t hidden_envelope;  // 4  last computed value before the rate gate
  int32_t interp_pos;       // 8  bits 12-14 sample step, bits 4-11 Gaussian index
  uint16_t brr_address;     // 12 block address
  uint16_t brr_offset;      // 14 next data byte in the block: 1, 3, 5, 7
  uint8_t env_mode;         // 16 0 release, 1 attack, 2 decay, 3 sustain
  uint8_t kon_delay;        // 17 5 down to 0
  uint8_t envx;             // 18 envelope >> 4
  uint8_t ring_pos;         // 19 0, 4 or 8: where the next decoded group goes
  int16_t ring[12];         // 20 decoded samples, each stored doubled
  int16_t last_output;      // 44
  uint8_t started;          // 46 keyed on at least once since reset
  uint8_t pad47;            // 47
  uint64_t groups_decoded;  // 48
};
static_assert(sizeof(SdspVoice) == 56);
// Every field with its offset (the list the layout checks and the snapshot fuzz targets share).
#define SDSP_VOICE_FIELDS(X)                                                                                 \
  X(envelope, 0) X(hidden_envelope, 4) X(interp_pos, 8) X(brr_address, 12) X(brr_offset, 14) X(env_mode, 16) \
  X(kon_delay, 17) X(envx, 18) X(ring_pos, 19) X(ring, 20) X(last_output, 44) X(started, 46)                \
  X(groups_decoded, 48)
#define VOICE_AT(field, offset) static_assert(offsetof(SdspVoice, field) == (offset), #field);
SDSP_VOICE_FIELDS(VOICE_AT)
#undef VOICE_AT

constexpr uint8_t kEnvRelease = 0, kEnvAttack = 1, kEnvDecay = 2, kEnvSustain = 3;

// Echo flag bits (offset 811).
constexpr uint8_t kEchoWritesEnabled = 0x01;
constexpr uint8_t kEchoOutKnownL = 0x10, kEchoOutKnownR = 0x20;
constexpr uint8_t kEchoInKnownL = 0x40, kEchoInKnownR = 0x80;

// 41,936 bytes: one S-DSP. Gaps are zero padding; the three pointers are 0 in a snapshot.
struct SdspState {
  uint8_t* aram;                    // 0     65,536 bytes
  uint8_t* known;                   // 8     bit (a & 7) of byte a >> 3: audio-RAM byte a known
  uint8_t regs[128];                // 16    register file $00-$7F
  uint8_t reg_written[16];          // 144   bit (r & 7) of byte r >> 3
  SdspVoice voices[9];              // 160   voice 7 lives in the ninth while an overlay is attached
  SdspState* overlay;               // 664
  uint8_t overlay_attached;         // 672
  uint8_t is_overlay;               // 673
  uint16_t master_volume;           // 674   0..32768 (32768 = 100 percent); reset 32768
  uint8_t exempt_mask;              // 676   voices exempt from the master volume percent
  uint8_t pad677[3];                // 677
  int32_t exempt_out[2];            // 680   left, right
  uint8_t step;                     // 688   0-31
  uint8_t pad689;                   // 689
  uint16_t counter;                 // 690   30719 down to 0
  uint16_t noise;                   // 692   15 bits; reset $4000
  uint8_t outx_buf;                 // 694
  uint8_t envx_buf;                 // 695
  uint8_t endx_buf;                 // 696
  uint8_t pad697[3];                // 697
  int32_t voice_out;                // 700   output of the voice last computed
  int32_t main_out[2];              // 704
  uint8_t main_known[2];            // 712
  uint16_t pitch;                   // 714   pitch latch
  uint16_t dir_entry;               // 716   directory entry address
  uint16_t next_brr;                // 718   next BRR address, read from the directory
  uint8_t next_brr_known;           // 720
  uint8_t dir_latch;                // 721
  uint8_t non_latch;                // 722
  uint8_t pmon_latch;               // 723
  uint8_t kon_latch;                // 724
  uint8_t new_kon;                  // 725   last value written to KON
  uint8_t kof_latch;                // 726
  uint8_t every_other;              // 727   every-other-sample flag; reset 1
  uint8_t srcn_latch;               // 728
  uint8_t brr_header;               // 729
  uint8_t brr_header_known;         // 730
  uint8_t brr_byte;                 // 731
  uint8_t brr_byte_known;           // 732
  uint8_t looped;                   // 733   looped-voice bit of the current voice
  uint8_t adsr1_latch;              // 734
  uint8_t pad735;                   // 735
  int32_t echo_in[2];               // 736   FIR sum
  int32_t echo_out[2];              // 744   value to be written
  uint8_t echo_out_known[2];        // 752
  int16_t echo_hist[8][2];          // 754
  uint8_t echo_hist_known[8][2];    // 786
  uint16_t echo_pointer;            // 802
  uint16_t echo_length;             // 804   bytes
  uint16_t echo_offset;             // 806
  uint8_t echo_hist_pos;            // 808
  uint8_t esa_latch;                // 809
  uint8_t eon_latch;                // 810
  uint8_t echo_flags;               // 811   kEcho* bits
  int16_t ring[kSdspRingFrames][2]; // 812   output frames, left then right
  uint8_t ring_known[kSdspRingFrames];  // 33580
  uint8_t pad41772[4];              // 41772
  uint64_t ring_read;               // 41776
  uint64_t ring_write;              // 41784
  uint64_t frames_queued;           // 41792
  uint64_t frames_produced;         // 41800
  uint64_t known_frames;            // 41808
  uint64_t unknown_frames;          // 41816
  uint64_t ring_full_events;        // 41824
  uint64_t output_hash;             // 41832 FNV-1a 64 over every frame's four bytes
  // Diagnostics from here on: counted, never read by any operation.
  uint64_t steps_performed;         // 41840
  uint64_t sample_periods;          // 41848
  uint64_t register_writes;         // 41856
  uint64_t register_reads;          // 41864
  uint64_t aram_reads;              // 41872
  uint64_t aram_known_reads;        // 41880
  uint64_t aram_unknown_reads;      // 41888
  uint64_t aram_writes;             // 41896 echo writes
  uint64_t key_ons;                 // 41904
  uint64_t key_offs;                // 41912
  uint8_t last_access_step;         // 41920
  uint8_t pad41921;                 // 41921
  uint16_t last_access_address;     // 41922
  uint8_t last_access_known;        // 41924
  uint8_t last_register;            // 41925 register last consulted by a step
  uint8_t last_register_step;       // 41926
  uint8_t pad41927;                 // 41927
  int32_t error;                    // 41928 sticky: 0 or 5201-5204
  uint8_t pad41932[4];              // 41932
};
static_assert(sizeof(SdspState) == 41936);
// Every field with its offset (the list the layout checks and the snapshot fuzz targets share).
#define SDSP_STATE_FIELDS(X) \
  X(aram, 0) X(known, 8) X(regs, 16) X(reg_written, 144) X(voices, 160) X(overlay, 664) X(overlay_attached, 672) \
  X(is_overlay, 673) X(master_volume, 674) X(exempt_mask, 676) X(exempt_out, 680) X(step, 688) X(counter, 690) \
  X(noise, 692) X(outx_buf, 694) X(envx_buf, 695) X(endx_buf, 696) X(voice_out, 700) X(main_out, 704) \
  X(main_known, 712) X(pitch, 714) X(dir_entry, 716) X(next_brr, 718) X(next_brr_known, 720) X(dir_latch, 721) \
  X(non_latch, 722) X(pmon_latch, 723) X(kon_latch, 724) X(new_kon, 725) X(kof_latch, 726) X(every_other, 727) \
  X(srcn_latch, 728) X(brr_header, 729) X(brr_header_known, 730) X(brr_byte, 731) X(brr_byte_known, 732) \
  X(looped, 733) X(adsr1_latch, 734) X(echo_in, 736) X(echo_out, 744) X(echo_out_known, 752) X(echo_hist, 754) \
  X(echo_hist_known, 786) X(echo_pointer, 802) X(echo_length, 804) X(echo_offset, 806) X(echo_hist_pos, 808) \
  X(esa_latch, 809) X(eon_latch, 810) X(echo_flags, 811) X(ring, 812) X(ring_known, 33580) X(ring_read, 41776) \
  X(ring_write, 41784) X(frames_queued, 41792) X(frames_produced, 41800) X(known_frames, 41808) \
  X(unknown_frames, 41816) X(ring_full_events, 41824) X(output_hash, 41832) X(steps_performed, 41840) \
  X(sample_periods, 41848) X(register_writes, 41856) X(register_reads, 41864) X(aram_reads, 41872) \
  X(aram_known_reads, 41880) X(aram_unknown_reads, 41888) X(aram_writes, 41896) X(key_ons, 41904) \
  X(key_offs, 41912) X(last_access_step, 41920) X(last_access_address, 41922) X(last_access_known, 41924) \
  X(last_register, 41925) X(last_register_step, 41926) X(error, 41928)
#define SDSP_AT(field, offset) static_assert(offsetof(SdspState, field) == (offset), #field);
SDSP_STATE_FIELDS(SDSP_AT)
#undef SDSP_AT

// The 512-entry Gaussian interpolation table (values 0..1305).
extern const uint16_t kSdspGaussian[512];

// Rate table: a rate fires when (counter + offset) mod period == 0; rate 0 never fires.
// `inverse` is 2^64 / period rounded up (mod 2^64): a 32-bit x is a multiple of the period
// exactly when x * inverse (mod 2^64) is below it.
struct SdspRate {
  uint16_t period;
  uint16_t offset;
  uint64_t inverse;
};
extern const SdspRate kSdspRates[32];
inline int sdsp_rate_fires(uint32_t rate, uint32_t counter) {
  const SdspRate& r = kSdspRates[rate & 31];
  const uint64_t x = counter + r.offset;
  return x * r.inverse <= r.inverse - 1;
}

// Power-on state on the given audio RAM and known-byte bitmap; nothing for a null state.
void sdsp_reset(SdspState* state, uint8_t* aram, uint8_t* known);
// Stores a register (index mod 128) with its side effects; returns the sticky error.
int sdsp_write(SdspState* state, uint32_t reg, uint8_t value);
// Reads a register (index mod 128); 5201 (sticky) when it was never marked written.
int sdsp_read(SdspState* state, uint32_t reg, uint8_t* value);
// One step of the schedule; 0 or an error code (made sticky).
int sdsp_step(SdspState* state);
// Up to `steps` steps, stopping at the first error.
int sdsp_run(SdspState* state, uint64_t steps);
// Master volume percent, 0-100 (more is taken as 100).
void sdsp_set_volume(SdspState* state, uint32_t percent);
// Moves up to `maximum` frames (left, right pairs) out of the ring, oldest first.
size_t sdsp_drain_frames(SdspState* state, int16_t* frames, uint8_t* known, size_t maximum);
// Attaches (or with null detaches) the overlay whose frames are added to this state's.
void sdsp_attach_overlay(SdspState* state, SdspState* overlay);
