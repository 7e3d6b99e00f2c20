// Screenshots of the game frame.
#pragma once

// The Capture Game Frame command.
void capture_game_frame();
