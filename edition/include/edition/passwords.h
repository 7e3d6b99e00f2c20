// Career passwords: checkpoints at races 8, 16 and 24, the password shown at a reached
// checkpoint, the check of an entered one and the restart with a made-up championship table.
// The skill level s is min($1F10, 2): 0 AMATEUR, 1 PROFESSIONAL, 2 CHAMPIONSHIP.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// The password of checkpoint race `race` at skill level `skill`, or null when it has none.
const char* password_for(StaticCore* core, uint32_t skill, uint32_t race);
// Rows of the checkpoint list: 3, 1 or 0 by skill level.
uint32_t password_count(StaticCore* core);
// Checkpoint (race / 4) of row `row`; 0 at or beyond the count.
uint32_t password_checkpoint(StaticCore* core, uint32_t row);
// "AMATEUR", "PROFESSIONAL" or "CHAMPIONSHIP".
const char* password_skill_level_name(StaticCore* core);
// Keeps the career's start race only while it is a checkpoint of the current skill level.
void password_skill_sync(StaticCore* core);
// 0F:8750 after a career race: 1 passed (the password display is armed), 0 a championship
// failure (the career ends through the retry's quit).
int password_country_end(StaticCore* core);
// 0F:85F2: 1 when the password of the reached checkpoint is now in $0068 (continue at 0F:8626).
int password_show(StaticCore* core);
// 0F:93DC: judges the password typed into $0068-$006F and notes the screen the menu re-opens at.
void password_check(StaticCore* core);
// 0F:867D in a career: the race START OVER restarts from (in place of the game's LDA $1F06).
uint16_t password_start_over_race(StaticCore* core);
// A made-up championship table for a restart at a checkpoint.
void password_restart_standings(StaticCore* core);
