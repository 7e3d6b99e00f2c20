// The data-set checks: real-shaped sets with made-up bytes are accepted; each broken variant is
// refused with its file and check.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "edition/music_data.h"
#include "fake_music_sets.h"
#include "music_data_check.h"
#include "testing/temp_dir.h"

namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;

// Views the file's bytes in place, so a write through the pointer spoils the file itself. Resizing
// the vector can move the bytes, so the pointer must be fetched again after that.
PortTraceRecord* records(std::vector<uint8_t>& b) { return reinterpret_cast<PortTraceRecord*>(b.data()); }
// Rounds down: a partial record at the end is not counted.
size_t count(const std::vector<uint8_t>& b) { return b.size() / sizeof(PortTraceRecord); }

// The byte offset of transfer `k`'s destination word in a TransferStream.
size_t destination_at(const std::vector<uint8_t>& s, size_t k) {
  // Transfers have no index, so the walk starts after the 8-byte magic and 4-byte count and skips
  // 6 header bytes plus the payload each time. In vx2-base, transfer 1 starts at 12 + 6 + 1030 =
  // 1048. Nothing is checked against the end of the stream, so `k` must be below its transfer
  // count. The top length byte is widened first because shifting it as an int could reach the sign
  // bit.
  size_t at = 12;
  for (size_t i = 0; i < k; ++i) at += 6 + (s[at + 2] | s[at + 3] << 8 | s[at + 4] << 16 | size_t{s[at + 5]} << 24);
  return at;
}
// Changes the two destination bytes and leaves lengths and payload alone, so the stream still
// parses and a refusal must come from the destination check.
void set_destination(std::vector<uint8_t>& s, size_t k, uint16_t destination) {
  const size_t at = destination_at(s, k);
  s[at] = uint8_t(destination);
  s[at + 1] = uint8_t(destination >> 8);
}
uint16_t destination(const std::vector<uint8_t>& s, size_t k) {
  const size_t at = destination_at(s, k);
  return uint16_t(s[at] | s[at + 1] << 8);
}

// The vx2-base shape with another filler start. Zero gives destinations $5000, $5100 and so on,
// while 0x4041 gives a gapless run that begins one byte late.
std::vector<uint8_t> base_stream(uint16_t fill_from) {
  return shaped_stream("VX2XFER1", 57672, 18, {{0x0400, 1030}, {0x1500, 7772}, {0x4000, 60}}, {0, 0}, fill_from);
}

// Runs the check on files written to a temporary folder and returns its error text, or an empty
// string when the set is accepted. One comparison thus covers both the verdict and the message.
std::string check(const std::string& set, const Files& files) {
  TempDir dir;
  EXPECT_TRUE(write_music_files(dir.path().string(), files));
  std::string error;
  return music_set_check(dir.path().string(), set, &error) ? "" : error;
}

TEST(MusicDataCheck, AcceptsSetsOfTheRealShapes) {
  for (const char* set : {"trace", "vx2", "vx3", "cues"}) {
    const Files files = fake_music_set(set);
    // Ties the generator to the checker's own file list, so a file added to only one of them shows
    // up here.
    EXPECT_EQ(files.size(), music_set_files(set).size()) << set;
    EXPECT_EQ(check(set, files), "") << set;
  }
  // The base stream's last fifteen transfers fill $4040-$FE71 in any order.
  Files vx2 = fake_music_set("vx2");
  std::vector<uint8_t>& base = vx2.at("vx2-base.xfer");
  // Both destinations are read before either is written, or the first write would lose one. The
  // swap still fills the range without a gap because the two transfers have the same length, 3246
  // bytes: $4040 and $F1C4 merely change places.
  const uint16_t third = destination(base, 3), last = destination(base, 17);
  set_destination(base, 3, last);
  set_destination(base, 17, third);
  EXPECT_EQ(check("vx2", vx2), "");
}

// The whole message is compared, so the test also fixes which check reports first. A spoiled
// trace-0, for example, no longer matches the other traces either, yet the error must name trace-0
// and its own fault.
TEST(MusicDataCheck, RefusesEachBrokenVariantNamingFileAndCheck) {
  struct Case {
    const char* set;
    const char* file;
    // Gets the file's bytes by reference, so it may alter them, resize them or replace the whole
    // stream.
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* error;
  };
  // Spoils are kept small so that the checks before the intended one still pass. Cutting 8 bytes
  // from trace-2 leaves 77786 * 16 - 8 = 1244568, while cutting 16 leaves whole records but one
  // too few. In a stream, byte 13 is the high byte of the first destination, and byte 14 the low
  // byte of its length, so flipping a bit there shifts every later header. The 17-transfer base
  // stream keeps the size of 57672, so only its count is wrong. In cue-accept the last header is
  // at 180: masks 0xFE and 0xFC leave loop only, then neither flag.
  const Case cases[] = {
      {"trace", "trace-2.bin", [](auto& b) { b.resize(b.size() - 8); }, "trace-2.bin: 1244568 bytes, not a whole number of 16-byte records"},
      {"trace", "trace-1.bin", [](auto& b) { b.resize(b.size() - 16); }, "trace-1.bin: 73145 records, expected 73146"},
      {"trace", "trace-0.bin", [](auto& b) { records(b)[10].port = 4; }, "trace-0.bin: record 10 writes port 4 (ports are 0-3)"},
      {"trace", "trace-0.bin", [](auto& b) { records(b)[7].zero[2] = 1; }, "trace-0.bin: record 7 has non-zero bytes 10-15"},
      {"trace", "trace-5.bin", [](auto& b) { records(b)[30000].time = 0; }, "trace-5.bin: record 30000 is earlier than the record before it"},
      {"trace", "trace-0.bin", [](auto& b) { records(b)[0].time -= 1; }, "trace-0.bin: the first record is not at master clock 11705634"},
      {"trace", "trace-0.bin", [](auto& b) { records(b)[2].value = 2; }, "trace-0.bin: record 2 is not port 1 <- $01 (the boot upload's start)"},
      {"trace", "trace-6.bin", [](auto& b) { records(b)[count(b) - 1].time += 1; }, "trace-6.bin: the last record is at 31353091, expected 31353090"},
      {"trace", "trace-3.bin", [](auto& b) { records(b)[count(b) - 1].value = 3; }, "trace-3.bin: the last record is not the song command (port 0 <- 4)"},
      {"trace", "trace-4.bin", [](auto& b) { records(b)[count(b) - 2].time -= 1; }, "trace-4.bin: the song command is not 2700712 master clocks after the record before it"},
      {"trace", "trace-4.bin", [](auto& b) { records(b)[500].value ^= 1; }, "trace-4.bin: the first 25024 records differ from trace-0.bin's"},
      {"vx2", "vx2-aram.bin", [](auto& b) { b[0x1500] = 1; }, "vx2-aram.bin: non-zero byte at $1500, outside the driver's ranges"},
      {"vx2", "vx2-aram.bin", [](auto& b) { b.pop_back(); }, "vx2-aram.bin: 65535 bytes, expected 65536"},
      {"vx2", "vx2-base.xfer", [](auto& b) { b.push_back(0); }, "vx2-base.xfer: 57673 bytes, expected 57672"},
      {"vx2", "vx2-track2.xfer", [](auto& b) { b[3] = '3'; }, "vx2-track2.xfer: not a VX2XFER1 transfer stream (magic, record lengths or end)"},
      {"vx2", "vx2-track2.xfer", [](auto& b) { b[14] ^= 1; }, "vx2-track2.xfer: not a VX2XFER1 transfer stream (magic, record lengths or end)"},
      {"vx2", "vx2-track1.xfer", [](auto& b) { b[13] = 0x16; }, "vx2-track1.xfer: transfer 0 is $1600 (10334 bytes), expected $1500 (10334 bytes)"},
      {"vx2", "vx2-base.xfer",
       [](auto& b) { b = shaped_stream("VX2XFER1", 57672, 17, {{0x0400, 1030}, {0x1500, 7772}, {0x4000, 60}}, {0, 0}); },
       "vx2-base.xfer: 17 transfers, expected 18"},
      {"vx2", "vx2-base.xfer", [](auto& b) { b = base_stream(0); },
       "vx2-base.xfer: transfers 3-17 do not fill $4040-$FE71: transfer 3 is sent to $5000, not $4040"},
      {"vx2", "vx2-base.xfer", [](auto& b) { b = base_stream(0x4041); },
       "vx2-base.xfer: transfers 3-17 do not fill $4040-$FE71: transfer 3 is sent to $4041, not $4040"},
      {"vx2", "vx2-base.xfer", [](auto& b) { set_destination(b, 9, uint16_t(destination(b, 9) + 1)); },
       "vx2-base.xfer: transfers 3-17 do not fill $4040-$FE71: transfer 9 is sent to $8C55, not $8C54"},
      {"vx2", "vx2-base.xfer", [](auto& b) { set_destination(b, 12, destination(b, 11)); },
       "vx2-base.xfer: transfers 3-17 do not fill $4040-$FE71: transfer 12 is sent to $A5B0, not $B25E"},
      {"vx3", "vx3-aram.bin", [](auto& b) { b[0x0600] = 1; }, "vx3-aram.bin: non-zero byte at $0600, outside the driver's ranges"},
      {"vx3", "vx3-track0.xfer", [](auto& b) { b[1] = 'Y'; }, "vx3-track0.xfer: not a VX3XFER1 transfer stream (magic, record lengths or end)"},
      {"vx3", "vx3-track3.xfer",
       [](auto& b) { b = shaped_stream("VX3XFER1", 56035, 23, {{0x1600, 100}, {0x0400, 1066}}, {0x4000, 124}); },
       "vx3-track3.xfer: the last transfer is $4000 (124 bytes), expected $2000 (124 bytes)"},
      {"vx3", "vx3-track2.xfer",
       [](auto& b) { b = shaped_stream("VX3XFER1", 37340, 12, {{0x1600, 100}, {0x0400, 1065}}, {0x4000, 36}); },
       "vx3-track2.xfer: transfer 1 is $0400 (1065 bytes), expected $0400 (1066 bytes)"},
      {"cues", "cue-move.brr", [](auto& b) { b[0] |= 1; }, "cue-move.brr: block 0 carries the end flag"},
      {"cues", "cue-move.brr", [](auto& b) { b[45] &= 0xFD; },
       "cue-move.brr: the last block lacks the end and loop flags (the sample loops from byte 27)"},
      {"cues", "cue-accept.brr", [](auto& b) { b[180] &= 0xFE; },
       "cue-accept.brr: the last block lacks the end and loop flags (the sample loops from byte 153)"},
      {"cues", "cue-accept.brr", [](auto& b) { b[180] &= 0xFC; },
       "cue-accept.brr: the last block lacks the end and loop flags (the sample loops from byte 153)"},
      {"cues", "cue-accept.brr", [](auto& b) { b[9 * 17] |= 1; }, "cue-accept.brr: block 17 carries the end flag"},
      {"cues", "cue-finish.brr", [](auto& b) { b[b.size() - 9] &= 0xFE; }, "cue-finish.brr: the last block lacks the end flag"},
      {"cues", "cue-finish.brr", [](auto& b) { b[9 * 100] |= 1; }, "cue-finish.brr: block 100 carries the end flag"},
      {"cues", "cue-accept.brr", [](auto& b) { b.pop_back(); }, "cue-accept.brr: 188 bytes, expected 189"},
  };
  for (const Case& c : cases) {
    // A fresh set for each case keeps one spoil from reaching the next; `at` throws if a case
    // names a file that its set lacks.
    Files files = fake_music_set(c.set);
    c.spoil(files.at(c.file));
    EXPECT_EQ(check(c.set, files), c.error);
  }
  Files partial = fake_music_set("vx3");
  // Removes a file outright, which the table cannot express because its spoils only change bytes.
  partial.erase("vx3-track6.xfer");
  EXPECT_EQ(check("vx3", partial), "vx3-track6.xfer: cannot be read");
}

TEST(MusicDataCheck, AssemblyEmbedsEachFileWithItsSize) {
  // The folder name holds a quotation mark to exercise escaping. The test creates no such folder,
  // so the text has to come out without the files being there.
  const std::string s = music_data_assembly("/data/a\"b", {"vx2", "cues"});
  for (const char* sym : {"vx_music_vx2_aram", "vx_music_vx2_base", "vx_music_vx2_track3", "vx_music_cue_finish"}) {
    // The newline after the symbol matters: without it, the matching `_size` line would satisfy
    // this search too.
    EXPECT_NE(s.find(std::string(".globl ") + sym + "\n"), std::string::npos) << sym;
    EXPECT_NE(s.find(std::string(".globl ") + sym + "_size\n"), std::string::npos) << sym;
  }
  // In the assembly text the quotation mark must appear as \" so that it does not end the .incbin
  // string early.
  EXPECT_NE(s.find(".incbin \"/data/a\\\"b/vx2-track1.xfer\""), std::string::npos);
  // Sets that were not requested must leave no mention in the text.
  EXPECT_EQ(s.find("trace"), std::string::npos);
}

// The text changes with any embedded file's content, so a changed file is assembled again.
TEST(MusicDataCheck, AssemblyChangesWithTheContentOfAFile) {
  TempDir dir;
  const std::string folder = dir.path().string();
  ASSERT_TRUE(write_music_files(folder, fake_music_set("cues")));
  const std::string before = music_data_assembly(folder, {"cues"});
  Files changed = fake_music_set("cues");
  // Byte 20 is sample data, as the third block's header is at 18. Size, file name and block flags
  // stay the same, so only the content can account for a different text.
  changed.at("cue-finish.brr")[20] ^= 0x01;
  ASSERT_TRUE(write_music_files(folder, changed));
  EXPECT_NE(music_data_assembly(folder, {"cues"}), before);
  ASSERT_TRUE(write_music_files(folder, fake_music_set("cues")));
  // Restoring the bytes must restore the text, which shows that it does not depend on when a file
  // was written. The folder stays the same throughout because its path is part of the text.
  EXPECT_EQ(music_data_assembly(folder, {"cues"}), before);
}

}  // namespace
