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
static_assert(offsetof(CoreFailureRecord, instruction_count) == 8);
static_assert(offsetof(CoreFailureRecord, location) == 16 && offsetof(CoreFailureRecord, reason) == 32);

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
static_assert(offsetof(SchedulerBlock, h) == 0x0C && offsetof(SchedulerBlock, wram_epoch_state) == 0x18);
static_assert(offsetof(SchedulerBlock, master_clock) == 0x20 && offsetof(SchedulerBlock, frame_counter) == 0x48);
static_assert(offsetof(SchedulerBlock, autojoy_clocks_left) == 0x70 && offsetof(SchedulerBlock, frame_digest) == 0x74);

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
  uint64_t surface_steps[3];         // 0x60E80 ROM-wide, re-entry, work-RAM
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

#define SC_AT(field, offset) static_assert(offsetof(StaticCore, field) == (offset), #field)
SC_AT(a, 0x00008); SC_AT(x, 0x0000A); SC_AT(y, 0x0000C); SC_AT(s, 0x0000E); SC_AT(d, 0x00010);
SC_AT(pc, 0x00012); SC_AT(p, 0x00014); SC_AT(e, 0x00015); SC_AT(pb, 0x00016); SC_AT(db, 0x00017);
SC_AT(smp_a, 0x00018); SC_AT(smp_sp, 0x0001B); SC_AT(smp_psw, 0x0001C); SC_AT(smp_pc, 0x0001E);
SC_AT(smp_instructions, 0x00020); SC_AT(smp_cycles, 0x00028);
SC_AT(wram, 0x00030); SC_AT(ipl_aram, 0x20030); SC_AT(bbus_registers, 0x30030); SC_AT(vram, 0x30130);
SC_AT(oam, 0x40130); SC_AT(cgram, 0x40350);
SC_AT(vram_address, 0x40550); SC_AT(oam_address, 0x40552); SC_AT(cgram_address, 0x40554);
SC_AT(vram_increment, 0x40556); SC_AT(vram_increment_on_high, 0x40557); SC_AT(cgram_latch, 0x40558);
SC_AT(cgram_latch_full, 0x40559); SC_AT(oam_latch, 0x4055A); SC_AT(oam_latch_full, 0x4055B);
SC_AT(vram_remap_mode, 0x4055C); SC_AT(vram_read_buffer, 0x4055E); SC_AT(wram_port_address, 0x40560);
SC_AT(force_blank, 0x40564); SC_AT(brightness, 0x40565); SC_AT(vram_write_count, 0x40568);
SC_AT(oam_write_count, 0x4056C); SC_AT(cgram_write_count, 0x40570);
SC_AT(mdmaen_write_count, 0x40574); SC_AT(mdmaen, 0x40578); SC_AT(dma_channels_done, 0x40579);
SC_AT(dma_modes_seen, 0x4057A); SC_AT(dma_directions_seen, 0x4057B); SC_AT(dma_last_channel, 0x4057C);
SC_AT(dma_last_mode, 0x4057D); SC_AT(dma_last_direction, 0x4057E); SC_AT(dma_recent_count, 0x4057F);
SC_AT(dma_recent_b_address, 0x40580); SC_AT(dma_recent_value, 0x40590); SC_AT(dma_byte_count, 0x405A0);
SC_AT(dma_clock_total, 0x405A8); SC_AT(dma_channel_count, 0x405B0); SC_AT(dma_full_count, 0x405B4);
SC_AT(dma_last_source, 0x405B8); SC_AT(dma_last_units, 0x405BC);
SC_AT(bus_read_count, 0x405C0); SC_AT(bus_write_count, 0x405C8); SC_AT(apu_port_read_count, 0x405D0);
SC_AT(apu_port_write_count, 0x405D8); SC_AT(ppu_port_read_count, 0x405E0);
SC_AT(ppu_port_write_count, 0x405E8); SC_AT(cpu_io_read_count, 0x405F0);
SC_AT(cpu_io_write_count, 0x405F8); SC_AT(mdr, 0x40600); SC_AT(joypad_latch, 0x40601);
SC_AT(joypad_shift, 0x40602); SC_AT(open_bus_read_count, 0x40608); SC_AT(open_bus_write_count, 0x40610);
SC_AT(joypad_serial_read_count, 0x40618);
SC_AT(cpu_io_registers, 0x40620); SC_AT(nmitimen, 0x40820); SC_AT(nmi_flag, 0x40821);
SC_AT(irq_flag, 0x40822); SC_AT(autojoy_busy, 0x40823); SC_AT(htime, 0x40824); SC_AT(vtime, 0x40826);
SC_AT(joypad_words, 0x40828); SC_AT(joypad_latched, 0x4082C); SC_AT(joypad_latched_34, 0x40830);
SC_AT(master_clock_copy, 0x40838); SC_AT(h_copy, 0x40840); SC_AT(v_copy, 0x40842);
SC_AT(hdmaen, 0x40844); SC_AT(hdma_active, 0x40845); SC_AT(hdma_ended, 0x40846);
SC_AT(hdma_table_address, 0x40848); SC_AT(hdma_indirect_address, 0x40858); SC_AT(hdma_line_counter, 0x40868);
SC_AT(hdma_transfer, 0x40870); SC_AT(hdma_bytes, 0x40878); SC_AT(hdma_frame_setups, 0x40888);
SC_AT(hdma_line_steps, 0x4088C); SC_AT(hdma_channel_setups, 0x40890); SC_AT(hdma_channels_ended, 0x40894);
SC_AT(hdma_direct_bytes, 0x40898); SC_AT(hdma_indirect_bytes, 0x4089C); SC_AT(reserved_408a0, 0x408A0);
SC_AT(bg1_scroll_copy, 0x408DA); SC_AT(bg_scroll, 0x408E2); SC_AT(bg_scroll_latch, 0x408F2);
SC_AT(bg_hscroll_latch, 0x408F3); SC_AT(mode7_latch, 0x408F4); SC_AT(m7_hofs, 0x408F6);
SC_AT(m7_vofs, 0x408F8); SC_AT(m7c, 0x408FA); SC_AT(m7d, 0x408FC); SC_AT(m7x, 0x408FE); SC_AT(m7y, 0x40900);
SC_AT(fixed_colour, 0x40902); SC_AT(obj_priority_rotation, 0x40904);
SC_AT(frame_buffer, 0x40905); SC_AT(reserved_5c905, 0x5C905);
SC_AT(apu_port_written, 0x5C910); SC_AT(apu_port_read, 0x5C914); SC_AT(legacy_apu_b0, 0x5C918);
SC_AT(legacy_apu_01, 0x5C9FF); SC_AT(legacy_apu_word, 0x5CA08); SC_AT(audio_sink_frames, 0x5CA18);
SC_AT(audio_acquired, 0x5CA2C); SC_AT(audio_failed, 0x5CA2D); SC_AT(apu_last_access_clock, 0x5CA30);
SC_AT(audio_ring_overruns, 0x5CA38); SC_AT(audio_ring_samples, 0x5CA40); SC_AT(audio_ring_read, 0x60A40);
SC_AT(audio_ring_write, 0x60A44); SC_AT(audio_ring_count, 0x60A48);
SC_AT(ipl_state, 0x60A4C); SC_AT(ipl_expected, 0x60A4D); SC_AT(ipl_block_address, 0x60A4E);
SC_AT(ipl_offset, 0x60A50); SC_AT(ipl_jump_address, 0x60A52); SC_AT(ipl_bytes_received, 0x60A54);
SC_AT(instructions, 0x60A60); SC_AT(retired_route_books, 0x60A68); SC_AT(apu_word_write, 0x60A7C);
SC_AT(apu_port0_held, 0x60A7D); SC_AT(apu_port0_held_value, 0x60A7E); SC_AT(retired_route_v12, 0x60A7F);
SC_AT(retired_v12_books, 0x60A80); SC_AT(retired_route_v13, 0x60A83); SC_AT(retired_route_v14, 0x60B28);
SC_AT(retired_v14_books, 0x60B2A);
SC_AT(wrmpya, 0x60B40); SC_AT(wrmpyb, 0x60B41); SC_AT(wrdivb, 0x60B42); SC_AT(m7a_last_byte, 0x60B43);
SC_AT(m7b_last_byte, 0x60B44); SC_AT(m7a_cleared, 0x60B45); SC_AT(m7b_cleared, 0x60B46);
SC_AT(wrdiv, 0x60B48); SC_AT(rddiv, 0x60B4A); SC_AT(rdmpy, 0x60B4C); SC_AT(m7a, 0x60B4E); SC_AT(m7b, 0x60B50);
SC_AT(dma_timing_capture, 0x60B52); SC_AT(read_queue_enabled, 0x60C28); SC_AT(read_queue_index, 0x60C2D);
SC_AT(read_queue_pending, 0x60C2E); SC_AT(read_queue_address, 0x60C34); SC_AT(read_queue_value, 0x60C44);
SC_AT(apu_route, 0x60E58); SC_AT(hvbjoy_toggle, 0x60E59); SC_AT(apu_echo, 0x60E5A);
SC_AT(apu_echo_count, 0x60E60); SC_AT(nmi_services, 0x60E68); SC_AT(irq_services, 0x60E70);
SC_AT(detached_hvbjoy_reads, 0x60E78); SC_AT(surface_steps, 0x60E80); SC_AT(sched, 0x60E98);
SC_AT(frame_trace_callback, 0x60F50); SC_AT(frame_trace_user, 0x60F58); SC_AT(trace_start_frame, 0x60F60);
SC_AT(trace_hash, 0x60F68); SC_AT(trace_enabled, 0x60F70); SC_AT(bg_modes_seen, 0x60F71);
SC_AT(trace_first_digest, 0x60F78);
SC_AT(coverage, 0x60FB9); SC_AT(events_delivered, 0x730A8); SC_AT(event_mask, 0x730B0);
SC_AT(event_hook, 0x730B8); SC_AT(event_user, 0x730C0); SC_AT(stop_requested, 0x730C8);
SC_AT(inside_hook, 0x730C9); SC_AT(failed, 0x730CA); SC_AT(failure, 0x730D0); SC_AT(last_error, 0x731B0);
SC_AT(edition_cues, kMenuCueStateAt); SC_AT(edition_menu, kEditionMenuStateAt); SC_AT(leaderboard_query, 0x73578);
SC_AT(leaderboard_user, 0x73580); SC_AT(edition_race, kEditionRaceStateAt); SC_AT(edition_font, kOverlayFontAt);
SC_AT(edition_rivals, kRivalStateAt); SC_AT(fps60_remainders, kFpsRemainderBlockAt); SC_AT(fps60_active, 0x80660);
SC_AT(fps60_requested, 0x80664);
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
