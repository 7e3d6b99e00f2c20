// game_image OUT MANIFEST...: writes the synthetic cartridge image that satisfies every manifest.
#include <cstdio>
#include <algorithm>
#include <set>
#include <cstdlib>
#include <string>
#include <vector>

#include "code.h"
#include "driver.h"
#include "emit.h"
#include "flow.h"
#include "recomp/driver.h"
#include "recomp/walk.h"
#include "layout.h"
#include "plan.h"
#include "solve.h"

using namespace game_image;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: game_image OUT.sfc MANIFEST...\n");
    return 2;
  }
  std::vector<std::string> paths(argv + 2, argv + argc);
  Run run;
  std::string error;
  if (!run_load(paths, &run, &error)) {
    std::fprintf(stderr, "game_image: %s\n", error.c_str());
    return 1;
  }
  Layout layout;
  layout.run = &run;
  std::vector<Segment> segments;
  walked_segments(run, &segments);
  std::map<uint32_t, std::pair<uint8_t, Fixed>> fixed;
  std::vector<std::string> problems;
  manifest_fixed(run, &fixed, &problems);
  code_routines(&fixed, &problems);
  target_starts(&fixed);
  plan_traced(run, &segments, &fixed, &problems);
  // The layout, built again while the flow repair adds branches.
  for (int round = 0; problems.empty(); ++round) {
    layout = Layout();
    layout.run = &run;
    layout.segments = segments;
    if (!layout_build(&layout, fixed, &problems)) break;
    std::vector<std::string> flow;
    const int added = flow_repair(run, &layout, &fixed, &flow);
    std::fprintf(stderr, "layout %d: %zu gaps, %d branches added\n", round, layout.gaps.size(), added);
    if (added == 0 || round == 20) {
      problems.insert(problems.end(), flow.begin(), flow.end());
      break;
    }
  }
  for (const std::string& p : problems) std::fprintf(stderr, "problem: %s\n", p.c_str());
  std::printf("%zu segments, %zu gaps, %zu signatures, %zu scopes, %zu occurs\n", layout.segments.size(),
              layout.gaps.size(), layout.signatures.size(), layout.scopes.size(), layout.occurs.size());
  if (const char* dump = std::getenv("GAME_IMAGE_DUMP")) {
    unsigned bank = 0, lo = 0, hi = 0;
    std::sscanf(dump, "%x:%x-%x", &bank, &lo, &hi);
    for (const Gap& g : layout.gaps)
      if (g.bank == bank && g.start >= lo && g.start <= hi) {
        std::printf("gap %02X:%04X-%04X %s single=%d role=%d next=", g.bank, g.start, g.end, ctx_text(g.ctxs).c_str(),
                    g.single, int(g.first.role));
        for (int c = 0; c < 8; ++c)
          if (g.next[c] != kNoContext) std::printf("%d:%d ", c, g.next[c]);
        std::printf(" sig=%d members=", g.signature);
        for (const Member& m : layout.signatures[size_t(g.signature)].members)
          std::printf("%s/%s ", run.at(m.surface).name.c_str(), recomp::context_name(m.ctx));
        std::printf(" %s scopes:", g.first.why.c_str());
        for (int sc : layout.signatures[size_t(g.signature)].scopes) std::printf(" %s", layout.scopes[size_t(sc)].where.c_str());
        std::printf("\n");
      }
    for (const Segment& s : layout.segments)
      if (s.bank == bank && s.last >= lo && s.first <= hi)
        std::printf("seg %s %02X:%04X-%04X %s keys %d next %d falls %d (%s)\n", run.at(s.surface).name.c_str(), s.bank,
                    s.first, s.last, recomp::context_name(s.ctx), s.keys, s.next, s.falls, s.where.c_str());
    return 0;
  }
  if (std::getenv("GAME_IMAGE_BYTES")) {
    std::map<int, long> bytes, keys_fixed;
    for (const Gap& g : layout.gaps) {
      if (g.end < 0) continue;
      std::set<int> seen;
      for (const Member& m : layout.signatures[size_t(g.signature)].members)
        if (seen.insert(m.surface).second) bytes[m.surface] += g.end - g.start;
    }
    for (auto [s, b] : bytes) std::printf("%s: %ld bytes in gaps\n", run.at(s).name.c_str(), b);
  }
  if (!problems.empty()) return 1;

  Catalog catalog;
  Solution solution;
  std::string report;
  // Counts the solver leaves off are recomp's to name below: its checks are the ones that hold.
  // The search's start: this one meets every count of the manifests (GAME_IMAGE_SEED tries another).
  const char* seed = std::getenv("GAME_IMAGE_SEED");
  solve(layout, catalog, &solution, &report, seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 3);
  std::fprintf(stderr, "%s", report.c_str());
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
  emit_header(&image);
  if (const char* list = std::getenv("GAME_IMAGE_LIST")) {
    unsigned bank = 0, lo = 0, hi = 0;
    std::sscanf(list, "%x:%x-%x", &bank, &lo, &hi);
    for (size_t gi = 0; gi < layout.gaps.size(); ++gi) {
      const Gap& g = layout.gaps[gi];
      if (g.bank != bank || g.start < lo || g.start > hi) continue;
      const Context c = Context(__builtin_ctz(g.ctxs));
      uint32_t a = g.start;
      for (int k : solution.units[gi]) {
        const int off = image_offset(g.bank, uint16_t(a));
        std::printf("%02X:%04X %-9s %-18s %s\n", g.bank, a, ctx_text(g.ctxs).c_str(),
                    recomp::disassemble(&image[size_t(off)], c, uint16_t(a)).c_str(), a == g.start ? g.first.why.c_str() : "");
        a += catalog.length(k, c);
      }
    }
  }
  // The image is written beside its place and takes it only once recomp accepts it, so that a
  // stop never leaves an image that looks made; the refused one stays for the diagnosis.
  const std::string part = std::string(argv[1]) + ".part";
  std::FILE* out = std::fopen(part.c_str(), "wb");
  if (!out || std::fwrite(image.data(), 1, image.size(), out) != image.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "game_image: %s cannot be written\n", part.c_str());
    return 1;
  }
  std::remove(argv[1]);
  // The translator's own checks of the image against every manifest.
  recomp::Options options;
  options.out_dir = std::string(argv[1]) + ".check";
  options.image = part;
  options.trace_report = options.out_dir + "/trace-report.txt";
  options.manifests = paths;
  recomp::Summary summary;
  if (!recomp::run(options, &summary, &error)) {
    std::fprintf(stderr, "game_image: recomp stops on %s: %s\n", part.c_str(), error.c_str());
    return 1;
  }
  std::printf("recomp: %d surfaces, %d cases\n", summary.surfaces, summary.cases);
  if (std::rename(part.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "game_image: %s cannot be written\n", argv[1]);
    return 1;
  }
  return 0;
}
