// Player files of a running game and their writer threads. Each file is loaded, checked and
// saved on its own: what one file does never stops the other.
#include "host/host_player_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/game_calls.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

typedef int (*RecordReader)(StaticCore* core, const uint8_t* data, size_t size);
typedef int (*RecordBuilder)(StaticCore* core, uint8_t* out);
typedef int (*RecordCheck)(const void* data, size_t size, char* reason, size_t capacity);

// One of the two files and the host's fields that keep it.
struct PlayerFile {
  const char* path;
  uint8_t* committed;
  uint8_t* pending;
  PlatformThread** writer;
  uint32_t* load_failed;
  PlayerFileStatus* status;
  RecordReader read;
  RecordBuilder build;
  RecordCheck check;
  int (*thread)(void*);
};

int build_music_record(StaticCore* core, uint8_t* out) { return music_record_write(core, out, kPlayerRecordSize); }

PlayerFile player_file(GameHost* host, const char* path) {
  return {path, host->player_committed, host->player_pending, &host->player_writer, &host->player_load_failed,
          &host->player_status, profile_record_read, host_player_record, player_settings_check,
          host_profile_writer_thread};
}

PlayerFile music_file(GameHost* host) {
  return {host->music_path, host->music_committed, host->music_pending, &host->music_writer, &host->music_load_failed,
          &host->music_status, music_record_read, build_music_record, music_state_check, host_music_writer_thread};
}

constexpr int kFileMissing = 0;
constexpr int kFileBytes = 1;
constexpr int kFileUnreadable = 2;

// Reads at most 97 bytes: one more than a record, so that a longer file is refused.
int read_record_bytes(const char* path, uint8_t* bytes, size_t capacity, size_t* count) {
  *count = 0;
  errno = 0;
  FILE* f = player_data_fopen(path, 0);
  if (!f) return errno == ENOENT ? kFileMissing : kFileUnreadable;
  *count = std::fread(bytes, 1, capacity, f);
  const bool error = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || error) return kFileUnreadable;
  return kFileBytes;
}

// What the game can keep of a damaged profile file: its whole, valid set-ups.
void apply_readable_profile(StaticCore* core, const uint8_t* bytes, size_t count) {
  PlayerProfileRecord record;
  player_settings_salvage(bytes, count, &record);
  profile_record_read(core, reinterpret_cast<const uint8_t*>(&record), sizeof record);
}

// Loads one file into the core. A file its check refuses is copied aside first; when the copy
// fails, or the file cannot be read, it is kept as it is and not written while this host runs.
void load_file(StaticCore* core, const PlayerFile& f, int salvage_profile) {
  std::memset(f.committed, 0, kPlayerRecordSize);
  std::memset(f.status, 0, sizeof *f.status);
  *f.load_failed = 0;
  uint8_t bytes[kPlayerRecordSize + 1];
  size_t count = 0;
  const int found = f.path[0] ? read_record_bytes(f.path, bytes, sizeof bytes, &count) : kFileUnreadable;
  if (found == kFileMissing) return;
  if (found == kFileBytes && count == kPlayerRecordSize && f.read(core, bytes, count)) {
    std::memcpy(f.committed, bytes, kPlayerRecordSize);
    return;
  }
  if (found == kFileBytes && player_data_back_up(f.path, f.status->backup, sizeof f.status->backup)) {
    f.status->load = kPlayerFileDamaged;
    if (salvage_profile) apply_readable_profile(core, bytes, count);
    return;
  }
  f.status->load = found == kFileBytes ? kPlayerFileDamagedKept : kPlayerFileKept;
  *f.load_failed = 1;
}

int join_writer(const PlayerFile& f, uint32_t milliseconds) {
  if (!*f.writer) return 1;
  int code = 1;
  const int ended = milliseconds == kHostWaitForever ? platform_thread_join_forever(*f.writer, &code)
                                                     : platform_thread_join(*f.writer, milliseconds, &code);
  if (!ended) return 1;
  *f.writer = nullptr;
  if (code != 0) {
    f.status->save = kPlayerSaveFailed;
    return 0;
  }
  std::memcpy(f.committed, f.pending, kPlayerRecordSize);
  f.status->save = kPlayerSaveWritten;
  return 1;
}

// A kept file: what the game holds when the first save comes is what it would lose.
void note_kept(StaticCore* core, const PlayerFile& f) {
  PlayerFileStatus& s = *f.status;
  if (s.baseline[0] == 0 && !f.build(core, s.baseline)) s.baseline[0] = 0;
  s.save = kPlayerSaveKept;
}

// The record to write: 1 when it differs from the file and passes the next start's check; the
// outcome goes to the status otherwise (nothing new, or refused with the reason).
int record_to_write(StaticCore* core, const PlayerFile& f, uint8_t* record, int* built) {
  *built = f.build(core, record);
  if (!*built || std::memcmp(record, f.committed, kPlayerRecordSize) == 0) {
    f.status->save = kPlayerSaveUnchanged;
    f.status->reason[0] = 0;
    return 0;
  }
  if (!f.check(record, kPlayerRecordSize, f.status->reason, sizeof f.status->reason)) {
    f.status->save = kPlayerSaveRefused;
    return 0;
  }
  return 1;
}

// The once-per-frame save of one file; 1 when nothing failed. `unbuilt` is the result when the
// game gives no record.
int save_file(GameHost* host, const PlayerFile& f, int unbuilt) {
  if (*f.load_failed) {
    note_kept(host->core, f);
    return 0;
  }
  if (!join_writer(f, 0)) return 0;
  if (*f.writer) return 1;
  uint8_t record[kPlayerRecordSize];
  int built = 0;
  if (!record_to_write(host->core, f, record, &built)) {
    if (!built) return unbuilt;
    return f.status->save != kPlayerSaveRefused;
  }
  std::memcpy(f.pending, record, kPlayerRecordSize);
  *f.writer = platform_thread_start(f.thread, host);
  return *f.writer != nullptr;
}

// The last save of one file, written at once; its outcome in the status.
void write_last(GameHost* host, const PlayerFile& f) {
  join_writer(f, kHostWaitForever);
  PlayerFileStatus& s = *f.status;
  uint8_t record[kPlayerRecordSize];
  if (*f.load_failed) {
    const int changed = s.baseline[0] != 0 && f.build(host->core, record) &&
                        std::memcmp(record, s.baseline, kPlayerRecordSize) != 0;
    s.save = changed ? kPlayerSaveKept : kPlayerSaveUnchanged;
    return;
  }
  if (!f.path[0]) return;  // never saved in the background: the last frame's outcome stands
  int built = 0;
  if (!record_to_write(host->core, f, record, &built)) return;
  s.save = player_data_write_atomic(f.path, record, kPlayerRecordSize) ? kPlayerSaveWritten : kPlayerSaveFailed;
  if (s.save == kPlayerSaveWritten) std::memcpy(f.committed, record, kPlayerRecordSize);
}

}  // namespace

int host_player_record(StaticCore* core, uint8_t* out) {
  return profile_capture_and_write(core, out, kPlayerRecordSize) || profile_record_write(core, out, kPlayerRecordSize);
}

int host_music_state_path(GameHost* host, const char* player_path) {
  return host && player_music_state_path(player_path, host->music_path, sizeof host->music_path);
}

int host_load_player_files(GameHost* host, const char* player_path) {
  if (!host || !player_path) return 0;
  host_join_profile_writer(host, kHostWaitForever);
  load_file(host->core, player_file(host, player_path), 1);
  host_join_music_writer(host, kHostWaitForever);
  if (!host_music_state_path(host, player_path)) host->music_path[0] = 0;
  load_file(host->core, music_file(host), 0);
  if (!host->music_load_failed && host->music_committed[0] == 0) {
    const uint64_t counter = platform_counter();
    music_playlists_seed(host->core, static_cast<uint32_t>(counter >> 32) ^ static_cast<uint32_t>(counter));
  }
  return host->player_status.load == kPlayerFileRead && host->music_status.load == kPlayerFileRead;
}

int host_save_player_files(GameHost* host, const char* player_path) {
  if (!host || !player_path) return 0;
  const int music_ready = host->music_path[0] || host_music_state_path(host, player_path);
  const int music_saved = music_ready && save_file(host, music_file(host), 0);
  const size_t length = std::strlen(player_path);
  if (length >= kHostPathSize) return 0;
  // The path is kept only while no writer reads it.
  if (!host->player_writer) std::memcpy(host->player_path, player_path, length + 1);
  const int player_saved = save_file(host, player_file(host, host->player_path), 1);
  return music_saved && player_saved;
}

int host_write_last_player_files(GameHost* host, PlayerFilesReport* report) {
  if (!host) return 1;
  write_last(host, player_file(host, host->player_path));
  write_last(host, music_file(host));
  if (report) {
    report->player = host->player_status;
    report->music = host->music_status;
  }
  return player_save_kept_everything(host->player_status.save) && player_save_kept_everything(host->music_status.save);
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
  // A file kept at load is replaced only once it is copied aside.
  PlayerFileStatus& s = host->player_status;
  if (host->player_load_failed && platform_path_exists_utf8(player_path) &&
      !player_data_back_up(player_path, s.backup, sizeof s.backup))
    return 0;
  if (!profile_slot_apply(host->core, slot, summary)) return 0;
  PlayerProfileRecord record;
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  if (!host_player_record(host->core, bytes) || !player_settings_check(bytes, sizeof record, s.reason, sizeof s.reason) ||
      !player_settings_write_file(player_path, &record)) {
    profile_slot_apply(host->core, slot, &old);
    return 0;
  }
  std::memcpy(host->player_committed, bytes, sizeof record);
  host->player_load_failed = 0;
  s.save = kPlayerSaveWritten;
  s.reason[0] = 0;
  return 1;
}

int host_join_music_writer(GameHost* host, uint32_t milliseconds) {
  return !host || join_writer(music_file(host), milliseconds);
}

int host_join_profile_writer(GameHost* host, uint32_t milliseconds) {
  return !host || join_writer(player_file(host, host->player_path), milliseconds);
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
