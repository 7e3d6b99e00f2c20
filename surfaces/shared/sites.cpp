// Predicates and cases that the manifests of several surfaces name.
#include "edition/edition_state.h"
#include "edition/profile.h"
#include "surface_case.h"

// Skipped while a time trial runs.
int site_time_trial(const StaticCore* core) { return edition_time_trial_active(core); }

// Skipped while the second race view is not drawn.
int site_bottom_view_hidden(const StaticCore* core) { return profile_bottom_view_hidden(core); }
