/*
 * Drives the CPU helpers directly on a core record: arithmetic and compares, flag updates, context
 * keys and assertions, and stack pushes and pulls. A case loads the registers it depends on, calls
 * the routine, then compares registers, flags, work RAM or the recorded failure with its expected
 * values. The parameterized suites derive from CpuTest and take their rows from the constant
 * tables, so each row runs as a separate test with its own core. The stack tests reach memory
 * through the bus, which lets a hook stop or fail an access halfway, and one randomized test holds
 * the inline stack paths to the routed ones byte for byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "edition/edition_state.h"
#include "core_hook_log.h"
#include "testing/audio_double.h"
#include "testing/test_core.h"

namespace {

class CpuTest : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so the tests can use core() without
  // checking it for null.
  void SetUp() override { ASSERT_NE(core_.get(), nullptr) << core_.message(); }
  StaticCore* core() { return core_.get(); }
  uint8_t wram(uint32_t offset) const { return core_->wram[offset]; }
  FreshAudioDouble fresh_;  // before the core: its creation is recorded on a clean double
  TestCore core_;
};

enum Op { Adc16, Adc8, Sbc16, Sbc8, Cmp16, Cmp8 };

// `a` and `a_after` are 16 bits wide even for the 8-bit operations, so a row also shows what
// happens to the high byte. `p_after` is compared as a whole, so a flag that should have been left
// alone is checked as strictly as one that should change.
struct ArithCase {
  const char* name;
  Op op;
  uint16_t a;
  uint8_t p;
  uint16_t operand;  // right-hand side of a compare, whose left side is `a`
  // Equals `a` in the compare rows, because a compare must not write the accumulator.
  uint16_t a_after;
  uint8_t p_after;
};

constexpr uint8_t C = kFlagC, Z = kFlagZ, I = kFlagI, D = kFlagD, X = kFlagX, M = kFlagM, V = kFlagV, N = kFlagN;

// In a subtraction, carry set means no borrow. Sbc8BorrowIn starts with carry clear, so 0x50 -
// 0x10 - 1 = 0x3F, and C is set afterwards because nothing was borrowed out. With D set the
// arithmetic stays binary: 0x09 + 0x01 gives 0x0A, not 0x10. Cmp8Greater gets N from the
// difference 0x90 - 0x10 = 0x80, while its V is simply the one it came in with.
const ArithCase kArithCases[] = {
    // Add with carry.
    {"Adc16SignedOverflow", Adc16, 0x7FFF, 0, 0x0001, 0x8000, V | N},
    {"Adc16CarryOutToZero", Adc16, 0xFFFF, C, 0x0000, 0x0000, C | Z},
    {"Adc16Plain", Adc16, 0x1234, C, 0x1111, 0x2346, 0},
    {"Adc16NegativeOverflow", Adc16, 0x8000, 0, 0x8000, 0x0000, C | V | Z},
    {"Adc16ClearsStaleFlags", Adc16, 0x0001, N | V | Z, 0x0001, 0x0002, 0},
    {"Adc8KeepsHighByte", Adc8, 0x12FF, 0, 0x01, 0x1200, C | Z},
    {"Adc8SignedOverflow", Adc8, 0xAB7F, 0, 0x01, 0xAB80, V | N},
    {"Adc8IgnoresDecimalMode", Adc8, 0x0009, D, 0x01, 0x000A, D},
    {"Adc8KeepsModeBits", Adc8, 0x0010, M | X | I | C, 0x20, 0x0031, M | X | I},
    // Subtract with borrow.
    {"Sbc16BorrowToAllOnes", Sbc16, 0x0000, 0, 0x0000, 0xFFFF, N},
    {"Sbc16NoBorrow", Sbc16, 0x5000, C, 0x1000, 0x4000, C},
    {"Sbc16EqualGivesZero", Sbc16, 0x1234, C, 0x1234, 0x0000, C | Z},
    {"Sbc16SignedOverflow", Sbc16, 0x8000, C, 0x0001, 0x7FFF, C | V},
    {"Sbc16OverflowNegative", Sbc16, 0x7FFF, C, 0xFFFF, 0x8000, V | N},
    {"Sbc8KeepsHighByte", Sbc8, 0x3400, C, 0x01, 0x34FF, N},
    {"Sbc8BorrowIn", Sbc8, 0x0050, 0, 0x10, 0x003F, C},
    {"Sbc8SignedOverflow", Sbc8, 0x0080, C, 0x01, 0x007F, C | V},
    {"Sbc8IgnoresDecimalMode", Sbc8, 0x0010, D | C, 0x01, 0x000F, D | C},
    // Compare: flags only, V kept.
    {"Cmp8Less", Cmp8, 0x0010, 0, 0x20, 0x0010, N},
    {"Cmp8Equal", Cmp8, 0x0042, N, 0x42, 0x0042, C | Z},
    {"Cmp8Greater", Cmp8, 0x0090, V, 0x10, 0x0090, C | V | N},
    {"Cmp16Less", Cmp16, 0x1000, C | Z, 0x2000, 0x1000, N},
    {"Cmp16Greater", Cmp16, 0x8000, 0, 0x0001, 0x8000, C},
    {"Cmp16Equal", Cmp16, 0xFFFF, V, 0xFFFF, 0xFFFF, C | Z | V},
};

class Arithmetic : public CpuTest, public ::testing::WithParamInterface<ArithCase> {};

TEST_P(Arithmetic, ResultAndFlags) {
  const auto& c = GetParam();
  // The accumulator is loaded for compares too, although they take their left side as an argument;
  // the check of a_after then proves they left it alone.
  core()->a = c.a;
  core()->p = c.p;
  switch (c.op) {
    case Adc16: cpu_adc16(core(), c.operand); break;
    case Adc8: cpu_adc8(core(), static_cast<uint8_t>(c.operand)); break;
    case Sbc16: cpu_sbc16(core(), c.operand); break;
    case Sbc8: cpu_sbc8(core(), static_cast<uint8_t>(c.operand)); break;
    case Cmp16: cpu_cmp16(core(), c.a, c.operand); break;
    case Cmp8: cpu_cmp8(core(), static_cast<uint8_t>(c.a), static_cast<uint8_t>(c.operand)); break;
  }
  EXPECT_EQ(core()->a, c.a_after);
  EXPECT_EQ(core()->p, c.p_after);
}

// The row's name becomes part of the test name, so names must be unique within the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Arithmetic, ::testing::ValuesIn(kArithCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CpuTest, RegisterStoresAndFlags) {
  core()->a = 0xABCD;
  EXPECT_EQ(cpu_a_low(core()), 0xCDu);
  // An 8-bit accumulator store replaces the low byte only; the 0xAB above it survives.
  cpu_set_a8(core(), 0x12);
  EXPECT_EQ(core()->a, 0xAB12);
  cpu_set_a16(core(), 0x3456);
  EXPECT_EQ(core()->a, 0x3456);
  core()->x = 0x1234;
  // Unlike the accumulator, a register written through cpu_store8 loses its high byte: 0x1234
  // becomes 0x0056, not 0x1256.
  cpu_store8(core(), &core()->x, 0x56);
  EXPECT_EQ(core()->x, 0x0056);
  cpu_store16(core(), &core()->d, 0x2100);
  EXPECT_EQ(core()->d, 0x2100);

  // `wide` chooses which bit feeds N: bit 15 for the 16-bit routine, bit 7 for the 8-bit one. So
  // 0x00FF clears N when wide, and 0x0100 counts as zero when narrow because only its low byte is
  // passed. The C and V bits in the rows show that other flags are kept.
  struct NzCase { int wide; uint16_t value; uint8_t p_before; uint8_t p_after; };
  const NzCase nz[] = {
      {1, 0x0000, N, Z}, {1, 0x8000, Z | C, N | C}, {1, 0x00FF, N | Z, 0},
      {0, 0x0100, N, Z}, {0, 0x0080, Z, N},         {0, 0x007F, N | V, V},
  };
  for (const auto& c : nz) {
    core()->p = c.p_before;
    if (c.wide) cpu_set_nz16(core(), c.value);
    else cpu_set_nz8(core(), static_cast<uint8_t>(c.value));
    EXPECT_EQ(core()->p, c.p_after) << c.wide << " " << c.value;
  }

  core()->p = 0x00;
  // The last argument chooses between setting and clearing the masked bits. Clearing C | D
  // afterwards leaves I, and D, which was already clear, makes no difference.
  cpu_set_flags(core(), C | I, 1);
  EXPECT_EQ(core()->p, C | I);
  cpu_set_flags(core(), C | D, 0);
  EXPECT_EQ(core()->p, I);
  EXPECT_EQ(cpu_flag_test(core(), I), 1);
  EXPECT_EQ(cpu_flag_test(core(), C | I), 1);
  EXPECT_EQ(cpu_flag_test(core(), C | Z), 0);
}

// The key packs the program counter in bits 0-15, the bank in bits 16-23, and the X, M and E
// states in bits 25, 26 and 27. For example, X alone at 0F:91D8 gives 0x020F91D8. P bits other
// than M and X must not reach the key, which the rows with 0xCF and 0xFF check.
struct KeyCase {
  uint8_t e;
  uint8_t p;
  uint8_t pb;
  uint16_t pc;
  ContextKey key;
};
const KeyCase kKeyCases[] = {
    {1, 0x00, 0x00, 0x8000, 0x0E008000},  // emulation: M and X read as 1 whatever P holds
    {1, 0x30, 0x00, 0x8000, 0x0E008000},
    {0, 0x00, 0x00, 0x8000, 0x00008000},  // M0X0
    {0, X, 0x0F, 0x91D8, 0x020F91D8},     // M0X1
    {0, M, 0x07, 0x8186, 0x04078186},     // M1X0
    {0, M | X | 0xCF, 0x7E, 0x1234, 0x067E1234},
    {0, 0xFF, 0xFF, 0xFFFF, 0x06FFFFFF},
};

TEST_F(CpuTest, ContextKeys) {
  for (const auto& c : kKeyCases) {
    core()->e = c.e;
    core()->p = c.p;
    core()->pb = c.pb;
    core()->pc = c.pc;
    const ContextKey key = cpu_context_key(core());
    EXPECT_EQ(key, c.key) << std::hex << c.key;
    // The mask drops the mode bits and keeps 14 bits: eight of bank and the top six of the program
    // counter. For 0F:91D8 that is 0x0F << 6 | 0x24 = 0x3E4, so the page number does not depend on
    // the register widths.
    EXPECT_EQ((key >> 10) & 0x3FFF, uint32_t(c.pb) << 6 | c.pc >> 10);  // 1 KB page of the case
  }
}

// One row serves both assertion routines. The first group of fields is the state put into the
// core, the `want_` group is the context the caller claims, and the rest describes the call and
// the failure it should record.
struct AssertCase {
  const char* name;
  uint8_t e, p, db;
  uint16_t d;
  uint32_t want_e, want_m, want_x;
  uint8_t want_db;
  uint16_t want_d;
  int masked;
  // Passed only when `masked` is set. Bit 0 asks for the data bank to be checked and bit 1 for D;
  // E, M and X are compared even with a mask of 0.
  uint32_t mask;
  const char* label;
  const char* text;  // nullptr: the state matches
  // Kept apart from the text because the two treat the label differently. A null label reads
  // "unknown" in the message but leaves bank and program counter as the location, and a long label
  // is whole in the message but cut to 15 characters here.
  const char* location;
};

// M and X are compared as they take effect: in emulation mode both read as 1 even though P is
// 0x00. A register the mask leaves out still appears in the message, marked "any/". With mask 2 a
// row therefore prints DBR=any/7E beside a plain D=2100, and only the D difference makes it fail.
const AssertCase kAssertCases[] = {
    {"Matches", 0, M | X, 0x7E, 0x0000, 0, 1, 1, 0x7E, 0x0000, 0, 0, "00:8000", nullptr, nullptr},
    {"EmulationReadsM1X1", 1, 0x00, 0x00, 0x0000, 1, 1, 1, 0x00, 0x0000, 0, 0, "00:8000", nullptr, nullptr},
    {"MaskedIgnoresDbAndD", 0, 0x00, 0x12, 0x3456, 0, 0, 0, 0x7E, 0x0000, 1, 0, "nmi", nullptr, nullptr},
    {"MaskedChecksDb", 0, 0x00, 0x12, 0x3456, 0, 0, 0, 0x12, 0x0000, 1, 1, "nmi", nullptr, nullptr},
    {"DbMismatch", 0, M | X, 0x00, 0x0000, 0, 1, 1, 0x7E, 0x0000, 0, 0, "00:8123",
     "Generated context mismatch at 00:8123: expected E0M1X1 DBR=7E D=0000, got E0M1X1 DBR=00 D=0000.",
     "00:8123"},
    {"WidthMismatch", 0, M, 0x7E, 0x1F00, 0, 1, 1, 0x7E, 0x1F00, 0, 0, "0F:9294",
     "Generated context mismatch at 0F:9294: expected E0M1X1 DBR=7E D=1F00, got E0M1X0 DBR=7E D=1F00.",
     "0F:9294"},
    {"MaskedShowsAnyPrefix", 1, 0x00, 0x00, 0x0000, 0, 0, 0, 0x7E, 0x2100, 1, 0, "first-nmi",
     "Generated context mismatch at first-nmi: expected E0M0X0 DBR=any/7E D=any/2100, got E1M1X1 DBR=00 "
     "D=0000.",
     "first-nmi"},
    {"MaskedChecksDOnly", 0, 0x00, 0x55, 0x1234, 0, 0, 0, 0x7E, 0x2100, 1, 2, "nmi-d",
     "Generated context mismatch at nmi-d: expected E0M0X0 DBR=any/7E D=2100, got E0M0X0 DBR=55 D=1234.",
     "nmi-d"},
    {"NoLabel", 0, 0x00, 0x00, 0x0000, 1, 1, 1, 0x00, 0x0000, 0, 0, nullptr,
     "Generated context mismatch at unknown: expected E1M1X1 DBR=00 D=0000, got E0M0X0 DBR=00 D=0000.",
     "00:8000"},
    {"LongLabelCutInLocation", 0, 0x00, 0x01, 0x0000, 0, 0, 0, 0x00, 0x0000, 0, 0, "nmi_dma_shard_00_8000",
     "Generated context mismatch at nmi_dma_shard_00_8000: expected E0M0X0 DBR=00 D=0000, got E0M0X0 DBR=01 "
     "D=0000.",
     "nmi_dma_shard_0"},
};

class ContextAssert : public CpuTest, public ::testing::WithParamInterface<AssertCase> {};

TEST_P(ContextAssert, ChecksTheCompiledContext) {
  const auto& c = GetParam();
  core()->e = c.e;
  core()->p = c.p;
  core()->db = c.db;
  core()->d = c.d;
  const int result = c.masked
                         ? cpu_context_assert_masked(core(), c.want_e, c.want_m, c.want_x, c.want_db, c.want_d,
                                                     c.mask, c.label)
                         : cpu_context_assert(core(), c.want_e, c.want_m, c.want_x, c.want_db, c.want_d, c.label);
  // A matching context must return 1 and also leave no failure behind; the checks after this
  // branch concern the failure record.
  if (!c.text) {
    EXPECT_EQ(result, 1);
    EXPECT_EQ(core_has_failed(core()), 0);
    return;
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(core_has_failed(core()), 1);
  EXPECT_STREQ(core_last_error(core()), c.text);
  EXPECT_STREQ(core()->failure.location, c.location);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContextAssert, ::testing::ValuesIn(kAssertCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Stack through the bus: bank $00 offsets below $2000 are work RAM.
struct PushCase {
  const char* name;
  uint8_t e;
  uint16_t s;
  // In emulation mode the address is page 1 plus the low byte of S, so S = 0x1234 writes at
  // 0x0134.
  uint32_t written_at;  // work-RAM offset
  uint16_t s_after;
};
// The byte is written at the current S and only then does S go down. In emulation mode the step
// stays in page 1, so 0x0100 goes to 0x01FF; in native mode it uses all 16 bits, so 0x0000 goes to
// 0xFFFF.
const PushCase kPushCases[] = {
    {"EmulationWrapsInPageOne", 1, 0x0100, 0x0100, 0x01FF},
    {"EmulationForcesPageOne", 1, 0x1234, 0x0134, 0x0133},
    {"EmulationPlain", 1, 0x01FF, 0x01FF, 0x01FE},
    {"NativeLeavesPageOne", 0, 0x0100, 0x0100, 0x00FF},
    {"NativeWrapsIn16Bits", 0, 0x0000, 0x0000, 0xFFFF},
    {"NativeHighStack", 0, 0x1FFF, 0x1FFF, 0x1FFE},
};

class StackPush : public CpuTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(StackPush, WritesAtTheStackAddressThenMoves) {
  const auto& c = GetParam();
  core()->e = c.e;
  core()->s = c.s;
  ASSERT_EQ(cpu_push8(core(), 0xA7), 1) << core_last_error(core());
  EXPECT_EQ(wram(c.written_at), 0xA7);
  EXPECT_EQ(core()->s, c.s_after);
  // Pulling undoes it.
  uint8_t byte = 0;
  ASSERT_EQ(cpu_pull8(core(), &byte), 1);
  EXPECT_EQ(byte, 0xA7);
  // The pull gives back the starting S only in native mode. In emulation mode the high byte has
  // been forced to page 1, so 0x1234 goes to 0x0133 on the push and comes back as 0x0134.
  EXPECT_EQ(core()->s, c.e ? (0x0100 | (c.s & 0xFF)) : c.s);
}

INSTANTIATE_TEST_SUITE_P(Cases, StackPush, ::testing::ValuesIn(kPushCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CpuTest, PullInEmulationWrapsToPageStart) {
  core()->e = 1;
  core()->s = 0x01FF;
  // A pull raises S before it reads. From 0x01FF the next address wraps to 0x0100, so the byte has
  // to wait there and not at 0x0200.
  core()->wram[0x0100] = 0x3C;
  uint8_t byte = 0;
  ASSERT_EQ(cpu_pull8(core(), &byte), 1);
  EXPECT_EQ(byte, 0x3C);
  EXPECT_EQ(core()->s, 0x0100);
}

TEST_F(CpuTest, WordsLieLowByteFirst) {
  core()->e = 0;
  core()->s = 0x1FF0;
  // The high byte is pushed first, at 0x1FF0, and the low byte below it at 0x1FEF. In memory the
  // word then reads low byte first, and S ends two lower.
  ASSERT_EQ(cpu_push16(core(), 0xBEEF), 1);
  EXPECT_EQ(core()->s, 0x1FEE);
  EXPECT_EQ(wram(0x1FEF), 0xEF);
  EXPECT_EQ(wram(0x1FF0), 0xBE);
  uint16_t word = 0;
  ASSERT_EQ(cpu_pull16(core(), &word), 1);
  EXPECT_EQ(word, 0xBEEF);
  EXPECT_EQ(core()->s, 0x1FF0);

  // In emulation mode a word pushed across the page start wraps inside page 1.
  core()->e = 1;
  // The high byte goes to 0x0100, S wraps, and the low byte lands at 0x01FF, so the two halves are
  // not neighbours. The pull has to wrap the same way to join them again.
  core()->s = 0x0100;
  ASSERT_EQ(cpu_push16(core(), 0x1234), 1);
  EXPECT_EQ(wram(0x0100), 0x12);
  EXPECT_EQ(wram(0x01FF), 0x34);
  EXPECT_EQ(core()->s, 0x01FE);
  ASSERT_EQ(cpu_pull16(core(), &word), 1);
  EXPECT_EQ(word, 0x1234);
  EXPECT_EQ(core()->s, 0x0100);
}

// The inline stack paths against the routed routines from the same record: the same answer,
// value and record bytes for stack pointers at the edges of work RAM and the player-count word,
// in both modes, with a failure already recorded or a stop requested.
TEST_F(CpuTest, InlineStackPathsMatchTheRoutedRoutines) {
  const uint16_t stacks[] = {0x0000, 0x0001, 0x0100, 0x01FF, 0x1F02, 0x1F03, 0x1F04, 0x1F05, 0x1F06, 0x1F07,
                             0x1FFE, 0x1FFF, 0x2000, 0x2001, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
  // A fixed seed gives the same rounds on each run, so the round number in a failure message is
  // enough to reproduce it.
  std::mt19937 random(51);
  // Varied contents make a pull from the wrong address likely to show up as a wrong value.
  for (uint32_t i = 0; i < kWramSize; ++i) core()->wram[i] = uint8_t(random());
  uint8_t& center_screen = reinterpret_cast<uint8_t*>(core())[kCenterScreen];
  std::vector<uint8_t> before(sizeof(StaticCore)), inline_bytes(sizeof(StaticCore));
  for (int round = 0; round < 2000; ++round) {
    const int op = int(random() % 4);
    const uint16_t value = uint16_t(random());
    // Three rounds in four take a pointer from the edge list; the others may use any 16-bit value.
    // The record is not reset between rounds, so whatever the last routed call left is part of the
    // next starting state.
    core()->s = random() % 4 ? stacks[random() % std::size(stacks)] : uint16_t(random());
    core()->e = random() % 4 == 0;
    core()->failed = random() % 8 == 0;
    core()->stop_requested = random() % 8 == 0;
    core()->mdr = uint8_t(random());
    center_screen = random() % 2;
    // The snapshot must come after all random fields are set: both variants have to start from
    // identical bytes, or the comparison at the end means nothing.
    std::memcpy(before.data(), core(), sizeof(StaticCore));
    uint16_t got = 0x5A, want = 0x5A;  // a pull leaves its output alone when it fails
    uint8_t byte = 0x5A;
    int done = 0, routed = 0;
    switch (op) {
      case 0: done = cpu_push8(core(), uint8_t(value)); break;
      case 1: done = cpu_push16(core(), value); break;
      case 2: done = cpu_pull8(core(), &byte); got = byte; break;
      default: done = cpu_pull16(core(), &got); break;
    }
    std::memcpy(inline_bytes.data(), core(), sizeof(StaticCore));
    // Putting the snapshot back undoes everything the inline call changed, including work RAM and
    // any failure it recorded, before the routed call runs.
    std::memcpy(core(), before.data(), sizeof(StaticCore));
    // The inline pull may have overwritten this byte. Without the refill, a routed pull that
    // stores nothing would hand back the inline result and hide a difference.
    byte = 0x5A;
    switch (op) {
      case 0: routed = cpu_push8_routed(core(), uint8_t(value)); break;
      case 1: routed = cpu_push16_routed(core(), value); break;
      case 2: routed = cpu_pull8_routed(core(), &byte); want = byte; break;
      default: routed = cpu_pull16_routed(core(), &want); break;
    }
    const std::string where = "round " + std::to_string(round) + " op " + std::to_string(op);
    ASSERT_EQ(done, routed) << where;
    ASSERT_EQ(got, want) << where;
    // Comparing the whole record also catches side effects that the return value and pulled data
    // do not show, such as a different S or stray writes.
    ASSERT_EQ(std::memcmp(inline_bytes.data(), core(), sizeof(StaticCore)), 0) << where;
  }
}

// Native S in bank $00's image area: the bus refuses the write.
TEST_F(CpuTest, RefusedPushLeavesSUnchanged) {
  core()->e = 0;
  core()->s = 0x8001;
  EXPECT_EQ(cpu_push8(core(), 0x11), 0);
  EXPECT_EQ(core()->s, 0x8001);
  EXPECT_EQ(core_has_failed(core()), 1);
}

TEST_F(CpuTest, RefusedLowBytePushLeavesHighBytePushed) {
  core()->e = 0;
  core()->s = 0x8000;  // high byte at 00:8000: refused, nothing moves
  EXPECT_EQ(cpu_push16(core(), 0xAABB), 0);
  EXPECT_EQ(core()->s, 0x8000);
  // The second half starts from a reset record, so the refusal just recorded does not carry over.
  // The registers are set again after the reset.
  ASSERT_EQ(static_core_reset(core(), nullptr, 0), 1);
  core()->e = 0;
  core()->s = 0x0000;  // high byte at 00:0000 (work RAM), low byte at 00:FFFF (image: refused)
  EXPECT_EQ(cpu_push16(core(), 0xAABB), 0);
  EXPECT_EQ(wram(0x0000), 0xAA);
  // There is no rollback: the high byte stays written and S keeps its first step from 0x0000 to
  // 0xFFFF, while the refused low byte does not move it again.
  EXPECT_EQ(core()->s, 0xFFFF);
}

TEST_F(CpuTest, StoppedPullMovesSButStoresNothing) {
  HookLog log;
  // The hook asks for a stop on the first read. S has been raised by then, from 0x01F0 to 0x01F1,
  // but the word pull ends before its second byte and leaves the output untouched.
  log.stop_on_type = kEventBusRead;
  log.install(core(), kEventMaskBus);
  core()->e = 0;
  core()->s = 0x01F0;
  uint16_t word = 0x5555;
  EXPECT_EQ(cpu_pull16(core(), &word), 0);
  EXPECT_EQ(word, 0x5555);
  EXPECT_EQ(core()->s, 0x01F1);
  uint8_t byte = 0x66;
  EXPECT_EQ(cpu_pull8(core(), &byte), 0);  // the stop request holds
  EXPECT_EQ(byte, 0x66);
  EXPECT_EQ(core()->s, 0x01F2);
  // A stop makes the pulls return 0 without counting as a failure, so a caller has to tell the two
  // apart by asking the core.
  EXPECT_EQ(core_has_failed(core()), 0);
}

// A failure recorded while the access runs (here by the hook) is not reported as success.
TEST_F(CpuTest, FailureDuringAccessFailsTheStackRoutine) {
  HookLog log;
  log.fail_on_type = kEventBusWrite;
  log.install(core(), kEventMaskBus);
  core()->e = 1;
  core()->s = 0x01FF;
  EXPECT_EQ(cpu_push8(core(), 0x42), 0);
  // S moves only after a push has succeeded, so it still points at the byte that was being
  // written.
  EXPECT_EQ(core()->s, 0x01FF);
  EXPECT_STREQ(core_last_error(core()), "hook failure");

  ASSERT_EQ(static_core_reset(core(), nullptr, 0), 1);
  // The log is not installed again, so this half counts on the hook surviving the reset and now
  // failing reads instead of writes.
  log.fail_on_type = kEventBusRead;
  uint8_t byte = 0x77;
  EXPECT_EQ(cpu_pull8(core(), &byte), 0);
  EXPECT_EQ(byte, 0x77);
}

}  // namespace
