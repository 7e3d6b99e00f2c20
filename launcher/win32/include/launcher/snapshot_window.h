// Snapshot slots and the Save/Load Snapshot window.
#pragma once
#include <windows.h>

#include <cstdint>

// The slot the running game was last loaded from; -1 after a load of the ROM or a reset.
extern int32_t loaded_snapshot_slot;

// The quick keys and menu commands on the current slot.
void quick_save_snapshot();
void quick_load_snapshot();
// Runs the Save (1) or Load (0) Snapshot window modally.
void open_snapshot_window(int save_mode);
LRESULT CALLBACK snapshot_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param);
