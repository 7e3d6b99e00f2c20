// game_image_generator [--seed N] [--debug KEY[=VALUE],...] OUT.sfc MANIFEST...: writes the
// synthetic cartridge image that satisfies every manifest, and prints its SHA-256.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "code.h"
#include "core/digest.h"
#include "driver.h"
#include "emit.h"
#include "flow.h"
#include "layout.h"
#include "listing.h"
#include "options.h"
#include "plan.h"
#include "recomp/driver.h"
#include "solve.h"
#include "start.h"

using namespace game_image;

namespace {

// The layout of every manifest and the generator's routines, built again while the flow repair
// adds branches. What does not fit in `problems`.
void build_layout(const Run& run, Layout* layout, std::vector<std::string>* problems) {
  std::vector<Segment> segments;
  walked_segments(run, &segments);
  FixedMap fixed;
  manifest_fixed(run, &fixed, problems);
  code_routines(&fixed, problems);
  start_routines(&fixed, problems);
  target_starts(&fixed);
  plan_traced(run, &segments, &fixed, problems);
  for (int round = 0; problems->empty(); ++round) {
    *layout = Layout();
    layout->run = &run;
    layout->segments = segments;
    if (!layout_build(layout, fixed, problems)) break;
    std::vector<std::string> flow;
    const int added = flow_repair(run, layout, &fixed, &flow);
    std::fprintf(stderr, "layout %d: %zu gaps, %d branches added\n", round, layout->gaps.size(), added);
    if (added == 0 || round == 20) {
      problems->insert(problems->end(), flow.begin(), flow.end());
      break;
    }
  }
}

int write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (out && std::fclose(out) != 0) return 0;
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!parse_options(argc, argv, &options, &error)) {
    std::fprintf(stderr, "game_image: %s\n", error.c_str());
    return 2;
  }
  Run run;
  if (!run_load(options.manifests, &run, &error)) {
    std::fprintf(stderr, "game_image: %s\n", error.c_str());
    return 1;
  }
  Layout layout;
  layout.run = &run;
  std::vector<std::string> problems;
  build_layout(run, &layout, &problems);
  for (const std::string& p : problems) std::fprintf(stderr, "problem: %s\n", p.c_str());
  std::printf("%zu segments, %zu gaps, %zu signatures, %zu scopes, %zu occurs\n", layout.segments.size(),
              layout.gaps.size(), layout.signatures.size(), layout.scopes.size(), layout.occurs.size());
  if (options.dump.given) {
    print_layout(layout, options.dump);
    return 0;
  }
  if (options.bytes) print_gap_bytes(layout);
  if (!problems.empty()) return 1;

  Catalog catalog;
  Solution solution;
  std::string report;
  if (!solve(layout, catalog, options.tuning, &solution, &report)) {
    // The rules off, one line each, the last line the seed's refusal with the first of them.
    std::vector<std::string> off;
    for (size_t at = 0, end; (end = report.find('\n', at)) != std::string::npos; at = end + 1)
      if (report.compare(at, 5, "cost ") != 0) off.push_back(report.substr(at, end - at));
    std::fprintf(stderr, "%s", report.c_str());
    std::fprintf(stderr, "game_image: seed %u refused on %zu rules; the first: %s\n",
                 unsigned(options.tuning.seed), off.size(), off.empty() ? "?" : off[0].c_str());
    return 1;
  }
  std::vector<uint8_t> image(kImageSize, 0);
  if (!emit_code(layout, catalog, solution, &image, &error)) {
    std::fprintf(stderr, "game_image: %s\n", error.c_str());
    return 1;
  }
  SoundDriver driver;
  if (!sound_driver(&driver, &error)) {
    std::fprintf(stderr, "game_image: %s\n", error.c_str());
    return 1;
  }
  const std::vector<uint8_t> stream = upload_stream(driver.aram);
  std::copy(stream.begin(), stream.end(), image.begin() + kStreamOffset);
  emit_tables(run, &image);
  emit_sound_lists(&image);
  emit_header(&image);
  if (options.list.given) print_listing(layout, catalog, solution, image, options.list);
  // The image is written beside its place and takes it only once recomp accepts it, so that a
  // stop never leaves an image that looks made; the refused one stays for the diagnosis.
  const std::string& out = options.out;
  const std::string part = out + ".part";
  if (!write_file(part, image)) {
    std::fprintf(stderr, "game_image: %s cannot be written\n", part.c_str());
    return 1;
  }
  std::remove(out.c_str());
  // The translator's own checks of the image against every manifest: after a search that met
  // every rule, a stop here is a rule that the search does not know.
  recomp::Options check;
  check.out_dir = out + ".check";
  check.image = part;
  check.trace_report = check.out_dir + "/trace-report.txt";
  check.manifests = options.manifests;
  recomp::Summary summary;
  if (!recomp::run(check, &summary, &error)) {
    std::fprintf(stderr, "game_image: recomp stops on %s, a rule that the search does not hold: %s\n", part.c_str(),
                 error.c_str());
    return 1;
  }
  std::printf("recomp: %d surfaces, %d cases\n", summary.surfaces, summary.cases);
  if (std::rename(part.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "game_image: %s cannot be written\n", out.c_str());
    return 1;
  }
  char digest[65];
  sha256_hex(image.data(), image.size(), digest);
  std::printf("game_image: %s (seed %u), SHA-256 %s\n", out.c_str(), unsigned(options.tuning.seed), digest);
  return 0;
}
