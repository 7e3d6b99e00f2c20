// The manifest's queries, the import of another surface's sites, and the entry points of the
// reader (manifest_parser.h).
#include "recomp/manifest.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "manifest_parser.h"
#include "recomp/hex.h"

namespace recomp {

const char* family_name(Family f) {
  switch (f) {
    case Family::Reentry: return "reentry";
    case Family::RomWide: return "rom_wide";
    case Family::Step: return "step";
  }
  // Reached only for a value outside the three cases; the switch has no default.
  return "?";
}

std::string where(const SourceLine& at) { return at.file + ":" + std::to_string(at.line); }

// Both ends of a copy are inside it, and where copies overlap the first in the manifest wins. The
// pointer aims into m.copies, so it is good only until that vector changes.
const Copy* manifest_copy(const Manifest& m, uint8_t bank, uint16_t address) {
  for (const Copy& c : m.copies)
    if (c.bank == bank && address >= c.lo && address <= c.hi) return &c;
  return nullptr;
}

const Block* manifest_shard(const Manifest& m, uint8_t bank, uint16_t address) {
  for (const Block& b : m.shards)
    if (b.bank == bank && address >= b.lo && address <= b.hi) return &b;
  return nullptr;
}

// A traced shard covers its addresses in every context. Elsewhere the context counts: a part
// covers the address only when bank, context and inclusive range match.
bool manifest_covers(const Manifest& m, uint8_t bank, uint16_t address, Context c) {
  const Block* shard = manifest_shard(m, bank, address);
  if (shard && shard->traced) return true;
  for (const Stretch& s : m.stretches)
    for (const Part& p : s.parts)
      if (s.bank == bank && p.ctx == c && address >= p.first && address <= p.last) return true;
  return false;
}

std::string site_where(const Manifest& m, const Site& s) {
  // An empty from marks the surface's own site, whose line is in this manifest.
  if (s.from.empty()) return where(m.at(s.line));
  return where(s.origin) + " via " + where(m.at(s.via_line));
}

std::string site_bytes_text(const Site& s) {
  std::string out;
  for (size_t i = 0; i < s.expect.size(); ++i) {
    if (i) out += ' ';
    out += s.expect_any >> i & 1 ? "??" : hex(s.expect[i], 2);
    if (i < s.expect_also.size())
      for (uint8_t b : s.expect_also[i]) out += prefixed_hex("|", b, 2);
  }
  return out;
}

// Reads up to expect.size() bytes, so the caller must supply that many. An empty expect matches
// everything.
bool site_bytes_match(const Site& s, const uint8_t* bytes) {
  for (size_t i = 0; i < s.expect.size(); ++i) {
    if (s.expect_any >> i & 1 || bytes[i] == s.expect[i]) continue;
    // expect_also may be shorter than expect; a byte past its end has no alternatives.
    if (i >= s.expect_also.size() ||
        std::find(s.expect_also[i].begin(), s.expect_also[i].end(), bytes[i]) == s.expect_also[i].end())
      return false;
  }
  return true;
}

int import_sites(const std::vector<Manifest*>& run, std::string* error) {
  // Only a surface's own lines are taken, so the result does not depend on the order of the run.
  std::map<std::string, const Manifest*> by_name;
  // These are copies taken before any import, so the push_back below cannot disturb the list being
  // walked, and imported sites are not passed on.
  std::map<std::string, std::vector<Site>> own;
  for (const Manifest* m : run) {
    by_name[m->name] = m;
    for (const Site& s : m->sites)
      if (s.from.empty()) own[m->name].push_back(s);
  }
  for (Manifest* m : run)
    for (const SitesFrom& f : m->sites_from) {
      auto found = by_name.find(f.name);
      if (found == by_name.end()) {
        *error = where(m->at(f.line)) + ": 'sites from' needs the manifest of surface " + f.name;
        return 0;
      }
      const Manifest& other = *found->second;
      for (const Site& s : own[f.name]) {
        // Sites outside the importing surface's shards are skipped without an error.
        if (!manifest_shard(*m, s.bank, s.address)) continue;
        const std::string key = addr_text(s.bank, s.address) + " " + context_name(s.ctx);
        // m->sites already holds earlier imports, so two 'sites from' lines that bring the same
        // bank, address and context clash too.
        for (const Site& mine : m->sites) {
          if (mine.bank != s.bank || mine.address != s.address || mine.ctx != s.ctx) continue;
          *error = site_where(*m, mine) + ": the site at " + key + " is also a site of surface " + f.name + " (" +
                   where(other.at(s.line)) + "), which 'sites from' at line " + std::to_string(f.line) + " takes";
          return 0;
        }
        Site copy = s;
        copy.from = f.name;
        // The line number means something only in the other manifest, so it is resolved here,
        // before line is pointed at the importing directive.
        copy.origin = other.at(s.line);
        copy.via_line = f.line;
        copy.line = f.line;
        if (!manifest_covers(*m, s.bank, s.address, s.ctx)) {
          *error = site_where(*m, copy) + ": the site at " + key + " lies in no stretch part of its context";
          return 0;
        }
        m->sites.push_back(copy);
      }
    }
  return 1;
}

int manifest_parse(const std::string& path, const std::string& text, Manifest* out, std::string* error) {
  *out = Manifest();
  out->path = path;
  error->clear();
  ManifestParser parser(path, out, error);
  return parser.run(text);
}

int manifest_load(const std::string& path, Manifest* out, std::string* error) {
  // Binary mode hands the parser the bytes as stored, without newline translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return 0;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return manifest_parse(path, text.str(), out, error);
}

}  // namespace recomp
