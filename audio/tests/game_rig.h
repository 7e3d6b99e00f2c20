// The game instance running a hand-assembled test driver that the boot program receives
// through the ports: the driver sets up voice 0 with echo, then counts timer-0 steps into
// APU-to-CPU port 1; a $77 on CPU-to-APU port 2 makes it write into its own code.
#pragma once
#include "smp_fixture.h"

struct GameRig {
  ApuInstance* inst = apu_instance_game();
  std::vector<uint8_t> image = std::vector<uint8_t>(65536, 0);  // the driver as uploaded
  std::unique_ptr<SmpProofTable> table = std::make_unique<SmpProofTable>();
  uint64_t clock = 0;
  uint16_t end = 0;  // one past the uploaded bytes
  uint16_t code_write_pc = 0;  // the address of the driver's MOV !abs,A

  GameRig() {
    assemble();
    const uint16_t entries[] = {0xFFC0, 0x0800};
    smp_proof_derive(*table, image.data(), entries, 2);
    EXPECT_EQ(table->error, kProofOk);
    smp_aot_release_game();
    char msg[256];
    EXPECT_EQ(smp_aot_acquire_game(msg, sizeof msg), 1) << msg;
    smp_aot_use_driver_game(table.get());
  }
  ~GameRig() {
    smp_aot_use_driver_game(nullptr);
    smp_aot_release_game();
  }

  void assemble() {
    std::vector<uint8_t> c = {0x20, 0xCD, 0xEF, 0xBD};  // CLRP; MOV X,#$EF; MOV SP,X
    const uint8_t regs[][2] = {
        {0x0C, 0x7F}, {0x1C, 0x7F}, {0x2C, 0x30}, {0x3C, 0x30}, {0x5D, 0x0A}, {0x6D, 0x40}, {0x7D, 0x01},
        {0x0D, 0x40}, {0x4D, 0x01}, {0x0F, 0x7F}, {0x00, 0x7F}, {0x01, 0x60}, {0x02, 0x00}, {0x03, 0x10},
        {0x04, 0x00}, {0x05, 0x8F}, {0x06, 0xE0}, {0x6C, 0x00}, {0x4C, 0x01},
    };
    for (const auto& r : regs) c.insert(c.end(), {0x8F, r[0], 0xF2, 0x8F, r[1], 0xF3});  // MOV $F2/$F3,#
    c.insert(c.end(), {0x8F, 0x02, 0xFA, 0x8F, 0x01, 0xF1});  // timer 0 target 2, on; boot program hidden
    const uint16_t loop = static_cast<uint16_t>(0x0800 + c.size());
    c.insert(c.end(), {0xE4, 0xFD, 0xF0, 0xFC,      // MOV A,$FD; BEQ loop
                       0xAB, 0x10, 0xE4, 0x10,      // INC $10; MOV A,$10
                       0xC4, 0xF5,                  // MOV $F5,A
                       0xE4, 0xF6, 0x68, 0x77,      // MOV A,$F6; CMP A,#$77
                       0xD0, 0x03});                // BNE +3
    code_write_pc = static_cast<uint16_t>(0x0800 + c.size());
    c.insert(c.end(), {0xC5, 0x00, 0x08});          // MOV $0800,A
    c.push_back(0x2F);
    c.push_back(static_cast<uint8_t>(loop - (0x0800 + c.size() + 1)));  // BRA loop
    std::copy(c.begin(), c.end(), image.begin() + 0x0800);
    // Directory at $0A00, one looping block at $0A10.
    const uint8_t dir[] = {0x10, 0x0A, 0x10, 0x0A};
    std::copy(std::begin(dir), std::end(dir), image.begin() + 0x0A00);
    const uint8_t brr[] = {0xB3, 0x17, 0x9F, 0x35, 0x7C, 0xE1, 0x20, 0x6B, 0xD4};
    std::copy(std::begin(brr), std::end(brr), image.begin() + 0x0A10);
    end = 0x0A19;
  }

  uint8_t rd(uint32_t port) {
    clock += 256;
    int ok = 0;
    char msg[256];
    const uint8_t v = smp_aot_port_read_game(clock, port, &ok, msg, sizeof msg);
    EXPECT_EQ(ok, 1) << msg;
    return v;
  }
  void wr(uint32_t port, uint8_t v) {
    clock += 256;
    char msg[256];
    EXPECT_EQ(smp_aot_port_write_game(clock, port, v, msg, sizeof msg), 1) << msg;
  }
  bool wait(uint32_t port, uint8_t v) {
    for (int i = 0; i < 400; ++i)
      if (rd(port) == v) return true;
    return false;
  }
  // The boot program's transfer: one block at $0800, then a jump to the driver.
  bool upload() {
    if (!wait(0, 0xAA) || rd(1) != 0xBB) return false;
    wr(1, 1);
    wr(2, 0x00);
    wr(3, 0x08);
    wr(0, 0xCC);
    if (!wait(0, 0xCC)) return false;
    uint8_t counter = 0;
    for (uint32_t a = 0x0800; a < end; ++a, ++counter) {
      wr(1, image[a]);
      wr(0, counter);
      if (!wait(0, counter)) return false;
    }
    wr(1, 0);
    wr(2, 0x00);
    wr(3, 0x08);
    const uint8_t go = static_cast<uint8_t>(counter + 1);
    wr(0, go);
    return wait(0, go);
  }
  bool advance(uint64_t clocks, std::string* text = nullptr) {
    clock += clocks;
    char msg[256];
    const int ok = smp_aot_advance_to_game(clock, msg, sizeof msg);
    if (text) *text = msg;
    return ok == 1;
  }
};
