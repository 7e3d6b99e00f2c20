// The edition hook sites of 0F:8154-0F:888A on the site cartridge, through the page router, with
// the recording double of the hooks: one table per site over the edition fields, the hooks'
// answers and the registers, each row checking the order of hook calls and bus accesses, the
// next PC, A, X, P, S, the fields and work-RAM bytes the case writes, the counter and the
// result, and each point where the case can fail.
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bank0f_test.h"

namespace {

using namespace bank0f_test;

// Only these four flags vary between rows; the test masks them out of P once and carries the
// remaining bits, the register widths among them, as a fixed part of the expectation.
constexpr uint8_t C = kFlagC, Z = kFlagZ, V = kFlagV, N = kFlagN;

// What a row does not name holds as below.
constexpr uint8_t kMusicSource = 2;        // the VX3 engine plays
// This and the two constants below are nonzero on purpose: a site that clears the field then shows
// up as a change, where a start value of 0 would hide the write.
constexpr uint8_t kFontCaptured = 1;
constexpr uint8_t kReleaseSeen = 1;
constexpr uint16_t kPrevPad = 0x0480;
// The literal is split after the second \xEE because a hex escape takes every hex digit that
// follows, so an A directly behind it would be read as part of the number. The whole is ten bytes
// long.
const std::string kLetters = "\xEE\xEE" "ABCDEFGH";  // $0066-$006F: password letters at $0068

// Together with the accumulator width this picks the routed entry: the same address under another
// width is a different context, so a wrong m8 would not reach the site's own case.
struct Site {
  uint16_t pc;
  bool m8;  // M1X0, else M0X0
};

// Rows are written with designated initializers, which C++ accepts only in declaration order. A
// new field therefore has to be placed where existing rows can still name their fields in
// sequence, and it needs a default that leaves those rows unchanged.
struct Row {
  const char* name;
  // Before: registers, edition fields, work RAM ($1F06, the byte at $1F4E + Y, the word on the
  // stack) and the hooks' answers.
  uint16_t a = 0x5A5A;
  uint16_t x = 0x1234;
  // Index for the byte at $1F4E + Y: $1F4E + $0020 = $1F6E, the address that the timelines of the
  // 888A rows show.
  uint16_t y = 0x0020;
  uint8_t flags = 0;  // N, V, Z and C
  uint8_t time_trial = 0;
  uint8_t rally = 0;
  uint8_t retry_state = 0;
  uint16_t race = 0x0011;
  uint8_t table_byte = 0x80;
  // Bit 15 is set and the two bytes differ, so a pull has to set N, and swapped bytes would be
  // noticed: the low byte 01 comes off first, then 80.
  uint16_t stacked = 0x8001;
  // Pairs of hook and answer. A hook that is not listed keeps the double's own default, and some
  // rows rely on it: RallyQualified names no rally answer and expects the qualified path.
  std::vector<std::pair<uint8_t, int>> answers = {};
  // The failing hook is still expected in the timeline, as the last entry in this file's rows:
  // nothing after it may run.
  uint8_t failing = kHookNone;  // this hook records a failure
  // Counted from 1, with 0 for no refusal. The refused access itself appears in the timeline, so a
  // row with stop_read = 2 lists both reads.
  uint32_t stop_read = 0;       // the n-th bus read is refused
  uint32_t stop_write = 0;
  // After (an unnamed register, flag set or field keeps its value).
  int result = 1;
  // Hook calls and bus accesses in one list, in the order they happen. The empty default is a
  // check too: a row without a timeline demands that the step calls no hook and makes no bus
  // access.
  const char* timeline = "";
  uint16_t pc = 0;  // the next PC when the case retires
  // Optional so that an expected 0 differs from "unchanged": .a_after = 0 demands that A became 0,
  // while leaving it out demands that A still holds r.a.
  std::optional<uint16_t> a_after = {};
  std::optional<uint16_t> x_after = {};
  // The complete set of the four flags afterwards, not a difference. Flags that survive must be
  // named again: starting from N | C, a load of zero is written as Z | C.
  std::optional<uint8_t> flags_after = {};
  // Given relative to kStack. A finished call leaves kStack - 2, a finished pull kStack + 2, and a
  // step refused halfway may leave an odd offset, since S moves by one with each byte.
  std::optional<uint16_t> s_after = {};
  std::optional<uint8_t> music_source = {};
  std::optional<uint8_t> font_captured = {};
  uint8_t return_request = 0;
  // One switch for three fields that change together, so a row cannot expect the new state while
  // forgetting the two resets that belong to it.
  bool offer_on_screen = false;  // retry_state 2, release and last pad cleared
  // Must point to at least ten characters, because the check builds a string of exactly ten bytes
  // from it without looking for a terminator.
  const char* text = nullptr;    // $0066-$006F
};

// GoogleTest finds these overloads by argument type and uses them when it reports a parameter;
// without them it would dump the raw bytes of the struct.
void PrintTo(const Site& s, std::ostream* os) { *os << "0F:" << std::hex << s.pc << (s.m8 ? " M1X0" : " M0X0"); }
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class HookSite : public Bank0FTest, public ::testing::WithParamInterface<std::tuple<Site, Row>> {};

// Every row goes through the same stages: set up the machine, dispatch once, then compare
// everything, including what the row does not mention. A side effect that a row leaves out
// therefore fails it.
TEST_P(HookSite, RunsItsStepsInOrder) {
  const auto& [site, r] = GetParam();
  at(site.pc, site.m8);
  core()->a = r.a;
  core()->x = r.x;
  core()->y = r.y;
  // Replaces only N, V, Z and C. The width bits that at() established must survive, or the
  // dispatch would select another context.
  core()->p = uint8_t(core()->p & ~(N | V | Z | C)) | r.flags;
  const uint8_t mx = core()->p & ~(N | V | Z | C);
  EditionMenuState& menu = core()->edition_menu;
  EditionRaceState& race = core()->edition_race;
  menu.tt_active = r.time_trial;
  menu.rally_active = r.rally;
  menu.game_music_source = kMusicSource;
  core()->edition_font.captured = kFontCaptured;
  race.menu_return_request = 0;
  race.retry_state = r.retry_state;
  race.retry_release_seen = kReleaseSeen;
  race.retry_prev_pad = kPrevPad;
  // copy writes the ten characters without a terminating zero, so the byte at $0070 is not
  // touched.
  kLetters.copy(reinterpret_cast<char*>(core()->wram + 0x66), kLetters.size());
  set_wram_word(0x1F06, r.race);
  core()->wram[0x1F4E + r.y] = r.table_byte;
  // The word lies one above S because a pull raises S before it reads: the low byte comes from
  // kStack + 1 and the high byte from kStack + 2.
  set_wram_word(kStack + 1, r.stacked);
  for (const auto& [hook, answer] : r.answers) edition_hooks_double().results[hook] = answer;
  edition_hooks_double().failing = r.failing;
  if (r.stop_read) stop_at_read(r.stop_read);
  if (r.stop_write) stop_at_write(r.stop_write);
  // Taken after the setup and before the dispatch, so the counter check sees just this one step.
  const uint64_t before = core()->instructions;

  EXPECT_EQ(rom_wide_dispatch(core()), r.result) << core_last_error(core());
  EXPECT_EQ(timeline(), r.timeline);
  // A step that fails must leave PC on the site's own instruction, whatever part of its work was
  // already done.
  EXPECT_EQ(core()->pc, r.result ? r.pc : site.pc);
  EXPECT_EQ(core()->pb, 0x0F);
  EXPECT_EQ(core()->instructions, before + (r.result ? 1 : 0));
  EXPECT_EQ(core()->a, r.a_after.value_or(r.a));
  EXPECT_EQ(core()->x, r.x_after.value_or(r.x));
  EXPECT_EQ(core()->y, r.y);
  // mx holds the bits of P outside the four flags, so this also checks that the site leaves the
  // register widths alone.
  EXPECT_EQ(core()->p, mx | r.flags_after.value_or(r.flags));
  EXPECT_EQ(core()->s, r.s_after.value_or(kStack));
  EXPECT_EQ(menu.game_music_source, r.music_source.value_or(kMusicSource));
  EXPECT_EQ(core()->edition_font.captured, r.font_captured.value_or(kFontCaptured));
  EXPECT_EQ(race.menu_return_request, r.return_request);
  EXPECT_EQ(race.retry_state, r.offer_on_screen ? 2 : r.retry_state);
  EXPECT_EQ(race.retry_release_seen, r.offer_on_screen ? 0 : kReleaseSeen);
  EXPECT_EQ(race.retry_prev_pad, r.offer_on_screen ? 0 : kPrevPad);
  EXPECT_EQ(wram_text(0x66, 10), r.text ? std::string(r.text, 10) : kLetters);
  const EditionHooksDouble& d = edition_hooks_double();
  // The double counts on past the calls it stores, so the loop needs both limits; the count alone
  // could lead it beyond the kept entries.
  for (uint32_t i = 0; i < d.count && i < kHookCallsKept; ++i) {
    // PC and the instruction counter are sampled at the moment of each call. A hook must see the
    // site as the current, unfinished instruction.
    EXPECT_EQ(d.calls[i].pc, site.pc) << "call " << i << ": the instruction has not retired";
    EXPECT_EQ(d.calls[i].instructions, before) << "call " << i;
  }
  // Two kinds of failure are told apart. A failing hook records a failure with the double's text
  // and location, while a refused bus access only requests a stop and leaves failed at 0.
  if (r.failing != kHookNone) {
    expect_failure(edition_hooks_double_failure(r.failing).c_str(), kHookFailureLocation);
  } else if (!r.result) {
    EXPECT_EQ(core()->stop_requested, 1) << "only a refused access fails";
    EXPECT_EQ(core()->failed, 0);
  }
}

// The row's name alone is the test's name, so within one table names must be unique and consist of
// letters and digits. Different tables may reuse a name, as the suite prefix separates them.
std::string row_name(const ::testing::TestParamInfo<std::tuple<Site, Row>>& info) {
  return std::get<1>(info.param).name;
}

// Combines a single site with every row of its table, so the number of tests equals the number of
// rows. The rows argument must be an array, since ValuesIn takes its length from the type.
#define SITE_TABLE(name, pc, m8, rows) \
  INSTANTIATE_TEST_SUITE_P(name, HookSite,                    \
                           ::testing::Combine(::testing::Values(Site{pc, m8}), ::testing::ValuesIn(rows)), row_name)

// 0F:8154 M1X0 STA $2140: the command is A's low byte.
const Row k8154[] = {
    {.name = "MenuSongThenTheStore", .a = 0x3301, .timeline = "music_on_menu_song, W 002140=01", .pc = 0x8157},
    {.name = "CommandZeroAddsNothing", .a = 0x3300, .timeline = "W 002140=00", .pc = 0x8157},
    {.name = "CommandFiveAddsNothing", .a = 0x3305, .timeline = "W 002140=05", .pc = 0x8157},
    {.name = "CommandSixHandsTheMusicBack", .a = 0x0006, .timeline = "W 002140=06", .pc = 0x8157, .music_source = 0},
    {.name = "Command255HandsTheMusicBack", .a = 0x00FF, .timeline = "W 002140=FF", .pc = 0x8157, .music_source = 0},
    {.name = "HighBytePlaysNoPart", .a = 0x0601, .timeline = "music_on_menu_song, W 002140=01", .pc = 0x8157},
    {.name = "RefusedStoreAfterTheReset", .a = 0x0007, .stop_write = 1, .result = 0, .timeline = "W 002140=07",
     .music_source = 0},
    {.name = "RefusedStoreAfterTheMenuSong", .a = 0x0001, .stop_write = 1, .result = 0,
     .timeline = "music_on_menu_song, W 002140=01"},
    {.name = "FailedMenuSongStoresNothing", .a = 0x0001, .failing = kHookMenuSong, .result = 0,
     .timeline = "music_on_menu_song"},
};
// The rows sit on the borders of the command ranges: 1 calls the menu song first, 0 and 5 only
// store, 6 and 255 set the music source to 0. With A = $0601 the low byte 01 decides, as the store
// is 8 bits wide. A refused store does not undo the step before it, so the source stays 0.
SITE_TABLE(SoundCommand8154, 0x8154, true, k8154);

// 0F:8400 LDA #$0000.
const Row k8400[] = {
    {.name = "TimeTrialRecapturesTheFont", .flags = N | C, .time_trial = 1, .pc = 0x8403, .a_after = 0,
     .flags_after = Z | C, .font_captured = 0},
    {.name = "OutsideATimeTrialTheFontStays", .flags = N | V, .pc = 0x8403, .a_after = 0, .flags_after = Z | V},
};
// Loading zero sets Z, clears N and leaves V and C, hence N | C becomes Z | C. The font's captured
// mark is cleared only in the time-trial row; the other row proves that it otherwise stays 1.
SITE_TABLE(FontReset8400, 0x8400, false, k8400);

// 0F:8416 JSR $904B.
const Row k8416[] = {
    {.name = "MissedGoesTo84CBWithoutAPush", .answers = {{kHookRetryCheckResult, 1}},
     .timeline = "retry_check_race_result", .pc = 0x84CB},
    {.name = "OtherwiseTheCall", .timeline = "retry_check_race_result, W 0001F0=84, W 0001EF=18", .pc = 0x904B,
     .s_after = kStack - 2},
    {.name = "RefusedHighByte", .stop_write = 1, .result = 0, .timeline = "retry_check_race_result, W 0001F0=84"},
    {.name = "RefusedLowByte", .stop_write = 2, .result = 0,
     .timeline = "retry_check_race_result, W 0001F0=84, W 0001EF=18", .s_after = kStack - 1},
    {.name = "FailedCheckPushesNothing", .failing = kHookRetryCheckResult, .result = 0,
     .timeline = "retry_check_race_result"},
};
// A JSR pushes the address of its last byte, high byte first: $8416 + 2 = $8418, so 84 goes to
// $01F0 and 18 to $01EF. S drops only after a push that went through, which is why the refused
// high byte leaves kStack and the refused low byte kStack - 1.
SITE_TABLE(RaceResult8416, 0x8416, false, k8416);

// 0F:84A7, a branch to 84CB (BCS on the cartridge): the carry never decides.
const Row k84A7[] = {
    {.name = "TimeTrialGoesOnWithoutAHook", .flags = C, .time_trial = 1, .rally = 1,
     .answers = {{kHookRallyQualified, 0}, {kHookRetryQualified, 0}}, .pc = 0x84A9},
    {.name = "RallyQualified", .rally = 1, .answers = {{kHookRetryQualified, 0}}, .timeline = "rally_race_qualified",
     .pc = 0x84A9},
    {.name = "RallyMissArmsTheRallyRetry", .flags = C, .rally = 1, .answers = {{kHookRallyQualified, 0}},
     .timeline = "rally_race_qualified, rally_arm_retry", .pc = 0x84CB},
    {.name = "CareerQualifiedWhateverTheCarry", .flags = C, .answers = {{kHookRallyQualified, 0}},
     .timeline = "retry_race_qualified", .pc = 0x84A9},
    {.name = "CareerMissArmsTheRetry", .answers = {{kHookRetryQualified, 0}},
     .timeline = "retry_race_qualified, retry_arm", .pc = 0x84CB},
    {.name = "FailedRallyTestArmsNothing", .rally = 1, .answers = {{kHookRallyQualified, 0}},
     .failing = kHookRallyQualified, .result = 0, .timeline = "rally_race_qualified"},
    {.name = "FailedRallyArmDoesNotRetire", .rally = 1, .answers = {{kHookRallyQualified, 0}},
     .failing = kHookRallyArmRetry, .result = 0, .timeline = "rally_race_qualified, rally_arm_retry"},
    {.name = "FailedCareerTestArmsNothing", .answers = {{kHookRetryQualified, 0}}, .failing = kHookRetryQualified,
     .result = 0, .timeline = "retry_race_qualified"},
    {.name = "FailedArmDoesNotRetire", .answers = {{kHookRetryQualified, 0}}, .failing = kHookRetryArm, .result = 0,
     .timeline = "retry_race_qualified, retry_arm"},
};
// Time trial is decided before rally, and rally before career. Several rows give the answer 0 to a
// hook that must not be asked, so that a wrong turn would end at 84CB instead of 84A9. A miss arms
// the retry before the step retires, and a failing test must not reach the arming call.
SITE_TABLE(Qualification84A7, 0x84A7, false, k84A7);

// 0F:84AC JSR $8733.
const Row k84AC[] = {
    {.name = "FinishedTimeTrialLeavesForTheMenu", .answers = {{kHookTrialFinish, 1}, {kHookRallyNextRace, 1}},
     .timeline = "overlay_time_trial_finish", .pc = 0x918B, .return_request = 1},
    {.name = "NextRallyRace", .flags = N | V | Z | C, .answers = {{kHookRallyNextRace, 1}},
     .timeline = "overlay_time_trial_finish, rally_next_race", .pc = 0x84AF, .a_after = 0x0001, .flags_after = V},
    {.name = "RallyOverLeavesForTheMenu", .answers = {{kHookRallyNextRace, 2}},
     .timeline = "overlay_time_trial_finish, rally_next_race", .pc = 0x918B},
    {.name = "OtherwiseTheCall",
     .timeline = "overlay_time_trial_finish, rally_next_race, W 0001F0=84, W 0001EF=AE", .pc = 0x8733,
     .s_after = kStack - 2},
    {.name = "AnyOtherAnswerMakesTheCall", .answers = {{kHookRallyNextRace, 3}},
     .timeline = "overlay_time_trial_finish, rally_next_race, W 0001F0=84, W 0001EF=AE", .pc = 0x8733,
     .s_after = kStack - 2},
    {.name = "RefusedHighByte", .stop_write = 1, .result = 0,
     .timeline = "overlay_time_trial_finish, rally_next_race, W 0001F0=84"},
    {.name = "RefusedLowByte", .stop_write = 2, .result = 0,
     .timeline = "overlay_time_trial_finish, rally_next_race, W 0001F0=84, W 0001EF=AE", .s_after = kStack - 1},
    {.name = "FailedFinishSetsNoRequest", .answers = {{kHookTrialFinish, 1}}, .failing = kHookTrialFinish,
     .result = 0, .timeline = "overlay_time_trial_finish"},
    {.name = "FailedNextRaceLoadsNothing", .answers = {{kHookRallyNextRace, 1}}, .failing = kHookRallyNextRace,
     .result = 0, .timeline = "overlay_time_trial_finish, rally_next_race"},
};
// The trial's finish is asked first and wins even when the rally hook would answer 1. From the
// rally hook, 1 loads A with 1 and clears N, Z and C but not V, 2 leaves for 918B without a return
// request, and any other value makes the call. The pushed address is $84AC + 2 = $84AE.
SITE_TABLE(NextRace84AC, 0x84AC, false, k84AC);

// 0F:85F2, never performed: never on at 85F5.
const Row k85F2[] = {
    {.name = "PasswordShown", .flags = N | C, .answers = {{kHookPasswordShow, 1}}, .timeline = "password_show",
     .pc = 0x8626},
    {.name = "NoPassword", .flags = Z, .timeline = "password_show", .pc = 0x863B},
    {.name = "FailedShowDoesNotRetire", .answers = {{kHookPasswordShow, 1}}, .failing = kHookPasswordShow,
     .result = 0, .timeline = "password_show"},
};
// The hook's answer alone picks between the two targets, and the registers and flags pass through
// unchanged on both ways.
SITE_TABLE(PasswordShow85F2, 0x85F2, false, k85F2);

// 0F:8635 LDX #$0066.
const Row k8635[] = {
    {.name = "LabelOverwritesTheLetters", .flags = N | Z | C, .pc = 0x8638, .x_after = 0x0066, .flags_after = C,
     .text = "\x07\x01PASSWORD"},
};
// The label replaces all ten bytes, the two in front of the letters included. It is written
// straight into work RAM, so the timeline stays empty. The load of $0066 clears N and Z and keeps
// C.
SITE_TABLE(PasswordLabel8635, 0x8635, false, k8635);

// 0F:864D JSR $9EAC.
const Row k864D[] = {
    {.name = "ArmedOfferGoesOnScreen", .retry_state = 1, .timeline = "W 0001F0=86, W 0001EF=4F", .pc = 0x9EAC,
     .s_after = kStack - 2, .offer_on_screen = true},
    {.name = "ChosenRetryOnlyCalls", .retry_state = 3, .timeline = "W 0001F0=86, W 0001EF=4F", .pc = 0x9EAC,
     .s_after = kStack - 2},
    {.name = "NoOfferOnlyCalls", .timeline = "W 0001F0=86, W 0001EF=4F", .pc = 0x9EAC, .s_after = kStack - 2},
    {.name = "RefusedPushLeavesTheOfferShown", .retry_state = 1, .stop_write = 1, .result = 0,
     .timeline = "W 0001F0=86", .offer_on_screen = true},
    {.name = "RefusedLowByte", .retry_state = 5, .stop_write = 2, .result = 0, .timeline = "W 0001F0=86, W 0001EF=4F",
     .s_after = kStack - 1},
};
// Only state 1 turns into 2; states 0, 3 and 5 pass through untouched. The fields change before
// the push, so a refused push leaves the offer marked as shown. The return address is $864D + 2 =
// $864F.
SITE_TABLE(RetryChoice864D, 0x864D, false, k864D);

// 0F:8669 PLA; the stack holds $8001.
const Row k8669[] = {
    {.name = "RetryRacesAgain", .answers = {{kHookRetryApply, 0x818E}},
     .timeline = "R 0001F1=01, R 0001F2=80, retry_apply", .pc = 0x818E, .a_after = 0, .flags_after = Z,
     .s_after = kStack + 2},
    {.name = "QuitLeavesForTheMenu", .flags = N | C, .answers = {{kHookRetryApply, 0x918B}},
     .timeline = "R 0001F1=01, R 0001F2=80, retry_apply", .pc = 0x918B, .a_after = 0, .flags_after = Z | C,
     .s_after = kStack + 2},
    {.name = "NoChoiceIsThePlainPull", .flags = Z, .timeline = "R 0001F1=01, R 0001F2=80, retry_apply", .pc = 0x866A,
     .a_after = 0x8001, .flags_after = N, .s_after = kStack + 2},
    {.name = "PulledZero", .flags = N | V, .stacked = 0, .timeline = "R 0001F1=00, R 0001F2=00, retry_apply",
     .pc = 0x866A, .a_after = 0, .flags_after = Z | V, .s_after = kStack + 2},
    {.name = "RefusedPullCallsNothing", .answers = {{kHookRetryApply, 0x818E}}, .stop_read = 1, .result = 0,
     .timeline = "R 0001F1=01", .s_after = kStack + 1},
    {.name = "RefusedHighByteCallsNothing", .answers = {{kHookRetryApply, 0x818E}}, .stop_read = 2, .result = 0,
     .timeline = "R 0001F1=01, R 0001F2=80", .s_after = kStack + 2},
    {.name = "FailedApplyKeepsThePull", .answers = {{kHookRetryApply, 0x818E}}, .failing = kHookRetryApply,
     .result = 0, .timeline = "R 0001F1=01, R 0001F2=80, retry_apply", .s_after = kStack + 2},
};
// The pull comes first and the hook's answer is the next PC, with 0 meaning that the pulled word
// is used: $8001 gives N, $0000 gives Z. On a redirect A is 0 instead. A failing hook leaves S at
// kStack + 2 although A has not changed, so the two bytes are not pushed back.
SITE_TABLE(RetryApplied8669, 0x8669, false, k8669);

// 0F:867D LDA $1F06; the race number there is $0011.
const Row k867D[] = {
    {.name = "TimeTrialLoads", .flags = Z, .time_trial = 1, .answers = {{kHookRallyReturn, 0}},
     .timeline = "R 001F06=11, R 001F07=00", .pc = 0x8680, .a_after = 0x0011, .flags_after = 0},
    {.name = "RallyLoads", .flags = C, .rally = 1, .race = 0x8003, .timeline = "R 001F06=03, R 001F07=80",
     .pc = 0x8680, .a_after = 0x8003, .flags_after = N | C},
    {.name = "ReturnFromARallyLoads", .answers = {{kHookRallyReturn, 1}},
     .timeline = "rally_return_pending, R 001F06=11, R 001F07=00", .pc = 0x8680, .a_after = 0x0011},
    {.name = "CareerStartsOverAtTheHooksRace", .flags = Z | N, .answers = {{kHookPasswordStartOver, 0x0010}},
     .timeline = "rally_return_pending, password_start_over_race", .pc = 0x8680, .a_after = 0x0010,
     .flags_after = 0},
    {.name = "CareerStartsOverAtRaceZero", .answers = {{kHookPasswordStartOver, 0}},
     .timeline = "rally_return_pending, password_start_over_race", .pc = 0x8680, .a_after = 0, .flags_after = Z},
    {.name = "RefusedLoad", .time_trial = 1, .stop_read = 1, .result = 0, .timeline = "R 001F06=11"},
    {.name = "FailedReturnTestLoadsNothing", .failing = kHookRallyReturn, .result = 0,
     .timeline = "rally_return_pending"},
    {.name = "FailedStartOverSetsNoA", .answers = {{kHookPasswordStartOver, 0x0010}},
     .failing = kHookPasswordStartOver, .result = 0, .timeline = "rally_return_pending, password_start_over_race"},
};
// The load from $1F06 happens for a time trial, a rally or a pending return from one. Otherwise A
// comes from the start-over hook and $1F06 is not read at all, so 0 is a valid race there and sets
// Z. N and Z follow the value in both cases: $8003 sets N.
SITE_TABLE(StartOver867D, 0x867D, false, k867D);

// 0F:8750, LDX #$0012 on the cartridge.
const Row k8750[] = {
    {.name = "TimeTrialRunsTheGamesLoad", .flags = N | Z | C, .time_trial = 1, .pc = 0x8753, .x_after = 0x0012,
     .flags_after = C},
    {.name = "RallyRunsTheGamesLoad", .rally = 1, .pc = 0x8753, .x_after = 0x0012},
    {.name = "CountryPassedClearsTheCarry", .flags = N | V | Z | C, .answers = {{kHookPasswordCountry, 1}},
     .timeline = "password_country_end", .pc = 0x877A, .flags_after = N | V | Z},
    {.name = "CountryLostSetsTheCarry", .answers = {{kHookPasswordCountry, 0}}, .timeline = "password_country_end",
     .pc = 0x877A, .flags_after = C},
    {.name = "FailedCheckLeavesTheCarry", .answers = {{kHookPasswordCountry, 0}}, .failing = kHookPasswordCountry,
     .result = 0, .timeline = "password_country_end"},
};
// Outside time trial and rally the load is skipped, so X keeps its value and the carry becomes the
// answer: clear for passed, set for lost. N, V and Z stay as they were, which the row starting
// with all four flags checks.
SITE_TABLE(CountryEnd8750, 0x8750, false, k8750);

// 0F:888A M1X0, LDA $1F4E,Y on the cartridge (Y = $0020: $1F6E holds $80).
const Row k888A[] = {
    {.name = "TimeTrialSkipsWithoutALoad", .flags = Z, .time_trial = 1, .answers = {{kHookTrialActive, 1}},
     .timeline = "overlay_time_trial_active", .pc = 0x8894},
    {.name = "RaceEndThenTheLoad", .flags = Z | C,
     .timeline = "overlay_time_trial_active, rally_note_race_end, R 001F6E=80", .pc = 0x888D, .a_after = 0x5A80, .flags_after = N | C},
    {.name = "ZeroByteKeepsTheHighByte", .table_byte = 0,
     .timeline = "overlay_time_trial_active, rally_note_race_end, R 001F6E=00", .pc = 0x888D, .a_after = 0x5A00,
     .flags_after = Z},
    {.name = "RefusedLoadAfterTheNote", .stop_read = 1, .result = 0,
     .timeline = "overlay_time_trial_active, rally_note_race_end, R 001F6E=80"},
    {.name = "FailedTimeTrialTest", .answers = {{kHookTrialActive, 1}}, .failing = kHookTrialActive, .result = 0,
     .timeline = "overlay_time_trial_active"},
    {.name = "FailedNoteLoadsNothing", .failing = kHookRallyRaceEnd, .result = 0,
     .timeline = "overlay_time_trial_active, rally_note_race_end"},
};
// An 8-bit load replaces only the low half of A: $5A5A becomes $5A80 or $5A00. The order is trial
// test, race-end note, load; a refused load therefore comes after the note has been made, and an
// active trial skips both without touching A or the flags.
SITE_TABLE(RaceEnd888A, 0x888A, true, k888A);

}  // namespace
