// Player files of a running game and their writer threads.
#include "host/host_player_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/game_calls.h"
#include "platform/clock.h"

namespace {

typedef int (*RecordReader)(StaticCore* core, const uint8_t* data, size_t size);

int load_record_file(StaticCore* core, const char* path, uint8_t* image, RecordReader read) {
  if (!core || !path || !image) return 0;
  std::memset(image, 0, kPlayerRecordSize);
  errno = 0;
  FILE* f = player_data_fopen(path, 0);
  if (!f) return errno == ENOENT;
  // One byte more than a record, so that a longer file is refused; never into `image`.
  uint8_t bytes[kPlayerRecordSize + 1];
  const size_t count = std::fread(bytes, 1, sizeof bytes, f);
  const bool error = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || error) return 0;
  if (!read(core, bytes, count) || count != kPlayerRecordSize) return 0;
  std::memcpy(image, bytes, kPlayerRecordSize);
  return 1;
}

int join_writer(PlatformThread** thread, uint32_t milliseconds, const uint8_t* pending, uint8_t* committed) {
  if (!*thread) return 1;
  int code = 1;
  const int ended = milliseconds == kHostWaitForever ? platform_thread_join_forever(*thread, &code)
                                                     : platform_thread_join(*thread, milliseconds, &code);
  if (!ended) return 1;
  *thread = nullptr;
  if (code != 0) return 0;
  std::memcpy(committed, pending, kPlayerRecordSize);
  return 1;
}

int save_music_state(GameHost* host) {
  if (!host_join_music_writer(host, 0)) return 0;
  if (host->music_writer) return 1;
  uint8_t record[kPlayerRecordSize];
  if (!music_record_write(host->core, record, sizeof record)) return 0;
  if (std::memcmp(record, host->music_committed, sizeof record) == 0) return 1;
  std::memcpy(host->music_pending, record, sizeof record);
  host->music_writer = platform_thread_start(host_music_writer_thread, host);
  return host->music_writer != nullptr;
}

int save_player_settings(GameHost* host, const char* player_path) {
  if (!host_join_profile_writer(host, 0)) return 0;
  if (host->player_writer) return 1;
  uint8_t record[kPlayerRecordSize];
  if (!host_player_record(host->core, record)) return 1;
  if (std::memcmp(record, host->player_committed, sizeof record) == 0) return 1;
  const size_t length = std::strlen(player_path);
  if (length >= kHostPathSize) return 0;
  std::memcpy(host->player_path, player_path, length + 1);
  std::memcpy(host->player_pending, record, sizeof record);
  host->player_writer = platform_thread_start(host_profile_writer_thread, host);
  return host->player_writer != nullptr;
}

}  // namespace

int host_player_record(StaticCore* core, uint8_t* out) {
  return profile_capture_and_write(core, out, kPlayerRecordSize) || profile_record_write(core, out, kPlayerRecordSize);
}

int player_settings_load_file(StaticCore* core, const char* path, uint8_t* image) {
  return load_record_file(core, path, image, profile_record_read);
}

int music_state_load_file(StaticCore* core, const char* path, uint8_t* image) {
  return load_record_file(core, path, image, music_record_read);
}

int host_music_state_path(GameHost* host, const char* player_path) {
  return host && player_music_state_path(player_path, host->music_path, sizeof host->music_path);
}

int host_load_player_files(GameHost* host, const char* player_path) {
  if (!host || !player_path) return 0;
  host_join_profile_writer(host, kHostWaitForever);
  host->player_load_failed = player_settings_load_file(host->core, player_path, host->player_committed) ? 0 : 1;
  host_join_music_writer(host, kHostWaitForever);
  if (host_music_state_path(host, player_path) &&
      music_state_load_file(host->core, host->music_path, host->music_committed)) {
    host->music_load_failed = 0;
    if (host->music_committed[0] == 0) {
      const uint64_t counter = platform_counter();
      music_playlists_seed(host->core, static_cast<uint32_t>(counter >> 32) ^ static_cast<uint32_t>(counter));
    }
  } else {
    host->music_load_failed = 1;
  }
  return host->player_load_failed == 0 && host->music_load_failed == 0;
}

int host_save_player_files(GameHost* host, const char* player_path) {
  if (!host || !player_path || host->player_load_failed == 1) return 0;
  if (!host->music_path[0] && !host_music_state_path(host, player_path)) return 0;
  if (host->music_load_failed == 1) return 0;
  if (!save_music_state(host)) return 0;
  return save_player_settings(host, player_path);
}

int host_get_profile_slot(GameHost* host, uint32_t slot, PlayerProfileSummary* summary) {
  if (!host || slot > 1) return 0;
  return profile_slot_summary(host->core, slot, summary);
}

int host_set_profile_slot(GameHost* host, uint32_t slot, const PlayerProfileSummary* summary,
                          const char* player_path) {
  if (!host || !summary || !player_path) return 0;
  PlayerProfileSummary old;
  if (!profile_slot_summary(host->core, slot, &old)) return 0;
  if (!host_join_profile_writer(host, kHostWaitForever)) return 0;
  if (!profile_slot_apply(host->core, slot, summary)) return 0;
  PlayerProfileRecord record;
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  if (!host_player_record(host->core, bytes) || !player_settings_write_file(player_path, &record)) {
    profile_slot_apply(host->core, slot, &old);
    return 0;
  }
  std::memcpy(host->player_committed, bytes, sizeof record);
  host->player_load_failed = 0;
  return 1;
}

int host_join_music_writer(GameHost* host, uint32_t milliseconds) {
  if (!host) return 1;
  return join_writer(&host->music_writer, milliseconds, host->music_pending, host->music_committed);
}

int host_join_profile_writer(GameHost* host, uint32_t milliseconds) {
  if (!host) return 1;
  return join_writer(&host->player_writer, milliseconds, host->player_pending, host->player_committed);
}

int host_music_writer_thread(void* user) {
  auto* host = static_cast<GameHost*>(user);
  return host && player_data_write_atomic(host->music_path, host->music_pending, kPlayerRecordSize) ? 0 : 1;
}

int host_profile_writer_thread(void* user) {
  auto* host = static_cast<GameHost*>(user);
  if (!host) return 1;
  PlayerProfileRecord record;
  std::memcpy(&record, host->player_pending, sizeof record);
  return player_settings_write_file(host->player_path, &record) ? 0 : 1;
}
