// Tests that link this reach the in-memory profile double through the settings seam.
#include "profile_double.h"

const ProfileStore* profile_store() { return ProfileDouble::get().table(); }
