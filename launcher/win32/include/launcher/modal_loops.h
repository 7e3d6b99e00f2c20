// The count of windows whose own message loops serve the UI thread in place of the main loop:
// the modal windows, the message boxes and the open-file dialog. While one runs, the main
// window runs no command (main_wnd_proc): a key or command that reaches it then (another
// program gave it the foreground) would open a second window over the first.
#pragma once
#include <cstdint>

extern uint32_t modal_loops;

// Counts one such loop for its lifetime.
struct ModalLoop {
  ModalLoop() { ++modal_loops; }
  ~ModalLoop() { --modal_loops; }
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;
};
