// An S-SMP assembler for the generated sound driver: one instruction per call, named as in the
// opcode table of audio/smp_proof.h ("MOV dp,#imm", "BBC dp.0,rel", "JMP [!abs+X]"), with its
// operands in the order the name gives them; operands are numbers or labels ("events",
// "events+1", "<songs" and ">songs" for the low and high byte). Data blocks may sit between the
// instructions, and the assembler keeps where each instruction lies.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace game_image {

struct SmpArg {
  SmpArg(int v) : value(v) {}
  SmpArg(const char* l) : label(l) {}
  int value = 0;
  std::string label;  // "name", "name+N", "<name" or ">name"; empty for a number
};

class SmpCode {
 public:
  explicit SmpCode(uint16_t origin) : pc_(origin) {}
  SmpCode& operator()(const std::string& name, std::vector<SmpArg> args = {});
  SmpCode& label(const std::string& name);
  SmpCode& bytes(const std::vector<uint8_t>& data);
  SmpCode& words(const std::vector<SmpArg>& data);  // low byte first
  uint16_t here() const { return pc_; }

  struct Placed {
    uint16_t address;
    uint8_t opcode;
    uint8_t length;
  };
  // Resolves the labels into the 65,536 bytes of `aram`; 0 with the first reason in `error`
  // (an unknown name or label, a branch out of reach, a value out of its field).
  int finish(std::vector<uint8_t>* aram, std::string* error) const;
  const std::vector<Placed>& instructions() const { return placed_; }
  int address_of(const std::string& label) const;  // -1 when not defined

 private:
  struct Field {
    uint16_t at;
    uint8_t size;    // 1 or 2
    bool relative;   // 1-byte displacement from `base`
    uint16_t base;
    SmpArg arg;
  };
  int resolve(const SmpArg& a, std::string* error) const;

  uint16_t pc_;
  std::vector<std::pair<uint16_t, uint8_t>> fixed_;  // opcode and data bytes
  std::vector<Field> fields_;
  std::vector<Placed> placed_;
  std::map<std::string, uint16_t> labels_;
  std::vector<std::string> errors_;
};

}  // namespace game_image
