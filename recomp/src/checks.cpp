// The checks across surfaces: 'same surface' key sets, 'shares' cases and 'outside' counts.
#include "recomp/walk.h"

#include <algorithm>
#include <cassert>
#include <set>
#include <string>

#include "recomp/emit.h"
#include "recomp/hex.h"
#include "walk_internal.h"

namespace recomp {

namespace {

// The keys of a surface in a range, by address and then context.
std::vector<const Case*> keys_in(const SurfaceCases& sc, uint8_t bank, uint16_t lo, uint16_t hi) {
  std::vector<const Case*> out;
  for (const Case& k : sc.cases)
    if (k.bank == bank && k.address >= lo && k.address <= hi) out.push_back(&k);
  // The cases arrive in ascending key order, but here the address comes first, so that check_same
  // can walk two lists side by side and stop at the lowest address where they part. The bank needs
  // no comparison, because the filter above lets one bank through.
  std::sort(out.begin(), out.end(), [](const Case* a, const Case* b) {
    return a->address != b->address ? a->address < b->address : a->ctx < b->ctx;
  });
  return out;
}

// Both surfaces hold exactly the same keys in the range of a 'same surface' line of `a`.
int check_same(const SurfaceCases& a, const SameSurface& same, const std::vector<SurfaceCases>& all,
               std::string* error) {
  const Manifest& m = *a.manifest;
  const SurfaceCases* b = nullptr;
  for (const SurfaceCases& other : all)
    if (other.manifest->name == same.name) b = &other;
  const std::string line = where(m.at(same.line));
  if (!b) {
    *error = "surface " + m.name + ": 'same surface' needs the manifest of surface " + same.name + " (" + line + ")";
    return 0;
  }
  const std::vector<const Case*> mine = keys_in(a, same.bank, same.lo, same.hi);
  const std::vector<const Case*> theirs = keys_in(*b, same.bank, same.lo, same.hi);
  size_t i = 0, j = 0;
  // A merge of two sorted lists that runs until both are used up, so a key left over at the end of
  // either is found as well. With 8000 and 8005 here against 8000, 8003 and 8005 there, all in one
  // context, the first pair matches, then 8005 meets 8003, and 8003 is reported as a key of the
  // other surface.
  while (i < mine.size() || j < theirs.size()) {
    const Case* x = i < mine.size() ? mine[i] : nullptr;
    const Case* y = j < theirs.size() ? theirs[j] : nullptr;
    if (x && y && x->key == y->key) {
      ++i;
      ++j;
      continue;
    }
    // The lower of the two is the first key that only one surface holds.
    const bool only_mine = x && (!y || x->address < y->address || (x->address == y->address && x->ctx < y->ctx));
    // The loop condition guarantees one of the two pointers. Without y the key is x's, and without
    // x only_mine is false, so a null pointer is not read.
    const Case& k = only_mine ? *x : *y;
    const Manifest& holder = only_mine ? m : *b->manifest;
    *error = "surface " + m.name + ": " + addr_text(k.bank, k.address) + " " + context_name(k.ctx) + ": a key of " +
             holder.name + " (" + where(holder.at(k.line)) + ") but not of " + (only_mine ? same.name : m.name) +
             "; 'same surface " + same.name + " " + addr_text(same.bank, same.lo) + "-" + hex(same.hi, 4) + "' (" +
             line + ")";
    return 0;
  }
  return 1;
}

// The bytes a case compares in work RAM, "??" for a run-time operand's; "none" without a check.
std::string compared_text(const Case& c, const Manifest& m) {
  if (m.check_text.empty()) return "none";
  const bool run_time = c.site && c.site->kind == SiteKind::Operand;
  std::string out;
  for (int i = 0; i < c.length; ++i) {
    if (i) out += ' ';
    out += run_time && i ? std::string("??") : hex(c.bytes[i], 2);
  }
  return out;
}

// A handler or a predicate takes part by its name. The address a skip leads to and the targets of
// an indirect site are not in the text, so two sites that differ there compare equal here.
std::string site_text(const Case& c) {
  if (!c.site) return "none";
  switch (c.site->kind) {
    case SiteKind::Handler: return "handler " + c.site->handler;
    case SiteKind::HighFirst: return "high-first";
    case SiteKind::Indirect: return "indirect";
    case SiteKind::Skip: return "skip if " + c.site->predicate;
    case SiteKind::Operand: return "operand";
  }
  return "none";
}

// The first line at which two translations differ, as "N: `mine` against `theirs`".
std::string first_difference(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  for (int n = 1;; ++n) {
    const size_t ei = std::min(a.find('\n', i), a.size()), ej = std::min(b.find('\n', j), b.size());
    std::string la = a.substr(i, ei - i), lb = b.substr(j, ej - j);
    // The two end tests keep i and j inside the texts: after a last line, ei + 1 would lie past
    // the end and substr would throw.
    if (la != lb || ei == a.size() || ej == b.size()) {
      auto trim = [](std::string t) { return t.erase(0, std::min(t.find_first_not_of(' '), t.size())); };
      return "line " + std::to_string(n) + ": `" + trim(la) + "` against `" + trim(lb) + "`";
    }
    i = ei + 1;
    j = ej + 1;
  }
}

// The surface that a 'shares' line names holds exactly the keys of `a` (within the line's ranges),
// each with the same case.
int check_shares(const SurfaceCases& a, const Shares& shares, const std::vector<SurfaceCases>& all, std::string* error) {
  const Manifest& m = *a.manifest;
  const SurfaceCases* b = nullptr;
  for (const SurfaceCases& other : all)
    if (other.manifest->name == shares.name) b = &other;
  std::string line = "'shares " + shares.name;
  for (const BankRange& r : shares.ranges) {
    line += ' ';
    line += addr_text(r.bank, r.lo) + prefixed_hex("-", r.hi, 4);
  }
  line += "' (" + where(m.at(shares.line)) + ")";
  if (!b) {
    *error = "surface " + m.name + ": 'shares' needs the manifest of surface " + shares.name + " (" +
             where(m.at(shares.line)) + ")";
    return 0;
  }
  const Manifest& om = *b->manifest;
  auto in_ranges = [&](const Case& k) {
    if (shares.ranges.empty()) return true;
    for (const BankRange& r : shares.ranges)
      if (k.bank == r.bank && k.address >= r.lo && k.address <= r.hi) return true;
    return false;
  };
  // Both key lists in address order, then context, as they are compared.
  auto order = [](const Case* x, const Case* y) {
    // This order serves twice: it sorts both lists, and in the merge below two cases of which
    // neither precedes the other have the same bank, address and context.
    return x->bank != y->bank ? x->bank < y->bank : x->address != y->address ? x->address < y->address : x->ctx < y->ctx;
  };
  std::vector<const Case*> mine, theirs;
  // The keys of this surface go in unfiltered, so that one outside the ranges can be refused. The
  // other surface may hold more than it shares, so its list is cut to the ranges.
  for (const Case& k : a.cases) mine.push_back(&k);
  for (const Case& k : b->cases)
    if (in_ranges(k)) theirs.push_back(&k);
  std::sort(mine.begin(), mine.end(), order);
  std::sort(theirs.begin(), theirs.end(), order);
  auto at = [&](const Case& k) {
    return "surface " + m.name + ": " + addr_text(k.bank, k.address) + " " + context_name(k.ctx) + ": ";
  };
  size_t i = 0, j = 0;
  while (i < mine.size() || j < theirs.size()) {
    const Case* x = i < mine.size() ? mine[i] : nullptr;
    const Case* y = j < theirs.size() ? theirs[j] : nullptr;
    // This test has to come first. The other list holds nothing outside the ranges, so the next
    // test would report such a key as not held by the other surface even where it is.
    if (x && !in_ranges(*x)) {
      *error = at(*x) + "a key of " + m.name + " (" + where(m.at(x->line)) + ") outside the ranges of " + line;
      return 0;
    }
    if (!y || (x && order(x, y))) {
      *error = at(*x) + "a key of " + m.name + " (" + where(m.at(x->line)) + ") but not of " + om.name + "; " + line;
      return 0;
    }
    if (!x || order(y, x)) {
      *error = at(*y) + "a key of " + om.name + " (" + where(om.at(y->line)) + ") but not of " + m.name + "; " + line;
      return 0;
    }
    ++i;
    ++j;
    const std::string lines = where(m.at(x->line)) + ", " + where(om.at(y->line));
    auto differs = [&](const std::string& what, const std::string& here, const std::string& there) {
      *error = at(*x) + "the case differs from the one of " + om.name + " in " + what + ": " + here + " against " +
               there + " (" + lines + "); " + line;
      return 0;
    };
    if (compared_text(*x, m) != compared_text(*y, om))
      return differs("its compared bytes", compared_text(*x, m), compared_text(*y, om));
    if (site_text(*x) != site_text(*y)) return differs("its special site", site_text(*x), site_text(*y));
    const std::string tx = translate_case(*x, m), ty = translate_case(*y, om);
    if (tx != ty) {
      *error = at(*x) + "the case differs from the one of " + om.name + " in its translation, " +
               first_difference(tx, ty) + " (" + lines + "); " + line;
      return 0;
    }
  }
  return 1;
}

}  // namespace

// Takes the surfaces in the order given and, for each, its 'same surface' lines, then 'shares',
// then 'outside'. The first line that does not hold ends the check with 0 and one message in
// error.
int check_surfaces(const std::vector<SurfaceCases>& all, std::string* error) {
  assert(error);
  assert(std::all_of(all.begin(), all.end(),
                     [](const SurfaceCases& sc) { return sc.manifest && keys_ascend(sc.cases); }));
  for (size_t i = 0; i < all.size(); ++i) {
    const Manifest& m = *all[i].manifest;
    for (const SameSurface& same : m.same)
      if (!check_same(all[i], same, all, error)) return 0;
    for (const Shares& shares : m.shares)
      if (!check_shares(all[i], shares, all, error)) return 0;
    for (const Outside& o : m.outside) {
      // This becomes the union of the keys of the matching surfaces, since a family name can fit
      // several. The surface under check is not left out of the search, so its own keys count as
      // held if it belongs to that family.
      std::set<uint32_t> held;
      bool found = false;
      for (const SurfaceCases& other : all) {
        const Manifest& om = *other.manifest;
        if (o.is_family ? family_name(om.family) != o.name : om.name != o.name) continue;
        found = true;
        for (const Case& k : other.cases) held.insert(k.key);
      }
      if (!found) {
        *error = "surface " + m.name + ": 'outside' needs the manifest of " + (o.is_family ? "family " : "surface ") +
                 o.name + " (" + where(m.at(o.line)) + ")";
        return 0;
      }
      uint32_t count = 0;
      // With 10 keys of which 3 are held the count is 7, and the manifest must state exactly 7: a
      // number too high is refused like one too low.
      for (const Case& k : all[i].cases) count += held.count(k.key) ? 0 : 1;
      if (count != o.keys) {
        *error = "surface " + m.name + ": " + std::to_string(count) + " keys lie outside " + o.name +
                 ", the manifest says " + std::to_string(o.keys) + " (" + where(m.at(o.line)) + ")";
        return 0;
      }
    }
  }
  return 1;
}

}  // namespace recomp
