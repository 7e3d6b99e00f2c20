// The fail-closed stop of a game whose core failed, and its failure log; the report of a game
// whose last save failed.
#pragma once
#include <cstddef>
#include <cstdint>

// Stops the game, writes the failure log and shows the report.
void stop_on_core_failure();
// Names and writes the failure log; 1 with its path in `path`.
int write_failure_log(wchar_t* path, size_t capacity);
// Reports what a retired game's last save lost (kLastSaveTimeTrial, kLastSavePlayerFiles; 0 does
// nothing): a log in Logs, then the text in a box at exit or in the status line on replace.
void report_lost_last_save(uint32_t lost, int at_exit);
