/*
 * Prints parts of a layout and its solution to standard output and changes none of them. A gap
 * holds the index of a signature, whose members and scopes are indices in turn, and the printers
 * follow these to names. The first two need only the layout; print_listing also needs the image
 * with the code already in it, because it disassembles the bytes there.
 */
#include "listing.h"

#include <cstdio>
#include <map>
#include <set>

#include "recomp/walk.h"

namespace game_image {

void print_layout(const Layout& layout, const Range& range) {
  const Run& run = *layout.run;
  for (const Gap& g : layout.gaps) {
    if (!range.holds(g.bank, g.start)) continue;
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
  // A segment prints when it overlaps the range at all, both ends inclusive: 8000-80FF shows for
  // the range 80F0-8200.
  for (const Segment& s : layout.segments)
    if (range.given && s.bank == range.bank && s.last >= range.lo && s.first <= range.hi)
      std::printf("seg %s %02X:%04X-%04X %s keys %d next %d falls %d (%s)\n", run.at(s.surface).name.c_str(), s.bank,
                  s.first, s.last, recomp::context_name(s.ctx), s.keys, s.next, s.falls, s.where.c_str());
}

void print_gap_bytes(const Layout& layout) {
  std::map<int, long> bytes;
  for (const Gap& g : layout.gaps) {
    if (g.end < 0) continue;
    // A surface can be a member under several contexts, and the set makes it count the gap once. A
    // gap shared by two surfaces still counts in full for both.
    std::set<int> seen;
    for (const Member& m : layout.signatures[size_t(g.signature)].members)
      if (seen.insert(m.surface).second) bytes[m.surface] += g.end - g.start;
  }
  for (auto [s, b] : bytes) std::printf("%s: %ld bytes in gaps\n", layout.run->at(s).name.c_str(), b);
}

void print_listing(const Layout& layout, const Catalog& catalog, const Solution& solution,
                   const std::vector<uint8_t>& image, const Range& range) {
  for (size_t gi = 0; gi < layout.gaps.size(); ++gi) {
    const Gap& g = layout.gaps[gi];
    if (!range.holds(g.bank, g.start)) continue;
    // The lowest set bit of the mask picks the context to decode in, so 0b0110 gives 1; the mask
    // must not be zero.
    const Context c = Context(__builtin_ctz(g.ctxs));
    uint32_t a = g.start;
    // Units run parallel to the gaps, and the lengths give the addresses: lengths 2 and 3 from
    // 8000 put the third instruction at 8005.
    for (int k : solution.units[gi]) {
      const int off = image_offset(g.bank, uint16_t(a));
      std::printf("%02X:%04X %-9s %-18s %s\n", g.bank, a, ctx_text(g.ctxs).c_str(),
                  recomp::disassemble(&image[size_t(off)], c, uint16_t(a)).c_str(), a == g.start ? g.first.why.c_str() : "");
      a += catalog.length(k, c);
    }
  }
}

}  // namespace game_image
