// Player files of a running game: loading, the writer threads and the Profile window's write.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host_fixture.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

struct HostPlayerFilesTest : HostTest {
  std::string player = dir.file("player-settings.dat");
  std::string music = dir.file("music-state.dat");

  // Waits for both writers; 1 when neither reported a failed write.
  int join_both() {
    const int a = host_join_profile_writer(host.get(), kHostWaitForever);
    const int b = host_join_music_writer(host.get(), kHostWaitForever);
    return a && b;
  }
};

TEST_F(HostPlayerFilesTest, MissingFilesLoadAsDefaultsAndSeedTheMusic) {
  ASSERT_EQ(host_load_player_files(host.get(), player.c_str()), 1);
  EXPECT_EQ(host->player_load_failed, 0u);
  EXPECT_EQ(host->music_load_failed, 0u);
  EXPECT_EQ(host->player_committed[0], 0);
  EXPECT_EQ(host->music_committed[0], 0);
  EXPECT_EQ(std::string(host->music_path), music);
  EXPECT_EQ(game_calls.seeds, 1);
  EXPECT_EQ(game_calls.profile_reads, 0);
}

TEST_F(HostPlayerFilesTest, ExistingFilesReachTheCore) {
  const PlayerProfileRecord profile = named_profile("SAVED 1 ");
  const MusicPlayerRecord tracks = music_record(7);
  ASSERT_TRUE(write_file(u8p(player), image_of(&profile)));
  ASSERT_TRUE(write_file(u8p(music), image_of(&tracks)));
  ASSERT_EQ(host_load_player_files(host.get(), player.c_str()), 1);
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

TEST_F(HostPlayerFilesTest, RefusedFileIsKeptAndNeverWritten) {
  const PlayerProfileRecord profile = named_profile("LONG    ");
  const std::string too_long = image_of(&profile) + std::string(200, 'x');
  ASSERT_TRUE(write_file(u8p(player), too_long));
  EXPECT_EQ(host_load_player_files(host.get(), player.c_str()), 0);
  EXPECT_EQ(host->player_load_failed, 1u);
  EXPECT_EQ(game_calls.last_read_size, 97u) << "at most 97 bytes reach the core";
  EXPECT_EQ(host->player_committed[0], 0);

  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(host_save_player_files(host.get(), player.c_str()), 0);
  EXPECT_EQ(join_both(), 1);
  EXPECT_EQ(read_file(u8p(player)), too_long);
  EXPECT_FALSE(fs::exists(u8p(music))) << "nothing is written while a load has failed";

  const MusicPlayerRecord tracks = music_record(1);
  std::string music_bytes = image_of(&tracks);
  music_bytes[20] = 5;  // stale hash
  ASSERT_TRUE(write_file(u8p(player), image_of(&profile)));
  ASSERT_TRUE(write_file(u8p(music), music_bytes));
  EXPECT_EQ(host_load_player_files(host.get(), player.c_str()), 0);
  EXPECT_EQ(host->player_load_failed, 0u);
  EXPECT_EQ(host->music_load_failed, 1u);
  EXPECT_EQ(host_save_player_files(host.get(), player.c_str()), 0);
  EXPECT_EQ(join_both(), 1);
  EXPECT_EQ(read_file(u8p(music)), music_bytes);
}

TEST_F(HostPlayerFilesTest, MusicPathLimit) {
  const std::string folder_4080 = std::string(4079, 'd') + "/";
  host_load_player_files(host.get(), (folder_4080 + "p.dat").c_str());
  EXPECT_EQ(std::string(host->music_path), folder_4080 + "music-state.dat");
  HostPtr other = new_host();
  EXPECT_EQ(host_load_player_files(other.get(), (std::string(4080, 'd') + "/p.dat").c_str()), 0);
  EXPECT_EQ(other->music_load_failed, 1u);
  EXPECT_EQ(other->music_path[0], 0);
}

TEST_F(HostPlayerFilesTest, WritersSaveChangedRecords) {
  ASSERT_EQ(host_load_player_files(host.get(), player.c_str()), 1);
  ASSERT_EQ(host_save_player_files(host.get(), player.c_str()), 1);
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
  EXPECT_EQ(host->music_writer, nullptr);
  ASSERT_EQ(join_both(), 1);
  PlayerProfileRecord committed;
  std::memcpy(&committed, host->player_committed, sizeof committed);
  EXPECT_EQ(std::string(committed.blocks[2].name, 8), "LIVE    ");
  EXPECT_EQ(read_file(u8p(player)), image_of(host->player_committed));
  EXPECT_FALSE(fs::exists(u8p(player + ".tmp")));
}

TEST_F(HostPlayerFilesTest, FailedWriteIsReportedOnceAndRetried) {
  ASSERT_EQ(host_load_player_files(host.get(), player.c_str()), 1);
  ASSERT_TRUE(fs::create_directory(u8p(player)));  // the move over it fails
  ASSERT_TRUE(fs::create_directory(u8p(music)));
  for (int attempt = 0; attempt < 2; ++attempt) {
    ASSERT_EQ(host_save_player_files(host.get(), player.c_str()), 1) << "writers started";
    EXPECT_EQ(host_join_music_writer(host.get(), kHostWaitForever), 0);
    EXPECT_EQ(host_join_profile_writer(host.get(), kHostWaitForever), 0);
    EXPECT_EQ(host->player_committed[0], 0) << "nothing is known to be on disk";
    EXPECT_EQ(host->music_committed[0], 0);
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
  ASSERT_TRUE(write_file(u8p(player), "damaged"));
  EXPECT_EQ(host_load_player_files(host.get(), player.c_str()), 0);
  ASSERT_EQ(host->player_load_failed, 1u);

  PlayerProfileSummary s = {};
  std::memcpy(s.name, "NEW ONE", 8);
  s.car = 2;
  ASSERT_EQ(host_set_profile_slot(host.get(), 1, &s, player.c_str()), 1);
  EXPECT_EQ(host->player_load_failed, 0u) << "background saves resume";
  EXPECT_EQ(read_file(u8p(player)), image_of(&game_calls.profile));
  EXPECT_EQ(image_of(host->player_committed), image_of(&game_calls.profile));
  PlayerProfileSummary got;
  ASSERT_EQ(host_get_profile_slot(host.get(), 1, &got), 1);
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
  EXPECT_EQ(read_file(u8p(player)), image_of(host->player_committed));

  other.car = 4;  // refused by the core
  EXPECT_EQ(host_set_profile_slot(host.get(), 0, &other, player.c_str()), 0);
  EXPECT_EQ(host_set_profile_slot(nullptr, 0, &other, player.c_str()), 0);
}

}  // namespace
