// The frame loop: the frame timer's tick and re-arming over the portable pacer, one game frame's
// road through the front end, and the playing title.
#include "launcher/frame_loop.h"

#include "host/game_host.h"
#include "host/host_time_trial.h"
#include "launcher/failure_stop.h"
#include "launcher/frontend.h"
#include "launcher/main_window.h"
#include "launcher/option_persist.h"
#include "launcher/option_persistence.h"
#include "launcher/save_reports.h"
#include "launcher/startup.h"

namespace {

const wchar_t kOptionsSaveFailed[] =
    L"Player or music settings could not be saved. The last committed Data files have been preserved; check the "
    L"file and folder permissions.";
const wchar_t kTimeTrialSaveFailed[] =
    L"Time Trial Data save failed. The completed result is not committed; the Results page will remain locked while "
    L"saving is retried.";

// The one place the performance counter is read.
int read_counter(void*, uint64_t* now) {
  LARGE_INTEGER value;
  // A negative count is refused because the unsigned cast would turn it into a huge time.
  if (!QueryPerformanceCounter(&value) || value.QuadPart < 0) return 0;
  *now = static_cast<uint64_t>(value.QuadPart);
  return 1;
}

// Keeps the polled word in a global; joypad_word reads it when the frame runs.
void poll_gamepad(void*) { g_gamepad_word = gamepad_poll_joypad(&g_gamepad, g_frontend_settings.gamepad_action); }

int game_running(void*) { return current_host && !game_paused ? 1 : 0; }

int queue_full(void*) {
  // A closed output never counts as full.
  if (!audio_out_is_open(&g_audio_output)) return 0;
  AudioStats stats = {};
  audio_out_get_stats(&g_audio_output, &stats);
  return audio_queue_full(stats.queued, stats.output_rate, stats.target);
}

// The result can be dropped because run_one_frame has already stopped the game on failure.
void run_frame(void*) { run_one_frame(); }
int arm(void*) { return frame_timer_arm(); }

// The hooks ignore their context argument and work on the launcher's globals, hence the null in
// front.
const FrameTickHooks kHooks = {nullptr, read_counter, poll_gamepad, game_running, queue_full, run_frame, arm};

// The gamepad counts only while it is both selected and connected; otherwise the keypad is read,
// so pulling the plug falls back to the keys.
uint16_t joypad_word() {
  if (g_frontend_settings.source == 1 && gamepad_connected(&g_gamepad)) return g_gamepad_word;
  return keypad_read(&g_keypad);
}

// Writes the time-trial store when it has unsaved changes, as often as the back-off allows.
void commit_time_trials() {
  if (!g_time_trial_path[0] || !host_time_trial_needs_save(current_host)) return;
  int saved = 0;
  if (time_trial_saves_allowed) {
    const uint64_t now_ms = GetTickCount64();
    if (time_trial_save_due(&g_time_trial_retry, now_ms)) {
      // The folder is made again before each attempt, as it may have been removed while the game
      // ran. The host also receives the permission flag by address and can change it.
      saved = ensure_directory_tree(g_data_folder) &&
              host_save_time_trial_file(current_host, utf16(g_time_trial_path), &time_trial_saves_allowed);
      // Both outcomes are noted, since the back-off needs failures as well as successes.
      time_trial_save_note(&g_time_trial_retry, saved, now_ms);
    }
  }
  // Also reached when saving is not allowed or a retry is not yet due, so the warning is repeated
  // on each frame while results stay unsaved.
  if (!saved && host_time_trial_needs_save(current_host)) set_status(kTimeTrialSaveFailed);
}

}  // namespace

void frame_timer_tick() { frame_pacer_tick(&g_frame_pacer, g_frontend_settings.ntsc_frame_lock, &kHooks); }

void frame_timer_reset() { frame_pacer_reset(&g_frame_pacer, g_frontend_settings.ntsc_frame_lock, &kHooks); }

int frame_timer_arm() {
  uint64_t now = 0;
  if (!g_frame_pacer.timer || g_frame_pacer.frequency <= 0 || !read_counter(nullptr, &now)) return 0;
  LARGE_INTEGER due;
  // A negative due time is relative, in units of 100 ns: 16 ms is -160000. The period of 0 below
  // makes the timer fire once, so it must be armed again for the next tick.
  due.QuadPart = -frame_pacer_due_time(&g_frame_pacer, now);
  return SetWaitableTimer(g_frame_pacer.timer, &due, 0, nullptr, nullptr, FALSE) ? 1 : 0;
}

// Runs one frame, then its sound, statistics and saves. Returns 0 only when the core fails; having
// no game counts as success.
int run_one_frame() {
  if (!current_host) return 1;
  HostRunResult result = {};
  // Read once, so that the word given to the core is the same one consumed from the keypad below.
  const uint16_t word = joypad_word();
  if (!host_run_frames(current_host, word, 1, frame_audio_callback, &g_audio_output, &result)) {
    // Leaves before the saving steps, so nothing is persisted after a failed frame.
    stop_on_core_failure();
    return 0;
  }
  // Follows the frame, so the keypad gives up its keys only once the core has run with them. A
  // word from the gamepad consumes nothing.
  if (g_frontend_settings.source == 0 || !gamepad_connected(&g_gamepad)) keypad_consume(&g_keypad, word);
  audio_out_submit(&g_audio_output, current_host);

  uint64_t now = 0;
  if (g_frame_pacer.frequency > 0 && read_counter(nullptr, &now)) {
    const uint32_t frame = static_cast<uint32_t>(host_frame_number(current_host));
    // The title is rewritten only when the sample reports a change, not on each frame.
    if (fps_stats_sample(&g_fps_stats, now, g_frame_pacer.frequency, frame)) update_window_title();
  }
  // The result is a set of bits tested one by one, as both kinds of failure can occur in the same
  // frame.
  const uint32_t failed = persist_options();
  if (failed & kPersistSettingsFailed) {
    // Once a frame: the status line alone (the exit's box says it again).
    char16_t text[256];
    unsaved_settings_text(text, 256, u"The game's options are kept");
    set_status(wide(text));
  }
  if (failed & kPersistPlayerFilesFailed) {
    set_status(kOptionsSaveFailed);
    log_refused_records(current_host);
  }
  commit_time_trials();
  if (host_audio_overrun_pending(current_host)) host_clear_audio_overruns(current_host);
  // FALSE leaves the background unerased, which avoids flicker; the painting itself comes later
  // with WM_PAINT.
  if (result.renderable && g_main_window) InvalidateRect(g_main_window, nullptr, FALSE);
  return 1;
}

// The user pointer is the g_audio_output that run_one_frame passes in along with this callback.
void frame_audio_callback(GameHost* host, void* user) {
  audio_out_pump(static_cast<AudioOutput*>(user), host, 0);
}

void update_window_title() {
  // While paused the title is left alone.
  if (!g_main_window || !current_host || game_paused) return;
  char16_t title[kWindowTitleSize];
  // The rate needs both the setting and a finished measurement.
  const uint32_t show_rate = g_frontend_settings.show_fps_counter && g_fps_stats.rate_ready ? 1 : 0;
  format_window_title(title, kWindowTitleSize, show_rate, g_fps_stats.presented_fps);
  SetWindowTextW(g_main_window, wide(title));
}
