// The facade over the edition's own player profile and music record (no double): what a reset
// keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "edition/music_player.h"
#include "edition/profile.h"
#include "game_host_fixture.h"
#include "host/player_files.h"

namespace {

std::string bytes(const uint8_t* data) { return std::string(reinterpret_cast<const char*>(data), kPlayerRecordSize); }

std::string profile_now(StaticCore* core) {
  uint8_t record[kPlayerRecordSize];
  EXPECT_EQ(profile_record_write(core, record, sizeof record), 1);
  return bytes(record);
}

std::string music_now(StaticCore* core) {
  uint8_t record[kPlayerRecordSize];
  EXPECT_EQ(music_record_write(core, record, sizeof record), 1);
  return bytes(record);
}

using HostEditionTest = HostFixture;

TEST_F(HostEditionTest, ResetKeepsTheLivePlayerRecordNotTheOneOnDisk) {
  // On disk: extra rivals off. Live: the launcher turned them on, not yet written.
  PlayerProfileRecord on_disk;
  player_settings_default(&on_disk);
  std::memcpy(on_disk.blocks[2].name, "TRIALIST", 8);
  on_disk.options = kProfileOptSpeedUnit | kProfileOptExtraRivalsOff;
  on_disk.hash = player_record_hash(&on_disk);
  const auto* disk_bytes = reinterpret_cast<const uint8_t*>(&on_disk);
  ASSERT_EQ(profile_record_read(core(), disk_bytes, sizeof on_disk), 1);
  std::memcpy(host->player_committed, disk_bytes, sizeof on_disk);
  host_set_extra_cpu_drivers(host, 1);
  host_set_bottom_screen(host, 0);
  host_set_center_screen(host, 1);
  ASSERT_EQ(run(2), 1);
  const std::string before = profile_now(core());

  ASSERT_EQ(host_reset(host, nullptr, 0), 1);
  EXPECT_EQ(host_get_extra_cpu_drivers(host), 1) << "the live change is not reverted";
  EXPECT_EQ(host_get_bottom_screen(host), 0);
  EXPECT_EQ(host_get_center_screen(host), 1);
  EXPECT_EQ(profile_now(core()), before);
  EXPECT_EQ(bytes(host->player_committed), bytes(disk_bytes));
}

TEST_F(HostEditionTest, ResetKeepsTheMusicState) {
  ASSERT_EQ(run(3), 1);
  const std::string before = music_now(core());  // playlists set up from the instruction count
  ASSERT_EQ(host_reset(host, nullptr, 0), 1);
  EXPECT_EQ(music_now(core()), before);
}

}  // namespace
