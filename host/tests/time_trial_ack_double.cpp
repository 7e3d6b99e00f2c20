/*
 * Answers the acknowledge call from shared test state: a pending result is cleared, counted and
 * reported as 1, otherwise 0.
 */
#include "game_calls_double.h"
#include "host/game_calls.h"

int core_ack_time_trial_result(StaticCore*) {
  if (!game_calls.time_trial_pending) return 0;
  game_calls.time_trial_pending = 0;
  ++game_calls.acks;
  return 1;
}
