/*
 * Checks how a proof table is derived: starting from given entry points, instructions are followed
 * through their successors, and the table records the opcode at each start, the code bytes and the
 * number of separate code runs. The tests cover the opcode list, the boot program, the built-in
 * tables, a small hand-assembled driver and two images that must be refused. Most derive a table
 * from an image and compare its counts or error with values worked out by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/smp_proof.h"

namespace {

// A null `image` leaves only the boot program to derive from, so entries must then lie in it.
std::unique_ptr<SmpProofTable> derive(const std::vector<uint8_t>* image, std::vector<uint16_t> entries) {
  auto t = std::make_unique<SmpProofTable>();
  smp_proof_derive(*t, image ? image->data() : nullptr, entries.data(), entries.size());
  return t;
}

// Lists the instruction starts in ascending order; 0 in `expected` means no start. The counter is
// 32 bits wide because a 16-bit one would wrap and never reach 65536.
std::vector<uint16_t> starts_of(const SmpProofTable& t) {
  std::vector<uint16_t> v;
  for (uint32_t a = 0; a < 65536; ++a)
    if (t.expected[a]) v.push_back(static_cast<uint16_t>(a));
  return v;
}

TEST(SmpProof, OpcodeSetsHaveTheirSizes) {
  // The driver sets overlap, so their sizes add up to more than `all`. The last three count the
  // staged opcodes within each set.
  int all = 0, a = 0, b = 0, c = 0, sa = 0, sb = 0, sc = 0;
  for (const SmpOpcodeInfo& i : kSmpOpcodes) {
    ++all;
    a += (i.drivers & kDriverA) != 0;
    b += (i.drivers & kDriverB) != 0;
    c += (i.drivers & kDriverC) != 0;
    sa += (i.drivers & kDriverA) && i.staged;
    sb += (i.drivers & kDriverB) && i.staged;
    sc += (i.drivers & kDriverC) && i.staged;
    EXPECT_NE(i.opcode, 0x00);  // NOP stands for "no entry"
  }
  EXPECT_EQ(all, 135);
  EXPECT_EQ(a, 115);
  EXPECT_EQ(b, 100);
  EXPECT_EQ(c, 107);
  EXPECT_EQ(sa, 28);
  EXPECT_EQ(sb, 24);
  EXPECT_EQ(sc, 25);
}

TEST(SmpProof, BootProgramFromEachEntry) {
  const auto reset = derive(nullptr, {0xFFC0});
  ASSERT_EQ(reset->error, kProofOk);
  EXPECT_EQ(reset->starts, 32u);
  EXPECT_EQ(reset->ipl_starts, 32u);
  EXPECT_EQ(reset->expected[0xFFC0], 0xCD);  // MOV X,#imm
  EXPECT_EQ(reset->expected[0xFFFB], 0x1F);  // JMP [!abs+X]
  // An operand byte is code but not a start, so its entry stays 0.
  EXPECT_EQ(reset->expected[0xFFC1], 0x00);
  EXPECT_EQ(reset->code_bytes, 62u);  // $FFC0-$FFFD: the vector is no code
  EXPECT_EQ(reset->code_runs, 1u);

  const auto loop = derive(nullptr, {0xFFC5});
  // Entering at $FFC5 skips the starts at $FFC0, $FFC2 and $FFC3: 32 - 3 = 29.
  EXPECT_EQ(loop->starts, 29u);
  for (uint16_t a : {0xFFC0, 0xFFC2, 0xFFC3}) EXPECT_EQ(loop->expected[a], 0) << a;
  EXPECT_EQ(loop->expected[0xFFC5], 0xC6);

  for (int op = 0; op < 256; ++op) {
    if (!reset->opcodes[op]) continue;
    const SmpOpcodeInfo* info = smp_opcode_info(static_cast<uint8_t>(op));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->drivers & kDriverA) << op;  // the boot program runs on driver A's copy
  }
}

TEST(SmpProof, BuiltInTablesWithoutDriverData) {
  // Which counts apply depends on whether the driver's data was built in. Without it, A holds the
  // whole boot program, B nothing, and C the boot program from $FFC5.
  if (!kSmpProofDriverAComplete) {
    EXPECT_EQ(kSmpProofDriverA.starts, 32u);
  } else {
    EXPECT_EQ(kSmpProofDriverA.starts, 1148u);
  }
  if (!kSmpProofDriverBComplete) {
    EXPECT_EQ(kSmpProofDriverB.starts, 0u);
  } else {
    EXPECT_EQ(kSmpProofDriverB.starts, 1216u);
  }
  if (!kSmpProofDriverCComplete) {
    EXPECT_EQ(kSmpProofDriverC.starts, 29u);
    EXPECT_EQ(kSmpProofDriverC.expected[0xFFC0], 0);
  } else {
    EXPECT_EQ(kSmpProofDriverC.starts, 1259u);
  }
}

// A hand-assembled driver: every successor rule, and code reached only through a dispatch.
TEST(SmpProof, ReachabilityRule) {
  std::vector<uint8_t> img(65536, 0);
  const uint8_t code[] = {
      0x20,              // 0800 CLRP
      0x3F, 0x20, 0x08,  // 0801 CALL $0820
      0xF0, 0x03,        // 0804 BEQ $0809
      0x5F, 0x12, 0x08,  // 0806 JMP $0812
      0xE3, 0x05, 0x02,  // 0809 BBS $05.7,$080E
      0x2F, 0xF3,        // 080C BRA $0801
      0x1F, 0x30, 0x08,  // 080E JMP [$0830+X]
  };
  std::copy(std::begin(code), std::end(code), img.begin() + 0x0800);
  img[0x0812] = 0x6F;  // RET
  img[0x0820] = 0xBC;  // INC A
  img[0x0821] = 0x6F;  // RET
  img[0x0830] = 0x50;  // dispatch word to $0850: never followed
  img[0x0831] = 0x08;
  img[0x0850] = 0xBC;
  img[0x0851] = 0x6F;
  const auto t = derive(&img, {0x0800});
  ASSERT_EQ(t->error, kProofOk);
  // CALL and both branches yield two successors, BRA and JMP $0812 one, and RET and the indexed
  // jump none. The BRA back to $0801 meets a start already proved, which ends that path.
  EXPECT_EQ(starts_of(*t), (std::vector<uint16_t>{0x0800, 0x0801, 0x0804, 0x0806, 0x0809, 0x080C, 0x080E, 0x0812,
                                                  0x0820, 0x0821}));
  // $0800-$0810, $0812 and $0820-$0821. The unused byte at $0811 separates the first two runs.
  EXPECT_EQ(t->code_bytes, 17u + 1 + 2);
  EXPECT_EQ(t->code_runs, 3u);
  // Ten starts but nine opcodes, since RET occurs twice.
  EXPECT_EQ(t->opcode_count, 9u);
  EXPECT_EQ(t->staged_count, 0u);
  const auto with_dispatch = derive(&img, {0x0800, 0x0850});
  ASSERT_EQ(with_dispatch->error, kProofOk);
  EXPECT_EQ(with_dispatch->starts, 12u);  // an entry point proves its handler
}

TEST(SmpProof, RefusesForeignOpcodesAndOverlaps) {
  std::vector<uint8_t> img(65536, 0);
  img[0x0800] = 0xBC;  // INC A, then NOP (in no set)
  auto t = derive(&img, {0x0800});
  EXPECT_EQ(t->error, kProofUnknownOpcode);
  EXPECT_EQ(t->error_pc, 0x0801);
  EXPECT_EQ(t->error_byte, 0x00);

  // A branch into the operand of an earlier instruction.
  const uint8_t overlap[] = {0xE8, 0x2F, 0xD0, 0xFD};  // MOV A,#$2F; BNE $0801
  std::fill(img.begin(), img.end(), 0);
  std::copy(std::begin(overlap), std::end(overlap), img.begin() + 0x0800);
  // BRA to itself ends the fall-through path properly, so the branch to $0801, the operand of the
  // MOV, is what gets refused.
  img[0x0804] = 0x2F;
  img[0x0805] = 0xFE;
  t = derive(&img, {0x0800});
  EXPECT_EQ(t->error, kProofOverlap);
}

}  // namespace
