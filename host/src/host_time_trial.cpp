// time-trial.dat for the host's store: load with backup of older versions, atomic save.
#include "host/host_time_trial.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/file_backup.h"
#include "host/game_calls.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace {

// Moves the time-trial store between memory and its file. Loading reads the whole file, parses it
// into the host's store and, for an older version, copies the old file aside before saving is
// allowed. Saving serializes the store, writes a temporary file and replaces the real one, and
// only then marks the store saved and acknowledges the staged run to the core. The caller keeps
// the saves_allowed flag from load to save, and the retry functions space out attempts after
// failures.
constexpr long kMaxFileSize = 1048576;

// Reads the version as a little-endian 16-bit number at offset 4: bytes 05 00 give 5. An image
// shorter than 8 bytes gives 0, which is not an older version.
uint16_t image_version(const uint8_t* data, size_t size) {
  return size >= 8 ? static_cast<uint16_t>(data[4] | data[5] << 8) : 0;
}

bool older_version(uint16_t version) { return version == 1 || version == 2 || version == 5; }

// Reads a whole file of 1 byte to 1 MiB. 1 with a malloc'd buffer, or with a null buffer when
// the file does not exist.
int read_whole_file(const char16_t* path, uint8_t** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  // Cleared so that an ENOENT left by an earlier call cannot pass for a missing file.
  errno = 0;
  FILE* f = platform_fopen_utf16(path, "rb");
  // A file counts as missing only if the open says so and the path does not exist. Any other
  // failure returns 0, which keeps saving blocked and the file untouched.
  if (!f) return errno == ENOENT && !platform_path_exists_utf16(path);
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  // The first seek or ftell may have failed, leaving -1, which is refused here together with an
  // empty file.
  if (length < 1 || length > kMaxFileSize || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return 0;
  }
  auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
  if (!buffer) {
    std::fclose(f);
    return 0;
  }
  const size_t got = std::fread(buffer, 1, static_cast<size_t>(length), f);
  // Reading one byte more must hit the end; otherwise the file grew after it was measured and the
  // buffer holds only part of it.
  const bool at_end = std::fgetc(f) == EOF && std::feof(f);
  const bool error = std::ferror(f) != 0;
  const bool closed = std::fclose(f) == 0;
  if (!at_end || error || !closed || got != static_cast<size_t>(length)) {
    std::free(buffer);
    return 0;
  }
  *data = buffer;
  *size = got;
  return 1;
}

}  // namespace

int time_trial_back_up_file(const char16_t* path, uint16_t version, uint32_t process_id, uint64_t ticks_ms) {
  char tag[16];
  // Version 2 gives the tag "v2", which goes into the backup call.
  std::snprintf(tag, sizeof tag, "v%u", static_cast<unsigned>(version));
  return data_file_back_up(path, tag, process_id, ticks_ms, nullptr, 0);
}

// The flag is 0 while the load runs and becomes 1 only on success, so a failed load also blocks
// host_save_time_trial_file.
int host_load_time_trial(GameHost* host, const char16_t* path, int* saves_allowed) {
  if (!saves_allowed) return 0;
  *saves_allowed = 0;
  *saves_allowed = host_load_time_trial_file(host, path);
  return *saves_allowed;
}

int host_load_time_trial_file(GameHost* host, const char16_t* path) {
  if (!host || !path || !path[0]) return 0;
  uint8_t* data = nullptr;
  size_t size = 0;
  if (!read_whole_file(path, &data, &size)) return 0;
  // A missing file is a success: the store stays as it is and the first save may create the file.
  if (!data) return 1;
  char reason[256];
  int ok = time_trial_parse(&host->time_trials, data, size, reason, sizeof reason);
  const uint16_t version = image_version(data, size);
  std::free(data);
  // The store already holds the upgraded contents; without the backup saving stays blocked.
  if (ok && older_version(version))
    ok = time_trial_back_up_file(path, version, platform_process_id(), platform_ticks_ms());
  return ok;
}

int host_save_time_trial_file(GameHost* host, const char16_t* path, const int* saves_allowed) {
  if (!host || !path || !path[0] || !saves_allowed || !*saves_allowed) return 0;
  auto* image = static_cast<uint8_t*>(std::malloc(kTimeTrialFileSize));
  if (!image) return 0;
  if (!time_trial_serialize(&host->time_trials, image, kTimeTrialFileSize)) {
    std::free(image);
    return 0;
  }
  char suffix[32];
  // The process id keeps two running processes from writing the same temporary file.
  std::snprintf(suffix, sizeof suffix, ".tmp-%lu", static_cast<unsigned long>(platform_process_id()));
  char16_t name[kPlatformPathMax];
  const int named = path_with_suffix(name, kPlatformPathMax, path, suffix);
  const int ok = named && platform_write_replace_utf16(path, name, image, kTimeTrialFileSize);
  std::free(image);
  if (ok) {
    // Only now is the file in place. Acknowledging earlier could lose the run if the write failed.
    host_mark_time_trial_saved(host);
    return 1;
  }
  // Removes what a failed write may have left; without a complete name there is nothing to remove.
  if (named) platform_remove_utf16(name);
  return 0;
}

size_t host_time_trial_file_size() { return kTimeTrialFileSize; }

int host_serialize_time_trial(const GameHost* host, uint8_t* buffer, size_t size) {
  return host && time_trial_serialize(&host->time_trials, buffer, size);
}

int host_parse_time_trial(GameHost* host, const uint8_t* data, size_t size, char* reason, size_t capacity) {
  return time_trial_parse(host ? &host->time_trials : nullptr, data, size, reason, capacity);
}

int host_time_trial_query(const GameHost* host, uint32_t track, int32_t car, int32_t gearbox, uint32_t position,
                          TimeTrialResult* out) {
  return host && time_trial_query(&host->time_trials, track, car, gearbox, position, out);
}

int host_time_trial_needs_save(const GameHost* host) { return host && time_trial_needs_save(&host->time_trials); }

void host_mark_time_trial_saved(GameHost* host) {
  if (!host) return;
  time_trial_mark_saved(&host->time_trials);
  // The flag falls only when the core accepts the acknowledgement; otherwise the run stays staged
  // and the next save tries again.
  if (host->staged_run == 1 && host->core && core_ack_time_trial_result(host->core)) host->staged_run = 0;
}

int time_trial_save_due(const TimeTrialSaveRetry* retry, uint64_t now_ms) {
  // With no retry record, or no failure since the last success, a save is due at once.
  return !retry || retry->failures == 0 || now_ms >= retry->next_attempt_ms;
}

void time_trial_save_note(TimeTrialSaveRetry* retry, int saved, uint64_t now_ms) {
  if (!retry) return;
  if (saved) {
    retry->failures = 0;
    retry->next_attempt_ms = 0;
    return;
  }
  // Stops at the largest value instead of wrapping to 0, which time_trial_save_due would take for
  // no failure.
  if (retry->failures < 0xFFFFFFFFu) ++retry->failures;
  uint64_t delay = kTimeTrialRetryFirstMs;
  // Doubles once for each failure after the first: 3 failures wait 4 times the first delay, unless
  // the maximum is lower. Ending at the maximum also keeps the product from growing without bound.
  for (uint32_t i = 1; i < retry->failures && delay < kTimeTrialRetryMaxMs; ++i) delay *= 2;
  if (delay > kTimeTrialRetryMaxMs) delay = kTimeTrialRetryMaxMs;
  retry->next_attempt_ms = now_ms + delay;
}
