// Worked examples of the translation rules, run on the test cartridge's generated cases.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "case_list.h"
#include "core/cpu.h"
#include "testing/cartridge_state.h"

// The answer of the predicate that the skip at 00:8807 asks (test_sites.cpp).
extern int test_skip_answer;

namespace {

// A row is one generated case run in isolation. The key picks the case and also supplies the
// starting context and PB:PC, setup changes that state afterwards, and check gets the finished
// record, the recorded events and the case's return value. A refuse_at of 0 refuses no access, so
// a failure in such a row comes from the case or the bus itself.
struct Example {
  const char* name;
  ContextKey key;
  std::function<void(StaticCore*)> setup;
  std::function<void(const StaticCore*, const std::vector<TraceEvent>&, int)> check;
  int refuse_at = 0;  // the bus access that the event hook refuses, from 1
};

constexpr uint32_t kRead = kEventBusRead, kWrite = kEventBusWrite;

// Reduces the trace to its bus reads and writes in the order they happened, so one vector
// comparison checks addresses, direction and order together. Bus addresses take 24 bits, which
// leaves bit 31 free to mark a write: a write to 7E:3000 becomes 0x807E3000. The data byte is
// dropped, so rows that care about it look at the event directly.
std::vector<uint32_t> accesses(const std::vector<TraceEvent>& events) {
  std::vector<uint32_t> out;
  for (const TraceEvent& e : events)
    if (e.type == kRead || e.type == kWrite) out.push_back((e.type == kWrite ? 0x80000000u : 0) | e.value);
  return out;
}
// Builds the expected form of a write with the same bit 31 mark that accesses() sets; a plain
// address in an expected list is a read.
constexpr uint32_t W(uint32_t address) { return 0x80000000u | address; }

// Stores a word low byte first at a linear work-RAM index. The index does not wrap at a bank end:
// for 0xFFFF the high byte would land at 0x10000, which is 7F:0000, so rows about a word at offset
// FFFF set their two bytes separately.
void put16(StaticCore* c, uint32_t wram, uint16_t v) {
  c->wram[wram] = uint8_t(v);
  c->wram[wram + 1] = uint8_t(v >> 8);
}

// Native mode with the context of the key; PB:PC from the key.
void state_for(StaticCore* c, ContextKey key) {
  // Bits 25 to 27 of the key hold the context: bit 0 is the 8-bit index flag, bit 1 the 8-bit
  // accumulator flag, and 7 means emulation mode. Key 0x0400908F gives 2, M1X0; key 0x0E00800B
  // gives 7.
  const uint32_t ctx = (key >> 25) & 7;
  c->e = ctx == 7;
  // P is assigned whole, so the other flags start clear. Setups must add flags with |= because a
  // plain assignment would drop the M and X bits that have to agree with the key.
  c->p = uint8_t(((ctx & 2) ? 0x20 : 0) | ((ctx & 1) ? 0x10 : 0));
  c->pb = uint8_t(key >> 16);
  c->pc = uint16_t(key);
  // This stack pointer suits native mode. The rows with an emulation-mode key replace it in their
  // setup with a value in page one.
  c->s = 0x1FF0;
  // A non-zero start lets a row tell a retired instruction, which leaves 101, from a stopped one,
  // which leaves 100.
  c->instructions = 100;
}

// An interrupt frame for the RTI at 00:892E: P $30 (8-bit index), PC $9000, PB $05, with 16-bit
// index registers and the carry set before.
void rti_frame(StaticCore* c) {
  // The carry is a marker: the P in the frame, $30, does not have it, so a P that still equals
  // kFlagC proves that the pull did not replace the register.
  c->p |= kFlagC;
  c->x = 0xABCD;
  c->y = 0x1234;
  // A pull raises S before it reads, so the frame starts one byte above S: P at 1FED, PC low at
  // 1FEE, PC high at 1FEF and PB at 1FF0.
  c->s = 0x1FEC;
  c->wram[0x1FED] = 0x30;
  put16(c, 0x1FEE, 0x9000);
  c->wram[0x1FF0] = 0x05;
}

// Each row's name also becomes its test name, so it must be unique and made of letters, digits or
// underscores. Setups write work RAM by linear index; the low offsets are seen by the program both
// in bank $00 and in bank $7E, which is why a word put at 0x0010 may be expected at 00:0010 or at
// 7E:0010.
const Example kExamples[] = {
    {"AbsoluteIndexWrapsInsideTheDataBank", 0x0000880A,  // LDA $1234,X
     [](StaticCore* c) {
       c->db = 0x7E;
       // $1234 + $EDDC is $10010. The carry is dropped, so the load reads 7E:0010 and not 7F:0010.
       c->x = 0xEDDC;
       put16(c, 0x0010, 0xBEEF);
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int r) {
       EXPECT_EQ(r, 1);
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x7E0010, 0x7E0011}));
       EXPECT_EQ(c->a, 0xBEEF);
       EXPECT_EQ(c->pc, 0x880D);
     }},
    {"LongIndexCarriesIntoTheBank", 0x00008814,  // LDA $7E1234,X
     [](StaticCore* c) { c->x = 0xEDCC; },
     [](const StaticCore*, const std::vector<TraceEvent>& t, int) {
       // A long address is added to X as 24 bits: $7E1234 + $EDCC is $7F0000, so here the carry
       // does reach the bank, unlike with the absolute operand.
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x7F0000, 0x7F0001}));
     }},
    {"DirectPageWordAtFFFFTakesItsHighByteFrom0000", 0x00008803,  // LDA $12
     [](StaticCore* c) { c->d = 0xFFED; },
     [](const StaticCore*, const std::vector<TraceEvent>& t, int) {
       // $FFED + $12 is $FFFF. The second byte comes from offset 0000 of the same bank 00, not
       // from 01:0000.
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x00FFFF, 0x000000}));
     }},
    {"EmulationPointerStaysInItsPageWhenDLowIsZero", 0x0E00800B,  // STA ($EB),Y
     [](StaticCore* c) {
       c->d = 0x0100;
       c->s = 0x01F0;
       c->db = 0x7E;
       put16(c, 0x01EB, 0x3000);
     },
     [](const StaticCore*, const std::vector<TraceEvent>& t, int) {
       // The accumulator is 8 bits wide in emulation mode, so one write follows the two pointer
       // reads.
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x0001EB, 0x0001EC, W(0x7E3000)}));
     }},
    {"EmulationPointerFollowsDWhenDLowIsNotZero", 0x0E00800B,
     [](StaticCore* c) {
       c->d = 0x0101;
       c->s = 0x01F0;
       c->db = 0x7E;
       put16(c, 0x01EC, 0x3000);
     },
     [](const StaticCore*, const std::vector<TraceEvent>& t, int) {
       // $0101 + $EB is $01EC, the plain sum with all of D, and the pointer's high byte follows at
       // $01ED.
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x0001EC, 0x0001ED, W(0x7E3000)}));
     }},
    {"NativePointerIsAlwaysDPlusOffset", 0x0000884D,  // STA ($12),Y
     [](StaticCore* c) {
       c->d = 0x0100;
       c->db = 0x7E;
       c->y = 0x0020;
       put16(c, 0x0112, 0xFFF0);
     },
     [](const StaticCore*, const std::vector<TraceEvent>& t, int) {
       // The pointer $FFF0 plus Y $0020 is $10010, which wraps to 7E:0010 in the data bank. With a
       // 16-bit accumulator the store writes two bytes, low byte first.
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x000112, 0x000113, W(0x7E0010), W(0x7E0011)}));
     }},
    {"SixteenBitIncrementWritesItsHighByteFirst", 0x000088C1,  // INC $1234
     [](StaticCore* c) {
       c->db = 0x7E;
       put16(c, 0x1234, 0x00FF);
       // N and Z are set beforehand so that the check can see the instruction clear them; a flag
       // that was clear from the start would prove nothing.
       c->p |= kFlagN | kFlagZ;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x7E1234, 0x7E1235, W(0x7E1235), W(0x7E1234)}));
       // Events 0 and 1 are the two reads, so event 2 is the first write. $00FF + 1 is $0100: the
       // high byte $01 goes to 1235 first, then the low byte $00 to 1234.
       EXPECT_EQ(t[2].data, 0x01);
       EXPECT_EQ(t[3].data, 0x00);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), 0);
     }},
    {"SepToEightBitIndexDropsTheHighBytes", 0x00018028,  // SEP #$30
     [](StaticCore* c) {
       c->a = 0x5678;
       c->x = 0x1234;
       c->y = 0xABCD;
       c->p |= kFlagN | kFlagC;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x5678);
       EXPECT_EQ(c->x, 0x0034);
       EXPECT_EQ(c->y, 0x00CD);
       EXPECT_EQ(c->p, 0x30 | kFlagN | kFlagC);
       EXPECT_EQ(c->pc, 0x802A);
       EXPECT_EQ(c->instructions, 101u);
       // The context key follows P at once: both width bits set give context 3, which is
       // 0x06000000 in the key, so the next lookup is for 01:802A under M1X1.
       EXPECT_EQ(cpu_context_key(c), 0x0601802Au);
     }},
    {"RepInEmulationModeKeepsMAndX", 0x0E00801D,  // REP #$30
     [](StaticCore* c) { c->s = 0x01F0; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) { EXPECT_EQ(c->p & 0x30, 0x30); }},
    {"XbaTakesNAndZFromTheNewLowByte", 0x00008915,  // XBA
     [](StaticCore* c) {
       // After the swap A is $FF12 and the flags describe only its low byte, $12. Taking them from
       // the whole word would wrongly leave N set.
       c->a = 0x12FF;
       c->p |= kFlagN | kFlagZ;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0xFF12);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), 0);
     }},
    {"XbaOf8000SetsN", 0x00008915, [](StaticCore* c) { c->a = 0x8000; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x0080);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), kFlagN);
     }},
    {"TxaUnderAnEightBitAccumulatorKeepsTheHighByte", 0x0400908F,  // TXA
     [](StaticCore* c) {
       // Only the low byte of X, $82, is moved. The high byte $34 of A stays, and N comes from bit
       // 7 of the moved byte.
       c->a = 0x3400;
       c->x = 0x1282;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x3482);
       EXPECT_EQ(c->p & kFlagN, kFlagN);
     }},
    {"BlockMoveWithAZeroMovesOneByte", 0x0000892B,  // MVN $00,$7E
     [](StaticCore* c) {
       // A holds the number of bytes minus one, so 0 still moves one byte. A then passes below
       // zero to $FFFF, which ends the move and lets PC advance by three.
       c->a = 0;
       c->x = 0x0010;
       c->y = 0x0020;
       c->db = 0x55;
       c->wram[0x0010] = 0x5A;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x7E0010, W(0x000020)}));
       EXPECT_EQ(c->wram[0x0020], 0x5A);
       EXPECT_EQ(c->a, 0xFFFF);
       EXPECT_EQ(c->x, 0x0011);
       EXPECT_EQ(c->y, 0x0021);
       // The block move leaves the destination bank in DB; setup put $55 there so that the change
       // shows.
       EXPECT_EQ(c->db, 0x00);
       EXPECT_EQ(c->pc, 0x892E);
     }},
    {"BlockMoveStaysOnItsAddressWhileBytesRemain", 0x0000892B,
     [](StaticCore* c) { c->a = 5; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // One step moves one byte. A goes from 5 to 4, and because it is not yet $FFFF, PC stays on
       // the MVN, so the next step runs the same case again. Each byte therefore counts as one
       // instruction.
       EXPECT_EQ(c->a, 4);
       EXPECT_EQ(c->pc, 0x892B);
       EXPECT_EQ(c->instructions, 101u);
     }},
    {"AddWithCarryIgnoresTheDecimalFlag", 0x00008867,  // ADC #$7FFF
     [](StaticCore* c) {
       c->a = 0x0001;
       c->p |= kFlagD;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x8000);
       // The sum is binary although D is set: $0001 + $7FFF is $8000. Two positive operands give a
       // negative result, so N and V are set, and there is no carry out of bit 15.
       EXPECT_EQ(c->p & (kFlagN | kFlagV | kFlagZ | kFlagC | kFlagD), kFlagN | kFlagV | kFlagD);
     }},
    {"BitImmediateChangesOnlyZ", 0x000088B0,  // BIT #$4000
     [](StaticCore* c) {
       c->a = 0x4000;
       c->p |= kFlagN | kFlagV | kFlagZ;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // $4000 AND $4000 is not zero, so Z is cleared. N and V keep the values that setup gave
       // them, because the immediate form does not copy operand bits.
       EXPECT_EQ(c->p & (kFlagN | kFlagV | kFlagZ), kFlagN | kFlagV);
     }},
    {"BitOfMemoryCopiesBits15And14", 0x000088B3,  // BIT $12
     [](StaticCore* c) {
       c->a = 0;
       put16(c, 0x0012, 0xC000);
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // Z comes from A AND operand, which is 0 here, while N and V come from bits 15 and 14 of
       // the operand $C000 whatever A holds.
       EXPECT_EQ(c->p & (kFlagN | kFlagV | kFlagZ), kFlagN | kFlagV | kFlagZ);
     }},
    {"PowerOnExchangeEntersNativeMode", 0x0E008026,  // XCE, carry clear
     [](StaticCore* c) { c->s = 0x01FE; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->e, 0);
       // XCE swaps the carry with E: C was 0 and E was 1, so C is now 1. M and X stay set on the
       // way into native mode, which makes the context 3 and no longer 7.
       EXPECT_EQ(c->p & (kFlagC | 0x30), kFlagC | 0x30);
       EXPECT_EQ(cpu_context_key(c), 0x06008027u);
     }},
    {"ExchangeIntoEmulationModeKeepsTheStackInPageOne", 0x00008054,  // XCE, carry set
     [](StaticCore* c) {
       c->p |= kFlagC;
       c->x = 0x1234;
       c->y = 0x5678;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->e, 1);
       EXPECT_EQ(c->p & (kFlagC | 0x30), 0x30);
       // Emulation mode forces the high byte of S to $01, so $1FF0 becomes $01F0, and the 8-bit
       // index registers lose their high bytes.
       EXPECT_EQ(c->s, 0x01F0);
       EXPECT_EQ(c->x, 0x0034);
       EXPECT_EQ(c->y, 0x0078);
     }},
    {"SubroutineCallPushesTheAddressOfItsLastByte", 0x00018018,  // JSR $8000
     [](StaticCore*) {},
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       // The three-byte JSR at 8018 ends at 801A, and that address is pushed, high byte first. A
       // return adds one to reach 801B.
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{W(0x001FF0), W(0x001FEF)}));
       EXPECT_EQ(c->wram[0x1FF0], 0x80);
       EXPECT_EQ(c->wram[0x1FEF], 0x1A);
       EXPECT_EQ(c->s, 0x1FEE);
       EXPECT_EQ(c->pc, 0x8000);
     }},
    {"ReturnAddsOneToThePulledAddress", 0x0001801F,  // RTS
     [](StaticCore* c) {
       c->s = 0x1FEE;
       put16(c, 0x1FEF, 0xFFFF);
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // $FFFF + 1 wraps to $0000, and the program bank stays at $01, since a short return pulls
       // no bank.
       EXPECT_EQ(c->pc, 0x0000);
       EXPECT_EQ(c->pb, 0x01);
       EXPECT_EQ(c->s, 0x1FF0);
     }},
    {"LongCallPushesBankAndLastByte", 0x0001801B,  // JSL $078000
     [](StaticCore* c) { c->s = 0x01FF; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // The bank goes on the stack first, at the highest address, then the address of the last
       // byte: the four-byte JSL at 801B ends at 801E.
       EXPECT_EQ(c->wram[0x01FF], 0x01);
       EXPECT_EQ(c->wram[0x01FE], 0x80);
       EXPECT_EQ(c->wram[0x01FD], 0x1E);
       EXPECT_EQ(c->s, 0x01FC);
       EXPECT_EQ(c->pb, 0x07);
       EXPECT_EQ(c->pc, 0x8000);
     }},
    {"LongReturnRestoresBankAndAddress", 0x00078009,  // RTL
     [](StaticCore* c) {
       c->s = 0x01FC;
       put16(c, 0x01FD, 0x801E);
       c->wram[0x01FF] = 0x01;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->pb, 0x01);
       // The mirror of the long call: the pulled $801E plus one is $801F, the instruction after
       // the JSL.
       EXPECT_EQ(c->pc, 0x801F);
       EXPECT_EQ(c->s, 0x01FF);
     }},
    {"TakenBranchCountsOnce", 0x0001800C,  // BNE $8000
     [](StaticCore*) {},
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       EXPECT_EQ(c->pc, 0x8000);
       EXPECT_EQ(c->instructions, 101u);
       // The trace is empty, so the case does not read its opcode or its operand through the bus.
       EXPECT_TRUE(t.empty());
     }},
    {"BranchNotTakenCountsOnce", 0x0001800C, [](StaticCore* c) { c->p |= kFlagZ; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->pc, 0x800E);
       EXPECT_EQ(c->instructions, 101u);
     }},
    {"ReturnFromInterruptRestoresTheInterruptedContext", 0x0000892E,  // RTI
     [](StaticCore* c) {
       c->x = 0xABCD;
       c->y = 0x1234;
       c->s = 0x1FEC;
       c->wram[0x1FED] = 0x30;
       put16(c, 0x1FEE, 0x9000);
       c->wram[0x1FF0] = 0x05;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // P is pulled first, and its X bit is set, so both index registers are cut to 8 bits before
       // execution goes on at 05:9000.
       EXPECT_EQ(c->p, 0x30);
       EXPECT_EQ(c->x, 0x00CD);
       EXPECT_EQ(c->y, 0x0034);
       EXPECT_EQ(c->pc, 0x9000);
       EXPECT_EQ(c->pb, 0x05);
       EXPECT_EQ(c->s, 0x1FF0);
       EXPECT_EQ(cpu_context_key(c), 0x06059000u);
     }},
    {"ProvedPointerCallPushesAfterTheCheck", 0x0000EC02,  // JSR ($0008,X)
     [](StaticCore* c) {
       c->x = 0;
       put16(c, 0x0008, 0xEC10);
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int r) {
       EXPECT_EQ(r, 1);
       // The pointer is read and compared with the proved targets before the return address $EC04
       // is pushed. The order matters, because a rejected target must leave the stack untouched.
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x000008, 0x000009, W(0x001FF0), W(0x001FEF)}));
       EXPECT_EQ(c->wram[0x1FF0], 0xEC);
       EXPECT_EQ(c->wram[0x1FEF], 0x04);
       EXPECT_EQ(c->pc, 0xEC10);
     }},
    {"PointerOutsideTheProvedSetStopsBeforeThePush", 0x0000EC02,
     [](StaticCore* c) {
       c->x = 0;
       put16(c, 0x0008, 0xEC11);
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int r) {
       EXPECT_EQ(r, 0);
       // $EC11 is not a proved target. Both pointer bytes have been read by then, but nothing was
       // pushed, and S, PC and the counter still describe the state before the instruction.
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x000008, 0x000009}));
       EXPECT_STREQ(c->failure.reason, "Test indirect JSR target is outside its proved set.");
       EXPECT_STREQ(c->failure.location, "00:EC02");
       EXPECT_EQ(c->s, 0x1FF0);
       EXPECT_EQ(c->pc, 0xEC02);
       EXPECT_EQ(c->instructions, 100u);
     }},
    {"OddIndexFailsTheDomainBeforeAnyRead", 0x0005D000,  // JSR ($9000,X)
     [](StaticCore* c) { c->x = 1; },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int r) {
       EXPECT_EQ(r, 0);
       EXPECT_TRUE(accesses(t).empty());
       EXPECT_STREQ(c->failure.reason, "Test indexed JSR X is outside its table domain.");
       EXPECT_STREQ(c->failure.location, "05:D000");
     }},
    {"IndexBelowTheDomainFails", 0x0005D003,  // JSR ($9010,X), X from 4
     [](StaticCore* c) { c->x = 2; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int r) {
       EXPECT_EQ(r, 0);
       EXPECT_STREQ(c->failure.reason, "Test indexed JSR X is outside its table domain.");
     }},
    {"TableWordOutsideTheSetFailsAfterTheRead", 0x0005D000,
     [](StaticCore* c) { c->x = 4; },  // the word at 05:9004 is $0000
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int r) {
       EXPECT_EQ(r, 0);
       // X = 4 passes the domain check, so the word at 05:9004 is read; only then is its value
       // found outside the target set, still before a push.
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x059004, 0x059005}));
       EXPECT_STREQ(c->failure.reason, "Test indexed JSR target is outside its table set.");
       EXPECT_EQ(c->s, 0x1FF0);
     }},
    {"TableWordInTheSetCalls", 0x0005D000, [](StaticCore* c) { c->x = 2; },  // the word at 05:9002 is $D009
     [](const StaticCore* c, const std::vector<TraceEvent>&, int r) {
       EXPECT_EQ(r, 1);
       EXPECT_EQ(c->pc, 0xD009);
       EXPECT_EQ(c->s, 0x1FEE);
     }},
    {"RefusedStoreLeavesPCAndCounter", 0x0000884D,  // STA ($12),Y into the cartridge
     [](StaticCore* c) {
       c->db = 0x00;
       c->y = 0;
       // DB $00 with the pointer $8000 aims the store at cartridge space. The bus itself turns it
       // down; refuse_at is 0 in this row.
       put16(c, 0x0012, 0x8000);
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int r) {
       EXPECT_EQ(r, 0);
       EXPECT_STREQ(c->failure.reason, "Unsupported Version 03 bus write to 00:8000.");
       EXPECT_EQ(c->pc, 0x884D);
       EXPECT_EQ(c->instructions, 100u);
     }},
    {"HandlerSiteReplacesACommandBeforeItsStore", 0x0600EC12,  // STA $2141 -> test_port_site
     [](StaticCore* c) { c->a = 0x340F; },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int r) {
       EXPECT_EQ(r, 1);
       ASSERT_EQ(accesses(t), (std::vector<uint32_t>{W(0x002141)}));
       // The low byte $0F of A is replaced by $00 before the store, and A keeps the replacement:
       // $340F becomes $3400 with its high byte unchanged.
       EXPECT_EQ(t[0].data, 0x00);
       EXPECT_EQ(c->a, 0x3400);
       EXPECT_EQ(c->pc, 0xEC15);
     }},
    {"HandlerSiteKeepsOtherCommands", 0x0600EC12, [](StaticCore* c) { c->a = 0x340C; },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       ASSERT_EQ(t.size(), 1u);
       EXPECT_EQ(t[0].data, 0x0C);
       EXPECT_EQ(c->a, 0x340C);
     }},
    {"SkipTakenMovesOnlyPcAndTheCounter", 0x00008807,  // LDA $1234, skipped to 8800
     [](StaticCore* c) {
       // This is a global, not part of the record, so it outlives the row. The test body puts it
       // back to 0 after the step, and the other rows for this key depend on that.
       test_skip_answer = 1;
       c->a = 0x5555;
       c->p |= kFlagN | kFlagC;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int r) {
       EXPECT_EQ(r, 1);
       EXPECT_TRUE(t.empty());
       EXPECT_EQ(c->pc, 0x8800);
       EXPECT_EQ(c->pb, 0x00);
       EXPECT_EQ(c->instructions, 101u);
       // A, the flags and S are untouched because the skipped load never runs; only PC and the
       // counter show that an instruction retired.
       EXPECT_EQ(c->a, 0x5555);
       EXPECT_EQ(c->p, 0x00 | kFlagN | kFlagC);
       EXPECT_EQ(c->s, 0x1FF0);
     }},
    {"SkipNotTakenIsThePlainLoad", 0x00008807,
     [](StaticCore* c) {
       c->db = 0x7E;
       put16(c, 0x1234, 0x8001);
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int r) {
       EXPECT_EQ(r, 1);
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x7E1234, 0x7E1235}));
       EXPECT_EQ(c->a, 0x8001);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), kFlagN);
       EXPECT_EQ(c->pc, 0x880A);
       EXPECT_EQ(c->instructions, 101u);
     }},
    {"SkipNotTakenWithARefusedReadKeepsPcAndCounter", 0x00008807, [](StaticCore* c) { c->db = 0x7E; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int r) {
       EXPECT_EQ(r, 0);
       EXPECT_EQ(c->pc, 0x8807);
       EXPECT_EQ(c->instructions, 100u);
     },
     1},

    // Addresses, loads, stores and transfers, with the operands of the rules' own examples.
    {"IndexSumAtFFF0WrapsInsideTheDataBank", 0x0000A000,  // LDA $FFF0,X
     [](StaticCore* c) {
       c->db = 0x7E;
       c->x = 0x0020;
       put16(c, 0x0010, 0x1234);
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int r) {
       EXPECT_EQ(r, 1);
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x7E0010, 0x7E0011}));
       EXPECT_EQ(c->a, 0x1234);
       EXPECT_EQ(c->pc, 0xA003);
     }},
    {"WordAtFFFFTakesItsHighByteFromOffset0000", 0x0000A003,  // LDA $FFFF
     [](StaticCore* c) {
       // The two bytes lie at opposite ends of bank $7E. The high byte is expected at 7E:0000, not
       // at the next linear index 0x10000.
       c->db = 0x7E;
       c->wram[0xFFFF] = 0x34;
       c->wram[0x0000] = 0x12;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x7EFFFF, 0x7E0000}));
       EXPECT_EQ(c->a, 0x1234);
     }},
    {"WordStoreAtFFFFWritesOffset0000Second", 0x0000A006,  // STA $FFFF
     [](StaticCore* c) {
       c->db = 0x7E;
       c->a = 0xABCD;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{W(0x7EFFFF), W(0x7E0000)}));
       EXPECT_EQ(c->wram[0xFFFF], 0xCD);
       EXPECT_EQ(c->wram[0x0000], 0xAB);
     }},
    {"DirectPageBaseFF80PlusOffset90", 0x0000A009,  // LDA $90
     [](StaticCore* c) {
       // $FF80 + $90 is $10010, which wraps to 00:0010: a direct-page address stays in bank 00.
       c->d = 0xFF80;
       put16(c, 0x0010, 0x5678);
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x000010, 0x000011}));
       EXPECT_EQ(c->a, 0x5678);
     }},
    {"PointerPlusYWrapsInsideTheDataBank", 0x0000A00B,  // STA ($CC),Y
     [](StaticCore* c) {
       c->db = 0x7E;
       c->y = 0x0020;
       put16(c, 0x00CC, 0xFFF0);
     },
     [](const StaticCore*, const std::vector<TraceEvent>& t, int) {
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x0000CC, 0x0000CD, W(0x7E0010), W(0x7E0011)}));
     }},
    {"LongPointerPlusYCarriesIntoTheNextBank", 0x0400A01A,  // LDA [$37],Y
     [](StaticCore* c) {
       c->wram[0x37] = 0xF0;
       c->wram[0x38] = 0xFF;
       c->wram[0x39] = 0x7E;
       c->y = 0x0020;
       c->a = 0x1200;
       // The long pointer $7EFFF0 plus Y $0020 is $7F0010, a 24-bit sum. Work RAM is linear over
       // banks $7E and $7F, so that byte has index 0x10010.
       c->wram[0x10010] = 0x5A;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x000037, 0x000038, 0x000039, 0x7F0010}));
       EXPECT_EQ(c->a, 0x125A);
     }},
    {"LongPointerFFFFFFPlusOneReads000000", 0x0400A01A,
     [](StaticCore* c) {
       c->wram[0x37] = c->wram[0x38] = c->wram[0x39] = 0xFF;
       c->y = 0x0001;
       c->wram[0x0000] = 0x80;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       // $FFFFFF + 1 leaves 24 bits and wraps to 00:0000, where setup placed $80.
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x000037, 0x000038, 0x000039, 0x000000}));
       EXPECT_EQ(c->a, 0x0080);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), kFlagN);
     }},
    {"LongIndexSumCarriesIntoTheNextBank", 0x0000A00D,  // LDA $7E6400,X
     [](StaticCore* c) { c->x = 0xA000; },
     [](const StaticCore*, const std::vector<TraceEvent>& t, int) {
       // $7E6400 + $A000 is $7F0400; the carry out of the low 16 bits moves the access into bank
       // $7F.
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x7F0400, 0x7F0401}));
     }},
    {"LongIndexWordKeepsItsHighByteInTheBank", 0x0000A011,  // LDA $060000,X
     [](StaticCore* c) { c->x = 0xFFFF; },
     [](const StaticCore*, const std::vector<TraceEvent>& t, int) {
       // Adding X may change the bank, but stepping to the second byte of a word does not. $060000
       // + $FFFF is 06:FFFF, and the high byte comes from 06:0000, not from 07:0000.
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x06FFFF, 0x060000}));
     }},
    {"EightBitImmediateKeepsB", 0x0400A01C,  // LDA #$05
     [](StaticCore* c) {
       c->a = 0x12FF;
       c->p |= kFlagN | kFlagZ;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // An 8-bit load replaces only the low byte, so $12FF becomes $1205.
       EXPECT_EQ(c->a, 0x1205);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), 0);
       EXPECT_EQ(c->pc, 0xA01E);
     }},
    {"EightBitLoadOf80SetsN", 0x0400A01E,  // LDA #$80
     [](StaticCore*) {},
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x0080);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), kFlagN);
     }},
    {"EightBitIndexLoadZeroExtends", 0x06009404,  // LDX $1234 (M1X1)
     [](StaticCore* c) {
       c->db = 0x7E;
       c->wram[0x1234] = 0xFF;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // The whole of X is written, with a zero high byte. N comes from bit 7 of $FF, since bit 15
       // of $00FF is clear.
       EXPECT_EQ(c->x, 0x00FF);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), kFlagN);
     }},
    {"TaxWithSixteenBitIndexMovesAllOfA", 0x0400908D,  // TAX (M1X0)
     [](StaticCore* c) { c->a = 0x1280; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // The index width decides the size of TAX, not the accumulator width: all 16 bits move
       // although M is set. N is bit 15 of $1280, so it is clear even though bit 7 is set.
       EXPECT_EQ(c->x, 0x1280);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), 0);
     }},
    {"TaxWithEightBitIndexMovesTheLowByte", 0x06009434,  // TAX (M1X1)
     [](StaticCore* c) { c->a = 0x1280; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // With 8-bit index registers the same A gives X = $0080, and N now comes from bit 7.
       EXPECT_EQ(c->x, 0x0080);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), kFlagN);
     }},
    {"TyaUnderAnEightBitAccumulatorKeepsB", 0x04009090,  // TYA (M1X0)
     [](StaticCore* c) {
       c->a = 0x3400;
       c->y = 0x0182;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x3482);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), kFlagN);
     }},
    {"XbaOf00FFSetsZ", 0x00008915,  // XBA
     [](StaticCore* c) {
       c->a = 0x00FF;
       c->p |= kFlagN;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0xFF00);
       // The new low byte is $00, so Z is set and the preset N is cleared, although the whole word
       // $FF00 is negative and not zero.
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), kFlagZ);
     }},
    {"XbaUnderAnEightBitAccumulatorSwapsBothBytes", 0x04009093,  // XBA (M1X0)
     [](StaticCore* c) { c->a = 0x8000; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x0080);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), kFlagN);
     }},
    {"TcdOfZeroSetsZ", 0x00008913,  // TCD
     [](StaticCore* c) {
       c->a = 0x0000;
       c->d = 0x1234;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->d, 0x0000);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), kFlagZ);
     }},
    {"TcdOf2100ClearsNAndZ", 0x00008913,
     [](StaticCore* c) {
       c->a = 0x2100;
       c->p |= kFlagN | kFlagZ;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->d, 0x2100);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), 0);
       EXPECT_EQ(c->pc, 0x8914);
     }},
    {"RefusedWordStoreLeavesAAndP", 0x0000883D,  // STA $1234,X to 00:8000
     [](StaticCore* c) {
       // $1234 + $6DCC is $8000, which with DB $00 lies in the cartridge.
       c->x = 0x6DCC;
       c->a = 0x1234;
       c->p |= kFlagC | kFlagV;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int r) {
       EXPECT_EQ(r, 0);
       // A write that the bus does not support leaves no write event, so the list is empty
       // although the store was tried.
       EXPECT_TRUE(accesses(t).empty());
       EXPECT_STREQ(c->failure.reason, "Unsupported Version 03 bus write to 00:8000.");
       EXPECT_STREQ(c->failure.location, "00:883D");
       EXPECT_EQ(c->a, 0x1234);
       EXPECT_EQ(c->p, kFlagC | kFlagV);
       EXPECT_EQ(c->pc, 0x883D);
       EXPECT_EQ(c->instructions, 100u);
     }},

    // Arithmetic, compares, increments, shifts and bit tests.
    {"AddOverflowsIntoTheSignBit", 0x0000886A,  // ADC $12
     [](StaticCore* c) {
       c->a = 0x7FFF;
       put16(c, 0x0012, 0x0001);
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x8000);
       EXPECT_EQ(c->p & (kFlagN | kFlagV | kFlagZ | kFlagC), kFlagN | kFlagV);
     }},
    {"AddNeverAdjustsForDecimal", 0x0000886A,
     [](StaticCore* c) {
       // $0009 + $0001 gives $000A. A decimal adjustment would have given $0010.
       c->a = 9;
       c->p |= kFlagD;
       put16(c, 0x0012, 0x0001);
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 10);
       EXPECT_EQ(c->p & (kFlagC | kFlagD), kFlagD);
     }},
    {"EightBitAddCarriesOutAndKeepsB", 0x0400904D,  // ADC $12 (M1X0)
     [](StaticCore* c) {
       c->a = 0x34FF;
       c->wram[0x12] = 0x01;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // $FF + $01 is $100 in 8 bits: the low byte becomes $00, which sets Z, the ninth bit goes
       // to the carry, and $34 stays above it.
       EXPECT_EQ(c->a, 0x3400);
       EXPECT_EQ(c->p & (kFlagN | kFlagV | kFlagZ | kFlagC), kFlagZ | kFlagC);
     }},
    {"SubtractBorrowsBelowZero", 0x00008873,  // SBC #$0001
     [](StaticCore* c) {
       c->a = 0x0000;
       // For SBC a set carry means no borrow, so this computes 0 - 1 exactly. With the carry clear
       // the result would be one lower.
       c->p |= kFlagC;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0xFFFF);
       // The carry is clear afterwards because the subtraction borrowed. V is clear since 0 - 1 =
       // -1 fits in a signed word.
       EXPECT_EQ(c->p & (kFlagN | kFlagV | kFlagZ | kFlagC), kFlagN);
     }},
    {"EightBitSubtractBorrowsAndKeepsB", 0x04009053,  // SBC #$01 (M1X0)
     [](StaticCore* c) {
       c->a = 0x1200;
       c->p |= kFlagC;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x12FF);
       EXPECT_EQ(c->p & (kFlagN | kFlagC), kFlagN);
     }},
    {"CompareOfUnsignedValuesKeepsV", 0x00008899,  // CMP $12
     [](StaticCore* c) {
       c->a = 0x8000;
       c->p |= kFlagV;
       put16(c, 0x0012, 0x0001);
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x8000);
       // $8000 - $0001 is $7FFF, so N is clear, and C is set because $8000 is not below $0001 as
       // an unsigned number. The difference is not stored in A.
       EXPECT_EQ(c->p & (kFlagN | kFlagV | kFlagZ | kFlagC), kFlagV | kFlagC);
     }},
    {"IndexCompareBelowTheOperand", 0x000088A3,  // CPX $12
     [](StaticCore* c) {
       c->x = 0x0001;
       put16(c, 0x0012, 0x0002);
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->x, 0x0001);
       // $0001 - $0002 is $FFFF: N is set, and the clear carry says that X is below the operand.
       EXPECT_EQ(c->p & (kFlagN | kFlagZ | kFlagC), kFlagN);
     }},
    {"EightBitIncrementWrapsToZeroAndKeepsB", 0x04009087,  // INC A (M1X0)
     [](StaticCore* c) { c->a = 0x12FF; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // The carry out of the low byte is lost, so $12FF becomes $1200 and not $1300.
       EXPECT_EQ(c->a, 0x1200);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), kFlagZ);
     }},
    {"EightBitIndexDecrementWrapsToFF", 0x06009432,  // DEX (M1X1)
     [](StaticCore* c) { c->x = 0x0000; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // The decrement works on 8 bits and gives $00FF. A value of $FFFF would break the rule that
       // 8-bit index registers have zero high bytes.
       EXPECT_EQ(c->x, 0x00FF);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), kFlagN);
     }},
    {"ShiftRightMovesBitZeroIntoTheCarry", 0x00008906,  // LSR A
     [](StaticCore* c) { c->a = 0x8001; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x4000);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ | kFlagC), kFlagC);
     }},
    {"RotateLeftTakesTheCarryIn", 0x00008907,  // ROL A
     [](StaticCore* c) {
       c->a = 0x8000;
       c->p |= kFlagC;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // The old bit 15 moves into the carry while the old carry enters at bit 0, so $8000 with C
       // set becomes $0001 with C still set.
       EXPECT_EQ(c->a, 0x0001);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ | kFlagC), kFlagC);
     }},
    {"TestAndSetTakesZBeforeItsWrite", 0x0400A020,  // TSB $1234 (M1X0)
     [](StaticCore* c) {
       c->db = 0x7E;
       c->a = 0x120F;
       c->wram[0x1234] = 0xF0;
       c->p |= kFlagN | kFlagV;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x7E1234, W(0x7E1234)}));
       // With M set only the low byte $0F of A takes part. $0F AND $F0 is 0, which sets Z, and
       // then $0F OR $F0 = $FF is written. Z taken from the written value would be clear.
       EXPECT_EQ(c->wram[0x1234], 0xFF);
       EXPECT_EQ(c->a, 0x120F);
       EXPECT_EQ(c->p & (kFlagN | kFlagV | kFlagZ), kFlagN | kFlagV | kFlagZ);
     }},
    {"TestAndResetClearsTheBits", 0x04009084,  // TRB $1234 (M1X0)
     [](StaticCore* c) {
       c->db = 0x7E;
       c->a = 0x000F;
       c->wram[0x1234] = 0xFF;
       c->p |= kFlagZ;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // $FF with the bits of $0F cleared is $F0. Z describes $0F AND the old $FF, which is not
       // zero, so the preset Z goes away.
       EXPECT_EQ(c->wram[0x1234], 0xF0);
       EXPECT_EQ(c->p & kFlagZ, 0);
     }},
    {"WordDecrementAtFFFFWritesOffset0000First", 0x0000A015,  // DEC $FFFF
     [](StaticCore* c) {
       c->db = 0x7E;
       c->wram[0xFFFF] = 0x00;
       c->wram[0x0000] = 0x01;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       // The word is $0100, with its high byte at 0000. Less one it is $00FF, and the high byte is
       // written first, to 7E:0000, then the low byte to 7E:FFFF.
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x7EFFFF, 0x7E0000, W(0x7E0000), W(0x7EFFFF)}));
       EXPECT_EQ(c->wram[0x0000], 0x00);
       EXPECT_EQ(c->wram[0xFFFF], 0xFF);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), 0);
     }},
    {"RefusedHighByteWriteOfAWordIncrement", 0x000088C1,  // INC $1234 in the cartridge area
     [](StaticCore* c) {
       c->db = 0x40;
       c->p |= kFlagN | kFlagZ;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int r) {
       EXPECT_EQ(r, 0);
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x401234, 0x401235}));
       // The message names 1235 and not 1234 because the high byte is written first and that write
       // already fails. N and Z are set only after both writes, so they still hold their preset
       // values.
       EXPECT_STREQ(c->failure.reason, "Unsupported Version 03 bus write to 40:1235.");
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), kFlagN | kFlagZ);
       EXPECT_EQ(c->pc, 0x88C1);
       EXPECT_EQ(c->instructions, 100u);
     }},

    // Returns, pulls and the stack's 16-bit wrap.
    {"LongReturnWrapsInsideThePulledBank", 0x00078009,  // RTL
     [](StaticCore* c) {
       c->s = 0x1FEC;
       put16(c, 0x1FED, 0xFFFF);
       c->wram[0x1FEF] = 0x0F;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->pb, 0x0F);
       // $FFFF + 1 wraps to $0000 within the pulled bank $0F; it does not carry into bank $10.
       EXPECT_EQ(c->pc, 0x0000);
       EXPECT_EQ(c->s, 0x1FEF);
     }},
    {"ReturnFromInterruptWithoutXKeepsTheIndexHighBytes", 0x0000892E,  // RTI
     [](StaticCore* c) {
       c->x = 0xABCD;
       c->y = 0x1234;
       c->s = 0x1FEC;
       c->wram[0x1FED] = 0x00;
       put16(c, 0x1FEE, 0x9000);
       c->wram[0x1FF0] = 0x05;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       EXPECT_EQ(accesses(t).size(), 4u);
       EXPECT_EQ(c->p, 0x00);
       // The pulled P has X clear, so the index registers stay 16 bits wide and nothing is cut.
       EXPECT_EQ(c->x, 0xABCD);
       EXPECT_EQ(c->y, 0x1234);
       EXPECT_EQ(cpu_context_key(c), 0x00059000u);
     }},
    {"ReturnFromInterruptRefusedPullOfP", 0x0000892E, rti_frame,
     [](const StaticCore* c, const std::vector<TraceEvent>&, int r) {
       EXPECT_EQ(r, 0);
       EXPECT_EQ(c->p, kFlagC);
       EXPECT_EQ(c->x, 0xABCD);
       // S is raised before the read, so it has moved by one even though the refused pull
       // delivered nothing. P and X still have their old values.
       EXPECT_EQ(c->s, 0x1FED);
       EXPECT_EQ(c->pc, 0x892E);
       EXPECT_EQ(c->instructions, 100u);
     },
     1},
    {"ReturnFromInterruptRefusedPullOfPcLow", 0x0000892E, rti_frame,
     [](const StaticCore* c, const std::vector<TraceEvent>&, int r) {
       EXPECT_EQ(r, 0);
       // P had already been pulled when the second access was refused, and it is not rolled back:
       // the new widths are in force and X and Y have lost their high bytes, while PC and the
       // counter stay.
       EXPECT_EQ(c->p, 0x30);
       EXPECT_EQ(c->x, 0x00CD);
       EXPECT_EQ(c->y, 0x0034);
       EXPECT_EQ(c->s, 0x1FEE);
       EXPECT_EQ(c->pc, 0x892E);
       EXPECT_EQ(c->instructions, 100u);
     },
     2},
    {"ReturnFromInterruptRefusedPullOfPcHigh", 0x0000892E, rti_frame,
     [](const StaticCore* c, const std::vector<TraceEvent>&, int r) {
       EXPECT_EQ(r, 0);
       EXPECT_EQ(c->p, 0x30);
       EXPECT_EQ(c->x, 0x00CD);
       EXPECT_EQ(c->s, 0x1FEF);
       // The low byte was pulled, but PC changes only once both of its bytes are there.
       EXPECT_EQ(c->pc, 0x892E);
     },
     3},
    {"ReturnFromInterruptRefusedPullOfPb", 0x0000892E, rti_frame,
     [](const StaticCore* c, const std::vector<TraceEvent>&, int r) {
       EXPECT_EQ(r, 0);
       EXPECT_EQ(c->p, 0x30);
       // By the fourth pull PC already holds $9000 while PB is still the old $00, so a stop here
       // leaves a mixed address, and the instruction is not counted.
       EXPECT_EQ(c->pc, 0x9000);
       EXPECT_EQ(c->pb, 0x00);
       EXPECT_EQ(c->s, 0x1FF0);
       EXPECT_EQ(c->instructions, 100u);
     },
     4},
    {"PushAtS0000WrapsToFFFF", 0x04009096,  // PHA (M1X0)
     [](StaticCore* c) {
       c->s = 0x0000;
       c->a = 0x12AB;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{W(0x000000)}));
       EXPECT_EQ(c->wram[0x0000], 0xAB);
       // A push writes at S and then lowers it, so the byte lands at 0000 and S wraps through all
       // 16 bits to $FFFF; native mode does not confine it to a page.
       EXPECT_EQ(c->s, 0xFFFF);
     }},
    {"PullAtSFFFFWrapsTo0000", 0x04009097,  // PLA (M1X0)
     [](StaticCore* c) {
       c->s = 0xFFFF;
       c->a = 0x1200;
       c->wram[0x0000] = 0x80;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x000000}));
       // A pull raises S first: $FFFF wraps to $0000 and the byte is read there. Only the low byte
       // of A changes.
       EXPECT_EQ(c->s, 0x0000);
       EXPECT_EQ(c->a, 0x1280);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), kFlagN);
     }},

    // Processor state and context changes.
    {"SepOfTheIndexBitUnderM0X0", 0x0000A018,  // SEP #$10
     [](StaticCore* c) {
       c->a = 0x5678;
       c->x = 0x1234;
       c->y = 0xABCD;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x5678);
       EXPECT_EQ(c->x, 0x0034);
       EXPECT_EQ(c->y, 0x00CD);
       EXPECT_EQ(c->p, kFlagX);
       // X alone gives context 1, which is 0x02000000 in the key.
       EXPECT_EQ(cpu_context_key(c), 0x0200A01Au);
     }},
    {"SepOfTheAccumulatorBitKeepsTheRegisters", 0x00018024,  // SEP #$20
     [](StaticCore* c) {
       c->a = 0x5678;
       c->x = 0x1234;
       c->y = 0xABCD;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // Narrowing the accumulator keeps its high byte, unlike the index registers, whose high
       // bytes are lost when X is set.
       EXPECT_EQ(c->a, 0x5678);
       EXPECT_EQ(c->x, 0x1234);
       EXPECT_EQ(c->y, 0xABCD);
       EXPECT_EQ(c->p, kFlagM);
       EXPECT_EQ(cpu_context_key(c), 0x04018026u);
     }},
    {"RepUnderM1X1StartsFromTheZeroHighBytes", 0x06009443,  // REP #$30
     [](StaticCore* c) {
       c->a = 0x5678;
       c->x = 0x0012;
       c->y = 0x0034;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x5678);
       // The index registers enter with zero high bytes, as 8-bit registers must, so widening them
       // yields $0012 and $0034.
       EXPECT_EQ(c->x, 0x0012);
       EXPECT_EQ(c->y, 0x0034);
       EXPECT_EQ(c->p, 0x00);
       EXPECT_EQ(cpu_context_key(c), 0x00009445u);
     }},
    {"RepClearsMAndTheCarryInOneStep", 0x04018026,  // REP #$21
     [](StaticCore* c) { c->p |= kFlagN | kFlagV | kFlagZ | kFlagD | kFlagI | kFlagC; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       // The operand $21 names bits $20 and $01, so M and the carry go together and the other
       // flags stay. The context drops from 2 to 0.
       EXPECT_EQ(c->p, kFlagN | kFlagV | kFlagZ | kFlagD | kFlagI);
       EXPECT_EQ(cpu_context_key(c), 0x00018028u);
     }},
    {"RepOfMUnderM0X0ChangesOnlyPc", 0x00008929,  // REP #$20
     [](StaticCore* c) {
       c->p |= kFlagN | kFlagC;
       c->a = 0x5678;
       c->x = 0x1234;
       c->y = 0xABCD;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->p, kFlagN | kFlagC);
       EXPECT_EQ(c->a, 0x5678);
       EXPECT_EQ(c->x, 0x1234);
       EXPECT_EQ(c->y, 0xABCD);
       EXPECT_EQ(c->pc, 0x892B);
       EXPECT_EQ(c->instructions, 101u);
     }},
    {"CliClearsOnlyI", 0x00008923,  // CLI
     [](StaticCore* c) { c->p |= kFlagI | kFlagN | kFlagC; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->p, kFlagN | kFlagC);
       EXPECT_EQ(c->pc, 0x8924);
     }},
    {"NopChangesOnlyPc", 0x00008926,  // NOP
     [](StaticCore* c) {
       c->p |= kFlagN;
       c->a = 0x5678;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       EXPECT_TRUE(t.empty());
       EXPECT_EQ(c->p, kFlagN);
       EXPECT_EQ(c->a, 0x5678);
       EXPECT_EQ(c->s, 0x1FF0);
       EXPECT_EQ(c->pc, 0x8927);
       EXPECT_EQ(c->instructions, 101u);
     }},
};

// Holds no state of its own: each row builds a new core and a new trace in the test body, so rows
// share only the skip answer.
class WorkedExample : public ::testing::TestWithParam<Example> {};

TEST_P(WorkedExample, Holds) {
  const Example& ex = GetParam();
  const GeneratedCase* found = nullptr;
  for (const GeneratedCase& c : kGeneratedCases)
    if (c.key == ex.key) found = &c;
  // A key without a case must stop the row here, since the pointer is used for the call below.
  ASSERT_NE(found, nullptr) << "no generated case for key " << std::hex << ex.key;
  auto core = test_cartridge_core();
  // The order matters: setup builds on the context and PB:PC written here and overrides some of
  // these values. The trace is installed last, just before the step.
  state_for(core.get(), ex.key);
  ex.setup(core.get());
  EventTrace trace;
  trace.refuse_at = ex.refuse_at;
  trace.install(core.get());
  // The case function is called directly, without cpu_step choosing a surface, so PB:PC and the
  // context must already match the key.
  const int r = found->step(core.get());
  // Reset before the checks run, so that the answer one row sets cannot reach a later row in the
  // same process.
  test_skip_answer = 0;
  ex.check(core.get(), trace.events, r);
}

INSTANTIATE_TEST_SUITE_P(TestCartridge, WorkedExample, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example>& info) { return info.param.name; });

// SEP #$10 at 00:A018 retires; the M0X1 key of 00:A01A has no case (only the M1X0 one has), so
// the next step fails there with the step function's own text.
TEST(GeneratedSurfaces, ContextWithoutACaseFailsAtTheNextStep) {
  auto core = test_cartridge_core();
  state_for(core.get(), 0x0000A018);
  // The first step must succeed, or the second would not start from the new context that this test
  // is about.
  ASSERT_EQ(later_interrupt_step(core.get()), 1);
  EXPECT_EQ(core->pc, 0xA01A);
  EXPECT_EQ(core->instructions, 101u);
  EXPECT_EQ(later_interrupt_step(core.get()), 0);
  EXPECT_STREQ(core->failure.reason, "Unknown Version 22 later interrupt fixed context.");
  EXPECT_STREQ(core->failure.location, "00:A01A");
  // The count is still 101: the failed lookup retires nothing.
  EXPECT_EQ(core->instructions, 101u);
}

TEST(GeneratedSurfaces, DefaultCaseFailsAtTheKeysAddress) {
  auto core = test_cartridge_core();
  // The context is M1X0, so the address exists but the key does not, and the step function takes
  // its default.
  state_for(core.get(), 0x04008800);  // 00:8800 holds only an M0X0 key
  EXPECT_EQ(reentry_shard_00_8800(core.get()), 0);
  EXPECT_STREQ(core->failure.reason, "Unknown Version 22 post-WRAM ROM re-entry context in shard.");
  EXPECT_STREQ(core->failure.location, "00:8800");
  EXPECT_EQ(core->pc, 0x8800);
  EXPECT_EQ(core->instructions, 100u);
  // A null core is answered with 0 and not dereferenced.
  EXPECT_EQ(reentry_shard_00_8800(nullptr), 0);
}

TEST(GeneratedSurfaces, MembershipTestsHoldExactlyTheirShardsKeys) {
  std::vector<ContextKey> reentry;
  for (const GeneratedCase& c : kGeneratedCases)
    if (std::string(c.function).rfind("reentry_shard_", 0) == 0) reentry.push_back(c.key);
  ASSERT_FALSE(reentry.empty());
  int held = 0;
  // Every key of the re-entry pages, in every context, against the case list.
  for (uint32_t page : {0x00008800u, 0x00009000u, 0x00009400u, 0x00018000u, 0x0005D000u, 0x00078000u, 0x000F8000u})
    for (uint32_t ctx = 0; ctx < 8; ++ctx)
      for (uint32_t off = 0; off < 0x400; ++off) {
        // The page addresses are multiples of $400, so OR with an offset below $400 acts as an
        // addition and each key is built once. Seven pages, eight contexts and 1,024 offsets make
        // 57,344 keys.
        const ContextKey key = ctx << 25 | page | off;
        const bool listed = std::find(reentry.begin(), reentry.end(), key) != reentry.end();
        // A page without a branch below would keep answer at 0 and fail at its first listed key.
        int answer = 0;
        switch (page) {
          case 0x00008800u: answer = reentry_has_context_00_8800(key); break;
          case 0x00009000u: answer = reentry_has_context_00_9000(key); break;
          case 0x00009400u: answer = reentry_has_context_00_9400(key); break;
          case 0x00018000u: answer = reentry_has_context_01_8000(key); break;
          case 0x0005D000u: answer = reentry_has_context_05_D000(key); break;
          case 0x00078000u: answer = reentry_has_context_07_8000(key); break;
          case 0x000F8000u: answer = reentry_has_context_0F_8000(key); break;
        }
        ASSERT_EQ(answer, listed ? 1 : 0) << std::hex << key;
        held += answer;
      }
  // The loop proves both directions only for the pages it visits. This total also fails when a
  // re-entry key lies on a page left out of the loop, or when the list holds a key twice, so a new
  // shard needs its page and its branch added above.
  EXPECT_EQ(held, int(reentry.size()));
  // The loop never sets bits outside context, bank and PC. These two keys show that the test
  // compares the whole key and does not mask such bits away.
  EXPECT_EQ(reentry_has_context_00_8800(0x10008800u), 0);  // bits above 27
  EXPECT_EQ(reentry_has_context_00_8800(0x01008800u), 0);  // bit 24
  EXPECT_EQ(reentry_has_context_00_8000(0x00008000u), 0);  // a page without translated keys
}

}  // namespace
