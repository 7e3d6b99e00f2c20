// Snapshot slots and the Save/Load Snapshot window.
//
//   snapshot_slots.cpp   the slot paths and labels, saving and loading a slot, the quick keys
//   snapshot_window.cpp  the modal Save Snapshot and Load Snapshot window
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "launcher/snapshot_slots.h"

// The slot the running game was last loaded from; -1 after a load of the ROM or a reset.
extern int32_t loaded_snapshot_slot;

// Identifiers of the Snapshot window's controls (the status text reuses the main window's).
constexpr int kSnapshotSlotButtonId = 5000;  // 5000-5004, slot 1 first
constexpr int kSnapshotSlotLabelId = 5100;   // 5100-5104
constexpr int kSnapshotInstructionsId = 5200;
constexpr int kSnapshotCloseId = 5201;
constexpr int kSnapshotStatusId = 1007;

// One open Snapshot window's record, owned by open_snapshot_window; the window's user data.
struct SnapshotWindowState {
  int32_t mode;              // 1 Save Snapshot, 0 Load Snapshot
  int32_t resume_on_close;   // the game was running when the window opened
  int32_t loaded_in_window;  // a slot was loaded through this window
  HWND instructions;
  HWND buttons[kSnapshotSlotCount];
  HWND labels[kSnapshotSlotCount];
  HWND status;
  HWND close;
};

// The Saves folder made when missing and checked to be a folder, then the slot's file path
// (capacity in units, last unit zero). 0 with an empty text on any failure, a slot outside
// 1..5 included.
int snapshot_slot_path(int slot, wchar_t* buffer, size_t capacity);
// 1 when the slot's path can be built and something other than a folder is there.
int snapshot_slot_exists(int slot);
// The label text of a slot from its file's last-write time (see snapshot_label_text).
void snapshot_slot_label(int slot, int load_mode, wchar_t* buffer, size_t capacity);
// Saves the running game into the slot (clamped to 1..5); the outcome in the status line. 1/0.
int save_snapshot_slot(int slot);
// Loads the slot into the running game, with the sound output paused and flushed. 1/0.
int load_snapshot_slot(int slot);

// The quick keys and menu commands on the current slot.
void quick_save_snapshot();
void quick_load_snapshot();
// Runs the Save (1) or Load (0) Snapshot window modally; the window is gone when it returns.
void open_snapshot_window(int save_mode);
LRESULT CALLBACK snapshot_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param);
// Places the controls for the client area.
void snapshot_window_layout(HWND window, const SnapshotWindowState* state);
// Labels, buttons and their repainting.
void snapshot_window_refresh(HWND window, const SnapshotWindowState* state);
