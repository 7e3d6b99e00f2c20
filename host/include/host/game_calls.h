// The routines of the running core and its edition features that the host's data files call.
// Host tests link a double of them.
#pragma once
#include "core/static_core.h"
#include "edition/music_player.h"
#include "edition/profile.h"

// Clears the pending flag of a finished time-trial run; 0 when none is pending.
int core_ack_time_trial_result(StaticCore* core);
