/*
 * Keeps the request flag in the core and counts request calls, null cores included.
 */
#include "core/static_core.h"
#include "edition/fps60.h"
#include "game_calls_double.h"

int fps60_requested(const StaticCore* core) { return core && core->fps60_requested ? 1 : 0; }

void fps60_request(StaticCore* core, int value) {
  ++game_calls.fps60_requests;
  if (core) core->fps60_requested = value != 0;
}
