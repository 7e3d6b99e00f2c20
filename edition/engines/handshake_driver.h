// A hand-assembled sound driver for the vx2 instance that answers the transfer engines'
// handshakes and does nothing else: $77 on port 1, the bit-7 echo of port 0, and the block
// upload on port 3 ($AB/$CD, length, destination, data groups, $BC). Entry $0810; the
// audio-RAM image, its proof table and a synthetic VX2 data set that uploads into $2000-$3FFF.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/smp_proof.h"
#include "edition/music_data.h"

struct HandshakeDriver {
  std::vector<uint8_t> image = std::vector<uint8_t>(65536, 0);
  std::unique_ptr<SmpProofTable> table = std::make_unique<SmpProofTable>();
  std::vector<std::vector<uint8_t>> streams;
  TransferData data{};

  HandshakeDriver() {
    assemble();
    const uint16_t entry = 0x0810;
    smp_proof_derive(*table, image.data(), &entry, 1);
  }

  // Transfers of `count` records of `length` bytes from `at`, numbered from `seed`.
  static std::vector<uint8_t> stream(uint16_t at, size_t count, size_t length, uint8_t seed) {
    std::vector<uint8_t> s{'V', 'X', '2', 'X', 'F', 'E', 'R', '1'};
    auto put = [&s](uint64_t v, int n) {
      for (int i = 0; i < n; ++i) s.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(count, 4);
    for (size_t k = 0; k < count; ++k) {
      put(at + k * length, 2);
      put(length, 4);
      for (size_t i = 0; i < length; ++i) s.push_back(static_cast<uint8_t>(seed + k * 31 + i * 7));
    }
    return s;
  }

  // Base stream: three transfers at $2000; tracks 1-3: two transfers at $3000.
  const TransferData* vx2_data() {
    streams = {stream(0x2000, 3, 40, 1), stream(0x3000, 2, 25, 2), stream(0x3000, 2, 25, 3), stream(0x3000, 2, 25, 4)};
    data = TransferData{image.data(), image.size(), 4, {}, {}};
    for (size_t i = 0; i < streams.size(); ++i) {
      data.streams[i] = streams[i].data();
      data.stream_sizes[i] = streams[i].size();
    }
    return &data;
  }

 private:
  std::vector<uint8_t> code;
  std::map<std::string, size_t> labels;
  std::vector<std::pair<size_t, std::string>> branches;  // offset byte, target

  void op(std::initializer_list<uint8_t> bytes) { code.insert(code.end(), bytes); }
  void label(const std::string& name) { labels[name] = code.size(); }
  void branch(uint8_t opcode, const std::string& target) {
    code.push_back(opcode);
    branches.push_back({code.size(), target});
    code.push_back(0);
  }
  // Waits until CPU port 3 holds #imm (or the byte at dp $04 when `from_dp`).
  void wait_port3(const std::string& name, uint8_t value, bool from_dp = false) {
    label(name);
    op({0xE4, 0xF7});                                 // MOV A,$F7
    op({static_cast<uint8_t>(from_dp ? 0x64 : 0x68), from_dp ? uint8_t{0x04} : value});  // CMP A,#v / CMP A,$04
    branch(0xD0, name);                               // BNE
  }
  void store_byte(uint8_t port) {
    op({0xE4, port, 0xD7, 0x02, 0x3A, 0x02, 0x1A, 0x00});  // MOV A,port; MOV [$02]+Y,A; INCW $02; DECW $00
  }

  void assemble() {
    op({0x8F, 0x77, 0xF5, 0x8D, 0x00});  // MOV $F5,#$77; MOV Y,#0
    label("main");
    op({0xE4, 0xF4, 0x28, 0x80, 0xC4, 0xF4});  // port 0: echo bit 7
    op({0xE4, 0xF7, 0x68, 0xAB});              // port 3 = $AB?
    branch(0xD0, "main");
    op({0x8F, 0xCD, 0xF7});                    // MOV $F7,#$CD
    wait_port3("length", 0xFF);
    op({0xE4, 0xF4, 0xC4, 0x00, 0xE4, 0xF5, 0xC4, 0x01, 0x8F, 0xFF, 0xF7});  // $00-01 = length; ack $FF
    wait_port3("dest", 0x00);
    op({0xE4, 0xF4, 0xC4, 0x02, 0xE4, 0xF5, 0xC4, 0x03, 0x8F, 0x00, 0xF7});  // $02-03 = destination; ack $00
    op({0x8F, 0xFF, 0x04});                                                    // $04 = toggle $FF
    wait_port3("group", 0, true);
    store_byte(0xF4);
    branch(0xF0, "ack");
    store_byte(0xF5);
    branch(0xF0, "ack");
    store_byte(0xF6);
    label("ack");
    op({0xE4, 0x04, 0xC4, 0xF7, 0x48, 0xFF, 0xC4, 0x04});  // ack the toggle; next toggle
    op({0xE4, 0x00, 0x04, 0x01});                          // remaining?
    branch(0xD0, "group");
    wait_port3("end", 0, true);
    op({0x8F, 0xBC, 0xF7});
    wait_port3("bc", 0xBC);
    op({0x8F, 0x00, 0xF7});
    branch(0x2F, "main");
    for (const auto& [at, target] : branches)
      code[at] = static_cast<uint8_t>(static_cast<int>(labels.at(target)) - static_cast<int>(at + 1));
    std::copy(code.begin(), code.end(), image.begin() + 0x0810);
  }
};
