// Fault injection for the file routines: a test makes the Nth call of one operation fail, to
// prove that a writer reports the failure and keeps the old file. Process-wide; off unless armed.
#pragma once
#include <cstdint>

// The operations that can be made to fail.
constexpr int kFileFaultOpen = 0;     // platform_fopen_* for writing
constexpr int kFileFaultWrite = 1;    // platform_file_write (half the bytes are written first)
constexpr int kFileFaultFlush = 2;    // the stream flush of platform_file_commit / platform_file_close
constexpr int kFileFaultCommit = 3;   // fsync / FlushFileBuffers
constexpr int kFileFaultReplace = 4;  // platform_replace_*
constexpr int kFileFaultCopy = 5;     // platform_copy_no_overwrite_*
constexpr int kFileFaultRemove = 6;   // platform_remove_*
constexpr int kFileFaultCount = 7;

// Disarms every point and zeroes the call counts.
void file_faults_reset();

// Makes the `nth` call (1-based, counted from the last reset) of `point` fail; 0 disarms it.
void file_faults_arm(int point, uint32_t nth);

// Calls of `point` since the last reset.
uint32_t file_faults_calls(int point);

// Counts one call of `point`; 1 when that call must fail. Used by the file routines.
int file_faults_hit(int point);

// The name of a point, for test messages ("write", "commit", ...).
const char* file_faults_name(int point);
