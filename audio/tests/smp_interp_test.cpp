#include <gtest/gtest.h>

#include "smp_fixture.h"

namespace {

TEST(SmpAlu, AdcAndSbcFlags) {
  struct Row {
    bool sub;
    uint8_t a, b, c_in, r, n, v, h, z, c;
  } rows[] = {
      {false, 0x0F, 0x01, 0, 0x10, 0, 0, 1, 0, 0}, {false, 0x7F, 0x01, 0, 0x80, 1, 1, 1, 0, 0},
      {false, 0xFF, 0x01, 0, 0x00, 0, 0, 1, 1, 1}, {false, 0x80, 0x80, 1, 0x01, 0, 1, 0, 0, 1},
      {true, 0x10, 0x01, 1, 0x0F, 0, 0, 0, 0, 1},  {true, 0x00, 0x01, 1, 0xFF, 1, 0, 0, 0, 0},
      {true, 0x80, 0x01, 1, 0x7F, 0, 1, 0, 0, 1},  {true, 0x05, 0x05, 0, 0xFF, 1, 0, 0, 0, 0},
      {true, 0x05, 0x05, 1, 0x00, 0, 0, 1, 1, 1},
  };
  for (const Row& r : rows) {
    SmpState s{};
    s.flag_c = r.c_in;
    const uint8_t out = r.sub ? smp_sbc(&s, r.a, r.b) : smp_adc(&s, r.a, r.b);
    const std::string at = std::to_string(r.sub) + " " + std::to_string(r.a) + "," + std::to_string(r.b);
    EXPECT_EQ(out, r.r) << at;
    EXPECT_EQ(s.flag_n, r.n) << at;
    EXPECT_EQ(s.flag_v, r.v) << at;
    EXPECT_EQ(s.flag_h, r.h) << at;
    EXPECT_EQ(s.flag_z, r.z) << at;
    EXPECT_EQ(s.flag_c, r.c) << at;
  }
}

TEST(SmpAlu, WordAddAndSubtractIgnoreTheCarry) {
  SmpState s{};
  s.flag_c = 1;
  EXPECT_EQ(smp_addw(&s, 0x0FFF, 0x0001), 0x1000);
  EXPECT_EQ(s.flag_h, 1);
  EXPECT_EQ(s.flag_c, 0);
  EXPECT_EQ(smp_addw(&s, 0x7FFF, 0x0001), 0x8000);
  EXPECT_EQ(s.flag_v, 1);
  EXPECT_EQ(s.flag_n, 1);
  EXPECT_EQ(smp_addw(&s, 0xFFFF, 0x0001), 0x0000);
  EXPECT_EQ(s.flag_z, 1);
  EXPECT_EQ(s.flag_c, 1);
  s.flag_c = 0;
  EXPECT_EQ(smp_subw(&s, 0x1000, 0x0001), 0x0FFF);
  EXPECT_EQ(s.flag_h, 0);
  EXPECT_EQ(s.flag_c, 1);
  EXPECT_EQ(smp_subw(&s, 0x0000, 0x0001), 0xFFFF);
  EXPECT_EQ(s.flag_c, 0);
  EXPECT_EQ(smp_subw(&s, 0x8000, 0x0001), 0x7FFF);
  EXPECT_EQ(s.flag_v, 1);
}

TEST(SmpInterp, DivAndMul) {
  struct Row {
    uint8_t op, a, y, x, ra, ry, n, v, h, z;
  } rows[] = {
      {0x9E, 0x34, 0x12, 0x56, 0x36, 0x10, 0, 0, 0, 0},
      {0x9E, 0xFF, 0xFF, 0x01, 0x01, 0xFE, 0, 1, 1, 0},
      {0x9E, 0x00, 0x01, 0x00, 0xFE, 0x00, 1, 1, 1, 0},
      {0xCF, 0x10, 0x10, 0x00, 0x00, 0x01, 0, 0, 0, 0},
      {0xCF, 0x80, 0xFF, 0x00, 0x80, 0x7F, 0, 0, 0, 0},
      {0xCF, 0x0F, 0x0F, 0x00, 0xE1, 0x00, 0, 0, 0, 1},
  };
  for (const Row& r : rows) {
    Vx3Rig rig({r.op, 0x2F, 0xFE});
    rig.s->a = r.a;
    rig.s->y = r.y;
    rig.s->x = r.x;
    rig.run(1);
    const std::string at = std::to_string(r.op) + " " + std::to_string(r.y * 256 + r.a);
    EXPECT_EQ(rig.s->cycle_budget, r.op == 0x9E ? 11 : 8) << at;  // the whole instruction ran
    EXPECT_EQ(rig.s->a, r.ra) << at;
    EXPECT_EQ(rig.s->y, r.ry) << at;
    EXPECT_EQ(rig.s->flag_n, r.n) << at;
    EXPECT_EQ(rig.s->flag_z, r.z) << at;
    if (r.op == 0x9E) {
      EXPECT_EQ(rig.s->flag_v, r.v) << at;
      EXPECT_EQ(rig.s->flag_h, r.h) << at;
    }
  }
}

TEST(SmpInterp, StagedLoadStopsBetweenStagesAndResumesWithoutAFetch) {
  Vx3Rig rig({0xE4, 0xF4, 0x2F, 0xFE});  // MOV A,$F4
  rig.inst->port_in[0] = 0x11;
  rig.run(1);
  EXPECT_EQ(rig.s->cycle_budget, 1);
  EXPECT_EQ(rig.s->stage, 1u);
  EXPECT_EQ(rig.s->a, 0);
  rig.inst->port_in[0] = 0x22;  // the port is read in stage 2
  rig.run(2);
  EXPECT_EQ(rig.s->stage, 0u);
  EXPECT_EQ(rig.s->a, 0x22);
  EXPECT_EQ(rig.s->fetched_instructions, 1u);
  EXPECT_EQ(rig.s->cycle_budget, 0);
}

TEST(SmpInterp, NothingRunsWithoutDebtOrAfterAFailure) {
  Vx3Rig rig({0xBC, 0x2F, 0xFE});
  rig.s->cycle_budget = 0;
  smp_run_vx3();
  EXPECT_EQ(rig.s->fetched_instructions, 0u);
  rig.s->cycle_budget = 5;
  smp_run_vx3();
  EXPECT_EQ(rig.s->fetched_instructions, 0u);
  rig.s->failed = 1;
  rig.s->cycle_budget = -100;
  smp_run_vx3();
  EXPECT_EQ(rig.s->cycle_budget, 0);
  EXPECT_EQ(rig.s->fetched_instructions, 0u);
}

// Cycle counts of representative forms, with taken and untaken branches.
TEST(SmpInterp, CycleCounts) {
  struct Row {
    const char* name;
    std::vector<uint8_t> code;
    int cycles;
  } rows[] = {
      {"MOV A,#imm", {0xE8, 0x01}, 2},          {"NOTC", {0xED}, 3},
      {"XCN", {0x9F}, 5},                       {"CALL", {0x3F, 0x00, 0x09}, 8},
      {"PUSH A", {0x2D}, 4},                    {"POP A", {0xAE}, 4},
      {"BEQ taken", {0xF0, 0x00}, 4},           {"BNE not taken", {0xD0, 0x00}, 2},
      {"BBS not taken", {0x23, 0x20, 0x00}, 5}, {"BBC taken", {0xD3, 0x20, 0x00}, 7},
      {"CBNE taken", {0xDE, 0x20, 0x00}, 8},    {"DBNZ Y taken", {0xFE, 0x00}, 6},
      {"MOV [dp]+Y,A", {0xD7, 0x20}, 7},        {"MOVW YA,dp", {0xBA, 0x20}, 5},
      {"INCW dp", {0x3A, 0x20}, 6},             {"CMP dp,#imm", {0x78, 0x01, 0x20}, 5},
      {"OR dp,dp", {0x09, 0x20, 0x21}, 6},      {"JMP [!abs+X]", {0x1F, 0x20, 0x00}, 6},
      {"MOV !abs+X,A", {0xD5, 0x00, 0x30}, 6},  {"ADC A,[dp]+Y", {0x97, 0x20}, 6},
      {"MOV dd,ds", {0xFA, 0x20, 0x21}, 5},     {"RET", {0x6F}, 5},
  };
  for (const Row& r : rows) {
    Vx3Rig rig({0x2F, 0xFE});
    std::fill(rig.image.begin(), rig.image.end(), 0);
    std::copy(r.code.begin(), r.code.end(), rig.image.begin() + 0x0840);
    // Every control path ends in a loop, so a table exists for any of these forms.
    for (uint16_t a : {uint16_t(0x0840 + r.code.size()), uint16_t(0x0900)}) {  // branch offsets are 0
      if (rig.image[a] == 0) {
        rig.image[a] = 0x2F;
        rig.image[a + 1] = 0xFE;
      }
    }
    rig.image[0x20] = 0x00;  // a pointer to $0900 in the direct page
    rig.image[0x21] = 0x09;
    SCOPED_TRACE(r.name);
    rig.start({0x0840});
    rig.s->sp = 0xED;  // RET pops $01EE/$01EF... from a prepared stack
    rig.inst->aram[0x1EE] = 0x00;
    rig.inst->aram[0x1EF] = 0x09;
    rig.s->y = 2;
    rig.s->a = 1;
    int spent = 0;
    do {  // one stage per call for the staged forms
      rig.s->cycle_budget = -1;
      smp_run_vx3();
      spent += rig.s->cycle_budget + 1;
    } while (rig.s->stage != 0);
    EXPECT_EQ(spent, r.cycles) << r.name;
    EXPECT_EQ(rig.s->failed, 0u) << r.name << ": " << rig.failure();
  }
}

TEST(SmpInterp, FailureKindsAndTexts) {
  {  // kind 1: a PC outside the proof, seen by the pc hook, counted as fetched
    Vx3Rig rig({0x1F, 0x20, 0x00});  // JMP [$0020+X]
    rig.inst->aram[0x20] = 0x00;
    rig.inst->aram[0x21] = 0x09;
    rig.inst->aram[0x0900] = 0xBC;
    std::vector<uint16_t> seen;
    static std::vector<uint16_t>* seen_ptr;
    seen_ptr = &seen;
    ApuCallbacks cb{};
    cb.smp_aot_on_instruction = [](void*, uint16_t pc, uint8_t) { seen_ptr->push_back(pc); };
    smp_aot_set_callbacks_vx3(&cb);
    rig.run(10);
    EXPECT_EQ(rig.failure(), "unknown exact S-SMP PC: PC=0900 expected=FF actual=BC");
    EXPECT_EQ(rig.s->fetched_instructions, 2u);
    EXPECT_EQ(rig.s->proved_instructions, 1u);
    EXPECT_EQ(seen, (std::vector<uint16_t>{0x0840, 0x0900}));
    EXPECT_EQ(rig.s->cycle_budget, 0);  // zeroed by the check
  }
  {  // kind 2: a proved PC whose byte changed
    Vx3Rig rig({0xBC, 0x2F, 0xFD});
    rig.inst->aram[0x0841] = 0xEA;
    rig.run(20);
    EXPECT_EQ(rig.failure(), "S-SMP opcode mismatch: PC=0841 expected=2F actual=EA");
    EXPECT_EQ(rig.s->fail_kind, 2u);
  }
  {  // kind 3: a proved opcode that the copy has no handler for
    Vx3Rig rig({0xBC, 0x2F, 0xFD});
    rig.table->opcodes[0xBC] = 0;
    rig.run(20);
    EXPECT_EQ(rig.failure(), "unemitted S-SMP opcode: PC=0841 expected=FF actual=BC");
  }
  {  // kind 4: the driver writes into its own code
    Vx3Rig rig({0xC5, 0x41, 0x08, 0x2F, 0xFE});  // MOV $0841,A
    rig.run(20);
    EXPECT_EQ(rig.failure(), "write to statically compiled S-SMP code: PC=0843 expected=FF actual=00");
    EXPECT_EQ(rig.inst->refused_code_writes, 1u);
    EXPECT_EQ(rig.inst->aram[0x0841], 0x41);
  }
  {  // kind 5: a read of a byte whose known bit is clear
    Vx3Rig rig({0xE5, 0x34, 0x12, 0x2F, 0xFE});  // MOV A,$1234
    rig.inst->known[0x1234 >> 3] = 0;
    rig.run(20);
    EXPECT_EQ(rig.failure(), "unknown ARAM read: PC=0843 address=1234");
    EXPECT_EQ(rig.s->a, 0);
  }
  {  // only the first failure is kept
    Vx3Rig rig({0xBC, 0x2F, 0xFD});
    rig.inst->aram[0x0841] = 0xEA;
    rig.run(20);
    rig.s->cycle_budget = -5;
    EXPECT_EQ(smp_expected_opcode_driver_c(rig.s, 0x0900, 0x00), 0);  // records nothing more
    EXPECT_EQ(rig.s->cycle_budget, 0);
    EXPECT_EQ(rig.s->fail_pc, 0x0841);
  }
}

TEST(SmpInterp, BootProgramVisibility) {
  // vx3's table proves $FFC5 onwards; the image start hides the boot program.
  Vx3Rig rig({0x8F, 0x81, 0xF1, 0x5F, 0xC5, 0xFF}, {0xFFC5});  // MOV $F1,#$81; JMP $FFC5
  rig.inst->aram[0xFFC5] = 0x00;
  rig.run(40);
  EXPECT_EQ(rig.s->failed, 0u) << rig.failure();  // visible: the fetch at $FFC5 reads the ROM
  EXPECT_EQ(rig.s->ipl_visible, 1);

  Vx3Rig hidden({0x5F, 0xC5, 0xFF}, {0xFFC5});
  hidden.run(10);
  EXPECT_EQ(hidden.failure(), "S-SMP opcode mismatch: PC=FFC5 expected=C6 actual=00");
  EXPECT_EQ(smp_expected_opcode_driver_c(hidden.s, 0xFFC0, 0xCD), 0);  // not in driver C's table
}

TEST(SmpInterp, StoreToATimerOutputClearsItThroughTheDummyRead) {
  Vx3Rig rig({0xC4, 0xFD, 0x2F, 0xFE});  // MOV $FD,A
  rig.s->timers[0].output = 5;
  rig.run(4);
  EXPECT_EQ(rig.s->timers[0].output, 0);
  EXPECT_EQ(rig.inst->aram[0xFD], 0);
}

TEST(SmpInterp, CallReturnAndStack) {
  // CALL $0850; BRA *   /  $0850: PUSH A; POP X; INC X; RET
  Vx3Rig rig({0x3F, 0x50, 0x08, 0x2F, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2D, 0xCE, 0x3D, 0x6F});
  rig.s->a = 0x41;
  rig.run(8 + 4 + 4 + 2 + 5);
  EXPECT_EQ(rig.s->failed, 0u) << rig.failure();
  EXPECT_EQ(rig.s->pc, 0x0843);
  EXPECT_EQ(rig.s->x, 0x42);
  EXPECT_EQ(rig.s->sp, 0xEF);
  EXPECT_EQ(rig.inst->aram[0x1EF], 0x08);  // return address high, then low
  EXPECT_EQ(rig.inst->aram[0x1EE], 0x43);
}

}  // namespace

namespace {

// Poll loops performed several turns at once leave the instance as turn by turn does: timer
// waits that end when the timer steps, port waits on values that keep or end them, and runs cut
// at every cycle of a turn.
TEST(SmpInterp, PollLoopTurnsAtOnceMatchTurnByTurn) {
  const std::initializer_list<uint8_t> program = {
      0x8F, 0x03, 0xFA,  // MOV $FA,#3: timer 0 every 3 steps
      0x8F, 0x05, 0xFC,  // MOV $FC,#5: timer 2 every 5 steps
      0x8F, 0x05, 0xF1,  // MOV $F1,#5: timers 0 and 2 on
      0xE4, 0xFD,        // 0849: MOV A,$FD
      0xF0, 0xFC,        //       BEQ 0849
      0xE4, 0xFF,        // 084D: MOV A,$FF
      0xF0, 0xFC,        //       BEQ 084D
      0xE4, 0xF4,        // 0851: MOV A,$F4
      0xF0, 0xFC,        //       BEQ 0851 (waits for a non-zero port 0)
      0xE4, 0xF5,        // 0855: MOV A,$F5
      0xD0, 0xFC,        //       BNE 0855 (waits for a zero port 1)
      0x2F, 0xF0,        //       BRA 0849
  };
  const int32_t chunks[] = {1, 2, 3, 5, 7, 13, 64, 200, 1000, 4000, 3, 6, 9000, 7, 77, 20000, 1, 30000};
  std::vector<std::vector<uint8_t>> states;
  for (int skip = 1; skip >= 0; --skip) {
    Vx3Rig rig(program);
    smp_poll_skip_vx3(skip);
    for (size_t i = 0; i < std::size(chunks); ++i) {
      rig.inst->port_in[0] = i >= 6 && i % 3 == 0 ? 0x40 : 0x00;
      rig.inst->port_in[1] = i % 4 == 1 ? 0x81 : 0x00;
      rig.run(chunks[i]);
      const uint8_t* p = reinterpret_cast<const uint8_t*>(rig.inst);
      std::vector<uint8_t> state(p, p + sizeof *rig.inst);
      if (skip) states.push_back(state);
      else ASSERT_EQ(state, states[i]) << "after chunk " << i;
    }
    EXPECT_EQ(rig.s->failed, 0u) << rig.failure();
  }
  smp_poll_skip_vx3(1);
}

}  // namespace
