// Career retry: the offer after a lost race and the standings it restores.
#pragma once

#include "core/static_core.h"

// Race-reset hook (00:A569): keeps a copy of the championship standings ($1F4E-$1F61) for a
// retry, or marks the copy as not saved in a time trial or without the retry option.
void retry_save_standings(StaticCore* core);
