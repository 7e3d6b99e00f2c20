// rival_step_hook's checks: one table of (pc, race state, registers, prepared state) and what
// the call changes. Every other byte of the core must stay as it was, so each row also shows
// that its pc matches no other check.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/step.h"
#include "rivals_fixture.h"
#include "rivals_internal.h"
#include "testing/fake_surfaces.h"

namespace rival_test {
namespace {

// Checks the rivals' step hook by comparing whole copies of StaticCore before and after a call.
// The table from rows() gives single cases: prepare_race sets up one of the Race states, the row
// adds its own changes, and ChangesOnlyWhatItsCheckDoes lets only the row's spans differ. Two
// random tests draw pcs from the same table and run each round twice from one snapshot, once by
// the shorter route and once through rival_step_checks or with an event hook set, then compare
// bytes and double records. The doubles live outside the core, so they are reset or restored along
// with it.
enum Race { kRacing, kRacingOff, kNoRace, kTwoPlayers, kTimeTrial };

struct Span {
  size_t from, to;  // StaticCore offsets, to exclusive
};
Span wram(uint32_t address, uint32_t size) {
  return {offsetof(StaticCore, wram) + address, offsetof(StaticCore, wram) + address + size};
}
// `at` counts from the start of RivalState, so nested fields need their own offset added, as in
// offsetof(RivalState, live_list) + 5120 for the list's count.
Span rivals_field(size_t at, size_t size) {
  return {offsetof(StaticCore, edition_rivals) + at, offsetof(StaticCore, edition_rivals) + at + size};
}
#define RIVAL_FIELD(f) rivals_field(offsetof(RivalState, f), sizeof(RivalState::f))
const Span kPc = {offsetof(StaticCore, pc), offsetof(StaticCore, pc) + 2};
const Span kY = {offsetof(StaticCore, y), offsetof(StaticCore, y) + 2};
// The first 8 bytes are left out, so the race reset row fails if the reset changes them. Other
// fields the reset keeps need an EXPECT in the row, since the span permits their change.
const Span kRivalRegion = rivals_field(8, sizeof(RivalState) - 8);
Span car_record(uint8_t car) { return wram(field(offset_of_car(car), 0), kRecord); }

// `prepare` runs before the snapshot, so what it writes need not be listed in `may_change`. That
// list only permits changes; `check` has to prove that they happened. An empty list with `nothing`
// as the check states that the hook leaves the whole core alone.
struct Row {
  const char* name;
  uint32_t pc;
  Race race;
  uint16_t x, y;
  std::function<void(RivalTest&)> prepare;
  std::vector<Span> may_change;
  std::function<void(RivalTest&)> check;
};

void nothing(RivalTest&) {}
void rival2_in_pits(RivalTest& t) { t.rival(2).in_pits = 1; }

// Built once, on the first call, and then shared by the parameterised test and both random tests.
// Several pcs have a second row in which a condition is missing, such as the rivals being off. The
// gear-table row shows the 16-bit wrap: model 1 adds 16 to 0xFFF8 and Y ends at 0x0008.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"race reset clears the race, keeps the disable flag and the saved choice", 0x00A569, kRacingOff, 0, 0, nothing,
       {kRivalRegion},
       [](RivalTest& t) {
         // race_reset clears the state from `setups` onward in one memset and then puts four kept
         // fields back. The row runs with the rivals off so that `disabled` holds 1 and its
         // survival can be seen.
         EXPECT_EQ(t.state().race_flag, 0);
         EXPECT_EQ(t.state().setups, 0u);
         EXPECT_EQ(t.state().models[1], 0);
         EXPECT_EQ(t.state().rivals[0].fuel, 0);
         EXPECT_EQ(t.state().disabled, 1u);
         EXPECT_EQ(t.state().slot1_choice_saved, 1);
         EXPECT_EQ(t.state().saved_slot1_choice, kSlot1Choice);
         EXPECT_EQ(rival_runner_double().remainder_clears, 1u);
       }},
      {"00:C61E saves the choice and forces model 1 beside player model 0", 0x00C61E, kNoRace, 0, 0,
       [](RivalTest& t) {
         // With the flag at 0 the hook has to save the choice first. 0xFC has its low two bits
         // clear, so force_slot1_model, which masks with 3, sees player model 0 and picks 1.
         t.state().slot1_choice_saved = 0;
         t.core.set_wram8(0x1F8F, 0xFC);
       },
       {wram(0x1FAC, 2), RIVAL_FIELD(slot1_choice_saved), RIVAL_FIELD(saved_slot1_choice)},
       [](RivalTest& t) {
         EXPECT_EQ(t.core.wram16(0x1FAC), 1);
         EXPECT_EQ(t.state().slot1_choice_saved, 1);
         EXPECT_EQ(t.state().saved_slot1_choice, 0);  // the set-up's forced model stood there
       }},
      {"00:C61E keeps a saved choice and forces model 0 beside player model 2", 0x00C61E, kRacing, 0, 0,
       [](RivalTest& t) { t.core.set_wram16(0x1FAC, 0x0203); }, {wram(0x1FAC, 2)},
       [](RivalTest& t) {
         // The prepared word is 0x0203, so a result of 0 shows both that model 0 was chosen and
         // that the high byte 02 was cleared. The saved flag was already 1, so the earlier choice
         // stays.
         EXPECT_EQ(t.core.wram16(0x1FAC), 0);
         EXPECT_EQ(t.state().saved_slot1_choice, kSlot1Choice);
       }},
      {"00:C61E with two players leaves the choice", 0x00C61E, kTwoPlayers, 0, 0, nothing,
       {RIVAL_FIELD(race_flag), rivals_field(offsetof(RivalState, live_list) + 5120, 2)},
       [](RivalTest& t) { EXPECT_EQ(t.core.wram16(0x1FAC), 0); }},
      {"00:A175 in time trial zeroes every car's speed and ramp", 0x00A175, kTimeTrial, 0, 0, nothing,
       {wram(0x0212, 360), RIVAL_FIELD(race_flag), rivals_field(offsetof(RivalState, live_list) + 5120, 2)},
       [](RivalTest& t) {
         for (uint32_t o = 0; o < 360; o += kRecord)
           for (uint32_t b = 10; b < 16; ++b) EXPECT_EQ(t.core.wram8(field(o, b)), 0) << o << " " << b;
         // The byte just before the six that zero_car_speeds clears must survive, which pins where
         // the cleared run starts.
         EXPECT_EQ(t.core.wram8(field(0, 9)), 1);
         // A time trial does not count as a one-player race, so after zeroing the speeds the same
         // call goes on to clear the race flag.
         EXPECT_EQ(t.state().race_flag, 0);
       }},
      {"00:A175 outside time trial", 0x00A175, kRacing, 0, 0, nothing, {}, nothing},
      {"two players: race flag and live list cleared at any pc", 0x008000, kTwoPlayers, 0, 0,
       [](RivalTest& t) { t.state().live_list.count = 7; },
       {RIVAL_FIELD(race_flag), rivals_field(offsetof(RivalState, live_list) + 5120, 2)},
       [](RivalTest& t) {
         // The pc here belongs to no check: rival_step_checks clears these two before it asks
         // whether the pc is named.
         EXPECT_EQ(t.state().race_flag, 0);
         EXPECT_EQ(t.state().live_list.count, 0);
       }},
      {"time trial: 05:E3CB sets nothing up", 0x05E3CB, kTimeTrial, 0, 0,
       [](RivalTest& t) { t.state().live_list.count = 7; },
       {RIVAL_FIELD(race_flag), rivals_field(offsetof(RivalState, live_list) + 5120, 2)},
       [](RivalTest& t) {
         EXPECT_EQ(t.state().race_flag, 0);
         EXPECT_EQ(t.state().live_list.count, 0);
         EXPECT_EQ(rival_runner_double().runs, 0u);
       }},
      {"05:ED92 loads the slot-1 model's byte pair", 0x05ED92, kNoRace, 0, 0,
       [](RivalTest& t) { t.core.set_wram8(0x1FAC, 0xF1); }, {wram(0x1EFE, 2)},
       [](RivalTest& t) {
         // 0xF1 masked with 3 is model 1, so the pair comes from ROM 0x17DC and 0x17DD. The race
         // flag is 0 here, which shows that the bank-05 points do not wait for it.
         EXPECT_EQ(t.core.wram8(0x1EFE), 0x51);
         EXPECT_EQ(t.core.wram8(0x1EFF), 0x52);
       }},
      {"05:EE05 adds the model's gear-table offset to Y in 16 bits", 0x05EE05, kRacing, 0, 0xFFF8,
       [](RivalTest& t) { t.core.set_wram8(0x1FAC, 0x01); }, {kY},
       [](RivalTest& t) { EXPECT_EQ(t.core->y, 0x0008); }},
      {"05:EDDE shadow check", 0x05EDDE, kNoRace, 0, 0, nothing, {},
       [](RivalTest&) { EXPECT_EQ(rival_runner_double().shadow_last_pc, 0x05EDDEu); }},
      {"05:F002 shadow check", 0x05F002, kRacing, 0, 0, nothing, {},
       [](RivalTest&) { EXPECT_EQ(rival_runner_double().shadow_last_pc, 0x05F002u); }},
      {"05:F17D shadow check", 0x05F17D, kRacingOff, 0, 0, nothing, {},
       [](RivalTest&) { EXPECT_EQ(rival_runner_double().shadow_last_pc, 0x05F17Du); }},
      {"05:F395 shadow check", 0x05F395, kRacing, 0, 0, nothing, {},
       [](RivalTest&) { EXPECT_EQ(rival_runner_double().shadow_calls, 1u); }},
      {"no shadow check with two players", 0x05F395, kTwoPlayers, 0, 0, nothing,
       {RIVAL_FIELD(race_flag), rivals_field(offsetof(RivalState, live_list) + 5120, 2)},
       [](RivalTest&) { EXPECT_EQ(rival_runner_double().shadow_calls, 0u); }},
      {"00:A17C skips the computer-car update of rival car 2", 0x00A17C, kRacing, offset_of_car(2) + kRecord, 0,
       nothing, {kPc}, [](RivalTest& t) { EXPECT_EQ(t.core->pc, 0xA1B5); }},
      {"00:A17C skips it for rival car 3", 0x00A17C, kRacing, offset_of_car(3) + kRecord, 0, nothing, {kPc},
       [](RivalTest& t) { EXPECT_EQ(t.core->pc, 0xA1B5); }},
      {"00:A17C with the rivals off", 0x00A17C, kRacingOff, offset_of_car(2) + kRecord, 0, nothing, {}, nothing},
      {"00:A17C before the race is set up", 0x00A17C, kNoRace, offset_of_car(2) + kRecord, 0, nothing, {}, nothing},
      {"00:A17C of another car", 0x00A17C, kRacing, offset_of_car(2), 0, nothing, {}, nothing},
      {"00:A17C of the slot-1 record even with car number 2", 0x00A17C, kRacing, 2 * kRecord, 0,
       [](RivalTest& t) { t.core.set_wram8(field(kRecord, 0), 2); }, {}, nothing},
      {"00:A17C with X below 18", 0x00A17C, kRacing, 10, 0, nothing, {}, nothing},
      {"01:A17C is not a hook", 0x01A17C, kRacing, offset_of_car(2) + kRecord, 0, nothing, {}, nothing},
      {"00:ACA1 skips rival car 2's loop step", 0x00ACA1, kRacing, offset_of_car(2), 0, nothing, {kPc},
       [](RivalTest& t) { EXPECT_EQ(t.core->pc, 0xACD6); }},
      {"00:AE1E skips rival car 3's loop step", 0x00AE1E, kRacing, offset_of_car(3), 0, nothing, {kPc},
       [](RivalTest& t) { EXPECT_EQ(t.core->pc, 0xAE53); }},
      {"00:ACA1 of a computer car", 0x00ACA1, kRacing, offset_of_car(5), 0, nothing, {}, nothing},
      {"00:ACA1 at offset 360 or more", 0x00ACA1, kRacing, 360, 0,
       [](RivalTest& t) { t.core.set_wram8(field(360, 0), 2); }, {}, nothing},
      {"05:E4AA passes a parked rival", 0x05E4AA, kRacing, offset_of_car(2), 0, rival2_in_pits, {kPc},
       [](RivalTest& t) { EXPECT_EQ(t.core->pc, 0xE5A4); }},
      {"05:E689 passes a parked rival", 0x05E689, kRacing, offset_of_car(2), 0, rival2_in_pits, {kPc},
       [](RivalTest& t) { EXPECT_EQ(t.core->pc, 0xE783); }},
      {"05:E4AA collides with a rival on the track", 0x05E4AA, kRacing, offset_of_car(2), 0, nothing, {}, nothing},
      {"05:E8E9 moves past the game's collision code, rival in the pits", 0x05E8E9, kRacing, offset_of_car(2), 0,
       rival2_in_pits, {kPc}, [](RivalTest& t) { EXPECT_EQ(t.core->pc, 0xE943); }},
      {"05:E944 bumps the rival and moves past the collision code", 0x05E944, kRacing, offset_of_car(3), 0, nothing,
       {kPc, wram(0x1E5C, 2), wram(0x1EDA, 2), car_record(3), rivals_field(offsetof(RivalState, rivals) + 60, 60)},
       [](RivalTest& t) {
         // rival_bumped_by_slot writes two words of the slot car, its speed and its distance,
         // besides the rival and its car record; the spans allow just these and the pc. Car 3 is
         // the second entry of `rivals`, 60 bytes in.
         EXPECT_EQ(t.core->pc, 0xE99E);
         EXPECT_EQ(t.rival(3).bumps, 1u);
       }},
      {"05:E8E9 with the rivals off", 0x05E8E9, kRacingOff, offset_of_car(2), 0, nothing, {}, nothing},
      {"00:9222 steps a rival in the pit-stop sequence", 0x009222, kRacing, 0, 0,
       [](RivalTest& t) { t.rival(3).state = -2; }, {rivals_field(offsetof(RivalState, rivals) + 60 + 50, 2)},
       [](RivalTest& t) { EXPECT_EQ(t.rival(3).state, -3); }},
      {"00:9222 with the rivals off", 0x009222, kRacingOff, 0, 0, [](RivalTest& t) { t.rival(3).state = -2; }, {},
       nothing},
      {"00:A2C4: the computer car behind runs into rival car 2", 0x00A2C4, kRacing, offset_of_car(2), 0,
       [](RivalTest& t) { t.rival(2).speed = 0x900; },
       {car_record(2), wram(field(offset_of_car(2) - kRecord, 0), kRecord),
        rivals_field(offsetof(RivalState, rivals), 60)},
       [](RivalTest& t) { EXPECT_EQ(t.rival(2).bumps, 1u); }},
      {"00:AD25 notes the visible car of view 0", 0x00AD25, kRacing, offset_of_car(3), 0x0C, nothing,
       {RIVAL_FIELD(visible)}, [](RivalTest& t) { EXPECT_EQ(t.state().visible[0][3], 3); }},
      {"00:B035 notes the visible car of view 1, the slot-1 car by its offset", 0x00B035, kRacing, kRecord, 0x4C,
       [](RivalTest& t) { t.state().visible[1][19] = 9; }, {RIVAL_FIELD(visible)},
       [](RivalTest& t) { EXPECT_EQ(t.state().visible[1][19], 1); }},
      {"00:AF6A with Y of 0x50", 0x00AF6A, kRacing, offset_of_car(3), 0x50, nothing, {}, nothing},
      {"7E:30DD sorts a visible car of view 0", 0x7E30DD, kRacing, 0x98, 0x0C,
       [](RivalTest& t) { t.state().visible[0][3] = 7; }, {RIVAL_FIELD(sorted)},
       [](RivalTest& t) { EXPECT_EQ(t.state().sorted[0][19], 7); }},
      {"7E:2349 sorts a visible car of view 1", 0x7E2349, kRacing, 0x08, 0x00,
       [](RivalTest& t) { t.state().visible[1][0] = 5; }, {RIVAL_FIELD(sorted)},
       [](RivalTest& t) { EXPECT_EQ(t.state().sorted[1][1], 5); }},
      {"7E:2DA0 with X of 0xA0", 0x7E2DA0, kRacing, 0xA0, 0x00, [](RivalTest& t) { t.state().visible[0][0] = 5; }, {},
       nothing},
      {"7E:3042 clears a sorted slot of view 0", 0x7E3042, kRacing, 0x10, 0,
       [](RivalTest& t) { t.state().sorted[0][2] = 5; }, {RIVAL_FIELD(sorted)},
       [](RivalTest& t) { EXPECT_EQ(t.state().sorted[0][2], 0); }},
      {"7E:262F clears a sorted slot of view 1", 0x7E262F, kRacing, 0x10, 0,
       [](RivalTest& t) { t.state().sorted[1][2] = 5; }, {RIVAL_FIELD(sorted)},
       [](RivalTest& t) { EXPECT_EQ(t.state().sorted[1][2], 0); }},
      {"01:8890 clears the car being drawn", 0x018890, kRacing, 0, 0, [](RivalTest& t) { t.state().car_drawn = 5; },
       {RIVAL_FIELD(car_drawn)}, [](RivalTest& t) { EXPECT_EQ(t.state().car_drawn, 0); }},
      {"01:838A takes the car being drawn from view 0's slots", 0x01838A, kRacing, 0x18, 0,
       [](RivalTest& t) { t.state().sorted[0][3] = 12; }, {RIVAL_FIELD(car_drawn)},
       [](RivalTest& t) { EXPECT_EQ(t.state().car_drawn, 12); }},
      {"01:871F takes it from view 1's slots", 0x01871F, kRacing, 0x18, 0,
       [](RivalTest& t) { t.state().sorted[1][3] = 13; }, {RIVAL_FIELD(car_drawn)},
       [](RivalTest& t) { EXPECT_EQ(t.state().car_drawn, 13); }},
      {"01:8568 starts the slot of view 1's buffer", 0x018568, kRacing, 0, 0,
       [](RivalTest& t) { t.core.set_wram16(0x00D8, 0x0C00); },
       {RIVAL_FIELD(last_slot), RIVAL_FIELD(cached_lists)},
       [](RivalTest& t) {
         EXPECT_EQ(t.state().cached_lists[1].key, 0x0C00);
         EXPECT_EQ(t.state().cached_lists[1].starts, 1u);
       }},
      {"01:9008 skips view 1's second car routine", 0x019008, kRacing, 0, 0,
       [](RivalTest& t) {
         t.state().car_drawn = 5;
         t.core.set_wram16(0x1B86, 0x0210);
       },
       {kPc}, [](RivalTest& t) { EXPECT_EQ(t.core->pc, 0x91DD); }},
      {"01:8A87 before the race is set up", 0x018A87, kNoRace, 0, 0,
       [](RivalTest& t) {
         // Prepared as in the 01:9008 row, but prepare_race has cleared the race flag, so
         // rival_step_checks returns before race_hooks and even the pc stays as it was.
         t.state().car_drawn = 5;
         t.core.set_wram16(0x1B86, 0x0210);
       },
       {}, nothing},
  };
  return table;
}

// start_race runs for all five states, and the lines after it override part of what it set up, so
// they have to follow it.
void prepare_race(RivalTest& t, Race race) {
  t.set_enabled(race != kRacingOff);
  t.start_race();
  // A value that no check moves the pc to, so a moved pc shows in the byte comparison.
  t.core->pc = 0x1234;
  if (race == kNoRace) t.state().race_flag = 0;
  if (race == kTwoPlayers) t.core.set_wram16(0x1F04, 1);
  if (race == kTimeTrial) t.core->edition_menu.tt_active = 1;
  // Written after start_race, so a row that prepares no choice of its own starts from model 0.
  t.core.set_wram16(0x1FAC, 0);
  // Last, so that calls made by start_race do not count towards the numbers a row expects.
  rival_runner_double_reset();
}

struct RivalDispatch : RivalTest, ::testing::WithParamInterface<Row> {};

TEST_P(RivalDispatch, ChangesOnlyWhatItsCheckDoes) {
  const Row& row = GetParam();
  prepare_race(*this, row.race);
  core.set_x(row.x);
  core.set_y(row.y);
  row.prepare(*this);
  // Taken after all preparation, so each difference found below comes from the hook alone.
  std::vector<uint8_t> before(core.bytes(), core.bytes() + sizeof(StaticCore));
  hook(row.pc);
  ASSERT_FALSE(core->failed);
  row.check(*this);
  for (size_t i = 0; i < sizeof(StaticCore); ++i) {
    if (before[i] == core.bytes()[i]) continue;
    bool allowed = false;
    for (const Span& s : row.may_change) allowed = allowed || (i >= s.from && i < s.to);
    EXPECT_TRUE(allowed) << "StaticCore byte 0x" << std::hex << i << " changed";
    // The first stray byte is enough to fail the row; going on could report thousands.
    if (!allowed) break;
  }
}

// googletest accepts only letters, digits and underscores in these names and wants them unique, so
// two rows must not differ by punctuation alone. "00:A175 outside time trial" becomes
// 00_A175_outside_time_trial.
std::string row_name(const ::testing::TestParamInfo<Row>& info) {
  std::string out;
  // The cast matters because std::isalnum is undefined for negative char values.
  for (const char* c = info.param.name; *c; ++c) out += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return out;
}

INSTANTIATE_TEST_SUITE_P(Table, RivalDispatch, ::testing::ValuesIn(rows()), row_name);

// The hook returns early for the pcs and states its checks leave alone: random states and pcs
// (the table's and others) give the same core bytes and the same double records both ways.
TEST_F(RivalTest, EarlyReturnMatchesTheChecks) {
  // These three are the pcs that rival_step_checks handles before it looks at the race flag. They
  // are in the table as well, so the list holds them more than once and they are drawn more often.
  std::vector<uint32_t> pcs = {0x00A569, 0x00C61E, 0x00A175};
  for (const Row& row : rows()) pcs.push_back(row.pc);
  const uint32_t banks[] = {0x00, 0x01, 0x05, 0x7E, 0x0F};
  std::mt19937 random(51);
  int early = 0;
  for (int round = 0; round < 400; ++round) {
    prepare_race(*this, Race(random() % 5));
    if (random() % 2) state().race_flag = 0;
    state().live_list.count = random() % 3 == 0 ? uint16_t(random() % 5) : 0;
    core.set_x(uint16_t(random() % 2 ? offset_of_car(uint8_t(random() % 4)) : random()));
    core.set_y(uint16_t(random()));
    const uint32_t pc =
        random() % 2 ? pcs[random() % pcs.size()] : banks[random() % 5] << 16 | uint32_t(random() & 0xFFFF);
    // Counted from the drawn state before the call, not from what the hook did. Bank 05 is left
    // out because slot1_car_points acts there without a race flag.
    early += !state().race_flag && !state().live_list.count && pc >> 16 != 0x05;
    const std::vector<uint8_t> before(core.bytes(), core.bytes() + sizeof(StaticCore));
    const RivalRunnerDouble runner = rival_runner_double();
    const EditionDouble edition = edition_double();

    hook(pc);
    const std::vector<uint8_t> hooked(core.bytes(), core.bytes() + sizeof(StaticCore));
    const RivalRunnerDouble hooked_runner = rival_runner_double();
    const EditionDouble hooked_edition = edition_double();

    // Core and doubles go back together; otherwise the second call would start from the first
    // call's result and its counts would come on top.
    std::memcpy(core.bytes(), before.data(), before.size());
    rival_runner_double() = runner;
    edition_double() = edition;
    rivals::rival_step_checks(core.get(), pc);
    SCOPED_TRACE(testing::Message() << "round " << round << " pc 0x" << std::hex << pc);
    ASSERT_TRUE(std::memcmp(core.bytes(), hooked.data(), hooked.size()) == 0);
    const RivalRunnerDouble& checked = rival_runner_double();
    ASSERT_EQ(checked.runs, hooked_runner.runs);
    ASSERT_EQ(checked.shadow_calls, hooked_runner.shadow_calls);
    ASSERT_EQ(checked.shadow_last_pc, hooked_runner.shadow_last_pc);
    ASSERT_EQ(checked.remainder_clears, hooked_runner.remainder_clears);
    ASSERT_EQ(checked.scale_kinds, hooked_runner.scale_kinds);
    ASSERT_EQ(edition_double().racer_name_calls, hooked_edition.racer_name_calls);
    ASSERT_EQ(edition_double().oam_substitute_calls, hooked_edition.oam_substitute_calls);
    ASSERT_EQ(edition_double().race_display_calls, hooked_edition.race_display_calls);
  }
  EXPECT_GT(early, 100);  // both ways taken often
}

// The step leaves the hook out at every pc the table does not name: each pc of the table is
// named, and no two share their low 16 bits (the bitset would then name a pc twice).
TEST(RivalHookPcs, EveryTablePcIsNamedAlone) {
  for (uint32_t pc : game_code::kRivalHookPcs) EXPECT_TRUE(rival_hook_pc_named(pc)) << std::hex << pc;
  uint32_t low_bits_named = 0;
  // With bank 0 in front, each value tests one bit of the set. Two pcs such as 00:A17C and 01:A17C
  // would share a bit and leave the count one below the table's size.
  for (uint32_t low = 0; low < 0x10000; ++low) low_bits_named += uint32_t(rival_hook_pc_named(low));
  EXPECT_EQ(low_bits_named, std::size(game_code::kRivalHookPcs));
}

int no_event(void*, const CoreEvent*) { return 0; }
// Gives the random rounds a case that fails, so both ways are also compared on a failing step.
int fail_case(StaticCore* c) { return core_fail(c, "Case failed.", nullptr); }

// Without an event hook the step leaves the rivals' hook out where it is idle; with one, the
// step calls it before every instruction. Random race states, the checks' pcs and random pcs of
// the re-entry pages, with random cases there and where the checks move the pc: the checks
// change nothing where the hook is idle, and both ways leave the same record (beside the event
// fields), the same result, calls and double records.
TEST_F(RivalTest, StepLeavesTheIdleHookOut) {
  using namespace game_code;
  std::vector<uint32_t> pcs = {kRivalRaceReset, kRivalSlot1Model, kRivalTimeTrialSpeeds};
  for (const Row& row : rows())
    if (std::find(pcs.begin(), pcs.end(), row.pc) == pcs.end()) pcs.push_back(row.pc);
  std::vector<uint32_t> windows;
// Pastes the arguments into hex literals, so surfaces.def has to give bank and page as bare hex
// digits: 05 and E300 would make 0x05E300.
#define REENTRY_PAGE(bank, page) windows.push_back(0x##bank << 16 | 0x##page);
#define REENTRY_PAGE_FPS60(bank, page)
#include "core/surfaces.def"
  // The addresses the checks move the pc to. A new skip target in race_hooks belongs here too, or
  // its landing point may have no case to run.
  const uint16_t moved_to[] = {0xA1B5, 0xACD6, 0xAE53, 0xE5A4, 0xE783, 0xE943, 0xE99E, 0x91DD};
  const FakeCaseFn fns[] = {fake_nop1, fake_nop2, fake_spin, fail_case};
  // From events_delivered up to but not including stop_requested: the event fields, which an
  // installed hook may change and the comparison skips.
  constexpr size_t kEventsFrom = offsetof(StaticCore, events_delivered), kEventsTo = offsetof(StaticCore, stop_requested);
  const std::vector<uint8_t> fresh(core.bytes(), core.bytes() + sizeof(StaticCore));
  std::mt19937 random(57);
  int idle = 0, cases = 0;  // rounds with the hook idle; rounds that ran a case
  for (int round = 0; round < 400; ++round) {
    // A full restart, so that the two-player word, the time trial flag or a failed state from one
    // round cannot reach the next.
    std::memcpy(core.bytes(), fresh.data(), fresh.size());
    prepare_race(*this, Race(random() % 5));
    fake_surfaces_reset();
    if (random() % 2) state().race_flag = 0;
    state().live_list.count = random() % 3 == 0 ? uint16_t(random() % 5) : 0;
    core.set_x(uint16_t(random() % 2 ? offset_of_car(uint8_t(random() % 4)) : random()));
    core.set_y(uint16_t(random()));
    if (random() % 2) core.set_wram16(0x1FAC, uint16_t(random()));  // the slot-1 choice the bank-05 points read
    const uint32_t pc = random() % 2 ? pcs[random() % pcs.size()] : windows[random() % windows.size()] + random() % 0x400;
    const uint32_t e = random() % 4 == 0, m = random() % 2, x = random() % 2;
    core->e = uint8_t(e);
    // m goes to bit 5 and x to bit 4, and 0xCF keeps the random part out of just those two bits.
    // The flags in P therefore agree with the m and x given to fake_key below.
    core->p = uint8_t(m << 5 | x << 4 | (random() & 0xCF));
    core.set_pc(uint8_t(pc >> 16), uint16_t(pc));
    // cpu_context_key reads the core, so e, p and pc must be set by now. About one surface in four
    // gets no case here, which covers steps that find nothing to run on it.
    for (FakeSurface surface : {kFakeReentry, kFakeRomWide})
      if (random() % 4) fake_case(surface, cpu_context_key(core.get()), fns[random() % 4]);
    // Without cases at the landing points, a step whose pc was moved would have little to run. The
    // bank stays that of `pc` because move_pc changes only the low 16 bits.
    for (uint16_t to : moved_to)
      if (random() % 2) fake_case(random() % 2 ? kFakeReentry : kFakeRomWide, fake_key(e, m, x, pc >> 16, to), fns[random() % 4]);
    SCOPED_TRACE(testing::Message() << "round " << round << " pc 0x" << std::hex << pc);
    const std::vector<uint8_t> before(core.bytes(), core.bytes() + sizeof(StaticCore));
    const RivalRunnerDouble runner = rival_runner_double();
    const EditionDouble edition = edition_double();
    // Called on the live core: once the assertions hold, its bytes still equal `before`, and the
    // step below starts from the drawn state.
    if (rival_step_hook_idle(core.get(), pc)) {  // the checks must change nothing
      ++idle;
      rivals::rival_step_checks(core.get(), pc);
      ASSERT_TRUE(std::memcmp(core.bytes(), before.data(), before.size()) == 0);
      ASSERT_EQ(rival_runner_double().runs, runner.runs);
      ASSERT_EQ(rival_runner_double().shadow_calls, runner.shadow_calls);
      ASSERT_EQ(rival_runner_double().remainder_clears, runner.remainder_clears);
      ASSERT_EQ(edition_double().racer_name_calls, edition.racer_name_calls);
      ASSERT_EQ(edition_double().oam_substitute_calls, edition.oam_substitute_calls);
    }
    // The fakes' call counts are not rolled back with the core, so both ways are compared by their
    // increase from a baseline.
    uint32_t calls[kFakeSurfaceCount];
    for (uint32_t f = 0; f < kFakeSurfaceCount; ++f) calls[f] = fake_calls(FakeSurface(f));
    const int done = cpu_step(core.get());
    const std::vector<uint8_t> fast(core.bytes(), core.bytes() + sizeof(StaticCore));
    const RivalRunnerDouble fast_runner = rival_runner_double();
    const EditionDouble fast_edition = edition_double();
    const std::string fast_call = fake_last_call();
    cases += !fast_call.empty();
    uint32_t fast_calls[kFakeSurfaceCount];
    for (uint32_t f = 0; f < kFakeSurfaceCount; ++f) fast_calls[f] = fake_calls(FakeSurface(f)) - calls[f];

    std::memcpy(core.bytes(), before.data(), before.size());
    rival_runner_double() = runner;
    edition_double() = edition;
    for (uint32_t f = 0; f < kFakeSurfaceCount; ++f) calls[f] = fake_calls(FakeSurface(f));
    core_set_event_hook(core.get(), no_event, nullptr, 0xFF);
    ASSERT_EQ(cpu_step(core.get()), done);
    // Taken off before the comparison and before the next round, whose first step must run without
    // it.
    core_set_event_hook(core.get(), nullptr, nullptr, 0);
    // Two pieces, around the event fields; the bytes on both sides of the gap have to match
    // exactly.
    ASSERT_TRUE(std::memcmp(core.bytes(), fast.data(), kEventsFrom) == 0);
    ASSERT_TRUE(std::memcmp(core.bytes() + kEventsTo, fast.data() + kEventsTo, sizeof(StaticCore) - kEventsTo) == 0);
    EXPECT_EQ(fake_last_call(), fast_call);
    for (uint32_t f = 0; f < kFakeSurfaceCount; ++f) EXPECT_EQ(fake_calls(FakeSurface(f)) - calls[f], fast_calls[f]) << f;
    const RivalRunnerDouble& general = rival_runner_double();
    ASSERT_EQ(general.runs, fast_runner.runs);
    ASSERT_EQ(general.shadow_calls, fast_runner.shadow_calls);
    ASSERT_EQ(general.remainder_clears, fast_runner.remainder_clears);
    ASSERT_EQ(general.scale_kinds, fast_runner.scale_kinds);
    ASSERT_EQ(edition_double().racer_name_calls, fast_edition.racer_name_calls);
    ASSERT_EQ(edition_double().oam_substitute_calls, fast_edition.oam_substitute_calls);
    ASSERT_EQ(edition_double().race_display_calls, fast_edition.race_display_calls);
  }
  EXPECT_GT(idle, 100);  // the idle hook left out often
  EXPECT_GT(cases, 200);
}

}  // namespace
}  // namespace rival_test
