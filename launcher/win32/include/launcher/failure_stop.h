// The fail-closed stop of a game whose core failed, and its failure log.
#pragma once
#include <cstddef>

// Stops the game, writes the failure log and shows the report.
void stop_on_core_failure();
// Names and writes the failure log; 1 with its path in `path`.
int write_failure_log(wchar_t* path, size_t capacity);
