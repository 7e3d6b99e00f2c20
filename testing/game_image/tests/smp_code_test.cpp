/*
 * Checks the SMP assembler by its output bytes and its error texts. Each case builds a fresh
 * SmpCode at $0900, adds one instruction by its name and operands, and calls finish(), which
 * resolves the labels and fills the memory image or gives an error.
 */
#include "../smp_code.h"

#include <gtest/gtest.h>

namespace game_image {
namespace {

// One instruction at $0900, where the label "here" stands.
struct Encoded {
  const char* name;
  std::vector<SmpArg> args;
  std::vector<uint8_t> bytes;
};

TEST(SmpCode, EncodesOperandsInTheProcessorsOrder) {
  // Relative operands count from the end of the instruction: BBC is 3 bytes, so from $0903 back to
  // $0900 is -3, or FD, and CBNE to here+5 is $0905 - $0903 = 2. "<" takes the low byte of a label
  // expression and ">" the high one: here+64 is $0940, which gives 40.
  const Encoded cases[] = {
      {"MOV dp,#imm", {0xF2, 0x6C}, {0x8F, 0x6C, 0xF2}},  // the immediate first
      {"ADC dp,#imm", {0xA1, 0x3B}, {0x98, 0x3B, 0xA1}},
      {"CMP dp,dp", {0x09, 0x0A}, {0x69, 0x0A, 0x09}},  // the source first
      {"OR dp,dp", {0x0C, 0x0E}, {0x09, 0x0E, 0x0C}},
      {"BBC dp.7,rel", {0x06, "here"}, {0xF3, 0x06, 0xFD}},  // the target last
      {"CBNE dp+X,rel", {0x18, "here+5"}, {0xDE, 0x18, 0x02}},
      {"DBNZ Y,rel", {"here"}, {0xFE, 0xFE}},
      {"JMP [!abs+X]", {0x1234}, {0x1F, 0x34, 0x12}},
      {"MOV A,!abs+Y", {"here+1"}, {0xF6, 0x01, 0x09}},
      {"MOV dp,#imm", {0x90, "<here+64"}, {0x8F, 0x40, 0x90}},
      {"MOV dp,#imm", {0x91, ">here"}, {0x8F, 0x09, 0x91}},
      {"XCN A", {}, {0x9F}},
  };
  for (const Encoded& c : cases) {
    SmpCode a(0x0900);
    a.label("here")(c.name, c.args);
    std::vector<uint8_t> aram;
    std::string error;
    // An assertion, not an expectation, because the lines below index the image and the
    // instruction list.
    ASSERT_EQ(a.finish(&aram, &error), 1) << c.name << ": " << error;
    // The image is indexed by address, so the code starts at offset 0x0900 and not at 0.
    EXPECT_EQ(std::vector<uint8_t>(aram.begin() + 0x0900, aram.begin() + 0x0900 + ptrdiff_t(c.bytes.size())), c.bytes)
        << c.name;
    ASSERT_EQ(a.instructions().size(), 1u);
    EXPECT_EQ(a.instructions()[0].length, c.bytes.size()) << c.name;
  }
}

TEST(SmpCode, RefusesWhatItCannotEncode) {
  const struct {
    const char* name;
    std::vector<SmpArg> args;
    const char* error;
  } cases[] = {
      {"NOP", {}, "no opcode is named \"NOP\""},
      {"MOV A,#imm", {}, "\"MOV A,#imm\" takes 1 operand, not 0"},
      {"MOV A,#imm", {0x100}, "the operand at $0901 (256) does not fit its field"},
      {"BRA rel", {"far"}, "the operand at $0901 (far) does not fit its field"},
      {"JMP !abs", {"nowhere"}, "label nowhere is not defined"},
  };
  for (const auto& c : cases) {
    SmpCode a(0x0900);
    // The 200 bytes put "far" out of reach of a branch: BRA ends at $0902 and the label stands at
    // $09CA, 200 bytes on, where a signed byte reaches 127.
    a(c.name, c.args).bytes(std::vector<uint8_t>(200, 0)).label("far");
    std::vector<uint8_t> aram;
    std::string error;
    EXPECT_EQ(a.finish(&aram, &error), 0) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

}  // namespace
}  // namespace game_image
