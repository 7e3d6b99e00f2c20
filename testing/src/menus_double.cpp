// Doubles of the menus' view tests that the renderer and the picture conversion call.
#include "edition/profile.h"
#include "testing/edition_double.h"

int profile_bottom_blank_active(const StaticCore*) { return edition_double().bottom_blank; }
int profile_center_view_active(const StaticCore*) { return edition_double().center_view; }
