// Recording double of the calls that the menus make into the cues, the music player, the race
// overlay, the rally, the retry and the passwords (the ones the shared edition doubles do not
// serve, and in place of the music double): an ordered log of the calls and scripted answers. Reset it in every test.
#pragma once
#include <cstdint>
#include <string>

struct MenuCallsDouble {
  std::string log;              // "cue_request_accept rally_pick_tracks ...", one name per call
  int music_steps[4];           // arguments of the first music_player_step calls
  uint32_t music_step_count;
  uint32_t menu_songs;          // music_on_menu_song calls
  uint32_t passwords;           // password_count
  uint32_t checkpoints[3];      // password_checkpoint of rows 0-2
  const char* skill_name;       // password_skill_level_name
  const char* track_label;      // music_track_label
};

MenuCallsDouble& menu_calls();
void menu_calls_reset();
