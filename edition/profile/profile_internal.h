// Shared by the profile's files: the game's set-ups in work RAM, read and written through the
// bus as the game's own words.
#pragma once
#include <cstdint>

#include "core/static_core.h"
#include "edition/game_ram.h"
#include "edition/player_records.h"

constexpr uint16_t kWramPlayerSetup[2] = {game_ram::kPlayer1Setup, game_ram::kPlayer2Setup};
constexpr uint16_t kSetupCarWord = 25;         // the car word, 25 bytes after a set-up's start
static_assert(game_ram::kPlayer1Setup + kSetupCarWord == game_ram::kPlayer1Car &&
              game_ram::kPlayer2Setup + kSetupCarWord == game_ram::kPlayer2Car);
constexpr uint32_t kPresetBytes = 16;

// WRAM word $address through the bus (0 when the read fails).
uint16_t profile_game_word(StaticCore* core, uint16_t address);
void profile_set_game_word(StaticCore* core, uint16_t address, uint16_t value);

// The game's player 0 or 1 as a PlayerSetupBlock, and back.
void profile_read_game_player(StaticCore* core, uint32_t player, PlayerSetupBlock* block);
void profile_write_game_player(StaticCore* core, uint32_t player, const PlayerSetupBlock* block);

// Control preset n (0-3) of the image.
const uint8_t* profile_rom_preset(const StaticCore* core, uint32_t n);

// The live set-up into the staging: the career players and players word while the career
// set-up is in work RAM, else the time-trial player; the speed unit from game_ram::kSpeedUnit.
void profile_capture_live(StaticCore* core);

// The extra rivals' disable flag (0/1); a change clears the rivals' race flag.
void profile_set_rivals_disabled(StaticCore* core, int disabled);
