// Predicates and cases that the manifests of several surfaces name.
#include "edition/edition_state.h"
#include "surface_case.h"

// Skipped while a time trial runs.
int site_time_trial(const StaticCore* core) { return edition_time_trial_active(core); }
