// The player files with a running core and the edition's own record routines (no double).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "edition/music_player.h"
#include "edition/profile.h"
#include "host/host_player_files.h"
#include "test_paths.h"
#include "testing/edition_fixture.h"
#include "testing/temp_dir.h"

namespace {

// Saves both player files from one host and loads them into a second, so the bytes pass between
// two cores. HostWithCore ties a zeroed host to the core it owns. Its destructor joins both
// writers before it frees the host, and the core, being a member, is destroyed only after that.
// The test also joins before it reads the files, because a save only starts the writers.
struct HostWithCore {
  EditionFixture core;
  GameHost* host = static_cast<GameHost*>(std::calloc(1, sizeof(GameHost)));
  HostWithCore() { host->core = core.get(); }
  ~HostWithCore() {
    host_join_profile_writer(host, kHostWaitForever);
    host_join_music_writer(host, kHostWaitForever);
    std::free(host);
  }
};

TEST(HostPlayerFilesWithCore, DefaultsAreSavedAndReadBackIntoTheNextCore) {
  TempDir dir;
  const std::string player = dir.file("player-settings.dat");
  std::string saved_player, saved_music;
  {
    HostWithCore first;
    ASSERT_TRUE(first.core.ok()) << first.core.message();
    ASSERT_EQ(host_load_player_files(first.host, player.c_str()), 1);
    // This setting has to travel through the file: the second core is asked for the same 0 after
    // its load.
    profile_set_extra_cpus(first.core.get(), 0);
    ASSERT_EQ(host_save_player_files(first.host, player.c_str()), 1);
    ASSERT_EQ(host_join_profile_writer(first.host, kHostWaitForever), 1);
    ASSERT_EQ(host_join_music_writer(first.host, kHostWaitForever), 1);
    saved_player = read_file(u8p(player));
    saved_music = read_file(u8p(dir.file("music-state.dat")));
    ASSERT_EQ(saved_player.size(), kPlayerRecordSize);
    ASSERT_EQ(saved_music.size(), kPlayerRecordSize);
    EXPECT_EQ(player_settings_valid(saved_player.data(), saved_player.size()), 1);
    // After the join the committed image equals the bytes on disk, which is why the next save
    // finds no change to write.
    EXPECT_EQ(saved_player, std::string(reinterpret_cast<const char*>(first.host->player_committed), kPlayerRecordSize));
    // Nothing changed since: the next frame's save writes nothing.
    ASSERT_EQ(host_save_player_files(first.host, player.c_str()), 1);
    EXPECT_EQ(first.host->player_writer, nullptr);
    EXPECT_EQ(first.host->music_writer, nullptr);
  }
  HostWithCore second;
  ASSERT_EQ(host_load_player_files(second.host, player.c_str()), 1);
  EXPECT_EQ(profile_get_extra_cpus(second.core.get()), 0);
  uint8_t profile[kPlayerRecordSize], music[kPlayerRecordSize];
  ASSERT_EQ(profile_record_write(second.core.get(), profile, sizeof profile), 1);
  ASSERT_EQ(music_record_write(second.core.get(), music, sizeof music), 1);
  // Records written out of the second core must give the same bytes, so a load followed by a save
  // changes neither file.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(profile), sizeof profile), saved_player);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(music), sizeof music), saved_music);
}

}  // namespace
