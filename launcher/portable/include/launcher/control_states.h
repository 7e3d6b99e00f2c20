// What update_controls shows: the enabled state and labels of the toolbar and the menu for the
// loading flag, an installed game and the selected path.
#pragma once
#include <cstdint>

struct ControlInputs {
  uint32_t loading;         // the loader thread runs
  uint32_t host_installed;
  uint32_t path_selected;   // the hidden path field is not empty
  uint32_t fps60;           // Experimental60FPS
  uint32_t full_screen_box; // the Full screen check box is checked
  uint32_t auto_run_box;    // the Auto-Run check box is checked
};

struct ControlStates {
  uint32_t browse_run;       // Browse/Run button enabled
  uint32_t browse_run_says_run;  // its text is "&Run", else "&Browse"
  uint32_t play;             // Play button
  uint32_t reset;            // Reset button
  uint32_t controls;         // Controls button, always enabled
  uint32_t tool_buttons;     // Audio, Profile, Leaderboard and Settings buttons
  uint32_t check_boxes;      // Full screen, Auto-Run and 60 FPS boxes
  uint32_t fps60_box_checked;
  uint32_t menu_fps60;       // menu 1092 enabled
  uint32_t menu_fps60_checked;
  uint32_t menu_browse;      // 1019
  uint32_t menu_run;         // 1002
  uint32_t menu_reset;       // 1018
  uint32_t menu_play;        // 1003
  uint32_t menu_tools;       // 1005 Audio Settings and 1090 Profile
  uint32_t menu_full_screen_checked;  // 1020
  uint32_t menu_auto_run_checked;     // 1022
};

ControlStates control_states(const ControlInputs* inputs);
