#include "trace_counts.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "recomp/opcodes.h"

namespace game_image {
namespace {

using recomp::kContexts;

// A page of the report: its keys and, by context, the keys and the first and last key.
struct Page {
  unsigned keys = 0;
  unsigned ctx_keys[kContexts] = {};
  unsigned first[kContexts] = {}, last[kContexts] = {};
  bool seen[kContexts] = {};
};

std::string page_key(const std::string& surface, unsigned bank, unsigned lo) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X:%04X", bank, lo);
  return surface + " " + text;
}

std::map<std::string, Page> read_pages(const std::string& report) {
  std::map<std::string, Page> pages;
  Page* page = nullptr;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    unsigned bank = 0, lo = 0, hi = 0, keys = 0;
    char surface[64] = "", ctx[8] = "";
    if (std::sscanf(line.c_str(), "# Page %x:%x of surface %63[^:]: %u keys", &bank, &lo, surface, &keys) == 4) {
      page = &pages[page_key(surface, bank, lo)];
      page->keys = keys;
      continue;
    }
    if (line.rfind("# ", 0) == 0) page = nullptr;
    if (!page || line.rfind("run ", 0) != 0) continue;
    const int read = std::sscanf(line.c_str(), "run %7s %x:%x-%x keys %u", ctx, &bank, &lo, &hi, &keys);
    if (read == 3) {  // a run of one key: no end address
      if (std::sscanf(line.c_str(), "run %7s %x:%x keys %u", ctx, &bank, &lo, &keys) != 4) continue;
      hi = lo;
    } else if (read != 5) {
      continue;
    }
    recomp::Context c;
    if (!recomp::context_parse(ctx, &c)) continue;
    const int i = int(c);
    page->ctx_keys[i] += keys;
    if (!page->seen[i] || lo < page->first[i]) page->first[i] = lo;
    if (!page->seen[i] || hi > page->last[i]) page->last[i] = hi;
    page->seen[i] = true;
  }
  return pages;
}

}  // namespace

std::vector<std::string> trace_count_mismatches(const std::string& report,
                                                const std::vector<const recomp::Manifest*>& manifests, int* checked) {
  const std::map<std::string, Page> pages = read_pages(report);
  std::vector<std::string> out;
  *checked = 0;
  auto compare = [&](const recomp::Manifest& m, int line, const std::string& what, unsigned stated, unsigned found,
                     bool address = false) {
    ++*checked;
    if (stated == found) return;
    char a[8], b[8];
    std::snprintf(a, sizeof a, address ? "%04X" : "%u", stated);
    std::snprintf(b, sizeof b, address ? "%04X" : "%u", found);
    out.push_back(m.path + ":" + std::to_string(line) + ": " + what + " " + a + ", the trace report " + b);
  };
  for (const recomp::Manifest* m : manifests) {
    bool all_traced = !m->shards.empty();
    unsigned total = 0, ctx_total[kContexts] = {};
    for (const recomp::Block& b : m->shards) {
      if (!b.traced) {
        all_traced = false;
        continue;
      }
      const std::string key = page_key(m->name, b.bank, b.lo);
      const auto found = pages.find(key);
      if (found == pages.end()) {
        out.push_back(m->path + ":" + std::to_string(b.line) + ": the trace report has no page " + key);
        all_traced = false;
        continue;
      }
      const Page& p = found->second;
      total += p.keys;
      if (b.keys.given()) compare(*m, b.keys.line, "keys", b.keys.value, p.keys);
      for (int c = 0; c < kContexts; ++c) {
        ctx_total[c] += p.ctx_keys[c];
        const char* name = recomp::context_name(recomp::Context(c));
        if (b.ctx_keys[c].given())
          compare(*m, b.ctx_keys[c].line, std::string("keys ") + name, b.ctx_keys[c].value, p.ctx_keys[c]);
        if (b.spans[c].line) {
          compare(*m, b.spans[c].line, std::string("span ") + name + " starts at", b.spans[c].lo, p.first[c], true);
          compare(*m, b.spans[c].line, std::string("span ") + name + " ends at", b.spans[c].hi, p.last[c], true);
        }
      }
    }
    if (!all_traced) continue;
    if (m->keys.given()) compare(*m, m->keys.line, "keys", m->keys.value, total);
    for (int c = 0; c < kContexts; ++c)
      if (m->ctx_keys[c].given())
        compare(*m, m->ctx_keys[c].line, std::string("keys ") + recomp::context_name(recomp::Context(c)),
                m->ctx_keys[c].value, ctx_total[c]);
  }
  return out;
}

}  // namespace game_image
