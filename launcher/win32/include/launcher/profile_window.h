// The Profile window.
#pragma once

// Runs the window until it closes, then resumes, resets or restores the focus.
void open_profile_window();
