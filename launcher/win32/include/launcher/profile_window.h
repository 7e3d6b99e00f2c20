// The Profile window: the two profile slots of player-settings.dat (0 Career and Rally, 1 Time
// Trial), read from and saved through the running game when there is one, directly otherwise;
// every save is verified by reading the file back.
#pragma once
#include <windows.h>

#include <cstdint>

constexpr wchar_t kProfileClass[] = L"LauncherProfile";
constexpr int kProfileModeId = 0x1004;
constexpr int kProfileNameId = 0x1005;
constexpr int kProfileCarId = 0x1006;
constexpr int kProfileAutomaticId = 0x1007;
constexpr int kProfileManualId = 0x1008;
constexpr int kProfileControlsId = 0x1009;
constexpr int kProfileAssignmentsId = 0x100A;
constexpr wchar_t kProfileInvalidName[] = L"Use letters, numbers, or spaces.";
constexpr wchar_t kProfileNotVerified[] = L"The saved profile could not be verified. Check the Data folder and retry.";

// One per open window, zero-filled by open_profile_window; the window's user data.
struct ProfileWindowState {
  HWND mode_combo;
  HWND name_edit;
  HWND car_combo;
  HWND automatic_radio;
  HWND manual_radio;
  HWND controls_combo;
  HWND assignments_edit;
  int32_t mode;             // 0 Career and Rally, 1 Time Trial
  int32_t reset_requested;  // 1 when the user chose to reset the game after the save
};

// Runs the window until it closes, then resumes, resets or restores the focus.
void open_profile_window();
LRESULT CALLBACK profile_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param);
// Shows the stored profile of `mode`; 0 when it cannot be read (the controls stay as they were).
int profile_fill(ProfileWindowState* state);
// Validates, saves and verifies; 1 when the window was closed after a verified save.
int profile_save(HWND window, ProfileWindowState* state);
// 1 when the user answers Yes to the reset question.
int confirm_reset_prompt(HWND owner);
