// Screenshots: the game frame, or the whole client area in borderless full screen, as a 24-bit
// BMP in the Screenshots folder beside the program.
#pragma once
#include <cstddef>

// The Capture Game Frame command (F8, command 1021).
void capture_game_frame();
// Writes the game's 256 x 224 frame; 1 with the file's path in `out_path`.
int save_frame_bmp(wchar_t* out_path, size_t capacity);
// Writes the main window's client area in borderless full screen; 1 with the file's path.
int save_fullscreen_bmp(wchar_t* out_path, size_t capacity);
