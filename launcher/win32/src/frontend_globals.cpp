/*
 * Defines the state that the launcher's parts share: windows, the loaded game, loader flags,
 * paths, settings, and the sound, input and pacing objects that the frame loop works on.
 */
#include "launcher/frontend.h"

HINSTANCE g_instance = nullptr;
HWND g_main_window = nullptr;
HMENU g_main_menu = nullptr;
HWND g_toolbar[kToolbarCount] = {};
HWND g_welcome_window = nullptr;
HWND g_info_window = nullptr;

// Null means no game: run_one_frame then returns at once.
GameHost* current_host = nullptr;
// Atomic, so that different threads can read and write it without a lock.
std::atomic<int32_t> rom_load_in_progress{0};
std::atomic<uint32_t> rom_load_stop{0};
HANDLE g_loader_thread = nullptr;

// Starts paused, so game_running stays false until this is cleared.
uint32_t game_paused = 1;
uint32_t startup_pending = 0;
uint32_t rom_found_at_startup = 0;
uint32_t welcome_save_failed = 0;
uint32_t settings_unreadable = 0;
uint64_t settings_unreadable_size = 0;
uint32_t close_pending = 0;
uint32_t closing = 0;

wchar_t g_program_folder[kFrontendPathSize] = {};
wchar_t g_rom_folder[kFrontendPathSize] = {};
wchar_t g_saves_folder[kFrontendPathSize] = {};
wchar_t g_data_folder[kFrontendPathSize] = {};
// While this is empty, commit_time_trials does nothing.
wchar_t g_time_trial_path[kFrontendPathSize] = {};
char g_player_settings_path[kPlayerSettingsPathSize] = {};
wchar_t g_settings_path[kFrontendPathSize] = {};

FrontendSettings g_frontend_settings = {};
AudioSettings g_audio_settings = {};
AudioOutput g_audio_output = {};
KeypadState g_keypad = {};
GamepadState g_gamepad = {};
FramePacer g_frame_pacer = {};
FpsStats g_fps_stats = {0, 0, 0xFFFFFFFFu, 0, 0, 0.0, 0};
uint16_t g_gamepad_word = 0;
// Starts at 0, which blocks time-trial saves until it is set.
int time_trial_saves_allowed = 0;
TimeTrialSaveRetry g_time_trial_retry = {};
