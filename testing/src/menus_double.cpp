// Doubles of the menus' view tests that the renderer, the picture conversion, the race overlay
// and the work-RAM surface call.
#include "edition/profile.h"
#include "testing/edition_double.h"

int profile_bottom_blank_active(const StaticCore*) { return edition_double().bottom_blank; }
int profile_center_view_active(const StaticCore*) { return edition_double().center_view; }
int profile_bottom_view_hidden(const StaticCore*) { return edition_double().bottom_view_hidden; }
