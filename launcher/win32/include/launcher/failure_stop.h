// The fail-closed stop of a game whose core failed, and its failure log.
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/info_texts.h"

// Stops the game, writes the failure log and shows the report.
void stop_on_core_failure();
// Names and writes the failure log; 1 with its path in `path`.
int write_failure_log(wchar_t* path, size_t capacity);
// The Logs folder beside the program (kFrontendPathSize units), created; 0 without a program
// folder or when it cannot be made.
int make_logs_folder(char16_t* folder);
// The local time, as the log names take it.
FailureTime failure_local_time();
