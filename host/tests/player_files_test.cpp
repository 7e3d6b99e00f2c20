// Player data files without a running game.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "host/player_files.h"
#include "platform/file_faults.h"
#include "testing/fault_table.h"
#include "testing/temp_dir.h"
#include "test_paths.h"

namespace {

// Compares and damages work on this raw image, so every byte of the record counts, including
// header fields that the hash does not cover.
std::string bytes_of(const PlayerProfileRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

// Input shorter than the record leaves the remaining bytes zero, and bytes past its end are
// dropped, so any length can be passed.
PlayerProfileRecord record_of(const std::string& bytes) {
  PlayerProfileRecord r = {};
  std::memcpy(&r, bytes.data(), bytes.size() < sizeof r ? bytes.size() : sizeof r);
  return r;
}

// Call this after the last change to bytes 16 to 95: the hash covers them, so a later edit makes
// it stale. The record comes in by value and the caller's copy keeps its old hash.
PlayerProfileRecord sealed(PlayerProfileRecord r) {
  r.hash = player_record_hash(&r);
  return r;
}

// strncpy fills the rest of the name with NUL bytes, not spaces. The padding to eight characters
// seen in the saved file ("ACE" becoming "ACE     ") is therefore done by the setter. The
// terminator field stays 0, which the setter demands.
PlayerProfileSummary summary(const char* name, uint8_t car, uint8_t gearbox, uint8_t control) {
  PlayerProfileSummary s = {};
  std::strncpy(s.name, name, sizeof s.name);
  s.car = car;
  s.gearbox = gearbox;
  s.control_type = control;
  return s;
}

int set_slot(const std::string& path, uint32_t slot, const PlayerProfileSummary& s) {
  return player_settings_set_profile_slot(path.c_str(), slot, &s);
}

// The hash field sits at bytes 12 to 15, so the hash has to leave the 16 header bytes out or
// storing it would change its own value. The two literal results pin the algorithm: a different
// one would no longer accept records saved earlier.
TEST(PlayerRecordHash, CoversBytes16To95) {
  uint8_t record[96] = {};
  EXPECT_EQ(player_record_hash(record), 0xC1B82605u);
  for (int i = 16; i < 96; ++i) record[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(player_record_hash(record), 0x99109F55u);
  const uint32_t base = player_record_hash(record);
  // These flips are not undone, so by the last pass all 16 header bytes are inverted and the hash
  // must still equal the base.
  for (int i = 0; i < 16; ++i) {
    record[i] ^= 0xFF;
    EXPECT_EQ(player_record_hash(record), base) << i;
  }
  // Each bit is flipped back before the next pass, so each of the 80 covered bytes is shown to
  // matter by itself.
  for (int i = 16; i < 96; ++i) {
    record[i] ^= 0x01;
    EXPECT_NE(player_record_hash(record), base) << i;
    record[i] ^= 0x01;
  }
}

// The cases give the highest option value for versions 1 to 4: 0, 1, 3 and 7. From version 5 on,
// bits 2 and 3 may not both be set: 11 (0x0B) passes and 12 (0x0C) fails, as do 0x2C in version 7
// and 0x4C in version 8. Version 0x108 shows that the whole version field is compared, not just
// its low byte, which would read as 8.
TEST(PlayerSettingsValid, OptionByteByVersion) {
  struct Case {
    uint32_t version;
    uint8_t options;
    int valid;
  } cases[] = {
      {1, 0, 1},    {1, 1, 0},    {2, 1, 1},    {2, 2, 0},    {3, 3, 1},    {3, 4, 0},
      {4, 7, 1},    {4, 8, 0},    {5, 11, 1},   {5, 12, 0},   {6, 0x1B, 1}, {6, 0x0C, 0},
      {6, 0x20, 0}, {7, 0x33, 1}, {7, 0x40, 0}, {7, 0x2C, 0}, {8, 0x40, 1}, {8, 0x7B, 1},
      {8, 0x80, 0}, {8, 0x4C, 0}, {0, 0, 0},    {9, 0, 0},    {0x108, 0, 0},
  };
  for (const Case& c : cases) {
    PlayerProfileRecord r;
    player_settings_default(&r);
    r.version = c.version;
    r.options = c.options;
    // The option byte lies in the hashed range. Without a new hash the cases expected to pass
    // would fail for the wrong reason.
    r = sealed(r);
    EXPECT_EQ(player_settings_valid(&r, sizeof r), c.valid) << "version " << c.version << " options " << int(c.options);
  }
}

// Resealing after the change leaves the named rule as the one broken, so the reason text can be
// matched exactly. The hash case skips it on purpose: a changed letter is then caught by the hash
// alone.
TEST(PlayerSettingsValid, RecordChecksSayTheRuleTheyFail) {
  struct Case {
    const char* reason;
    std::function<void(PlayerProfileRecord&)> change;
    bool reseal;
  } cases[] = {
      {"it does not begin with VXPS", [](PlayerProfileRecord& r) { r.magic[3] = 'M'; }, true},
      {"its version 9 is not 1 to 8", [](PlayerProfileRecord& r) { r.version = 9; }, true},
      {"its size field 97 is not 96", [](PlayerProfileRecord& r) { r.size = 97; }, true},
      {"its player count 2 is not 0 or 1", [](PlayerProfileRecord& r) { r.player_count = 2; }, true},
      {"its option bits 0x80 do not suit version 8", [](PlayerProfileRecord& r) { r.options = 0x80; }, true},
      {"set-up 1 has car 4, not 0 to 3", [](PlayerProfileRecord& r) { r.blocks[1].car = 4; }, true},
      {"set-up 2 has 1 after its car, not 0", [](PlayerProfileRecord& r) { r.blocks[2].zero = 1; }, true},
      {"its hash does not match its bytes", [](PlayerProfileRecord& r) { r.blocks[0].name[0] = 'Q'; }, false},
  };
  for (const Case& c : cases) {
    PlayerProfileRecord r;
    player_settings_default(&r);
    c.change(r);
    if (c.reseal) r = sealed(r);
    EXPECT_EQ(player_settings_valid(&r, sizeof r), 0) << c.reason;
    char reason[192] = "";
    EXPECT_EQ(player_settings_check(&r, sizeof r, reason, sizeof reason), 0) << c.reason;
    EXPECT_STREQ(reason, c.reason);
  }
  PlayerProfileRecord r;
  player_settings_default(&r);
  // The buffer starts with other text so that the empty string after a success shows that the
  // check clears it.
  char reason[192] = "stale";
  EXPECT_EQ(player_settings_check(&r, 96, reason, sizeof reason), 1);
  EXPECT_STREQ(reason, "");
  EXPECT_EQ(player_settings_check(&r, 95, reason, sizeof reason), 0);
  EXPECT_STREQ(reason, "the record is 95 bytes, not 96");
  EXPECT_EQ(player_settings_valid(nullptr, 96), 0);
}

// What a damaged file still gives: each whole, valid set-up, and its options where they suit.
TEST(PlayerSettingsSalvage, KeepsEveryReadableSetUp) {
  // Each set-up gets its own name and a car from 1 to 3, so a set-up that was lost, moved or
  // replaced by a default can be told apart by name.
  PlayerProfileRecord saved;
  player_settings_default(&saved);
  for (int i = 0; i < 3; ++i) {
    std::memcpy(saved.blocks[i].name, i == 0 ? "FIRST   " : i == 1 ? "SECOND  " : "THIRD   ", 8);
    saved.blocks[i].car = static_cast<uint8_t>(i + 1);
  }
  saved.options = 0x41;
  saved.player_count = 1;
  saved = sealed(saved);
  PlayerProfileRecord defaults;
  player_settings_default(&defaults);
  // A set-up is 26 bytes, the first at byte 16, so set-up 1 starts at 42, its car is at 42 + 24
  // and the options are byte 95. A cut at 50 bytes keeps set-up 0 (16 to 41) whole and ends inside
  // set-up 1, so set-ups 1 and 2 and the options take their default values. Without the magic
  // nothing is kept.
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* names[3];
    uint8_t options;
  } cases[] = {
      {"a stale hash", [](std::string& b) { b[12] ^= 1; }, {"FIRST   ", "SECOND  ", "THIRD   "}, 0x41},
      {"a bad car in set-up 1", [](std::string& b) { b[42 + 24] = 7; }, {"FIRST   ", "        ", "THIRD   "}, 0x41},
      {"options that do not suit", [](std::string& b) { b[95] = static_cast<char>(0x80); },
       {"FIRST   ", "SECOND  ", "THIRD   "}, 0x01},
      {"cut after set-up 0", [](std::string& b) { b.resize(50); }, {"FIRST   ", "        ", "PLAYER 1"}, 0x01},
      {"a byte too many", [](std::string& b) { b += 'x'; }, {"FIRST   ", "SECOND  ", "THIRD   "}, 0x41},
      {"no magic", [](std::string& b) { b[0] = 'X'; }, {"PLAYER 1", "        ", "PLAYER 1"}, 0x01},
  };
  for (const Case& c : cases) {
    std::string bytes = bytes_of(saved);
    c.damage(bytes);
    PlayerProfileRecord got;
    player_settings_salvage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &got);
    // Whatever the damage, the result must be a valid record, so salvage also has to store a fresh
    // hash.
    EXPECT_EQ(player_settings_valid(&got, sizeof got), 1) << c.what;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::string(got.blocks[i].name, 8), c.names[i]) << c.what << " set-up " << i;
    EXPECT_EQ(got.options, c.options) << c.what;
  }
}

// The path is built from the folder, so dir must stay declared before it: members are initialised
// in order of declaration.
struct PlayerFileTest : ::testing::Test {
  TempDir dir;
  std::string path = dir.file("spieler-\xC3\xBC.dat");  // a non-ASCII name
};

// A file that does not exist counts as a successful load. The defaults must themselves pass the
// validity check, and they reach the disk only when something is saved.
TEST_F(PlayerFileTest, MissingFileGivesTheDefaultRecord) {
  PlayerProfileRecord r;
  ASSERT_EQ(player_settings_load(path.c_str(), &r), 1);
  EXPECT_EQ(std::memcmp(r.magic, "VXPS", 4), 0);
  EXPECT_EQ(r.version, 8u);
  EXPECT_EQ(r.options, 1);
  EXPECT_EQ(r.player_count, 0);
  EXPECT_EQ(std::string(r.blocks[0].name, 8), "PLAYER 1");
  EXPECT_EQ(std::string(r.blocks[1].name, 8), "        ");
  EXPECT_EQ(std::string(r.blocks[2].name, 8), "PLAYER 1");
  for (const PlayerSetupBlock& b : r.blocks) EXPECT_EQ(std::memcmp(b.controls, control_presets[0], 16), 0);
  EXPECT_EQ(player_settings_valid(&r, sizeof r), 1);
  EXPECT_FALSE(std::filesystem::exists(u8p(path))) << "loading writes nothing";
}

// The image is a valid record, so length alone decides: 95, 97, 192 and 0 bytes are refused and 96
// is taken. Load does not salvage; a short file is simply an error, and an empty file is not
// treated like an absent one.
TEST_F(PlayerFileTest, LoadTakesExactly96Bytes) {
  PlayerProfileRecord good;
  player_settings_default(&good);
  const std::string image = bytes_of(good);
  struct Case {
    std::string bytes;
    int ok;
  } cases[] = {{image.substr(0, 95), 0}, {image, 1}, {image + "X", 0}, {image + image, 0}, {"", 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(write_file(u8p(path), c.bytes));
    PlayerProfileRecord r = {};
    EXPECT_EQ(player_settings_load(path.c_str(), &r), c.ok) << c.bytes.size() << " bytes";
    if (c.ok) {
      EXPECT_EQ(bytes_of(r), image);
    }
  }
  PlayerProfileRecord r;
  // The bytes C0 AF are an overlong form that UTF-8 forbids. The load must report failure here,
  // since the default record is meant for a file that is truly absent.
  EXPECT_EQ(player_settings_load("bad-\xC0\xAF-utf8.dat", &r), 0) << "an invalid path is not a missing file";
  std::filesystem::create_directory(dir.path() / "folder.dat");
  EXPECT_EQ(player_settings_load(dir.file("folder.dat").c_str(), &r), 0);
}

// Profile slot 1 is stored in set-up 2 and slot 0 in set-up 0; set-up 1 cannot be reached by slot
// number, and slot 2 is refused. The first write starts from the default record, so the other slot
// keeps "PLAYER 1".
TEST_F(PlayerFileTest, SlotWriteIntoMissingFileKeepsTheOtherSlot) {
  ASSERT_EQ(set_slot(path, 1, summary("ZED 9", 2, 0, 1)), 1);
  const PlayerProfileRecord r = record_of(read_file(u8p(path)));
  EXPECT_EQ(player_settings_valid(&r, sizeof r), 1);
  EXPECT_EQ(std::string(r.blocks[0].name, 8), "PLAYER 1");
  EXPECT_EQ(std::string(r.blocks[2].name, 8), "ZED 9   ");
  EXPECT_EQ(r.blocks[2].car, 2);
  // The set-up has no field for gearbox or control type. Both are saved as these eight control
  // words, here for gearbox 0 and type 1, and worked out from them again when the slot is read.
  const uint16_t automatic_b[8] = {0x8000, 0x0040, 0, 0, 0x1000, 0x0100, 0x0200, 0x0003};
  EXPECT_EQ(std::memcmp(r.blocks[2].controls, automatic_b, 16), 0);

  PlayerProfileSummary s;
  ASSERT_EQ(player_settings_get_profile_slot(path.c_str(), 1, &s), 1);
  EXPECT_EQ(std::string(s.name, 8), "ZED 9   ");
  EXPECT_EQ(s.terminator, 0);
  EXPECT_EQ(s.car, 2);
  EXPECT_EQ(s.gearbox, 0);
  EXPECT_EQ(s.control_type, 1);

  ASSERT_EQ(set_slot(path, 0, summary("ACE", 3, 1, 3)), 1);
  ASSERT_EQ(player_settings_get_profile_slot(path.c_str(), 0, &s), 1);
  EXPECT_EQ(std::string(s.name, 8), "ACE     ");
  EXPECT_EQ(s.car, 3);
  EXPECT_EQ(s.gearbox, 1);
  EXPECT_EQ(s.control_type, 3);
  EXPECT_EQ(player_settings_get_profile_slot(path.c_str(), 2, &s), 0);
}

// Controls that match no known set still give a successful read, with type 0 and gearbox 1. The
// record is resealed, so the changed word is not rejected by the hash first.
TEST_F(PlayerFileTest, UnknownControlsReadAsTypeZero) {
  PlayerProfileRecord r;
  player_settings_default(&r);
  r.blocks[0].controls[0] = 0x0800;
  ASSERT_TRUE(write_file(u8p(path), bytes_of(sealed(r))));
  PlayerProfileSummary s;
  ASSERT_EQ(player_settings_get_profile_slot(path.c_str(), 0, &s), 1);
  EXPECT_EQ(s.control_type, 0);
  EXPECT_EQ(s.gearbox, 1);
}

// The limits seen here are car 0 to 3, gearbox 0 or 1 and control type 0 to 3; lower-case letters
// and a hyphen are refused in names, and the terminator must be 0. A refused call must not even
// create the file.
TEST_F(PlayerFileTest, InvalidSummariesWriteNothing) {
  PlayerProfileSummary bad_terminator = summary("ACE", 0, 0, 0);
  bad_terminator.terminator = 'X';
  const PlayerProfileSummary cases[] = {
      summary("ACE", 4, 0, 0), summary("ACE", 0, 2, 0), summary("ACE", 0, 0, 4),
      summary("Ace", 0, 0, 0), summary("A-B", 0, 0, 0), bad_terminator,
  };
  for (const PlayerProfileSummary& s : cases) EXPECT_EQ(player_settings_set_profile_slot(path.c_str(), 0, &s), 0);
  EXPECT_EQ(set_slot(path, 2, summary("ACE", 0, 0, 0)), 0);
  EXPECT_FALSE(std::filesystem::exists(u8p(path)));
}

// A slot write raises versions below 5 to 5 and leaves later ones alone. Options carry over, as 3
// and 6 do, except that version 1, which allows only 0, comes out as 1. The result must pass the
// option rule of its new version.
TEST_F(PlayerFileTest, OldVersionsAreRaisedTo5) {
  struct Case {
    uint32_t version;
    uint8_t options;
    uint8_t raised_options;
  } cases[] = {{1, 0, 1}, {3, 3, 3}, {4, 6, 6}, {6, 0x12, 0x12}};
  for (const Case& c : cases) {
    PlayerProfileRecord r;
    player_settings_default(&r);
    r.version = c.version;
    r.options = c.options;
    ASSERT_TRUE(write_file(u8p(path), bytes_of(sealed(r))));
    ASSERT_EQ(set_slot(path, 0, summary("NEW", 1, 1, 2)), 1) << c.version;
    const PlayerProfileRecord out = record_of(read_file(u8p(path)));
    EXPECT_EQ(out.version, c.version < 5 ? 5u : c.version);
    EXPECT_EQ(out.options, c.raised_options);
    EXPECT_EQ(player_settings_valid(&out, sizeof out), 1);
  }
}

// The data goes to the path plus ".tmp" first and is then moved over the target, so a failure in
// either step leaves the target as it was.
TEST_F(PlayerFileTest, FailedReplaceKeepsTheOldFile) {
  const std::string old_bytes(96, 'o');
  ASSERT_TRUE(write_file(u8p(path), old_bytes));
  const std::string new_bytes(96, 'n');
  ASSERT_EQ(player_data_write_atomic(path.c_str(), new_bytes.data(), new_bytes.size()), 1);
  EXPECT_EQ(read_file(u8p(path)), new_bytes);
  EXPECT_FALSE(std::filesystem::exists(u8p(path + ".tmp")));

  // The temporary cannot be created: the target is untouched.
  ASSERT_TRUE(std::filesystem::create_directory(u8p(path + ".tmp")));
  // The folder made at the temporary's name stops the file from being created, so the write fails
  // before it gets near the target.
  EXPECT_EQ(player_data_write_atomic(path.c_str(), old_bytes.data(), old_bytes.size()), 0);
  EXPECT_EQ(read_file(u8p(path)), new_bytes);
  std::filesystem::remove(u8p(path + ".tmp"));

  // A folder stands at the target: the move fails, the folder and the temporary stay.
  const std::string target = dir.file("target.dat");
  ASSERT_TRUE(std::filesystem::create_directory(u8p(target)));
  ASSERT_TRUE(write_file(u8p(target) / "inside", "keep"));
  EXPECT_EQ(player_data_write_atomic(target.c_str(), new_bytes.data(), new_bytes.size()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(u8p(target)));
  EXPECT_EQ(read_file(u8p(target) / "inside"), "keep");
  // By the time the move fails the temporary is complete, so it still holds all of the new bytes.
  EXPECT_EQ(read_file(u8p(target + ".tmp")), new_bytes);

  // 4091 characters and ".tmp" make 4095, or 4096 with the closing NUL, and the call must refuse
  // that.
  EXPECT_EQ(player_data_write_atomic(std::string(4091, 'a').c_str(), "x", 1), 0) << "temporary name too long";
  EXPECT_EQ(player_data_write_atomic(nullptr, "x", 1), 0);
}

// Every file operation of the three writers failed in turn: the call fails, the old file stays
// byte for byte, nothing but the temporary is left beside it, and the next write succeeds.
TEST_F(PlayerFileTest, EveryFailurePointKeepsTheOldFile) {
  PlayerProfileRecord old_record;
  player_settings_default(&old_record);
  const std::string old_bytes = bytes_of(old_record);
  const std::string music = dir.file("music-state.dat");
  const std::string music_bytes(96, 'm');
  // Each writer names the file it changes, so one loop can run all three through the same
  // failures.
  const struct Writer {
    const char* what;
    std::string path;
    std::function<int()> write;
  } writers[] = {
      {"profile slot", path, [&] { return set_slot(path, 1, summary("NEW", 1, 1, 2)); }},
      {"settings record",
       path,
       [&] {
         PlayerProfileRecord r = old_record;
         r.options = 3;
         r = sealed(r);
         return player_settings_write_file(path.c_str(), &r);
       }},
      {"music record", music, [&] { return player_data_write_atomic(music.c_str(), music_bytes.data(), 96); }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.what);
    const std::string name = std::filesystem::path(u8p(w.path)).filename().string();
    ASSERT_TRUE(write_file(u8p(w.path), old_bytes));
    std::string new_bytes;
    // The run without a fault does two jobs: it lists the operations to fail later and captures
    // the bytes that a successful write must produce.
    const std::vector<FaultPoint> points = fault_points_of([&] {
      EXPECT_EQ(w.write(), 1);
      new_bytes = read_file(u8p(w.path));
    });
    // If the new bytes equalled the old ones, the later check that the old file survived would
    // prove nothing.
    ASSERT_TRUE(new_bytes != old_bytes);
    ASSERT_EQ(points.size(), 6u) << "open, write, two flushes, commit, replace";
    for (const FaultPoint& fault : points) {
      SCOPED_TRACE(fault_label(fault));
      // The previous pass ended with a successful write, so the old contents have to be put back
      // before the next fault.
      ASSERT_TRUE(write_file(u8p(w.path), old_bytes));
      with_fault(fault, [&] { EXPECT_EQ(w.write(), 0); });
      EXPECT_EQ(read_file(u8p(w.path)), old_bytes);
      std::set<std::string> left = folder_names(dir.path());
      left.erase(name + ".tmp");  // kept after a failed step
      // The music writer's own file must stay in the set, because the next line expects exactly
      // the target's name.
      left.erase(name == "music-state.dat" ? "" : "music-state.dat");
      EXPECT_EQ(left, (std::set<std::string>{name}));
      // This write may find a temporary left by the failed one. It has to replace it and leave
      // none behind.
      EXPECT_EQ(w.write(), 1);
      EXPECT_EQ(read_file(u8p(w.path)), new_bytes);
      EXPECT_FALSE(std::filesystem::exists(u8p(w.path + ".tmp")));
    }
    // The file must go before the next writer starts: a leftover player file would show up in the
    // music writer's folder listing and fail it.
    std::filesystem::remove(u8p(w.path));
  }
}

// The last separator of either kind ends the folder part, and earlier ones are kept as written.
// Without a separator the bare file name results. The length limit is exact: 4079 characters, "/"
// and the 15 of "music-state.dat" make 4095, which with the NUL fill the 4096-byte buffer; one
// more is refused.
TEST(MusicStatePath, BesideThePlayerFile) {
  struct Case {
    std::string player;
    int ok;
    std::string music;
  } cases[] = {
      {"C:\\Game\\Data\\player-settings.dat", 1, "C:\\Game\\Data\\music-state.dat"},
      {"/game/Data\\sub/player-settings.dat", 1, "/game/Data\\sub/music-state.dat"},
      {"player-settings.dat", 1, "music-state.dat"},
      {std::string(4079, 'f') + "/p.dat", 1, std::string(4079, 'f') + "/music-state.dat"},
      {std::string(4080, 'f') + "/p.dat", 0, ""},
  };
  for (const Case& c : cases) {
    char out[4096] = "unset";
    EXPECT_EQ(player_music_state_path(c.player.c_str(), out, sizeof out), c.ok) << c.player.size();
    if (c.ok) {
      EXPECT_EQ(std::string(out), c.music);
    }
  }
}

}  // namespace
