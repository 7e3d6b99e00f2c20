// The edition hook sites of the game's menus, 0F:91A0-0F:9EB5, on the site cartridge through the
// page router with the recording double of the hooks: one table per site (or per group of sites
// that share a form) over the edition fields, the hooks' answers, the registers and work RAM,
// each row checking the order of hook calls and bus accesses, the next PC, A, P, S, the fields
// and work-RAM words the case writes, the counter and the result, and each point where the case
// can fail.
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bank0f_test.h"

namespace {

using namespace bank0f_test;

// These four are the only bits of P that rows set and compare; the rest is held constant by the
// test.
constexpr uint8_t C = kFlagC, Z = kFlagZ, V = kFlagV, N = kFlagN;

// Work RAM as every row finds it unless it says otherwise (offsets of bank 7E; the direct-page
// words at D + dp).
constexpr uint16_t kSkillWord = 0x0002;  // $1F10
// Two different nonzero bytes, so a direct-page load has to read 21 first and 43 second to arrive
// at this value.
constexpr uint16_t kDp81 = 0x4321;       // D + $81
// With the default Y of 6 the word lies at $A717 + 6 = $A71D. Rows that read the table set DB to
// $7E, as the load uses the data bank.
constexpr uint16_t kPositions = 0x0C0D;  // 7E:$A717 + Y
// At $A721 + 6 = $A727 for the default Y. It differs from kPositions, so reading the wrong one of
// the two tables changes A.
constexpr uint16_t kWidths = 0x0004;     // 7E:$A721 + Y
// Differs from $34, the low byte of the default A, so the letter store is visible. With Y = 6 it
// lies at $006E.
constexpr uint8_t kLetter = 0xEE;        // $0068 + Y

struct Site {
  uint16_t pc;
  bool m8;  // M1X0, else M0X0
};

// Fields must be named in declaration order, as designated initializers require. The optional ones
// at the end mean "unchanged" when left out, and the test then compares with the starting value
// rather than skipping the check.
struct Row {
  const char* name;
  // Before: registers, edition fields, work RAM and the hooks' answers.
  uint16_t a = 0x1234;
  // The row is Y / 2, since the tables hold words: 6 gives row 3, 7 gives row 3 as well, and 2
  // gives row 1.
  uint16_t y = 0x0006;  // the game's word index of cursor row 3
  // Nonzero values move the direct page, so that a handler with a fixed address instead of D +
  // offset is found out.
  uint16_t d = 0;
  uint8_t db = 0;
  uint8_t flags = 0;  // N, V, Z and C
  uint8_t menu_open = 0;
  uint8_t menu_kind = 0;
  uint8_t return_request = 0;
  uint8_t password_state = 0;
  // Nonzero and different from 7, the constant the ordinary load at 92B5 gives, so the two paths
  // of that site cannot be confused.
  uint8_t checkpoint = 0x05;
  uint8_t retry_state = 0;
  // Stored low byte first: $40 at $000A and $80 at $000B. Bit 15 is set, so loading the default
  // word gives N.
  uint16_t pad = 0x8040;      // the game's joypad word $000A (its high byte is $000B)
  // Both bytes are nonzero, which makes a store that stops halfway visible: writing 0 and stopping
  // at the first byte leaves $0100.
  uint16_t cursor = 0x0102;   // the direct-page word $5A
  uint16_t players = 0x0001;  // $1F04
  uint16_t dp48 = 0x0003;     // the direct-page word $48
  uint16_t stacked = 0x8001;  // the word on the stack
  std::vector<std::pair<uint8_t, int>> answers = {};
  // The double writes this row to $5A inside the menu_enter call; the two writes are in the
  // timeline even when that hook fails.
  uint16_t menu_row = 0;    // menu_enter's cursor row
  // Used with the result of the same hook. A site should take it over only for result 2, so some
  // rows set it together with other results to show that it is ignored.
  uint16_t menu_value = 0;  // menu_input's out value
  uint8_t failing = kHookNone;
  uint32_t stop_read = 0;
  // The n-th bus write, counted from 1, ends the step. Its byte still lands in work RAM, as the
  // rows expect: a refused first byte of $1234 over $0102 leaves $0134.
  uint32_t stop_write = 0;
  // After (an unnamed register, flag set, field or word keeps its value).
  int result = 1;
  const char* timeline = "";
  uint16_t pc = 0;
  std::optional<uint16_t> a_after = {};
  // The whole set of the four flags afterwards. A row whose load clears every one of them has to
  // write 0, since leaving the field out means that the flags stay.
  std::optional<uint8_t> flags_after = {};
  std::optional<uint16_t> s_after = {};
  // A plain value, because the test sets the field to 0 before each step; the 0 default demands
  // that no redraw was requested.
  uint8_t redraw = 0;
  // Separate from return_request because the site at 9294 consumes the request: 1 before, 0 after.
  std::optional<uint8_t> return_after = {};
  std::optional<uint8_t> password_after = {};
  std::optional<uint16_t> cursor_after = {};
  std::optional<uint16_t> players_after = {};
  std::optional<uint16_t> dp48_after = {};
  std::optional<uint8_t> letter_after = {};
};

void PrintTo(const Site& s, std::ostream* os) { *os << "0F:" << std::hex << s.pc << (s.m8 ? " M1X0" : " M0X0"); }
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class MenuSite : public Bank0FTest, public ::testing::WithParamInterface<std::tuple<Site, Row>> {
 protected:
  // Reads work RAM directly and not through the bus, so the checks add nothing to the recorded
  // timeline.
  uint16_t wram_word(uint32_t offset) { return uint16_t(core()->wram[offset] | core()->wram[offset + 1] << 8); }
};

// Prepares the machine, dispatches one instruction and compares registers, fields and memory,
// including everything the row leaves unnamed. Rows stay short this way, and an unexpected side
// effect still fails them.
TEST_P(MenuSite, RunsItsStepsInOrder) {
  const auto& [site, r] = GetParam();
  at(site.pc, site.m8);
  core()->a = r.a;
  core()->y = r.y;
  core()->d = r.d;
  core()->db = r.db;
  // The four flags are exchanged while the width bits set by at() remain, because the router
  // selects the context by them.
  core()->p = uint8_t(core()->p & ~(N | V | Z | C)) | r.flags;
  const uint8_t mx = core()->p & ~(N | V | Z | C);
  EditionMenuState& menu = core()->edition_menu;
  EditionRaceState& race = core()->edition_race;
  menu.menu_open = r.menu_open;
  menu.menu_kind = r.menu_kind;
  menu.redraw = 0;
  race.menu_return_request = r.return_request;
  race.password_entry_state = r.password_state;
  race.password_chosen_checkpoint = r.checkpoint;
  race.retry_state = r.retry_state;
  // The address wraps within 16 bits, as a direct-page address does: D = $FFB8 with $48 gives
  // $10000 and so offset 0.
  const uint32_t cursor_at = (r.d + 0x5Au) & 0xFFFFu, dp48_at = (r.d + 0x48u) & 0xFFFFu;
  // The words are laid down one after another, and a later one would overwrite an earlier one at
  // the same place. For a new value of D, check that D + $48, D + $5A and D + $81 stay clear of
  // the fixed words and the stack.
  set_wram_word(0x000A, r.pad);
  set_wram_word(0x1F04, r.players);
  set_wram_word(0x1F10, kSkillWord);
  set_wram_word((r.d + 0x81u) & 0xFFFFu, kDp81);
  set_wram_word(dp48_at, r.dp48);
  set_wram_word(cursor_at, r.cursor);
  set_wram_word(0xA717u + r.y, kPositions);
  set_wram_word(0xA721u + r.y, kWidths);
  core()->wram[0x68 + r.y] = kLetter;
  // One above S, where a pull looks first, since S is raised before the read.
  set_wram_word(kStack + 1, r.stacked);
  EditionHooksDouble& d = edition_hooks_double();
  for (const auto& [hook, answer] : r.answers) d.results[hook] = answer;
  d.menu_row = r.menu_row;
  d.menu_value = r.menu_value;
  d.failing = r.failing;
  if (r.stop_read) stop_at_read(r.stop_read);
  if (r.stop_write) stop_at_write(r.stop_write);
  // Read after the whole setup, so that the difference covers the dispatched instruction alone.
  const uint64_t before = core()->instructions;

  EXPECT_EQ(rom_wide_dispatch(core()), r.result) << core_last_error(core());
  EXPECT_EQ(timeline(), r.timeline);
  // On failure PC must still be the site's address, even if hooks have run or bytes have been
  // written.
  EXPECT_EQ(core()->pc, r.result ? r.pc : site.pc);
  EXPECT_EQ(core()->pb, 0x0F);
  EXPECT_EQ(core()->instructions, before + (r.result ? 1 : 0));
  EXPECT_EQ(core()->a, r.a_after.value_or(r.a));
  EXPECT_EQ(core()->y, r.y);
  EXPECT_EQ(core()->d, r.d);
  EXPECT_EQ(core()->p, mx | r.flags_after.value_or(r.flags));
  EXPECT_EQ(core()->s, r.s_after.value_or(kStack));
  // No site of this file may open or close the menu, so the field is compared with its starting
  // value without an after-field. The same is true of retry_state below.
  EXPECT_EQ(menu.menu_open, r.menu_open);
  EXPECT_EQ(menu.redraw, r.redraw);
  EXPECT_EQ(race.menu_return_request, r.return_after.value_or(r.return_request));
  EXPECT_EQ(race.password_entry_state, r.password_after.value_or(r.password_state));
  EXPECT_EQ(race.retry_state, r.retry_state);
  EXPECT_EQ(wram_word(cursor_at), r.cursor_after.value_or(r.cursor));
  EXPECT_EQ(wram_word(0x1F04), r.players_after.value_or(r.players));
  EXPECT_EQ(wram_word(dp48_at), r.dp48_after.value_or(r.dp48));
  EXPECT_EQ(core()->wram[0x68 + r.y], r.letter_after.value_or(kLetter));
  // Bounded by the calls the double keeps as well as by its count, which may be larger.
  for (uint32_t i = 0; i < d.count && i < kHookCallsKept; ++i) {
    EXPECT_EQ(d.calls[i].pc, site.pc) << "call " << i << ": the instruction has not retired";
    EXPECT_EQ(d.calls[i].instructions, before) << "call " << i;
  }
  // A hook failure is checked by message and location. A refused access leaves failed at 0 and
  // shows only as a stop request, so the two causes cannot be mistaken for each other.
  if (r.failing != kHookNone) {
    expect_failure(edition_hooks_double_failure(r.failing).c_str(), kHookFailureLocation);
  } else if (!r.result) {
    EXPECT_EQ(core()->stop_requested, 1) << "only a refused access fails";
    EXPECT_EQ(core()->failed, 0);
  }
}

// Leaves out the site, because each table has a suite name of its own. Names only have to differ
// within a table.
std::string row_name(const ::testing::TestParamInfo<std::tuple<Site, Row>>& info) {
  return std::get<1>(info.param).name;
}

// Pairs the one site with all rows of an array. Several sites of the same form get separate
// tables, since the next PC and the pushed bytes depend on the address.
#define SITE_TABLE(name, pc, m8, rows) \
  INSTANTIATE_TEST_SUITE_P(name, MenuSite,                    \
                           ::testing::Combine(::testing::Values(Site{pc, m8}), ::testing::ValuesIn(rows)), row_name)

// 0F:91A0 STZ $5A: the store, cue_install, menu_enter.
const Row k91A0[] = {
    {.name = "EntryLeavesTheEditionsRow", .menu_row = 3,
     .timeline = "W 00005A=00, W 00005B=00, cue_install, menu_enter, W 00005A=03, W 00005B=00", .pc = 0x91A2,
     .cursor_after = 3},
    {.name = "RefusedStoreInstallsNothing", .stop_write = 1, .result = 0, .timeline = "W 00005A=00",
     .cursor_after = 0x0100},
    {.name = "RefusedHighByteInstallsNothing", .stop_write = 2, .result = 0, .timeline = "W 00005A=00, W 00005B=00",
     .cursor_after = 0},
    {.name = "FailedInstallOpensNoMenu", .answers = {{kHookCueInstall, 0}}, .failing = kHookCueInstall, .result = 0,
     .timeline = "W 00005A=00, W 00005B=00, cue_install", .cursor_after = 0},
    {.name = "FailedEnterDoesNotRetire", .menu_row = 3, .failing = kHookMenuEnter, .result = 0,
     .timeline = "W 00005A=00, W 00005B=00, cue_install, menu_enter, W 00005A=03, W 00005B=00", .cursor_after = 3},
};
// The zero store has to come first: menu_enter then puts its own row into $5A, and the reverse
// order would wipe it out. Each failure stops the chain where it happens, so a refused store
// installs no cues and a failed install opens no menu. What was already written stays.
SITE_TABLE(MenuEntry91A0, 0x91A0, false, k91A0);

// 0F:91AA JSR $9F93.
const Row k91AA[] = {
    {.name = "OpenMenuRedrawsWithoutAPush", .menu_open = 1, .timeline = "menu_redraw", .pc = 0x91AD},
    {.name = "GameMenuIsTheCall", .timeline = "W 0001F0=91, W 0001EF=AC", .pc = 0x9F93, .s_after = kStack - 2},
    {.name = "RefusedPush", .stop_write = 1, .result = 0, .timeline = "W 0001F0=91"},
    {.name = "RefusedLowByte", .stop_write = 2, .result = 0, .timeline = "W 0001F0=91, W 0001EF=AC",
     .s_after = kStack - 1},
    {.name = "FailedRedrawDoesNotRetire", .menu_open = 1, .failing = kHookMenuRedraw, .result = 0,
     .timeline = "menu_redraw"},
};
// With an open menu the hook takes the place of the call: nothing is pushed and the next PC is the
// address after the JSR. Otherwise the return address $91AA + 2 = $91AC is pushed, and a refused
// low byte leaves S one lower because the high byte was accepted.
SITE_TABLE(Drawing91AA, 0x91AA, false, k91AA);

// 0F:9223 JSR $9F93 and 0F:9251 JSR $9F88.
const Row k9223[] = {
    {.name = "OpenMenuRedrawsWithoutAPush", .menu_open = 1, .timeline = "menu_redraw", .pc = 0x9226},
    {.name = "GameMenuIsTheCall", .timeline = "W 0001F0=92, W 0001EF=25", .pc = 0x9F93, .s_after = kStack - 2},
};
// Same form as 91AA with another address: $9223 + 2 = $9225 is pushed, and $9226 follows the
// redraw.
SITE_TABLE(Drawing9223, 0x9223, false, k9223);
const Row k9251[] = {
    {.name = "OpenMenuRedrawsWithoutAPush", .menu_open = 1, .timeline = "menu_redraw", .pc = 0x9254},
    {.name = "GameMenuIsTheCall", .timeline = "W 0001F0=92, W 0001EF=53", .pc = 0x9F88, .s_after = kStack - 2},
};
// Here the callee is 9F88, so this table also shows that the target belongs to the site and is not
// shared by the group. The pushed address is $9251 + 2 = $9253.
SITE_TABLE(Drawing9251, 0x9251, false, k9251);

// 0F:91B0 LDA $A717,Y (the game's table in bank 7E here); Y = 6 is row 3.
const Row k91B0[] = {
    {.name = "OpenMenuGivesRowThreeWithoutARead", .flags = Z | C, .menu_open = 1,
     .answers = {{kHookCursorPosition, 0x0C05}}, .timeline = "menu_cursor_position(3,0)", .pc = 0x91B3,
     .a_after = 0x0C05, .flags_after = C},
    {.name = "OddIndexIsTheSameRow", .y = 0x0007, .menu_open = 1, .answers = {{kHookCursorPosition, 0x8000}},
     .timeline = "menu_cursor_position(3,0)", .pc = 0x91B3, .a_after = 0x8000, .flags_after = N},
    {.name = "ZeroPositionSetsZ", .flags = N, .menu_open = 1, .timeline = "menu_cursor_position(3,0)", .pc = 0x91B3,
     .a_after = 0, .flags_after = Z},
    {.name = "GameMenuLoadsTheTable", .db = 0x7E, .flags = Z, .timeline = "R 7EA71D=0D, R 7EA71E=0C", .pc = 0x91B3,
     .a_after = kPositions, .flags_after = 0},
    {.name = "RefusedLoad", .db = 0x7E, .stop_read = 1, .result = 0, .timeline = "R 7EA71D=0D"},
    {.name = "FailedHookSetsNoA", .menu_open = 1, .answers = {{kHookCursorPosition, 0x0C05}},
     .failing = kHookCursorPosition, .result = 0, .timeline = "menu_cursor_position(3,0)"},
};
// The hook's answer must behave like a loaded word: N and Z follow it, $8000 giving N and 0 giving
// Z, while C is kept. The row with Y = 7 shows that the lowest bit of the index is dropped. With
// an open menu the table in bank 7E is not read, and a failing hook leaves A alone.
SITE_TABLE(CursorPosition91B0, 0x91B0, false, k91B0);

// 0F:91B5 LDA $A721,Y; 0F:9200 and 0F:9205 as 0F:91B0 and 0F:91B5.
const Row k91B5[] = {
    {.name = "OpenMenuGivesRowThreeWithoutARead", .menu_open = 1, .answers = {{kHookCursorWidth, 9}},
     .timeline = "menu_cursor_width(3,0)", .pc = 0x91B8, .a_after = 9},
    {.name = "GameMenuLoadsTheTable", .db = 0x7E, .timeline = "R 7EA727=04, R 7EA728=00", .pc = 0x91B8,
     .a_after = kWidths},
    {.name = "FailedHookSetsNoA", .menu_open = 1, .failing = kHookCursorWidth, .result = 0,
     .timeline = "menu_cursor_width(3,0)"},
};
// Follows the pattern of the position table with the width hook and the table four bytes and more
// further on: $A721 + 6 = $A727, low byte 04, high byte 00.
SITE_TABLE(CursorWidth91B5, 0x91B5, false, k91B5);
const Row k9200[] = {
    {.name = "OpenMenuGivesRowThreeWithoutARead", .menu_open = 1, .answers = {{kHookCursorPosition, 0x0C05}},
     .timeline = "menu_cursor_position(3,0)", .pc = 0x9203, .a_after = 0x0C05},
    {.name = "GameMenuLoadsTheTable", .db = 0x7E, .timeline = "R 7EA71D=0D, R 7EA71E=0C", .pc = 0x9203,
     .a_after = kPositions},
};
// Only the two main paths are repeated here, to tie the form tested at 91B0 to this address and
// its follower 9203.
SITE_TABLE(CursorPosition9200, 0x9200, false, k9200);
const Row k9205[] = {
    {.name = "OpenMenuGivesRowThreeWithoutARead", .y = 0x0002, .menu_open = 1, .answers = {{kHookCursorWidth, 9}},
     .timeline = "menu_cursor_width(1,0)", .pc = 0x9208, .a_after = 9},
    {.name = "GameMenuLoadsTheTable", .db = 0x7E, .timeline = "R 7EA727=04, R 7EA728=00", .pc = 0x9208,
     .a_after = kWidths},
};
// Y = 2 asks for row 1, which shows that the row comes from the register and is not fixed at the
// default 3.
SITE_TABLE(CursorWidth9205, 0x9205, false, k9205);

// 0F:91D6 LDA $0A.
const Row k91D6[] = {
    {.name = "RedrawBeforeTheLoad", .timeline = "menu_redraw_if_needed, R 00000A=40, R 00000B=80", .pc = 0x91D8,
     .a_after = 0x8040, .flags_after = N},
    {.name = "RefusedLoadAfterTheRedraw", .stop_read = 1, .result = 0,
     .timeline = "menu_redraw_if_needed, R 00000A=40"},
    {.name = "FailedRedrawLoadsNothing", .failing = kHookMenuRedrawIfDue, .result = 0,
     .timeline = "menu_redraw_if_needed"},
};
// The hook runs whether or not a menu is open and has to finish before the pad is read. A refused
// read therefore still shows the redraw, and a failed redraw shows no read.
SITE_TABLE(MenuInputLoad91D6, 0x91D6, false, k91D6);

// 0F:91D8 AND #$FFF0, A = $8047 (the joypad word).
const Row k91D8[] = {
    {.name = "Result3LeavesTheMenuLoop", .a = 0x8047, .answers = {{kHookMenuInput, 3}}, .menu_value = 7,
     .timeline = "menu_input(8047)", .pc = 0x926D},
    {.name = "Result1WaitsAtTheLoopsHead", .a = 0x8047, .flags = Z, .answers = {{kHookMenuInput, 1}},
     .timeline = "menu_input(8047)", .pc = 0x91D0},
    {.name = "Result2HandsTheCursorToTheStore", .a = 0x8047, .flags = N | Z | C, .answers = {{kHookMenuInput, 2}},
     .menu_value = 4, .timeline = "menu_input(8047)", .pc = 0x91FC, .a_after = 4, .flags_after = C},
    {.name = "Result2WithValueZeroSetsZ", .a = 0x8047, .flags = N, .answers = {{kHookMenuInput, 2}},
     .timeline = "menu_input(8047)", .pc = 0x91FC, .a_after = 0, .flags_after = Z},
    {.name = "Result0IsTheMask", .a = 0x8047, .flags = Z | V, .timeline = "menu_input(8047)", .pc = 0x91DB,
     .a_after = 0x8040, .flags_after = N | V},
    {.name = "MaskToZeroSetsZ", .a = 0x000F, .flags = N, .timeline = "menu_input(000F)", .pc = 0x91DB, .a_after = 0,
     .flags_after = Z},
    {.name = "Result4IsAsZero", .a = 0x8047, .answers = {{kHookMenuInput, 4}}, .menu_value = 4,
     .timeline = "menu_input(8047)", .pc = 0x91DB, .a_after = 0x8040, .flags_after = N},
    {.name = "NegativeResultIsAsZero", .a = 0x8047, .answers = {{kHookMenuInput, -1}}, .timeline = "menu_input(8047)",
     .pc = 0x91DB, .a_after = 0x8040, .flags_after = N},
    {.name = "FailedInputDoesNotRetire", .a = 0x8047, .answers = {{kHookMenuInput, 2}}, .menu_value = 4,
     .failing = kHookMenuInput, .result = 0, .timeline = "menu_input(8047)"},
};
// The hook sees the unmasked word. Results 1 and 3 only redirect, leaving A and the flags as they
// were; 2 puts the hook's value into A with N and Z to match. Everything else, 4 and -1 included,
// performs the mask: $8047 AND $FFF0 = $8040. C and V survive in each case.
SITE_TABLE(MenuInput91D8, 0x91D8, false, k91D8);

// 0F:91FC STA $5A.
const Row k91FC[] = {
    {.name = "OpenMenuStoresWithoutACue", .menu_open = 1, .timeline = "W 00005A=34, W 00005B=12", .pc = 0x91FE,
     .cursor_after = 0x1234},
    {.name = "GameMenuStoresThenTheChangeCue", .timeline = "W 00005A=34, W 00005B=12, cue_request_on_change(34)",
     .pc = 0x91FE, .cursor_after = 0x1234},
    {.name = "RefusedStoreRequestsNoCue", .stop_write = 1, .result = 0, .timeline = "W 00005A=34",
     .cursor_after = 0x0134},
    {.name = "FailedCueDoesNotRetire", .failing = kHookCueOnChange, .result = 0,
     .timeline = "W 00005A=34, W 00005B=12, cue_request_on_change(34)", .cursor_after = 0x1234},
};
// The cue comes after the store and gets the low byte of A, $34 of $1234. An open menu stores
// without it. When the first write is refused no cue is requested, although the low byte has
// already changed the word from $0102 to $0134.
SITE_TABLE(CursorStore91FC, 0x91FC, false, k91FC);

// 0F:922F LDA $0A.
const Row k922F[] = {
    {.name = "SelectedTracksSkipsTheLoad", .menu_open = 1, .menu_kind = 13, .pc = 0x91D0},
    {.name = "AnotherKindLoads", .menu_open = 1, .menu_kind = 12, .timeline = "R 00000A=40, R 00000B=80",
     .pc = 0x9231, .a_after = 0x8040, .flags_after = N},
    {.name = "KindWithoutAMenuLoads", .menu_kind = 13, .timeline = "R 00000A=40, R 00000B=80", .pc = 0x9231,
     .a_after = 0x8040, .flags_after = N},
    {.name = "RefusedHighByte", .stop_read = 2, .result = 0, .timeline = "R 00000A=40, R 00000B=80"},
};
// Both conditions are needed for the skip, an open menu and kind 13; the second and third row each
// lack one of them. The skip reads nothing and leaves A and the flags alone.
SITE_TABLE(MenuLoop922F, 0x922F, false, k922F);

// 0F:9239 BRA $91D0.
const Row k9239[] = {
    {.name = "OpenMenuRedrawsOnTheNextPass", .flags = N | Z, .menu_open = 1, .pc = 0x91D0, .redraw = 1},
    {.name = "GameMenuOnlyBranches", .pc = 0x91D0},
};
// The branch itself touches neither flags nor memory. The redraw mark is set only while a menu is
// open, so the game's own menu passes without a side effect.
SITE_TABLE(MenuLoop9239, 0x9239, false, k9239);

// 0F:924C STA $1F04: work RAM holds 1.
const Row k924C[] = {
    {.name = "SameValueMakesNoSound", .a = 0x0001, .timeline = "W 001F04=01, W 001F05=00", .pc = 0x924F},
    {.name = "NewValueCueThenStore", .a = 0x0002, .timeline = "cue_request_menu, W 001F04=02, W 001F05=00",
     .pc = 0x924F, .players_after = 2},
    {.name = "HighByteCounts", .a = 0x0101, .timeline = "cue_request_menu, W 001F04=01, W 001F05=01", .pc = 0x924F,
     .players_after = 0x0101},
    {.name = "RefusedStoreKeepsTheCue", .a = 0x0002, .stop_write = 1, .result = 0,
     .timeline = "cue_request_menu, W 001F04=02", .players_after = 2},
    {.name = "FailedCueStoresNothing", .a = 0x0002, .failing = kHookCueMenu, .result = 0,
     .timeline = "cue_request_menu"},
};
// The comparison covers the full word: $0101 against $0001 agrees in the low byte and still counts
// as new. It does not appear as a bus access. The cue precedes the store, so a refused store
// cannot take the sound back, and a failed cue leaves the word at 1.
SITE_TABLE(Players924C, 0x924C, false, k924C);

// 0F:9294 RTS; the stack holds $8001.
const Row k9294[] = {
    {.name = "RedirectGoesTo818EWithoutThePull", .return_request = 1, .pc = 0x818E, .return_after = 0},
    {.name = "ClearIsTheReturn", .timeline = "R 0001F1=01, R 0001F2=80", .pc = 0x8002, .s_after = kStack + 2},
    {.name = "ReturnWrapsInTheBank", .stacked = 0xFFFF, .timeline = "R 0001F1=FF, R 0001F2=FF", .pc = 0x0000,
     .s_after = kStack + 2},
    {.name = "RefusedPull", .stop_read = 1, .result = 0, .timeline = "R 0001F1=01", .s_after = kStack + 1},
    {.name = "RefusedHighByte", .stop_read = 2, .result = 0, .timeline = "R 0001F1=01, R 0001F2=80",
     .s_after = kStack + 2},
};
// A pending request is used up and goes to 818E with S unchanged, so the return address stays on
// the stack. The plain RTS adds 1 to the pulled word: $8001 gives $8002, and $FFFF gives $0000 in
// the same bank. A refused pull has already raised S for the byte it tried to read.
SITE_TABLE(ReturnRedirect9294, 0x9294, false, k9294);

// 0F:92B5 LDA #$0007; the chosen row's checkpoint is 5.
const Row k92B5[] = {
    {.name = "ChosenRowStoresItsCheckpoint", .flags = N | C, .password_state = 1,
     .timeline = "W 00005A=05, W 00005B=00", .pc = 0x933B, .cursor_after = 5},
    {.name = "NoEntryLoadsSeven", .flags = N | Z, .timeline = "", .pc = 0x92B8, .a_after = 7, .flags_after = 0},
    {.name = "TestedLoadsSeven", .password_state = 2, .pc = 0x92B8, .a_after = 7},
    {.name = "CancelledLoadsSeven", .password_state = 3, .pc = 0x92B8, .a_after = 7},
    {.name = "RefusedStore", .password_state = 1, .stop_write = 1, .result = 0, .timeline = "W 00005A=05",
     .cursor_after = 0x0105},
};
// Only state 1 takes the checkpoint. It is a byte stored as a word, 05 and then 00, and the path
// leaves A and the flags untouched. States 0, 2 and 3 run the ordinary load, which clears N and Z
// and keeps C.
SITE_TABLE(PasswordRow92B5, 0x92B5, false, k92B5);

// 0F:930A, 0F:96A1, 0F:9744, 0F:995F STA $5A: the cue always.
const Row k930A[] = {
    {.name = "CueThenStore", .timeline = "cue_request_menu, W 00005A=34, W 00005B=12", .pc = 0x930C,
     .cursor_after = 0x1234},
    {.name = "SameValueStillCues", .a = 0x0102, .timeline = "cue_request_menu, W 00005A=02, W 00005B=01",
     .pc = 0x930C},
    {.name = "RefusedStoreKeepsTheCue", .stop_write = 1, .result = 0, .timeline = "cue_request_menu, W 00005A=34",
     .cursor_after = 0x0134},
    {.name = "FailedCueStoresNothing", .failing = kHookCueMenu, .result = 0, .timeline = "cue_request_menu"},
};
// Unlike the stores that compare first, this one requests the cue even when $5A already holds the
// value, as the row with A = $0102 shows. The cue comes first, so it remains requested when the
// store is refused, and a failed cue prevents the store.
SITE_TABLE(CueStore930A, 0x930A, false, k930A);
const Row k96A1[] = {{.name = "CueThenStore", .timeline = "cue_request_menu, W 00005A=34, W 00005B=12", .pc = 0x96A3,
                      .cursor_after = 0x1234}};
// One row is enough for a site of the same form; it fixes the order of cue and store and the next
// PC, $96A1 + 2 = $96A3.
SITE_TABLE(CueStore96A1, 0x96A1, false, k96A1);
const Row k9744[] = {{.name = "CueThenStore", .timeline = "cue_request_menu, W 00005A=34, W 00005B=12", .pc = 0x9746,
                      .cursor_after = 0x1234}};
SITE_TABLE(CueStore9744, 0x9744, false, k9744);
const Row k995F[] = {{.name = "CueThenStore", .timeline = "cue_request_menu, W 00005A=34, W 00005B=12", .pc = 0x9961,
                      .cursor_after = 0x1234}};
SITE_TABLE(CueStore995F, 0x995F, false, k995F);

// 0F:9390 JMP $92B5.
const Row k9390[] = {
    {.name = "TestedPasswordBackToTheMenu", .password_state = 2, .pc = 0x918B, .password_after = 0},
    {.name = "NoEntryJumps", .pc = 0x92B5},
    {.name = "ChosenRowJumps", .password_state = 1, .pc = 0x92B5},
    {.name = "CancelledJumps", .password_state = 3, .pc = 0x92B5},
};
// State 2 is the only one that leaves for 918B, and it is reset to 0 on the way, so the same
// result is not acted on twice. The other states take the jump and keep their value.
SITE_TABLE(PasswordDone9390, 0x9390, false, k9390);

// 0F:93DC LDA $1F10 (the skill word, 2); the stack holds $8001.
const Row k93DC[] = {
    {.name = "ChosenEntryIsCheckedThenReturns", .password_state = 1,
     .timeline = "password_check, R 0001F1=01, R 0001F2=80", .pc = 0x8002, .s_after = kStack + 2},
    {.name = "CancelledEntryIsCheckedThenReturns", .password_state = 3,
     .timeline = "password_check, R 0001F1=01, R 0001F2=80", .pc = 0x8002, .s_after = kStack + 2},
    {.name = "NoEntryLoads", .flags = Z, .timeline = "R 001F10=02, R 001F11=00", .pc = 0x93DF, .a_after = kSkillWord,
     .flags_after = 0},
    {.name = "TestedLoads", .password_state = 2, .timeline = "R 001F10=02, R 001F11=00", .pc = 0x93DF,
     .a_after = kSkillWord},
    {.name = "RefusedPullAfterTheCheck", .password_state = 1, .stop_read = 1, .result = 0,
     .timeline = "password_check, R 0001F1=01", .s_after = kStack + 1},
    {.name = "RefusedHighByteAfterTheCheck", .password_state = 3, .stop_read = 2, .result = 0,
     .timeline = "password_check, R 0001F1=01, R 0001F2=80", .s_after = kStack + 2},
    {.name = "FailedCheckPullsNothing", .password_state = 1, .failing = kHookPasswordCheck, .result = 0,
     .timeline = "password_check"},
    {.name = "RefusedLoad", .stop_read = 1, .result = 0, .timeline = "R 001F10=02"},
};
// For states 1 and 3 the check replaces the load, and the site then returns to its caller by
// pulling: $8001 + 1 = $8002. The check comes before the pull, so a failing one leaves S alone.
// The state itself is not changed here, and A keeps its value because $1F10 is not read.
SITE_TABLE(PasswordCheck93DC, 0x93DC, false, k93DC);

// 0F:943D LDA $81; B is bit 7 of $000B.
const Row k943D[] = {
    {.name = "BCancelsTheEntry", .password_state = 1, .pad = 0x8000, .pc = 0x9546, .password_after = 3},
    {.name = "OtherButtonsLoad", .password_state = 1, .pad = 0x40FF,
     .timeline = "R 000081=21, R 000082=43", .pc = 0x943F, .a_after = kDp81},
    {.name = "BWithoutAChosenRowLoads", .pad = 0x8000, .timeline = "R 000081=21, R 000082=43", .pc = 0x943F,
     .a_after = kDp81},
    {.name = "BAfterTheTestLoads", .password_state = 2, .pad = 0x8000, .timeline = "R 000081=21, R 000082=43",
     .pc = 0x943F, .a_after = kDp81},
    {.name = "BWhenCancelledLoads", .password_state = 3, .pad = 0x8000, .timeline = "R 000081=21, R 000082=43",
     .pc = 0x943F, .a_after = kDp81},
    {.name = "RefusedLoad", .password_state = 1, .pad = 0, .stop_read = 1, .result = 0, .timeline = "R 000081=21"},
};
// Cancelling needs both state 1 and the button: the state then becomes 3, one of the two that the
// site at 93DC passes to the check. The pad $40FF has every low bit set but bit 7 of the high byte
// clear, so it must load. The button is looked up without a bus access, as the empty timeline of
// the first row shows.
SITE_TABLE(PasswordCancel943D, 0x943D, false, k943D);

// 0F:9500 STA $48; 0F:986C and 0F:9A7B STA $5A: the cue only for a new value.
const Row k9500[] = {
    {.name = "SameValueMakesNoSound", .a = 0x0003, .timeline = "W 000048=03, W 000049=00", .pc = 0x9502},
    {.name = "NewValueCueThenStore", .timeline = "cue_request_menu, W 000048=34, W 000049=12", .pc = 0x9502,
     .dp48_after = 0x1234},
    {.name = "DirectPageWrapsSameValue", .a = 0x0003, .d = 0xFFB8, .timeline = "W 000000=03, W 000001=00",
     .pc = 0x9502},
    {.name = "DirectPageWrapsNewValue", .a = 0x0103, .d = 0xFFB8,
     .timeline = "cue_request_menu, W 000000=03, W 000001=01", .pc = 0x9502, .dp48_after = 0x0103},
    {.name = "RefusedStoreKeepsTheCue", .stop_write = 1, .result = 0, .timeline = "cue_request_menu, W 000048=34",
     .dp48_after = 0x0034},
    {.name = "FailedCueStoresNothing", .failing = kHookCueMenu, .result = 0, .timeline = "cue_request_menu"},
};
// With D = $FFB8 the operand wraps, $FFB8 + $48 = $10000, so compared word and store are both at
// offset 0. The pair of wrap rows tests equal and different values there; $0103 against $0003
// differs only in the high byte. For a new value the cue goes before the store.
SITE_TABLE(CueOnChange9500, 0x9500, false, k9500);
const Row k986C[] = {
    {.name = "SameValueMakesNoSound", .a = 0x0102, .timeline = "W 00005A=02, W 00005B=01", .pc = 0x986E},
    {.name = "NewValueCueThenStore", .timeline = "cue_request_menu, W 00005A=34, W 00005B=12", .pc = 0x986E,
     .cursor_after = 0x1234},
};
// The same rule for the cursor word: $0102 is already there and stays silent, while $1234 is new.
SITE_TABLE(CueOnChange986C, 0x986C, false, k986C);
const Row k9A7B[] = {
    {.name = "SameValueMakesNoSound", .a = 0x0102, .d = 0x0100, .timeline = "W 00015A=02, W 00015B=01",
     .pc = 0x9A7D},
    {.name = "NewValueCueThenStore", .d = 0x0100, .timeline = "cue_request_menu, W 00015A=34, W 00015B=12",
     .pc = 0x9A7D, .cursor_after = 0x1234},
};
// D = $0100 moves the word to $015A, which shows that the comparison and the store both follow D.
SITE_TABLE(CueOnChange9A7B, 0x9A7B, false, k9A7B);

// 0F:9583 M1X0 STA $0068,Y, a password letter.
const Row k9583[] = {
    {.name = "AcceptCueThenTheLetter", .timeline = "cue_request_accept, W 00006E=34", .pc = 0x9586,
     .letter_after = 0x34},
    {.name = "RefusedStoreKeepsTheCue", .stop_write = 1, .result = 0, .timeline = "cue_request_accept, W 00006E=34",
     .letter_after = 0x34},
    {.name = "FailedCueStoresNothing", .failing = kHookCueAccept, .result = 0, .timeline = "cue_request_accept"},
};
// The accumulator is 8 bits wide here, so only $34 of $1234 is written, at $0068 + 6 = $006E. The
// cue is requested without a comparison and before the store; if the cue fails the old letter
// remains.
SITE_TABLE(PasswordLetter9583, 0x9583, true, k9583);

// The accept calls of $9DC5.
const Row k9638[] = {
    {.name = "AcceptCueThenTheCall", .timeline = "cue_request_accept, W 0001F0=96, W 0001EF=3A", .pc = 0x9DC5,
     .s_after = kStack - 2},
    {.name = "RefusedPushKeepsTheCue", .stop_write = 1, .result = 0, .timeline = "cue_request_accept, W 0001F0=96"},
    {.name = "FailedCuePushesNothing", .failing = kHookCueAccept, .result = 0, .timeline = "cue_request_accept"},
};
// The cue comes before the push, so a refused push leaves it requested, and a failed cue leaves
// the stack untouched. The return address is $9638 + 2 = $963A.
SITE_TABLE(AcceptCall9638, 0x9638, false, k9638);
// Builds a one-row table and its suite from the bare hex address, which is pasted both into the
// names and behind 0x. The address must therefore be written without a prefix. The two strings are
// the pushed bytes and join with the neighbouring literals into the timeline.
#define ACCEPT_CALL(site, high, low)                                                                  \
  const Row k##site[] = {{.name = "AcceptCueThenTheCall",                                           \
                          .timeline = "cue_request_accept, W 0001F0=" high ", W 0001EF=" low, .pc = 0x9DC5, \
                          .s_after = kStack - 2}};                                                 \
  SITE_TABLE(AcceptCall##site, 0x##site, false, k##site)
// The bytes are those of the site address plus 2: $96D5 + 2 = $96D7. In each of these calls the
// addition stays within the low byte, so the high string equals the site's page.
ACCEPT_CALL(96D5, "96", "D7");
ACCEPT_CALL(976B, "97", "6D");
ACCEPT_CALL(97C7, "97", "C9");
ACCEPT_CALL(98A1, "98", "A3");
ACCEPT_CALL(99EC, "99", "EE");
ACCEPT_CALL(9ACD, "9A", "CF");

// 0F:9EB5 LDA $0A.
const Row k9EB5[] = {
    {.name = "ChoiceMadeGoesOn", .retry_state = 2, .answers = {{kHookRetryMenuInput, 1}},
     .timeline = "retry_menu_input", .pc = 0x9EBE},
    {.name = "NoChoiceBackToThePoll", .flags = N, .retry_state = 2, .timeline = "retry_menu_input", .pc = 0x9EAF},
    {.name = "ChoiceAlreadyMadeLoads", .retry_state = 3, .answers = {{kHookRetryMenuInput, 1}},
     .timeline = "R 00000A=40, R 00000B=80", .pc = 0x9EB7, .a_after = 0x8040, .flags_after = N},
    {.name = "NoOfferLoads", .pad = 0, .timeline = "R 00000A=00, R 00000B=00", .pc = 0x9EB7, .a_after = 0,
     .flags_after = Z},
    {.name = "RefusedLoad", .retry_state = 1, .stop_read = 1, .result = 0, .timeline = "R 00000A=40"},
    {.name = "FailedInputDoesNotRetire", .retry_state = 2, .answers = {{kHookRetryMenuInput, 1}},
     .failing = kHookRetryMenuInput, .result = 0, .timeline = "retry_menu_input"},
};
// Only state 2 asks the hook: a nonzero answer goes on at 9EBE and 0 returns to the poll at 9EAF,
// both without reading the pad or changing A. States 0, 1 and 3 load the pad word, even when the
// hook would have answered 1. The state itself is left as it was.
SITE_TABLE(RetryMenu9EB5, 0x9EB5, false, k9EB5);

}  // namespace

namespace {

using namespace bank0f_test;

// D + $5A at $FFFF: the compared word's high byte is work-RAM offset $10000, not offset 0; the
// store into the cartridge area is then refused.
TEST_F(Bank0FTest, ComparedWordAtTheTopOfBankZeroReadsOn) {
  // The two values separate the two readings of the high byte. The word made of $FFFF and $10000
  // is $1234, one that wrapped to offset 0 would be $0034. So $1234 must count as unchanged and
  // $0034 as new.
  for (const uint16_t a : {0x1234, 0x0034}) {
    SCOPED_TRACE(a);
    // The call count is checked in each pass and has to start from 0 again.
    edition_hooks_double_reset();
    at(0x9A7B);
    // Puts the operand on the last byte of the bank: $FFA5 + $5A = $FFFF.
    core()->d = 0xFFA5;
    core()->a = a;
    core()->wram[0xFFFF] = 0x34;
    core()->wram[0x10000] = 0x12;
    // Set to 0 so that a wrapped comparison would find $0034 and give the opposite cue count in
    // both passes.
    core()->wram[0x0000] = 0x00;
    // The first pass ends in a recorded failure, which must be cleared before the second dispatch
    // so that the second pass is judged by its own failure.
    core()->failed = 0;
    EXPECT_EQ(rom_wide_dispatch(core()), 0);
    // No cue for the equal value, one for the different one. The cue is requested before the
    // store, so it is counted although the store then fails.
    EXPECT_EQ(edition_hooks_double().count, a == 0x1234 ? 0u : 1u);
    expect_failure("Unsupported Version 03 bus write to 00:FFFF.", "0F:9A7B");
    // The failed store has not retired the instruction, so PC remains on the site.
    EXPECT_EQ(core()->pc, 0x9A7B);
  }
}

}  // namespace
