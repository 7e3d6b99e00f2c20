// The program does nothing between the start-up check of settings.ini and its use.
#include "launcher/launcher_seams.h"

void launcher_settings_checked(const wchar_t*) {}
