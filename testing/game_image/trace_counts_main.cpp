// trace_counts REPORT MANIFEST...: the counts that the manifests state for traced pages, taken
// again from recomp's trace report. Exits 1, naming each count that differs.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "trace_counts.h"

// Reads the report and all manifests before comparing anything, so one that cannot be loaded ends
// the run with 1 and no partial result. Wrong usage gives 2.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: trace_counts REPORT MANIFEST...\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "trace_counts: %s cannot be read\n", argv[1]);
    return 1;
  }
  std::ostringstream report;
  report << in.rdbuf();
  // Each manifest has its own allocation, so the plain pointers in `manifests` stay valid while
  // this vector grows.
  std::vector<std::unique_ptr<recomp::Manifest>> owned;
  std::vector<const recomp::Manifest*> manifests;
  for (int i = 2; i < argc; ++i) {
    owned.push_back(std::make_unique<recomp::Manifest>());
    std::string error;
    if (!recomp::manifest_load(argv[i], owned.back().get(), &error)) {
      std::fprintf(stderr, "trace_counts: %s\n", error.c_str());
      return 1;
    }
    manifests.push_back(owned.back().get());
  }
  const game_image::TraceCountCheck check = game_image::trace_count_check(report.str(), manifests);
  for (const std::string& w : check.mismatches) std::fprintf(stderr, "trace_counts: %s\n", w.c_str());
  if (check.checked == 0) std::fprintf(stderr, "trace_counts: the manifests state no count of a traced page\n");
  // The summary is printed on success too, and names the ranges left out, which do not affect the
  // exit code.
  std::printf("trace_counts: %zu of the %d stated counts differ in the trace report %s (%d ranges that its runs "
              "cross left out)\n",
              check.mismatches.size(), check.checked, argv[1], check.crossed);
  // Having compared nothing counts as a failure, so that manifests without traced counts do not
  // pass unnoticed.
  if (!check.mismatches.empty() || check.checked == 0) return 1;
  return 0;
}
