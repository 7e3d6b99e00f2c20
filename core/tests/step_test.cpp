// Instruction step: surface choice, page routers, event bracket, bank-$7E epochs, cycle table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/step.h"
#include "core/surfaces.h"
#include "step_fixture.h"

namespace {

// Steps a core one instruction at a time against fake surfaces and checks which shard ran, what
// was counted and in what order the hooks fired. A test plants cases with fake_case under a
// context key made of E, M, X, bank and PC, places the registers, calls cpu_step, then reads the
// counters of the fakes and hooks. fake_nop1 moves PC by one and fake_nop2 by two, so the final PC
// tells which of two planted cases ran. A failure stays on the core, so loops over many keys call
// SetUp for a fresh one. The CycleIndex tests need no core and hold the cached cycle lookups to
// slower reference answers.
constexpr const char* kRomWideOutside = "Address is outside the Version 22 ROM-wide generated static dispatch surface.";
constexpr const char* kReentryOutside = "Address is outside the Version 22 post-WRAM ROM re-entry static dispatch surface.";

using StepTest = CoreFixture;

// The core starts in emulation mode with M and X set, so its key at 00:8000 has all three bits.
// The second case differs in E alone and must not be picked.
TEST_F(StepTest, PowerOnKeyGoesToTheRomWideShard) {
  fake_case(kFakeRomWide, fake_key(1, 1, 1, 0x00, 0x8000), fake_nop1);
  fake_case(kFakeReentry, fake_key(0, 1, 1, 0x00, 0x8000), fake_nop1);  // native twin only
  ASSERT_EQ(cpu_step(core()), 1);
  EXPECT_STREQ(fake_last_call(), "rom_wide_shard_00_8000");
  EXPECT_EQ(core()->surface_steps[kStepsRomWide], 1u);
  EXPECT_EQ(core()->surface_steps[kStepsReentry], 0u);
  EXPECT_EQ(core()->pc, 0x8001);
  EXPECT_EQ(core()->instructions, 1u);
}

struct RouteRow {
  const char* name;
  uint8_t bank;
  uint16_t pc;
  // Says whether the test plants a case in that surface, not whether the page is routed there:
  // 00:9123 lies on a re-entry page yet has 0 here.
  int in_reentry;
  int in_rom_wide;
  int result;
  const char* call;  // function called last
  const char* text;  // failure text, or "" on success
};

class RouteTest : public CoreFixture, public ::testing::WithParamInterface<RouteRow> {};

// A planted re-entry case wins over a ROM-wide one. Without one the step goes on to the ROM-wide
// router, which fails either before any shard is called (empty call name) or inside the shard,
// when the page exists but the key does not.
TEST_P(RouteTest, RoutesTheKey) {
  const RouteRow& row = GetParam();
  const ContextKey key = fake_key(0, 0, 0, row.bank, row.pc);
  if (row.in_reentry) fake_case(kFakeReentry, key, fake_nop2);
  if (row.in_rom_wide) fake_case(kFakeRomWide, key, fake_nop1);
  native(row.bank, row.pc);
  EXPECT_EQ(cpu_step(core()), row.result);
  EXPECT_STREQ(fake_last_call(), row.call);
  EXPECT_EQ(last_error(), row.text);
  // The two surfaces get cases of different length: 00:A569 ends at A56B when re-entry runs it,
  // where the ROM-wide case would leave A56A. A failed step must leave PC on the instruction.
  if (row.result) EXPECT_EQ(core()->pc, uint16_t(row.pc + (row.in_reentry ? 2 : 1)));
  else EXPECT_EQ(core()->pc, row.pc);
  EXPECT_EQ(core()->surface_steps[kStepsReentry], row.in_reentry ? 1u : 0u);
  // The ROM-wide counter rises for failed keys too, even for pages without a shard, so it counts
  // steps sent that way and not cases run.
  EXPECT_EQ(core()->surface_steps[kStepsRomWide], row.in_reentry ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RouteTest,
    ::testing::Values(
        RouteRow{"BothSurfacesReentryWins", 0x00, 0xA569, 1, 1, 1, "reentry_shard_00_A400", ""},
        RouteRow{"RomWideOnly", 0x00, 0xEC0D, 0, 1, 1, "rom_wide_shard_00_EC00", ""},
        RouteRow{"ReentryPageWithoutRomWidePage", 0x00, 0x9123, 0, 0, 0, "", kRomWideOutside},
        RouteRow{"WrapperPageRunsItsShard", 0x05, 0xD30F, 1, 0, 1, "reentry_shard_05_D000", ""},
        RouteRow{"UnknownKeyInRomWidePage", 0x0F, 0x8154, 0, 0, 0, "rom_wide_shard_0F_8000", kRomWideUnknownContext},
        RouteRow{"Bank0FGapPage", 0x0F, 0xA800, 0, 0, 0, "", kRomWideOutside},
        RouteRow{"Bank7F", 0x7F, 0x1000, 0, 0, 0, "", kRomWideOutside},
        RouteRow{"Bank01", 0x01, 0xA7FF, 1, 0, 1, "reentry_shard_01_A400", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every window of the list reaches its own shard (a slip in a router sends the key to a shard of
// another window, which fails with kFakeWrongWindow).
TEST_F(StepTest, EveryPageReachesItsOwnShard) {
  struct Page {
    FakeSurface surface;
    uint32_t bank, window;
    std::string name;
  };
  std::vector<Page> pages;
// Redefining the page macros before including surfaces.def turns the list into table rows. The
// tokens are pasted and quoted, so page A400 of bank 00 gives the numbers 0x00 and 0xA400 and the
// name reentry_shard_00_A400.
#define REENTRY_PAGE(bank, page) pages.push_back({kFakeReentry, 0x##bank, 0x##page, "reentry_shard_" #bank "_" #page});
#define ROM_WIDE_PAGE(bank, page) pages.push_back({kFakeRomWide, 0x##bank, 0x##page, "rom_wide_shard_" #bank "_" #page});
#include "core/surfaces.def"
  // Guards against an expansion that yields few or no rows, which would let the loop below pass
  // without testing much.
  ASSERT_EQ(pages.size(), 57u + 29u);
  for (const Page& page : pages) {
    SetUp();
    // A window spans 0x400 bytes, so window A400 is asked at A7FF. A router that rounds up or
    // compares one byte short sends this address to the next window.
    const uint16_t pc = uint16_t(page.window + 0x3FF);  // last address of the window
    fake_case(page.surface, fake_key(0, 1, 0, page.bank, pc), fake_nop1);
    native(uint8_t(page.bank), pc, 1, 0);
    EXPECT_EQ(cpu_step(core()), 1) << page.name << ": " << last_error();
    EXPECT_EQ(fake_last_call(), page.name);
  }
}

// Keys of every surface the step runs (with and without a cycle-table entry), of the one it
// never runs, and of the mirrors of work RAM and the ROM that no surface holds: the resume check
// answers 1 exactly where the step then runs a case. Every page of the list is asked too, and
// its mirror in the upper half of the banks.
struct ResumeRow {
  const char* name;
  ContextKey key;
  uint8_t epoch_state;
  // Needed because the state in sched is still normal when such an instruction is reached: the
  // bytes in work RAM decide the surface, and the check has to foresee that.
  int at_entry;  // a patched epoch-3 entry at the key, the scheduler active
  int serves;
};

// Each row asks cpu_step_serves first and then runs cpu_step on the same core, so the check is
// held both to the expected column and to what the step really does. The second half repeats this
// for the listed pages and their mirrors.
TEST_F(StepTest, TheResumeCheckAgreesWithTheStepForEveryKey) {
  const ResumeRow rows[] = {
      {"ROM-wide power-on key", fake_key(1, 1, 1, 0x00, 0x8000), 0, 0, 1},
      {"ROM-wide key without a cycle entry", fake_key(0, 0, 0, 0x00, 0xEC0D), 0, 0, 1},
      {"ROM-wide key in bank 0F", fake_key(0, 1, 0, 0x0F, 0x8154), 0, 0, 1},
      {"another context at a ROM-wide address", fake_key(0, 0, 0, 0x00, 0x8000), 0, 0, 0},
      {"re-entry key", fake_key(0, 0, 0, 0x00, 0xA569), 0, 0, 1},
      {"ROM-wide key on a page the re-entry surface shares", fake_key(0, 0, 0, 0x00, 0xA410), 0, 0, 1},
      {"re-entry page without a ROM-wide page, no case", fake_key(0, 0, 0, 0x00, 0x9123), 0, 0, 0},
      {"later-interrupt key on a ROM-wide page", fake_key(0, 0, 0, 0x00, 0xEC1A), 0, 0, 0},
      {"executable-WRAM key", fake_key(0, 0, 0, 0x7E, 0x2100), 0, 0, 1},
      {"executable-WRAM key in epoch 3", fake_key(0, 0, 0, 0x7E, 0x2100), kWramEpoch3Entered, 0, 1},
      {"executable-WRAM key where epoch 3 is required", fake_key(0, 0, 0, 0x7E, 0x2100), kWramEpoch3Required, 0, 0},
      {"epoch-3 key outside epoch 3", fake_key(0, 0, 0, 0x7E, 0x2A00), 0, 0, 0},
      {"epoch-3 key in epoch 3", fake_key(0, 0, 0, 0x7E, 0x2A00), kWramEpoch3Entered, 0, 1},
      {"epoch-3 key where it is required", fake_key(0, 0, 0, 0x7E, 0x2A00), kWramEpoch3Required, 0, 1},
      {"epoch-3 entry about to run", fake_key(0, 0, 0, 0x7E, 0x290A), 0, 1, 1},
      {"work RAM in the low mirror of bank 00", fake_key(0, 0, 0, 0x00, 0x0100), 0, 0, 0},
      {"work RAM in the low mirror of bank 80", fake_key(0, 0, 0, 0x80, 0x0100), 0, 0, 0},
      {"bank 7F", fake_key(0, 0, 0, 0x7F, 0x2100), 0, 0, 0},
      {"the power-on key in the ROM mirror of bank 80", fake_key(1, 1, 1, 0x80, 0x8000), 0, 0, 0},
      {"a re-entry key in the ROM mirror of bank 80", fake_key(0, 0, 0, 0x80, 0xA569), 0, 0, 0},
      {"bank 40", fake_key(0, 0, 0, 0x40, 0x8000), 0, 0, 0},
      {"bank FF", fake_key(0, 0, 0, 0xFF, 0xFFFF), 0, 0, 0},
  };
  // Plants the same cases for every row, so a row expecting 0 shows that its key misses although
  // near neighbours exist. The last argument, where given, puts a cycle-table entry beside the
  // case; serving a key must not depend on having one.
  auto install = [] {
    fake_case(kFakeRomWide, fake_key(1, 1, 1, 0x00, 0x8000), fake_nop1, 2);
    fake_case(kFakeRomWide, fake_key(0, 0, 0, 0x00, 0xEC0D), fake_nop1);
    fake_case(kFakeRomWide, fake_key(0, 1, 0, 0x0F, 0x8154), fake_nop1, 3);
    fake_case(kFakeRomWide, fake_key(0, 0, 0, 0x00, 0xA410), fake_nop1, 3);
    fake_case(kFakeReentry, fake_key(0, 0, 0, 0x00, 0xA569), fake_nop1, 3);
    // This key has a case only in the surface the step does not run, so finding it there must not
    // count as served.
    fake_case(kFakeLater, fake_key(0, 0, 0, 0x00, 0xEC1A), fake_nop1, 3);
    fake_case(kFakeWram, fake_key(0, 0, 0, 0x7E, 0x2100), fake_nop1);
    // Gives the two low-mirror rows something to find: if the check or the step folded 00:0100 or
    // 80:0100 onto 7E:0100, they would be served by mistake.
    fake_case(kFakeWram, fake_key(0, 0, 0, 0x7E, 0x0100), fake_nop1, 2);
    fake_case(kFakeWram, fake_key(0, 0, 0, 0x7E, 0x290A), fake_nop1, 2);
    fake_case(kFakeEpoch3, fake_key(0, 0, 0, 0x7E, 0x290A), fake_nop2);
    fake_case(kFakeEpoch3, fake_key(0, 0, 0, 0x7E, 0x2A00), fake_nop2, 2);
  };
  // Unpacks a key into registers: E is bit 27, M bit 26, X bit 25, then bank and PC. For
  // 0x0E008000 the shift by 21 gives 0x70 and the mask leaves 0x30, M and X in their places in P.
  // The fixture's native helper would not do, as it clears E.
  auto place = [&](ContextKey key) {
    core()->e = key >> 27 & 1;
    core()->p = uint8_t((key >> 21) & 0x30);
    core()->pb = uint8_t(key >> 16);
    core()->pc = uint16_t(key);
  };
  for (const ResumeRow& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    install();
    place(row.key);
    core()->sched.wram_epoch_state = row.epoch_state;
    core()->sched.active = 1;
    if (row.at_entry) {
      const uint8_t patched[3] = {0x99, 0x00, 0x30};  // STA $3000,Y
      // Written straight into work RAM at the key's address, so the operand reads $3000 instead of
      // the FF FF that marks the instruction as unpatched.
      std::memcpy(&core()->wram[row.key & 0xFFFF], patched, 3);
    }
    // Has to be asked before the step, since a successful step moves PC and may change the epoch
    // state.
    const int serves = cpu_step_serves(core());
    EXPECT_EQ(serves, row.serves);
    const int ran = cpu_step(core()) && !core()->failed;
    EXPECT_EQ(ran, serves) << last_error();
  }

  struct Page {
    FakeSurface surface;
    uint32_t bank, window;
  };
  std::vector<Page> pages;
#define REENTRY_PAGE(bank, page) pages.push_back({kFakeReentry, 0x##bank, 0x##page});
#define ROM_WIDE_PAGE(bank, page) pages.push_back({kFakeRomWide, 0x##bank, 0x##page});
#include "core/surfaces.def"
  for (const Page& page : pages) {
    const ContextKey key = fake_key(0, 1, 0, page.bank, page.window + 0x155);
    // Setting bit 23 adds 0x80 to the bank, so a key in bank 05 is asked again in bank 85. The
    // case is planted under the plain key alone, and the mirror must be refused by check and step
    // alike.
    for (const ContextKey asked : {key, key | 0x800000u}) {
      SCOPED_TRACE(testing::Message() << std::hex << asked);
      SetUp();
      fake_case(page.surface, key, fake_nop1);
      place(asked);
      const int serves = cpu_step_serves(core());
      EXPECT_EQ(serves, asked == key);
      EXPECT_EQ(cpu_step(core()) && !core()->failed, serves) << last_error();
    }
  }
}

// A wrapped page is entered through its 60 FPS hook, which still goes on to the ordinary shard;
// both names are checked for 00:8400.
TEST_F(StepTest, WrapperPagesGoThroughTheSixtyFpsEntries) {
  std::vector<std::string> wrapped;
#define REENTRY_PAGE_FPS60(bank, page) wrapped.push_back("fps60_reentry_hook_" #bank "_" #page);
#include "core/surfaces.def"
  EXPECT_EQ(wrapped.size(), 12u);
  fake_case(kFakeReentry, fake_key(0, 0, 0, 0x00, 0x8400), fake_nop1);
  fake_case(kFakeReentry, fake_key(0, 0, 0, 0x00, 0x8800), fake_nop1);
  native(0x00, 0x8400);
  ASSERT_EQ(cpu_step(core()), 1);
  EXPECT_STREQ(step_hooks_double().fps60_last, "fps60_reentry_hook_00_8400");
  EXPECT_STREQ(fake_last_call(), "reentry_shard_00_8400");
  native(0x00, 0x8800);
  ASSERT_EQ(cpu_step(core()), 1);
  EXPECT_EQ(step_hooks_double().fps60_calls, 1u);  // 00:8800 is not wrapped
}

TEST_F(StepTest, ReentryDispatchOutsideItsPages) {
  native(0x00, 0x9800);
  // Calls the router directly. Through cpu_step a key outside both sets of pages ends with the
  // ROM-wide text, so the re-entry text is checked here.
  EXPECT_EQ(reentry_dispatch(core()), 0);
  EXPECT_EQ(last_error(), kReentryOutside);
  EXPECT_EQ(location(), "00:9800");
  EXPECT_EQ(reentry_has_context(fake_key(0, 0, 0, 0x00, 0x9800)), 0);
}

// Three steps on one core: one that succeeds, one that fails at 00:8001 because no case is planted
// there, and one that is refused because the core has already failed.
TEST_F(StepTest, BracketRaisesEventsAroundTheInstruction) {
  record(kEventMaskInstruction);
  fake_case(kFakeRomWide, fake_key(1, 1, 1, 0x00, 0x8000), fake_nop1);
  ASSERT_EQ(cpu_step(core()), 1);
  ASSERT_EQ(events_.events.size(), 2u);
  EXPECT_EQ(events_.events[0].type, kEventBeforeInstruction);
  EXPECT_EQ(events_.events[1].type, kEventAfterInstruction);
  EXPECT_EQ(events_.events[0].value, 0x008000u);
  EXPECT_EQ(events_.events[1].value, 0x008000u);  // the instruction's address, not the next PC
  EXPECT_EQ(step_hooks_double().rival_last_pc, 0x008000u);

  // A failing case raises no after event and leaves PC at the instruction.
  events_.events.clear();
  EXPECT_EQ(cpu_step(core()), 0);
  ASSERT_EQ(events_.of_type(kEventAfterInstruction).size(), 0u);
  EXPECT_EQ(core()->pc, 0x8001);
  EXPECT_EQ(location(), "00:8001");

  // A failed core steps no more, though the surface counter has moved.
  const uint64_t calls = fake_calls(kFakeRomWide);
  EXPECT_EQ(cpu_step(core()), 0);
  EXPECT_EQ(fake_calls(kFakeRomWide), calls);
  // All three steps are counted, the refused one included, because the counter moves before the
  // failed flag stops the step.
  EXPECT_EQ(core()->surface_steps[kStepsRomWide], 3u);
}

// The stop comes from the before event itself. It must take effect ahead of the rival hook and the
// surface, and it is no failure, so the failed flag stays clear.
TEST_F(StepTest, StopRequestedBeforeTheInstruction) {
  events_.stop_on_type = kEventBeforeInstruction;
  record(kEventMaskInstruction);
  fake_case(kFakeRomWide, fake_key(1, 1, 1, 0x00, 0x8000), fake_nop1);
  EXPECT_EQ(cpu_step(core()), 0);
  EXPECT_EQ(fake_calls(kFakeRomWide), 0u);
  EXPECT_EQ(step_hooks_double().rival_calls, 0u);
  EXPECT_EQ(core()->failed, 0);
  EXPECT_EQ(cpu_step(core()), 0);
}

// The context key has to be built after the rival hook has run. A1B5 plus two gives A1B7; a key
// taken too early would run the one-byte case planted at A17C instead.
TEST_F(StepTest, RivalHookMovesThePcBeforeTheStep) {
  step_hooks_double().rival_move_from = 0x00A17C;
  step_hooks_double().rival_move_to = 0xA1B5;
  fake_case(kFakeReentry, fake_key(0, 0, 0, 0x00, 0xA17C), fake_nop1);  // would run without the hook
  fake_case(kFakeReentry, fake_key(0, 0, 0, 0x00, 0xA1B5), fake_nop2);
  native(0x00, 0xA17C);
  ASSERT_EQ(cpu_step(core()), 1);
  EXPECT_EQ(core()->pc, 0xA1B7);
}

// A failure in the hook ends the step before the surface: no case runs, nothing is counted as an
// instruction, PC stays and no after event follows.
TEST_F(StepTest, RivalHookFailureStopsTheStep) {
  record(kEventMaskInstruction);
  step_hooks_double().rival_fail_on_call = 1;
  fake_case(kFakeRomWide, fake_key(1, 1, 1, 0x00, 0x8000), fake_nop1);
  EXPECT_EQ(cpu_step(core()), 0);
  EXPECT_EQ(fake_calls(kFakeRomWide), 0u);
  EXPECT_EQ(core()->instructions, 0u);
  EXPECT_EQ(core()->pc, 0x8000);
  EXPECT_EQ(events_.of_type(kEventAfterInstruction).size(), 0u);
  EXPECT_EQ(last_error(), kRivalDoubleFailure);
}

// Stands in for a case that runs and then reports a failure, unlike a key that has no case at all.
int fail_case(StaticCore* core) { return core_fail(core, "Case failed.", nullptr); }

// Without an event hook a re-entry page takes one dispatch (the shard's cases on the key);
// with one, the general path. Random keys, cases, rival-hook moves and failures: both leave
// the same record (beside the event fields), the same calls and the same result.
TEST_F(StepTest, OneDispatchMatchesTheGeneralPath) {
  struct Page {
    uint32_t bank, window;
    bool one_dispatch;  // a re-entry page without a 60 FPS entry
  };
  std::vector<Page> pages;
#define REENTRY_PAGE(bank, page) pages.push_back({0x##bank, 0x##page, true});
#define REENTRY_PAGE_FPS60(bank, page) pages.push_back({0x##bank, 0x##page, false});
#define ROM_WIDE_PAGE(bank, page) pages.push_back({0x##bank, 0x##page, false});
#include "core/surfaces.def"
  const FakeCaseFn fns[] = {fake_nop1, fake_nop2, fake_spin, fail_case};
  // The bytes from events_delivered up to, but not including, stop_requested differ by design once
  // a hook is set, so the comparison skips them. A field that depends on the event hook has to
  // stay inside this range, and a field both paths must agree on outside it.
  constexpr size_t kEventsFrom = offsetof(StaticCore, events_delivered), kEventsTo = offsetof(StaticCore, stop_requested);
  std::mt19937 random(51);
  int hits = 0;  // rounds that run a re-entry case through the one dispatch
  for (int round = 0; round < 400; ++round) {
    SetUp();
    const Page& page = pages[random() % pages.size()];
    const uint16_t pc = uint16_t(page.window + random() % 0x400);
    const uint32_t e = random() % 4 == 0, m = random() % 2, x = random() % 2;
    core()->e = uint8_t(e);
    core()->p = uint8_t(m << 5 | x << 4);
    core()->pb = uint8_t(page.bank);
    core()->pc = pc;
    const ContextKey key = cpu_context_key(core());
    bool reentry_case = false;
    for (FakeSurface surface : {kFakeReentry, kFakeRomWide})
      if (random() % 2) {
        fake_case(surface, key, fns[random() % 4]);
        reentry_case = reentry_case || surface == kFakeReentry;
      }
    const bool moves = random() % 4 == 0;
    if (moves) {
      // Half of the moves go 1 to 8 bytes ahead and the rest anywhere from 8000 to FFFF. From A7FF
      // even a short move lands in the next window, so a path that chose its page before the hook
      // ran would be caught.
      const uint16_t to = uint16_t(random() % 2 ? pc + 1 + random() % 8 : 0x8000 + random() % 0x8000);
      step_hooks_double().rival_move_from = uint32_t(page.bank) << 16 | pc;
      step_hooks_double().rival_move_to = to;
      fake_case(random() % 2 ? kFakeReentry : kFakeRomWide, fake_key(e, m, x, page.bank, to), fns[random() % 4]);
    }
    const bool fails = random() % 8 == 0, stops = random() % 16 == 0;
    if (fails) step_hooks_double().rival_fail_on_call = 1;
    if (stops) core()->stop_requested = 1;
    // Counts only rounds sure to reach the one dispatch with a matching case. Moves, hook failures
    // and stops are left out because they may end or redirect the step.
    hits += page.one_dispatch && reentry_case && !moves && !fails && !stops;

    const std::vector<uint8_t> start(reinterpret_cast<uint8_t*>(core()), reinterpret_cast<uint8_t*>(core()) + sizeof(StaticCore));
    // The double is saved with the core because rival_fail_on_call refers to its call count;
    // without putting it back, a failure planned for call 1 would not happen in the second run.
    const StepHooksDouble hooks = step_hooks_double();
    uint32_t calls[kFakeSurfaceCount];
    for (uint32_t f = 0; f < kFakeSurfaceCount; ++f) calls[f] = fake_calls(FakeSurface(f));

    const int done = cpu_step(core());
    const std::vector<uint8_t> one(reinterpret_cast<uint8_t*>(core()), reinterpret_cast<uint8_t*>(core()) + sizeof(StaticCore));
    const StepHooksDouble one_hooks = step_hooks_double();
    const std::string one_call = fake_last_call();
    uint32_t one_calls[kFakeSurfaceCount];
    for (uint32_t f = 0; f < kFakeSurfaceCount; ++f) one_calls[f] = fake_calls(FakeSurface(f)) - calls[f];

    std::memcpy(reinterpret_cast<uint8_t*>(core()), start.data(), start.size());
    step_hooks_double() = hooks;
    // The fakes' counters are not put back, so they are read again here and the two runs are
    // compared by their increases.
    for (uint32_t f = 0; f < kFakeSurfaceCount; ++f) calls[f] = fake_calls(FakeSurface(f));
    record();
    SCOPED_TRACE(testing::Message() << "round " << round << " key 0x" << std::hex << key);
    ASSERT_EQ(cpu_step(core()), done);
    const uint8_t* general = reinterpret_cast<const uint8_t*>(core());
    // Compares the raw bytes on both sides of the event fields, so a field added to StaticCore is
    // covered without any change here.
    ASSERT_EQ(std::memcmp(general, one.data(), kEventsFrom), 0);
    ASSERT_EQ(std::memcmp(general + kEventsTo, one.data() + kEventsTo, sizeof(StaticCore) - kEventsTo), 0);
    EXPECT_EQ(fake_last_call(), one_call);
    for (uint32_t f = 0; f < kFakeSurfaceCount; ++f) EXPECT_EQ(fake_calls(FakeSurface(f)) - calls[f], one_calls[f]) << f;
    EXPECT_EQ(step_hooks_double().rival_calls, one_hooks.rival_calls);
    EXPECT_EQ(step_hooks_double().rival_last_pc, one_hooks.rival_last_pc);
    EXPECT_EQ(step_hooks_double().fps60_calls, one_hooks.fps60_calls);
    EXPECT_STREQ(step_hooks_double().fps60_last, one_hooks.fps60_last);
  }
  // Keeps the test from passing emptily: if pages or odds change so that the one dispatch is
  // hardly reached, this fails.
  EXPECT_GT(hits, 40);
}

// cpu_set_pc is bracketed and counted like an instruction, but both events carry the address it
// left, 00:8000, and the rival hook is not called.
TEST_F(StepTest, SetPcCountsOneInstructionWithTheOldAddress) {
  record(kEventMaskInstruction);
  ASSERT_EQ(cpu_set_pc(core(), 0x00EC1A), 1);
  EXPECT_EQ(core()->pb, 0x00);
  EXPECT_EQ(core()->pc, 0xEC1A);
  EXPECT_EQ(core()->instructions, 1u);
  ASSERT_EQ(events_.events.size(), 2u);
  EXPECT_EQ(events_.events[0].value, 0x008000u);
  EXPECT_EQ(events_.events[1].value, 0x008000u);
  EXPECT_EQ(step_hooks_double().rival_calls, 0u);
}

struct EpochRow {
  const char* name;
  uint16_t pc;
  // Opcode and little-endian operand as placed in work RAM. FF FF means not yet patched, while FF
  // 00 already counts as patched, so both operand bytes have to be looked at.
  uint8_t bytes[3];
  uint8_t active;
  uint8_t state_before;
  uint8_t state_after;
};

class EpochEntryTest : public CoreFixture, public ::testing::WithParamInterface<EpochRow> {};

// Both surfaces hold a case for the key, so the epoch state alone decides which runs. Entering
// takes an active scheduler, one of the entry addresses, opcode 99 and an operand other than FFFF;
// the rows break these conditions one at a time.
TEST_P(EpochEntryTest, EntersEpochThreeOnlyForAPatchedOperand) {
  const EpochRow& row = GetParam();
  core()->wram[row.pc] = row.bytes[0];
  core()->wram[row.pc + 1] = row.bytes[1];
  core()->wram[row.pc + 2] = row.bytes[2];
  core()->sched.active = row.active;
  core()->sched.wram_epoch_state = row.state_before;
  const ContextKey key = fake_key(0, 0, 0, 0x7E, row.pc);
  fake_case(kFakeWram, key, fake_nop1);
  fake_case(kFakeEpoch3, key, fake_nop2);
  native(0x7E, row.pc);
  ASSERT_EQ(cpu_step(core()), 1);
  EXPECT_EQ(core()->sched.wram_epoch_state, row.state_after);
  EXPECT_STREQ(fake_last_call(), row.state_after ? "wram_epoch3_step" : "wram_code_step");
  // Both epochs share one counter, so a step in epoch 3 also counts as a work-RAM step.
  EXPECT_EQ(core()->surface_steps[kStepsWram], 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EpochEntryTest,
    ::testing::Values(EpochRow{"Unpatched290A", 0x290A, {0x99, 0xFF, 0xFF}, 1, 0, 0},
                      EpochRow{"Patched290A", 0x290A, {0x99, 0x00, 0x30}, 1, 0, 1},
                      EpochRow{"Patched3355", 0x3355, {0x99, 0xFF, 0x00}, 1, 0, 1},
                      EpochRow{"NotStaAbsY", 0x3355, {0x9D, 0x00, 0x30}, 1, 0, 0},
                      EpochRow{"OtherAddress", 0x290B, {0x99, 0x00, 0x30}, 1, 0, 0},
                      EpochRow{"SchedulerInactive", 0x290A, {0x99, 0x00, 0x30}, 0, 0, 0},
                      EpochRow{"AlreadyEntered", 0x2A00, {0xEA, 0xEA, 0xEA}, 1, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The two states treat a key missing from the epoch-3 surface differently: an entered epoch is
// dropped and the full surface runs the key, while a required one fails and keeps its state.
TEST_F(StepTest, EpochThreeLeftAndRequired) {
  const ContextKey outside = fake_key(0, 0, 0, 0x7E, 0x2100);
  fake_case(kFakeWram, outside, fake_nop1);
  native(0x7E, 0x2100);
  core()->sched.wram_epoch_state = kWramEpoch3Entered;
  ASSERT_EQ(cpu_step(core()), 1);  // back to the full surface
  EXPECT_EQ(core()->sched.wram_epoch_state, kWramEpochNormal);
  EXPECT_STREQ(fake_last_call(), "wram_code_step");

  native(0x7E, 0x2100);
  core()->sched.wram_epoch_state = kWramEpoch3Required;
  EXPECT_EQ(cpu_step(core()), 0);
  EXPECT_EQ(last_error(), "Version 23 executable-WRAM epoch 3 left its generated fixed context surface.");
  EXPECT_EQ(core()->sched.wram_epoch_state, kWramEpoch3Required);
}

TEST_F(StepTest, WramKeyOutsideTheSurface) {
  native(0x7E, 0x1234);
  EXPECT_EQ(cpu_step(core()), 0);
  EXPECT_EQ(last_error(), "Unknown Version 22 executable-WRAM fixed context.");
}

// Cycles belong to the whole key: 00:8064 costs 8 with M clear and 6 with M set, and gives 0 with
// X set too, as that key has no entry. Zero means no entry, even where a case exists.
TEST_F(StepTest, CycleTableLookup) {
  fake_case(kFakeRomWide, fake_key(1, 1, 1, 0x00, 0x8008), fake_nop1, 2);
  fake_case(kFakeRomWide, fake_key(0, 0, 0, 0x00, 0x8064), fake_nop1, 8);
  fake_case(kFakeRomWide, fake_key(0, 1, 0, 0x00, 0x8064), fake_nop1, 6);
  fake_case(kFakeLater, fake_key(0, 1, 0, 0x00, 0xB409), fake_nop1);  // no table entry
  struct {
    uint32_t e, m, x;
    uint16_t pc;
    uint32_t cycles;
  } rows[] = {{1, 1, 1, 0x8008, 2}, {0, 0, 0, 0x8064, 8}, {0, 1, 0, 0x8064, 6}, {0, 1, 1, 0x8064, 0},
              {0, 1, 0, 0xB409, 0}, {1, 1, 1, 0x8009, 0}};
  for (const auto& row : rows) {
    // Sets just E and PC, so the first row relies on P and the bank still being as they were at
    // power-on.
    if (row.e) core()->e = 1, core()->pc = row.pc;
    else native(0x00, row.pc, row.m, row.x);
    EXPECT_EQ(cpu_instruction_cycles(core()), row.cycles) << std::hex << row.pc;
  }
  EXPECT_EQ(cpu_instruction_cycles(nullptr), 0u);
}

// The direct index answers what the binary search answers, for keys in and beside the entries
// (a key listed twice included) under every top byte, and again after the entries change in
// place.
TEST(CycleIndex, AnswersAsTheSearch) {
  std::vector<uint32_t> entries;
  uint32_t x = 12345;
  for (int i = 0; i < 3000; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    const uint32_t ctx = (x >> 29) & 3;
    // Draws banks 00 to 0F and addresses from 8000 up, with three native M and X pairs, or
    // emulation mode with both bits set when ctx is 3.
    const ContextKey key = (ctx == 3 ? 0x0E000000u : ctx << 25) | (x >> 8 & 0x0F0000) | 0x8000 | (x & 0x7FFF);
    // An entry holds the 28-bit key above four bits of cycles, here 2 to 8. Sorting entries as
    // plain numbers therefore sorts them by key, which the binary search needs.
    entries.push_back(key << 4 | (2 + x % 7));
  }
  // Repeats the key of one entry with 8 cycles. After sorting the two are neighbours, and the
  // index has to settle on the same one as the search.
  entries.push_back(entries[17] >> 4 << 4 | 8);
  std::sort(entries.begin(), entries.end());
  CycleTable table{entries.data(), uint32_t(entries.size())};
  // Beside every entry, under each value of the top byte (bit 24 and bits 28-31 set included).
  auto check = [&] {
    for (uint32_t entry : entries)
      for (uint32_t top = 0; top < 256; ++top)
        for (int d = -2; d <= 2; ++d) {
          // The mask keeps the offset from carrying into the top byte, which the loop sets by
          // itself.
          const ContextKey key = (((entry >> 4) + uint32_t(d)) & 0xFFFFFF) | top << 24;
          ASSERT_EQ(cycle_table_lookup(&table, key), cycle_table_search(&table, key)) << std::hex << key;
        }
  };
  check();
  // Only the cycle bits change, so the order by key holds. Pointer and count stay the same too,
  // which leaves the generation as the only sign in the table that an index built earlier is out
  // of date.
  for (size_t i = 0; i < entries.size(); i += 5) entries[i] = (entries[i] & ~0xFu) | 3;
  ++table.generation;
  check();
  EXPECT_EQ(cycle_table_lookup(&table, 0x10000000u), 0u);
}

// A CycleRow answers what cycle_table_lookup answers along runs of keys that stay on a page or
// move on, while its table changes in place, gives way to another table (the index built again
// for it) or comes back, and for keys beyond the 28 bits of a context key.
TEST(CycleIndex, RowsAnswerAsTheLookup) {
  uint32_t x = 777;
  auto next = [&] {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return x;
  };
  auto make = [&](std::vector<uint32_t>& entries) {
    for (int i = 0; i < 600; ++i) {
      // Keeps keys to six banks and four pages of 1024 bytes in each, so that runs often meet
      // entries and the two tables share pages.
      const ContextKey key = (next() & 0x0E000000u) | (next() % 6) << 16 | 0x8000 | (next() & 0x0FFF);
      entries.push_back(key << 4 | (2 + next() % 7));
    }
    std::sort(entries.begin(), entries.end());
  };
  std::vector<uint32_t> a_entries, b_entries;
  make(a_entries);
  make(b_entries);
  CycleTable a{a_entries.data(), uint32_t(a_entries.size())}, b{b_entries.data(), uint32_t(b_entries.size())};
  // One row lives through the whole loop, so whatever it remembers from earlier keys, tables and
  // generations is put to the test.
  CycleRow row;
  ContextKey key = a_entries[0] >> 4;
  for (int i = 0; i < 20000; ++i) {
    const uint32_t what = next() % 100;
    if (what < 60) key += next() % 3;                                   // along the page
    else if (what < 90) key = (i & 1 ? a_entries : b_entries)[next() % 600] >> 4;
    else if (what < 93) key = next();                                    // any key, 28 bits or more
    else if (what < 96) {  // the table changes in place, at an entry of the key's page if it has one
      std::vector<uint32_t>& e = next() & 1 ? a_entries : b_entries;
      size_t at = next() % e.size();
      for (size_t j = 0; j < e.size(); ++j)
        if ((e[j] >> 4 & ~1023u) == (key & ~1023u)) at = j;
      // Always changes the count and keeps it between 2 and 8: 2 becomes 4, 7 becomes 2 and 8
      // becomes 3. A stale answer therefore cannot match by chance.
      e[at] = (e[at] & ~0xFu) | ((e[at] & 0xF) % 7 + 2);
      // Moves to the edited entry, so the lookup below asks for the changed count at once if it
      // draws the same table.
      key = e[at] >> 4;
      ++(&e == &a_entries ? a : b).generation;
    } else {
      cycle_table_lookup(next() & 1 ? &a : &b, key);                     // another caller's table
    }
    const CycleTable* t = next() % 8 == 0 ? &b : &a;
    const uint32_t answer = row.lookup(t, key);  // first, before the lookup builds the index again
    ASSERT_EQ(answer, cycle_table_lookup(t, key)) << i << " key 0x" << std::hex << key;
  }
  EXPECT_EQ(row.lookup(nullptr, key), 0u);
}

// fake_spin leaves PC where it is, so the same address runs twice: the step counters reach 2 while
// the counters of new addresses stop at 1.
TEST_F(StepTest, CoverageCountsFirstExecutions) {
  core_byte_at(core(), kCoverageEnable) = 1;
  fake_case(kFakeRomWide, fake_key(0, 0, 0, 0x07, 0x8000), fake_spin);
  native(0x07, 0x8000);
  ASSERT_EQ(cpu_step(core()), 1);
  ASSERT_EQ(cpu_step(core()), 1);
  uint64_t steps, bank_steps;
  int32_t bank_new, total_new;
  std::memcpy(&steps, &core_byte_at(core(), kCoverageSteps), 8);
  // Bank counters are arrays indexed by bank, 8 bytes each for steps and 4 for new addresses. They
  // are copied out of the core's bytes, which avoids relying on alignment.
  std::memcpy(&bank_steps, &core_byte_at(core(), kCoverageBankSteps + 8 * 7), 8);
  std::memcpy(&bank_new, &core_byte_at(core(), kCoverageBankNew + 4 * 7), 4);
  std::memcpy(&total_new, &core_byte_at(core(), kCoverageNewTotal), 4);
  EXPECT_EQ(steps, 2u);
  EXPECT_EQ(bank_steps, 2u);
  EXPECT_EQ(bank_new, 1);
  EXPECT_EQ(total_new, 1);
  // The bitmap has one bit per ROM byte, with 32 KB to a bank. 07:8000 is ROM offset 0x38000,
  // which is bit 0 of bitmap byte 0x7000, hence the value 1.
  EXPECT_EQ(core_byte_at(core(), kCoverageRomBitmap + (7u << 15) / 8), 1);
}

}  // namespace
