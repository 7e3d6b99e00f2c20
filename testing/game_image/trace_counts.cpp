/*
 * Takes the counts that manifests state from a trace report again and notes where the two differ.
 * read_pages() turns the report text into a map of pages with their runs, once for all manifests.
 * A Checker then goes through one manifest's traced shards, finds each one's page by surface and
 * address, and compares the shard's counts while it adds up the surface's totals. The totals are
 * compared last, and only if every shard had a page. All checkers add to the same TraceCountCheck.
 */
#include "trace_counts.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "recomp/opcodes.h"

namespace game_image {
namespace {

using recomp::kContexts;

// A run of the report: keys laid end to end, from the key at `first` to the one at `last`.
struct Run {
  int ctx;
  unsigned first, last, keys;
};

// `keys` is the number in the page's heading, not the sum of its runs, so the two are checked
// apart from each other.
struct Page {
  unsigned keys = 0;
  std::vector<Run> runs;
};

// The surface name is part of the key because different surfaces may have a page at the same
// address. The numbers are formatted anew, so both sides give the same text whatever the report's
// case or padding.
std::string page_key(const std::string& surface, unsigned bank, unsigned lo) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X:%04X", bank, lo);
  return surface + " " + text;
}

// Reads line by line with `page` as the state: a page heading sets it, another heading clears it,
// and run lines are added to it. Lines of other kinds are passed over.
std::map<std::string, Page> read_pages(const std::string& report) {
  std::map<std::string, Page> pages;
  Page* page = nullptr;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    unsigned bank = 0, lo = 0, hi = 0, keys = 0;
    char surface[64] = "", ctx[8] = "";
    // The surface name ends at the colon; the 63 leaves room for the terminator in surface[64].
    if (std::sscanf(line.c_str(), "# Page %x:%x of surface %63[^:]: %u keys", &bank, &lo, surface, &keys) == 4) {
      page = &pages[page_key(surface, bank, lo)];
      page->keys = keys;
      continue;
    }
    // Without this, the runs listed under a later section, such as the routines, would be added to
    // the last page.
    if (line.rfind("# ", 0) == 0) page = nullptr;
    if (!page || line.rfind("run ", 0) != 0) continue;
    // For "05:D000 keys 1" this stops at the missing '-' with 3 values read, which tells a run of
    // one key from a full one with 5.
    const int read = std::sscanf(line.c_str(), "run %7s %x:%x-%x keys %u", ctx, &bank, &lo, &hi, &keys);
    if (read == 3) {  // a run of one key: no end address
      if (std::sscanf(line.c_str(), "run %7s %x:%x keys %u", ctx, &bank, &lo, &keys) != 4) continue;
      hi = lo;
    } else if (read != 5) {
      continue;
    }
    recomp::Context c;
    if (recomp::context_parse(ctx, &c)) page->runs.push_back({int(c), lo, hi, keys});
  }
  return pages;
}

std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// Compares the stated counts of one manifest with the report's pages.
class Checker {
 public:
  Checker(const recomp::Manifest& m, const std::map<std::string, Page>& pages, TraceCountCheck* out)
      : m_(m), pages_(pages), out_(out) {}

  void run() {
    // A surface without shards has nothing to add up, so its totals are not compared.
    bool all_traced = !m_.shards.empty();
    unsigned total = 0, ctx_total[kContexts] = {};
    for (const recomp::Block& b : m_.shards) {
      if (!b.traced) {
        all_traced = false;
        continue;
      }
      const std::string key = page_key(m_.name, b.bank, b.lo);
      const auto found = pages_.find(key);
      if (found == pages_.end()) {
        // A missing page gives a mismatch but adds nothing to `checked`, since no count was
        // compared.
        wrong(b.line, "the trace report has no page " + key);
        all_traced = false;
        continue;
      }
      const Page& p = found->second;
      total += p.keys;
      for (const Run& r : p.runs) ctx_total[r.ctx] += r.keys;
      shard(b, p);
    }
    // One untraced or missing shard makes the sums too small to hold against the surface's totals.
    if (!all_traced) return;
    if (m_.keys.given()) compare(m_.keys.line, "keys", m_.keys.value, total);
    for (int c = 0; c < kContexts; ++c)
      if (m_.ctx_keys[c].given())
        compare(m_.ctx_keys[c].line, std::string("keys ") + name(c), m_.ctx_keys[c].value, ctx_total[c]);
  }

 private:
  static const char* name(int c) { return recomp::context_name(recomp::Context(c)); }

  void wrong(int line, const std::string& what) {
    out_->mismatches.push_back(m_.path + ":" + std::to_string(line) + ": " + what);
  }
  // Counts each comparison, equal or not. `address` changes only how the two values are printed:
  // hex for a span's ends, decimal for keys.
  void compare(int line, const std::string& what, unsigned stated, unsigned found, bool address = false) {
    ++out_->checked;
    if (stated == found) return;
    const auto text = [&](unsigned v) { return address ? hex4(v) : std::to_string(v); };
    wrong(line, what + " " + text(stated) + ", the trace report " + text(found));
  }

  void shard(const recomp::Block& b, const Page& p) {
    if (b.keys.given()) compare(b.keys.line, "keys", b.keys.value, p.keys);
    for (int c = 0; c < kContexts; ++c) {
      unsigned keys = 0, first = 0, last = 0;
      bool seen = false;
      // Gathers the context's keys and its outer bounds, in whatever order the runs come:
      // 8000-8004 with 3 keys and 8008-800A with 2 give 5 keys from 8000 to 800A.
      for (const Run& r : p.runs) {
        if (r.ctx != c) continue;
        keys += r.keys;
        if (!seen || r.first < first) first = r.first;
        if (!seen || r.last > last) last = r.last;
        seen = true;
      }
      if (b.ctx_keys[c].given()) compare(b.ctx_keys[c].line, std::string("keys ") + name(c), b.ctx_keys[c].value, keys);
      // A line of 0 means that the manifest states no span. If one is stated but the context has
      // no run, it is compared with 0000 at both ends.
      if (b.spans[c].line) {
        compare(b.spans[c].line, std::string("span ") + name(c) + " starts at", b.spans[c].lo, first, true);
        compare(b.spans[c].line, std::string("span ") + name(c) + " ends at", b.spans[c].hi, last, true);
      }
    }
    for (const recomp::KeyRange& k : b.ranges)
      if (k.keys.given()) range(k, p);
    for (const recomp::NoKeys& n : b.nones) {
      // Counted here because a key-free stretch has no number to pass to compare().
      ++out_->checked;
      for (const Run& r : p.runs)
        if ((r.first >= n.lo && r.first <= n.hi) || (r.last >= n.lo && r.last <= n.hi)) {
          wrong(n.line, "no key in " + hex4(n.lo) + "-" + hex4(n.hi) + ", the trace report a run " + hex4(r.first) +
                            "-" + hex4(r.last));
          // One mismatch stands for the stretch, however many runs touch it.
          break;
        }
    }
  }

  // A range's keys, when every run of its context lies wholly inside it or wholly outside.
  void range(const recomp::KeyRange& k, const Page& p) {
    unsigned keys = 0;
    for (const Run& r : p.runs) {
      if (r.ctx != int(k.ctx) || r.last < k.lo || r.first > k.hi) continue;
      // The report gives a run's keys only as a whole, so the part inside the range is unknown.
      // With range 8000-8004, the run 8003-800A leaves the range uncompared, and the return drops
      // the keys added so far.
      if (r.first < k.lo || r.last > k.hi) {
        ++out_->crossed;
        return;
      }
      keys += r.keys;
    }
    compare(k.line, std::string("range ") + name(int(k.ctx)) + " keys", k.keys.value, keys);
  }

  // Both references are borrowed, so the manifest and the page map must outlive the Checker.
  const recomp::Manifest& m_;
  const std::map<std::string, Page>& pages_;
  TraceCountCheck* out_;
};

}  // namespace

TraceCountCheck trace_count_check(const std::string& report, const std::vector<const recomp::Manifest*>& manifests) {
  const std::map<std::string, Page> pages = read_pages(report);
  TraceCountCheck out;
  for (const recomp::Manifest* m : manifests) Checker(*m, pages, &out).run();
  return out;
}

}  // namespace game_image
