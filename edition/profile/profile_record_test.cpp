// The player profile record: writing, reading and refusing, and what reaches the staging.
#include <gtest/gtest.h>

#include "profile_fixture.h"

namespace {

std::string image(const PlayerProfileRecord& r) { return bytes_of(&r, sizeof r); }

// Nothing has been read or staged, so the write has to create the defaults itself and they must
// equal the host's, byte for byte. It also leaves them waiting to be applied to the game.
TEST_F(ProfileTest, FreshCoreWritesTheDefaultStaging) {
  const PlayerProfileRecord r = written();
  PlayerProfileRecord expected;
  player_settings_default(&expected);  // Type A in every block, "PLAYER 1" twice, speed unit
  EXPECT_EQ(image(r), image(expected));
  EXPECT_EQ(core->edition_menu.staging_initialised, 1);
  EXPECT_EQ(core->edition_menu.apply_pending, 1);
}

TEST_F(ProfileTest, WriteNeedsRoomForTheWholeRecord) {
  uint8_t out[kPlayerRecordSize + 1] = {};
  EXPECT_EQ(profile_record_write(core.get(), out, kPlayerRecordSize - 1), 0);
  EXPECT_EQ(profile_record_write(core.get(), nullptr, sizeof out), 0);
  EXPECT_EQ(profile_record_write(nullptr, out, sizeof out), 0);
  // An accepted write would have put the first letter of the magic here.
  EXPECT_EQ(out[0], 0);
}

TEST_F(ProfileTest, ReadRecordWritesBackUnchanged) {
  // The bits add up to 0x7B: all five flags and music mode 2. Each option must therefore survive
  // the round trip.
  PlayerProfileRecord r = record(8, 0x01 | 0x02 | 2 << 2 | 0x10 | 0x20 | 0x40);
  // The blocks have different controls, names and cars, so two blocks exchanged by the reader or
  // the writer would show.
  r.blocks[0] = setup(0x1111, "ASH  7  ", 3);
  r.blocks[1] = setup(0x2222, "BEA     ", 1);
  r.blocks[2] = setup(0x3333, "TT RUN 9", 2);
  r.player_count = 1;
  // record() sealed the record before these edits, so it needs a new hash to be accepted.
  r.hash = player_record_hash(&r);
  ASSERT_EQ(read(r), 1);
  // The centre screen forces one player.
  PlayerProfileRecord expected = r;
  // The record asked for two players; the written one differs in this byte, and so in its hash.
  expected.player_count = 0;
  expected.hash = player_record_hash(&expected);
  EXPECT_EQ(image(written()), image(expected));
  EXPECT_EQ(player_settings_valid(&expected, sizeof expected), 1);
}

TEST_F(ProfileTest, HostDefaultRecordReadsBack) {
  PlayerProfileRecord host_default;
  player_settings_default(&host_default);
  ASSERT_EQ(read(host_default), 1);
  EXPECT_EQ(image(written()), image(host_default));
}

TEST_F(ProfileTest, WrittenRecordsPassTheHostsValidator) {
  // Flags as a snapshot may leave them: not just 0 and 1. The blocks are the staged ones as they
  // are (the snapshot load refuses a car above 3 or a non-zero byte 25).
  EditionMenuState& s = core->edition_menu;
  // Without this the write would replace the values below with the default staging.
  s.staging_initialised = 1;
  s.speed_unit = 7;
  s.mute = 2;
  s.career_music_mode = 200;
  s.bottom_hidden = 3;
  s.center_screen = 9;
  // Only the high byte is set here, and likewise in the disabled flag below. Cutting either value
  // down to a byte before testing it would wrongly give 0.
  s.saved_players = 0x0300;
  core->edition_rivals.disabled = 0x100;
  s.career[0] = setup(1, "ANY NAME", 3);
  // The copy is taken after the last edit and before the write, so the final comparison sees
  // changes made by the write alone.
  const auto staged = core->edition_menu;
  const PlayerProfileRecord r = written();
  EXPECT_EQ(player_settings_valid(&r, sizeof r), 1);
  EXPECT_EQ(r.options, 0x01 | 0x02 | (200 % 3) << 2 | 0x10 | 0x20 | 0x40);
  EXPECT_EQ(std::memcmp(&r.blocks[0], &staged.career[0], sizeof r.blocks[0]), 0);
  EXPECT_EQ(r.player_count, 1);
  EXPECT_EQ(std::memcmp(&core->edition_menu, &staged, sizeof staged), 0);  // writing changes nothing
}

// One row is a record's version and option byte, followed by the values expected in the core after
// reading it.
struct Accepted {
  const char* name;
  uint32_t version;
  uint8_t options;
  uint8_t speed_unit, mute, music_mode, bottom_hidden, center, rivals_disabled;
};

class AcceptedRecordTest : public ProfileTest, public ::testing::WithParamInterface<Accepted> {};

TEST_P(AcceptedRecordTest, AppliesItsOptionBits) {
  const Accepted& row = GetParam();
  // The flag is set beforehand so that the test can see whether reading clears it. A fresh core
  // has the rivals enabled, so only the row that disables them is a change.
  core->edition_rivals.race_flag = 1;
  ASSERT_EQ(read(record(row.version, row.options)), 1);
  const EditionMenuState& s = core->edition_menu;
  EXPECT_EQ(s.speed_unit, row.speed_unit);
  EXPECT_EQ(s.mute, row.mute);
  EXPECT_EQ(s.career_music_mode, row.music_mode);
  EXPECT_EQ(s.bottom_hidden, row.bottom_hidden);
  EXPECT_EQ(s.center_screen, row.center);
  EXPECT_EQ(core->edition_rivals.disabled, row.rivals_disabled);
  EXPECT_EQ(core->edition_rivals.race_flag, row.rivals_disabled ? 0 : 1);  // cleared by a change only
  EXPECT_EQ(s.staging_initialised, 1);
  EXPECT_EQ(s.apply_pending, 1);
  EXPECT_EQ(s.redraw, 1);
}

// The rows follow the versions in which options appear. Eleven is binary 1011: speed unit, mute
// and music mode 2. In version 7 the centre bit without the bottom bit is accepted, but has no
// effect.
INSTANTIATE_TEST_SUITE_P(
    Versions, AcceptedRecordTest,
    ::testing::Values(Accepted{"V1SpeedUnitAlwaysSet", 1, 0x00, 1, 0, 0, 0, 0, 0},
                      Accepted{"V2SpeedUnitFromBit0", 2, 0x00, 0, 0, 0, 0, 0, 0},
                      Accepted{"V3Mute", 3, 0x03, 1, 1, 0, 0, 0, 0},
                      Accepted{"V4MusicMode", 4, 0x07, 1, 1, 1, 0, 0, 0},
                      Accepted{"V5Eleven", 5, 11, 1, 1, 2, 0, 0, 0},
                      Accepted{"V6BottomHidden", 6, 0x10, 0, 0, 0, 1, 0, 0},
                      Accepted{"V7CentreWithoutBottomStaysOff", 7, 0x20, 0, 0, 0, 0, 0, 0},
                      Accepted{"V7CentreWithBottom", 7, 0x30, 0, 0, 0, 1, 1, 0},
                      Accepted{"V8RivalsOff", 8, 0x40, 0, 0, 0, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The size is what the reader is told, not the length of the buffer; keep_hash is for the row that
// spoils the hash itself.
struct Refused {
  const char* name;
  size_t size;
  void (*spoil)(PlayerProfileRecord&);  // the hash is recomputed after it unless `keep_hash`
  int keep_hash;
};

class RefusedRecordTest : public ProfileTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedRecordTest, LeavesTheCoreUnchanged) {
  const Refused& row = GetParam();
  // An accepted record first moves the core away from its fresh state, so a refusal that reset it
  // to defaults would be noticed too.
  ASSERT_EQ(read(record(8, 0x01)), 1);  // a state that a refused record must not touch
  core.set_wram16(0x1F04, 1);
  const std::vector<uint8_t> before = snapshot();
  uint8_t bytes[kPlayerRecordSize + 1] = {};
  // The options and the first block differ from those already read, so even a partly applied
  // record would change the snapshot.
  PlayerProfileRecord r = record(8, 0x12);
  r.blocks[0] = setup(0x4444, "OTHER   ", 2);
  r.hash = player_record_hash(&r);
  row.spoil(r);
  // With the hash made right again, the refusal must come from the spoiled field.
  if (!row.keep_hash) r.hash = player_record_hash(&r);
  // The array has 97 bytes, so the row that passes size 97 still reads inside it.
  std::memcpy(bytes, &r, sizeof r);
  EXPECT_EQ(profile_record_read(core.get(), bytes, row.size), 0);
  // The whole core is compared byte by byte. EXPECT_TRUE keeps GoogleTest from printing both
  // copies on a failure.
  EXPECT_TRUE(snapshot() == before);
}

// The two HighBytes rows keep a valid low byte, as in 0x10008 for the version, and so catch a
// check that looks at one byte only. V6CentreBit and V7RivalsBit each set a bit one version before
// it is allowed. Options 12 and 0x0C are the same value, music mode 3, tried under versions 5 and
// 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRecordTest,
    ::testing::Values(
        Refused{"NinetySevenBytes", 97, [](PlayerProfileRecord&) {}, 0},
        Refused{"NinetyFiveBytes", 95, [](PlayerProfileRecord&) {}, 0},
        Refused{"Magic", 96, [](PlayerProfileRecord& r) { r.magic[3] = 'T'; }, 0},
        Refused{"VersionZero", 96, [](PlayerProfileRecord& r) { r.version = 0; }, 0},
        Refused{"VersionNine", 96, [](PlayerProfileRecord& r) { r.version = 9; }, 0},
        Refused{"VersionHighBytes", 96, [](PlayerProfileRecord& r) { r.version = 8 | 1u << 16; }, 0},
        Refused{"SizeHighBytes", 96, [](PlayerProfileRecord& r) { r.size = 96 | 1u << 8; }, 0},
        Refused{"TwoPlayerByte", 96, [](PlayerProfileRecord& r) { r.player_count = 2; }, 0},
        Refused{"V1WithAnOption", 96, [](PlayerProfileRecord& r) { r.version = 1; r.options = 1; }, 0},
        Refused{"V5MusicModeThree", 96, [](PlayerProfileRecord& r) { r.version = 5; r.options = 12; }, 0},
        Refused{"V6CentreBit", 96, [](PlayerProfileRecord& r) { r.version = 6; r.options = 0x30; }, 0},
        Refused{"V7RivalsBit", 96, [](PlayerProfileRecord& r) { r.version = 7; r.options = 0x40; }, 0},
        Refused{"V8BitSeven", 96, [](PlayerProfileRecord& r) { r.options = 0x80; }, 0},
        Refused{"V8MusicModeThree", 96, [](PlayerProfileRecord& r) { r.options = 0x0C; }, 0},
        Refused{"WrongHash", 96, [](PlayerProfileRecord& r) { r.hash ^= 1; }, 1},
        Refused{"CarFourInCareer1", 96, [](PlayerProfileRecord& r) { r.blocks[0].car = 4; }, 0},
        Refused{"CarFourInCareer2", 96, [](PlayerProfileRecord& r) { r.blocks[1].car = 4; }, 0},
        Refused{"CarFourInTimeTrial", 96, [](PlayerProfileRecord& r) { r.blocks[2].car = 4; }, 0},
        Refused{"BlockByte25", 96, [](PlayerProfileRecord& r) { r.blocks[2].zero = 1; }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The record holds a player count of 1 and the game's word is 2, yet both end at 0, because
// options 0x30 hide the bottom and turn the centre view on.
TEST_F(ProfileTest, ReadCentreScreenMakesTheGameOnePlayer) {
  core.set_wram16(0x1F04, 2);
  PlayerProfileRecord r = record(8, 0x30);
  r.player_count = 1;
  r.hash = player_record_hash(&r);
  ASSERT_EQ(read(r), 1);
  EXPECT_EQ(core->edition_menu.saved_players, 0);
  EXPECT_EQ(core.wram16(0x1F04), 0);
}

TEST_F(ProfileTest, ReadDropsPendingSlotUpdates) {
  PlayerProfileSummary s = {{'N', 'E', 'W'}, 0, 1, 0, 0};
  ASSERT_EQ(profile_slot_apply(core.get(), 0, &s), 1);
  // Slot 0 is recorded as bit 0, so the value is 1.
  ASSERT_EQ(core->edition_menu.slot_updates, 1);
  ASSERT_EQ(read(record(8, 0x01)), 1);
  EXPECT_EQ(core->edition_menu.slot_updates, 0);
  // The name has no terminator, so its length is given. A pending edit that survived the read
  // would be laid over its block when the record is built.
  EXPECT_EQ(std::string(written().blocks[0].name, 8), "PLAYER 1");
}

}  // namespace
