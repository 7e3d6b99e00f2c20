// The embedded sets (generated real-shaped files, checked and embedded by the build's own tool)
// reach the program through music_data.h byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "edition/music_data.h"
#include "fake_music_sets.h"

namespace {

// The size is compared before the bytes so that memcmp cannot run past the end of the shorter
// buffer; a null pointer counts as a mismatch.
bool same(const uint8_t* bytes, size_t size, const std::vector<uint8_t>& want) {
  return bytes != nullptr && size == want.size() && std::memcmp(bytes, want.data(), size) == 0;
}

// The expected bytes are generated again here, which works because the generator gives the same
// output on each call. Pointers and stream counts use ASSERT, since the lines after them
// dereference or index and could crash on a bad value.
TEST(MusicDataEmbedded, EverySetIsBuiltInByteForByte) {
  const TraceData* trace = music_data_trace();
  ASSERT_NE(trace, nullptr);
  const auto traces = fake_music_set("trace");
  for (uint32_t t = 0; t < kTraceTracks; ++t) {
    const auto& want = traces.at("trace-" + std::to_string(t) + ".bin");
    // `counts` holds records, not bytes, hence the multiplication.
    EXPECT_TRUE(same(reinterpret_cast<const uint8_t*>(trace->records[t]), trace->counts[t] * sizeof(PortTraceRecord), want))
        << "trace " << t;
    // Embedded bytes have no alignment of their own, yet they are read as 16-byte records.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(trace->records[t]) % 16, 0u);
  }
  const auto vx2 = fake_music_set("vx2");
  const TransferData* d2 = music_data_vx2();
  ASSERT_NE(d2, nullptr);
  EXPECT_TRUE(same(d2->aram, d2->aram_size, vx2.at("vx2-aram.bin")));
  ASSERT_EQ(d2->stream_count, 4u);
  // The order is part of the interface: the base stream is at index 0 and track n at index n. The
  // vx3 set has no base, so its track 0 is at index 0.
  const char* names2[] = {"vx2-base.xfer", "vx2-track1.xfer", "vx2-track2.xfer", "vx2-track3.xfer"};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(same(d2->streams[i], d2->stream_sizes[i], vx2.at(names2[i]))) << names2[i];
  const auto vx3 = fake_music_set("vx3");
  const TransferData* d3 = music_data_vx3();
  ASSERT_NE(d3, nullptr);
  EXPECT_TRUE(same(d3->aram, d3->aram_size, vx3.at("vx3-aram.bin")));
  ASSERT_EQ(d3->stream_count, 7u);
  for (int i = 0; i < 7; ++i) {
    const std::string name = "vx3-track" + std::to_string(i) + ".xfer";
    EXPECT_TRUE(same(d3->streams[i], d3->stream_sizes[i], vx3.at(name))) << name;
  }
  const auto cues = fake_music_set("cues");
  const CueSampleData* c = music_data_cues();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(same(c->move, c->move_size, cues.at("cue-move.brr")));
  EXPECT_TRUE(same(c->accept, c->accept_size, cues.at("cue-accept.brr")));
  EXPECT_TRUE(same(c->finish, c->finish_size, cues.at("cue-finish.brr")));
}

}  // namespace
