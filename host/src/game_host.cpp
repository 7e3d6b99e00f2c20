// The game host facade: life cycle, frame runs, picture, samples, options, reset, snapshots.
#include "host/game_host.h"

#include <cstdlib>
#include <cstring>

#include "audio/apu_bridge.h"
#include "core/audio_ring.h"
#include "core/failure.h"
#include "core/frame_run.h"
#include "core/rom_verify.h"
#include "core/snapshot.h"
#include "core/static_core_api.h"
#include "edition/fps60.h"
#include "edition/music_player.h"
#include "edition/profile.h"
#include "host/host_player_files.h"

namespace {

// Runs one game core behind a handle: host_create builds it from a ROM image, host_run_frames
// steps it, and host_destroy writes the player files and frees it. Finished time trials move from
// the core into the host's store between frames, where they wait for the file save. Reset and
// snapshot loading read the launcher options first and apply them again afterwards, so a new core
// state does not change the user's choices. A failed run leaves its text in host->message; a
// completed run or a reset clears it.
constexpr char kWrongImage[] = "The exact 524,288-byte Vantorix (USA) ROM is required.";
constexpr char kNoHost[] = "No Vantorix instance.";
constexpr char kNotStaged[] = "Completed Time Trial could not be staged for Data persistence.";

// Runs after create, a completed run, a reset and a snapshot load; between those calls the
// framebuffer keeps the last picture converted.
void convert_picture(GameHost* host) { core_frame_to_xrgb(host->core, host->framebuffer, kXrgbPixels); }

// Keeps the low 32 bits, so a counter of 0x100000005 is reported as 5; host_frame_number gives all
// 64 bits.
uint32_t frame_low(const GameHost* host) { return static_cast<uint32_t>(core_frame_counter(host->core)); }

// A frame that ended without a recorded failure (budget spent, stop asked by the event hook) is
// recorded with its own text, so the core stays stopped and its failure record says why.
void keep_frame_failure(GameHost* host, const FrameRunResult& frame) {
  // An error the core has already recorded is the first cause and must not be overwritten by the
  // frame's text.
  if (!core_last_error(host->core)[0]) core_fail(host->core, frame.error, nullptr);
  core_copy_text(host->message, sizeof host->message, core_last_error(host->core));
}

// Copies a finished time trial into the store once; 0 when it cannot be fetched or is refused
// (it stays pending and unstaged, so the next frame tries again).
int stage_time_trial(GameHost* host) {
  if (!core_time_trial_result_pending(host->core)) {
    // Nothing is pending any more, so the flag is cleared and the next finished run can be staged.
    host->staged_run = 0;
    return 1;
  }
  // This run is already in the store. It stays pending in the core until
  // host_mark_time_trial_saved acknowledges it, and without the flag it would be staged again on
  // each frame.
  if (host->staged_run) return 1;
  TimeTrialResult run = {};
  if (!core_get_time_trial_result(host->core, &run) || !time_trial_stage_result(&host->time_trials, &run)) return 0;
  host->staged_run = 1;
  return 1;
}

// The four launcher options as 0/1.
struct Options {
  int fps60, bottom, center, extra_cpus;
};

Options read_options(const GameHost* host) {
  return {fps60_requested(host->core) != 0, profile_get_bottom_screen(host->core) != 0,
          profile_get_center_screen(host->core) != 0, profile_get_extra_cpus(host->core) != 0};
}

// In this order: the centre screen needs the bottom screen hidden.
void apply_screen_options(GameHost* host, const Options& options) {
  fps60_request(host->core, options.fps60);
  profile_set_bottom_screen(host->core, options.bottom);
  profile_set_center_screen(host->core, options.center);
}

}  // namespace

// A wrong image leaves *out_host untouched, while a later failure leaves it null. The handle is
// stored only once the host is complete.
int host_create(GameHost** out_host, const uint8_t* rom, size_t size, char* reason, size_t capacity) {
  if (!out_host || !rom || size != kRomImageSize) {
    core_copy_text(reason, capacity, kWrongImage);
    return 0;
  }
  *out_host = nullptr;
  // The zeroed memory is the starting state: no writer threads, empty paths, no staged run, and
  // committed records whose first byte 0 means that nothing was loaded.
  auto* host = static_cast<GameHost*>(std::calloc(1, sizeof(GameHost)));
  if (!host) return 0;
  if (!static_core_create(&host->core, rom, kRomImageSize, reason, capacity)) {
    std::free(host);
    return 0;
  }
  time_trial_store_init(&host->time_trials);
  // The core receives the address of a store inside the host, so the host must stay at that
  // address for as long as the core lives.
  core_set_leaderboard_callback(host->core, time_trial_core_query, &host->time_trials);
  convert_picture(host);
  host->message[0] = 0;
  core_copy_text(reason, capacity, "");
  *out_host = host;
  return 1;
}

int host_destroy(GameHost* host, PlayerFilesReport* report) {
  if (!host) return 1;
  // Comes before anything is freed: the last records are built from the core, and the writer
  // threads it waits for read their paths and bytes from the host.
  const int saved = host_write_last_player_files(host, report);
  static_core_destroy(host->core);
  std::free(host);
  return saved;
}

const char* host_last_error(const GameHost* host) { return host ? host->message : kNoHost; }

// Runs up to count frames with the same joypad state and stops at the first failure. A count of 0
// succeeds, with frame_before equal to frame_after.
int host_run_frames(GameHost* host, uint16_t joypad, uint32_t count, frame_callback callback, void* user,
                    HostRunResult* result) {
  if (!host || !result) return 0;
  std::memset(result, 0, sizeof *result);
  result->joypad = joypad;
  result->frame_before = frame_low(host);
  for (uint32_t i = 0; i < count; ++i) {
    FrameRunResult frame = {};
    // Asks for one frame at a time, so that a time trial finished in the middle of a batch is
    // staged before the next frame runs.
    if (!core_run_frames(host->core, joypad, 0, 1, &frame)) {
      keep_frame_failure(host, frame);
      result->frame_after = frame_low(host);
      return 0;
    }
    result->completed = frame.completed;
    result->renderable = frame.completed_again;
    core_copy_text(result->status, sizeof result->status, frame.error);
    // The frame itself has already run here, so frame_after includes it, but its callback is
    // skipped.
    if (!stage_time_trial(host)) {
      core_copy_text(host->message, sizeof host->message, kNotStaged);
      result->frame_after = frame_low(host);
      return 0;
    }
    // The framebuffer still holds the picture from before this batch, because conversion waits
    // until all frames are done.
    if (callback) callback(host, user);
  }
  result->frame_after = frame_low(host);
  convert_picture(host);
  host->message[0] = 0;
  return 1;
}

uint64_t host_frame_number(const GameHost* host) { return host ? core_frame_counter(host->core) : 0; }

const uint32_t* host_framebuffer(const GameHost* host) { return host ? host->framebuffer : nullptr; }

uint32_t host_frame_width(const GameHost* host) { return host ? kFrameWidth : 0; }

uint32_t host_read_audio_frames(GameHost* host, int16_t* frames, uint32_t max) {
  return host ? audio_ring_pop(host->core, frames, max) : 0;
}

uint32_t host_audio_frames_available(const GameHost* host) { return host ? audio_ring_count(host->core) : 0; }

uint32_t host_audio_flush(GameHost* host) {
  // The count is taken first, so exactly the frames waiting at that moment are asked to be
  // discarded.
  return host ? audio_ring_discard(host->core, audio_ring_count(host->core)) : 0;
}

uint64_t host_audio_overrun_count(GameHost* host) {
  if (!host) return 0;
  AudioStatusRecord status = {};
  return apu_get_status(host->core, &status) ? status.ring_overruns : 0;
}

int host_audio_overrun_pending(const GameHost* host) { return host && audio_ring_has_overrun(host->core); }

void host_clear_audio_overruns(GameHost* host) {
  if (host) audio_ring_clear_overrun(host->core);
}

void host_set_bottom_screen(GameHost* host, int value) {
  if (host) profile_set_bottom_screen(host->core, value);
}

void host_set_center_screen(GameHost* host, int value) {
  if (host) profile_set_center_screen(host->core, value);
}

void host_set_extra_cpu_drivers(GameHost* host, int value) {
  if (host) profile_set_extra_cpus(host->core, value);
}

void host_set_experimental_60fps(GameHost* host, int value) {
  if (host) fps60_request(host->core, value);
}

// Without a host the bottom screen reads as shown (1), whereas the other two getters answer 0.
int host_get_bottom_screen(const GameHost* host) { return !host || profile_get_bottom_screen(host->core) != 0; }

int host_get_center_screen(const GameHost* host) { return host && profile_get_center_screen(host->core) != 0; }

int host_get_extra_cpu_drivers(const GameHost* host) { return host && profile_get_extra_cpus(host->core) != 0; }

int host_reset(GameHost* host, char* reason, size_t capacity) {
  if (!host) return 0;
  // Options and records are taken from the running core, because the reset below replaces its
  // state.
  const Options options = read_options(host);
  uint8_t music[kPlayerRecordSize];
  const int music_kept = music_record_write(host->core, music, sizeof music);
  // The live record, so that a change still on its way to disk (or whose write failed) stays.
  uint8_t player[kPlayerRecordSize];
  const int player_kept = host_player_record(host->core, player);
  if (!static_core_reset(host->core, reason, capacity)) return 0;
  if (music_kept) music_record_read(host->core, music, sizeof music);
  if (player_kept) {
    profile_record_read(host->core, player, sizeof player);
  } else if (host->player_committed[0] != 0) {
    // Used when no live record could be built. A nonzero first byte means a record was loaded or
    // written; load_file zeroes it when the file is missing or damaged.
    profile_record_read(host->core, host->player_committed, sizeof host->player_committed);
  }
  // Comes after the records, so the options read before the reset win over whatever the records
  // set.
  apply_screen_options(host, options);
  convert_picture(host);
  host->message[0] = 0;
  core_copy_text(reason, capacity, "");
  return 1;
}

int host_save_snapshot(GameHost* host, const char* utf8_path, char* reason, size_t capacity) {
  return host && snapshot_save(host->core, utf8_path, reason, capacity);
}

int host_load_snapshot(GameHost* host, const char* utf8_path, char* reason, size_t capacity) {
  if (!host) return 0;
  // Read before the load, so the options in force now win over those the snapshot brings.
  const Options options = read_options(host);
  if (!snapshot_load(host->core, utf8_path, reason, capacity)) return 0;
  apply_screen_options(host, options);
  // Set on its own because apply_screen_options leaves the extra CPUs out.
  profile_set_extra_cpus(host->core, options.extra_cpus);
  convert_picture(host);
  return 1;
}
