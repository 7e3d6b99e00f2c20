// The test cartridge's epoch-3 surface (test_epoch3, part of test_exec_wram's keys with a gap left
// out): each shared key against the executable-WRAM surface from the same random states, the
// membership test over every bank-$7E key, and the epoch state machine of cpu_step.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "case_list.h"
#include "core/cpu.h"
#include "core/step.h"
#include "core/surfaces.h"
#include "testing/cartridge_state.h"

namespace {

const char kChanged[] = "Version 22 executable-WRAM instruction bytes changed outside the frozen epoch.";
const char kUnknown[] = "Unknown Version 22 executable-WRAM fixed context.";

std::vector<const GeneratedCase*> epoch3_cases() {
  std::vector<const GeneratedCase*> out;
  for (const GeneratedCase& c : kGeneratedCases)
    if (std::string(c.surface) == "test_epoch3") out.push_back(&c);
  return out;
}

struct Random {
  uint32_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

// Random registers and work RAM at the key, the program's bytes at the instruction (its opcode
// alone for a run-time operand), under the key's context.
void random_state(StaticCore* core, const GeneratedCase& c, Random& r) {
  for (uint32_t i = 0; i < sizeof core->wram; i += 4) {
    const uint32_t v = r.next();
    std::memcpy(core->wram + i, &v, 4);
  }
  const bool m8 = (c.key >> 26) & 1;
  core->e = 0;
  core->p = uint8_t((r.next() & ~0x30u) | (m8 ? kFlagM : 0));
  core->pb = 0x7E;
  core->pc = uint16_t(c.key);
  core->a = uint16_t(r.next());
  core->x = uint16_t(r.next());
  core->y = uint16_t(r.next());
  core->s = uint16_t(r.next() & 0x1FFF);
  core->d = uint16_t(r.next() & 0x01FF);
  static const uint8_t kBanks[] = {0x7E, 0x7E, 0x00, 0x7F, 0x40};
  core->db = kBanks[r.next() % 5];
  core->instructions = r.next();
  const unsigned kept = c.special == 5 ? 1 : 4;
  for (unsigned i = 0; i < kept; ++i) core->wram[core->pc + i] = test_cartridge_wram_code(uint16_t(core->pc + i));
}

// Runs `step` on a copy of `base` with the trace installed; the events and the record.
struct Outcome {
  int result = 0;
  std::vector<TraceEvent> events;
  std::unique_ptr<StaticCore> core = test_cartridge_core();
};

void run(Outcome* out, const StaticCore& base, StepFunction step, EventTrace* trace, int refuse_at) {
  std::memcpy(out->core.get(), &base, sizeof(StaticCore));
  trace->clear();
  trace->refuse_at = refuse_at;
  trace->install(out->core.get());
  out->result = step(out->core.get());
  out->events = trace->events;
}

// Every key of the surface, from the same random states and with each of its bus accesses refused
// in turn, gives on both surfaces the same result, failure text, events and record.
TEST(Epoch3Cases, EachSharedKeyRunsAsOnTheExecutableWramSurface) {
  const std::vector<const GeneratedCase*> cases = epoch3_cases();
  ASSERT_EQ(cases.size(), 29u);
  auto base = test_cartridge_core();
  EventTrace trace;
  Outcome one, two;
  int completed = 0, runs = 0;
  for (const GeneratedCase* c : cases) {
    Random r{c->key * 2654435761u | 1};
    for (int trial = 0; trial < 16; ++trial) {
      random_state(base.get(), *c, r);
      for (int refuse = 0; refuse <= (trial < 4 ? 4 : 0); ++refuse) {
        run(&one, *base, wram_epoch3_step, &trace, refuse);
        run(&two, *base, wram_code_step, &trace, refuse);
        ++runs;
        completed += one.result;
        ASSERT_EQ(one.result, two.result) << std::hex << c->key << " trial " << trial << " refuse " << refuse;
        EXPECT_STREQ(one.core->failure.reason, two.core->failure.reason) << std::hex << c->key;
        EXPECT_EQ(one.events, two.events) << std::hex << c->key;
        EXPECT_EQ(std::memcmp(one.core.get(), two.core.get(), sizeof(StaticCore)), 0) << std::hex << c->key;
      }
    }
  }
  EXPECT_GT(completed, runs / 4) << "the states reach the completing paths";
}

// The checker sees a difference: the same state one instruction apart does not compare equal.
TEST(Epoch3Cases, TheComparisonSeesADifferentCase) {
  auto base = test_cartridge_core();
  test_cartridge_copy_wram_program(base.get());
  base->pb = 0x7E;
  base->pc = 0x290D;  // INC A
  EventTrace trace;
  Outcome one, two;
  run(&one, *base, wram_epoch3_step, &trace, 0);
  base->pc = 0x290E;  // DEY
  run(&two, *base, wram_code_step, &trace, 0);
  EXPECT_EQ(one.result, two.result);
  EXPECT_NE(std::memcmp(one.core.get(), two.core.get(), sizeof(StaticCore)), 0);
}

// A stop at the RTL's bank pull: the case returns 0 with S raised by three (the two bytes of the
// address and the bank byte, which cpu_pull8 has pulled before the stop), PB and PC as they were.
TEST(Epoch3Cases, RtlStoppedAtItsBankPull) {
  auto core = test_cartridge_core();
  test_cartridge_copy_wram_program(core.get());
  core->pb = 0x7E;
  core->pc = 0x335F;
  core->s = 0x1FF0;
  EventTrace trace;
  trace.refuse_at = 3;
  trace.install(core.get());
  EXPECT_EQ(wram_epoch3_step(core.get()), 0);
  EXPECT_EQ(trace.bus_accesses, 3);
  EXPECT_EQ(core->s, 0x1FF3);
  EXPECT_EQ(core->pb, 0x7E);
  EXPECT_EQ(core->pc, 0x335F);
  EXPECT_EQ(core->instructions, 0u);
}

struct Member {
  const char* name;
  ContextKey key;
  int answer;
};

class Epoch3Membership : public ::testing::TestWithParam<Member> {};

TEST_P(Epoch3Membership, AnswersForTheExactKey) {
  EXPECT_EQ(wram_epoch3_has_context(GetParam().key), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Epoch3Membership,
    ::testing::Values(Member{"FirstEntry", 0x007E290Au, 1}, Member{"FirstEntryUnderM1", 0x047E290Au, 0},
                      Member{"OperandLow", 0x007E290Bu, 0}, Member{"OperandHigh", 0x007E290Cu, 0},
                      Member{"JumpOverTheGap", 0x007E2917u, 1}, Member{"GapKey", 0x007E291Au, 0},
                      Member{"GapKeyUnderM1", 0x047E291Fu, 0}, Member{"AfterTheGap", 0x007E2926u, 1},
                      Member{"SepBeforeM1", 0x007E2928u, 1}, Member{"M1Key", 0x047E292Au, 1},
                      Member{"M1KeyUnderM0", 0x007E292Au, 0}, Member{"SecondEntry", 0x007E3355u, 1},
                      Member{"LastKey", 0x007E335Fu, 1}, Member{"AfterTheLastKey", 0x007E3360u, 0},
                      Member{"EmulationMode", 0x0E7E290Au, 0}, Member{"EightBitIndex", 0x027E290Au, 0},
                      Member{"EightBitBoth", 0x067E292Au, 0}, Member{"Bank7F", 0x007F290Au, 0},
                      Member{"Bank00", 0x0000290Au, 0}, Member{"Bit24", 0x017E290Au, 0},
                      Member{"Bit28", 0x107E290Au, 0}, Member{"Bit31", 0x807E290Au, 0}),
    [](const ::testing::TestParamInfo<Member>& info) { return info.param.name; });

// Over every context and PC of banks $7E and $7F the test accepts exactly the surface's cases, and
// the step function runs a case (does not take the default) for each key it accepts.
TEST(Epoch3Membership, AcceptsExactlyTheKeysWithACase) {
  std::set<ContextKey> keys;
  for (const GeneratedCase* c : epoch3_cases()) keys.insert(c->key);
  int accepted = 0;
  for (uint32_t ctx = 0; ctx < 8; ++ctx)
    for (uint32_t bank = 0x7E; bank <= 0x7F; ++bank)
      for (uint32_t pc = 0; pc <= 0xFFFF; ++pc) {
        const ContextKey key = ctx << 25 | bank << 16 | pc;
        const int answer = wram_epoch3_has_context(key);
        accepted += answer;
        ASSERT_EQ(answer, int(keys.count(key))) << std::hex << key;
      }
  EXPECT_EQ(accepted, 29);
  auto core = test_cartridge_core();
  test_cartridge_copy_wram_program(core.get());
  for (ContextKey key : keys) {
    core->failed = 0;
    core->pb = 0x7E;
    core->pc = uint16_t(key);
    core->p = (key >> 26) & 1 ? kFlagM : 0;
    core->db = 0x7E;
    wram_epoch3_step(core.get());
    EXPECT_STRNE(core->failure.reason, kUnknown) << std::hex << key;
    std::memset(&core->failure, 0, sizeof core->failure);
  }
}

// A core with the program copied in at 7E:pc under M0X0 (M1X0 when m8), its scheduler active.
std::unique_ptr<StaticCore> at(uint16_t pc, bool m8 = false) {
  auto core = test_cartridge_core();
  test_cartridge_copy_wram_program(core.get());
  core->pb = 0x7E;
  core->pc = pc;
  core->p = m8 ? kFlagM : 0;
  core->db = 0x7E;
  core->s = 0x1FF0;
  core->a = 0x1357;
  core->y = 0x0005;
  core->sched.active = 1;
  return core;
}

void set_base(StaticCore* core, uint16_t entry, uint16_t base) {
  core->wram[entry + 1] = uint8_t(base);
  core->wram[entry + 2] = uint8_t(base >> 8);
}

struct Entry {
  const char* name;
  uint16_t pc;
  uint16_t base;
  uint8_t state_after;
};

class Epoch3Entry : public ::testing::TestWithParam<Entry> {};

// Only a base of $FFFF keeps the state at 0; either way the store is made at DB:(base + Y).
TEST_P(Epoch3Entry, EntersUnlessTheBaseIsFFFF) {
  const Entry& row = GetParam();
  auto core = at(row.pc);
  set_base(core.get(), row.pc, row.base);
  ASSERT_EQ(cpu_step(core.get()), 1) << core->failure.reason;
  EXPECT_EQ(core->sched.wram_epoch_state, row.state_after);
  EXPECT_EQ(core->pc, row.pc + 3);
  const uint16_t at = uint16_t(row.base + 5);
  EXPECT_EQ(core->wram[at], 0x57);
  EXPECT_EQ(core->wram[uint16_t(at + 1)], 0x13);
}

INSTANTIATE_TEST_SUITE_P(Rows, Epoch3Entry,
                         ::testing::Values(Entry{"Unpatched290A", 0x290A, 0xFFFF, 0},
                                           Entry{"LowByteFF290A", 0x290A, 0x00FF, 1},
                                           Entry{"HighByteFF290A", 0x290A, 0xFF00, 1},
                                           Entry{"Unpatched3355", 0x3355, 0xFFFF, 0},
                                           Entry{"Patched3355", 0x3355, 0x3000, 1}),
                         [](const ::testing::TestParamInfo<Entry>& info) { return info.param.name; });

// Entered at 7E:290A, the code runs on the surface through the loop, over the gap and through the
// second loop to its RTL, with the state at 1 at every step and after the return.
TEST(Epoch3State, RunsFromTheEntryToTheRtlAndStaysEntered) {
  auto core = at(0x290A);
  set_base(core.get(), 0x290A, 0x3000);
  set_base(core.get(), 0x3355, 0xFFFF);  // the second entry is inside the epoch already
  core->y = 0x0007;
  // The return address below S: 0F:8123 - 1.
  core->wram[0x1FF1] = 0x22;
  core->wram[0x1FF2] = 0x81;
  core->wram[0x1FF3] = 0x0F;
  core->wram[0x00B4] = 0x01;
  int steps = 0;
  while (core->pb == 0x7E && steps < 100) {
    ASSERT_EQ(cpu_step(core.get()), 1) << core->failure.reason << " at " << std::hex << core->pc;
    ++steps;
    EXPECT_EQ(core->sched.wram_epoch_state, kWramEpoch3Entered) << std::hex << core->pc;
  }
  // Two turns of the first loop, LDA and JMP; 7E:2926-2939 with the NOP that the BEQ does not
  // skip (A is not 0); one turn of the second loop (Y is negative by then) and the RTL.
  EXPECT_EQ(steps, 14 + 2 + 12 + 7 + 1);
  EXPECT_EQ(core->pb, 0x0F);
  EXPECT_EQ(core->pc, 0x8123);
  EXPECT_EQ(core->sched.wram_epoch_state, kWramEpoch3Entered);
  EXPECT_EQ(core->wram[0x00B4], 0x00);
}

struct Leave {
  const char* name;
  uint16_t pc;
  bool m8;
  int result;
  uint8_t state_after;
  const char* failure;  // empty: none
};

class Epoch3Leave : public ::testing::TestWithParam<Leave> {};

// With the state at 1, a key outside the set returns it to 0 and runs on the executable-WRAM
// surface in the same call; a case that fails keeps it.
TEST_P(Epoch3Leave, ReturnsToTheExecutableWramSurfaceOrKeepsTheState) {
  const Leave& row = GetParam();
  auto core = at(row.pc, row.m8);
  core->sched.wram_epoch_state = kWramEpoch3Entered;
  if (row.pc == 0x2914) core->wram[0x2916] ^= 0x01;
  EXPECT_EQ(cpu_step(core.get()), row.result) << core->failure.reason;
  EXPECT_EQ(core->sched.wram_epoch_state, row.state_after);
  EXPECT_STREQ(core->failure.reason, row.failure);
}

INSTANTIATE_TEST_SUITE_P(Rows, Epoch3Leave,
                         ::testing::Values(Leave{"GapKey", 0x291A, false, 1, 0, ""},
                                           Leave{"GapKeyUnderM1", 0x291F, true, 1, 0, ""},
                                           Leave{"BelowTheEpoch", 0x2000, false, 1, 0, ""},
                                           Leave{"MemberUnderTheOtherContext", 0x292A, false, 0, 0, kUnknown},
                                           Leave{"ChangedByte", 0x2914, false, 0, 1, kChanged}),
                         [](const ::testing::TestParamInfo<Leave>& info) { return info.param.name; });

// The entry whose store fails has entered: the state stays 1.
TEST(Epoch3State, AFailingEntryKeepsTheState) {
  auto core = at(0x290A);
  set_base(core.get(), 0x290A, 0x1234);
  core->db = 0x40;
  EXPECT_EQ(cpu_step(core.get()), 0);
  EXPECT_STREQ(core->failure.reason, "Unsupported Version 03 bus write to 40:1239.");
  EXPECT_EQ(core->sched.wram_epoch_state, kWramEpoch3Entered);
  EXPECT_EQ(core->pc, 0x290A);
}

// At 7E:290A under M1X0 the base enters the epoch, the key is no member, and the state is 0 again
// for the executable-WRAM surface, which has no case there either.
TEST(Epoch3State, ANonMemberContextAtTheEntryEntersAndLeavesInOneCall) {
  auto core = at(0x290A, true);
  set_base(core.get(), 0x290A, 0x3000);
  EXPECT_EQ(cpu_step(core.get()), 0);
  EXPECT_STREQ(core->failure.reason, kUnknown);
  EXPECT_STREQ(core->failure.location, "7E:290A");
  EXPECT_EQ(core->sched.wram_epoch_state, kWramEpochNormal);
}

}  // namespace
