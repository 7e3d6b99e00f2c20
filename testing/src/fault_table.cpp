/*
 * Lets a test repeat an operation once for each file call it makes, with that call failing.
 * fault_points_of() runs the operation cleanly and lists its calls; with_fault() then runs it with
 * one of them armed.
 */
#include "testing/fault_table.h"

#include "platform/file_faults.h"

// Two calls at point 0 and one at point 3 give {0,1}, {0,2}, {3,1}.
std::vector<FaultPoint> fault_points_of(const std::function<void()>& clean) {
  file_faults_reset();
  clean();
  std::vector<FaultPoint> out;
  for (int point = 0; point < kFileFaultCount; ++point)
    for (uint32_t n = 1; n <= file_faults_calls(point); ++n) out.push_back({point, n});
  file_faults_reset();
  return out;
}

void with_fault(const FaultPoint& fault, const std::function<void()>& run) {
  file_faults_reset();
  file_faults_arm(fault.point, fault.nth);
  run();
  file_faults_reset();
}

std::string fault_label(const FaultPoint& fault) {
  return std::string(file_faults_name(fault.point)) + " #" + std::to_string(fault.nth);
}

// A folder that cannot be opened gives an empty set, because the error is taken as a code and
// ignored.
std::set<std::string> folder_names(const std::filesystem::path& folder) {
  std::set<std::string> out;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    out.insert(entry.path().filename().string());
  return out;
}
