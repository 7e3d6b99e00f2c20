// The profile-store table over the Windows profile functions.
#pragma once

#include "launcher/profile_store.h"

// GetPrivateProfileIntW, GetPrivateProfileStringW and WritePrivateProfileStringW; the file
// operations through platform/. A file that a write creates is started as UTF-16, so that the
// functions keep every character of the texts written to it.
const ProfileStore* win32_profile_store();
