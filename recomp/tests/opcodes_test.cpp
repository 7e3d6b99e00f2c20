#include "recomp/opcodes.h"

#include <gtest/gtest.h>

#include <string>

#include "recomp/walk.h"

namespace recomp {
namespace {

// Lengths with 8-bit accumulator and index registers, opcode $00 to $FF, one row per high nibble.
const char* const kLengths8[16] = {
    "2222222212113334", "2222222213113334", "3242222212113334", "2222222213113334",
    "1222322212113334", "2222322213114334", "1232222212113334", "2222222213113334",
    "2232222212113334", "2222222213113334", "2222222212113334", "2222222213113334",
    "2222222212113334", "2222222213113334", "2222222212113334", "2222322213113334",
};

TEST(OpcodeTable, LengthsWithEightBitRegisters) {
  for (int op = 0; op < 256; ++op) {
    const unsigned want = unsigned(kLengths8[op >> 4][op & 15] - '0');
    EXPECT_EQ(instruction_length(uint8_t(op), Context::M1X1), want) << "opcode " << std::hex << op;
    EXPECT_EQ(instruction_length(uint8_t(op), Context::E), want) << "opcode " << std::hex << op;
  }
}

TEST(OpcodeTable, ImmediatesFollowTheirWidthBit) {
  for (uint8_t op : {0x09, 0x29, 0x49, 0x69, 0x89, 0xA9, 0xC9, 0xE9}) {
    EXPECT_EQ(instruction_length(op, Context::M0X1), 3u) << int(op);
    EXPECT_EQ(instruction_length(op, Context::M1X0), 2u) << int(op);
  }
  for (uint8_t op : {0xA0, 0xA2, 0xC0, 0xE0}) {
    EXPECT_EQ(instruction_length(op, Context::M1X0), 3u) << int(op);
    EXPECT_EQ(instruction_length(op, Context::M0X1), 2u) << int(op);
  }
  // REP, SEP and WDM take one byte whatever the context.
  for (uint8_t op : {0xC2, 0xE2, 0x42}) EXPECT_EQ(instruction_length(op, Context::M0X0), 2u);
}

struct CycleRow {
  Context ctx;
  uint8_t opcode;
  unsigned cycles;
};

TEST(OpcodeTable, CycleTableRule) {
  const CycleRow rows[] = {
      {Context::E, 0xD8, 2},     // CLD
      {Context::E, 0x8D, 4},     // STA abs, 8-bit
      {Context::E, 0xFB, 2},     // XCE
      {Context::M0X0, 0x22, 8},  // JSL
      {Context::M0X0, 0xA9, 3},  // LDA #, 16-bit
      {Context::M0X0, 0x9C, 5},  // STZ abs, 16-bit
      {Context::M0X0, 0xF0, 3},  // BEQ, counted as taken
      {Context::M1X1, 0xB9, 5},  // LDA abs,Y: page crossing counted with 8-bit index
      {Context::M0X0, 0x85, 4},  // STA dp, 16-bit
      {Context::M0X0, 0x91, 7},  // STA (dp),Y, 16-bit
      {Context::M1X0, 0xB1, 6},  // LDA (dp),Y, 8-bit
      {Context::M0X0, 0x26, 7},  // ROL dp, 16-bit read-modify-write
      {Context::M0X0, 0x54, 7},  // MVN
      {Context::M0X0, 0x6B, 6},  // RTL
      {Context::M1X0, 0xAE, 5},  // LDX abs with 16-bit index
      {Context::M1X1, 0xAE, 4},
      {Context::M0X0, 0xDA, 4},  // PHX, 16-bit
      {Context::M1X1, 0xDA, 3},
      {Context::M0X0, 0x68, 5},  // PLA, 16-bit
      {Context::M1X0, 0x3E, 7},  // ROL abs,X, 8-bit
      {Context::M0X0, 0xEE, 8},  // INC abs, 16-bit
      {Context::M0X0, 0x1A, 2},  // INC A
      {Context::M0X0, 0xE0, 3},  // CPX #, 16-bit
      {Context::M0X0, 0x9D, 6},  // STA abs,X: its extra cycle is part of the store
      {Context::M0X0, 0xBF, 6},  // LDA long,X, 16-bit: no page crossing cycle
      {Context::M0X0, 0xFC, 8},  // JSR (abs,X)
      {Context::M0X0, 0x40, 7},  // RTI in native mode
      {Context::M0X0, 0xEB, 3},  // XBA
  };
  for (const CycleRow& r : rows)
    EXPECT_EQ(instruction_cycles(r.opcode, r.ctx), r.cycles)
        << context_name(r.ctx) << " opcode " << std::hex << int(r.opcode);
}

TEST(OpcodeTable, DisassemblyNamesOperandsAndTargets) {
  struct Row {
    uint8_t bytes[4];
    Context ctx;
    uint16_t address;
    const char* text;
  } rows[] = {
      {{0xA9, 0x34, 0x12, 0}, Context::M0X0, 0x8000, "LDA #$1234"},
      {{0xA9, 0x34, 0x12, 0}, Context::M1X0, 0x8000, "LDA #$34"},
      {{0xBF, 0x00, 0x70, 0x7E}, Context::M0X0, 0x8000, "LDA $7E7000,X"},
      {{0xB1, 0xEB, 0, 0}, Context::M0X0, 0x8000, "LDA ($EB),Y"},
      {{0xD0, 0xFE, 0, 0}, Context::M0X0, 0x8010, "BNE $8010"},
      {{0x82, 0xFD, 0xFF, 0}, Context::M0X0, 0x8010, "BRL $8010"},
      {{0x54, 0x7E, 0x09, 0}, Context::M0X0, 0x8000, "MVN $7E,$09"},
      {{0xFC, 0x08, 0x00, 0}, Context::M0X0, 0x8000, "JSR ($0008,X)"},
      {{0x0A, 0, 0, 0}, Context::M0X0, 0x8000, "ASL A"},
  };
  for (const Row& r : rows) EXPECT_EQ(disassemble(r.bytes, r.ctx, r.address), r.text);
}

}  // namespace
}  // namespace recomp
