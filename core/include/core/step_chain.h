// Chains of re-entry cases: while only time passes in the frame loop, a shard's case whose
// successor lies in the same page runs that successor itself, charging each instruction as the
// loop would, instead of returning to the loop for it.
#pragma once
#include <cstdint>

#include "core/cpu.h"
#include "core/edition_calls.h"
#include "core/static_core.h"
#include "edition/game_code.h"

// The frame loop's stretch as a chain sees it.
struct StepChain {
  uint64_t limit;        // the retired-instruction count at which the stretch ends
  uint64_t start_frame;  // the frame counter of the frame the stretch runs in
  uint64_t dma;          // the DMA clock total before the running instruction
  uint32_t stop;         // the line's next stop, as the stretch last found it
  uint32_t cycles;       // cycles of the running instruction
  uint32_t ran;          // instructions that ran and were charged
  uint8_t nmitimen;      // NMITIMEN as the stretch last found it
  uint8_t ended;         // the last charge ended the stretch
};

// The key of the game's frame wait's load, which the frame loop passes itself.
inline constexpr ContextKey kFrameWaitKey = game_code::m0x0_key(game_code::kFrameWaitLoad);

// How a chain's next instruction is known at its case: it must not run in the chain (the frame
// wait, a pc at which the rivals' hook acts, or a key at which a 60 FPS entry acts), or the 60
// FPS mode may charge it.
inline constexpr uint32_t kChainNextStops = 1;
inline constexpr uint32_t kChainNextFps60 = 2;

// After the running instruction of a chain has retired: 0 when it is charged (the line's stop
// reached, NMITIMEN changed and DMA time taken as the frame loop advances them, after which the
// stretch still holds) and `next` (of `next_cycles` cycles) may run now; else what the case
// returns to the frame loop: 1 when the instruction is not charged (a failure), 2 when it is.
// `how` holds the kChainNext bits of `next`.
int sched_chain_next(StaticCore* core, StepChain* chain, ContextKey next, uint32_t next_cycles, uint32_t how);

// The chain of cpu_step's one dispatch: a single step, whose cases route a key they have no case
// for themselves (sc_no_case), so that the step may end in their call. Never dereferenced.
inline StepChain* routed_step() { return reinterpret_cast<StepChain*>(uintptr_t{1}); }

// sched_chain_next for a case that may have been given no chain (a single step: 1); what `next`
// itself tells is folded where the case is compiled.
inline int sc_chain(StaticCore* core, StepChain* chain, ContextKey next, uint32_t next_cycles) {
  if (!chain || chain == routed_step()) return 1;
  const uint32_t pc = next & 0xFFFFFFu;
  const uint32_t how = (next == kFrameWaitKey || rival_hook_pc_named(pc) || fps60_entry_key(next) ? kChainNextStops : 0) |
                       (fps60_cost_pc(pc) ? kChainNextFps60 : 0);
  return sched_chain_next(core, chain, next, next_cycles, how);
}
