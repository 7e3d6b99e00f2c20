// Player files of a running game: loading, the writer threads and the Profile window's write.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/file_faults.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

// Checks how the host loads, saves and protects its two player files, using real files in a
// temporary folder and a double in place of the core. Callers pass only the path of
// player-settings.dat, and the host derives the music file's path from its folder. A load fills
// the committed images, a save starts a writer for a record that differs from its image, and a
// join reports how the write went. Tests therefore join before they read a file that a frame's
// save has written. The Profile window's save and the last save write without that step.
struct HostPlayerFilesTest : HostTest {
  std::string player = dir.file("player-settings.dat");
  std::string music = dir.file("music-state.dat");

  // Waits for both writers; 1 when neither reported a failed write.
  int join_both() {
    // Both joins run before their results are combined. Written as one && expression, a failed
    // profile write would skip the music join and leave that writer running.
    const int a = host_join_profile_writer(host.get(), kHostWaitForever);
    const int b = host_join_music_writer(host.get(), kHostWaitForever);
    return a && b;
  }
};

TEST_F(HostPlayerFilesTest, MissingFilesLoadAsDefaultsAndSeedTheMusic) {
  ASSERT_EQ(host_load_player_files(host.get(), player.c_str()), 1);
  EXPECT_EQ(host->player_load_failed, 0u);
  EXPECT_EQ(host->music_load_failed, 0u);
  // A zero first byte means that no record is known to be on disk, so the next save sees a
  // difference and writes the file.
  EXPECT_EQ(host->player_committed[0], 0);
  EXPECT_EQ(host->music_committed[0], 0);
  EXPECT_EQ(std::string(host->music_path), music);
  // With no music file the core is asked once to seed the music, and no profile is handed to it.
  // When both files exist, the seed count stays 0.
  EXPECT_EQ(game_calls.seeds, 1);
  EXPECT_EQ(game_calls.profile_reads, 0);
}

TEST_F(HostPlayerFilesTest, ExistingFilesReachTheCore) {
  const PlayerProfileRecord profile = named_profile("SAVED 1 ");
  const MusicPlayerRecord tracks = music_record(7);
  ASSERT_TRUE(write_file(u8p(player), image_of(&profile)));
  ASSERT_TRUE(write_file(u8p(music), image_of(&tracks)));
  ASSERT_EQ(host_load_player_files(host.get(), player.c_str()), 1);
  // The images are taken from what was read, which is what lets the save further down find both
  // records unchanged.
  EXPECT_EQ(image_of(host->player_committed), image_of(&profile));
  EXPECT_EQ(image_of(host->music_committed), image_of(&tracks));
  EXPECT_EQ(std::string(game_calls.profile.blocks[0].name, 8), "SAVED 1 ");
  EXPECT_EQ(game_calls.music.cycle_position, 7);
  EXPECT_EQ(game_calls.seeds, 0);

  // Nothing changed since: the frame's save starts no writer.
  ASSERT_EQ(host_save_player_files(host.get(), player.c_str()), 1);
  EXPECT_EQ(host->player_writer, nullptr);
  EXPECT_EQ(host->music_writer, nullptr);
}

// The copies beside a file: "<name>.damaged-*.bak".
std::vector<fs::path> backups_of(const std::string& file) {
  std::vector<fs::path> found;
  const fs::path path = u8p(file);
  const std::string prefix = path.filename().string() + ".damaged-";
  for (const auto& entry : fs::directory_iterator(path.parent_path())) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 matches only at the start of the name. The size test keeps size() - 4
    // from wrapping around for a very short name.
    if (name.rfind(prefix, 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".bak") found.push_back(entry.path());
  }
  return found;
}

// Each file damaged, missing or unreadable beside a good other file: what loading found, what
// one frame's save and the last save do to each file on disk, and that the other file is
// loaded and saved all the same.
TEST_F(HostPlayerFilesTest, EachFileIsLoadedCheckedAndSavedOnItsOwn) {
  enum Kind { kDamaged, kMissing, kUnreadable, kDamagedNotCopied };
  struct Case {
    const char* name;
    bool player;  // the file in question is player-settings.dat, else music-state.dat
    Kind kind;
  } cases[] = {
      {"damaged player settings", true, kDamaged},   {"damaged music state", false, kDamaged},
      {"missing player settings", true, kMissing},   {"missing music state", false, kMissing},
      {"unreadable player settings", true, kUnreadable}, {"unreadable music state", false, kUnreadable},
      {"damaged player settings that cannot be copied", true, kDamagedNotCopied},
      {"damaged music state that cannot be copied", false, kDamagedNotCopied},
  };
  const PlayerProfileRecord good_profile = named_profile("ON DISK ");
  const MusicPlayerRecord good_music = music_record(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins with an empty folder, a reset double and a new host, so no backup, count or
    // status carries over from the case before.
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    game_calls_reset();
    host = new_host();
    const std::string& file = c.player ? player : music;
    const std::string& other = c.player ? music : player;
    const std::string other_bytes = c.player ? image_of(&good_music) : image_of(&good_profile);
    std::string damaged = c.player ? image_of(&good_profile) : image_of(&good_music);
    damaged[40] ^= 0x20;  // the hash no longer matches
    ASSERT_TRUE(write_file(u8p(other), other_bytes));
    if (c.kind == kDamaged || c.kind == kDamagedNotCopied) {
      ASSERT_TRUE(write_file(u8p(file), damaged));
    }
    if (c.kind == kUnreadable) {
      // A folder at the file's path exists but cannot be read as a file, which separates this case
      // from a missing file.
      ASSERT_TRUE(fs::create_directory(u8p(file)));
    }
    file_faults_reset();
    // The armed fault makes the backup copy fail during the load. It is cleared straight after, so
    // the later saves run without it.
    if (c.kind == kDamagedNotCopied) file_faults_arm(kFileFaultCopy, 1);

    // One bad file makes the whole load return 0, although the good one is still read. A missing
    // file is no failure and gives 1.
    EXPECT_EQ(host_load_player_files(host.get(), player.c_str()), c.kind == kMissing ? 1 : 0);
    file_faults_reset();
    // In these two cases no copy of the old contents exists, so replacing the file would destroy
    // the only one. Saves must leave it alone.
    const bool kept = c.kind == kUnreadable || c.kind == kDamagedNotCopied;
    const PlayerFileStatus& mine = c.player ? host->player_status : host->music_status;
    const PlayerFileStatus& theirs = c.player ? host->music_status : host->player_status;
    EXPECT_EQ(theirs.load, kPlayerFileRead);
    EXPECT_EQ(image_of(c.player ? host->music_committed : host->player_committed), other_bytes);
    // Indexed by Kind, so the order must follow the enum: kDamagedNotCopied is 3 and picks
    // kPlayerFileDamagedKept. A missing file has the same status as one that was read.
    const uint32_t want_load[] = {kPlayerFileDamaged, kPlayerFileRead, kPlayerFileKept, kPlayerFileDamagedKept};
    EXPECT_EQ(mine.load, want_load[c.kind]);
    const auto copies = backups_of(file);
    if (c.kind == kDamaged) {
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(read_file(copies[0]), damaged);
      EXPECT_EQ(u8p(mine.backup), copies[0]);
    } else {
      EXPECT_TRUE(copies.empty());
      EXPECT_EQ(mine.backup[0], 0);
    }

    // The install's save, then the game changes both records, and one frame's save writes
    // every file that may be written.
    host_save_player_files(host.get(), player.c_str());
    EXPECT_EQ(join_both(), 1);
    // Both records must now differ from their committed images. Otherwise the next save would have
    // nothing to write and could not show which files it may replace.
    std::memcpy(game_calls.profile.blocks[2].name, "CHANGED ", 8);
    game_calls.music = music_record(8);
    // The save returns 0 when it had to leave one file alone, even though it wrote the other. The
    // join still gives 1, since no writer that ran has failed.
    EXPECT_EQ(host_save_player_files(host.get(), player.c_str()), kept ? 0 : 1);
    EXPECT_EQ(join_both(), 1);
    const std::string live_other = c.player ? image_of(&game_calls.music) : image_of(&game_calls.profile);
    const std::string live_mine = c.player ? image_of(&game_calls.profile) : image_of(&game_calls.music);
    EXPECT_EQ(read_file(u8p(other)), live_other) << "the good file is saved whatever the other holds";
    if (kept) {
      if (c.kind == kUnreadable) EXPECT_TRUE(fs::is_directory(u8p(file))) << "kept as it is";
      else EXPECT_EQ(read_file(u8p(file)), damaged) << "kept as it is";
      EXPECT_EQ(mine.save, kPlayerSaveKept);
    } else {
      EXPECT_EQ(read_file(u8p(file)), live_mine) << "replaced only after its copy";
      EXPECT_EQ(mine.save, kPlayerSaveWritten);
    }

    PlayerFilesReport report;
    // The frame's save has already written what it could, so a writable file is reported as
    // unchanged here. A kept file is still reported as kept, and makes the result 0.
    EXPECT_EQ(host_write_last_player_files(host.get(), &report), kept ? 0 : 1);
    EXPECT_EQ((c.player ? report.player : report.music).save, kept ? kPlayerSaveKept : kPlayerSaveUnchanged);
    if (kept) {
      EXPECT_EQ(read_file(u8p(file)), c.kind == kUnreadable ? "" : damaged) << "not written at the end either";
    }
    EXPECT_EQ((c.player ? report.music : report.player).save, kPlayerSaveUnchanged);
  }
}

TEST_F(HostPlayerFilesTest, TheReadableSlotsOfADamagedProfileAreKept) {
  PlayerProfileRecord profile = named_profile("CAREER  ");
  std::memcpy(profile.blocks[2].name, "TRIAL   ", 8);
  profile.blocks[2].car = 2;
  profile.blocks[1].car = 9;  // this set-up is damaged
  // The hash is computed again after the edits, so it matches. Only the check of the set-up itself
  // can find car 9, which lies outside 0 to 3.
  profile.hash = player_record_hash(&profile);
  ASSERT_TRUE(write_file(u8p(player), image_of(&profile)));
  EXPECT_EQ(host_load_player_files(host.get(), player.c_str()), 0);
  EXPECT_EQ(host->player_status.load, kPlayerFileDamaged);
  // Damage alone does not count as a failed load, so background saves are not blocked.
  EXPECT_EQ(host->player_load_failed, 0u);
  EXPECT_EQ(std::string(game_calls.profile.blocks[0].name, 8), "CAREER  ");
  EXPECT_EQ(std::string(game_calls.profile.blocks[2].name, 8), "TRIAL   ");
  EXPECT_EQ(game_calls.profile.blocks[2].car, 2);
  EXPECT_EQ(game_calls.profile.blocks[1].car, 0) << "the damaged set-up gets the default";
  // The repaired record must pass the full check again, or the next save would refuse to write it.
  EXPECT_EQ(player_settings_valid(&game_calls.profile, sizeof game_calls.profile), 1);
}

// A record the next start would refuse is never written; the reason is kept for the log.
TEST_F(HostPlayerFilesTest, ARecordTheNextStartRefusesIsNotWritten) {
  const PlayerProfileRecord on_disk = named_profile("ON DISK ");
  ASSERT_TRUE(write_file(u8p(player), image_of(&on_disk)));
  ASSERT_EQ(host_load_player_files(host.get(), player.c_str()), 1);
  // Car 4 is the first value past the allowed range of 0 to 3.
  game_calls.profile.blocks[0].car = 4;
  game_calls.profile.blocks[0].zero = 1;  // the car word copied raw from the game
  EXPECT_EQ(host_save_player_files(host.get(), player.c_str()), 0);
  EXPECT_EQ(host->player_writer, nullptr);
  EXPECT_EQ(host->player_status.save, kPlayerSaveRefused);
  EXPECT_STREQ(host->player_status.reason, "set-up 0 has car 4, not 0 to 3");
  // A refusal is not a failed write: no profile writer was started, and the music writer finished
  // normally.
  EXPECT_EQ(join_both(), 1);
  EXPECT_EQ(read_file(u8p(player)), image_of(&on_disk));
  EXPECT_EQ(read_file(u8p(music)), image_of(&game_calls.music)) << "the music state is saved all the same";

  PlayerProfileSummary s = {};
  std::memcpy(s.name, "NEW", 4);
  // The window changes slot 1, but the file holds the whole record, so the bad car in slot 0 still
  // stops the write.
  EXPECT_EQ(host_set_profile_slot(host.get(), 1, &s, player.c_str()), 0) << "the Profile window's save too";
  EXPECT_EQ(read_file(u8p(player)), image_of(&on_disk));

  PlayerFilesReport report;
  EXPECT_EQ(host_write_last_player_files(host.get(), &report), 0);
  EXPECT_EQ(report.player.save, kPlayerSaveRefused);
  EXPECT_STREQ(report.player.reason, "set-up 0 has car 4, not 0 to 3");
  EXPECT_EQ(read_file(u8p(player)), image_of(&on_disk));

  game_calls.profile.blocks[0].car = 1;
  game_calls.profile.blocks[0].zero = 0;
  EXPECT_EQ(host_save_player_files(host.get(), player.c_str()), 1);
  EXPECT_EQ(join_both(), 1);
  // A save that goes through clears the old reason, so the status does not go on showing a problem
  // that has been corrected.
  EXPECT_EQ(host->player_status.reason[0], 0);
  EXPECT_EQ(read_file(u8p(player)), image_of(&game_calls.profile));
}

TEST_F(HostPlayerFilesTest, MusicPathLimit) {
  // 4079 letters and the slash make 4080 characters, and "music-state.dat" adds 15. The path is
  // then 4095 long, or 4096 with its terminator, and is accepted. The second host's folder is one
  // character longer and is refused.
  const std::string folder_4080 = std::string(4079, 'd') + "/";
  host_load_player_files(host.get(), (folder_4080 + "p.dat").c_str());
  EXPECT_EQ(std::string(host->music_path), folder_4080 + "music-state.dat");
  HostPtr other = new_host();
  EXPECT_EQ(host_load_player_files(other.get(), (std::string(4080, 'd') + "/p.dat").c_str()), 0);
  EXPECT_EQ(other->music_load_failed, 1u);
  // A path that does not fit is left empty, not cut short, so it cannot name some other file.
  EXPECT_EQ(other->music_path[0], 0);
}

TEST_F(HostPlayerFilesTest, WritersSaveChangedRecords) {
  ASSERT_EQ(host_load_player_files(host.get(), player.c_str()), 1);
  ASSERT_EQ(host_save_player_files(host.get(), player.c_str()), 1);
  // The save stores the path in the host. The last save takes no path argument and depends on it.
  EXPECT_EQ(std::string(host->player_path), player);
  ASSERT_EQ(join_both(), 1);
  EXPECT_EQ(host->player_writer, nullptr);
  EXPECT_EQ(read_file(u8p(player)), image_of(&game_calls.profile));
  EXPECT_EQ(read_file(u8p(music)), image_of(&game_calls.music));
  EXPECT_EQ(image_of(host->player_committed), image_of(&game_calls.profile));
  EXPECT_EQ(image_of(host->music_committed), image_of(&game_calls.music));

  // Only the captured live set-up changed.
  game_calls.capture_open = 1;
  std::memcpy(game_calls.profile.blocks[2].name, "LIVE    ", 8);
  ASSERT_EQ(host_save_player_files(host.get(), player.c_str()), 1);
  // The music record still equals its committed image, so only the profile writer runs.
  EXPECT_EQ(host->music_writer, nullptr);
  ASSERT_EQ(join_both(), 1);
  PlayerProfileRecord committed;
  // The committed image is a plain byte buffer, so it is copied into a record before its fields
  // are read.
  std::memcpy(&committed, host->player_committed, sizeof committed);
  EXPECT_EQ(std::string(committed.blocks[2].name, 8), "LIVE    ");
  EXPECT_EQ(read_file(u8p(player)), image_of(host->player_committed));
  EXPECT_FALSE(fs::exists(u8p(player + ".tmp")));
}

TEST_F(HostPlayerFilesTest, FailedWriteIsReportedOnceAndRetried) {
  ASSERT_EQ(host_load_player_files(host.get(), player.c_str()), 1);
  // The folders are created after the load on purpose. Had they been there during it, the files
  // would count as unreadable and no writer would start.
  ASSERT_TRUE(fs::create_directory(u8p(player)));  // the move over it fails
  ASSERT_TRUE(fs::create_directory(u8p(music)));
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The save returns 1 because it only starts the threads, and the failure shows at the join. As
    // the committed images stay empty, the second pass starts both writers again without any
    // change in the game.
    ASSERT_EQ(host_save_player_files(host.get(), player.c_str()), 1) << "writers started";
    EXPECT_EQ(host_join_music_writer(host.get(), kHostWaitForever), 0);
    EXPECT_EQ(host_join_profile_writer(host.get(), kHostWaitForever), 0);
    EXPECT_EQ(host->player_committed[0], 0) << "nothing is known to be on disk";
    EXPECT_EQ(host->music_committed[0], 0);
    // With no writer left to wait for, a join returns 1 at once, even with a wait of 0.
    EXPECT_EQ(host_join_profile_writer(host.get(), 0), 1) << "reported once";
  }
  EXPECT_TRUE(fs::is_directory(u8p(player)));
  EXPECT_EQ(read_file(u8p(player + ".tmp")), image_of(&game_calls.profile)) << "the temporary stays";

  fs::remove(u8p(player));
  fs::remove(u8p(music));
  ASSERT_EQ(host_save_player_files(host.get(), player.c_str()), 1);
  ASSERT_EQ(join_both(), 1);
  EXPECT_EQ(read_file(u8p(player)), image_of(&game_calls.profile));
  EXPECT_EQ(read_file(u8p(music)), image_of(&game_calls.music));
  EXPECT_EQ(image_of(host->player_committed), image_of(&game_calls.profile));
}

TEST_F(HostPlayerFilesTest, ProfileSlotWrite) {
  // A file that could not be read is copied aside before the window's save replaces it.
  ASSERT_TRUE(fs::create_directory(u8p(player)));
  EXPECT_EQ(host_load_player_files(host.get(), player.c_str()), 0);
  ASSERT_EQ(host->player_load_failed, 1u);
  // The folder is swapped for an ordinary file after the failed load. The host still holds the
  // load as failed, and now there are bytes that can be copied.
  fs::remove(u8p(player));
  ASSERT_TRUE(write_file(u8p(player), "unread"));

  PlayerProfileSummary s = {};
  std::memcpy(s.name, "NEW ONE", 8);
  s.car = 2;
  ASSERT_EQ(host_set_profile_slot(host.get(), 1, &s, player.c_str()), 1);
  EXPECT_EQ(host->player_load_failed, 0u) << "background saves resume";
  ASSERT_EQ(backups_of(player).size(), 1u);
  EXPECT_EQ(read_file(backups_of(player)[0]), "unread");
  // No join is needed here: the window's save has finished writing by the time it returns.
  EXPECT_EQ(read_file(u8p(player)), image_of(&game_calls.profile));
  EXPECT_EQ(image_of(host->player_committed), image_of(&game_calls.profile));
  PlayerProfileSummary got;
  ASSERT_EQ(host_get_profile_slot(host.get(), 1, &got), 1);
  // The 8 bytes copied in were seven characters and a terminator. The name comes back padded with
  // a space in place of the terminator.
  EXPECT_EQ(std::string(got.name, 8), "NEW ONE ");
  EXPECT_EQ(got.car, 2);
  EXPECT_EQ(host_get_profile_slot(host.get(), 2, &got), 0);

  // A failed write puts the old slot back.
  const std::string blocked = dir.file("blocked.dat");
  ASSERT_TRUE(fs::create_directory(u8p(blocked)));
  PlayerProfileSummary other = s;
  std::memcpy(other.name, "OTHER", 6);
  other.car = 3;
  EXPECT_EQ(host_set_profile_slot(host.get(), 1, &other, blocked.c_str()), 0);
  ASSERT_EQ(host_get_profile_slot(host.get(), 1, &got), 1);
  EXPECT_EQ(std::string(got.name, 8), "NEW ONE ");
  EXPECT_EQ(got.car, 2);
  // The failed write went to another path, so the committed image must still describe
  // player-settings.dat and not the slot that was rolled back.
  EXPECT_EQ(read_file(u8p(player)), image_of(host->player_committed));

  other.car = 4;  // refused by the core
  EXPECT_EQ(host_set_profile_slot(host.get(), 0, &other, player.c_str()), 0);
  EXPECT_EQ(host_set_profile_slot(nullptr, 0, &other, player.c_str()), 0);
}

}  // namespace
