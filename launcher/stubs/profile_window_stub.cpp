// Stand-in for the Profile window: nothing opens.
#include "launcher/profile_window.h"

void open_profile_window() {}
