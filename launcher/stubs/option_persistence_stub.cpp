// Stand-in for the per-frame option persistence: nothing to write.
#include "launcher/option_persistence.h"

int persist_options() { return 1; }
