// The hand-written cases of the ROM-wide surface on the site cartridge, through the page router:
// each site's conditions, the order of its edition calls, the next PC, the registers, the bytes
// written, the counter and each point where it can fail; the power-on steps; keys without a case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"
#include "edition/edition_state.h"
#include "testing/audio_double.h"
#include "testing/edition_hooks_double.h"
#include "testing/test_core.h"

namespace {

// Spelled out here rather than taken from the core's constant, so a change of the wording makes
// these tests fail.
constexpr char kDefault[] = "Unknown Version 22 ROM-wide fixed W65C816 context in generated shard.";
constexpr uint8_t C = kFlagC, Z = kFlagZ, N = kFlagN, V = kFlagV;

// M0X1 is absent because the surface holds no key under it; the manifest test expects a total of 0
// there.
enum Ctx { E, M0X0, M1X0, M1X1 };

struct BusWrite {
  uint32_t address;
  uint8_t value;
  // Lets whole vectors of writes be compared with EXPECT_EQ.
  bool operator==(const BusWrite&) const = default;
};

// Puts a core at a chosen key, records its bus writes through an event hook and can refuse a
// chosen one. Tests seed RAM and edition bytes directly, dispatch once or more, then compare the
// registers, the writes and the calls noted by the hooks double.
class SiteTest : public ::testing::Test {
 protected:
  // The core is checked first because everything after it dereferences it. The hooks double is
  // global, so calls left by an earlier test must be cleared.
  void SetUp() override {
    ASSERT_NE(core_.get(), nullptr) << core_.message();
    edition_hooks_double_reset();
    core()->sched.active = 1;  // the port stores go to the bridge (the audio double)
    // The fixture itself is the hook's user pointer, and the mask limits the events to bus
    // traffic.
    core_set_event_hook(core(), &SiteTest::hook, this, kEventMaskBus);
  }

  StaticCore* core() { return core_.get(); }

  // PB:PC under a context, with S at $01F0 and DB 0.
  void at(uint8_t pb, uint16_t pc, Ctx ctx) {
    core()->pb = pb;
    core()->pc = pc;
    core()->db = 0;
    core()->s = 0x01F0;
    core()->e = ctx == E;
    // Replaces only M (20) and X (10) and keeps the other flags: M0X0 gives 00, M1X0 20, M1X1 30.
    // Emulation mode also gives 30, since both registers are 8-bit there.
    core()->p = uint8_t((core()->p & ~0x30) | (ctx == M1X0 || ctx == M1X1 || ctx == E ? 0x20 : 0) |
                        (ctx == M1X1 || ctx == E ? 0x10 : 0));
  }

  // Treats the core record as bytes and returns the one at the given offset by reference, so the
  // same call reads or sets it.
  uint8_t& edition(size_t offset) { return reinterpret_cast<uint8_t*>(core())[offset]; }
  // Work RAM is read and set directly, low byte first, so neither helper adds to the recorded
  // writes or meets the stop.
  uint16_t wram_word(uint32_t address) { return uint16_t(core()->wram[address] | core()->wram[address + 1] << 8); }
  void set_wram_word(uint32_t address, uint16_t v) {
    core()->wram[address] = uint8_t(v);
    core()->wram[address + 1] = uint8_t(v >> 8);
  }
  // The bus writes since the last call.
  std::vector<BusWrite> take_writes() {
    // Swapping empties the record, so each call returns only what is new. It also restarts the
    // count that stop_at_write relies on, so take the writes before arming a stop, not between
    // arming and the dispatch.
    std::vector<BusWrite> w;
    w.swap(writes_);
    return w;
  }
  // The n-th bus write from now (1-based) asks the core to stop, which fails that write.
  void stop_at_write(size_t n) { stop_at_ = writes_.size() + n; }

  // The write is recorded before the answer is given, so a refused write still appears in
  // take_writes. Reads and other events pass without effect.
  static int hook(void* user, const CoreEvent* event) {
    auto* self = static_cast<SiteTest*>(user);
    if (event->type != kEventBusWrite) return 0;
    self->writes_.push_back({event->value, event->data});
    return self->writes_.size() == self->stop_at_ ? 1 : 0;
  }

  // Members are built in this order and destroyed in reverse, so the audio double exists before
  // the core and outlives it.
  FreshAudioDouble fresh_;
  TestCore core_;
  std::vector<BusWrite> writes_;
  // Zero means no stop: the record already holds at least one write when the comparison is made.
  size_t stop_at_ = 0;
};

// Follows the game's first eight instructions across both mode changes: the step at 8008 leaves
// emulation with M and X still set (0E to 06), and the one at 8009 clears them (06 to 00).
TEST_F(SiteTest, PowerOnStepsThroughEmulationThenM1X1ThenM0X0) {
  // Nine keys for eight steps: the last is the state after the final step and is only compared,
  // not run.
  const ContextKey keys[] = {0x0E008000, 0x0E008001, 0x0E008002, 0x0E008004, 0x0E008007,
                             0x0E008008, 0x06008009, 0x0000800B, 0x0000800E};
  ASSERT_EQ(cpu_context_key(core()), keys[0]) << "the core's power-on state";
  const uint64_t start = core()->instructions;
  for (int i = 0; i < 8; ++i) {
    // Checked before each step, so a wrong length or mode change is reported at the step after it
    // and not at the end.
    ASSERT_EQ(cpu_context_key(core()), keys[i]) << "step " << i;
    ASSERT_EQ(rom_wide_dispatch(core()), 1) << "step " << i << ": " << core_last_error(core());
  }
  EXPECT_EQ(cpu_context_key(core()), keys[8]);
  EXPECT_EQ(core()->instructions, start + 8);
  EXPECT_EQ(core()->a, 0x01FE);
  EXPECT_EQ(core()->p & (kFlagD | kFlagC), kFlagC);  // CLD; XCE moved E = 1 into the carry
  // The store at 8004 is the only bus write of the whole sequence.
  EXPECT_EQ(take_writes(), (std::vector<BusWrite>{{0x004200, 0x00}}));
}

struct Unknown {
  const char* name;
  uint8_t pb;
  uint16_t pc;
  Ctx ctx;
};

// Three kinds of key without a case: a real instruction under the wrong context, an operand byte
// (8005 belongs to the store at 8004), and AC00, the last operand byte of the LDA that starts at
// ABFE in the page before.
const Unknown kUnknown[] = {
    {"PowerOnAddressUnderM0X0", 0x00, 0x8000, M0X0},
    {"OperandByteOfTheStore", 0x00, 0x8005, E},
    {"RaceCallUnderM1X0", 0x00, 0x8186, M1X0},
    {"Port0StoreUnderM0X0", 0x00, 0x81A0, M0X0},
    {"Port1StoreUnderM1X1", 0x00, 0x81B3, M1X1},
    {"RaceResetUnderM1X0", 0x00, 0xA569, M1X0},
    {"ListAdcUnderE", 0x00, 0xACF6, E},
    {"LapStoreUnderM1X0", 0x00, 0xBF40, M1X0},
    {"OperandBytesInTheNextPage", 0x00, 0xAC00, M0X0},
};

class UnknownKey : public SiteTest, public ::testing::WithParamInterface<Unknown> {};

// Five of the rows use the address of a hand-written site, so the test also shows that a site's
// edition code does not run when only the address matches.
TEST_P(UnknownKey, FailsWithTheDefaultTextAtPbPc) {
  const Unknown& u = GetParam();
  at(u.pb, u.pc, u.ctx);
  const uint64_t before = core()->instructions;
  EXPECT_EQ(rom_wide_dispatch(core()), 0);
  CoreFailureRecord f;
  core_get_failure(core(), &f);
  EXPECT_STREQ(f.reason, kDefault);
  char location[16];
  std::snprintf(location, sizeof location, "%02X:%04X", u.pb, u.pc);
  EXPECT_STREQ(f.location, location);
  EXPECT_EQ(core()->pc, u.pc);
  EXPECT_EQ(core()->instructions, before);
  EXPECT_EQ(edition_hooks_double().count, 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, UnknownKey, ::testing::ValuesIn(kUnknown),
                         [](const auto& info) { return std::string(info.param.name); });

// The load starts at ABFE and ends at AC00, across the page boundary. The shard only leaves PC at
// AC01; the next dispatch looks the page up afresh and finds INX in the page AC00.
TEST_F(SiteTest, AKeyAtThePageEndLeavesTheNextPcInTheNextPage) {
  at(0x00, 0xABFC, M0X0);
  set_wram_word(0x1EDB, 0x8421);
  core()->x = 0x0041;
  ASSERT_EQ(rom_wide_dispatch(core()), 1);  // REP #$30
  ASSERT_EQ(core()->pc, 0xABFE);
  ASSERT_EQ(rom_wide_dispatch(core()), 1);  // LDA $1EDB, operands at 00:ABFF-00:AC00
  EXPECT_EQ(core()->pc, 0xAC01);
  EXPECT_EQ(core()->a, 0x8421);
  ASSERT_EQ(rom_wide_dispatch(core()), 1) << core_last_error(core());  // INX, in the page 00:AC00
  EXPECT_EQ(core()->x, 0x0042);
  EXPECT_EQ(core()->pc, 0xAC02);
}

// 00:8186 JSL $078000 after the race-music pick.
struct RaceCall {
  const char* name;
  int pick_result;
  uint8_t song;
  // Counts single bytes, from 1.
  size_t stop_write;  // 0: no bus failure
  int result;
  uint16_t a_after;
  uint16_t s_after;
  uint8_t pb_after;
  uint16_t pc_after;
  // Includes the refused write, which the hook records before it answers.
  std::vector<BusWrite> writes;
};

// The call pushes bank 00 and then 8186 + 3 = 8189 as 81 and 89, taking S from 01F0 to 01ED. A
// native song leaves its number less one in A (4 gives 0003), while song 0 keeps the game's 0002.
// S moves only after a byte has gone through: refusing the second push leaves it at 01EF. The new
// A stays in place after a failed push, but PC and the bank do not move.
const RaceCall kRaceCalls[] = {
    {"NativeSongSetsAThenCalls", 1, 4, 0, 1, 0x0003, 0x01ED, 0x07, 0x8000,
     {{0x0001F0, 0x00}, {0x0001EF, 0x81}, {0x0001EE, 0x89}}},
    {"ImportedMusicKeepsTheGamesA", 1, 0, 0, 1, 0x0002, 0x01ED, 0x07, 0x8000,
     {{0x0001F0, 0x00}, {0x0001EF, 0x81}, {0x0001EE, 0x89}}},
    {"FailedPickPushesNothing", 0, 0, 0, 0, 0x0002, 0x01F0, 0x00, 0x8186, {}},
    {"FailedBankPush", 1, 5, 1, 0, 0x0004, 0x01F0, 0x00, 0x8186, {{0x0001F0, 0x00}}},
    {"FailedReturnPush", 1, 5, 2, 0, 0x0004, 0x01EF, 0x00, 0x8186, {{0x0001F0, 0x00}, {0x0001EF, 0x81}}},
};

class RaceCallSite : public SiteTest, public ::testing::WithParamInterface<RaceCall> {};

// The pick must come before the call has any effect: its record shows S not yet lowered and the
// old instruction count.
TEST_P(RaceCallSite, PicksBeforeTheCall) {
  const RaceCall& c = GetParam();
  at(0x00, 0x8186, M0X0);
  core()->a = 0x0002;  // the game's (($1F06 & 3) XOR 3) + 1
  edition_hooks_double().pick_result = c.pick_result;
  edition_hooks_double().pick_song = c.song;
  if (c.stop_write) stop_at_write(c.stop_write);
  const uint64_t before = core()->instructions;

  EXPECT_EQ(rom_wide_dispatch(core()), c.result);
  const EditionHooksDouble& d = edition_hooks_double();
  ASSERT_EQ(d.count, 1u);
  EXPECT_EQ(d.calls[0].hook, kHookMusicPick);
  EXPECT_EQ(d.calls[0].s, 0x01F0);  // before any push
  EXPECT_EQ(d.calls[0].instructions, before);
  EXPECT_EQ(core()->a, c.a_after);
  EXPECT_EQ(core()->s, c.s_after);
  EXPECT_EQ(core()->pb, c.pb_after);
  EXPECT_EQ(core()->pc, c.pc_after);
  EXPECT_EQ(core()->instructions, before + (c.result ? 1 : 0));
  EXPECT_EQ(take_writes(), c.writes);
  // After a failed pick the song byte must read 0, not the row's song.
  EXPECT_EQ(edition(kNativeRaceSong), c.pick_result ? c.song : 0);
  // A failed pick is recorded under the music code's own location, not under PB:PC as an unknown
  // key is.
  if (!c.pick_result) {
    CoreFailureRecord f;
    core_get_failure(core(), &f);
    EXPECT_STREQ(f.reason, kPickFailure);
    EXPECT_STREQ(f.location, "STATIC-MUSIC");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RaceCallSite, ::testing::ValuesIn(kRaceCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// 00:81A0 STA $2140 and 00:81B3 STA $2141 under M1X0.
struct PortStore {
  const char* name;
  uint16_t pc;
  uint8_t song;            // native race song byte
  uint8_t time_trial;
  uint16_t players;        // the word $1F04
  uint16_t a;
  // Non-zero refuses the single port write.
  int stop;
  int result;
  uint16_t a_after;
  std::vector<BusWrite> writes;
};

// Only A's low byte is replaced: song 4 turns 1207 into 1204. The value 0100 in the player word
// shows that both of its bytes are tested, since the low byte alone would look like one player. In
// the failing rows A keeps the replacement although the store did not complete, so 330D ends as
// 3300.
const PortStore kPortStores[] = {
    {"NativeSongReplacesTheCommand", 0x81A0, 4, 0, 0, 0x1207, 0, 1, 0x1204, {{0x002140, 0x04}}},
    {"NoNativeSongKeepsTheCommand", 0x81A0, 0, 1, 0, 0x1207, 0, 1, 0x1207, {{0x002140, 0x07}}},
    {"FailedPort0StoreKeepsTheSongInA", 0x81A0, 5, 0, 0, 0x1207, 1, 0, 0x1205, {{0x002140, 0x05}}},
    {"TimeTrialSendsZero", 0x81B3, 0, 1, 0x0001, 0x000D, 0, 1, 0x0000, {{0x002141, 0x00}}},
    {"TwoPlayersSendTheCommand", 0x81B3, 0, 0, 0x0001, 0x000D, 0, 1, 0x000D, {{0x002141, 0x0D}}},
    {"OnePlayerSendsZero", 0x81B3, 0, 0, 0x0000, 0x000D, 0, 1, 0x0000, {{0x002141, 0x00}}},
    {"HighBytePlayersSendTheCommand", 0x81B3, 0, 0, 0x0100, 0x000D, 0, 1, 0x000D, {{0x002141, 0x0D}}},
    {"FailedPort1Store", 0x81B3, 0, 1, 0x0001, 0x330D, 1, 0, 0x3300, {{0x002141, 0x00}}},
};

class PortStoreSite : public SiteTest, public ::testing::WithParamInterface<PortStore> {};

TEST_P(PortStoreSite, WritesTheEditionsValue) {
  const PortStore& c = GetParam();
  at(0x00, c.pc, M1X0);
  core()->a = c.a;
  // N and V are set because a real load of 04 or 00 would clear N; P must come out unchanged even
  // where A is replaced.
  core()->p |= N | V;  // the flags stay as they are
  edition(kNativeRaceSong) = c.song;
  edition(kTimeTrialActive) = c.time_trial;
  set_wram_word(0x1F04, c.players);
  if (c.stop) stop_at_write(1);
  const uint64_t before = core()->instructions;
  const uint8_t p = core()->p;

  EXPECT_EQ(rom_wide_dispatch(core()), c.result);
  EXPECT_EQ(core()->a, c.a_after);
  EXPECT_EQ(core()->p, p);
  // The three-byte store moves PC on only when it succeeds.
  EXPECT_EQ(core()->pc, c.result ? uint16_t(c.pc + 3) : c.pc);
  EXPECT_EQ(core()->instructions, before + (c.result ? 1 : 0));
  EXPECT_EQ(take_writes(), c.writes);
  // Both port sites only read state; neither calls a hook.
  EXPECT_EQ(edition_hooks_double().count, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortStoreSite, ::testing::ValuesIn(kPortStores),
                         [](const auto& info) { return std::string(info.param.name); });

// 00:A569 LDA #$0013 with the race-reset hooks.
struct RaceReset {
  const char* name;
  uint8_t time_trial;
  // Counts bytes, not words: 1 is the low byte of 1F00 and 3 the low byte of 1F02.
  size_t stop_write;
  std::vector<BusWrite> writes;
  uint16_t word_1f00;
  uint16_t word_1f02;
  // Success is the default, so only the refused rows state a result.
  int result = 1;
};

// A refused byte has already reached RAM when the stop takes effect. With stop 1 the word 1F00
// goes from 0004 to 0013 while 1F02 keeps 0001; with stop 3 the word 1F02 has become 0000 as well.
// The case still fails, so the slots can be partly written when it returns 0.
const RaceReset kRaceResets[] = {
    {"CareerLeavesTheSlots", 0, 0, {}, 0x0004, 0x0001},
    {"TimeTrialSeatsSlot13AndSlot0", 1, 0, {{0x001F00, 0x13}, {0x001F01, 0x00}, {0x001F02, 0x00}, {0x001F03, 0x00}},
     0x0013, 0x0000},
    // A stop asked on a slot write ends the case there: no further write, no LDA, nothing counted.
    {"RefusedFirstSlotWriteEndsTheCase", 1, 1, {{0x001F00, 0x13}}, 0x0013, 0x0001, 0},
    {"RefusedSecondSlotWriteEndsTheCase", 1, 3, {{0x001F00, 0x13}, {0x001F01, 0x00}, {0x001F02, 0x00}}, 0x0013,
     0x0000, 0},
};

class RaceResetSite : public SiteTest, public ::testing::WithParamInterface<RaceReset> {};

// Both hooks run in every row, with or without a time trial and before a slot write can fail.
TEST_P(RaceResetSite, HooksThenSlotsThenTheLoad) {
  const RaceReset& c = GetParam();
  at(0x00, 0xA569, M0X0);
  core()->a = 0xFFFF;
  // N and Z are set so that the load of 0013 must clear both; in a refused row they and A = FFFF
  // show that the load never ran.
  core()->p |= N | Z;
  edition(kTimeTrialActive) = c.time_trial;
  set_wram_word(0x1F00, 0x0004);
  set_wram_word(0x1F02, 0x0001);
  if (c.stop_write) stop_at_write(c.stop_write);
  const uint64_t before = core()->instructions;

  EXPECT_EQ(rom_wide_dispatch(core()), c.result);
  const EditionHooksDouble& d = edition_hooks_double();
  ASSERT_EQ(d.count, 2u);
  EXPECT_EQ(d.calls[0].hook, kHookStandingsReset);
  EXPECT_EQ(d.calls[1].hook, kHookRetrySave);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(d.calls[i].word_1f00, 0x0004) << "the slots are written after the hooks";
    EXPECT_EQ(d.calls[i].a, 0xFFFF) << "the load comes last";
  }
  EXPECT_EQ(take_writes(), c.writes);
  EXPECT_EQ(wram_word(0x1F00), c.word_1f00);
  EXPECT_EQ(wram_word(0x1F02), c.word_1f02);
  if (c.result) {
    EXPECT_EQ(core()->a, 0x0013);
    EXPECT_EQ(core()->p & (N | Z), 0);
    EXPECT_EQ(core()->pc, 0xA56C);
    EXPECT_EQ(core()->instructions, before + 1);
  } else {
    EXPECT_EQ(core()->a, 0xFFFF);
    EXPECT_EQ(core()->p & (N | Z), N | Z);
    EXPECT_EQ(core()->pc, 0xA569);
    EXPECT_EQ(core()->instructions, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RaceResetSite, ::testing::ValuesIn(kRaceResets),
                         [](const auto& info) { return std::string(info.param.name); });

// 00:ACF6 ADC #$0080, passed over in a time trial for every record but the player's.
struct ListAdc {
  const char* name;
  uint8_t time_trial;
  uint16_t x;
  uint16_t player;  // the word $0204
  uint16_t a;
  // Only N, V, Z and C; the other bits of P stay as the context set them.
  uint8_t p;
  uint16_t a_after;
  uint8_t p_after;
  uint16_t pc_after;
};

// FF80 + 0080 + carry 1 is 10001, so A becomes 0001 with the carry set. A record that is passed
// over goes to AC62 with A and flags untouched: adding to 7FF0 would have given 8070 and set N. X
// = 0112 against 0012 shows that the whole word is compared.
const ListAdc kListAdcs[] = {
    {"CareerAddsWhateverX", 0, 0x0024, 0x0012, 0x1000, 0, 0x1080, 0, 0xACF9},
    {"TimeTrialPlayersRecordAdds", 1, 0x0012, 0x0012, 0x1000, 0, 0x1080, 0, 0xACF9},
    {"AddsTheCarry", 0, 0x0000, 0x0000, 0xFF80, C, 0x0001, C, 0xACF9},
    {"TimeTrialOtherRecordIsPassedOver", 1, 0x0024, 0x0012, 0x1000, C | Z, 0x1000, C | Z, 0xAC62},
    {"HighByteAloneDiffers", 1, 0x0112, 0x0012, 0x7FF0, V, 0x7FF0, V, 0xAC62},
};

class ListAdcSite : public SiteTest, public ::testing::WithParamInterface<ListAdc> {};

TEST_P(ListAdcSite, AddsOrPassesOver) {
  const ListAdc& c = GetParam();
  at(0x00, 0xACF6, M0X0);
  core()->x = c.x;
  core()->a = c.a;
  // 3C keeps the mode, decimal and interrupt bits and lets the row set the other four; C3 below is
  // the matching mask.
  core()->p = uint8_t((core()->p & 0x3C) | c.p);
  edition(kTimeTrialActive) = c.time_trial;
  set_wram_word(0x0204, c.player);
  const uint64_t before = core()->instructions;
  const uint64_t reads = core()->bus_read_count;

  EXPECT_EQ(rom_wide_dispatch(core()), 1);
  EXPECT_EQ(core()->a, c.a_after);
  EXPECT_EQ(core()->p & 0xC3, c.p_after);
  EXPECT_EQ(core()->pc, c.pc_after);
  // Passing a record over still counts as one instruction.
  EXPECT_EQ(core()->instructions, before + 1);
  EXPECT_EQ(core()->bus_read_count, reads) << "the word at $0204 is read directly";
  EXPECT_TRUE(take_writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ListAdcSite, ::testing::ValuesIn(kListAdcs),
                         [](const auto& info) { return std::string(info.param.name); });

// 00:BF40 STA $1E56, then the lap count to the time trial.
struct LapStore {
  const char* name;
  uint8_t time_trial;
  // The store goes to this bank, while the lap word is read back from work RAM in each row that
  // succeeds.
  uint8_t db;
  uint16_t a;
  int stop;
  int result;
};

// The site checks neither the time trial nor the range: 0009 is handed on as it is, and the call
// is made without a time trial too. With DB 7E the write goes to 7E:1E56, which is the same work
// RAM as 00:1E56.
const LapStore kLapStores[] = {
    {"TimeTrialLaps", 1, 0x00, 0x0005, 0, 1},
    {"CalledWithoutATimeTrial", 0, 0x00, 0x0003, 0, 1},
    {"OutOfRangeValueIsHandedOver", 1, 0x7E, 0x0009, 0, 1},
    {"FailedStoreCallsNothing", 1, 0x00, 0x0005, 1, 0},
};

class LapStoreSite : public SiteTest, public ::testing::WithParamInterface<LapStore> {};

TEST_P(LapStoreSite, StoresThenHandsOver) {
  const LapStore& c = GetParam();
  at(0x00, 0xBF40, M0X0);
  core()->db = c.db;
  core()->a = c.a;
  edition(kTimeTrialActive) = c.time_trial;
  // A value no row stores, so the read-back can only match if the store took place.
  set_wram_word(0x1E56, 0xEEEE);
  if (c.stop) stop_at_write(1);
  const uint64_t before = core()->instructions;

  EXPECT_EQ(rom_wide_dispatch(core()), c.result);
  const uint32_t bank = uint32_t(c.db) << 16;
  const std::vector<BusWrite> stored = {{bank | 0x1E56, uint8_t(c.a)}, {bank | 0x1E57, uint8_t(c.a >> 8)}};
  // The refused low byte ends the store, so the high byte is never attempted.
  const std::vector<BusWrite> failed = {{bank | 0x1E56, uint8_t(c.a)}};
  EXPECT_EQ(take_writes(), c.result ? stored : failed);
  const EditionHooksDouble& d = edition_hooks_double();
  // The hook's record fixes its place in the order: the lap word is already stored, but PC and the
  // instruction count are still those of the store.
  if (c.result) {
    ASSERT_EQ(d.count, 1u);
    EXPECT_EQ(d.calls[0].hook, kHookSetLaps);
    EXPECT_EQ(d.calls[0].value, c.a);
    EXPECT_EQ(d.calls[0].word_1e56, c.a) << "the store comes first";
    EXPECT_EQ(d.calls[0].pc, 0xBF40) << "the call comes before the instruction retires";
    EXPECT_EQ(d.calls[0].instructions, before);
    EXPECT_EQ(wram_word(0x1E56), c.a);
    EXPECT_EQ(core()->pc, 0xBF43);
    EXPECT_EQ(core()->instructions, before + 1);
  } else {
    EXPECT_EQ(d.count, 0u);
    EXPECT_EQ(core()->pc, 0xBF40);
    EXPECT_EQ(core()->instructions, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LapStoreSite, ::testing::ValuesIn(kLapStores),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
