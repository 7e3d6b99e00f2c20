// StaticCore: the machine record of one running game (525,928 bytes).
//
// The record is a file format: a snapshot stores it byte for byte (less its pointers and
// callbacks), and snapshot versions 1-3 are prefixes of it. Every placed field is checked by
// offset below. Bytes not named are reserved and stay zero. The edition's regions are typed in
// edition/edition_layout.h, their fields checked there.
//
// Offset    Size     Contents
// 0x00000        8   private copy of the cartridge image (pointer; zero in a snapshot)
// 0x00008       16   CPU registers A X Y S D PC (u16), P E PB DB (u8)
// 0x00018       24   legacy S-SMP register view, PC, instruction and cycle counts
// 0x00030  131,072   work RAM 7E:0000-7F:FFFF
// 0x20030   65,536   audio RAM image of the legacy IPL model
// 0x30030      256   B-bus register image $2100-$21FF
// 0x30130   65,536   VRAM
// 0x40130      544   OAM
// 0x40350      512   CGRAM
// 0x40550       36   picture-processor port state
// 0x40574       76   DMA unit state (dma_clock_total at 0x405A8)
// 0x405C0       96   bus statistics and joypad serial port
// 0x40620      512   CPU I/O register image $4200-$43FF
// 0x40820      ...   NMITIMEN, flags, H/VTIME, joypad words, clock and H/V copies
// 0x40844       92   HDMA state
// 0x408DA       43   picture-processor latches
// 0x40905  114,688   frame buffer, 224 x 256 BGR555 (odd offset: byte array)
// 0x5C910      ...   APU port bytes, legacy APU values, sink count, audio flags
// 0x5CA38   16,404   AudioRing (overrun counter, samples, indices)
// 0x60A4C       20   legacy IPL model state
// 0x60A60        8   retired-instruction counter
// 0x60A68      216   bus route bookkeeping
// 0x60B40       18   multiply/divide unit and mode-7 multiplier operands
// 0x60E58      ...   APU route flag, detached-core bookkeeping, service counters
// 0x60E98      184   scheduler block
// 0x60F50       16   frame trace callback and user (zero in a snapshot)
// 0x60F60       89   frame trace state
// 0x60FB9   73,967   coverage diagnostics
// 0x730A8      ...   event hook state, failed flag, failure record, last error text
// 0x732B0      ...   EditionState regions, leaderboard callback, 60 FPS block
#pragma once
#include <cstddef>
#include <cstdint>

#include "edition/edition_layout.h"

struct CoreEvent;

typedef int (*CoreEventHook)(void* user, const CoreEvent* event);
typedef int (*LeaderboardQuery)(void* user, uint32_t track, int32_t car, uint32_t rank, TimeTrialResult* out);
typedef void (*FrameTraceCallback)(void* user, const char* line);

constexpr uint32_t kWramSize = 131072;
constexpr uint32_t kAramSize = 65536;
constexpr uint32_t kVramSize = 65536;
constexpr uint32_t kOamSize = 544;
constexpr uint32_t kCgramSize = 512;
constexpr uint32_t kFrameWidth = 256;
constexpr uint32_t kFrameHeight = 224;
constexpr uint32_t kAudioRingFrames = 4096;

// 224 bytes: the failure that stopped the core.
struct CoreFailureRecord {
  uint8_t present;             // 0   1 once any failure was recorded
  uint8_t zero[7];             // 1
  uint64_t instruction_count;  // 8   retired instructions (+ legacy S-SMP count) at the failure
  char location[16];           // 16  "%02X:%04X" of PB:PC or a fixed label, cut to 15
  char reason[192];            // 32  cut to 191
};
static_assert(sizeof(CoreFailureRecord) == 224);
#define CORE_FAILURE_FIELDS(X) X(present, 0) X(instruction_count, 8) X(location, 16) X(reason, 32)
#define FAILURE_AT(field, offset) static_assert(offsetof(CoreFailureRecord, field) == (offset), #field);
CORE_FAILURE_FIELDS(FAILURE_AT)
#undef FAILURE_AT

// 184 bytes at 0x60E98: the scanline scheduler (offsets relative to the record in comments).
struct SchedulerBlock {
  uint8_t active;               // 0x60E98 set by the first-frame set-up
  uint8_t parity;               // 0x60E99 toggled each time V wraps to 0
  uint8_t refresh_done;         // 0x60E9A on this line
  uint8_t nmi_pending;          // 0x60E9B
  uint8_t irq_pending;          // 0x60E9C
  uint8_t irq_condition;        // 0x60E9D held at the last test
  uint8_t frame_end_mark;       // 0x60E9E set at each frame end; nothing reads it
  uint8_t setup_cleared;        // 0x60E9F cleared by the set-up
  uint8_t nmi_this_frame;       // 0x60EA0
  uint8_t setup_done;           // 0x60EA1
  uint8_t reserved_a2[2];       // 0x60EA2
  uint16_t h;                   // 0x60EA4 master clocks since the start of the line
  uint16_t v;                   // 0x60EA6 line 0-261
  uint16_t line_length;         // 0x60EA8 1,364 or 1,360
  uint16_t refresh_position;    // 0x60EAA
  uint8_t phase;                // 0x60EAC master clock modulo 8
  uint8_t in_service;           // 0x60EAD inside interrupt service
  uint8_t line_rendered;        // 0x60EAE
  uint8_t reserved_af;          // 0x60EAF
  uint8_t wram_epoch_state;     // 0x60EB0 work-RAM code epoch (instruction step)
  uint8_t reserved_b1[7];       // 0x60EB1
  uint64_t master_clock;        // 0x60EB8
  uint64_t cpu_cycles;          // 0x60EC0 total CPU cycles charged
  uint64_t refreshes;           // 0x60EC8
  uint64_t nmi_completed;       // 0x60ED0
  uint64_t irq_completed;       // 0x60ED8
  uint64_t frame_counter;       // 0x60EE0
  uint64_t lines_rendered;      // 0x60EE8
  uint64_t unknown_cycle_steps; // 0x60EF0 instructions charged without a known cycle count
  uint64_t autojoy_started;     // 0x60EF8
  uint64_t autojoy_completed;   // 0x60F00
  uint32_t autojoy_clocks_left; // 0x60F08
  char frame_digest[65];        // 0x60F0C SHA-256 of the frame buffer at the last frame end
  uint8_t reserved_4d[3];       // 0x60F4D
};
static_assert(sizeof(SchedulerBlock) == 184);
// Offsets in the block (0x60E98 in the record).
#define SCHEDULER_FIELDS(X)                                                                                \
  X(active, 0x00) X(parity, 0x01) X(refresh_done, 0x02) X(nmi_pending, 0x03) X(irq_pending, 0x04)          \
  X(irq_condition, 0x05) X(frame_end_mark, 0x06) X(setup_cleared, 0x07) X(nmi_this_frame, 0x08)            \
  X(setup_done, 0x09) X(h, 0x0C) X(v, 0x0E) X(line_length, 0x10) X(refresh_position, 0x12) X(phase, 0x14) \
  X(in_service, 0x15) X(line_rendered, 0x16) X(wram_epoch_state, 0x18) X(master_clock, 0x20)              \
  X(cpu_cycles, 0x28) X(refreshes, 0x30) X(nmi_completed, 0x38) X(irq_completed, 0x40)                    \
  X(frame_counter, 0x48) X(lines_rendered, 0x50) X(unknown_cycle_steps, 0x58) X(autojoy_started, 0x60)    \
  X(autojoy_completed, 0x68) X(autojoy_clocks_left, 0x70) X(frame_digest, 0x74)
#define SCHED_AT(field, offset) static_assert(offsetof(SchedulerBlock, field) == (offset), #field);
SCHEDULER_FIELDS(SCHED_AT)
#undef SCHED_AT

// The index of StaticCore::surface_steps by the surface that stepped the instruction.
enum SurfaceStepCounter : uint32_t { kStepsRomWide = 0, kStepsReentry = 1, kStepsWram = 2 };

struct StaticCore {
  // 0x00000 image and CPU registers
  uint8_t* rom;                      // 0x00000 private image copy (524,288 bytes)
  uint16_t a;                        // 0x00008
  uint16_t x;                        // 0x0000A
  uint16_t y;                        // 0x0000C
  uint16_t s;                        // 0x0000E reset 0x01FF
  uint16_t d;                        // 0x00010
  uint16_t pc;                       // 0x00012 reset 0x8000
  uint8_t p;                         // 0x00014 reset 0x34 (C Z I D X M V N from bit 0)
  uint8_t e;                         // 0x00015 reset 1
  uint8_t pb;                        // 0x00016
  uint8_t db;                        // 0x00017
  // 0x00018 legacy S-SMP register view
  uint8_t smp_a;                     // 0x00018
  uint8_t smp_x;                     // 0x00019
  uint8_t smp_y;                     // 0x0001A
  uint8_t smp_sp;                    // 0x0001B reset 0xEF
  uint8_t smp_psw;                   // 0x0001C
  uint8_t reserved_0001d;            // 0x0001D
  uint16_t smp_pc;                   // 0x0001E written only by the legacy IPL model
  uint64_t smp_instructions;         // 0x00020 nothing advances it
  uint64_t smp_cycles;               // 0x00028 nothing advances it
  uint8_t wram[kWramSize];           // 0x00030
  uint8_t ipl_aram[kAramSize];       // 0x20030 legacy IPL model's audio RAM
  uint8_t bbus_registers[256];       // 0x30030 last value written to $2100-$21FF
  uint8_t vram[kVramSize];           // 0x30130
  uint8_t oam[kOamSize];             // 0x40130
  uint8_t cgram[kCgramSize];         // 0x40350
  // 0x40550 picture-processor port state
  uint16_t vram_address;             // 0x40550 word address
  uint16_t oam_address;              // 0x40552 byte address
  uint16_t cgram_address;            // 0x40554 byte address
  uint8_t vram_increment;            // 0x40556 reset 1
  uint8_t vram_increment_on_high;    // 0x40557 1: step after the high byte, 0: after the low
  uint8_t cgram_latch;               // 0x40558
  uint8_t cgram_latch_full;          // 0x40559
  uint8_t oam_latch;                 // 0x4055A
  uint8_t oam_latch_full;            // 0x4055B
  uint8_t vram_remap_mode;           // 0x4055C VMAIN bits 2-3
  uint8_t reserved_4055d;            // 0x4055D
  uint16_t vram_read_buffer;         // 0x4055E
  uint32_t wram_port_address;        // 0x40560 17 bits
  uint8_t force_blank;               // 0x40564 INIDISP bit 7; reset 1
  uint8_t brightness;                // 0x40565 INIDISP bits 0-3
  uint8_t reserved_40566[2];         // 0x40566
  uint32_t vram_write_count;         // 0x40568 VRAM data-port byte writes
  uint32_t oam_write_count;          // 0x4056C OAM bytes stored through $2104
  uint32_t cgram_write_count;        // 0x40570 CGRAM bytes stored through $2122
  // 0x40574 DMA unit state (statistics except dma_clock_total)
  uint32_t mdmaen_write_count;       // 0x40574
  uint8_t mdmaen;                    // 0x40578 last MDMAEN value
  uint8_t dma_channels_done;         // 0x40579 bit per channel of the latest MDMAEN write
  uint8_t dma_modes_seen;            // 0x4057A bit per transfer mode ever run
  uint8_t dma_directions_seen;       // 0x4057B bit 0 A-to-B, bit 1 B-to-A
  uint8_t dma_last_channel;          // 0x4057C
  uint8_t dma_last_mode;             // 0x4057D
  uint8_t dma_last_direction;        // 0x4057E
  uint8_t dma_recent_count;          // 0x4057F at most 16
  uint8_t dma_recent_b_address[16];  // 0x40580 first units of the latest channel
  uint8_t dma_recent_value[16];      // 0x40590
  uint64_t dma_byte_count;           // 0x405A0 units moved by all channels
  uint64_t dma_clock_total;          // 0x405A8 DMA master clocks since reset
  uint32_t dma_channel_count;        // 0x405B0
  uint32_t dma_full_count;           // 0x405B4 channels run with DAS 0 (65,536 units)
  uint32_t dma_last_source;          // 0x405B8 A1B << 16 | A1T at the start
  uint32_t dma_last_units;           // 0x405BC
  // 0x405C0 bus statistics and joypad serial port
  uint64_t bus_read_count;           // 0x405C0
  uint64_t bus_write_count;          // 0x405C8 also B-to-A DMA bytes stored in work RAM
  uint64_t apu_port_read_count;      // 0x405D0
  uint64_t apu_port_write_count;     // 0x405D8
  uint64_t ppu_port_read_count;      // 0x405E0
  uint64_t ppu_port_write_count;     // 0x405E8
  uint64_t cpu_io_read_count;        // 0x405F0
  uint64_t cpu_io_write_count;       // 0x405F8
  uint8_t mdr;                       // 0x40600 open-bus value
  uint8_t joypad_latch;              // 0x40601 bit 0 of the last $4016 write
  uint16_t joypad_shift[2];          // 0x40602 serial shift registers 1 and 2
  uint8_t reserved_40606[2];         // 0x40606
  uint64_t open_bus_read_count;      // 0x40608
  uint64_t open_bus_write_count;     // 0x40610
  uint64_t joypad_serial_read_count; // 0x40618
  uint8_t cpu_io_registers[512];     // 0x40620 $4200-$43FF (channel n at 0x40720 + 16n)
  uint8_t nmitimen;                  // 0x40820
  uint8_t nmi_flag;                  // 0x40821
  uint8_t irq_flag;                  // 0x40822
  uint8_t autojoy_busy;              // 0x40823
  uint16_t htime;                    // 0x40824
  uint16_t vtime;                    // 0x40826 reset 0x01FF
  uint16_t joypad_words[2];          // 0x40828 as last given by the host
  uint16_t joypad_latched[2];        // 0x4082C latched by the last automatic read
  uint16_t joypad_latched_34[2];     // 0x40830 always zero
  uint8_t reserved_40834[4];         // 0x40834
  uint64_t master_clock_copy;        // 0x40838
  uint16_t h_copy;                   // 0x40840
  uint16_t v_copy;                   // 0x40842
  // 0x40844 HDMA state
  uint8_t hdmaen;                    // 0x40844 last HDMAEN value; $7F: race display on
  uint8_t hdma_active;               // 0x40845 channels active in this frame (bit n = channel n)
  uint8_t hdma_ended;                // 0x40846 channels that ended in this frame
  uint8_t reserved_40847;            // 0x40847
  uint16_t hdma_table_address[8];    // 0x40848 live table address of each channel
  uint16_t hdma_indirect_address[8]; // 0x40858 indirect data address of each channel
  uint8_t hdma_line_counter[8];      // 0x40868 bit 7 repeat, bits 0-6 lines left
  uint8_t hdma_transfer[8];          // 0x40870 transfer on the next line
  uint64_t hdma_bytes;               // 0x40878 bytes transferred (statistics from here on)
  uint8_t reserved_40880[8];         // 0x40880
  uint32_t hdma_frame_setups;        // 0x40888 frame set-ups with at least one channel
  uint32_t hdma_line_steps;          // 0x4088C
  uint32_t hdma_channel_setups;      // 0x40890
  uint32_t hdma_channels_ended;      // 0x40894
  uint32_t hdma_direct_bytes;        // 0x40898
  uint32_t hdma_indirect_bytes;      // 0x4089C
  uint8_t reserved_408a0[58];        // 0x408A0
  // 0x408DA picture-processor latches
  uint16_t bg1_scroll_copy[2];       // 0x408DA BG1 horizontal, vertical; written, never read
  uint8_t reserved_408de[4];         // 0x408DE
  uint16_t bg_scroll[4][2];          // 0x408E2 horizontal, vertical scroll of BG1-BG4
  uint8_t bg_scroll_latch;           // 0x408F2 previous byte written to $210D-$2114
  uint8_t bg_hscroll_latch;          // 0x408F3 previous byte written to a horizontal scroll
  uint8_t mode7_latch;               // 0x408F4 previous byte written to $210D, $210E, $211B-$2120
  uint8_t reserved_408f5;            // 0x408F5
  uint16_t m7_hofs;                  // 0x408F6
  uint16_t m7_vofs;                  // 0x408F8
  uint16_t m7c;                      // 0x408FA
  uint16_t m7d;                      // 0x408FC
  uint16_t m7x;                      // 0x408FE
  uint16_t m7y;                      // 0x40900
  uint16_t fixed_colour;             // 0x40902 BGR555 of COLDATA
  uint8_t obj_priority_rotation;     // 0x40904 OAMADDH bit 7
  uint8_t frame_buffer[kFrameWidth * kFrameHeight * 2];  // 0x40905 u16 BGR555, little-endian
  uint8_t reserved_5c905[11];        // 0x5C905
  uint8_t apu_port_written[4];       // 0x5C910 last written by the CPU
  uint8_t apu_port_read[4];          // 0x5C914 last read by the CPU; reset AA BB 00 00
  uint8_t legacy_apu_b0;             // 0x5C918 reset 0xB0
  uint8_t reserved_5c919[230];       // 0x5C919
  uint8_t legacy_apu_01;             // 0x5C9FF reset 1
  uint8_t reserved_5ca00[8];         // 0x5CA00
  uint32_t legacy_apu_word;          // 0x5CA08 reset 0xFFFFFFFF
  uint8_t reserved_5ca0c[12];        // 0x5CA0C
  uint64_t audio_sink_frames;        // 0x5CA18
  uint8_t reserved_5ca20[12];        // 0x5CA20
  uint8_t audio_acquired;            // 0x5CA2C kept by reset
  uint8_t audio_failed;              // 0x5CA2D
  uint8_t reserved_5ca2e[2];         // 0x5CA2E
  uint64_t apu_last_access_clock;    // 0x5CA30
  // 0x5CA38 AudioRing
  uint64_t audio_ring_overruns;      // 0x5CA38
  int16_t audio_ring_samples[kAudioRingFrames * 2];  // 0x5CA40 left, right
  uint32_t audio_ring_read;          // 0x60A40
  uint32_t audio_ring_write;         // 0x60A44
  uint32_t audio_ring_count;         // 0x60A48
  // 0x60A4C legacy IPL model
  uint8_t ipl_state;                 // 0x60A4C 0 waiting for the first command, 1 block, 2 finished
  uint8_t ipl_expected;              // 0x60A4D expected transfer counter
  uint16_t ipl_block_address;        // 0x60A4E
  uint16_t ipl_offset;               // 0x60A50 offset within the block
  uint16_t ipl_jump_address;         // 0x60A52
  uint32_t ipl_bytes_received;       // 0x60A54
  uint8_t reserved_60a58[8];         // 0x60A58
  uint64_t instructions;             // 0x60A60 retired-instruction counter
  // 0x60A68 bus route bookkeeping; only a restored snapshot sets the retired route flags
  uint8_t retired_route_books[20];   // 0x60A68
  uint8_t apu_word_write;            // 0x60A7C 1 while bus_write16 writes a word to $2140
  uint8_t apu_port0_held;            // 0x60A7D a port-0 byte was held back during it
  uint8_t apu_port0_held_value;      // 0x60A7E
  uint8_t retired_route_v12;         // 0x60A7F
  uint8_t retired_v12_books[3];      // 0x60A80
  uint8_t retired_route_v13;         // 0x60A83 legacy timing flag
  uint8_t reserved_60a84[164];       // 0x60A84
  uint8_t retired_route_v14;         // 0x60B28
  uint8_t reserved_60b29;            // 0x60B29
  uint8_t retired_v14_books[22];     // 0x60B2A
  // 0x60B40 multiply/divide unit and mode-7 multiplier
  uint8_t wrmpya;                    // 0x60B40 multiplicand
  uint8_t wrmpyb;                    // 0x60B41 multiplier
  uint8_t wrdivb;                    // 0x60B42 divisor
  uint8_t m7a_last_byte;             // 0x60B43 last byte written to M7A
  uint8_t m7b_last_byte;             // 0x60B44 last byte written to M7B
  uint8_t m7a_cleared;               // 0x60B45 zeroed by every M7A write
  uint8_t m7b_cleared;               // 0x60B46 zeroed by every M7B write
  uint8_t reserved_60b47;            // 0x60B47
  uint16_t wrdiv;                    // 0x60B48 dividend
  uint16_t rddiv;                    // 0x60B4A quotient
  uint16_t rdmpy;                    // 0x60B4C product or remainder
  uint16_t m7a;                      // 0x60B4E mode-7 matrix A (signed)
  uint16_t m7b;                      // 0x60B50 mode-7 matrix B (signed); high byte multiplies
  uint8_t dma_timing_capture;        // 0x60B52 legacy; nothing sets it
  uint8_t reserved_60b53[213];       // 0x60B53
  // 0x60C28 retired timed CPU I/O read queue; nothing fills it
  uint8_t read_queue_enabled;        // 0x60C28
  uint8_t reserved_60c29[4];         // 0x60C29
  uint8_t read_queue_index;          // 0x60C2D
  uint8_t read_queue_pending;        // 0x60C2E
  uint8_t reserved_60c2f[5];         // 0x60C2F
  uint16_t read_queue_address[8];    // 0x60C34
  uint8_t read_queue_value[8];       // 0x60C44
  uint8_t reserved_60c4c[524];       // 0x60C4C
  uint8_t apu_route;                 // 0x60E58 set by the first-frame set-up
  uint8_t hvbjoy_toggle;             // 0x60E59
  uint8_t apu_echo;                  // 0x60E5A detached port echo enabled
  uint8_t reserved_60e5b[5];         // 0x60E5B
  uint32_t apu_echo_count;           // 0x60E60
  uint8_t reserved_60e64[4];         // 0x60E64
  uint64_t nmi_services;             // 0x60E68
  uint64_t irq_services;             // 0x60E70
  uint64_t detached_hvbjoy_reads;    // 0x60E78
  uint64_t surface_steps[3];         // 0x60E80 by SurfaceStepCounter: ROM-wide, re-entry, work-RAM
  SchedulerBlock sched;              // 0x60E98
  FrameTraceCallback frame_trace_callback;  // 0x60F50
  void* frame_trace_user;            // 0x60F58
  uint64_t trace_start_frame;        // 0x60F60 frame counter at the start of a trace
  uint64_t trace_hash;               // 0x60F68 chained trace hash
  uint8_t trace_enabled;             // 0x60F70 nothing sets it
  uint8_t bg_modes_seen;             // 0x60F71 bit n when a BGMODE value with mode n was written
  uint8_t reserved_60f72[6];         // 0x60F72
  char trace_first_digest[65];       // 0x60F78 digest of the first traced frame
  uint8_t coverage[73967];           // 0x60FB9 diagnostics; nothing enables them
  uint64_t events_delivered;         // 0x730A8
  uint32_t event_mask;               // 0x730B0 kept by reset and snapshot load
  uint8_t reserved_730b4[4];         // 0x730B4
  CoreEventHook event_hook;          // 0x730B8 kept by reset and snapshot load
  void* event_user;                  // 0x730C0
  uint8_t stop_requested;            // 0x730C8
  uint8_t inside_hook;               // 0x730C9
  uint8_t failed;                    // 0x730CA
  uint8_t reserved_730cb[5];         // 0x730CB
  CoreFailureRecord failure;         // 0x730D0
  char last_error[256];              // 0x731B0
  // 0x732B0 EditionState (edition/edition_layout.h) and the leaderboard callback
  MenuCueState edition_cues;         // 0x732B0 menu sound cue state machine
  EditionMenuState edition_menu;     // 0x73320 menus, options, music, profile, rally, time trial
  LeaderboardQuery leaderboard_query;  // 0x73578 kept by reset and snapshot load
  void* leaderboard_user;            // 0x73580
  EditionRaceState edition_race;     // 0x73588 return request, music, retry, passwords, standings
  OverlayFont edition_font;          // 0x752CC captured overlay font and palette
  RivalState edition_rivals;         // 0x758F0 extra rivals, sprite tiles and lists
  FpsRemainderBlock fps60_remainders;  // 0x802B0
  uint32_t fps60_active;             // 0x80660
  uint32_t fps60_requested;          // 0x80664
};

static_assert(sizeof(StaticCore) == 525928, "StaticCore is a file format");

// Every placed field with its offset: the list the layout checks and the snapshot fuzz targets
// share (the reserved bytes are not named). The records' other lists are alike.
#define STATIC_CORE_FIELDS(X) \
  X(a, 0x00008) X(x, 0x0000A) X(y, 0x0000C) X(s, 0x0000E) X(d, 0x00010) X(pc, 0x00012) \
  X(p, 0x00014) X(e, 0x00015) X(pb, 0x00016) X(db, 0x00017) X(smp_a, 0x00018) X(smp_x, 0x00019) \
  X(smp_y, 0x0001A) X(smp_sp, 0x0001B) X(smp_psw, 0x0001C) X(smp_pc, 0x0001E) X(smp_instructions, 0x00020) \
  X(smp_cycles, 0x00028) X(wram, 0x00030) X(ipl_aram, 0x20030) X(bbus_registers, 0x30030) X(vram, 0x30130) \
  X(oam, 0x40130) X(cgram, 0x40350) X(vram_address, 0x40550) X(oam_address, 0x40552) X(cgram_address, 0x40554) \
  X(vram_increment, 0x40556) X(vram_increment_on_high, 0x40557) X(cgram_latch, 0x40558) \
  X(cgram_latch_full, 0x40559) X(oam_latch, 0x4055A) X(oam_latch_full, 0x4055B) X(vram_remap_mode, 0x4055C) \
  X(vram_read_buffer, 0x4055E) X(wram_port_address, 0x40560) X(force_blank, 0x40564) X(brightness, 0x40565) \
  X(vram_write_count, 0x40568) X(oam_write_count, 0x4056C) X(cgram_write_count, 0x40570) \
  X(mdmaen_write_count, 0x40574) X(mdmaen, 0x40578) X(dma_channels_done, 0x40579) X(dma_modes_seen, 0x4057A) \
  X(dma_directions_seen, 0x4057B) X(dma_last_channel, 0x4057C) X(dma_last_mode, 0x4057D) \
  X(dma_last_direction, 0x4057E) X(dma_recent_count, 0x4057F) X(dma_recent_b_address, 0x40580) \
  X(dma_recent_value, 0x40590) X(dma_byte_count, 0x405A0) X(dma_clock_total, 0x405A8) \
  X(dma_channel_count, 0x405B0) X(dma_full_count, 0x405B4) X(dma_last_source, 0x405B8) \
  X(dma_last_units, 0x405BC) X(bus_read_count, 0x405C0) X(bus_write_count, 0x405C8) \
  X(apu_port_read_count, 0x405D0) X(apu_port_write_count, 0x405D8) X(ppu_port_read_count, 0x405E0) \
  X(ppu_port_write_count, 0x405E8) X(cpu_io_read_count, 0x405F0) X(cpu_io_write_count, 0x405F8) X(mdr, 0x40600) \
  X(joypad_latch, 0x40601) X(joypad_shift, 0x40602) X(open_bus_read_count, 0x40608) \
  X(open_bus_write_count, 0x40610) X(joypad_serial_read_count, 0x40618) X(cpu_io_registers, 0x40620) \
  X(nmitimen, 0x40820) X(nmi_flag, 0x40821) X(irq_flag, 0x40822) X(autojoy_busy, 0x40823) X(htime, 0x40824) \
  X(vtime, 0x40826) X(joypad_words, 0x40828) X(joypad_latched, 0x4082C) X(joypad_latched_34, 0x40830) \
  X(master_clock_copy, 0x40838) X(h_copy, 0x40840) X(v_copy, 0x40842) X(hdmaen, 0x40844) X(hdma_active, 0x40845) \
  X(hdma_ended, 0x40846) X(hdma_table_address, 0x40848) X(hdma_indirect_address, 0x40858) \
  X(hdma_line_counter, 0x40868) X(hdma_transfer, 0x40870) X(hdma_bytes, 0x40878) X(hdma_frame_setups, 0x40888) \
  X(hdma_line_steps, 0x4088C) X(hdma_channel_setups, 0x40890) X(hdma_channels_ended, 0x40894) \
  X(hdma_direct_bytes, 0x40898) X(hdma_indirect_bytes, 0x4089C) X(reserved_408a0, 0x408A0) \
  X(bg1_scroll_copy, 0x408DA) X(bg_scroll, 0x408E2) X(bg_scroll_latch, 0x408F2) X(bg_hscroll_latch, 0x408F3) \
  X(mode7_latch, 0x408F4) X(m7_hofs, 0x408F6) X(m7_vofs, 0x408F8) X(m7c, 0x408FA) X(m7d, 0x408FC) \
  X(m7x, 0x408FE) X(m7y, 0x40900) X(fixed_colour, 0x40902) X(obj_priority_rotation, 0x40904) \
  X(frame_buffer, 0x40905) X(reserved_5c905, 0x5C905) X(apu_port_written, 0x5C910) X(apu_port_read, 0x5C914) \
  X(legacy_apu_b0, 0x5C918) X(legacy_apu_01, 0x5C9FF) X(legacy_apu_word, 0x5CA08) X(audio_sink_frames, 0x5CA18) \
  X(audio_acquired, 0x5CA2C) X(audio_failed, 0x5CA2D) X(apu_last_access_clock, 0x5CA30) \
  X(audio_ring_overruns, 0x5CA38) X(audio_ring_samples, 0x5CA40) X(audio_ring_read, 0x60A40) \
  X(audio_ring_write, 0x60A44) X(audio_ring_count, 0x60A48) X(ipl_state, 0x60A4C) X(ipl_expected, 0x60A4D) \
  X(ipl_block_address, 0x60A4E) X(ipl_offset, 0x60A50) X(ipl_jump_address, 0x60A52) \
  X(ipl_bytes_received, 0x60A54) X(instructions, 0x60A60) X(retired_route_books, 0x60A68) \
  X(apu_word_write, 0x60A7C) X(apu_port0_held, 0x60A7D) X(apu_port0_held_value, 0x60A7E) \
  X(retired_route_v12, 0x60A7F) X(retired_v12_books, 0x60A80) X(retired_route_v13, 0x60A83) \
  X(retired_route_v14, 0x60B28) X(retired_v14_books, 0x60B2A) X(wrmpya, 0x60B40) X(wrmpyb, 0x60B41) \
  X(wrdivb, 0x60B42) X(m7a_last_byte, 0x60B43) X(m7b_last_byte, 0x60B44) X(m7a_cleared, 0x60B45) \
  X(m7b_cleared, 0x60B46) X(wrdiv, 0x60B48) X(rddiv, 0x60B4A) X(rdmpy, 0x60B4C) X(m7a, 0x60B4E) X(m7b, 0x60B50) \
  X(dma_timing_capture, 0x60B52) X(read_queue_enabled, 0x60C28) X(read_queue_index, 0x60C2D) \
  X(read_queue_pending, 0x60C2E) X(read_queue_address, 0x60C34) X(read_queue_value, 0x60C44) \
  X(apu_route, 0x60E58) X(hvbjoy_toggle, 0x60E59) X(apu_echo, 0x60E5A) X(apu_echo_count, 0x60E60) \
  X(nmi_services, 0x60E68) X(irq_services, 0x60E70) X(detached_hvbjoy_reads, 0x60E78) X(surface_steps, 0x60E80) \
  X(sched, 0x60E98) X(frame_trace_callback, 0x60F50) X(frame_trace_user, 0x60F58) X(trace_start_frame, 0x60F60) \
  X(trace_hash, 0x60F68) X(trace_enabled, 0x60F70) X(bg_modes_seen, 0x60F71) X(trace_first_digest, 0x60F78) \
  X(coverage, 0x60FB9) X(events_delivered, 0x730A8) X(event_mask, 0x730B0) X(event_hook, 0x730B8) \
  X(event_user, 0x730C0) X(stop_requested, 0x730C8) X(inside_hook, 0x730C9) X(failed, 0x730CA) \
  X(failure, 0x730D0) X(last_error, 0x731B0) X(edition_cues, kMenuCueStateAt) \
  X(edition_menu, kEditionMenuStateAt) X(leaderboard_query, 0x73578) X(leaderboard_user, 0x73580) \
  X(edition_race, kEditionRaceStateAt) X(edition_font, kOverlayFontAt) X(edition_rivals, kRivalStateAt) \
  X(fps60_remainders, kFpsRemainderBlockAt) X(fps60_active, 0x80660) X(fps60_requested, 0x80664)
#define SC_AT(field, offset) static_assert(offsetof(StaticCore, field) == (offset), #field);
STATIC_CORE_FIELDS(SC_AT)
#undef SC_AT

// Snapshot versions store these prefixes of the record: up to the extra rivals, up to the 60 FPS
// remainders, up to the 60 FPS flags, and all of it.
constexpr size_t kCoreImageV1 = 0x758F0;
constexpr size_t kCoreImageV2 = 0x802B0;
constexpr size_t kCoreImageV3 = 0x80660;
constexpr size_t kCoreImageV4 = sizeof(StaticCore);
static_assert(kCoreImageV1 == offsetof(StaticCore, edition_rivals) && kCoreImageV2 == offsetof(StaticCore, fps60_remainders));
static_assert(kCoreImageV3 == offsetof(StaticCore, fps60_active));

// Frame buffer pixel access (the buffer starts at an odd offset).
inline uint16_t frame_pixel(const StaticCore* core, uint32_t index) {
  return static_cast<uint16_t>(core->frame_buffer[index * 2] | (core->frame_buffer[index * 2 + 1] << 8));
}
inline void frame_set_pixel(StaticCore* core, uint32_t index, uint16_t value) {
  core->frame_buffer[index * 2] = static_cast<uint8_t>(value);
  core->frame_buffer[index * 2 + 1] = static_cast<uint8_t>(value >> 8);
}
