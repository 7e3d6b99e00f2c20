// Scanline scheduler and frame loop.
#include "core/scheduler.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "audio/apu_bridge.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/cpu_io.h"
#include "core/digest.h"
#include "core/edition_calls.h"
#include "core/failure.h"
#include "core/hdma.h"
#include "core/interrupt.h"
#include "core/ppu_render.h"
#include "core/step.h"
#include "edition/edition_state.h"
#include "edition/game_code.h"
#include "step_dispatch.h"

namespace {

constexpr uint8_t kNmiEnable = 0x80;
constexpr uint8_t kVIrqEnable = 0x20;
constexpr uint8_t kHIrqEnable = 0x10;
constexpr uint8_t kAutojoyEnable = 0x01;

uint16_t h_irq_position(const StaticCore* core) { return uint16_t((core->htime + 1) * 4); }

void sync_copies(StaticCore* core) {
  core->master_clock_copy = core->sched.master_clock;
  core->h_copy = core->sched.h;
  core->v_copy = core->sched.v;
}

void finish_autojoy(StaticCore* core) {
  SchedulerBlock& s = core->sched;
  for (int pad = 0; pad < 2; ++pad) {
    core->joypad_latched[pad] = core->joypad_words[pad];
    core->cpu_io_registers[0x18 + 2 * pad] = uint8_t(core->joypad_words[pad]);
    core->cpu_io_registers[0x19 + 2 * pad] = uint8_t(core->joypad_words[pad] >> 8);
    core->joypad_latched_34[pad] = 0;
  }
  std::memset(&core->cpu_io_registers[0x1C], 0, 4);
  ++s.autojoy_completed;
  core->autojoy_busy = 0;
  s.autojoy_clocks_left = 0;
}

// Line 240: the frame digest, the audio catch-up, then the frame is counted.
void frame_end(StaticCore* core) {
  SchedulerBlock& s = core->sched;
  sha256_hex(core->frame_buffer, sizeof core->frame_buffer, s.frame_digest);
  if (!apu_frame_sync(core, s.master_clock)) return;
  ++s.frame_counter;
  s.frame_end_mark = 1;
  frame_trace_emit(core);
  core_emit_event(core, kEventFrameEnd, uint32_t(core->pb) << 16 | core->pc, 0, 1);
}

// Start of a new line; 0 when a line event fails.
int start_line(StaticCore* core) {
  SchedulerBlock& s = core->sched;
  s.h = uint16_t(s.h - s.line_length);
  if (++s.v == kLinesPerFrame) {
    s.v = 0;
    s.parity ^= 1;
  }
  s.line_length = (s.parity == 1 && s.v == kFrameEndLine) ? kShortLineClocks : kLineClocks;
  s.refresh_done = 0;
  s.line_rendered = 0;
  s.refresh_position = uint16_t(kRefreshBase - s.phase);
  sync_copies(core);
  if (s.v == 0) {
    if (!hdma_frame_init(core)) return 0;
    core->nmi_flag = 0;
    s.nmi_this_frame = 0;
  } else if (s.v == kVblankLine) {
    core->nmi_flag = 1;
    if (core->nmitimen & kNmiEnable) {
      s.nmi_pending = 1;
      s.nmi_this_frame = 1;
    }
    if (core->nmitimen & kAutojoyEnable) {
      ++s.autojoy_started;
      core->autojoy_busy = 1;
      s.autojoy_clocks_left = kAutojoyClocks;
    }
  } else if (s.v == kFrameEndLine) {
    frame_end(core);
  }
  return 1;
}

inline void tick(StaticCore* core, uint32_t clocks) {
  SchedulerBlock& s = core->sched;
  s.master_clock += clocks;
  s.phase = uint8_t((s.phase + clocks) % 8);
  if (core->autojoy_busy) {
    if (clocks >= s.autojoy_clocks_left) finish_autojoy(core);
    else s.autojoy_clocks_left -= clocks;
  }
  s.h = uint16_t(s.h + clocks);
  sync_copies(core);
}

// 1 on the lines that are rendered, 1-224: line v into frame row v - 1.
inline int shown_line(uint16_t v) { return v - 1u < kVisibleLines; }

inline void irq_test(StaticCore* core) {
  SchedulerBlock& s = core->sched;
  const int h_irq = (core->nmitimen & kHIrqEnable) != 0;
  const int v_irq = (core->nmitimen & kVIrqEnable) != 0;
  if (!h_irq && !v_irq) {
    s.irq_condition = 0;
    return;
  }
  const int holds = (!v_irq || s.v == core->vtime) && (!h_irq || s.h >= h_irq_position(core));
  if (holds && !s.irq_condition) {
    s.irq_pending = 1;
    core->irq_flag = 1;
  }
  s.irq_condition = uint8_t(holds);
}

// The next position of the line at which the advance stops: the nearest line event after H,
// or the end of the line; 0 when the line still owes its rendering at a position H has passed.
inline uint32_t next_stop(const StaticCore* core) {
  const SchedulerBlock& s = core->sched;
  const int hdma_line = s.v < kVisibleLines;
  uint32_t next = s.line_length;
  auto stop_at = [&](uint32_t position) {
    if (position > s.h && position < next) next = position;
  };
  if (!s.refresh_done) stop_at(s.refresh_position);
  if (shown_line(s.v) && !s.line_rendered) {
    if (s.h >= kRenderPosition) return 0;
    stop_at(kRenderPosition);
  }
  if (hdma_line && core->hdma_active) stop_at(kHdmaPosition);
  if (core->nmitimen & kHIrqEnable) stop_at(h_irq_position(core));
  return next;
}

// The 60 FPS cost (sched_fps60_step_clocks).
inline int fps60_cost(const StaticCore* core) {
  // The byte tests and the pc come first; the edition's flags are plain reads.
  if (!core || core->hdmaen != 0x7F || core->sched.in_service) return 0;
  if (!fps60_cost_pc(uint32_t(core->pb) << 16 | core->pc)) return 0;
  return fps60_active(core) && !edition_menu_open(core) ? 2 : 0;
}

// The interrupt poll (sched_poll_interrupts).
inline int poll(StaticCore* core) {
  SchedulerBlock& s = core->sched;
  if (s.nmi_pending && !s.in_service) {
    s.nmi_pending = 0;
    s.in_service = 1;
    if (!cpu_service_nmi(core)) return 0;
    ++s.nmi_completed;
    s.in_service = 0;
  } else if (s.irq_pending && !s.in_service && !(core->p & kFlagI)) {
    s.irq_pending = 0;
    s.in_service = 1;
    if (!cpu_service_irq(core)) return 0;
    ++s.irq_completed;
    s.in_service = 0;
  }
  return 1;
}

}  // namespace

void sched_init(StaticCore* core) {
  SchedulerBlock& s = core->sched;
  s.active = 1;
  s.parity = 0;
  core->apu_route = 1;
  s.master_clock = kFirstInstructionClock;
  s.h = uint16_t(kFirstInstructionClock);
  s.v = 0;
  s.phase = uint8_t(kFirstInstructionClock % 8);
  s.line_length = kLineClocks;
  s.refresh_position = kFirstRefreshPosition;
  s.refresh_done = 0;
  s.setup_cleared = 0;
  std::memset(s.frame_digest, 0, sizeof s.frame_digest);
  sync_copies(core);
  core->frame_trace_callback = nullptr;
  core->frame_trace_user = nullptr;
  core->trace_start_frame = 0;
  core->trace_hash = kTraceHashBasis;
  core->trace_enabled = 0;
  core->bg_modes_seen = 0;
  std::memset(core->trace_first_digest, 0, sizeof core->trace_first_digest);
  s.setup_done = 1;
}

void sched_tick(StaticCore* core, uint32_t clocks) { tick(core, clocks); }

void sched_irq_test(StaticCore* core) { irq_test(core); }

int sched_advance(StaticCore* core, uint32_t clocks) {
  if (!core || !core->sched.active || core->failed) return 0;
  SchedulerBlock& s = core->sched;
  while (clocks) {
    if (core->failed) return 0;
    const int shown = shown_line(s.v), hdma_line = s.v < kVisibleLines;
    uint32_t next = s.line_length;
    auto stop_at = [&](uint32_t position) {
      if (position > s.h && position < next) next = position;
    };
    if (!s.refresh_done) stop_at(s.refresh_position);
    if (shown && !s.line_rendered) stop_at(kRenderPosition);
    if (hdma_line && core->hdma_active) stop_at(kHdmaPosition);
    if (core->nmitimen & kHIrqEnable) stop_at(h_irq_position(core));
    const uint32_t step = next > s.h ? (next - s.h < clocks ? next - s.h : clocks) : 0;
    tick(core, step);
    clocks -= step;

    if (!s.refresh_done && s.h == s.refresh_position) {
      ++s.refreshes;
      s.refresh_done = 1;
      tick(core, kRefreshClocks);
      continue;
    }
    if (shown && !s.line_rendered && s.h >= kRenderPosition) {
      if (!ppu_render_scanline(core, s.v - 1u)) return 0;
      ++s.lines_rendered;
      s.line_rendered = 1;
      continue;
    }
    if (hdma_line && core->hdma_active && s.h == kHdmaPosition) {
      if (!hdma_run_line(core)) return 0;
      tick(core, kHdmaLineClocks);
      continue;
    }
    irq_test(core);
    if (s.h < s.line_length) continue;
    if (!start_line(core)) return 0;
    irq_test(core);
  }
  return core->failed ? 0 : 1;
}

namespace {

// sched_advance_within, inlined into the frame loop.
[[gnu::always_inline]] inline int advance_within(StaticCore* core, uint32_t clocks) {
  if (core->sched.active && !core->failed && clocks && core->sched.h + clocks < next_stop(core)) {
    tick(core, clocks);
    irq_test(core);
    return 1;
  }
  return sched_advance(core, clocks);
}

// --- Charging an instruction: the general loop, the quiet stretch, the chains and the frame
// wait's pass all charge a retired instruction through these.

// The cycles charged for an instruction whose cycle-table entry is `known`: 3 for a key the table
// does not know (0).
constexpr uint32_t kUnknownCycles = 3;
constexpr uint32_t charged_cycles(uint32_t known) { return known ? known : kUnknownCycles; }

// charged_cycles, counting an unknown key in unknown_cycle_steps.
inline uint32_t charged_cycles_counted(StaticCore* core, uint32_t known) {
  core->sched.unknown_cycle_steps += known == 0;
  return charged_cycles(known);
}

// The CPU cycles and master clocks an instruction is charged: its cycles at kClocksPerCycle, or
// with a 60 FPS cost one cycle of that many clocks.
struct Charge {
  uint32_t cycles, clocks;
};
inline Charge instruction_charge(uint32_t cycles, int fps60_clocks) {
  return fps60_clocks ? Charge{1, uint32_t(fps60_clocks)} : Charge{cycles, cycles * kClocksPerCycle};
}

// The DMA time of an instruction (the growth of the DMA clock total since `dma_before`), advanced
// after its own clocks; 0 after a failure.
inline int advance_dma(StaticCore* core, uint64_t dma_before) {
  if (core->dma_clock_total <= dma_before) return 1;
  const uint64_t growth = core->dma_clock_total - dma_before;
  return sched_advance(core, growth > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(growth));
}

}  // namespace

int sched_advance_within(StaticCore* core, uint32_t clocks) { return advance_within(core, clocks); }

int sched_charge_cycles(StaticCore* core, uint32_t cycles) {
  if (!core || !core->sched.active) return 0;
  cycles = charged_cycles_counted(core, cycles);
  core->sched.cpu_cycles += cycles;
  return advance_within(core, cycles * kClocksPerCycle);
}

uint64_t sched_frame_counter(const StaticCore* core) { return core ? core->sched.frame_counter : 0; }

int sched_fps60_step_clocks(const StaticCore* core) { return fps60_cost(core); }

int sched_poll_interrupts(StaticCore* core) { return poll(core); }

// A trace chains the frame digests (FNV-1a 64) and hands one line per frame to the callback.
void frame_trace_emit(StaticCore* core) {
  if (!core->trace_enabled) return;
  const SchedulerBlock& s = core->sched;
  if (!core->trace_first_digest[0]) std::memcpy(core->trace_first_digest, s.frame_digest, sizeof s.frame_digest);
  uint64_t hash = core->trace_hash;
  for (const char* c = s.frame_digest; *c; ++c) {
    hash ^= uint8_t(*c);
    hash *= 0x100000001B3ull;
  }
  core->trace_hash = hash;
  if (!core->frame_trace_callback) return;
  char line[128];
  std::snprintf(line, sizeof line, "%llu %s %016llx", static_cast<unsigned long long>(s.frame_counter),
                s.frame_digest, static_cast<unsigned long long>(hash));
  core->frame_trace_callback(core->frame_trace_user, line);
}

namespace {

// The game's frame wait (game_code.h): its load and its branch, M0X0 keys.
constexpr ContextKey kFrameWaitLoad = kFrameWaitKey;
constexpr ContextKey kFrameWaitBranch = game_code::m0x0_key(game_code::kFrameWaitBranch);

// The NMI that the frame loop raises after an instruction in the vertical blank.
inline void raise_late_nmi(StaticCore* core) {
  SchedulerBlock& s = core->sched;
  if ((core->nmitimen & kNmiEnable) && s.v >= kVblankLine && !s.in_service && !s.nmi_this_frame) {
    s.nmi_pending = 1;
    s.nmi_this_frame = 1;
  }
}

// Charges a retired instruction as the general loop does: its cycles and clocks, its DMA time,
// then the late NMI; 0 after a failure.
[[gnu::always_inline]] inline int charge_step(StaticCore* core, Charge charge, uint64_t dma_before) {
  assert(charge.cycles && charge.clocks);
  core->sched.cpu_cycles += charge.cycles;
  if (!advance_within(core, charge.clocks) || !advance_dma(core, dma_before)) return 0;
  raise_late_nmi(core);
  return 1;
}

// 1 when nothing but time can happen before the line's next stop (but an IRQ whose condition
// the last test found to hold): the scheduler active, no interrupt pending, H/V IRQs and the
// automatic joypad read off, no late NMI due, and no event hook, stop, failure or coverage.
inline int only_time_passes(StaticCore* core) {
  const SchedulerBlock& s = core->sched;
  if (!s.active || s.nmi_pending || s.irq_pending || core->autojoy_busy) return 0;
  if (core->nmitimen & (kHIrqEnable | kVIrqEnable)) return 0;
  if ((core->nmitimen & kNmiEnable) && s.v >= kVblankLine && !s.in_service && !s.nmi_this_frame) return 0;
  return !core->event_hook && !core->failed && !core->stop_requested && !core_byte_at(core, kCoverageEnable);
}

// 1 when the frame wait's instruction at `key` (its load or its branch) may be passed as
// stepping it would leave the machine: nothing but time can happen (no event hook, stop,
// failure, coverage, interrupt or automatic joypad read pending or due, H/V IRQs off), the
// rivals' hook is idle and the 60 FPS mode neither on nor asked for at both pcs (the branch's
// entry then passes the key to the shard), the image holds the wait, the re-entry surface both
// keys, and the load finds the word 0 (the branch, Z set).
int frame_wait_holds(StaticCore* core, ContextKey key) {
  if (cpu_context_key(core) != key || !only_time_passes(core)) return 0;
  if (core->fps60_active || core->fps60_requested || fps60_entries_always) return 0;
  if (!rival_step_hook_idle(core, kFrameWaitLoad) || !rival_step_hook_idle(core, kFrameWaitBranch)) return 0;
  if (!core->rom || std::memcmp(core->rom + game_code::kFrameWaitRom, game_code::kFrameWaitBytes, 4) != 0) return 0;
  if (key == kFrameWaitLoad) {
    const int32_t word = bus_wram_word_index((core->d + 0x0Cu) & 0xFFFFu);
    if (word < 0 || core->wram[word] != 0 || core->wram[word + 1] != 0) return 0;
  } else if (!cpu_flag_test(core, kFlagZ)) {
    return 0;
  }
  return reentry_has_context(kFrameWaitLoad) && reentry_has_context(kFrameWaitBranch);
}

// At the frame wait's load, up to `limit` retired instructions in the frame that began at
// `start_frame`: passes the wait (load and branch) as stepping it would, while
// frame_wait_holds. The whole rounds that end before the next line event go at once; the round
// that reaches it goes instruction by instruction, each advanced as the frame loop advances it,
// and the pass goes on after it while the wait holds in the same frame. Each load reads the
// word (two bus reads, mdr its high byte) and leaves A 0 with Z set and N clear, each branch
// goes back to the load, each retires one instruction of the re-entry surface and charges its
// cycles. Returns the instructions passed (0: the general path steps the wait), or -1 after a
// failure.
int64_t pass_frame_wait(StaticCore* core, const CycleTable* table, CycleRow& cycle_row, uint64_t limit,
                        uint64_t start_frame) {
  assert(cpu_context_key(core) == kFrameWaitLoad);
  SchedulerBlock& s = core->sched;
  int64_t passed = 0;
  // The cycles the loop charges.
  const uint32_t load_known = cycle_row.lookup(table, kFrameWaitLoad);
  const uint32_t branch_known = cycle_row.lookup(table, kFrameWaitBranch);
  const uint32_t load = charged_cycles(load_known), branch = charged_cycles(branch_known);
  const uint32_t round_clocks = (load + branch) * kClocksPerCycle;
  auto charge = [&](uint32_t known) {
    ++core->instructions;
    ++core->surface_steps[kStepsReentry];
    ++passed;
    return charge_step(core, instruction_charge(charged_cycles_counted(core, known), 0), core->dma_clock_total);
  };
  while (core->instructions < limit && frame_wait_holds(core, kFrameWaitLoad)) {
    const uint32_t stop = next_stop(core);
    if (stop <= s.h) break;
    uint64_t rounds = (stop - s.h - 1) / round_clocks;
    if (rounds > (limit - core->instructions) / 2) rounds = (limit - core->instructions) / 2;
    cpu_set_a16(core, 0);
    cpu_set_nz16(core, 0);
    core->mdr = 0;
    if (rounds) {
      core->bus_read_count += 2 * rounds;
      core->instructions += 2 * rounds;
      core->surface_steps[kStepsReentry] += 2 * rounds;
      s.cpu_cycles += rounds * (load + branch);
      s.unknown_cycle_steps += rounds * ((load_known == 0) + (branch_known == 0));
      passed += int64_t(2 * rounds);
      tick(core, uint32_t(rounds * round_clocks));
      irq_test(core);
      if (core->instructions >= limit) break;
    }
    // The round that reaches the stop.
    core->bus_read_count += 2;
    core->pc = uint16_t(kFrameWaitBranch);
    if (!charge(load_known)) return -1;
    if (s.frame_counter != start_frame || core->instructions >= limit || !frame_wait_holds(core, kFrameWaitBranch))
      break;
    core->pc = uint16_t(kFrameWaitLoad);
    if (!charge(branch_known)) return -1;
    if (s.frame_counter != start_frame) break;
  }
  return passed;
}

// 1 when only time can happen before the line's next stop and no IRQ condition is left held
// (the stretch's ticks make no IRQ test).
inline int quiet(StaticCore* core) { return !core->sched.irq_condition && only_time_passes(core); }

// The master clock and H of a quiet instruction and their copies (no stop reached, the automatic
// joypad read off): all of its tick where `clocks` are whole cycles, which leave the phase and V.
inline void tick_quiet_cycles(StaticCore* core, uint32_t clocks) {
  SchedulerBlock& s = core->sched;
  s.master_clock += clocks;
  s.h = uint16_t(s.h + clocks);
  core->master_clock_copy = s.master_clock;
  core->h_copy = s.h;
}

// The clock of a quiet instruction: no stop reached, the automatic joypad read off.
inline void tick_quiet(StaticCore* core, uint32_t clocks) {
  SchedulerBlock& s = core->sched;
  s.phase = uint8_t((s.phase + clocks) % 8);
  tick_quiet_cycles(core, clocks);
  core->v_copy = s.v;
}

// The re-entry cases that may chain from `key` in a quiet stretch (those that the step's one
// dispatch would call on it: on a 60 FPS page, at a key its entry does not act on), or none.
inline KeyedCases chain_cases(const StaticCore* core, ContextKey key) {
  const uint8_t slot = step_detail::kPageSlots.reentry[context_key_page(key)];
  KeyedCases cases = step_detail::kReentryCases[slot];
  if (!cases) {
    cases = step_detail::kFps60PageCases[slot];
    if (!cases || fps60_entry_key(key)) return nullptr;
  }
  return rival_step_hook_idle(core, key & 0xFFFFFFu) ? cases : nullptr;
}

// Charges the running instruction of a quiet stretch as the frame loop charges it (`charge`),
// with the DMA clock total before it in `chain`. The clock ticks without the stop tests while the instruction stays
// below the line's stop and NMITIMEN keeps its value; otherwise, and for DMA time, the general
// advance, after which the stretch looks again at its stop and NMITIMEN. 0 when the stretch ends
// there (a failure, the frame's end, quiet() no longer holding); its dispatch is counted by the
// caller.
int charge_quiet(StaticCore* core, StepChain* chain, Charge charge) {
  SchedulerBlock& s = core->sched;
  ++chain->ran;
  s.cpu_cycles += charge.cycles;
  if (s.h + charge.clocks < chain->stop && core->nmitimen == chain->nmitimen) [[likely]] {
    tick_quiet(core, charge.clocks);
    if (core->dma_clock_total == chain->dma) [[likely]] return 1;
  } else if (!advance_within(core, charge.clocks)) {
    return 0;
  }
  if (!advance_dma(core, chain->dma)) return 0;
  raise_late_nmi(core);
  chain->dma = core->dma_clock_total;
  chain->stop = next_stop(core);
  chain->nmitimen = core->nmitimen;
  chain->ended = s.frame_counter != chain->start_frame || !quiet(core) || chain->stop <= s.h;
  return !chain->ended;
}

// The frame loop's instructions while quiet() holds, each charged as the general loop charges
// it (charge_quiet); returns how many ran, or -1 after a failure. While NMITIMEN keeps its value
// nothing an instruction does moves the line's next stop, no IRQ test or late NMI can fire and
// the automatic joypad read stays off, so most instructions only tick the clock. The stretch
// goes on through the line's stops, changes of NMITIMEN and DMA time as long as quiet() holds in
// the same frame; it ends at the frame wait and at the budget (the general loop takes those). A
// re-entry case runs with the stretch as its chain, so that it may run its successors of the
// same page at once (sched_chain_next).
[[gnu::noinline]] int run_quiet(StaticCore* core, const CycleTable* table, CycleRow& cycle_row, uint64_t start_instructions,
              uint64_t budget, uint64_t start_frame) {
  SchedulerBlock& s = core->sched;
  StepChain chain{budget < ~start_instructions ? start_instructions + budget : ~0ull,
                  start_frame, 0, next_stop(core), 0, 0, core->nmitimen, 0};
  if (chain.stop <= s.h) return 0;
  while (core->instructions < chain.limit) {
    const ContextKey key = cpu_context_key(core);
    if (key == kFrameWaitLoad) break;
    const int fps60_clocks = fps60_cost(core);
    const uint32_t known = cycle_row.lookup(table, key);
    const int unknown = known == 0;
    chain.dma = core->dma_clock_total;
    chain.cycles = charged_cycles_counted(core, known);
    const KeyedCases cases = fps60_clocks || unknown ? nullptr : chain_cases(core, key);
    if (cases) {
      const int done = cases(core, key, &chain);
      if (done == 2) {  // all charged
        if (core->failed) return -1;
        if (chain.ended) break;
        continue;
      }
      if (done == kNoCase) [[unlikely]] {
        if (!step_detail::no_case(core, key) || core->failed) return -1;
      } else {
        ++core->surface_steps[kStepsReentry];  // as the step's one dispatch counts it
        if (!done || core->failed) return -1;
      }
    } else if (!step_detail::step_key_quiet(core, key) || core->failed) {
      return -1;
    }
    // The last instruction that ran (chain.cycles its cycles), not yet charged.
    if (!charge_quiet(core, &chain, instruction_charge(chain.cycles, fps60_clocks))) {
      if (core->failed) return -1;
      break;
    }
  }
  return int(chain.ran);
}

}  // namespace

namespace {

// The checks that run_quiet makes before the next instruction, and its dispatch's (the rivals'
// hook idle at a pc it does not name): 0 when `next` may run in the chain.
inline int chain_next_stops(const StaticCore* core, const StepChain* chain, ContextKey next, uint32_t how) {
  if ((how & kChainNextStops) || core->instructions >= chain->limit || cpu_context_key(core) != next) return 2;
  if ((how & kChainNextFps60) && fps60_cost(core)) return 2;
  return rival_step_hook_idle_unnamed(core) ? 0 : 2;
}

// sched_chain_next where the instruction reaches the line's stop, changes NMITIMEN or takes DMA
// time, or the core failed.
[[gnu::noinline]] int chain_next_charged(StaticCore* core, StepChain* chain, ContextKey next, uint32_t next_cycles,
                                         uint32_t how) {
  if (core->failed) return 1;
  ++core->surface_steps[kStepsReentry];
  if (!charge_quiet(core, chain, instruction_charge(chain->cycles, 0))) return 2;
  if (const int r = chain_next_stops(core, chain, next, how)) return r;
  chain->cycles = next_cycles;
  return 0;
}

}  // namespace

// The common case, charge_quiet's tick only, kept free of calls so that it saves no registers.
int sched_chain_next(StaticCore* core, StepChain* chain, ContextKey next, uint32_t next_cycles, uint32_t how) {
  assert(chain && chain != routed_step());  // sc_chain hands over a stretch's chain only
  SchedulerBlock& s = core->sched;
  const uint32_t clocks = chain->cycles * kClocksPerCycle;
  if (core->failed || s.h + clocks >= chain->stop || core->nmitimen != chain->nmitimen ||
      core->dma_clock_total != chain->dma) [[unlikely]]
    return chain_next_charged(core, chain, next, next_cycles, how);
  ++core->surface_steps[kStepsReentry];
  ++chain->ran;
  s.cpu_cycles += chain->cycles;
  tick_quiet_cycles(core, clocks);
  if (const int r = chain_next_stops(core, chain, next, how)) return r;
  chain->cycles = next_cycles;
  return 0;
}

namespace {

// A turn of the frame loop that neither retired an instruction nor moved the clock: no later
// turn could either (an interrupt is pending that the poll does not take). Fails the core with
// the state that holds it.
[[gnu::cold, gnu::noinline]] void fail_stalled(StaticCore* core) {
  const SchedulerBlock& s = core->sched;
  char text[192];
  std::snprintf(text, sizeof text,
                "%s: NMI pending %u, IRQ pending %u, I %u, inside interrupt service %u, line %u, H %u.",
                kFrameLoopStalled, unsigned(s.nmi_pending), unsigned(s.irq_pending),
                unsigned((core->p & kFlagI) != 0), unsigned(s.in_service), unsigned(s.v), unsigned(s.h));
  core_fail(core, text, nullptr);
}

}  // namespace

int sched_run_until_frame_end(StaticCore* core, uint16_t pad1, uint16_t pad2, uint64_t budget) {
  if (!core || budget == 0) return -1;
  SchedulerBlock& s = core->sched;
  if (!s.setup_done) sched_init(core);
  if (!cpu_io_set_joypad(core, 0, pad1) || !cpu_io_set_joypad(core, 1, pad2)) return -1;
  const uint64_t start_instructions = core->instructions;
  const uint64_t start_frame = s.frame_counter;
  if (core->failed) return 0;
  const CycleTable* const table = cpu_cycle_table();  // the address of one table, the same every call
  CycleRow cycle_row;
  // Each turn retires an instruction or moves the clock (or both): its quiet stretch, frame wait
  // pass, step, advance and DMA time each do, and a poll that services an interrupt does.
  while (s.frame_counter == start_frame && core->instructions - start_instructions < budget) {
    const uint64_t turn_instructions = core->instructions, turn_clock = s.master_clock;
    if (!poll(core)) break;
    const int irq_due = s.irq_pending && !(core->p & kFlagI);
    if (!s.nmi_pending && !irq_due) {
      if (quiet(core)) {
        const int ran = run_quiet(core, table, cycle_row, start_instructions, budget, start_frame);
        if (ran < 0) break;
        if (ran > 0) continue;
      }
      const ContextKey key = cpu_context_key(core);
      if (key == kFrameWaitLoad) [[unlikely]] {
        const uint64_t limit = budget < ~start_instructions ? start_instructions + budget : ~0ull;
        const int64_t passed = pass_frame_wait(core, table, cycle_row, limit, start_frame);
        if (passed < 0) break;
        if (passed > 0) continue;
      }
      const int fps60_clocks = fps60_cost(core);
      const uint32_t cycles = charged_cycles_counted(core, cycle_row.lookup(table, key));  // cpu_instruction_cycles
      const uint64_t dma_before = core->dma_clock_total;
      if (!cpu_step_key(core, key)) break;
      if (!charge_step(core, instruction_charge(cycles, fps60_clocks), dma_before)) break;
    }
    if (core->failed) break;
    if (core->instructions == turn_instructions && s.master_clock == turn_clock) [[unlikely]] {
      fail_stalled(core);
      break;
    }
  }
  if (core->failed) return 0;
  return s.frame_counter != start_frame ? 1 : 0;
}
