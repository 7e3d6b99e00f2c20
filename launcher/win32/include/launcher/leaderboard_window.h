// The Time Trial Leaderboard window: the five best runs of a track with car and gearbox
// filters, read from the running game's store or, without a game, from time-trial.dat into a
// private store. It never writes.
#pragma once
#include <windows.h>

struct TimeTrialStore;

constexpr wchar_t kLeaderboardClass[] = L"LauncherLeaderboard";
constexpr int kLeaderboardTrackId = 4200;
constexpr int kLeaderboardCarId = 4201;
constexpr int kLeaderboardGearboxId = 4202;
constexpr int kLeaderboardListId = 4203;
constexpr int kLeaderboardNoteId = 4204;
constexpr wchar_t kLeaderboardReadFailed[] = L"Saved Time Trial data could not be read. The file has not been changed.";

// Owned by open_leaderboard for the life of the window; its creation parameter.
struct LeaderboardWindowState {
  HWND track_combo;
  HWND car_combo;
  HWND gearbox_combo;
  HWND list;
  HWND close_button;
  HWND note;
  TimeTrialStore* store;  // the private store; null while a game host exists
};

// Pauses a running game, runs the window modally, then resumes or restores the focus.
void open_leaderboard();
LRESULT CALLBACK leaderboard_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param);
// Rebuilds the five list rows for the current choices.
void leaderboard_fill(LeaderboardWindowState* state);
// Places the resizable controls for the client size.
void leaderboard_layout(HWND window, LeaderboardWindowState* state);
