// Shared by the menus' files: the menu kinds, the joypad bits, the game's words and the moves
// between screens.
#pragma once
#include <cstdint>

#include "core/static_core.h"
#include "edition/game_ram.h"

enum MenuKind : uint8_t {
  kMenuMain,
  kMenuCareer,
  kMenuRally,
  kMenuTimeTrial,
  kMenuTrialCountry,
  kMenuTrialTrack,
  kMenuBoardCountry,
  kMenuBoardTrack,
  kMenuBoardOverall,
  kMenuBoardCar,
  kMenuResults,
  kMenuTopFive,
  kMenuSettings,
  kMenuRallyTracks,
  kMenuCheckpoints,
  kMenuStandings,
  kMenuCars,
  kMenuKinds
};

// Joypad bits.
constexpr uint16_t kPadB = 0x8000;
constexpr uint16_t kPadStart = 0x1000;
constexpr uint16_t kPadUp = 0x0800;
constexpr uint16_t kPadDown = 0x0400;
constexpr uint16_t kPadLeft = 0x0200;
constexpr uint16_t kPadRight = 0x0100;
constexpr uint16_t kPadA = 0x0080;
constexpr uint16_t kPadL = 0x0020;
constexpr uint16_t kPadR = 0x0010;
constexpr uint16_t kPadConfirm = kPadA | kPadStart;
constexpr uint16_t kPadDirections = 0x0F00;
constexpr uint16_t kPadButtons = 0xFFF0;

constexpr uint32_t kTilemapBytes = 2048;  // size of game_ram::kTilemapCopy

constexpr uint32_t kTracks = 32;
constexpr uint32_t kRallyStartFrames = 300;
constexpr uint8_t kGameItemRaceStart = 4;       // the game's menu item that starts the race

// Fields restored from a snapshot, bounded where they are used.
uint8_t menu_kind_of(const StaticCore* core);      // above 16 reads as 0
uint8_t menu_country_of(const StaticCore* core);   // above 7 reads as 0
uint8_t menu_track_in_country_of(const StaticCore* core);  // above 3 reads as 0
uint8_t menu_trial_track_of(const StaticCore* core);       // 32 or more reads as 0
uint8_t menu_board_track_of(const StaticCore* core);       // 32 or more reads as 0

// The game's words in bank $7E and its cursor at D + $5A, through the bus.
uint16_t menu_game_word(StaticCore* core, uint16_t address);
void menu_set_game_word(StaticCore* core, uint16_t address, uint16_t value);
uint8_t menu_game_byte(StaticCore* core, uint16_t address);
void menu_set_game_cursor(StaticCore* core, uint16_t value);
int menu_two_players(StaticCore* core);

// Draws when the menu is open and copies the tilemap to the game's copy.
void menu_draw_and_copy(StaticCore* core);

// Moves. Each returns the result of menu_input.
// Kind `kind` at `cursor`: redraw, $5A and *new_cursor; 2.
int menu_goto(StaticCore* core, uint8_t kind, uint8_t cursor, uint16_t* new_cursor);
// The game performs the press on its item `item`; the menu re-opens at `kind`/`cursor`; 0.
int menu_hand_over(StaticCore* core, uint8_t item, uint8_t kind, uint8_t cursor);
// The game starts the race; 0.
int menu_start_race(StaticCore* core);

// Step 15 of menu_input: the confirm action of the kind and cursor; B; Left/Right on SETTINGS.
int menu_confirm(StaticCore* core, uint16_t* new_cursor);
int menu_back(StaticCore* core, uint16_t* new_cursor);
int menu_settings_change(StaticCore* core, int right, uint16_t* new_cursor);
