// The translation rules of the re-entry surface on the rule cartridge: each worked example run
// through reentry_dispatch and through cpu_step (bus accesses in order, registers, flags, next
// PC, the counter, refused accesses); the flow between windows, the wait loop and the routing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "case_list.h"
#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"
#include "testing/audio_double.h"
#include "testing/test_core.h"

namespace {

// The three texts tell which layer turned a key down: this one comes from calling the re-entry
// router or shard directly, the two below from cpu_step after it has passed the key on.
constexpr char kReentryText[] = "Unknown Version 22 post-WRAM ROM re-entry context in shard.";
constexpr char kRomWideText[] = "Unknown Version 22 ROM-wide fixed W65C816 context in generated shard.";
constexpr char kOutsideText[] = "Address is outside the Version 22 ROM-wide generated static dispatch surface.";
constexpr uint8_t C = kFlagC, Z = kFlagZ, N = kFlagN, V = kFlagV, D = kFlagD;

// A bus access as the event hook reports it; writes carry their byte.
struct Access {
  bool write;
  uint32_t address;
  // Stays 0 for a read, so the defaulted comparison checks a read's address only; the byte it
  // brought in shows up in the registers instead.
  uint8_t data;
  bool operator==(const Access&) const = default;
};
Access R(uint32_t address) { return {false, address, 0}; }
Access W(uint32_t address, uint8_t data) { return {true, address, data}; }

// GoogleTest finds this by argument lookup and uses it when two access lists differ. For a read
// the format has no second conversion, and the extra argument is ignored.
void PrintTo(const Access& a, std::ostream* os) {
  char text[32];
  std::snprintf(text, sizeof text, a.write ? "W %06X=%02X" : "R %06X", a.address, a.data);
  *os << text;
}

enum Route { Dispatch, Step };

// PB:PC and the native context of the key; A, X, Y and D 0, S $1FF0, DB $7E.
void prepare(StaticCore* c, ContextKey key) {
  // Bits 25-27 of a key hold the context: bit 0 is X, bit 1 is M, bit 2 is emulation. $0400EA49
  // gives 2, so P becomes $20 (M1X0); $0600D80B gives 3, so P becomes $30. The emulation bit is
  // not carried over because E is always cleared here, so only native keys fit.
  const uint32_t ctx = (key >> 25) & 7;
  c->e = 0;
  // A plain assignment, so C, Z, N, V and D all start clear. Rows depend on this: an ADC starts
  // without a carry, and a row that needs a flag must set it itself.
  c->p = uint8_t(((ctx & 2) ? 0x20 : 0) | ((ctx & 1) ? 0x10 : 0));
  c->pb = uint8_t(key >> 16);
  c->pc = uint16_t(key);
  c->a = c->x = c->y = 0;
  c->s = 0x1FF0;
  c->d = 0;
  c->db = 0x7E;
}

// Holds one core per test and watches its bus through the hook. The hook and the tests share two
// members: accesses, which grows over the whole test and is not cleared between steps, and
// refuse_at, which picks the access to stop.
class RuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the core
    // without checking it again.
    ASSERT_NE(core_.get(), nullptr) << core_.message();
    // The hook is a static function, so the fixture travels as the user pointer. It must be
    // installed before the first step, or the early accesses would be missing from the list.
    core_set_event_hook(core(), &RuleTest::hook, this, kEventMaskBus);
  }

  StaticCore* core() { return core_.get(); }

  // Overwrites the registers and P, so it has to come before any register set-up of the test. It
  // leaves work RAM, the access list and refuse_at as they are.
  void at(ContextKey key) { prepare(core(), key); }

  // One step through the route; the event hook's stop request is cleared first.
  int step(Route route) {
    core()->stop_requested = 0;
    return route == Dispatch ? reentry_dispatch(core()) : cpu_step(core());
  }

  // Indexes the array directly, so the hook sees nothing. Offsets from $10000 up are bank $7F:
  // wram[0x10400] is the byte that the bus reports as 7F:0400.
  uint8_t& wram(uint32_t address) { return core()->wram[address]; }
  uint16_t wram16(uint32_t address) { return uint16_t(wram(address) | wram(address + 1) << 8); }
  void set16(uint32_t address, uint16_t v) {
    wram(address) = uint8_t(v);
    wram(address + 1) = uint8_t(v >> 8);
  }

  // Gives an empty string when no failure is recorded, which is how a test tells a stop request
  // from a real failure.
  std::string failure() {
    CoreFailureRecord f;
    core_get_failure(core(), &f);
    return f.present ? std::string(f.reason) + " at " + f.location : std::string();
  }

  static int hook(void* user, const CoreEvent* event) {
    auto* self = static_cast<RuleTest*>(user);
    if (event->type != kEventBusRead && event->type != kEventBusWrite) return 0;
    const bool write = event->type == kEventBusWrite;
    self->accesses.push_back({write, event->value, write ? uint8_t(event->data) : uint8_t(0)});
    // The access is stored before the count is compared, so a refused access is still the last
    // entry of the list. The size is at least 1 here, so a refuse_at of 0 never matches.
    return int(self->accesses.size()) == self->refuse_at ? 1 : 0;
  }

  // Declared before core_ so that it is constructed first and destroyed last.
  FreshAudioDouble fresh_;
  TestCore core_;

 public:
  std::vector<Access> accesses;
  int refuse_at = 0;  // the bus access, from 1, whose event asks for a stop
};

// One worked example: the state before, and what the step leaves. A row that expects 0 also
// expects PC, PB and the counter unchanged.
struct Rule {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  ContextKey key;
  // Runs after the registers have been prepared from the key, so it states only what differs from
  // that. May be null, as may check.
  std::function<void(StaticCore*)> setup;
  // The complete list in order. An empty list demands that the step makes no data access;
  // instruction bytes are not listed, as the rows with immediate operands show.
  std::vector<Access> bus;
  std::function<void(const StaticCore*)> check;
  // Not looked at when result is 0, since PC must then still be the key's own address.
  uint16_t next_pc = 0;
  int refuse_at = 0;
  int result = 1;
};

const Rule kRules[] = {
    // Operands: the indexed sums.
    {"LongIndexAtE5B7CarriesIntoTheBank", 0x0000E5B7,
     [](StaticCore* c) {
       // The expected address puts the operand at $7E6400: adding $A000 gives $7F0400, so the
       // carry moves into the bank byte. That word is at offset $10400 of the array.
       c->x = 0xA000;
       c->wram[0x10400] = 0x34;
       c->wram[0x10401] = 0x92;
     },
     {R(0x7F0400), R(0x7F0401)},
     [](const StaticCore* c) {
       EXPECT_EQ(c->a, 0x9234);
       EXPECT_EQ(c->p & (N | Z), N);
     },
     0xE5BB},
    {"LongIndexAtE287CarriesIntoTheBank", 0x0000E287, [](StaticCore* c) { c->x = 0xA000; },
     {R(0x7F0400), R(0x7F0401)}, nullptr, 0xE28B},
    {"AbsYAtE81EWrapsInsideTheDataBank", 0x0000E81E, [](StaticCore* c) { c->y = 0x2000; },
     {R(0x7E0882), R(0x7E0883)}, nullptr, 0xE821},
    {"AbsXAtDA53WrapsInsideTheDataBank", 0x0000DA53, [](StaticCore* c) { c->x = 0x2500; },
     {R(0x7E0080), R(0x7E0081)}, nullptr, 0xDA56},
    {"AbsXTakesTheDataBankWhenTheCaseRuns", 0x0000DA53,
     [](StaticCore* c) {
       // The operand is $DB80, so X = $0300 gives $DE80. In the row above, $2500 gives $10080,
       // whose carry is dropped, leaving 7E:0080. Changing DB after the set-up shows that the bank
       // is read from the register at run time and is not fixed at $7E.
       c->db = 0x06;
       c->x = 0x0300;
     },
     {R(0x06DE80), R(0x06DE81)}, nullptr, 0xDA56},
    {"LongPointerAtEAA5CarriesIntoTheBank", 0x0400EAA5,
     [](StaticCore* c) {
       // The pointer is $7EFFF0, low byte first. Adding Y = $0020 gives $7F0010, offset $10010 of
       // the array, so here the carry does reach the bank.
       c->wram[0x23] = 0xF0;
       c->wram[0x24] = 0xFF;
       c->wram[0x25] = 0x7E;
       c->y = 0x0020;
       c->a = 0x1234;
       c->wram[0x10010] = 0x80;
     },
     {R(0x000023), R(0x000024), R(0x000025), R(0x7F0010)},
     [](const StaticCore* c) {
       // With M set only the low byte is loaded: $12 stays, $80 replaces $34, and N comes from bit
       // 7 of the loaded byte.
       EXPECT_EQ(c->a, 0x1280);
       EXPECT_EQ(c->p & (N | Z), N);
     },
     0xEAA7},
    {"LongPointerFollowsD", 0x0400EAA5,
     [](StaticCore* c) { c->d = 0xFFF0; },
     {R(0x000013), R(0x000014), R(0x000015), R(0x000000)}, nullptr, 0xEAA7},
    {"RefusedPointerByteEndsTheCase", 0x0400EAA5, [](StaticCore* c) { c->a = 0x1234; },
     {R(0x000023), R(0x000024)}, [](const StaticCore* c) { EXPECT_EQ(c->a, 0x1234); }, 0, 2, 0},
    {"PageEndE3FELeavesPcInTheNextWindow", 0x0000E3FE,
     [](StaticCore* c) { c->x = 0xE37A; },
     {R(0x7E0002), R(0x7E0003)}, nullptr, 0xE401},
    {"PageEndE7FELeavesPcInTheNextWindow", 0x0000E7FE, [](StaticCore* c) { c->y = 0x0004; },
     {R(0x7E1D18), R(0x7E1D19)}, nullptr, 0xE801},

    // Loads of zero, 8-bit forms, transfers and XBA.
    {"LdaZeroAtE515SetsZAndClearsN", 0x0000E515,
     [](StaticCore* c) {
       // A starts nonzero and N starts set, so the row fails if either the load or the flag update
       // is left out.
       c->a = 0x8001;
       c->p |= N;
     },
     {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->a, 0x0000);
       EXPECT_EQ(c->p & (N | Z), Z);
     },
     0xE518},
    {"LdaZeroAtE51DChangesTheLowByteOnly", 0x0400E51D,
     [](StaticCore* c) {
       // The 8-bit load must keep $12 in the high byte, yet Z is set because the test looks at the
       // low byte alone.
       c->a = 0x1234;
       c->p |= N;
     },
     {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->a, 0x1200);
       EXPECT_EQ(c->p & (N | Z), Z);
     },
     0xE51F},
    {"LdxZeroAtD9C4SetsZAndClearsN", 0x0000D9C4,
     [](StaticCore* c) {
       c->x = 0x8000;
       c->p |= N;
     },
     {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->x, 0x0000);
       EXPECT_EQ(c->p & (N | Z), Z);
     },
     0xD9C7},
    {"TaxUnderM1X0CopiesAll16Bits", 0x0400EA49, [](StaticCore* c) { c->a = 0x1234; }, {},
     [](const StaticCore* c) {
       // The X flag, not M, sets the width of a transfer into X, so the hidden high byte of A is
       // copied even while the accumulator is 8 bits wide.
       EXPECT_EQ(c->x, 0x1234);
       EXPECT_EQ(c->p & (N | Z), 0);
     },
     0xEA4A},
    {"TaxUnderM1X0TakesNAndZFrom16Bits", 0x0400EA49, [](StaticCore* c) { c->a = 0x8000; }, {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->x, 0x8000);
       EXPECT_EQ(c->p & (N | Z), N);
     },
     0xEA4A},
    {"TxaUnderM1X0TakesTheLowByteOfX", 0x0400EA52,
     [](StaticCore* c) {
       // Here the destination is A, so M sets the width: $34 goes into the low byte and $AB stays.
       c->x = 0x1234;
       c->a = 0xABCD;
       c->p |= N | Z;
     },
     {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->a, 0xAB34);
       EXPECT_EQ(c->p & (N | Z), 0);
     },
     0xEA53},
    {"TxaUnderM1X0TakesNFromBit7", 0x0400EA52, [](StaticCore* c) { c->x = 0x0180; }, {},
     [](const StaticCore* c) { EXPECT_EQ(c->p & (N | Z), N); }, 0xEA53},
    {"XbaUnderM0X0TakesNAndZFromTheNewLowByte", 0x0000D9E4,
     [](StaticCore* c) {
       // $12FF becomes $FF12. N stays clear although bit 15 is now set, because the flags follow
       // the new low byte $12 even with a 16-bit accumulator.
       c->a = 0x12FF;
       c->p |= N | Z;
     },
     {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->a, 0xFF12);
       EXPECT_EQ(c->p & (N | Z), 0);
     },
     0xD9E5},
    {"XbaOf0080SetsZ", 0x0000D9E4, [](StaticCore* c) { c->a = 0x0080; }, {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->a, 0x8000);
       EXPECT_EQ(c->p & (N | Z), Z);
     },
     0xD9E5},
    {"XbaUnderM1X0SwapsBothBytes", 0x0400EA48, [](StaticCore* c) { c->a = 0x80FF; }, {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->a, 0xFF80);
       EXPECT_EQ(c->p & (N | Z), N);
     },
     0xEA49},

    // BIT, TSB, INC and DEC.
    {"BitImmediateChangesOnlyZ", 0x0000DBCD,
     [](StaticCore* c) {
       // A is 0, so Z must be set. N and V start set because the immediate form, unlike the memory
       // forms, must not load them from the operand.
       c->a = 0x0000;
       c->p |= N | V;
     },
     {},
     [](const StaticCore* c) { EXPECT_EQ(c->p & (N | V | Z), N | V | Z); }, 0xDBD0},
    {"BitImmediateClearsZOnACommonBit", 0x0000DBCD,
     [](StaticCore* c) {
       c->a = 0x4000;
       c->p |= Z;
     },
     {},
     [](const StaticCore* c) { EXPECT_EQ(c->p & (N | V | Z), 0); }, 0xDBD0},
    {"TsbTestsTheValueBeforeTheWrite", 0x0000DB50,
     [](StaticCore* c) {
       // The old word $0000 shares no bit with A = $0001, so Z is set although the word written is
       // $0001. The write-back goes high byte first.
       c->a = 0x0001;
       c->wram[0x1EF4] = 0x00;
       c->wram[0x1EF5] = 0x00;
     },
     {R(0x7E1EF4), R(0x7E1EF5), W(0x7E1EF5, 0x00), W(0x7E1EF4, 0x01)},
     [](const StaticCore* c) { EXPECT_EQ(c->p & Z, Z); }, 0xDB53},
    {"TsbKeepsNVAndC", 0x0000DB50,
     [](StaticCore* c) {
       c->a = 0x000F;
       c->wram[0x1EF4] = 0xF0;
       c->wram[0x1EF5] = 0x00;
       c->p |= N | V | C;
     },
     {R(0x7E1EF4), R(0x7E1EF5), W(0x7E1EF5, 0x00), W(0x7E1EF4, 0xFF)},
     [](const StaticCore* c) { EXPECT_EQ(c->p & (N | V | Z | C), N | V | Z | C); }, 0xDB53},
    {"TsbWhoseWriteIsRefusedHasSetZ", 0x0000DB50,
     [](StaticCore* c) {
       // Both words are $0100, so the test clears Z. The third access, the high-byte write, is
       // refused, and Z is still clear afterwards: the flag is settled before the writes.
       c->a = 0x0100;
       c->wram[0x1EF4] = 0x00;
       c->wram[0x1EF5] = 0x01;
       c->p |= Z;
     },
     {R(0x7E1EF4), R(0x7E1EF5), W(0x7E1EF5, 0x01)},
     [](const StaticCore* c) { EXPECT_EQ(c->p & Z, 0); }, 0, 3, 0},
    {"IncOfFFFFWritesHighByteFirstAndSetsZ", 0x0000E4C5,
     [](StaticCore* c) {
       c->wram[0x1BE6] = 0xFF;
       c->wram[0x1BE7] = 0xFF;
       c->p |= N;
     },
     {R(0x7E1BE6), R(0x7E1BE7), W(0x7E1BE7, 0x00), W(0x7E1BE6, 0x00)},
     [](const StaticCore* c) { EXPECT_EQ(c->p & (N | Z), Z); }, 0xE4C8},
    {"IncWhoseHighFirstWriteIsRefusedKeepsNAndZ", 0x0000E4C5,
     [](StaticCore* c) {
       // The opposite order to the TSB row: N keeps its old value after the refused write, so N
       // and Z may be set only once both bytes are written.
       c->wram[0x1BE6] = 0xFF;
       c->wram[0x1BE7] = 0xFF;
       c->p |= N;
     },
     {R(0x7E1BE6), R(0x7E1BE7), W(0x7E1BE7, 0x00)},
     [](const StaticCore* c) { EXPECT_EQ(c->p & (N | Z), N); }, 0, 3, 0},
    {"DecOfADirectPageWordInBank00", 0x0000D9F0,
     [](StaticCore* c) {
       // D + $1A gives $1F1A in bank 00, and DB = $7F must have no effect. The bus reports
       // 00:1F1A, while the byte lives at the same offset in work RAM.
       c->d = 0x1F00;
       c->db = 0x7F;
       c->wram[0x1F1A] = 0x01;
       c->wram[0x1F1B] = 0x00;
     },
     {R(0x001F1A), R(0x001F1B), W(0x001F1B, 0x00), W(0x001F1A, 0x00)},
     [](const StaticCore* c) { EXPECT_EQ(c->p & (N | Z), Z); }, 0xD9F2},

    // Arithmetic (never decimal) and INC A.
    {"Adc16SetsNAndVOnSignedOverflow", 0x0000D800, [](StaticCore* c) { c->a = 0x7FFF; }, {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->a, 0x8000);
       EXPECT_EQ(c->p & (N | V | Z | C), N | V);
     },
     0xD803},
    {"Adc16IgnoresTheDecimalFlag", 0x0000D800,
     [](StaticCore* c) {
       // $0009 + 1 must give the binary $000A; decimal mode would give $0010.
       c->a = 0x0009;
       c->p |= D;
     },
     {}, [](const StaticCore* c) { EXPECT_EQ(c->a, 0x000A); }, 0xD803},
    {"Adc8KeepsTheHighByte", 0x0400D814, [](StaticCore* c) { c->a = 0x12FF; }, {},
     [](const StaticCore* c) {
       // $FF + 1 carries into C and not into the high byte, which stays $12. Z is taken from the
       // 8-bit result.
       EXPECT_EQ(c->a, 0x1200);
       EXPECT_EQ(c->p & (N | V | Z | C), Z | C);
     },
     0xD816},
    {"Sbc16BorrowsBelowZero", 0x0000D803,
     [](StaticCore* c) {
       // Carry set means no borrow coming in, so this is exactly 0 - 1 = $FFFF. C ends clear to
       // report the borrow.
       c->a = 0x0000;
       c->p |= C;
     },
     {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->a, 0xFFFF);
       EXPECT_EQ(c->p & (N | V | Z | C), N);
     },
     0xD806},
    {"Sbc16IgnoresTheDecimalFlag", 0x0000D803,
     [](StaticCore* c) {
       c->a = 0x0000;
       c->p |= C | D;
     },
     {}, [](const StaticCore* c) { EXPECT_EQ(c->a, 0xFFFF); }, 0xD806},
    {"Cmp16KeepsV", 0x0000D806,
     [](StaticCore* c) {
       // V is set beforehand because a compare, unlike SBC, leaves it alone. C and Z start set so
       // that clearing them is visible.
       c->a = 0x0000;
       c->p |= V | C | Z;
     },
     {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->a, 0x0000);
       EXPECT_EQ(c->p & (N | V | Z | C), N | V);
     },
     0xD809},
    {"IncA8WrapsTheLowByteAndKeepsC", 0x0400D816,
     [](StaticCore* c) {
       c->a = 0x34FF;
       c->p |= C;
     },
     {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->a, 0x3400);
       EXPECT_EQ(c->p & (N | Z | C), Z | C);
     },
     0xD817},

    // Processor state.
    {"Rep20AtEA8EUnderM0X0", 0x0000EA8E,
     [](StaticCore* c) {
       c->x = 0x1234;
       c->y = 0xABCD;
     },
     {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->p & 0x30, 0);
       EXPECT_EQ(c->x, 0x1234);
       EXPECT_EQ(c->y, 0xABCD);
       // The key is built from the live P and PC, so this also checks which case the next step
       // will look up.
       EXPECT_EQ(cpu_context_key(c), 0x0000EA90u);
     },
     0xEA90},
    {"Rep20AtEA8EUnderM1X0", 0x0400EA8E,
     [](StaticCore* c) {
       c->x = 0x1234;
       c->p |= N | C;
     },
     {},
     [](const StaticCore* c) {
       // Compares the whole of P: only M may go, and N and C must survive.
       EXPECT_EQ(c->p, N | C);
       EXPECT_EQ(c->x, 0x1234);
       EXPECT_EQ(cpu_context_key(c), 0x0000EA90u);
     },
     0xEA90},
    {"Sep30DropsTheIndexHighBytes", 0x0000D809,
     [](StaticCore* c) {
       // Setting the X flag cuts both index registers to their low bytes for good. A keeps its
       // high byte $56, since M only hides it.
       c->x = 0x1234;
       c->y = 0xABCD;
       c->a = 0x5678;
     },
     {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->p & 0x30, 0x30);
       EXPECT_EQ(c->x, 0x0034);
       EXPECT_EQ(c->y, 0x00CD);
       EXPECT_EQ(c->a, 0x5678);
     },
     0xD80B},
    {"Rep30UnderM1X1KeepsTheZeroHighBytes", 0x0600D80B,
     [](StaticCore* c) {
       c->x = 0x0034;
       c->y = 0x00CD;
     },
     {},
     [](const StaticCore* c) {
       EXPECT_EQ(c->p & 0x30, 0);
       EXPECT_EQ(c->x, 0x0034);
       EXPECT_EQ(c->y, 0x00CD);
       EXPECT_EQ(cpu_context_key(c), 0x0000D80Du);
     },
     0xD80D},

    // Branches.
    {"BmiTakenSkipsTheOneByteIncA", 0x0000DB5A,
     [](StaticCore* c) {
       // The target $DB5D lies one byte past the fall-through address $DB5C. A must stay 5, as the
       // INC A between them is jumped over.
       c->p |= N;
       c->a = 0x0005;
     },
     {}, [](const StaticCore* c) { EXPECT_EQ(c->a, 0x0005); }, 0xDB5D},
    {"BmiNotTakenFallsThrough", 0x0000DB5A, nullptr, {}, nullptr, 0xDB5C},
    {"BneTakenAtEC17", 0x0000EC17, nullptr, {}, nullptr, 0xEC15},
    {"BneNotTakenAtEC17", 0x0000EC17, [](StaticCore* c) { c->p |= Z; }, {}, nullptr, 0xEC19},

    // Calls, returns and the stack.
    {"JsrAtDBFFPushesItsLastByte", 0x0000DBFF, nullptr, {W(0x001FF0, 0xDC), W(0x001FEF, 0x01)},
     [](const StaticCore* c) { EXPECT_EQ(c->s, 0x1FEE); }, 0xDDC0},
    {"JsrWhoseSecondPushIsRefused", 0x0000DBFF, nullptr, {W(0x001FF0, 0xDC), W(0x001FEF, 0x01)},
     [](const StaticCore* c) { EXPECT_EQ(c->s, 0x1FEF); }, 0, 2, 0},
    {"RtsAtDDE3ResumesAtDC02", 0x0000DDE3,
     [](StaticCore* c) {
       // The two bytes are what the JSR at $DBFF pushes: $DC01, the address of its last byte. RTS
       // adds 1 and goes on at $DC02, in the next page.
       c->s = 0x1FEE;
       c->wram[0x1FEF] = 0x01;
       c->wram[0x1FF0] = 0xDC;
     },
     {R(0x001FEF), R(0x001FF0)},
     [](const StaticCore* c) {
       EXPECT_EQ(c->s, 0x1FF0);
       EXPECT_EQ(c->pb, 0x00);
     },
     0xDC02},
    {"RtsPullingFFFFWrapsInTheBank", 0x0000D813,
     [](StaticCore* c) {
       // $FFFF + 1 wraps to $0000, and PB must not take the carry.
       c->s = 0x1FEE;
       c->wram[0x1FEF] = 0xFF;
       c->wram[0x1FF0] = 0xFF;
     },
     {R(0x001FEF), R(0x001FF0)}, [](const StaticCore* c) { EXPECT_EQ(c->pb, 0x00); }, 0x0000},
    {"PhaUnderM1PushesOneByte", 0x0400D984, [](StaticCore* c) { c->a = 0x12AB; }, {W(0x001FF0, 0xAB)},
     [](const StaticCore* c) { EXPECT_EQ(c->s, 0x1FEF); }, 0xD985},
    {"PlbOf80SetsN", 0x0400D985,
     [](StaticCore* c) {
       // Z starts set, so the row also shows that pulling a nonzero byte clears it.
       c->s = 0x1FEF;
       c->wram[0x1FF0] = 0x80;
       c->p |= Z;
     },
     {R(0x001FF0)},
     [](const StaticCore* c) {
       EXPECT_EQ(c->db, 0x80);
       EXPECT_EQ(c->p & (N | Z), N);
     },
     0xD986},
    {"PlbOf00SetsZ", 0x0400D985,
     [](StaticCore* c) {
       c->s = 0x1FEF;
       c->wram[0x1FF0] = 0x00;
     },
     {R(0x001FF0)},
     [](const StaticCore* c) {
       EXPECT_EQ(c->db, 0x00);
       EXPECT_EQ(c->p & (N | Z), Z);
     },
     0xD986},

    // The block move and a store into ROM.
    {"MvnWithAZeroMovesOneByteAndGoesOn", 0x0000D80D,
     [](StaticCore* c) {
       // A holds the byte count minus one, so 0 still moves one byte. A then wraps to $FFFF, which
       // ends the move, and DB is left at the destination bank $7F.
       c->a = 0x0000;
       c->x = 0x1000;
       c->y = 0x2000;
       c->wram[0x1000] = 0x5A;
     },
     {R(0x7E1000), W(0x7F2000, 0x5A)},
     [](const StaticCore* c) {
       EXPECT_EQ(c->a, 0xFFFF);
       EXPECT_EQ(c->x, 0x1001);
       EXPECT_EQ(c->y, 0x2001);
       EXPECT_EQ(c->db, 0x7F);
     },
     0xD810},
    {"MvnWithBytesLeftStaysOnItself", 0x0000D80D,
     [](StaticCore* c) {
       // Three bytes are due and each step moves one. PC stays on the instruction, so the next
       // step runs the same key again, and every byte counts as an instruction.
       c->a = 0x0002;
       c->x = 0x1000;
       c->y = 0x2000;
     },
     {R(0x7E1000), W(0x7F2000, 0x00)}, [](const StaticCore* c) { EXPECT_EQ(c->a, 0x0001); }, 0xD80D},
    {"MvnWhoseReadIsRefusedHasSetDB", 0x0000D80D,
     [](StaticCore* c) {
       // DB changes before the read, so a refused read leaves it at $7F, while A, X and Y still
       // describe the byte that was not moved.
       c->a = 0x0000;
       c->x = 0x1000;
       c->y = 0x2000;
     },
     {R(0x7E1000)},
     [](const StaticCore* c) {
       EXPECT_EQ(c->db, 0x7F);
       EXPECT_EQ(c->a, 0x0000);
       EXPECT_EQ(c->x, 0x1000);
       EXPECT_EQ(c->y, 0x2000);
     },
     0, 1, 0},
    {"Sta7FFFFailsOnItsHighByteInRom", 0x0000D810,
     [](StaticCore* c) {
       // The low byte goes to 00:7FFF and the high byte would go to 00:8000, which is ROM. The bus
       // itself fails this write, so refuse_at is 0 and a failure text is expected.
       c->db = 0x00;
       c->a = 0x1234;
     },
     {W(0x007FFF, 0x34)}, nullptr, 0, 0, 0},
};

void PrintTo(const Rule& r, std::ostream* os) { *os << r.name; }

// The parameter pairs a rule with a route, so each row runs twice on separate cores and both ways
// in must give the same result.
class RuleRow : public RuleTest, public ::testing::WithParamInterface<std::tuple<Rule, Route>> {};

TEST_P(RuleRow, PerformsTheRule) {
  const Rule& r = std::get<0>(GetParam());
  const Route route = std::get<1>(GetParam());
  at(r.key);
  if (r.setup) r.setup(core());
  refuse_at = r.refuse_at;
  // Taken after the set-up and just before the step, so the checks below measure this step alone.
  const uint64_t before = core()->instructions, reentry_steps = core()->surface_steps[kStepsReentry];

  EXPECT_EQ(step(route), r.result) << failure();
  EXPECT_EQ(accesses, r.bus);
  EXPECT_EQ(core()->pb, uint8_t(r.key >> 16));
  EXPECT_EQ(core()->pc, r.result ? r.next_pc : uint16_t(r.key));
  EXPECT_EQ(core()->instructions, before + (r.result ? 1 : 0));
  if (route == Step) {
    // Holds for failing rows too: this counter goes up for each step sent to the surface, whereas
    // instructions goes up only when the step completes.
    EXPECT_EQ(core()->surface_steps[kStepsReentry], reentry_steps + 1) << "the re-entry surface ran the key";
  }
  if (r.check) r.check(core());
  // Rows that fail without a refused access are left out, because a failure on the bus does leave
  // a text.
  if (r.result == 0 && r.refuse_at) {
    EXPECT_EQ(failure(), "") << "a stop request leaves no text";
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleRow, ::testing::Combine(::testing::ValuesIn(kRules), ::testing::Values(Dispatch, Step)),
                         [](const auto& info) {
                           // Each rule name occurs once per route, and GoogleTest needs distinct
                           // names, hence the suffix.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Dispatch ? "_Dispatch" : "_Step");
                         });

TEST_F(RuleTest, StoreIntoRomNamesTheAddress) {
  at(0x0000D810);
  core()->db = 0x00;
  ASSERT_EQ(step(Dispatch), 0);
  EXPECT_EQ(failure(), "Unsupported Version 03 bus write to 00:8000. at 00:D810");
}

// Several steps through cpu_step, each routed afresh from its key.
TEST_F(RuleTest, CallInOneWindowReturnsToTheNextWindow) {
  at(0x0000DBFF);
  // The first four steps call and return, and the fifth is the INX at $DC02, so $41 must end as
  // $42 with the stack pointer back where it began.
  core()->x = 0x0041;
  const uint16_t pcs[] = {0xDDC0, 0xDDC2, 0xDDE3, 0xDC02, 0xDC03};
  for (uint16_t pc : pcs) {
    ASSERT_EQ(step(Step), 1) << failure();
    EXPECT_EQ(core()->pc, pc);
  }
  EXPECT_EQ(core()->x, 0x0042) << "INX at 00:DC02 ran in the window 00:DC00";
  EXPECT_EQ(core()->s, 0x1FF0);
  EXPECT_EQ(core()->instructions, 5u);
  EXPECT_EQ(core()->surface_steps[kStepsReentry], 5u);
}

TEST_F(RuleTest, Sep30ThenRep30LeaveTheIndexHighBytesZero) {
  at(0x0000D809);
  core()->x = 0x1234;
  core()->y = 0xABCD;
  ASSERT_EQ(step(Step), 1);
  // The second step finds its case only if SEP has already changed the context: the key must now
  // carry M1X1, or the lookup at $D80B would use the wrong one.
  EXPECT_EQ(cpu_context_key(core()), 0x0600D80Bu);
  ASSERT_EQ(step(Step), 1) << failure();
  EXPECT_EQ(cpu_context_key(core()), 0x0000D80Du);
  EXPECT_EQ(core()->x, 0x0034);
  EXPECT_EQ(core()->y, 0x00CD);
}

// 00:EC0D on the ROM-wide surface, then the wait loop on the re-entry surface; the interrupt
// code's count of the word $0C is the test's, once after every BNE.
struct Wait {
  const char* name;
  uint16_t a;
  // The number of times the branch goes back, which equals the number of increments the test must
  // supply.
  int increments;
  int steps;
};

// One pass is seven instructions, from $EC0D to $EC19. Each increment adds the load at $EC15 and
// the BNE at $EC17 once more, so three give 7 + 2 * 3 = 13. Three increments bring the word to
// zero, so it starts at $FFFD for A = $0002.
const Wait kWaits[] = {{"AllOnesEndsAfterOnePass", 0xFFFF, 0, 7}, {"TwoEndsAfterThreeIncrements", 0x0002, 3, 13}};

class WaitLoop : public RuleTest, public ::testing::WithParamInterface<Wait> {};

TEST_P(WaitLoop, RunsUntilTheWordReadsZero) {
  const Wait& w = GetParam();
  at(0x0000EC0D);
  core()->a = w.a;
  core()->s = 0x1FEE;
  // The return address for the loop's final RTS: S = $1FEE pulls from $1FEF, and $8123 + 1 gives
  // the $8124 that ends the while below.
  set16(0x1FEF, 0x8123);
  int steps = 0, increments = 0;
  // The limit of 40 keeps a loop that never sees zero from hanging the test; the PC check then
  // reports it.
  while (core()->pc != 0x8124 && steps < 40) {
    const uint16_t pc = core()->pc;
    ASSERT_EQ(step(Step), 1) << failure();
    ++steps;
    // Only a BNE that was taken lands on $EC15 from $EC17, so the word changes just before it is
    // read again.
    if (pc == 0xEC17 && core()->pc == 0xEC15) {
      set16(0x000C, uint16_t(wram16(0x000C) + 1));
      ++increments;
    }
  }
  EXPECT_EQ(core()->pc, 0x8124);
  EXPECT_EQ(steps, w.steps);
  EXPECT_EQ(increments, w.increments);
  EXPECT_EQ(core()->a, 0x0000);
  EXPECT_EQ(core()->p & Z, Z);
  EXPECT_EQ(core()->instructions, uint64_t(w.steps));
  EXPECT_EQ(core()->surface_steps[kStepsRomWide], 1u) << "00:EC0D is a key of the ROM-wide surface only";
  EXPECT_EQ(core()->surface_steps[kStepsReentry], uint64_t(w.steps - 1));
}

INSTANTIATE_TEST_SUITE_P(Passes, WaitLoop, ::testing::ValuesIn(kWaits),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys that the re-entry shards do not hold: the membership test answers 0, cpu_step passes
// them to the ROM-wide router, and reentry_dispatch meets the shard's own default.
struct Unknown {
  const char* name;
  ContextKey key;
  // Expected from cpu_step only; the direct route expects the re-entry text for every row.
  const char* step_text;
};

// The step text goes by page: the two addresses on 00:DC00 give the outside text, while those on
// 00:E400 and 00:EC00 reach a ROM-wide shard that does not hold the key.
const Unknown kUnknown[] = {
    {"FirstE400KeyUnderM1X0", 0x0400E401, kRomWideText},
    {"M1X0OnlyKeyUnderM0X0", 0x0000E51D, kRomWideText},
    {"OperandBytesOfTheJsrAtDBFF", 0x0000DC00, kOutsideText},
    {"SecondOperandByteOfTheJsr", 0x0000DC01, kOutsideText},
    {"M0X0KeyUnderM1X1", 0x0600E515, kRomWideText},
    {"OperandByteOfTheLongLoad", 0x0000E5B8, kRomWideText},
    {"RomWideOnlyKeyEC0DUnderM1X0", 0x0400EC0D, kRomWideText},
    {"WaitLoopUnderM1X0", 0x0400EC0E, kRomWideText},
};

class UnknownKey : public ::testing::Test, public ::testing::WithParamInterface<Unknown> {};

TEST_P(UnknownKey, FailsWithoutChangingPcOrTheCounter) {
  const Unknown& u = GetParam();
  EXPECT_EQ(reentry_has_context(u.key), 0);
  char location[16];
  std::snprintf(location, sizeof location, "00:%04X", uint16_t(u.key));
  // Both routes must turn the key down, but each needs its own core, because a failure recorded by
  // the first would still be there for the second.
  for (Route route : {Step, Dispatch}) {
    FreshAudioDouble reset;
    TestCore fresh;  // a core that has not failed yet
    StaticCore* c = fresh.get();
    ASSERT_NE(c, nullptr) << fresh.message();
    prepare(c, u.key);
    const uint64_t before = c->instructions;
    EXPECT_EQ(route == Step ? cpu_step(c) : reentry_dispatch(c), 0);
    CoreFailureRecord f;
    core_get_failure(c, &f);
    EXPECT_STREQ(f.reason, route == Step ? u.step_text : kReentryText);
    EXPECT_STREQ(f.location, location);
    // Comparing the whole key covers PB, PC and the context bits at once.
    EXPECT_EQ(cpu_context_key(c), u.key);
    EXPECT_EQ(c->instructions, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, UnknownKey, ::testing::ValuesIn(kUnknown),
                         [](const auto& info) { return std::string(info.param.name); });

// The six pages' membership tests answer 1 for exactly the generated re-entry keys, in every
// context including emulation mode, and 0 with any bit above bit 27 set.
TEST(RuleMembership, TheTestsHoldExactlyTheGeneratedKeys) {
  std::set<ContextKey> reentry;
  // The case list also names other surfaces, so it is filtered first. The set drops duplicates,
  // and the fixed count of 55 stops an empty or changed list from passing unnoticed.
  for (unsigned i = 0; i < kGeneratedCaseCount; ++i)
    if (std::string(kGeneratedCases[i].surface) == "reentry_00") reentry.insert(kGeneratedCases[i].key);
  ASSERT_EQ(reentry.size(), 55u);
  int members = 0;
  // $D800 to $EFFF is $1800 addresses, six pages of $400 each. Every address is tried, so operand
  // bytes inside instructions are covered as well.
  for (uint32_t pc = 0xD800; pc <= 0xEFFF; ++pc)
    for (uint32_t ctx : {0u, 1u, 2u, 3u, 7u}) {
      const ContextKey key = ctx << 25 | pc;
      const int held = reentry.count(key) ? 1 : 0;
      ASSERT_EQ(reentry_has_context(key), held) << std::hex << key;
      // Bit 28 lies just above the context field. A test that masked it away would accept a key
      // that names no real context.
      ASSERT_EQ(reentry_has_context(key | 0x10000000u), 0) << std::hex << key;
      members += held;
    }
  // The loop counts only the keys it visits, so reaching 55 also proves that no generated key lies
  // outside these pages and contexts.
  EXPECT_EQ(members, 55);
  // A page's own test answers 0 for the keys of every other page.
  for (ContextKey key : reentry) {
    // Clearing the low ten bits gives the start of the page: $E51D becomes $E400.
    const uint16_t page = uint16_t(key) & 0xFC00;
    EXPECT_EQ(reentry_has_context_00_D800(key), page == 0xD800 ? 1 : 0);
    EXPECT_EQ(reentry_has_context_00_DC00(key), page == 0xDC00 ? 1 : 0);
    EXPECT_EQ(reentry_has_context_00_E000(key), page == 0xE000 ? 1 : 0);
    EXPECT_EQ(reentry_has_context_00_E400(key), page == 0xE400 ? 1 : 0);
    EXPECT_EQ(reentry_has_context_00_E800(key), page == 0xE800 ? 1 : 0);
    EXPECT_EQ(reentry_has_context_00_EC00(key), page == 0xEC00 ? 1 : 0);
  }
}

// Two shards and the router are called without a core; each must return before touching it.
TEST(RuleMembership, ANullCoreGivesZero) {
  EXPECT_EQ(reentry_shard_00_D800(nullptr), 0);
  EXPECT_EQ(reentry_shard_00_EC00(nullptr), 0);
  EXPECT_EQ(reentry_dispatch(nullptr), 0);
}

}  // namespace
