// Interrupt entry, trampolines and the synchronous handler loops.
#include "core/interrupt.h"

#include "core/bus.h"
#include "core/cpu.h"
#include "core/edition_calls.h"
#include "core/failure.h"
#include "core/scheduler.h"
#include "core/step.h"
#include "core/surfaces.h"

namespace {

constexpr uint8_t kOpJml = 0x5C;
constexpr uint32_t kNmiVector = 0x00FFEA;
constexpr uint32_t kIrqVector = 0x00FFEE;
constexpr uint32_t kFirstEpochNmi = 0x0F8000;
constexpr uint32_t kLaterNmi = 0x00EC1A;
constexpr uint32_t kLaterIrq = 0x00EC5B;

// Where the main program was interrupted, taken before the interrupt pushes anything. A handler
// has returned when PB, PC and S all match again.
struct Boundary {
  uint8_t pb;
  uint16_t pc;
  uint16_t s;
};

uint32_t pb_pc(const StaticCore* core) { return uint32_t(core->pb) << 16 | core->pc; }

// S is compared as well as the address, so reaching the same address with bytes still on the stack
// does not count as a return.
int at_boundary(const StaticCore* core, const Boundary& b) {
  return core->pb == b.pb && core->pc == b.pc && core->s == b.s;
}

// Without an active scheduler no time is kept, and the charge succeeds at once.
int charge(StaticCore* core, uint32_t cycles) {
  return !core->sched.active || sched_charge_cycles(core, cycles);
}

int in_dma_block(const StaticCore* core) { return core->pb == 0x0F && core->pc >= 0xA21A && core->pc <= 0xA23D; }

// One handler instruction with its events and time: 1 performed, 0 failed or stopped.
int handler_instruction(StaticCore* core, StepFunction fn) {
  // The cost is taken before the step runs, while PB, PC and P still describe this instruction.
  const uint32_t cycles = core->sched.active ? cpu_instruction_cycles(core) : 0;
  if (core->failed || core->stop_requested) return 0;
  const uint32_t value = pb_pc(core);
  core_emit_event(core, kEventBeforeInstruction, value, 0, 1);
  // A stop requested during the event leaves the instruction unperformed, with PC still on it, and
  // the caller ends its loop.
  if (core->stop_requested) return 0;
  if (!rival_step_hook_idle(core, value)) rival_step_hook(core, value);
  if (core->failed) return 0;
  if (!fn(core)) return 0;
  core_emit_event(core, kEventAfterInstruction, value, 0, 1);
  // A cost of 0 is charged as 3 cycles, so time still moves on with each instruction.
  return charge(core, cycles ? cycles : 3);
}

int first_epoch(StaticCore* core, const Boundary& boundary) {
  if (!cpu_set_pc(core, kFirstEpochNmi)) return 0;
  if (!charge(core, 4)) return 0;
  // REP #$34 at 0F:8000, under any context.
  core_emit_event(core, kEventBeforeInstruction, kFirstEpochNmi, 0, 1);
  if (core->stop_requested) return 0;
  // The first row of first_nmi_shard is 8002 and expects M and X clear, so this REP has to be
  // performed here, before the loop.
  core->p &= uint8_t(~(kFlagM | kFlagX | kFlagI));
  core->pc = uint16_t(core->pc + 2);
  ++core->instructions;
  core_emit_event(core, kEventAfterInstruction, kFirstEpochNmi, 0, 1);
  if (!charge(core, 3)) return 0;
  for (uint32_t n = 0;; ++n) {
    if (core->failed) return 0;
    if (n >= kFirstEpochInstructionLimit)
      return core_fail(core, "Version 22 first-epoch semantic NMI did not RTI to its interrupted main-core boundary.",
                       "0F:8000");
    // PC picks the table for each instruction: the call at 0F:8016 moves PC to A21A, and the
    // return at A23D brings it back to 8019.
    if (!handler_instruction(core, in_dma_block(core) ? nmi_dma_shard : first_nmi_shard)) return 0;
    if (at_boundary(core, boundary)) return 1;
  }
}

int later_handler(StaticCore* core, uint32_t target, const Boundary& boundary) {
  if (!cpu_set_pc(core, target)) return 0;
  for (uint32_t n = 0; n < kLaterHandlerInstructionLimit; ++n) {
    if (!handler_instruction(core, later_interrupt_step)) return 0;
    if (at_boundary(core, boundary)) return 1;
    if (core->failed) return 0;
  }
  if (core->failed) return 0;
  return core_fail(core, "Version 22 later interrupt handler did not return to the interrupted main-core boundary.",
                   nullptr);
}

}  // namespace

int cpu_service_nmi(StaticCore* core) { return cpu_service_interrupt(core, 1); }
int cpu_service_irq(StaticCore* core) { return cpu_service_interrupt(core, 0); }

int cpu_service_interrupt(StaticCore* core, int is_nmi) {
  if (!core || core->failed || core->stop_requested) return 0;  // an earlier failure stays the cause
  if (core->e)
    return core_fail(core, "Version 22 main-core semantic interrupt service requires the reached native-mode CPU state.",
                     nullptr);
  if (is_nmi) ++core->nmi_services;
  else ++core->irq_services;
  // Must come before the pushes, which move S; otherwise the comparison after RTI would not match.
  const Boundary boundary{core->pb, core->pc, core->s};
  // The native-mode frame is PB, PC high, PC low, P. The handler's RTI pulls the four bytes in the
  // reverse order.
  if (!cpu_push8(core, core->pb) || !cpu_push8(core, uint8_t(core->pc >> 8)) || !cpu_push8(core, uint8_t(core->pc)) ||
      !cpu_push8(core, core->p))
    return 0;
  core->p = uint8_t((core->p & ~kFlagD) | kFlagI);
  uint16_t vector;
  if (!bus_read16(core, is_nmi ? kNmiVector : kIrqVector, &vector)) return 0;
  core->pc = vector;
  core->pb = 0;
  if (!charge(core, 8)) return 0;
  if (is_nmi) core->nmi_flag = 1;
  else core->irq_flag = 1;
  // The vector has to point at a JML in the first bytes of WRAM; the limit of 4 keeps the operand
  // reads within byte 7.
  if (vector > 4 || core->wram[vector] != kOpJml)
    return core_fail(core, "Version 22 semantic interrupt did not find a proved low-WRAM JML trampoline.", nullptr);
  // The operand is stored low byte first: 5C 00 80 0F gives the target 0F8000.
  const uint32_t target = core->wram[vector + 1] | core->wram[vector + 2] << 8 | core->wram[vector + 3] << 16;
  if (is_nmi && target == kFirstEpochNmi) return first_epoch(core, boundary);
  if ((is_nmi && target == kLaterNmi) || (!is_nmi && target == kLaterIrq)) return later_handler(core, target, boundary);
  if (is_nmi) return core_fail(core, "Version 22 later NMI trampoline target is outside the ROM-proved epoch family.", "00:0000");
  return core_fail(core, "Version 22 IRQ trampoline target is outside the ROM-proved epoch family.", "00:0004");
}
