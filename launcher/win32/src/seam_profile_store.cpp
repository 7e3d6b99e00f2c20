// The program's settings go through the Windows profile functions.
#include "launcher/win32_profile_store.h"

const ProfileStore* profile_store() { return win32_profile_store(); }
