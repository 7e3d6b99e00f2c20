// The native rival runner on a core from the synthetic cartridge, with scripted re-entry cases
// standing in for the game's slot-1 car code: the mapping into and out of the clone, the clone
// kept from run to run, where each instruction is dispatched, the Y adjustment at 05:EE05, the
// ways a run fails, the remainders it carries back, and the test of whether a record is a rival.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/failure.h"
#include "edition/edition_layout.h"
#include "edition/rivals.h"
#include "rival_runner_internal.h"
#include "testing/edition_fixture.h"
#include "testing/fake_surfaces.h"

namespace {

constexpr uint32_t kRivalOffset = 54;  // car-table record of the rival (car number 2)
constexpr ContextKey kStart = fake_key(0, 0, 0, 0x05, 0xED92);
constexpr ContextKey kAdjust = fake_key(0, 0, 0, 0x05, 0xEE05);
constexpr uint16_t kEnd = 0xE3B9;

// What the scripted car code saw of the clone.
struct Seen {
  std::vector<uint8_t> wram;
  uint16_t a, x, y, s, d, pc;
  uint8_t p, e, pb, db;
  int hook_cleared, stop_cleared, sched_cleared;
  uint16_t y_at_adjust;
} g_seen;

// The words the scripted car code leaves in the clone.
struct Out {
  uint32_t address;
  uint16_t value;
};
std::vector<Out> g_out;

void set16(StaticCore* core, uint32_t address, uint16_t value) {
  core->wram[address] = uint8_t(value);
  core->wram[address + 1] = uint8_t(value >> 8);
}
uint16_t get16(const std::vector<uint8_t>& wram, uint32_t address) {
  return uint16_t(wram[address] | wram[address + 1] << 8);
}

void note(StaticCore* core) {
  g_seen.wram.assign(core->wram, core->wram + kWramSize);
  g_seen.a = core->a, g_seen.x = core->x, g_seen.y = core->y, g_seen.s = core->s, g_seen.d = core->d;
  g_seen.pc = core->pc, g_seen.p = core->p, g_seen.e = core->e, g_seen.pb = core->pb, g_seen.db = core->db;
  g_seen.hook_cleared = core->event_hook == nullptr;
  g_seen.stop_cleared = core->stop_requested == 0;
  g_seen.sched_cleared = core->sched.active == 0;
}

// 05:ED92: notes the clone, writes the scripted results and jumps to the end.
int car_code(StaticCore* core) {
  note(core);
  for (const Out& o : g_out) set16(core, o.address, o.value);
  core->fps60_remainders.scale_signed[2] = 2;
  return fake_retire(core, kEnd);
}
int to_adjust(StaticCore* core) { return fake_retire(core, 0xEE05); }
int at_adjust(StaticCore* core) {
  g_seen.y_at_adjust = core->y;
  return fake_retire(core, kEnd);
}
int bad_stack(StaticCore* core) {
  core->s = 0x1AFE;
  return fake_retire(core, kEnd);
}

// The clone's bytes as the car code found them.
std::vector<uint8_t> g_clone;
int copy_of_clone(StaticCore* core) {
  g_clone.assign(reinterpret_cast<const uint8_t*>(core), reinterpret_cast<const uint8_t*>(core) + sizeof(StaticCore));
  return fake_retire(core, kEnd);
}
// Clones whose memory holds 0xA5 before the copy.
void* patterned_alloc(size_t size) {
  void* p = std::malloc(size);
  if (p) std::memset(p, 0xA5, size);
  return p;
}

int g_failing_allocs;
void* failing_alloc(size_t) {
  ++g_failing_allocs;
  return nullptr;
}
int g_allocs, g_frees;
void* counted_alloc(size_t size) {
  ++g_allocs;
  return std::malloc(size);
}
void counted_free(void* block) {
  ++g_frees;
  std::free(block);
}

// What no run reads (the clone keeps what its memory held there): the IPL model's audio RAM, the
// frame buffer, the sample ring and the coverage bitmaps of executed code.
int not_read(size_t i) {
  const struct {
    size_t from, to;
  } gaps[] = {{offsetof(StaticCore, ipl_aram), offsetof(StaticCore, bbus_registers)},
              {offsetof(StaticCore, frame_buffer), offsetof(StaticCore, frame_buffer) + 256 * 224 * 2},
              {offsetof(StaticCore, audio_ring_samples), offsetof(StaticCore, audio_ring_samples) + 4096 * 4},
              {0x610A8, 0x730A8}};
  for (const auto& gap : gaps)
    if (i >= gap.from && i < gap.to) return 1;
  return 0;
}

// Writes over every byte of the clone from work RAM on and ends the run.
int scribble(StaticCore* core) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(core);
  std::memset(bytes + offsetof(StaticCore, wram), 0x5A, sizeof(StaticCore) - offsetof(StaticCore, wram));
  core->failed = 0;
  return fake_retire(core, kEnd);
}

RivalRecord sample_rival() {
  RivalRecord r{};
  r.position = 0x123456;
  r.speed = -300;
  r.fuel = 0x9000;
  r.gear = 3;
  r.engine_output = 0x0456;
  r.top_speed = 0x1111;
  r.lateral = -0x0700;
  r.lateral_velocity = 0x0120;
  r.push = 0x0033;
  r.upper_bound = 0x1800;
  r.lower_bound = -0x1800;
  r.word_1e8e = 0x4444;
  r.finish_place = 0xFFFF;
  r.flags = 0x00A0;
  r.laps = 2;
  r.state = -3;
  r.car = 2;
  r.model = 2;
  r.passing_below = 1;
  r.byte_1ebf = 1;
  r.pit_request = 1;
  return r;
}

struct RunnerTest : ::testing::Test {
  EditionFixture core;
  RivalRecord rival = sample_rival();

  void SetUp() override {
    ASSERT_TRUE(core.ok()) << core.message();
    fake_surfaces_reset();
    g_seen = {};
    g_out.clear();
    rival_set_clone_allocator(nullptr, nullptr);
    core.set_wram16(0x0204, 0);
    core.set_wram16(0x0206, 18);
    core.set_wram8(0x0212 + kRivalOffset, 0xE2);
    core.set_wram8(0x1EF2, 0xF6);
    core.set_rom8(0x17DB + 2, 0x5A);
    core.set_rom8(0x17DC + 2, 0xA5);
    core->y = 0x0100;
    core.set_pc(0x00, 0x9222);
  }
  void TearDown() override { rival_set_clone_allocator(nullptr, nullptr); }

  std::string last_error() const { return core_last_error(core.get()); }
};

TEST_F(RunnerTest, TheRivalStandsInTheSlotOneCarsPlace) {
  fake_case(kFakeReentry, kStart, car_code);
  ASSERT_EQ(rival_native_run(core.get(), &rival, kRivalOffset), 1) << last_error();
  const std::vector<uint8_t>& w = g_seen.wram;
  ASSERT_EQ(w.size(), kWramSize);
  struct Word {
    uint32_t address;
    uint16_t want;
  };
  for (const Word& f : {Word{0x0206, kRivalOffset}, Word{0x0053, 0}, Word{0x1FAC, 2}, Word{0x1E5C, 0xFED4},
                        Word{0x1E64, 0x9000}, Word{0x1E74, 3}, Word{0x1E60, 0x0456}, Word{0x1E78, 2},
                        Word{0x1EDA, 0x1234}, Word{0x0059, 0x1234}, Word{0x1E8C, 0xF900}, Word{0x1E80, 0x0120},
                        Word{0x1EEE, 0x0033}, Word{0x1E84, 0x0033}, Word{0x1EC4, 0x1800}, Word{0x1EC6, 0xE800},
                        Word{0x1EC8, 0x00FF}, Word{0x1EBE, 0xFF00}, Word{0x1EF6, 0x00A0}, Word{0x1E88, 0xFFFD},
                        Word{0x1F02, 0xFFFF}, Word{0x1EE0, 3}, Word{0x1EFE, 0xA55A}})
    EXPECT_EQ(get16(w, f.address), f.want) << std::hex << "$" << f.address;
  EXPECT_EQ(w[0x1ED9], 0x56);
  EXPECT_EQ(w[0x1EF2], 0xF7) << "bit 0 from the rival, the others kept";
  EXPECT_EQ(g_seen.p, 0x04);
  EXPECT_EQ(g_seen.e, 0);
  EXPECT_EQ(g_seen.pb, 0x05);
  EXPECT_EQ(g_seen.db, 0x00);
  EXPECT_EQ(g_seen.d, 0x0000);
  EXPECT_EQ(g_seen.s, 0x1B00);
  EXPECT_EQ(g_seen.y, 0x0100) << "A, X and Y as in the live core";
  EXPECT_TRUE(g_seen.hook_cleared && g_seen.stop_cleared && g_seen.sched_cleared);
  EXPECT_EQ(core.wram16(0x0206), 18) << "the live core is not touched";
}

// The clone is the live core but for the run's own registers and work-RAM words and what no
// run reads (left as the allocation held it): the IPL model's audio RAM, the frame buffer, the
// sample ring and the coverage bitmaps of executed code.
TEST_F(RunnerTest, TheCloneCopiesAllThatARunCanRead) {
  rival_set_clone_allocator(patterned_alloc, std::free);
  uint8_t* live = reinterpret_cast<uint8_t*>(core.get());
  const size_t pointers[][2] = {{offsetof(StaticCore, frame_trace_callback), 16}, {offsetof(StaticCore, event_hook), 16},
                                {offsetof(StaticCore, leaderboard_user), 8}};
  for (size_t i = offsetof(StaticCore, wram); i < sizeof(StaticCore); i += 7) {  // every part non-uniform
    int pointer = 0;
    for (const auto& p : pointers) pointer |= i >= p[0] && i < p[0] + p[1];
    if (!pointer) live[i] = uint8_t(i * 13 + 1);
  }
  core->event_hook = nullptr;
  core->failed = 0;
  core->stop_requested = 0;
  core->sched.active = 1;
  fake_case(kFakeReentry, kStart, copy_of_clone);
  const std::vector<uint8_t> before(live, live + sizeof(StaticCore));
  ASSERT_EQ(rival_native_run(core.get(), &rival, kRivalOffset), 1) << last_error();
  ASSERT_EQ(g_clone.size(), sizeof(StaticCore));
  const size_t own_from = offsetof(StaticCore, s), own_to = offsetof(StaticCore, wram) + sizeof core->wram;
  size_t skipped = 0;
  for (size_t i = 0; i < sizeof(StaticCore); ++i) {
    if (not_read(i)) {
      skipped += g_clone[i] == 0xA5;
      continue;
    }
    // The clone's own registers and work RAM, and the flags it clears (the scheduler's and the audio's).
    if ((i >= own_from && i < own_to) || i == offsetof(StaticCore, sched) + offsetof(SchedulerBlock, active) ||
        i == offsetof(StaticCore, audio_acquired))
      continue;
    ASSERT_EQ(g_clone[i], before[i]) << "byte 0x" << std::hex << i;
  }
  EXPECT_EQ(skipped, size_t(65536 + 114688 + 16384 + 73728));
}

// The clone is kept from run to run, and a run on it sees what a run on a fresh clone sees (all
// of it but what no run reads), whatever the run before wrote into it and the host changed in the
// core in between.
TEST_F(RunnerTest, ARunOnTheKeptCloneSeesWhatAFreshCloneSees) {
  fake_case(kFakeReentry, kStart, scribble);
  ASSERT_EQ(rival_native_run(core.get(), &rival, kRivalOffset), 1) << last_error();
  core.set_wram8(0x0100, 0x42);
  core->vram[0x1234] ^= 0xFF;
  core->edition_menu.menu_kind ^= 1;
  core->fps60_remainders.scale_signed[1] = 2;
  fake_case(kFakeReentry, kStart, copy_of_clone);
  const RivalRecord second = rival;
  ASSERT_EQ(rival_native_run(core.get(), &rival, kRivalOffset), 1) << last_error();
  const std::vector<uint8_t> on_kept = g_clone;
  rival = second;
  rival_set_clone_allocator(nullptr, nullptr);  // the next run's clone is a fresh one
  ASSERT_EQ(rival_native_run(core.get(), &rival, kRivalOffset), 1) << last_error();
  ASSERT_EQ(on_kept.size(), g_clone.size());
  for (size_t i = 0; i < sizeof(StaticCore); ++i) {
    if (!not_read(i)) {
      ASSERT_EQ(on_kept[i], g_clone[i]) << "byte 0x" << std::hex << i;
    }
  }
}

// One clone serves every run and every core; changing the allocator frees it with the free of
// the allocator that made it, so that a failing allocator installed after successful runs fails
// the next run.
TEST_F(RunnerTest, ChangingTheAllocatorFreesTheKeptClone) {
  fake_case(kFakeReentry, kStart, car_code);
  rival_set_clone_allocator(counted_alloc, counted_free);
  g_allocs = g_frees = 0;
  EditionFixture other;
  ASSERT_TRUE(other.ok()) << other.message();
  for (StaticCore* c : {core.get(), other.get(), core.get()})
    ASSERT_EQ(rival_native_run(c, &rival, kRivalOffset), 1) << core_last_error(c);
  EXPECT_EQ(g_allocs, 1);
  EXPECT_EQ(g_frees, 0);
  rival_set_clone_allocator(failing_alloc, nullptr);
  EXPECT_EQ(g_frees, 1);
  g_failing_allocs = 0;
  EXPECT_EQ(rival_native_run(core.get(), &rival, kRivalOffset), 0);
  EXPECT_EQ(last_error(), "Cannot allocate native rival context.");
  EXPECT_EQ(g_failing_allocs, 1);
}

TEST_F(RunnerTest, TheResultsComeBackFieldByField) {
  fake_case(kFakeReentry, kStart, car_code);
  g_out = {{0x1E5C, 0x0345}, {0x1E64, 0x8000}, {0x1E74, 4},      {0x1E60, 0xFFF0}, {0x1EE2, 0x2222},
           {0x1ED9, 0x7F88}, {0x1EDB, 0x0003}, {0x1E8C, 0x0100}, {0x1E80, 0xFF00}, {0x1EEE, 0},
           {0x1EC4, 0x0900}, {0x1EC6, 0xF700}, {0x1EC8, 0},      {0x1E8E, 0x5151}, {0x1EBE, 0x0000},
           {0x1EF6, 0x0020}, {0x1E88, 0xFFFF}, {0x1EF2, 0x00F6}};
  const RivalRecord before = rival;
  ASSERT_EQ(rival_native_run(core.get(), &rival, kRivalOffset), 1) << last_error();
  EXPECT_EQ(rival.speed, 0x0345);
  EXPECT_EQ(rival.fuel, 0x8000);
  EXPECT_EQ(rival.gear, 4);
  EXPECT_EQ(rival.engine_output, -16);
  EXPECT_EQ(rival.top_speed, 0x2222);
  EXPECT_EQ(rival.position, 0x037F88u);
  EXPECT_EQ(rival.lateral, 0x0100);
  EXPECT_EQ(rival.lateral_velocity, -0x100);
  EXPECT_EQ(rival.push, 0);
  EXPECT_EQ(rival.upper_bound, 0x0900);
  EXPECT_EQ(rival.lower_bound, -0x0900);
  EXPECT_EQ(rival.passing_below, 0);
  EXPECT_EQ(rival.word_1e8e, 0x5151);
  EXPECT_EQ(rival.byte_1ebf, 0);
  EXPECT_EQ(rival.flags, 0x0020);
  EXPECT_EQ(rival.state, -1);
  EXPECT_EQ(rival.pit_request, 0);
  // What the table does not copy back stays.
  EXPECT_EQ(rival.laps, before.laps);
  EXPECT_EQ(rival.finish_place, before.finish_place);
  EXPECT_EQ(rival.car, before.car);
  EXPECT_EQ(rival.model, before.model);
}

TEST_F(RunnerTest, YIsAdjustedByTheModelBefore05EE05) {
  fake_case(kFakeReentry, kStart, to_adjust);
  fake_case(kFakeReentry, kAdjust, at_adjust);
  ASSERT_EQ(rival_native_run(core.get(), &rival, kRivalOffset), 1) << last_error();
  EXPECT_EQ(g_seen.y_at_adjust, 0x0100 + 16 * 2);
}

// The pcs of the scripted cases that ran, in order.
std::vector<uint16_t> g_path;
template <uint16_t kNext>
int noted_to(StaticCore* core) {
  g_path.push_back(core->pc);
  return fake_retire(core, kNext);
}

// Every instruction goes where reentry_dispatch sends it: to its page's case, and at the keys a
// 60 FPS entry acts on, to the entry (05:ED92 captures the speed word and 05:EF8C rescales it
// before their cases run; 05:F2F3 is performed by the entry, its case never runs).
TEST_F(RunnerTest, EachInstructionRunsAsReentryDispatchRunsIt) {
  core->fps60_active = 1;
  core->hdmaen = 0x7F;
  core.set_wram16(0x1E90, 1);  // one frame per loop
  fake_case(kFakeReentry, kStart, noted_to<0xE400>);
  fake_case(kFakeReentry, fake_key(0, 0, 0, 0x05, 0xE400), noted_to<0xEF8C>);
  fake_case(kFakeReentry, fake_key(0, 0, 0, 0x05, 0xEF8C), noted_to<0xF2F3>);
  fake_case(kFakeReentry, fake_key(0, 0, 0, 0x05, 0xF2F3), noted_to<0xF2F6>);
  fake_case(kFakeReentry, fake_key(0, 0, 0, 0x05, 0xF2F6), noted_to<kEnd>);
  g_path.clear();
  ASSERT_EQ(rival_native_run(core.get(), &rival, kRivalOffset), 1) << last_error();
  EXPECT_EQ(g_path, (std::vector<uint16_t>{0xED92, 0xE400, 0xEF8C, 0xF2F6}));
  const uint32_t kind = 2;  // the rival's car number
  EXPECT_EQ(core->fps60_remainders.speed_change_count[kind], 1u) << "rescaled after the capture";
  EXPECT_EQ(core->fps60_remainders.captured_flag[kind], 0u);
}

TEST_F(RunnerTest, ASuccessfulRunCarriesTheClonesRemaindersBack) {
  fake_case(kFakeReentry, kStart, car_code);
  core->fps60_remainders.scale_signed[3] = 1;
  ASSERT_EQ(rival_native_run(core.get(), &rival, kRivalOffset), 1) << last_error();
  EXPECT_EQ(core->fps60_remainders.scale_signed[2], 2u);
  EXPECT_EQ(core->fps60_remainders.scale_signed[3], 1u);
  EXPECT_FALSE(core->failed);
}

struct FailRow {
  const char* name;
  void (*script)(RunnerTest& t);
  std::string text;
  uint32_t dispatches;
};

class RunnerFailureTest : public RunnerTest, public ::testing::WithParamInterface<FailRow> {};

TEST_P(RunnerFailureTest, FailsWithItsTextAndLeavesTheRivalAndTheBlock) {
  const FailRow& row = GetParam();
  row.script(*this);
  core->fps60_remainders.scale_signed[2] = 1;
  const RivalRecord before = rival;
  const FpsRemainderBlock block_before = core->fps60_remainders;
  EXPECT_EQ(rival_native_run(core.get(), &rival, kRivalOffset), 0);
  EXPECT_TRUE(core->failed);
  EXPECT_EQ(last_error(), row.text);
  EXPECT_STREQ(core->failure.location, "00:9222") << "the live core's own location";
  EXPECT_EQ(std::memcmp(&rival, &before, sizeof rival), 0);
  EXPECT_EQ(std::memcmp(&core->fps60_remainders, &block_before, sizeof block_before), 0);
  EXPECT_EQ(fake_calls(kFakeReentry), row.dispatches);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RunnerFailureTest,
    ::testing::Values(
        FailRow{"WrongStack", [](RunnerTest&) { fake_case(kFakeReentry, kStart, bad_stack); },
                "Native rival 2 failed at 05:E3B9: ", 1},
        FailRow{"InstructionBound", [](RunnerTest&) { fake_case(kFakeReentry, kStart, fake_spin); },
                "Native rival 2 failed at 05:ED92: ", 12000},
        FailRow{"ShardFails", [](RunnerTest&) {},
                "Native rival 2 failed at 05:ED92: Unknown Version 22 post-WRAM ROM re-entry context in shard.", 1},
        FailRow{"NoCaseOnItsPage",
                [](RunnerTest&) {
                  fake_case(kFakeReentry, kStart, [](StaticCore* c) { return fake_retire(c, 0xE400); });
                },
                "Native rival 2 failed at 05:E400: Unknown Version 22 post-WRAM ROM re-entry context in shard.", 2},
        FailRow{"OffTheReentryPages",
                [](RunnerTest&) {
                  fake_case(kFakeReentry, kStart, [](StaticCore* c) {
                    c->pb = 0x02;
                    return fake_retire(c, 0x8000);
                  });
                },
                "Native rival 2 failed at 02:8000: Address is outside the Version 22 post-WRAM ROM re-entry static "
                "dispatch surface.",
                1},
        FailRow{"AlreadyFailed",
                [](RunnerTest& t) {
                  fake_case(kFakeReentry, kStart, car_code);
                  core_fail(t.core.get(), "Earlier failure.", nullptr);
                },
                "Native rival 2 failed at 05:ED92: Earlier failure.", 0},
        FailRow{"NoMemory",
                [](RunnerTest&) {
                  fake_case(kFakeReentry, kStart, car_code);
                  rival_set_clone_allocator(failing_alloc, nullptr);
                },
                "Cannot allocate native rival context.", 0}),
    [](const ::testing::TestParamInfo<FailRow>& info) { return std::string(info.param.name); });

TEST_F(RunnerTest, TheErrorTextOfTheCloneIsCutAt140Characters) {
  fake_case(kFakeReentry, kStart, [](StaticCore* c) { return core_fail(c, std::string(180, 'x').c_str(), nullptr); });
  EXPECT_EQ(rival_native_run(core.get(), &rival, kRivalOffset), 0);
  EXPECT_EQ(std::string(core->last_error), "Native rival 2 failed at 05:ED92: " + std::string(140, 'x'));
}

struct ExtraRow {
  const char* name;
  void (*setup)(EditionFixture& core);
  uint32_t offset;
  int extra;
};

class ExtraCarTest : public ::testing::TestWithParam<ExtraRow> {};

TEST_P(ExtraCarTest, Answers) {
  EditionFixture core;
  ASSERT_TRUE(core.ok()) << core.message();
  core->edition_rivals.race_flag = 1;
  core.set_wram16(0x0204, 0);
  core.set_wram16(0x0206, 18);
  for (uint32_t o = 0; o < 360; o += 18) core.set_wram8(0x0212 + o, uint8_t(0xE0 | (o / 18)));
  GetParam().setup(core);
  EXPECT_EQ(rival_is_extra_car(core.get(), GetParam().offset), GetParam().extra);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExtraCarTest,
    ::testing::Values(ExtraRow{"CarTwo", [](EditionFixture&) {}, 36, 1},
                      ExtraRow{"CarThree", [](EditionFixture&) {}, 54, 1},
                      ExtraRow{"CarFour", [](EditionFixture&) {}, 72, 0},
                      ExtraRow{"SlotZeroOffset", [](EditionFixture& c) { c.set_wram16(0x0204, 36); }, 36, 0},
                      ExtraRow{"SlotOneOffset", [](EditionFixture& c) { c.set_wram16(0x0206, 54); }, 54, 0},
                      ExtraRow{"PastTheTable", [](EditionFixture& c) { c.set_wram8(0x0212 + 360, 2); }, 360, 0},
                      ExtraRow{"NoRaceFlag", [](EditionFixture& c) { c->edition_rivals.race_flag = 0; }, 36, 0},
                      ExtraRow{"RivalsDisabled", [](EditionFixture& c) { c->edition_rivals.disabled = 1; }, 36, 0},
                      ExtraRow{"TwoPlayers", [](EditionFixture& c) { c.set_wram16(0x1F04, 1); }, 36, 0},
                      ExtraRow{"TimeTrial", [](EditionFixture& c) { c->edition_menu.tt_active = 1; }, 36, 0}),
    [](const ::testing::TestParamInfo<ExtraRow>& info) { return std::string(info.param.name); });

}  // namespace
