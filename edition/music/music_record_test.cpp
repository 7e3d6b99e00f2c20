// The music record as the host keeps it: seeding, first initialisation, reading and writing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edition/music_player.h"
#include "edition/xorshift.h"
#include "host/player_files.h"
#include "music_internal.h"
#include "testing/edition_fixture.h"

namespace {

// The multiplier is odd, so its multiples by 1, 2 and 3 differ modulo 2^32 and one seed gives the
// three lanes three different states.
constexpr uint32_t kLaneSalt = 0x9E3779B9u;

// GoogleTest builds a new fixture for each test, so each test starts with its own core and
// playlists that are not yet set up. The helpers go through the public byte interface, which means
// a record crosses the same path as one held by the host.
struct MusicRecordTest : ::testing::Test {
  EditionFixture core;
  void SetUp() override { ASSERT_TRUE(core.ok()) << core.message(); }

  // A write can itself set up the playlists, so on a fresh core this call changes the state it
  // reports. EXPECT is used because ASSERT needs a function returning void; after a failed write
  // the caller gets a zeroed record.
  MusicPlayerRecord written() const {
    MusicPlayerRecord r = {};
    EXPECT_EQ(music_record_write(core.get(), reinterpret_cast<uint8_t*>(&r), sizeof r), 1);
    return r;
  }
  int read(const MusicPlayerRecord& r) const {
    return music_record_read(core.get(), reinterpret_cast<const uint8_t*>(&r), sizeof r);
  }
};

// A valid record: lane n plays 10, 9, ... 0 from position n + 2, last track n, state n + 100.
MusicPlayerRecord sample_record() {
  // Zeroing comes first because the reserved bytes must be 0 for a read to accept the record.
  MusicPlayerRecord r = {};
  std::memcpy(r.magic, "VXMS", 4);
  r.version = kMusicRecordVersion;
  r.size = kPlayerRecordSize;
  r.cycle_position = 7;
  for (uint8_t n = 0; n < 3; ++n) {
    MusicLane& lane = r.lanes[n];
    // Reversed order is still a permutation of 0 to 10, but differs from the fresh order 0, 1, ...
    // 10, so a read that kept the old playlists would show.
    for (uint8_t i = 0; i < 11; ++i) lane.playlist[i] = static_cast<uint8_t>(10 - i);
    lane.position = static_cast<uint8_t>(n + 2);
    lane.last_track = n;
    music_lane_set_state(&lane, n + 100u);
  }
  // The hash is taken last; a field changed after this line needs it computed again.
  r.hash = player_record_hash(&r);
  return r;
}

// Comparing whole images also covers the reserved bytes and the hash, which a comparison by field
// could miss.
std::string image(const MusicPlayerRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

TEST_F(MusicRecordTest, SeedSetsFreshLanesOnce) {
  music_playlists_seed(core.get(), 0x12345678);
  const MusicPlayerRecord r = written();
  for (uint32_t n = 0; n < 3; ++n) {
    // For lane 0 this is 0x12345678 ^ 0x9E3779B9 = 0x8C032FC1.
    EXPECT_EQ(music_lane_state(&r.lanes[n]), 0x12345678u ^ (kLaneSalt * (n + 1))) << n;
    // Position 11 is one past the last playlist index, and 0xFF below lies outside the tracks 0 to
    // 10.
    EXPECT_EQ(r.lanes[n].position, 11);
    EXPECT_EQ(r.lanes[n].last_track, 0xFF);
    for (uint8_t i = 0; i < 11; ++i) EXPECT_EQ(r.lanes[n].playlist[i], i);
  }
  EXPECT_EQ(r.hash, player_record_hash(&r));
  // The seed differs from the first one, so a second seeding would alter the lane states and the
  // images would no longer match.
  music_playlists_seed(core.get(), 1);  // already initialised
  EXPECT_EQ(image(written()), image(r));
}

// Zero has to be avoided because xorshift maps 0 to 0, and such a lane would draw the same number
// for ever. Here the seed is 0x3C6EF372, equal to the salt of lane 1, so the XOR cancels and the
// lane gets 2 instead.
TEST_F(MusicRecordTest, SeedNeverStoresAZeroState) {
  music_playlists_seed(core.get(), kLaneSalt * 2);  // lane 1's state would be 0
  const MusicPlayerRecord r = written();
  EXPECT_EQ(music_lane_state(&r.lanes[1]), 2u);
}

// No seed call is made: the write inside written() finds the playlists not set up and seeds them
// itself. Only the low half of the counter counts; for lane 2, 0x321 ^ 0xDAA66D2B ^ 0x56584D55 =
// 0x8CFE235F, with the 5 in the high half left out.
TEST_F(MusicRecordTest, FreshCoreInitialisesFromTheInstructionCounter) {
  core->instructions = 0x0000000500000321ull;
  const MusicPlayerRecord r = written();
  EXPECT_EQ(music_lane_state(&r.lanes[2]), 0x321u ^ (kLaneSalt * 3) ^ 0x56584D55u);
  EXPECT_EQ(core->edition_menu.playlists_initialised, 1);
}

TEST_F(MusicRecordTest, ReadRecordWritesBackUnchanged) {
  const MusicPlayerRecord r = sample_record();
  ASSERT_EQ(read(r), 1);
  EXPECT_EQ(image(written()), image(r));
  EXPECT_EQ(core->edition_menu.cycle_position, 7);
}

// Once the playlists are set up, writing the record copies the running game's state as it is
// and changes none of it, even a lane that no running game holds (the snapshot load refuses it).
TEST_F(MusicRecordTest, WritingLeavesTheRunningStateAsItWas) {
  // An accepted read marks the playlists as set up, so the writes below copy them and do not seed.
  ASSERT_EQ(read(sample_record()), 1);
  // The lanes are drawn in the order 0, 1, 2, 0, 1, which moves lanes 0 and 1 twice and lane 2
  // once away from the sample.
  for (int i = 0; i < 5; ++i) music_lane_next(core.get(), uint32_t(i % 3));
  // The intact pass must come first, since the bad position is not undone.
  for (const bool malformed : {false, true}) {
    SCOPED_TRACE(malformed ? "lane position 12" : "as the game keeps it");
    if (malformed) core->edition_menu.lane_positions[1] = 12;
    const EditionMenuState before = core->edition_menu;
    const MusicPlayerRecord r = written();
    EXPECT_EQ(std::memcmp(&core->edition_menu, &before, sizeof before), 0);
    EXPECT_EQ(r.cycle_position, before.cycle_position);
    for (uint32_t n = 0; n < 3; ++n) {
      EXPECT_EQ(std::memcmp(r.lanes[n].playlist, before.playlists[n], 11), 0) << n;
      EXPECT_EQ(r.lanes[n].position, before.lane_positions[n]) << n;
      EXPECT_EQ(r.lanes[n].last_track, before.last_tracks[n]) << n;
      EXPECT_EQ(music_lane_state(&r.lanes[n]), before.lane_states[n]) << n;
    }
    // Reading comes after the comparisons because an accepted record overwrites the running state.
    EXPECT_EQ(read(r), malformed ? 0 : 1);
  }
}

TEST_F(MusicRecordTest, MalformedRecordsAreRefused) {
  // Each entry breaks one rule of an otherwise valid record. The copied playlist entry, for
  // example, turns the 6 at index 4 into a second 5, so every entry is in range but track 6 is
  // missing.
  const std::vector<void (*)(MusicPlayerRecord&)> spoils = {
      [](MusicPlayerRecord& r) { r.magic[0] = 'W'; },
      [](MusicPlayerRecord& r) { r.version = 2; },
      [](MusicPlayerRecord& r) { r.cycle_position = 11; },
      [](MusicPlayerRecord& r) { r.zero_17[1] = 1; },
      [](MusicPlayerRecord& r) { r.zero_74[21] = 1; },
      [](MusicPlayerRecord& r) { r.lanes[1].playlist[4] = r.lanes[1].playlist[5]; },
      [](MusicPlayerRecord& r) { r.lanes[0].playlist[0] = 11; },
      [](MusicPlayerRecord& r) { r.lanes[2].position = 12; },
      [](MusicPlayerRecord& r) { r.lanes[1].last_track = 11; },
      [](MusicPlayerRecord& r) { r.lanes[0].zero = 1; },
      [](MusicPlayerRecord& r) { music_lane_set_state(&r.lanes[2], 0); },
  };
  for (size_t i = 0; i < spoils.size(); ++i) {
    MusicPlayerRecord r = sample_record();
    spoils[i](r);
    // Sealing again after the damage makes the hash correct, so the refusal must come from the
    // spoiled field.
    r.hash = player_record_hash(&r);
    EXPECT_EQ(read(r), 0) << "case " << i;
  }
  MusicPlayerRecord r = sample_record();
  // The opposite case: all fields are valid and just the hash is wrong.
  r.hash ^= 1;
  EXPECT_EQ(read(r), 0);
  // The first 96 bytes are a valid record; the single extra byte is the reason for refusal.
  uint8_t longer[kPlayerRecordSize + 1] = {};
  r = sample_record();
  std::memcpy(longer, &r, sizeof r);
  EXPECT_EQ(music_record_read(core.get(), longer, sizeof longer), 0);
  // One check covers all thirteen refusals, as any accepted record would have set the flag.
  EXPECT_EQ(core->edition_menu.playlists_initialised, 0);
}

TEST_F(MusicRecordTest, WriteNeedsACoreAndRoom) {
  uint8_t out[kPlayerRecordSize];
  EXPECT_EQ(music_record_write(core.get(), out, sizeof out - 1), 0);
  EXPECT_EQ(music_record_write(nullptr, out, sizeof out), 0);
  EXPECT_EQ(music_record_write(core.get(), nullptr, sizeof out), 0);
  // The arguments are checked before the first initialisation, so a refused write leaves a fresh
  // core unseeded.
  EXPECT_EQ(core->edition_menu.playlists_initialised, 0);
}

TEST(EditionXorshift, StepsWithShifts13_17_5) {
  uint32_t state = 1;
  // From 1, the shift by 13 gives 0x2001, the shift right by 17 adds nothing, and the shift by 5
  // gives 0x2001 ^ 0x40020 = 0x42021 = 270369.
  EXPECT_EQ(edition_xorshift32(&state), 270369u);
  EXPECT_EQ(state, 270369u);
  EXPECT_EQ(edition_xorshift32(&state), 67634689u);
  uint32_t zero = 0;
  EXPECT_EQ(edition_xorshift32(&zero), 0u);
  EXPECT_EQ(edition_xorshift32(nullptr), 0u);
}

}  // namespace
