// A zeroed GameHost over the double of the core's calls, and a temporary Data folder.
#pragma once
#include <cstdlib>
#include <memory>

#include "game_calls_double.h"
#include "host/game_host.h"
#include "host/host_player_files.h"
#include "host/host_time_trial.h"
#include "testing/temp_dir.h"

struct HostDeleter {
  void operator()(GameHost* host) const {
    if (!host) return;
    host_join_profile_writer(host, kHostWaitForever);
    host_join_music_writer(host, kHostWaitForever);
    std::free(host);
  }
};
using HostPtr = std::unique_ptr<GameHost, HostDeleter>;

inline HostPtr new_host() {
  alignas(8) static unsigned char fake_core[8];  // never dereferenced by the double
  auto* host = static_cast<GameHost*>(std::calloc(1, sizeof(GameHost)));
  host->core = reinterpret_cast<StaticCore*>(fake_core);
  time_trial_store_init(&host->time_trials);
  return HostPtr(host);
}

struct HostTest : ::testing::Test {
  TempDir dir;
  HostPtr host = new_host();
  void SetUp() override { game_calls_reset(); }
};
