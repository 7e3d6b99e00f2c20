// The main window's commands: the identifiers that only the menu sends (the toolbar's own are
// in geometry.h) and the command dispatch.
#pragma once
#include <windows.h>

constexpr UINT kCmdRun = 1002;
constexpr UINT kCmdExit = 1010;
constexpr UINT kCmdAbout = 1011;
constexpr UINT kCmdSaveSnapshot = 1013;
constexpr UINT kCmdLoadSnapshot = 1014;
constexpr UINT kCmdBrowseRom = 1019;
constexpr UINT kCmdCapture = 1021;
constexpr UINT kCmdQuickSave = 1024;
constexpr UINT kCmdQuickLoad = 1025;

// Runs a command; `control` is the sending control, 0 from the menu. 1 when it was one of the
// main window's commands.
int main_command(UINT id, LPARAM control);
// Play/Pause (command 1003 and Escape): only with a game installed.
void play_or_pause();
