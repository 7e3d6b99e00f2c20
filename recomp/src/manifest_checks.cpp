// The load-time checks: the manifest's own totals, ranges and lines agree with one another.
#include "manifest_parser.h"

#include <algorithm>

#include "recomp/hex.h"

namespace recomp {

// Load-time checks: the manifest's own totals and ranges agree.
int ManifestParser::finish(int last_line) {
  if (m_->name.empty()) return fail(last_line ? last_line : 1, "no 'surface' directive");
  if (!m_->family_line) return fail(1, "no 'family' directive");
  if (m_->default_text.empty()) return fail(1, "no 'default' failure text");
  if (m_->family == Family::Step) {
    if (m_->step_name.empty()) return fail(m_->family_line, "family step needs 'step NAME'");
    if (!m_->shards.empty()) return fail(m_->shards[0].line, "a step surface has no shards");
    if (!m_->sites_from.empty())
      return fail(m_->sites_from[0].line, "'sites from' takes the sites in the surface's shards; a step surface has none");
  } else {
    if (!m_->step_name.empty() || !m_->membership_name.empty())
      return fail(m_->family_line, "'step' and 'membership' belong to family step");
    if (m_->family == Family::RomWide && !m_->membership_name.empty())
      return fail(m_->family_line, "ROM-wide shards have no membership tests");
  }
  // The helpers stop at the first failure, so their order decides which error is shown when
  // several apply. Coverage comes last, after the shards and parts it rests on have been checked.
  if (!trace_lines()) return 0;
  if (!work_ram_lines()) return 0;
  if (!context_sum(m_->keys, m_->ctx_keys, "surface")) return 0;
  for (const Block& b : m_->shards)
    if (!context_sum(b.keys, b.ctx_keys, "shard")) return 0;
  if (!shard_ranges()) return 0;
  for (const Block& b : m_->windows)
    if (!context_sum(b.keys, b.ctx_keys, "window")) return 0;
  if (!shard_sums()) return 0;
  if (!stretch_checks()) return 0;
  if (!stretch_sums()) return 0;
  if (!shard_parts()) return 0;
  // A stated count without any 'dual' line is accepted as a bare total. Once one address is
  // listed, the list must be complete: duals 3 with two lines fails.
  if (m_->duals.given() && !m_->dual_list.empty() && m_->dual_list.size() != m_->duals.value)
    return fail(m_->duals.line, "duals " + std::to_string(m_->duals.value) + " but " +
                                    std::to_string(m_->dual_list.size()) + " 'dual' lines");
  if (!group_sums()) return 0;
  if (!occurs_sums()) return 0;
  if (!cycle_sums()) return 0;
  // import_sites makes the same test for the sites it adds.
  for (const Site& s : m_->sites)
    if (!covered(s.bank, s.address, s.ctx))
      return fail(s.line, "the site lies in no stretch part of its context");
  for (const Expect& e : m_->expects)
    if (!covered(e.bank, e.address, e.ctx))
      return fail(e.line, "the expected instruction lies in no stretch part of its context");
  for (const Stretch& s : m_->stretches) {
    if (!s.runs_on) continue;
    bool any = false;
    // The line gives no context for the address it runs on to, so a part of any context will do.
    for (int c = 0; c < kContexts; ++c) any = any || covered(s.on_bank, s.on_address, Context(c));
    if (!any) return fail(s.line, "the stretch runs on to an address that lies in no stretch part");
  }
  for (const Dual& d : m_->dual_list)
    for (Context c : d.contexts)
      if (!covered(d.bank, d.address, c))
        return fail(d.line, std::string("the dual address lies in no stretch part of context ") + context_name(c));
  return 1;
}

// 'check bytes' needs every key in work RAM; every stretch in work RAM lies in the copies.
int ManifestParser::work_ram_lines() {
  // A nonzero check_line means the directive was given. Shards and stretches are both tested,
  // since a step surface has only stretches.
  if (m_->check_line) {
    const std::string why = "'check bytes' (line " + std::to_string(m_->check_line) +
                            ") compares work RAM, but this lies in bank $";
    for (const Block& b : m_->shards)
      if (!wram_bank(b.bank)) return fail(b.line, why + hex(b.bank, 2));
    for (const Stretch& s : m_->stretches)
      if (!wram_bank(s.bank)) return fail(s.line, why + hex(s.bank, 2));
  }
  for (const Stretch& s : m_->stretches) {
    if (!wram_bank(s.bank)) continue;
    // Each address is looked up by itself, so several copies may cover a stretch between them. The
    // counter is 32 bits wide because a 16-bit one would wrap at FFFF and never pass a stretch
    // that ends there.
    for (uint32_t a = s.first; a <= s.last; ++a)
      if (!manifest_copy(*m_, s.bank, uint16_t(a)))
        return fail(s.line, "no copy covers " + addr_text(s.bank, uint16_t(a)) +
                                ": work-RAM code comes from the image through a 'copy' line");
  }
  return 1;
}

// Entries, calls and traced shards belong to family reentry and lie in the surface's shards; a
// call line in work RAM names the target of the calls.
int ManifestParser::trace_lines() {
  if (m_->family != Family::Reentry) {
    if (!m_->entries.empty()) return fail(m_->entries[0].line, "'entry' belongs to family reentry");
    if (!m_->calls.empty()) return fail(m_->calls[0].line, "'call' belongs to family reentry");
    if (!m_->states.empty()) return fail(m_->states[0].line, "'state' belongs to family reentry");
    for (const Block& b : m_->shards)
      if (b.traced) return fail(b.line, "'traced' belongs to family reentry");
  }
  // An entry must lie in a shard, but it need not lie in a stretch part.
  for (const Entry& e : m_->entries)
    if (!manifest_shard(*m_, e.bank, e.address)) return fail(e.line, "the entry lies in no shard of the surface");
  for (CallOut& c : m_->calls) {
    // This check also writes to the manifest: target is settled here. A call in bank 7E or 7F is
    // the called address and may lie outside the shards; in another bank it must lie in one.
    c.target = c.bank == 0x7E || c.bank == 0x7F;
    if (!c.target && !manifest_shard(*m_, c.bank, c.address))
      return fail(c.line, "the call lies in no shard of the surface");
  }
  return 1;
}

// A shard's ranges against its counts: the ranges of a context that all state their keys add up
// to the shard's count of that context; a 'none' range holds no range's end.
int ManifestParser::shard_ranges() {
  for (const Block& b : m_->shards) {
    // Once a shard lists the count of one context, a context it leaves out counts as having no
    // keys. A range in such a context is therefore a contradiction, while a shard that lists none
    // leaves the question open.
    bool listed = false;
    for (int c = 0; c < kContexts; ++c) listed = listed || b.ctx_keys[c].given();
    for (int c = 0; c < kContexts; ++c) {
      bool any = false, all = true;
      uint32_t sum = 0;
      int first_line = 0;
      for (const KeyRange& r : b.ranges) {
        if (int(r.ctx) != c) continue;
        if (!any) first_line = r.line;
        any = true;
        all = all && r.keys.given();
        sum += r.keys.value;
      }
      const std::string ctx = context_name(Context(c));
      if (any && listed && !b.ctx_keys[c].given())
        return fail(first_line, "the " + ctx + " range lies in a shard that lists no " + ctx + " keys");
      // The sum is compared only when every range of the context states its keys. Ranges of 3 and
      // 4 need a stated count of 7, but a third range without a count switches the comparison off.
      if (any && all && b.ctx_keys[c].given() && sum != b.ctx_keys[c].value)
        return fail(b.ctx_keys[c].line, "shard keys " + ctx + " " + std::to_string(b.ctx_keys[c].value) +
                                            " but its " + ctx + " ranges add up to " + std::to_string(sum));
    }
    for (const NoKeys& n : b.nones)
      for (const KeyRange& r : b.ranges)
        if ((r.lo >= n.lo && r.lo <= n.hi) || (r.hi >= n.lo && r.hi <= n.hi))
          return fail(n.line, "the 'none' range holds an end of the range at line " + std::to_string(r.line));
  }
  return 1;
}

// Shared by surface, shard, window and group. Nothing is compared without a total or without any
// context count. If at least one context is listed, the list is taken as complete: a total of 10
// with a single context of 6 fails.
int ManifestParser::context_sum(const Stated& total, const Stated* per, const char* what) {
  if (!total.given()) return 1;
  uint32_t sum = 0;
  bool any = false;
  for (int c = 0; c < kContexts; ++c)
    if (per[c].given()) {
      sum += per[c].value;
      any = true;
    }
  if (any && sum != total.value)
    return fail(total.line, std::string(what) + " keys " + std::to_string(total.value) +
                                " but its contexts add up to " + std::to_string(sum));
  return 1;
}

// Each window of a group exists once, the group's windows do not overlap, and their counts add
// up to the group's (a window that lists some contexts holds none of the others).
int ManifestParser::group_sums() {
  // The windows are checked first, because the loop below starts from the groups and would pass
  // over a window whose group has no line. Windows without a group take no part.
  for (const Block& w : m_->windows) {
    if (w.group.empty()) continue;
    bool known = false;
    for (const Block& g : m_->groups) known = known || g.group == w.group;
    if (!known) return fail(w.line, "the window counts towards the unknown group '" + w.group + "'");
  }
  for (const Block& g : m_->groups) {
    if (!context_sum(g.keys, g.ctx_keys, "group")) return 0;
    std::vector<const Block*> members;
    for (const Block& w : m_->windows)
      if (w.group == g.group) {
        // Overlapping windows in one group would count the shared keys twice. Windows of different
        // groups are not compared.
        for (const Block* other : members)
          if (other->bank == w.bank && w.lo <= other->hi && other->lo <= w.hi)
            return fail(w.line, "the window overlaps the one at line " + std::to_string(other->line) +
                                    " in group '" + g.group + "'");
        members.push_back(&w);
      }
    if (members.empty()) return fail(g.line, "group '" + g.group + "' has no windows");
    // Two separate conditions: all allows the comparison of whole counts, listed that of the
    // counts per context. One may hold without the other.
    bool all = true, listed = true;
    uint32_t sum = 0, per[kContexts] = {};
    for (const Block* w : members) {
      all = all && w->keys.given();
      sum += w->keys.value;
      bool any = false;
      for (int c = 0; c < kContexts; ++c) {
        any = any || w->ctx_keys[c].given();
        // Counts are added even where the window did not state them, so an unstated count has to
        // carry the value 0.
        per[c] += w->ctx_keys[c].value;
      }
      // A window that lists no context at all leaves its split unknown, so the group's context
      // counts cannot be checked. Listing one is enough, since the others then count as zero.
      listed = listed && any;
    }
    if (all && g.keys.given() && sum != g.keys.value)
      return fail(g.keys.line, "group '" + g.group + "' keys " + std::to_string(g.keys.value) +
                                   " but its windows add up to " + std::to_string(sum));
    if (!listed) continue;
    for (int c = 0; c < kContexts; ++c)
      if (g.ctx_keys[c].given() && per[c] != g.ctx_keys[c].value)
        return fail(g.ctx_keys[c].line, "group '" + g.group + "' keys " + context_name(Context(c)) + " " +
                                            std::to_string(g.ctx_keys[c].value) + " but its windows add up to " +
                                            std::to_string(per[c]));
  }
  return 1;
}

int ManifestParser::shard_sums() {
  // Without shards the sum would be 0 and would contradict any stated surface total.
  if (m_->shards.empty()) return 1;
  bool all = true;
  uint32_t sum = 0;
  for (const Block& b : m_->shards) {
    all = all && b.keys.given();
    sum += b.keys.value;
  }
  // One shard without a count makes the sum incomplete, so the total then goes unchecked.
  if (all && m_->keys.given() && sum != m_->keys.value)
    return fail(m_->keys.line, "surface keys " + std::to_string(m_->keys.value) + " but its shards add up to " +
                                   std::to_string(sum));
  // A shard that lists some of its contexts holds none of the others.
  bool listed = true;
  for (const Block& b : m_->shards) {
    bool any = false;
    for (int k = 0; k < kContexts; ++k) any = any || b.ctx_keys[k].given();
    listed = listed && any;
  }
  // A single shard without context counts ends the check for all contexts.
  if (!listed) return 1;
  for (int c = 0; c < kContexts; ++c) {
    if (!m_->ctx_keys[c].given()) continue;
    uint32_t sum_c = 0;
    // Shards that leave this context out add their unstated value, which must be 0.
    for (const Block& b : m_->shards) sum_c += b.ctx_keys[c].value;
    if (sum_c != m_->ctx_keys[c].value)
      return fail(m_->ctx_keys[c].line, std::string("surface keys ") + context_name(Context(c)) + " " +
                                            std::to_string(m_->ctx_keys[c].value) + " but its shards add up to " +
                                            std::to_string(sum_c));
  }
  return 1;
}

int ManifestParser::stretch_checks() {
  for (Stretch& s : m_->stretches) {
    // This has to come before front() and back(), which are undefined on an empty vector.
    if (s.parts.empty()) return fail(s.line, "a stretch needs at least one indented part");
    if (s.parts.front().first != s.first || s.parts.back().last != s.last)
      return fail(s.line, "the stretch's range does not match its first and last part");
    // Parts are compared with their neighbour only, which is enough in sorted order. Gaps are
    // allowed: after 8000-800F a part may start at 8010 or 8040, but not at 800F.
    for (size_t i = 1; i < s.parts.size(); ++i)
      if (s.parts[i].first <= s.parts[i - 1].last)
        return fail(s.parts[i].line, "parts of a stretch are in address order and do not overlap");
    bool all = true;
    uint32_t sum = 0;
    for (const Part& p : s.parts) {
      all = all && p.keys.given();
      sum += p.keys.value;
      // Both lookups must succeed before the next test follows their pointers. A step surface has
      // no shards, so it skips both tests.
      if (m_->family != Family::Step &&
          (!shard_of(s.bank, p.first) || !shard_of(s.bank, p.last)))
        return fail(p.line, "the part lies outside the surface's shards");
      // A traced shard's keys are added separately in stretch_sums, so a part there would be
      // counted twice.
      if (m_->family != Family::Step && (shard_of(s.bank, p.first)->traced || shard_of(s.bank, p.last)->traced))
        return fail(p.line, "the part lies in a traced shard, whose keys come from the trace");
    }
    // A single part is left out because its count may stand on the stretch line alone; the other
    // checks then read the stretch's count.
    if (s.parts.size() > 1 && all && s.keys.given() && sum != s.keys.value)
      return fail(s.line, "stretch keys " + std::to_string(s.keys.value) + " but its parts add up to " +
                              std::to_string(sum));
  }
  // Parts of one context never overlap.
  std::vector<const Part*> parts;
  // Kept in step with parts, since a Part does not know its bank. Both vectors must be pushed
  // together, or the comparison pairs a part with the wrong bank.
  std::vector<uint8_t> banks;
  for (const Stretch& s : m_->stretches)
    for (const Part& p : s.parts) {
      // Each part is compared with all earlier ones across the stretches, so the same addresses
      // may appear in two contexts but not twice in one. The stored pointers hold because no
      // stretch is added here.
      for (size_t i = 0; i < parts.size(); ++i)
        if (banks[i] == s.bank && parts[i]->ctx == p.ctx && p.first <= parts[i]->last && parts[i]->first <= p.last)
          return fail(p.line, std::string(context_name(p.ctx)) + " range overlaps the one at line " +
                                  std::to_string(parts[i]->line));
      parts.push_back(&p);
      banks.push_back(s.bank);
    }
  return 1;
}

// A shard's context counts and spans against the stretch parts inside it: the span runs from
// the first part's start to the last part's end, and the part counts, when all are stated, add
// up to the shard's. A part that crosses the shard's edge leaves that context unchecked.
int ManifestParser::shard_parts() {
  for (const Block& b : m_->shards) {
    // stretch_checks has refused parts that start or end in a traced shard, so there is nothing to
    // add up.
    if (b.traced) continue;
    bool listed = false;
    for (int c = 0; c < kContexts; ++c) listed = listed || b.ctx_keys[c].given();
    for (int c = 0; c < kContexts; ++c) {
      bool crossing = false, all = true, any = false;
      uint32_t sum = 0;
      // The bounds start inverted, so the first part found replaces both.
      uint16_t lo = 0xFFFF, hi = 0;
      int first_line = 0;
      for (const Stretch& s : m_->stretches)
        for (const Part& p : s.parts) {
          // Keeps the parts of this bank and context that touch the shard, even those that only
          // reach into it.
          if (s.bank != b.bank || int(p.ctx) != c || p.last < b.lo || p.first > b.hi) continue;
          if (p.first < b.lo || p.last > b.hi) crossing = true;
          // A lone part takes its count from the stretch line, where it may be the only one
          // stated.
          const Stated& k = s.parts.size() == 1 ? s.keys : p.keys;
          all = all && k.given();
          sum += k.value;
          if (!any) first_line = p.line;
          any = true;
          lo = std::min(lo, p.first);
          hi = std::max(hi, p.last);
        }
      const std::string ctx = context_name(Context(c));
      // This comes before the crossing test: a part that only reaches into the shard still
      // contradicts a list without its context.
      if (any && listed && !b.ctx_keys[c].given())
        return fail(first_line, "the " + ctx + " part lies in a shard that lists no " + ctx + " keys");
      // A crossing part has one count for both sides of the edge, and nothing says how it divides.
      // Neither the sum nor the span can then be judged.
      if (crossing) continue;
      // A count with no parts in that context passes here, as there is nothing to compare it with.
      if (b.ctx_keys[c].given() && any && all && sum != b.ctx_keys[c].value)
        return fail(b.ctx_keys[c].line, "shard keys " + ctx + " " + std::to_string(b.ctx_keys[c].value) +
                                            " but its " + ctx + " parts add up to " + std::to_string(sum));
      const Span& sp = b.spans[c];
      // The span joins the outermost ends and ignores gaps: parts 8000-800F and 8040-804F need the
      // span 8000-804F. A span in a context without parts fails.
      if (sp.line && (!any || sp.lo != lo || sp.hi != hi))
        return fail(sp.line, "span " + ctx + " " + hex(sp.lo, 4) + "-" + hex(sp.hi, 4) + " but its " + ctx +
                                 " parts run " + (any ? hex(lo, 4) + "-" + hex(hi, 4) : std::string("nowhere")));
    }
  }
  return 1;
}

// The surface's totals against its stretches and the stated counts of its traced shards (a
// traced shard counts per context when its stated contexts add up to its keys).
int ManifestParser::stretch_sums() {
  bool traced = false;
  for (const Block& b : m_->shards) traced = traced || b.traced;
  // With neither stretches nor traced shards there is no source for a sum, and a stated total
  // stands by itself.
  if (m_->stretches.empty() && !traced) return 1;
  bool all = true;
  uint32_t sum = 0;
  uint32_t per[kContexts] = {};
  for (const Stretch& s : m_->stretches) {
    // The whole counts come from the stretch lines, the counts per context from the parts. Each
    // has its own flag, so a missing count in one does not stop the check of the other.
    all = all && s.keys.given();
    sum += s.keys.value;
  }
  bool all_parts = true;
  for (const Stretch& s : m_->stretches)
    for (const Part& p : s.parts) {
      const Stated& k = s.parts.size() == 1 ? s.keys : p.keys;
      all_parts = all_parts && k.given();
      per[int(p.ctx)] += k.value;
    }
  for (const Block& b : m_->shards) {
    if (!b.traced) continue;
    all = all && b.keys.given();
    sum += b.keys.value;
    uint32_t stated = 0;
    for (int c = 0; c < kContexts; ++c) {
      stated += b.ctx_keys[c].value;
      per[c] += b.ctx_keys[c].value;
    }
    // The contexts of a traced shard are usable only when they account for all its keys. With keys
    // 10 and no contexts listed, stated is 0 and the comparison per context is dropped, while the
    // total is still checked.
    all_parts = all_parts && b.keys.given() && stated == b.keys.value;
  }
  const std::string what = traced ? "stretches and traced shards" : "stretches";
  if (all && m_->keys.given() && sum != m_->keys.value)
    return fail(m_->keys.line, "surface keys " + std::to_string(m_->keys.value) + " but its " + what +
                                   " add up to " + std::to_string(sum));
  if (all_parts)
    for (int c = 0; c < kContexts; ++c)
      if (m_->ctx_keys[c].given() && per[c] != m_->ctx_keys[c].value)
        return fail(m_->ctx_keys[c].line, std::string("surface keys ") + context_name(Context(c)) + " " +
                                              std::to_string(m_->ctx_keys[c].value) + " but its " +
                                              (traced ? "stretch parts and traced shards" : "stretch parts") +
                                              " add up to " + std::to_string(per[c]));
  return 1;
}

// The banks and the values add up to the total, a bank's contexts to the bank's count.
int ManifestParser::cycle_sums() {
  const CycleCounts& t = m_->cycles;
  // Generic because it serves both the bank and the value lists. An empty list or a missing total
  // passes, so either list may be left out.
  auto sum_of = [&](const auto& lines, const std::string& what) {
    if (lines.empty() || !t.entries.given()) return 1;
    uint32_t sum = 0;
    // The key is not needed; only the stated counts are added.
    for (const auto& [k, stated] : lines) sum += stated.value;
    if (sum == t.entries.value) return 1;
    return fail(t.entries.line, "cycles " + std::to_string(t.entries.value) + " but its " + what +
                                    " add up to " + std::to_string(sum));
  };
  // The two lists split the same total in two ways, so each must reach it alone: banks of 60 and
  // 40 and values of 70 and 30 both fit a total of 100.
  if (!sum_of(t.banks, "banks") || !sum_of(t.values, "values")) return 0;
  for (const auto& [bank, per] : t.bank_contexts) {
    auto it = t.banks.find(bank);
    // Contexts given for a bank without a count of its own have nothing to be compared with.
    if (it == t.banks.end()) continue;
    uint32_t sum = 0;
    // Contexts left out still add their value, which must be 0, so the listed ones have to make up
    // the whole bank count.
    for (const Stated& s : per) sum += s.value;
    if (sum != it->second.value)
      return fail(it->second.line, "cycles " + hex(bank, 2) + " " + std::to_string(it->second.value) +
                                       " but its contexts add up to " + std::to_string(sum));
  }
  return 1;
}

}  // namespace recomp
