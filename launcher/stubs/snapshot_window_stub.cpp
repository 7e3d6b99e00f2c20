// Stand-in for the snapshot slots and window: nothing is saved, loaded or opened.
#include "launcher/snapshot_window.h"

int32_t loaded_snapshot_slot = -1;

void quick_save_snapshot() {}
void quick_load_snapshot() {}
void open_snapshot_window(int) {}

LRESULT CALLBACK snapshot_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  return DefWindowProcW(window, message, word, param);
}
