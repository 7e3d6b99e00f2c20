#include "../driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "game_rig.h"
#include "proof_search.h"

namespace game_image {
namespace {

const SoundDriver& driver() {
  static const SoundDriver d = [] {
    SoundDriver out;
    std::string error;
    EXPECT_EQ(sound_driver(&out, &error), 1) << error;
    return out;
  }();
  return d;
}

// The search from the boot program's reset entry and $0800 finds the driver's handlers, and
// their table shows driver A's figures.
TEST(SoundDriver, EntrySearchFindsEveryHandler) {
  const SoundDriver& d = driver();
  ASSERT_EQ(d.aram.size(), 65536u);
  std::vector<uint16_t> entries;
  std::string report;
  ASSERT_EQ(smp_find_entries(d.aram.data(), {0xFFC0, 0x0800}, kDriverA, *smp_driver_figures(kDriverA), &entries, &report),
            1)
      << report;
  EXPECT_EQ(std::set<uint16_t>(entries.begin(), entries.end()), std::set<uint16_t>(d.entries.begin(), d.entries.end()));
  auto table = std::make_unique<SmpProofTable>();
  smp_proof_derive(*table, d.aram.data(), entries.data(), entries.size());
  EXPECT_EQ(smp_table_refusal(*table, kDriverA, *smp_driver_figures(kDriverA)), "");
  // The base code reads the commands' and the events' tables; the extras' table is read by an
  // event handler, so its handlers come through that one.
  EXPECT_EQ(smp_dispatch_tables(d.aram.data(), *table, kDriverA).size(), 3u);
  const uint16_t base[] = {0xFFC0, 0x0800};
  smp_proof_derive(*table, d.aram.data(), base, 2);
  EXPECT_EQ(smp_dispatch_tables(d.aram.data(), *table, kDriverA).size(), 2u);
}

// The first and last instructions that the extraction looks for.
TEST(SoundDriver, BeginsAndEndsAsDriverA) {
  const struct {
    uint16_t address;
    const char* name;
  } telling[] = {{0x0800, "CLRP"},        {0x0801, "MOV X,#imm"}, {0x0803, "MOV SP,X"},
                 {0x0804, "MOV A,#imm"},  {0x0806, "MOV X,A"},    {0x0807, "MOV (X)+,A"},
                 {0x133C, "OR A,#imm"},   {0x133E, "MOV dp,A"},   {0x1340, "RET"}};
  const SoundDriver& d = driver();
  for (const auto& t : telling) {
    const SmpOpcodeInfo* info = smp_opcode_info(d.aram[t.address]);
    ASSERT_NE(info, nullptr) << t.address;
    EXPECT_STREQ(info->name, t.name) << std::hex << t.address;
  }
  EXPECT_TRUE(std::all_of(d.aram.begin() + 0x1341, d.aram.end(), [](uint8_t b) { return b == 0; }));
}

// The stream read back as the boot-loader upload reads it: blocks of length, address and bytes
// up to the block of length 0 with the jump address, then the closing $FF, the only one.
TEST(SoundDriver, UploadStreamRoundTrips) {
  const SoundDriver& d = driver();
  const std::vector<uint8_t> stream = upload_stream(d.aram);
  ASSERT_FALSE(stream.empty());
  EXPECT_EQ(std::find(stream.begin(), stream.end(), 0xFF) - stream.begin(), ptrdiff_t(stream.size() - 1));
  std::vector<uint8_t> aram(65536, 0);
  size_t at = 0;
  uint32_t jump = 0x10000;
  int blocks = 0;
  while (at + 4 <= stream.size()) {
    const uint32_t length = stream[at] | stream[at + 1] << 8, address = stream[at + 2] | stream[at + 3] << 8;
    at += 4;
    if (length == 0) {
      jump = address;
      break;
    }
    ASSERT_LE(at + length, stream.size());
    std::copy(stream.begin() + ptrdiff_t(at), stream.begin() + ptrdiff_t(at + length), aram.begin() + address);
    at += length;
    ++blocks;
  }
  EXPECT_EQ(jump, 0x0800u);
  EXPECT_GT(blocks, 1) << "the upload's later blocks are what the boot program's protocol tests";
  EXPECT_EQ(at + 1, stream.size());
  EXPECT_EQ(aram, d.aram);
}

// The driver received through the boot program on the game's instance, with its own table:
// every command and every song plays without a failure, and the status port follows.
struct DriverRig : GameRig {
  explicit DriverRig(const SoundDriver& d) {
    image = d.aram;
    end = 0x1341;
    smp_proof_derive(*table, image.data(), d.entries.data(), d.entries.size());
  }
  // Command `command` with `arg`, announced by a new port-0 value, and its echo within two
  // timer steps.
  bool command(uint8_t command, uint8_t arg, std::string* text) {
    wr(1, command);
    wr(2, arg);
    wr(0, ++serial);
    return advance(450000, text) && rd(0) == serial;
  }
  uint8_t serial = 0x40;
};

// Counts the voices that key-on writes start.
void count_key_on(void* user, uint16_t, uint8_t reg, uint8_t value) {
  if (reg == 0x4C) *static_cast<int*>(user) += __builtin_popcount(value);
}

TEST(SoundDriver, RunsEveryCommandOnTheGameInstance) {
  DriverRig rig(driver());
  int key_on = 0;
  const ApuCallbacks hooks = {nullptr, nullptr, count_key_on, nullptr, &key_on};
  smp_aot_set_callbacks_game(&hooks);
  ASSERT_TRUE(rig.upload());
  std::string text;
  ASSERT_TRUE(rig.advance(200000, &text)) << text;
  EXPECT_EQ(rig.inst->driver_running, 1);
  const struct {
    uint8_t command, arg;
    uint8_t status;  // port 3 after a quarter of a second; 0xFF: not looked at
  } steps[] = {
      {6, 0xC0, 0xFF},  // a fast tempo
      {4, 1, 0xFF},   // echo on
      {1, 0, 2},      // song 0 playing
      {7, 0x05, 0xFF}, {7, 0x85, 0xFF},  // two voices muted and back
      {6, 0x20, 0xFF}, {3, 0x40, 0xFF}, {5, 0x10, 0xFF},  // tempo, volume, a fade
      {1, 2, 2},      // song 2
      {2, 0, 0},      // stopped
      {8, 1, 3},      // an effect on a free voice
      {1, 3, 3},      // song 3 beside it
      {0, 3, 0xFF},   // voice 3's note and wait on ports 2 and 3
      {9, 0, 0xFF},   // no command 9: echoed all the same
      {4, 0, 0xFF},   // echo off
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(rig.command(s.command, s.arg, &text)) << int(s.command) << ": " << text;
    ASSERT_TRUE(rig.advance(5000000, &text)) << int(s.command) << ": " << text;
    if (s.status != 0xFF) {
      EXPECT_EQ(rig.rd(3), s.status) << int(s.command);
    }
  }
  smp_aot_set_callbacks_game(nullptr);
  EXPECT_EQ(rig.inst->refused_code_writes, 0u);
  EXPECT_GT(key_on, 20);  // the songs' notes
}

// $18 on port 1 hands the ports back to the boot program: it signals $BBAA again, takes an
// upload and its jump to $0800, where the driver starts afresh and answers commands.
TEST(SoundDriver, PortOneRequestReturnsToTheBootProgram) {
  DriverRig rig(driver());
  ASSERT_TRUE(rig.upload());
  std::string text;
  ASSERT_TRUE(rig.advance(200000, &text)) << text;
  ASSERT_TRUE(rig.command(0, 0, &text)) << "the driver answers before the request: " << text;
  rig.wr(1, 0x18);
  ASSERT_TRUE(rig.advance(450000, &text)) << text;
  // A data block at $8900 (writing the driver's own code would be refused), then the jump.
  ASSERT_TRUE(rig.wait(0, 0xAA) && rig.rd(1) == 0xBB) << "no $BBAA from the boot program";
  const uint8_t set[] = {0x11, 0x22, 0x33};
  uint8_t start = 0xCC;
  for (int block = 0; block < 2; ++block) {
    const bool jump = block == 1;
    rig.wr(1, jump ? 0 : 1);
    rig.wr(2, 0x00);
    rig.wr(3, jump ? 0x08 : 0x89);
    rig.wr(0, start);
    ASSERT_TRUE(rig.wait(0, start)) << "the boot program does not echo the start value " << int(start);
    if (jump) break;
    uint8_t counter = 0;
    for (uint8_t b : set) {
      rig.wr(1, b);
      rig.wr(0, counter);
      ASSERT_TRUE(rig.wait(0, counter));
      ++counter;
    }
    start = uint8_t(counter + 4);
  }
  ASSERT_TRUE(rig.advance(200000, &text)) << text;
  EXPECT_TRUE(rig.command(2, 0, &text)) << "the driver does not answer after its restart: " << text;
  EXPECT_EQ(rig.inst->refused_code_writes, 0u);
}

}  // namespace
}  // namespace game_image
