// Rally mode: eight races, one on a random track of each country, with shrinking qualifying
// places; hooks of the game's post-race code in bank 0F.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// The edition menu's RALLY start: reshuffles the rally music, picks the eight tracks, starts
// the rally at race 0 and clears the championship points.
void rally_pick_tracks(StaticCore* core);
// 0F:84A7 in a rally: 1 when the players finished within the race's places (or there is nothing
// to check); 0 arms the retry. 1 without a core.
int rally_race_qualified(StaticCore* core);
// The same site after a miss: retry_arm.
void rally_arm_retry(StaticCore* core);
// 0F:84AC: 1 the next race is set (A = 1, carry clear, continue at 0F:84AF); 2 the rally is over
// (continue at 0F:918B); 0 the game's JSR $8733 runs.
int rally_next_race(StaticCore* core);
// 0F:867D: 1 while the menu is to re-open at RALLY after a rally's end.
int rally_return_pending(StaticCore* core);
// 0F:888A: a race has ended (in a rally), or arms the career's qualification check.
void rally_note_race_end(StaticCore* core);
// Places that qualify in rally race `race`: 8 - race below 7, else 20.
uint32_t rally_qualify_places(StaticCore* core, uint32_t race);
