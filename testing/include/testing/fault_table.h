// The failure points of a durable writer: every call of every file operation that one clean
// run of it makes, each to be failed in turn (platform/file_faults.h).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

struct FaultPoint {
  int point;     // kFileFault*
  uint32_t nth;  // the call of that operation that fails, from 1
};

// Runs `clean` once with nothing armed and lists one point per call it made of each operation.
std::vector<FaultPoint> fault_points_of(const std::function<void()>& clean);

// Arms the point (after a reset), runs `run`, then resets again.
void with_fault(const FaultPoint& fault, const std::function<void()>& run);

// "write #2" and the like, for failure messages.
std::string fault_label(const FaultPoint& fault);

// The names of the entries of a folder.
std::set<std::string> folder_names(const std::filesystem::path& folder);
