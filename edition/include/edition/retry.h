// Career retry: the offer after a lost race and the standings it restores.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// A career starts from the edition menu: three continues, no offer, no saved points.
void retry_reset_count(StaticCore* core);
// Race-reset hook (00:A569): keeps a copy of the championship standings ($1F4E-$1F61) for a
// retry, or marks the copy as not saved in a time trial or without the retry option.
void retry_save_standings(StaticCore* core);
// 0F:8416: 1 when the players missed the places and the offer is armed (continue at 0F:84CB);
// 0 lets the game's JSR $904B run.
int retry_check_race_result(StaticCore* core);
// 0F:84A7 outside a time trial and a rally: 1 qualified (or nothing to check); 0 arms the offer.
int retry_race_qualified(StaticCore* core);
// Arms the offer (or its quit-only form in a rally).
void retry_arm(StaticCore* core);
// 0F:9EB5 while the offer is shown: 1 when a choice was made (continue at 0F:9EBE), 0 waits
// another frame.
int retry_menu_input(StaticCore* core);
// 0F:8669: 0 lets the game continue at 0F:866A; else the bank-0F address to continue at
// (0x818E retries the race, 0x918B leaves for the edition menu).
uint16_t retry_apply(StaticCore* core);
// Places that qualify in career race `race`: 10 below race 16, else 5.
uint32_t retry_qualify_places(StaticCore* core, uint32_t race);
// The retry panel's row `line` (168-223) while the offer is shown or decided.
void retry_draw_panel_line(StaticCore* core, uint32_t line);
// 1 when retry_draw_panel_line draws row `line` (it clears the row first).
int retry_panel_line(const StaticCore* core, uint32_t line);
