// ROM loading: the Browse dialog, the loader thread, its result and the Reset command.
#pragma once
#include <windows.h>

// The loader thread's result, posted to the main window with WM_APP+1.
struct LoaderResult;

// The Browse dialog; 0 when cancelled.
int browse_for_rom();
// Starts a load of the path in the hidden path field, or browses when it is empty.
void start_rom_load();
// The main window's WM_APP+1 (the result may be null): installs the loaded game.
void install_loader_result(LoaderResult* result);
// The Reset command.
void reset_rom();
