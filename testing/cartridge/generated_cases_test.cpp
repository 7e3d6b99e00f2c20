// Worked examples of the translation rules, run on the test cartridge's generated cases.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "case_list.h"
#include "core/cpu.h"
#include "testing/cartridge_state.h"

namespace {

struct Example {
  const char* name;
  ContextKey key;
  std::function<void(StaticCore*)> setup;
  std::function<void(const StaticCore*, const std::vector<TraceEvent>&, int)> check;
};

constexpr uint32_t kRead = kEventBusRead, kWrite = kEventBusWrite;

std::vector<uint32_t> accesses(const std::vector<TraceEvent>& events) {
  std::vector<uint32_t> out;
  for (const TraceEvent& e : events)
    if (e.type == kRead || e.type == kWrite) out.push_back((e.type == kWrite ? 0x80000000u : 0) | e.value);
  return out;
}
constexpr uint32_t W(uint32_t address) { return 0x80000000u | address; }

void put16(StaticCore* c, uint32_t wram, uint16_t v) {
  c->wram[wram] = uint8_t(v);
  c->wram[wram + 1] = uint8_t(v >> 8);
}

// Native mode with the context of the key; PB:PC from the key.
void state_for(StaticCore* c, ContextKey key) {
  const uint32_t ctx = (key >> 25) & 7;
  c->e = ctx == 7;
  c->p = uint8_t(((ctx & 2) ? 0x20 : 0) | ((ctx & 1) ? 0x10 : 0));
  c->pb = uint8_t(key >> 16);
  c->pc = uint16_t(key);
  c->s = 0x1FF0;
  c->instructions = 100;
}

const Example kExamples[] = {
    {"AbsoluteIndexWrapsInsideTheDataBank", 0x0000880A,  // LDA $1234,X
     [](StaticCore* c) {
       c->db = 0x7E;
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
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x7F0000, 0x7F0001}));
     }},
    {"DirectPageWordAtFFFFTakesItsHighByteFrom0000", 0x00008803,  // LDA $12
     [](StaticCore* c) { c->d = 0xFFED; },
     [](const StaticCore*, const std::vector<TraceEvent>& t, int) {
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
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x000112, 0x000113, W(0x7E0010), W(0x7E0011)}));
     }},
    {"SixteenBitIncrementWritesItsHighByteFirst", 0x000088C1,  // INC $1234
     [](StaticCore* c) {
       c->db = 0x7E;
       put16(c, 0x1234, 0x00FF);
       c->p |= kFlagN | kFlagZ;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       EXPECT_EQ(accesses(t), (std::vector<uint32_t>{0x7E1234, 0x7E1235, W(0x7E1235), W(0x7E1234)}));
       EXPECT_EQ(t[2].data, 0x01);
       EXPECT_EQ(t[3].data, 0x00);
       EXPECT_EQ(c->p & (kFlagN | kFlagZ), 0);
     }},
    {"SepToEightBitIndexDropsTheHighBytes", 0x00018028,  // SEP #$30
     [](StaticCore* c) {
       c->a = 0x5678;
       c->x = 0x1234;
       c->y = 0xABCD;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x5678);
       EXPECT_EQ(c->x, 0x0034);
       EXPECT_EQ(c->y, 0x00CD);
       EXPECT_EQ(c->p & 0x30, 0x30);
       EXPECT_EQ(cpu_context_key(c), 0x0601802Au);
     }},
    {"RepInEmulationModeKeepsMAndX", 0x0E00801D,  // REP #$30
     [](StaticCore* c) { c->s = 0x01F0; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) { EXPECT_EQ(c->p & 0x30, 0x30); }},
    {"XbaTakesNAndZFromTheNewLowByte", 0x00008915,  // XBA
     [](StaticCore* c) {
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
       c->a = 0x3400;
       c->x = 0x1282;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->a, 0x3482);
       EXPECT_EQ(c->p & kFlagN, kFlagN);
     }},
    {"BlockMoveWithAZeroMovesOneByte", 0x0000892B,  // MVN $00,$7E
     [](StaticCore* c) {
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
       EXPECT_EQ(c->db, 0x00);
       EXPECT_EQ(c->pc, 0x892E);
     }},
    {"BlockMoveStaysOnItsAddressWhileBytesRemain", 0x0000892B,
     [](StaticCore* c) { c->a = 5; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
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
       EXPECT_EQ(c->p & (kFlagN | kFlagV | kFlagZ | kFlagC | kFlagD), kFlagN | kFlagV | kFlagD);
     }},
    {"BitImmediateChangesOnlyZ", 0x000088B0,  // BIT #$4000
     [](StaticCore* c) {
       c->a = 0x4000;
       c->p |= kFlagN | kFlagV | kFlagZ;
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->p & (kFlagN | kFlagV | kFlagZ), kFlagN | kFlagV);
     }},
    {"BitOfMemoryCopiesBits15And14", 0x000088B3,  // BIT $12
     [](StaticCore* c) {
       c->a = 0;
       put16(c, 0x0012, 0xC000);
     },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->p & (kFlagN | kFlagV | kFlagZ), kFlagN | kFlagV | kFlagZ);
     }},
    {"PowerOnExchangeEntersNativeMode", 0x0E008026,  // XCE, carry clear
     [](StaticCore* c) { c->s = 0x01FE; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
       EXPECT_EQ(c->e, 0);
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
       EXPECT_EQ(c->s, 0x01F0);
       EXPECT_EQ(c->x, 0x0034);
       EXPECT_EQ(c->y, 0x0078);
     }},
    {"SubroutineCallPushesTheAddressOfItsLastByte", 0x00018018,  // JSR $8000
     [](StaticCore*) {},
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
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
       EXPECT_EQ(c->pc, 0x0000);
       EXPECT_EQ(c->pb, 0x01);
       EXPECT_EQ(c->s, 0x1FF0);
     }},
    {"LongCallPushesBankAndLastByte", 0x0001801B,  // JSL $078000
     [](StaticCore* c) { c->s = 0x01FF; },
     [](const StaticCore* c, const std::vector<TraceEvent>&, int) {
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
       EXPECT_EQ(c->pc, 0x801F);
       EXPECT_EQ(c->s, 0x01FF);
     }},
    {"TakenBranchCountsOnce", 0x0001800C,  // BNE $8000
     [](StaticCore*) {},
     [](const StaticCore* c, const std::vector<TraceEvent>& t, int) {
       EXPECT_EQ(c->pc, 0x8000);
       EXPECT_EQ(c->instructions, 101u);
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
};

class WorkedExample : public ::testing::TestWithParam<Example> {};

TEST_P(WorkedExample, Holds) {
  const Example& ex = GetParam();
  const GeneratedCase* found = nullptr;
  for (const GeneratedCase& c : kGeneratedCases)
    if (c.key == ex.key) found = &c;
  ASSERT_NE(found, nullptr) << "no generated case for key " << std::hex << ex.key;
  auto core = test_cartridge_core();
  state_for(core.get(), ex.key);
  ex.setup(core.get());
  EventTrace trace;
  trace.install(core.get());
  const int r = found->step(core.get());
  ex.check(core.get(), trace.events, r);
}

INSTANTIATE_TEST_SUITE_P(TestCartridge, WorkedExample, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example>& info) { return info.param.name; });

TEST(GeneratedSurfaces, DefaultCaseFailsAtTheKeysAddress) {
  auto core = test_cartridge_core();
  state_for(core.get(), 0x04008800);  // 00:8800 holds only an M0X0 key
  EXPECT_EQ(reentry_shard_00_8800(core.get()), 0);
  EXPECT_STREQ(core->failure.reason, "Unknown Version 22 post-WRAM ROM re-entry context in shard.");
  EXPECT_STREQ(core->failure.location, "00:8800");
  EXPECT_EQ(core->pc, 0x8800);
  EXPECT_EQ(core->instructions, 100u);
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
        const ContextKey key = ctx << 25 | page | off;
        const bool listed = std::find(reentry.begin(), reentry.end(), key) != reentry.end();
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
  EXPECT_EQ(held, int(reentry.size()));
  EXPECT_EQ(reentry_has_context_00_8800(0x10008800u), 0);  // bits above 27
  EXPECT_EQ(reentry_has_context_00_8800(0x01008800u), 0);  // bit 24
  EXPECT_EQ(reentry_has_context_00_8000(0x00008000u), 0);  // a page without translated keys
}

}  // namespace
