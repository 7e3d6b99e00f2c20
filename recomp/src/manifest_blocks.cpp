// The directives of the surface's keys: shards, windows and groups with their indented counts,
// spans and ranges, stretches and runs with their parts, dual addresses and the cycle table's
// exclusions.
#include "manifest_parser.h"

namespace recomp {

// shard BB:PPPP ... | window BB:SSSS-EEEE ...
int ManifestParser::read_block(const Line& l) {
  const bool shard = word(l, 0) == "shard";
  Block b;
  b.line = l.number;
  if (l.tokens.size() < 2 || !parse_bank_range(word(l, 1), &b.bank, &b.lo, &b.hi))
    return fail(l.number, shard ? "expected 'shard BB:PPPP [keys N]'" : "expected 'window BB:SSSS-EEEE [keys N]'");
  if (shard) {
    // The low ten bits must be zero. For example 8400 passes and gives the shard 8400-87FF, while
    // 8410 is refused.
    if (b.lo != b.hi || (b.lo & 0x3FF) != 0) return fail(l.number, "a shard starts on a 1 KB page: BB:PPPP");
    b.hi = uint16_t(b.lo + 0x3FF);
  } else if (b.lo > b.hi) {
    return fail(l.number, "a window needs SSSS <= EEEE");
  }
  // Only a window offers a place for a group, and only a shard one for the traced mark.
  if (!suffixes(l, 2, &b.keys, shard ? nullptr : &b.group, nullptr, shard ? &b.traced : nullptr)) return 0;
  std::vector<Block>& list = shard ? m_->shards : m_->windows;
  // Shards start on page boundaries and have one size, so two in a bank can overlap only by
  // sharing a start, and comparing lo is enough. Windows may overlap here; group_sums checks them
  // within a group.
  if (shard)
    for (const Block& other : list)
      if (other.bank == b.bank && other.lo == b.lo)
        return fail(l.number, "shard stated twice (first at line " + std::to_string(other.line) + ")");
  list.push_back(b);
  // The pointer aims into a vector that may move its elements when it grows. That is harmless
  // because each push to these lists is followed at once by a new block_.
  block_ = &list.back();
  block_is_shard_ = shard;
  open_ = Open::Block;
  return 1;
}

// An indented line: of the open shard, window, group, stretch or 'occurs' line.
int ManifestParser::read_member(const Line& l) {
  // The open_ state left by the last heading decides how the line is read. The block branches
  // write through block_ into the manifest itself, while a part goes to the last stretch.
  if (open_ == Open::None)
    return fail(l.number, "indented line outside a shard, window, group, stretch or 'occurs' line");
  if (open_ == Open::Occurs) return read_occurs(l);
  if (open_ == Open::Group) {
    if (word(l, 0) == "keys") return keys_line(l, &block_->keys, block_->ctx_keys);
    return fail(l.number, "a group holds only 'keys [CTX] N' lines");
  }
  if (open_ == Open::Block) {
    Block& b = *block_;
    if (word(l, 0) == "keys") return keys_line(l, &b.keys, b.ctx_keys);
    if (word(l, 0) == "span") {
      Context c;
      uint32_t lo, hi;
      if (l.tokens.size() != 4 || !context(l, 1, &c) || !parse_hex(word(l, 2), 4, &lo) ||
          !parse_hex(word(l, 3), 4, &hi) || lo > hi) {
        // When context has already reported an error, its message is kept instead of being
        // replaced by the general usage text.
        if (!error_->empty()) return 0;
        return fail(l.number, "expected 'span CTX LO HI' with LO <= HI");
      }
      // A nonzero line marks a span as stated, so each context takes one span per block.
      if (b.spans[int(c)].line) return fail(l.number, std::string("span ") + context_name(c) + " stated twice");
      b.spans[int(c)] = {uint16_t(lo), uint16_t(hi), l.number};
      return 1;
    }
    if (word(l, 0) == "range" || word(l, 0) == "none") {
      if (!block_is_shard_) return fail(l.number, "'" + word(l, 0) + "' belongs to a shard");
      return word(l, 0) == "range" ? read_range(l, &b) : read_none(l, &b);
    }
    return fail(l.number, "unknown line in a shard or window: '" + word(l, 0) + "'");
  }
  // The only state left is an open stretch. read_stretch has already pushed it, so back() is the
  // one this part belongs to. Order and overlap of parts wait for stretch_checks.
  Part p;
  p.line = l.number;
  if (!context(l, 0, &p.ctx)) return 0;
  if (!parse_short_range(word(l, 1), &p.first, &p.last) || p.first > p.last)
    return fail(l.number, "expected a part 'CTX SSSS[-EEEE]' with SSSS <= EEEE");
  if (!trailing_keys(l, 2, &p.keys)) return 0;
  m_->stretches.back().parts.push_back(p);
  return 1;
}

// An address range inside the shard: SSSS-EEEE (or one address) with SSSS <= EEEE.
int ManifestParser::shard_range(const Line& l, size_t i, const Block& b, uint16_t* lo, uint16_t* hi, const char* usage) {
  // The outputs are written before the range is accepted, so a caller must not use them after a 0.
  if (!parse_short_range(word(l, i), lo, hi) || *lo > *hi) return fail(l.number, std::string("expected ") + usage);
  if (*lo < b.lo || *hi > b.hi) return fail(l.number, "the range lies outside its shard");
  return 1;
}

int ManifestParser::read_range(const Line& l, Block* b) {
  KeyRange r;
  r.line = l.number;
  const char* usage = "'range CTX SSSS-EEEE [keys N]' with SSSS <= EEEE";
  if (l.tokens.size() < 3) return fail(l.number, std::string("expected ") + usage);
  if (!context(l, 1, &r.ctx) || !shard_range(l, 2, *b, &r.lo, &r.hi, usage)) return 0;
  if (!trailing_keys(l, 3, &r.keys)) return 0;
  // Ranges of different contexts may share addresses. Within one context both ends count: after
  // 8000-801F a range starting at 801F overlaps, one starting at 8020 does not.
  for (const KeyRange& other : b->ranges)
    if (other.ctx == r.ctx && r.lo <= other.hi && other.lo <= r.hi)
      return fail(l.number, std::string("range ") + context_name(r.ctx) + " overlaps the one at line " +
                                std::to_string(other.line));
  b->ranges.push_back(r);
  return 1;
}

// The line names no context, so it holds for all of them. It is not compared with the ranges here,
// because a range may still follow; shard_ranges does that once everything is read.
int ManifestParser::read_none(const Line& l, Block* b) {
  NoKeys n;
  n.line = l.number;
  if (l.tokens.size() != 2) return fail(l.number, "expected 'none SSSS-EEEE'");
  if (!shard_range(l, 1, *b, &n.lo, &n.hi, "'none SSSS-EEEE' with SSSS <= EEEE")) return 0;
  b->nones.push_back(n);
  return 1;
}

// stretch BB:SSSS-EEEE ... | run CTX BB:SSSS[-EEEE] ...
int ManifestParser::read_stretch(const Line& l) {
  // A run is a stretch with one part, written on one line. Both forms end up in m_->stretches, so
  // the later checks need no separate case for runs.
  const bool single = word(l, 0) == "run";
  Stretch s;
  s.line = l.number;
  size_t i = 1;
  Part p;
  p.line = l.number;
  if (single) {
    if (l.tokens.size() < 3 || !context(l, 1, &p.ctx)) {
      if (!error_->empty()) return 0;
      return fail(l.number, "expected 'run CTX BB:SSSS[-EEEE] [keys N]'");
    }
    i = 2;
  }
  // For a run the address is token 2, after the context; for a stretch it is token 1.
  if (l.tokens.size() <= i || !parse_bank_range(word(l, i), &s.bank, &s.first, &s.last) || s.first > s.last)
    return fail(l.number, single ? "expected 'run CTX BB:SSSS[-EEEE] [keys N]' with SSSS <= EEEE"
                                 : "expected 'stretch BB:SSSS-EEEE [keys N]' with SSSS <= EEEE");
  if (!suffixes(l, i + 1, &s.keys, nullptr, &s, nullptr)) return 0;
  if (single) {
    // The single part repeats the bounds and count of the stretch, which satisfies the rule that
    // the first and last part match the stretch's range.
    p.first = s.first;
    p.last = s.last;
    p.keys = s.keys;
    s.parts.push_back(p);
  } else {
    open_ = Open::Stretch;
  }
  m_->stretches.push_back(s);
  return 1;
}

// A group is kept in a Block so that keys_line can fill its counts as it does for shards and
// windows. Here the group field holds the group's own name; in a window it names the group the
// window counts towards.
int ManifestParser::read_group(const Line& l) {
  Block g;
  g.line = l.number;
  if (l.tokens.size() < 2 || l.tokens[1].quoted) return fail(l.number, "expected 'group NAME [keys N]'");
  g.group = word(l, 1);
  for (const Block& other : m_->groups)
    if (other.group == g.group)
      return fail(l.number, "group '" + g.group + "' stated twice (first at line " + std::to_string(other.line) + ")");
  if (!trailing_keys(l, 2, &g.keys)) return 0;
  m_->groups.push_back(g);
  block_ = &m_->groups.back();
  open_ = Open::Group;
  return 1;
}

int ManifestParser::read_dual(const Line& l) {
  Dual d;
  d.line = l.number;
  uint16_t hi;
  // Four tokens mean at least two contexts after the address. The address is read as a range, so
  // one whose ends differ must be refused.
  if (l.tokens.size() < 4 || !parse_bank_range(word(l, 1), &d.bank, &d.address, &hi) || hi != d.address)
    return fail(l.number, "expected 'dual BB:AAAA CTX CTX...'");
  for (size_t i = 2; i < l.tokens.size(); ++i) {
    Context c;
    if (!context(l, i, &c)) return 0;
    for (Context seen : d.contexts)
      if (seen == c) return fail(l.number, std::string("context ") + context_name(c) + " listed twice");
    d.contexts.push_back(c);
  }
  m_->dual_list.push_back(d);
  return 1;
}

// Only the line's own form is checked here: the range is not compared with shards, stretches or
// other nocycle lines.
int ManifestParser::read_nocycle(const Line& l) {
  NoCycle n;
  n.line = l.number;
  if (l.tokens.size() < 3 || !context(l, 1, &n.ctx)) {
    if (!error_->empty()) return 0;
    return fail(l.number, "expected 'nocycle CTX BB:SSSS-EEEE [keys N]'");
  }
  if (!parse_bank_range(word(l, 2), &n.bank, &n.lo, &n.hi) || n.lo > n.hi)
    return fail(l.number, "expected 'nocycle CTX BB:SSSS-EEEE [keys N]'");
  if (!trailing_keys(l, 3, &n.keys)) return 0;
  m_->nocycles.push_back(n);
  return 1;
}

}  // namespace recomp
