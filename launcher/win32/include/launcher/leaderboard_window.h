// The Time Trial Leaderboard window.
#pragma once

// Pauses a running game, runs the window modally, then resumes or restores the focus.
void open_leaderboard();
