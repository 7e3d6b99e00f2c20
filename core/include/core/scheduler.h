// The scanline scheduler: master clock, beam position and the line events of each frame
// (DRAM refresh, rendering, HDMA, H/V IRQ, NMI and automatic joypad read, the frame end at
// line 240), and the frame loop that interleaves interrupt service, steps and their time.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// NTSC timing in master clocks.
constexpr uint32_t kClocksPerCycle = 8;
constexpr uint16_t kLineClocks = 1364;
constexpr uint16_t kShortLineClocks = 1360;  // line 240 when the frame parity is 1
constexpr uint16_t kLinesPerFrame = 262;
// Lines 1-224 are shown, in frame rows 0-223; HDMA steps on lines 0-223.
constexpr uint16_t kVisibleLines = 224;
constexpr uint16_t kVblankLine = 225;
constexpr uint16_t kFrameEndLine = 240;
constexpr uint16_t kRenderPosition = 1080;
constexpr uint16_t kHdmaPosition = 1104;
constexpr uint16_t kRefreshClocks = 40;
constexpr uint16_t kFirstRefreshPosition = 536;  // the set-up's first line
constexpr uint16_t kRefreshBase = 538;           // less the clock phase at the line's start
constexpr uint16_t kHdmaLineClocks = 2;
constexpr uint32_t kAutojoyClocks = 4224;
constexpr uint64_t kFirstInstructionClock = 186;
// The longer of the two frames (the other's line 240 is 4 clocks shorter): the most master
// clocks the game's audio instance is ever behind the core, since every frame end catches it up.
constexpr uint64_t kLongFrameClocks = uint64_t(kLinesPerFrame) * kLineClocks;
constexpr uint64_t kTraceHashBasis = 0x14650FB0739D0383ull;

// Runs until the frame counter moves: 1 frame completed; 0 failed, stopped, budget spent or no
// frame; -1 for a null core, a zero budget or a refused joypad word. A turn of the loop that
// neither retires an instruction nor moves the clock (an interrupt pending that the poll does not
// take, as inside interrupt service) fails the core with a text that begins kFrameLoopStalled and
// names the interrupt state, the line and the position.
int sched_run_until_frame_end(StaticCore* core, uint16_t pad1, uint16_t pad2, uint64_t budget);
inline constexpr char kFrameLoopStalled[] = "Frame loop stalled: no instruction retired and the clock stood still";

// Advances by `clocks` master clocks of CPU time with every line event on the way; 0 for a
// null, inactive or failed core.
int sched_advance(StaticCore* core, uint32_t clocks);

// sched_advance with its common case first, as the frame loop advances: CPU time that ends
// before the next line event is one clock step and an IRQ test. The same result in every case.
int sched_advance_within(StaticCore* core, uint32_t clocks);

// Charges CPU cycles (0 counts as an unknown 3) at 8 master clocks each; 0 when inactive.
int sched_charge_cycles(StaticCore* core, uint32_t cycles);

// 1 when the scheduler block holds a state that a frame run leaves (or none yet: before the
// first-frame set-up, which replaces the positions, only its two flags and the interrupt bytes,
// all clear, are checked): the line, the position in it, the line's length, the clock phase, the
// refresh position and the joypad read keep to the line timing, the master clock is the one
// that the frame counter, the line and the position give, no interrupt service is under way,
// and the NMI is marked raised or pending only where the frame raises it. A failed core may have
// stopped at a frame end before counting it, or inside interrupt service.
int sched_state_valid(const StaticCore* core);

// The frame counter; 0 without a core.
uint64_t sched_frame_counter(const StaticCore* core);

// 2 when the instruction about to run gets the 60 FPS cost, else 0.
int sched_fps60_step_clocks(const StaticCore* core);

// Steps of the scheduler.
void sched_init(StaticCore* core);
void sched_tick(StaticCore* core, uint32_t clocks);
void sched_irq_test(StaticCore* core);
int sched_poll_interrupts(StaticCore* core);
void frame_trace_emit(StaticCore* core);
