// The 60 FPS mode on a core from the synthetic cartridge, its sites reached through
// reentry_dispatch with scripted cases of their pages standing in for the shards: the scaling
// patterns, each entry's table row, the switch and the steps that turn the scaling off.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/scheduler.h"
#include "core/step.h"
#include "edition/edition_layout.h"
#include "edition/fps60.h"
#include "edition/game_code.h"
#include "fps60_internal.h"
#include "testing/edition_fixture.h"
#include "testing/fake_surfaces.h"

namespace {

constexpr uint8_t kM = 0x20;

// The scripted shard: counts its calls, notes the watched word and A, moves PC by 3.
uint32_t g_shard_calls;
uint32_t g_watch;
uint16_t g_watched, g_a_seen;

int shard_case(StaticCore* core) {
  ++g_shard_calls;
  g_watched = uint16_t(core->wram[g_watch] | core->wram[g_watch + 1] << 8);
  g_a_seen = core->a;
  return fake_retire(core, uint16_t(core->pc + 3));
}

int refuse_reads(void*, const CoreEvent* event) { return event->type == kEventBusRead; }

// The sites of every entry, M0X0, with the shard's address after them when the entry performs
// the instruction itself (0 when the shard does).
struct Site {
  const char* name;
  uint8_t bank;
  uint16_t pc, next;
  constexpr Site(const char* site, uint32_t at, uint16_t after)
      : name(site), bank(uint8_t(at >> 16)), pc(uint16_t(at)), next(after) {}
};
#define SITE(name, next) Site(#name, game_code::kFps60##name, next)
constexpr Site kSites[] = {
    SITE(FrameWait, 0x86C9), SITE(OnceStore, 0), SITE(OnceClear, 0), SITE(LoopCountdown, 0x87F4),
    SITE(Refuel0, 0x9179), SITE(Refuel1, 0x92D2), SITE(RampStep, 0), SITE(RampCount, 0xA187), SITE(LoopStep0, 0),
    SITE(LoopStep1, 0), SITE(CountdownB, 0xB3CD), SITE(CountdownC, 0xB3F1), SITE(Capture0, 0),
    SITE(Sbc16Slot0, 0xD31E), SITE(Sbc256Slot0, 0xD33F), SITE(Rescale0, 0), SITE(ScaleA0, 0), SITE(SbcPush0, 0),
    SITE(AdcPush0, 0), SITE(Capture1, 0), SITE(Sbc16Slot1, 0xDB9B), SITE(Sbc256Slot1, 0xDBBC), SITE(Rescale1, 0),
    SITE(ScaleA1, 0), SITE(SbcPush1, 0), SITE(AdcPush1, 0), SITE(CaptureKind, 0), SITE(RescaleKind, 0),
    SITE(ScaleAKind, 0), SITE(StepValues, 0), SITE(Cmp601A, 0xF2F6), SITE(Cmp601B, 0xF31C), SITE(Adc600, 0xF2FF),
    SITE(Sbc600, 0xF325), SITE(CmpFAFFA, 0xF306), SITE(CmpFAFFB, 0xF32C), SITE(Sbc1280, 0xF30F),
    SITE(Adc1280, 0xF335), SITE(SbcLanePush, 0xF3AB), SITE(AdcLanePush, 0xF3BC), SITE(SbcPushZero, 0),
    SITE(AdcPushZero, 0),
};
#undef SITE

struct Fps60Test : ::testing::Test {
  EditionFixture core;

  void SetUp() override {
    ASSERT_TRUE(core.ok()) << core.message();
    fake_surfaces_reset();
    g_shard_calls = 0;
    g_watch = 0;
    for (const Site& s : kSites)
      for (uint32_t m : {0u, 1u}) fake_case(kFakeReentry, fake_key(0, m, 0, s.bank, s.pc), shard_case);
    core->fps60_active = core->fps60_requested = 1;
    core->hdmaen = 0x7F;
    core->e = 0;
    core->p = 0;
    set_step(1);
    // Computer car 5 at offset 90 (X = 108 at the ramp sites), the slot-1 car (car 1) at 18.
    core.set_wram16(0x0204, 0);
    core.set_wram16(0x0206, 18);
    core.set_wram16(0x1F04, 0);
    for (uint32_t o = 0; o < 360; o += 18) core.set_wram8(0x0212 + o, uint8_t(o / 18));
    core.set_x(108);
  }
  void set_step(uint16_t step) const { core.set_wram16(0x1E90, step); }
  FpsRemainderBlock& block() const { return core->fps60_remainders; }

  // One instruction at bank:pc through the router.
  int run(uint8_t bank, uint16_t pc) const {
    core.set_pc(bank, pc);
    return reentry_dispatch(core.get());
  }
};

TEST_F(Fps60Test, EachSiteIsPerformedByTheEntryOrByTheShard) {
  for (const Site& s : kSites) {
    SCOPED_TRACE(s.name);
    fps60_clear_remainders(core.get());
    g_shard_calls = 0;
    const uint64_t before = core->instructions;
    ASSERT_EQ(run(s.bank, s.pc), 1) << core->last_error;
    EXPECT_EQ(g_shard_calls, s.next ? 0u : 1u);
    EXPECT_EQ(core->pc, s.next ? s.next : uint16_t(s.pc + 3));
    EXPECT_EQ(core->instructions, before + 1);
  }
}

// The rows above stand for the table's entries: each pc of it has one row.
TEST(Fps60Sites, EachEntryPcHasOneRow) {
  for (uint32_t pc : game_code::kFps60EntryPcs) {
    int rows = 0;
    for (const Site& s : kSites) rows += (uint32_t(s.bank) << 16 | s.pc) == pc;
    EXPECT_EQ(rows, 1) << std::hex << pc;
  }
  EXPECT_EQ(std::size(kSites), std::size(game_code::kFps60EntryPcs));
}

TEST_F(Fps60Test, AKeyOutsideM0X0GoesToTheShard) {
  for (const Site& s : kSites) {
    SCOPED_TRACE(s.name);
    core->p = kM;
    core.set_wram16(0x1EE0, 10);
    g_shard_calls = 0;
    ASSERT_EQ(run(s.bank, s.pc), 1) << core->last_error;
    EXPECT_EQ(g_shard_calls, 1u);
    EXPECT_EQ(core.wram16(0x1EE0), 10);
  }
  core->fps60_requested = 0;
  core->p = kM;
  run(0x00, 0x86C7);
  EXPECT_EQ(core->fps60_active, 1u) << "00:86C7 outside M0X0 does not switch";
}

TEST_F(Fps60Test, StepThreeChangesNothing) {
  set_step(3);
  EXPECT_EQ(fps60_scale_unsigned(core.get(), 0, 1234), 1234u);
  EXPECT_EQ(fps60_scale_signed(core.get(), 1, -77), -77);
  EXPECT_EQ(fps60_scaled_127(core.get(), 2), 127u);
  EXPECT_EQ(fps60_scale_for_car(core.get(), 55), 55u);
  EXPECT_EQ(fps60_scale_change_for_car(core.get(), 100, -50), -50);
  uint32_t s600 = 0, s1280 = 0;
  fps60_car_step_values(core.get(), &s600, &s1280);
  EXPECT_EQ(s600, 600u);
  EXPECT_EQ(s1280, 1280u);
  core->a = 0x1000;
  core->p = 0;
  run(0x00, 0x9176);
  EXPECT_EQ(core->a, 0x1000 + 127);
  const FpsRemainderBlock zero{};
  EXPECT_EQ(std::memcmp(&block(), &zero, sizeof zero), 0) << "every remainder stays 0";
}

TEST_F(Fps60Test, StepOneRefuellingAdds42_42_43) {
  core->a = 0;
  for (uint32_t want : {42u, 42u, 43u}) {
    const uint16_t a = core->a;
    core->p = 0;  // carry clear
    ASSERT_EQ(run(0x00, 0x9176), 1);
    EXPECT_EQ(core->a - a, int(want));
    EXPECT_EQ(core->pc, 0x9179);
  }
  EXPECT_EQ(block().scaled_127[0], 0u);
  EXPECT_EQ(g_shard_calls, 0u);
}

TEST_F(Fps60Test, ASignedChangeOfMinusOneGivesMinusOneZeroZero) {
  const int16_t want[] = {-1, 0, 0};
  const uint32_t slot[] = {2, 1, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fps60_scale_change_for_car(core.get(), 100, 99), 100 + want[i]);
    EXPECT_EQ(block().change_for_car[1], slot[i]);
  }
  // The same through the capture at 05:D30F and the rescale at 05:D5E7.
  for (int i = 0; i < 3; ++i) {
    core.set_wram16(0x1E5A, 1000);
    run(0x05, 0xD30F);
    core.set_wram16(0x1E5A, 999);
    run(0x05, 0xD5E7);
    EXPECT_EQ(int16_t(core.wram16(0x1E5A)), 1000 + want[i]);
    EXPECT_EQ(block().speed_change[0], slot[i]);
    EXPECT_EQ(block().captured_flag[0], 0u);
  }
  EXPECT_EQ(block().speed_change_count[0], 3u);
}

TEST_F(Fps60Test, CmpFAFFAtStepOneBecomesCmpFE55) {
  run(0x05, 0xF2EB);
  EXPECT_EQ(block().p600[1], 200u);
  EXPECT_EQ(block().p1280[1], 426u);
  core->a = 0xFE55;
  ASSERT_EQ(run(0x05, 0xF303), 1);
  EXPECT_TRUE(cpu_flag_test(core.get(), kFlagZ) && cpu_flag_test(core.get(), kFlagC));
  core->a = 0xFE54;
  run(0x05, 0xF329);
  EXPECT_FALSE(cpu_flag_test(core.get(), kFlagC));
  EXPECT_EQ(core->pc, 0xF32C);
  // CMP #601 becomes CMP #(P600 + 1); ADC/SBC #600 and #1280 take P600 and P1280.
  core->a = 201;
  run(0x05, 0xF2F3);
  EXPECT_TRUE(cpu_flag_test(core.get(), kFlagZ));
  core->a = 1000;
  core->p = kFlagC;
  run(0x05, 0xF30C);
  EXPECT_EQ(core->a, 1000 - 426);
  core->p = 0;
  run(0x05, 0xF2FC);
  EXPECT_EQ(core->a, 1000 - 426 + 200);
}

TEST_F(Fps60Test, StepsZeroAnd256ScaleNothingButTheLoopSitesStay) {
  for (uint16_t step : {uint16_t(0), uint16_t(256)}) {
    SCOPED_TRACE(step);
    set_step(step);
    fps60_clear_remainders(core.get());
    g_shard_calls = 0;
    core->a = 5;
    run(0x00, 0x9176);
    EXPECT_EQ(g_shard_calls, 1u) << "the game's own ADC";
    EXPECT_EQ(fps60_scale_unsigned(core.get(), 0, 77), 77u);
    core.set_wram16(0x1EE0, 10);
    run(0x00, 0x87F1);
    EXPECT_EQ(g_shard_calls, 2u) << "the game's own DEC";
    run(0x00, 0x86C7);
    EXPECT_EQ(core->pc, 0x86C9) << "the frame wait is still skipped";
    run(0x00, 0x870D);
    run(0x00, 0x870D);
    EXPECT_EQ(g_shard_calls, 3u) << "the store once per loop";
    EXPECT_EQ(core->pc, 0x870F);
    core.set_wram16(0x1E5C, 500);
    run(0x05, 0xDB5F);
    EXPECT_EQ(block().captured_flag[1], 1u) << "captures stay";
    run(0x05, 0xDE49);
    EXPECT_EQ(block().captured_flag[1], 0u) << "the flag is cleared at its rescale point";
    core.set_pc(0x01, 0x9000);
    EXPECT_EQ(sched_fps60_step_clocks(core.get()), 2);
  }
}

TEST_F(Fps60Test, TheOncePerLoopStoreAndItsClear) {
  run(0x00, 0x870D);
  EXPECT_EQ(g_shard_calls, 1u);
  EXPECT_EQ(block().once_per_loop, 1u);
  run(0x00, 0x870D);
  EXPECT_EQ(g_shard_calls, 1u);
  EXPECT_EQ(core->pc, 0x870F);
  run(0x00, 0x878A);
  EXPECT_EQ(block().once_per_loop, 0u);
  run(0x00, 0x870D);
  EXPECT_EQ(g_shard_calls, 3u);
  // Outside the race screen the store is the game's every time.
  core->hdmaen = 0;
  run(0x00, 0x870D);
  EXPECT_EQ(g_shard_calls, 4u);
}

TEST_F(Fps60Test, ValueDuringOneInstructionIsPutBack) {
  struct Row {
    const char* name;
    uint8_t bank;
    uint16_t pc;
    uint32_t address;
    uint16_t word, seen;
  };
  // 00:A181 reads $020C + X, 00:ACA5 $0216 + X (X = 108 and 90: computer car 5).
  for (const Row& row : {Row{"RampStep", 0x00, 0xA181, 0x020C + 108, 30, 10},
                         Row{"RampStepNegative", 0x00, 0xA181, 0x020C + 108, 0xFFFF, 0xFFFF},
                         Row{"LoopStep", 0x00, 0xACA5, 0x0216 + 90, 300, 100},
                         Row{"Lateral0", 0x05, 0xD978, 0x1EEC, 300, 100},
                         Row{"Zero1EEE", 0x05, 0xF3AE, 0x1EEE, 77, 0},
                         Row{"Lateral1", 0x05, 0xE1EC, 0x1EEE, 301, 100}}) {
    SCOPED_TRACE(row.name);
    fps60_clear_remainders(core.get());
    core.set_x(row.pc == 0xACA5 ? 90 : 108);
    g_watch = row.address;
    core.set_wram16(row.address, row.word);
    ASSERT_EQ(run(row.bank, row.pc), 1);
    EXPECT_EQ(g_watched, row.seen);
    EXPECT_EQ(core.wram16(row.address), row.word);
  }
  EXPECT_EQ(block().lateral[1], 1u);
  core.set_x(108);
  fps60_clear_remainders(core.get());
  run(0x00, 0xA181);
  EXPECT_EQ(block().ramp_step_count[5], 1u);
}

TEST_F(Fps60Test, ComputerCarSitesSkipRivalsAndOtherRecords) {
  g_watch = 0x020C + 108;
  core.set_wram16(g_watch, 30);
  struct Row {
    const char* name;
    void (*setup)(EditionFixture& c);
    uint16_t seen;
  };
  for (const Row& row : {Row{"ComputerCar", [](EditionFixture&) {}, 10},
                         Row{"Rival",
                             [](EditionFixture& c) {
                               c.set_wram8(0x0212 + 90, 2);
                               c->edition_rivals.race_flag = 1;
                             },
                             30},
                         Row{"SlotOneCar", [](EditionFixture& c) { c.set_wram16(0x0206, 90); }, 30},
                         Row{"CarNumber20", [](EditionFixture& c) { c.set_wram8(0x0212 + 90, 20); }, 30},
                         Row{"TimeTrial", [](EditionFixture& c) { c->edition_menu.tt_active = 1; }, 30},
                         Row{"NotAMultipleOf18", [](EditionFixture& c) { c.set_x(109); }, 30}}) {
    SCOPED_TRACE(row.name);
    EditionFixture& c = core;
    c.set_wram8(0x0212 + 90, 5);
    c.set_wram16(0x0206, 18);
    c->edition_rivals.race_flag = 0;
    c->edition_menu.tt_active = 0;
    c.set_x(108);
    row.setup(c);
    g_watch = 0x020C + c->x;
    c.set_wram16(g_watch, 30);
    run(0x00, 0xA181);
    EXPECT_EQ(g_watched, row.seen);
  }
}

TEST_F(Fps60Test, ScaledDecrements) {
  set_step(6);
  core.set_wram16(0x1EE0, 3);
  ASSERT_EQ(run(0x00, 0x87F1), 1);
  EXPECT_EQ(core.wram16(0x1EE0), 1);
  EXPECT_FALSE(cpu_flag_test(core.get(), kFlagZ));
  run(0x00, 0x87F1);
  EXPECT_EQ(core.wram16(0x1EE0), 0xFFFF);
  EXPECT_TRUE(cpu_flag_test(core.get(), kFlagN));
  // Step 1: one decrement in three loops.
  set_step(1);
  core.set_wram16(0x1EFB, 1);
  for (uint16_t want : {1, 1, 0}) {
    run(0x00, 0xB3CA);
    EXPECT_EQ(core.wram16(0x1EFB), want);
  }
  EXPECT_TRUE(cpu_flag_test(core.get(), kFlagZ));
  EXPECT_EQ(core->pc, 0xB3CD);
  // The ramp count of computer car 5 at $020E + X.
  set_step(3);
  core.set_wram16(0x020E + 108, 64);
  run(0x00, 0xA185);
  EXPECT_EQ(core.wram16(0x020E + 108), 63);
  EXPECT_EQ(core->pc, 0xA187);
}

TEST_F(Fps60Test, ABusRefusalInADecrementReturnsZero) {
  core.set_wram16(0x1EFC, 9);
  core_set_event_hook(core.get(), refuse_reads, nullptr, kEventMaskBus);
  const uint64_t before = core->instructions;
  EXPECT_EQ(run(0x00, 0xB3EE), 0);
  EXPECT_EQ(core.wram16(0x1EFC), 9);
  EXPECT_EQ(core->pc, 0xB3EE);
  EXPECT_EQ(core->instructions, before);
  EXPECT_EQ(g_shard_calls, 0u);
  core_set_event_hook(core.get(), nullptr, nullptr, 0);
}

TEST_F(Fps60Test, CaptureThenRescaleByCarKind) {
  // On a rival's clone $0206 points at car 3: its own index.
  core.set_wram16(0x0206, 54);
  core.set_wram16(0x1E5C, 1000);
  run(0x05, 0xED92);
  EXPECT_EQ(block().captured_flag[3], 1u);
  EXPECT_EQ(block().captured_speed[3], 1000u);
  core.set_wram16(0x1E5C, 1300);
  g_watch = 0x1E5C;
  run(0x05, 0xEF8C);
  EXPECT_EQ(g_watched, 1100) << "the case loads the rescaled word";
  EXPECT_EQ(block().captured_flag[3], 0u);
  // Without a capture nothing is rescaled.
  run(0x05, 0xEF8C);
  EXPECT_EQ(core.wram16(0x1E5C), 1100);
}

TEST_F(Fps60Test, AccumulatorAndLanePushScaling) {
  core->a = 300;
  run(0x05, 0xD65E);
  EXPECT_EQ(g_a_seen, 100) << "the shard's EOR sees the scaled A";
  EXPECT_EQ(block().scale_a_count[0], 1u);
  EXPECT_EQ(block().scale_a_sum_in[0], 300u);
  EXPECT_EQ(block().scale_a_sum_out[0], 100u);
  // SBC #640 becomes SBC #((100 + 640) x 1 / 3) = 246.
  core.set_wram16(0x1EEE, 100);
  core->a = 1000;
  core->p = kFlagC;
  run(0x05, 0xF3A8);
  EXPECT_EQ(core->a, 1000 - 246);
  EXPECT_EQ(block().lateral[1], 2u);
  // SBC #$0030 becomes SBC #(16 x step); SBC #$0100 the signed-scaled 256.
  set_step(2);
  core->a = 100;
  core->p = kFlagC;
  run(0x05, 0xD31B);
  EXPECT_EQ(core->a, 100 - 32);
  run(0x05, 0xD33C);
  EXPECT_EQ(core->a, uint16_t(100 - 32 - 170));
  EXPECT_EQ(block().scale_signed[0], 2u);
}

TEST_F(Fps60Test, RemaindersFromASnapshotAreTakenModThree) {
  block().scaled_127[0] = 0xFFFFFFFF;  // 0 mod 3
  block().scale_signed[1] = 7;          // 1 mod 3
  core->a = 0;
  run(0x00, 0x9176);
  EXPECT_EQ(core->a, 42);
  EXPECT_EQ(block().scaled_127[0], 1u);
  set_step(255);
  EXPECT_EQ(fps60_scale_signed(core.get(), 1, -32768), -2785280);  // floor((-32768 x 255 + 1) / 3)
  EXPECT_LT(block().scale_signed[1], 3u);
}

TEST_F(Fps60Test, SwitchingClearsTheBlock) {
  // Outside the race display a request applies at once.
  core->fps60_active = core->fps60_requested = 0;
  core->hdmaen = 0x00;
  block().once_per_loop = 1;
  block().decrement[0] = 2;
  fps60_request(core.get(), 1);
  EXPECT_EQ(fps60_active(core.get()), 1);
  EXPECT_EQ(fps60_requested(core.get()), 1);
  EXPECT_EQ(block().once_per_loop, 0u);
  EXPECT_EQ(block().decrement[0], 0u);
  // So it does while an edition menu is open.
  core->hdmaen = 0x7F;
  core->edition_menu.menu_open = 1;
  fps60_request(core.get(), 0);
  EXPECT_EQ(fps60_active(core.get()), 0);
  core->edition_menu.menu_open = 0;
  // During a race it waits for 00:86C7.
  block().once_per_loop = 1;
  fps60_request(core.get(), 1);
  EXPECT_EQ(fps60_active(core.get()), 0);
  EXPECT_EQ(fps60_requested(core.get()), 1);
  run(0x00, 0x8400 + 0x2C7);
  EXPECT_EQ(fps60_active(core.get()), 1);
  EXPECT_EQ(block().once_per_loop, 0u);
  EXPECT_EQ(core->pc, 0x86C9);
  // Off again at the next 00:86C7: the wait is the game's once more.
  block().once_per_loop = 1;
  fps60_request(core.get(), 0);
  g_shard_calls = 0;
  run(0x00, 0x86C7);
  EXPECT_EQ(fps60_active(core.get()), 0);
  EXPECT_EQ(block().once_per_loop, 0u);
  EXPECT_EQ(g_shard_calls, 1u);
  // No change, no clearing; the race reset clears.
  block().decrement[1] = 1;
  fps60_apply_toggle(core.get());
  EXPECT_EQ(block().decrement[1], 1u);
  block().once_per_loop = 1;
  fps60_clear_remainders(core.get());
  EXPECT_EQ(block().decrement[1], 0u);
  EXPECT_EQ(block().once_per_loop, 0u);
  EXPECT_EQ(fps60_active(nullptr), 0);
  EXPECT_EQ(fps60_requested(nullptr), 0);
}

}  // namespace

namespace {

int no_event(void*, const CoreEvent*) { return 0; }
int failing_case(StaticCore* c) { return core_fail(c, "Case failed.", nullptr); }

// Without an event hook the step runs a 60 FPS page's cases at once for the keys its entry does
// not act on; with one, every key goes through the entry. Random states (the mode on or off,
// the race screen or not, a menu, steps that turn the scaling off), the sites and random pcs of
// every 60 FPS page in every context, random cases at the pc and where the entries move it:
// both ways leave the same record (beside the event fields), result and calls.
TEST_F(Fps60Test, StepLeavesTheEntryOutWhereItDoesNotAct) {
  std::vector<uint32_t> pages;
#define REENTRY_PAGE(bank, page)
#define REENTRY_PAGE_FPS60(bank, page) pages.push_back(0x##bank << 16 | 0x##page);
#include "core/surfaces.def"
  constexpr size_t kEventsFrom = offsetof(StaticCore, events_delivered), kEventsTo = offsetof(StaticCore, stop_requested);
  const FakeCaseFn fns[] = {shard_case, fake_nop1, fake_nop2, failing_case};
  const uint16_t steps[] = {0, 1, 2, 3, 7, 255, 256};
  const std::vector<uint8_t> fresh(core.bytes(), core.bytes() + sizeof(StaticCore));
  std::mt19937 random(61);
  int plain = 0;
  const int site_rounds = 8 * int(std::size(kSites));
  for (int round = 0; round < site_rounds + 200; ++round) {
    std::memcpy(core.bytes(), fresh.data(), fresh.size());
    fake_surfaces_reset();
    core->fps60_active = random() % 8 != 0;
    core->fps60_requested = random() % 2;
    core->hdmaen = random() % 8 ? 0x7F : uint8_t(random());
    core->edition_menu.menu_open = random() % 8 == 0;
    set_step(steps[random() % 6 ? 1 + random() % 4 : random() % std::size(steps)]);
    core.set_wram16(0x0206, uint16_t(18 * (random() % 21)));
    core.set_x(uint16_t(random() % 4 ? 18 * (1 + random() % 20) : random() % 400));  // mostly a computer car's
    core->a = uint16_t(random());
    for (uint32_t word : {0x1EECu, 0x1EEEu, 0x1E5Au, 0x1E5Cu, 0x0216u + core->x, 0x021Eu + core->x - 18u})
      core.set_wram16(word & 0x1FFF, uint16_t(random()));
    const Site& site = kSites[round < site_rounds ? round % std::size(kSites) : random() % std::size(kSites)];
    const uint32_t pc = round < site_rounds ? uint32_t(site.bank) << 16 | site.pc : pages[random() % pages.size()] + random() % 0x400;
    // The word the shard is to see: the one the site's entry scales (or captures) for it.
    const uint32_t watched[] = {0x1EECu, 0x1EEEu, 0x0216u + core->x, 0x021Eu + core->x - 18u, 0x1E5Au, 0x1E5Cu};
    using namespace game_code;
    const uint32_t at = uint32_t(site.bank) << 16 | site.pc;
    const uint32_t by_site = at == kFps60RampStep ? 3 : at == kFps60LoopStep0 || at == kFps60LoopStep1 ? 2
                             : at == kFps60SbcPush0 || at == kFps60AdcPush0 ? 0
                             : at == kFps60SbcPush1 || at == kFps60AdcPush1 ? 1
                             : at >= kFps60SbcLanePush ? 1 : uint32_t(random() % std::size(watched));
    g_watch = watched[by_site] & 0x1FFF;
    const uint32_t context = random() % 3 ? 0 : random() % 4;  // mostly M0X0
    core->e = 0;
    core->p = uint8_t((context & 2 ? kM : 0) | (context & 1 ? 0x10 : 0) | (random() & 0xC3));
    core.set_pc(uint8_t(pc >> 16), uint16_t(pc));
    const ContextKey key = cpu_context_key(core.get());
    plain += !fps60_entry_key(key);
    if (random() % 8) fake_case(kFakeReentry, key, random() % 4 ? shard_case : fns[random() % std::size(fns)]);
    if (random() % 2) fake_case(kFakeRomWide, key, fake_nop1);
    if (site.next && random() % 2) fake_case(kFakeReentry, fake_key(0, 0, 0, site.bank, site.next), fake_nop1);
    SCOPED_TRACE(testing::Message() << "round " << round << " pc 0x" << std::hex << pc << " p 0x" << int(core->p));
    const std::vector<uint8_t> before(core.bytes(), core.bytes() + sizeof(StaticCore));
    g_shard_calls = g_watched = g_a_seen = 0;
    const uint32_t calls = fake_calls(kFakeReentry) + fake_calls(kFakeRomWide);
    const int done = cpu_step(core.get());
    const std::vector<uint8_t> fast(core.bytes(), core.bytes() + sizeof(StaticCore));
    const std::string fast_call = fake_last_call();
    const uint32_t fast_calls = fake_calls(kFakeReentry) + fake_calls(kFakeRomWide) - calls, fast_shard = g_shard_calls;
    const uint16_t fast_watched = g_watched, fast_a = g_a_seen;

    std::memcpy(core.bytes(), before.data(), before.size());
    g_shard_calls = g_watched = g_a_seen = 0;
    const uint32_t general_from = fake_calls(kFakeReentry) + fake_calls(kFakeRomWide);
    core_set_event_hook(core.get(), no_event, nullptr, 0);
    ASSERT_EQ(cpu_step(core.get()), done);
    core_set_event_hook(core.get(), nullptr, nullptr, 0);
    ASSERT_TRUE(std::memcmp(core.bytes(), fast.data(), kEventsFrom) == 0);
    ASSERT_TRUE(std::memcmp(core.bytes() + kEventsTo, fast.data() + kEventsTo, sizeof(StaticCore) - kEventsTo) == 0);
    EXPECT_EQ(fake_last_call(), fast_call);
    EXPECT_EQ(fake_calls(kFakeReentry) + fake_calls(kFakeRomWide) - general_from, fast_calls);
    EXPECT_EQ(g_shard_calls, fast_shard);
    EXPECT_EQ(g_watched, fast_watched);  // what the shard saw of the words the entries scale
    EXPECT_EQ(g_a_seen, fast_a);
  }
  EXPECT_GT(plain, 150);  // the entries left out often
}

}  // namespace
