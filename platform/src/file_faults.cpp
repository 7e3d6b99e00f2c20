/*
 * Counts the calls that reach each fault point and reports a fault for the one call whose number
 * was armed. Counts run from the last reset, not from the arming, so a test resets first and arms
 * afterwards.
 */
#include "platform/file_faults.h"

#include <atomic>

namespace {

std::atomic<uint32_t> g_calls[kFileFaultCount];
std::atomic<uint32_t> g_armed[kFileFaultCount];

bool valid(int point) { return point >= 0 && point < kFileFaultCount; }

}  // namespace

void file_faults_reset() {
  for (int i = 0; i < kFileFaultCount; ++i) {
    g_armed[i] = 0;
    g_calls[i] = 0;
  }
}

void file_faults_arm(int point, uint32_t nth) {
  if (valid(point)) g_armed[point] = nth;
}

uint32_t file_faults_calls(int point) { return valid(point) ? g_calls[point].load() : 0; }

int file_faults_hit(int point) {
  if (!valid(point)) return 0;
  const uint32_t call = ++g_calls[point];
  const uint32_t armed = g_armed[point].load();
  // Equality fails one call only: armed with 2, calls 1 and 3 pass; 0 disarms the point.
  return armed != 0 && call == armed;
}

const char* file_faults_name(int point) {
  static const char* const kNames[kFileFaultCount] = {"open", "write", "flush", "commit", "replace", "copy", "remove"};
  return valid(point) ? kNames[point] : "?";
}
