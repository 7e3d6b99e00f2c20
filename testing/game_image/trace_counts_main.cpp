// trace_counts REPORT MANIFEST...: the counts that the manifests state for traced pages, taken
// again from recomp's trace report. Exits 1, naming each count that differs.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "trace_counts.h"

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
  int checked = 0;
  const std::vector<std::string> wrong = game_image::trace_count_mismatches(report.str(), manifests, &checked);
  for (const std::string& w : wrong) std::fprintf(stderr, "trace_counts: %s\n", w.c_str());
  if (!wrong.empty() || checked == 0) {
    if (checked == 0) std::fprintf(stderr, "trace_counts: the manifests state no count of a traced page\n");
    return 1;
  }
  std::printf("trace_counts: the trace report %s reproduces all %d stated counts\n", argv[1], checked);
  return 0;
}
