// The walk: each stretch decoded into cases, the trace's states taken on the traced shards, and
// every count, range, site and target that the surface's manifest states checked on them.
#include "recomp/walk.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "recomp/emit.h"
#include "recomp/hex.h"
#include "recomp/trace.h"
#include "walk_internal.h"

namespace recomp {

// The address fills bits 0-15 and the bank bits 16-23, so bank 0x7E with address 0x8000 gives
// 0x7E8000 before the context's bits are set. Those bits alone keep two contexts of one address
// apart. Cases are sorted and looked up by this value, so its layout also fixes their order.
uint32_t context_key(Context c, uint8_t bank, uint16_t address) {
  return ctx_bits(c) | (uint32_t(bank) << 16) | address;
}

namespace {

// Builds the case list of one surface, then checks the manifest against it. The steps return 1 to
// go on and 0 to stop, and a failing step has already written the message, so callers pass the 0
// straight up. Steps that use find() depend on the list being complete and sorted, which run()
// arranges.
class Walker {
 public:
  Walker(const Manifest& m, const Image& img, const Trace* trace, SurfaceCases* out, std::string* error)
      : m_(m), img_(img), trace_(trace), out_(out), error_(error) {}

  // Returns 0 so that a check can end with `return fail(...)`. The line number is turned into the
  // place text that fail_at() prints.
  int fail(uint8_t bank, uint16_t address, Context c, int line, const std::string& what) {
    return fail_at(bank, address, c, where(m_.at(line)), what);
  }
  // Takes the place as ready text, because a special site gets its place from site_where() and not
  // from a plain manifest line.
  int fail_at(uint8_t bank, uint16_t address, Context c, const std::string& at, const std::string& what) {
    *error_ = "surface " + m_.name + ": " + addr_text(bank, address) + " " + context_name(c) + ": " + what + " (" + at +
              ")";
    const Block* shard = shard_of(bank, address);
    // For a key on a traced shard the message also says how the trace came to it, since no
    // manifest line lists that key by itself.
    if (trace_ && shard && shard->traced) *error_ += trace_->path(context_key(c, bank, address));
    return 0;
  }
  // For failures that concern a stated number or a copy and so have no single key to name.
  int fail_line(int line, const std::string& what) {
    *error_ = "surface " + m_.name + ": " + what + " (" + where(m_.at(line)) + ")";
    return 0;
  }

  // Collects the cases first and checks them afterwards. The order matters: stretches and trace
  // states both go through add(), then the list is sorted, and only then may find() be used.
  int run() {
    // The result keeps a pointer to the manifest, and each case may point to one of its sites, so
    // the manifest must outlive the cases.
    out_->manifest = &m_;
    out_->cases.clear();
    if (!copies()) return 0;
    for (const Stretch& s : m_.stretches)
      if (!stretch(s)) return 0;
    if (!traced()) return 0;
    // find() does a binary search on the key, so sorting must come before the checks below. It
    // also moves the cases, after which the positions stored in index_ no longer hold.
    std::sort(out_->cases.begin(), out_->cases.end(), [](const Case& a, const Case& b) { return a.key < b.key; });
    assert(keys_ascend(out_->cases));  // add() refuses a key listed twice
    // The chain stops at the first failure. reached() goes first so that keys the trace misses are
    // reported together; otherwise sites(), expects() or ranges() would stop at one of them with a
    // less helpful message.
    return reached() && sites() && expects() && runs_on() && nocycles() && counts() && ranges() && nones() &&
           occurrences() && duals() && targets() && routed();
  }

 private:
  // The qualified call is needed because this member hides the namespace's function of the same
  // name.
  int code_byte(uint8_t bank, uint16_t address, uint8_t* out) const {
    return recomp::code_byte(m_, img_, bank, address, out);
  }

  // Reads up to four bytes, the longest an instruction can be, before the length is known, because
  // the length depends on the opcode and the context. Only a missing first byte is an error at
  // this stage.
  int fetch(uint8_t bank, uint16_t address, Context c, int line, uint8_t* bytes) {
    unsigned held = 0;
    for (unsigned i = 0; i < 4; ++i) {
      bytes[i] = 0;
      const uint32_t a = uint32_t(address) + i;
      // Stops at the end of the bank, so the bytes after 0xFFFF are not taken from address 0 of
      // the same bank.
      if (a > 0xFFFF) break;
      if (!code_byte(bank, uint16_t(a), &bytes[i])) {
        if (i == 0) return fail(bank, address, c, line, "the image holds no code at this address");
        break;
      }
      ++held;
    }
    const unsigned len = instruction_length(bytes[0], c);
    // In a work RAM bank the instruction must fit in the bytes that could be read: a three-byte
    // instruction with two bytes held is refused.
    if (wram_bank(bank) && held < len)
      return fail(bank, address, c, line,
                  std::string(kind_name(opcode_info(bytes[0]).kind)) + " (opcode $" + hex(bytes[0], 2) + ", " +
                      std::to_string(len) + " bytes) runs past the end of its copy");
    return 1;
  }

  // Each copy's source lies in the image.
  int copies() {
    for (const Copy& copy : m_.copies) {
      // Both ends are inclusive. A copy to 0x8000-0x80FF from source 0x9000 has its last source
      // byte at 0x90FF, and only the first and last source bytes are probed.
      const uint16_t end = uint16_t(copy.src + (copy.hi - copy.lo));
      uint8_t b;
      if (!image_byte(img_, copy.src_bank, copy.src, &b) || !image_byte(img_, copy.src_bank, end, &b))
        return fail_line(copy.line, "the copy's source " + addr_text(copy.src_bank, copy.src) + "-" + hex(end, 4) +
                                        " lies outside the image");
    }
    return 1;
  }

  // The one way a case enters the list, used by stretch() and traced() alike, so a key that comes
  // from both is refused as a duplicate. `bytes` must point to four bytes, whatever the
  // instruction's length.
  int add(uint8_t bank, uint16_t address, Context c, int line, const uint8_t* bytes) {
    Case k;
    k.key = context_key(c, bank, address);
    k.bank = bank;
    k.address = address;
    k.ctx = c;
    std::memcpy(k.bytes, bytes, 4);
    k.length = uint8_t(instruction_length(bytes[0], c));
    k.line = line;
    assert(k.length >= 1 && k.length <= 4);
    // Positions in index_ are usable here because the list only grows at its end until run() sorts
    // it.
    auto seen = index_.find(k.key);
    if (seen != index_.end())
      return fail(bank, address, c, line,
                  "key listed twice (also at " + where(m_.at(out_->cases[seen->second].line)) + ")");
    // Surfaces of the Step family are described by stretches alone, so the rule that a key lies in
    // a shard applies to the other families.
    if (m_.family != Family::Step && !shard_of(bank, address))
      return fail(bank, address, c, line, "the key lies in no shard of the surface");
    // The site is matched on bank, address and context together, and must be attached before the
    // test below, which takes it into account.
    for (const Site& s : m_.sites)
      if (s.bank == bank && s.address == address && s.ctx == c) k.site = &s;
    std::string why;
    // A Handler site is accepted even if its instruction cannot be translated; other cases are
    // refused with the reason that translatable() gives.
    if (!translatable(bytes, c, k.site, &why) && !(k.site && k.site->kind == SiteKind::Handler))
      return fail(bank, address, c, line, why);
    // The size before the push is the position that the new case will have.
    index_[k.key] = out_->cases.size();
    out_->cases.push_back(k);
    return 1;
  }

  // Decodes a stretch one instruction after another, part by part. Each part has one context, and
  // the variables declared here carry the last instruction across to the next part, so that both
  // the address and the context can be checked at the join.
  int stretch(const Stretch& s) {
    uint32_t stretch_keys = 0;
    uint32_t expected_next = s.first;
    // Stays null until an instruction has been read. The join check runs from the second part on,
    // and the loop of an earlier part has then read at least one.
    const uint8_t* last_bytes = nullptr;
    uint8_t prev[4] = {};
    uint16_t prev_address = 0;
    Context prev_ctx = Context::M0X0;
    for (size_t pi = 0; pi < s.parts.size(); ++pi) {
      const Part& p = s.parts[pi];
      if (pi > 0) {
        // The comparison uses 32 bits, so an instruction that ends at 0x10000 does not appear to
        // continue at address 0.
        if (p.first != expected_next)
          return fail(s.bank, p.first, p.ctx, p.line,
                      "the part does not start where the instruction at " + hex(prev_address, 4) + " (" +
                          disassemble(prev, prev_ctx, prev_address) + ") ends, at " + hex(expected_next & 0xFFFF, 4));
        // The instruction before the join must be able to leave the context in which the new part
        // is decoded; otherwise the same bytes could be split into instructions of the wrong
        // lengths.
        if (!(successor_contexts(last_bytes, prev_ctx) & context_bit(p.ctx)))
          return fail(s.bank, prev_address, prev_ctx, p.line,
                      disassemble(prev, prev_ctx, prev_address) + " keeps its context, but the manifest continues in " +
                          context_name(p.ctx) + " at " + hex(p.first, 4));
      }
      uint32_t part_keys = 0;
      uint32_t address = p.first;
      for (;;) {
        uint8_t bytes[4];
        if (!fetch(s.bank, uint16_t(address), p.ctx, p.line, bytes)) return 0;
        if (!add(s.bank, uint16_t(address), p.ctx, p.line, bytes)) return 0;
        ++part_keys;
        const unsigned len = instruction_length(bytes[0], p.ctx);
        // `bytes` lives for one round of the loop only, so the instruction is copied to where
        // last_bytes can still point to it at the next part.
        std::memcpy(prev, bytes, 4);
        last_bytes = prev;
        prev_address = uint16_t(address);
        prev_ctx = p.ctx;
        expected_next = address + len;
        // `last` is the address where the final instruction starts, not its final byte. With last
        // at 0x8005, a three-byte instruction there ends at 0x8008 and is accepted, which is why
        // this test comes before the overrun test.
        if (address == p.last) break;
        // Stepping over `last` means that no instruction starts there. From 0x8003 a three-byte
        // instruction leads to 0x8006, past a last of 0x8005, and without this test the loop would
        // miss its end.
        if (expected_next > p.last)
          return fail(s.bank, uint16_t(address), p.ctx, p.line,
                      "the run does not end on its last instruction: " + disassemble(bytes, p.ctx, uint16_t(address)) +
                          " (" + std::to_string(len) + " bytes) runs past " + hex(p.last, 4));
        const uint32_t next_ctx = successor_contexts(bytes, p.ctx);
        // Inside a part the context has to stay the same. An instruction that changes it must be
        // the last of its part, where the loop has already ended and the join check takes over.
        if (!(next_ctx & context_bit(p.ctx))) {
          // Used for the message only: the context that the instruction leaves instead of the
          // part's own.
          Context left = p.ctx;
          for (Context c : {Context::M0X0, Context::M0X1, Context::M1X0, Context::M1X1, Context::E})
            if (next_ctx & context_bit(c)) left = c;
          return fail(s.bank, uint16_t(address), p.ctx, p.line,
                      "context change: " + disassemble(bytes, p.ctx, uint16_t(address)) + " leaves " +
                          context_name(left) + ", but the manifest continues in " + context_name(p.ctx) + " at " +
                          hex(expected_next, 4));
        }
        address = expected_next;
      }
      if (p.keys.given() && s.parts.size() > 1 && p.keys.value != part_keys)
        return fail(s.bank, p.first, p.ctx, p.keys.line,
                    "the part holds " + std::to_string(part_keys) + " keys, the manifest says " +
                        std::to_string(p.keys.value));
      stretch_keys += part_keys;
    }
    if (s.keys.given() && s.keys.value != stretch_keys)
      return fail(s.bank, s.first, s.parts[0].ctx, s.keys.line,
                  "the stretch holds " + std::to_string(stretch_keys) + " keys, the manifest says " +
                      std::to_string(s.keys.value));
    return 1;
  }

  // Null means that no shard covers the address; fail_at(), add() and inside_surface() all rely on
  // that.
  const Block* shard_of(uint8_t bank, uint16_t address) const { return manifest_shard(m_, bank, address); }

  // A traced shard's cases: the trace's states on its page.
  int traced() {
    for (const Block& b : m_.shards) {
      // Without a trace a traced shard adds no cases here, and reached() then passes too.
      if (!b.traced || !trace_) continue;
      // The bytes come from the trace state rather than from fetch(), and the shard's own line
      // stands in as the place for errors. The page test comes before add() in the condition, so
      // states elsewhere are never added.
      for (const TraceState& s : trace_->states)
        if (s.bank == b.bank && s.address >= b.lo && s.address <= b.hi && !add(s.bank, s.address, s.ctx, b.line, s.bytes))
          return 0;
    }
    return 1;
  }

  // The keys that a traced shard's lines state and the trace does not reach, all named at once:
  // span and range ends, the keys of expect, site and dual lines, counts the trace falls short of.
  int reached() {
    if (!trace_) return 1;
    // Stops at the first shard that falls short, so one message covers one shard.
    for (const Block& b : m_.shards)
      if (b.traced && !shard_reached(b)) return 0;
    return 1;
  }

  // Gathers everything that the shard lacks before it reports. `missing` holds the texts, `keys`
  // the exact keys behind them, from which trace_missing_seed() looks for one entry that would
  // explain the gap.
  int shard_reached(const Block& b) {
    auto held = [&](Context c, uint16_t a) { return find(context_key(c, b.bank, a)) != nullptr; };
    auto inside = [&](uint8_t bank, uint16_t a) { return bank == b.bank && a >= b.lo && a <= b.hi; };
    auto line = [&](int n) { return " (" + where(m_.at(n)) + ")"; };
    uint32_t total = 0, per[kContexts] = {};
    uint16_t first[kContexts], last[kContexts];
    // The starting values are the reverse of a real span, so the first key found replaces both.
    // They mean nothing for a context whose count is zero.
    for (int c = 0; c < kContexts; ++c) first[c] = 0xFFFF, last[c] = 0;
    for (const Case& k : out_->cases)
      if (inside(k.bank, k.address)) {
        ++total;
        ++per[int(k.ctx)];
        first[int(k.ctx)] = std::min(first[int(k.ctx)], k.address);
        last[int(k.ctx)] = std::max(last[int(k.ctx)], k.address);
      }
    std::vector<std::string> missing;
    std::vector<uint32_t> keys;  // the missing keys that the lines name
    // Used where a line names an exact key. The counts further down add to `missing` alone,
    // because a shortfall does not say which keys are absent.
    auto lacks = [&](Context c, uint16_t a, std::string what) {
      missing.push_back(std::move(what));
      keys.push_back(context_key(c, b.bank, a));
    };
    for (int c = 0; c < kContexts; ++c) {
      const Span& sp = b.spans[c];
      if (!sp.line) continue;
      const std::string ctx = context_name(Context(c));
      const std::string head = "span " + ctx + " " + hex(sp.lo, 4) + "-" + hex(sp.hi, 4) + line(sp.line) + ": ";
      // Reports at most one end per span, the lower one first. If the trace reaches a key below
      // the stated start, nothing is lacking in this sense, and block_counts() later refuses the
      // span as unequal.
      if (!per[c]) lacks(Context(c), sp.lo, head + "the trace reaches no " + ctx + " key of the page");
      else if (!held(Context(c), sp.lo) && first[c] > sp.lo)
        lacks(Context(c), sp.lo, head + "the first " + ctx + " key that the trace reaches is " + hex(first[c], 4));
      else if (!held(Context(c), sp.hi) && last[c] < sp.hi)
        lacks(Context(c), sp.hi, head + "the last " + ctx + " key that the trace reaches is " + hex(last[c], 4));
    }
    for (const KeyRange& r : b.ranges)
      for (const uint16_t end : {r.lo, r.hi})
        if (!held(r.ctx, end) && (end == r.lo || r.hi != r.lo)) {
          lacks(r.ctx, end, std::string("range ") + context_name(r.ctx) + " " + hex(r.lo, 4) +
                                (r.hi != r.lo ? "-" + hex(r.hi, 4) : "") + line(r.line) + ": no key at " + hex(end, 4));
          // One entry per range is enough: once the lower end is missing, the upper end is not
          // looked at.
          break;
        }
    for (const Expect& e : m_.expects)
      if (inside(e.bank, e.address) && !held(e.ctx, e.address))
        lacks(e.ctx, e.address, "expect " + addr_text(e.bank, e.address) + " " + context_name(e.ctx) + line(e.line));
    for (const Site& s : m_.sites)
      if (inside(s.bank, s.address) && !held(s.ctx, s.address))
        lacks(s.ctx, s.address,
              "site " + addr_text(s.bank, s.address) + " " + context_name(s.ctx) + " (" + site_where(m_, s) + ")");
    for (const Dual& d : m_.dual_list)
      for (Context c : d.contexts)
        if (inside(d.bank, d.address) && !held(c, d.address))
          lacks(c, d.address, "dual " + addr_text(d.bank, d.address) + " " + context_name(c) + line(d.line));
    // Only a count that is too small belongs here. Too many keys is not a matter of reach, and
    // block_counts() reports it.
    if (b.keys.given() && total < b.keys.value)
      missing.push_back(std::to_string(total) + " of the shard's " + std::to_string(b.keys.value) + " keys" +
                        line(b.keys.line));
    for (int c = 0; c < kContexts; ++c)
      if (b.ctx_keys[c].given() && per[c] < b.ctx_keys[c].value)
        missing.push_back(std::to_string(per[c]) + " of its " + std::to_string(b.ctx_keys[c].value) + " " +
                          context_name(Context(c)) + " keys" + line(b.ctx_keys[c].line));
    if (missing.empty()) return 1;
    const std::string shard = "shard " + addr_text(b.bank, b.lo) + line(b.line);
    TraceSeed seed;
    // If one absent entry accounts for the missing keys, the message names that entry and the
    // window it belongs to, possibly in another surface's manifest, in place of the list of
    // symptoms.
    if (trace_missing_seed(*trace_, img_, keys, &seed)) {
      *error_ = "surface " + seed.manifest->name + ": window " + addr_text(seed.shard->bank, seed.shard->lo) + ", " +
                seed.what + " (" + where(seed.manifest->at(seed.line)) +
                "): no entry line or path that the trace follows reaches its first key, " + seed.first +
                ", from which alone the trace reaches what the manifest states of " + shard +
                ": this entry is the missing seed";
      return 0;
    }
    std::string list;
    for (size_t i = 0; i < missing.size(); ++i) {
      // Twelve entries have been written when i reaches 12, so with 15 missing the text ends in
      // "and 3 more".
      if (i == 12) {
        list += "; and " + std::to_string(missing.size() - 12) + " more";
        break;
      }
      list += (i ? "; " : " ") + missing[i];
    }
    std::string report;
    if (!trace_->report_path.empty()) {
      report = " (its page in the trace report: " + trace_->report_path;
      // The page is looked up by bank and start address; if the report has no line for it, the
      // path is given alone.
      auto at = trace_->report_lines.find(uint32_t(b.bank) << 16 | b.lo);
      if (at != trace_->report_lines.end()) report += ":" + std::to_string(at->second);
      report += ")";
    }
    *error_ = "surface " + m_.name + ": " + shard +
              ": the trace does not reach what the manifest states of it, no entry line or path that the trace "
              "follows leading there" + report + ":" + list;
    return 0;
  }

  // Each range starts and ends on a key of its context and holds its stated count; every key of a
  // context that has ranges in the shard lies in one of them.
  int ranges() {
    for (const Block& b : m_.shards) {
      uint32_t with_ranges = 0;
      for (const KeyRange& r : b.ranges) {
        // Remembers which contexts have ranges, so that the second loop leaves the shard's other
        // contexts alone.
        with_ranges |= context_bit(r.ctx);
        const std::string name = std::string("range ") + context_name(r.ctx) + " " + hex(r.lo, 4) + "-" + hex(r.hi, 4);
        if (!find(context_key(r.ctx, b.bank, r.lo)))
          return fail(b.bank, r.lo, r.ctx, r.line, name + " starts on no " + context_name(r.ctx) + " key");
        if (!find(context_key(r.ctx, b.bank, r.hi)))
          return fail(b.bank, r.hi, r.ctx, r.line, name + " ends on no " + context_name(r.ctx) + " key");
        uint32_t count = 0;
        // Adds 1 for each case that meets the whole condition. Both ends are inclusive, and a key
        // that lies in two overlapping ranges counts in each.
        for (const Case& k : out_->cases) count += k.bank == b.bank && k.ctx == r.ctx && k.address >= r.lo && k.address <= r.hi;
        if (r.keys.given() && r.keys.value != count)
          return fail_line(r.keys.line, "shard " + addr_text(b.bank, b.lo) + ": " + name + " holds " +
                                            std::to_string(count) + " keys, the manifest says " +
                                            std::to_string(r.keys.value));
      }
      for (const Case& k : out_->cases) {
        if (k.bank != b.bank || k.address < b.lo || k.address > b.hi || !(with_ranges & context_bit(k.ctx))) continue;
        bool inside = false;
        for (const KeyRange& r : b.ranges) inside = inside || (r.ctx == k.ctx && k.address >= r.lo && k.address <= r.hi);
        if (!inside)
          return fail(k.bank, k.address, k.ctx, b.line,
                      std::string("a key outside every ") + context_name(k.ctx) + " range of the shard");
      }
    }
    return 1;
  }

  // Looks at where instructions start, under any context. An instruction that begins before the
  // area and reaches into it with its operand is not refused.
  int nones() {
    for (const Block& b : m_.shards)
      for (const NoKeys& n : b.nones)
        for (const Case& k : out_->cases)
          if (k.bank == b.bank && k.address >= n.lo && k.address <= n.hi)
            return fail(k.bank, k.address, k.ctx, n.line,
                        "a key where 'none " + hex(n.lo, 4) + (n.hi != n.lo ? "-" + hex(n.hi, 4) : "") +
                            "' says none starts");
    return 1;
  }

  // Needs the list sorted by key, so it must not be called before run() has sorted it. Returns
  // null if the key is absent; the pointer holds only while the list is neither resized nor
  // reordered.
  const Case* find(uint32_t key) const {
    auto it = std::lower_bound(out_->cases.begin(), out_->cases.end(), key,
                               [](const Case& c, uint32_t k) { return c.key < k; });
    return it != out_->cases.end() && it->key == key ? &*it : nullptr;
  }

  // Checks in turn that the site is a key, that its bytes are those expected, that the instruction
  // has the expected length under its context, and that a skip lands on a key.
  int sites() {
    for (const Site& s : m_.sites) {
      const std::string at = site_where(m_, s);
      const Case* k = find(context_key(s.ctx, s.bank, s.address));
      if (!k) return fail_at(s.bank, s.address, s.ctx, at, "the special site is not a key of the surface");
      const std::string holds = "the special site holds " + image_bytes_text(s.bank, s.address, s.expect.size()) +
                                " (" + disassemble(k->bytes, k->ctx, k->address) + ")";
      if (!site_bytes_match(s, k->bytes))
        return fail_at(s.bank, s.address, s.ctx, at, holds + ", the manifest expects " + site_bytes_text(s));
      // Equal bytes are not enough, since the context can change an instruction's length: two
      // expected bytes do not fit a case decoded as three. Operand sites are exempt from this
      // comparison.
      if (s.kind != SiteKind::Operand && k->length != s.expect.size())
        return fail_at(s.bank, s.address, s.ctx, at,
                       holds + ", " + std::to_string(k->length) + " bytes under " + context_name(s.ctx) +
                           "; the manifest expects " + std::to_string(s.expect.size()) + ": " + site_bytes_text(s));
      // The target is looked up in the site's own bank and context, so the skip is taken to leave
      // both unchanged.
      if (s.kind == SiteKind::Skip && !find(context_key(s.ctx, s.bank, s.skip_to)))
        return fail_at(s.bank, s.address, s.ctx, at,
                       "the skip target " + addr_text(s.bank, s.skip_to) + " is no " + context_name(s.ctx) +
                           " key of the surface");
    }
    return 1;
  }

  // Serves messages only, so the results of the reads are ignored; the buffer starts out as zeros.
  std::string image_bytes_text(uint8_t bank, uint16_t address, size_t n) const {
    std::vector<uint8_t> bytes(n, 0);
    for (size_t j = 0; j < n; ++j) code_byte(bank, uint16_t(address + j), &bytes[j]);
    return bytes_text(bytes);
  }

  int expects() {
    for (const Expect& e : m_.expects) {
      const Case* k = find(context_key(e.ctx, e.bank, e.address));
      if (!k) return fail(e.bank, e.address, e.ctx, e.line, "the expected instruction is not a key of the surface");
      bool same = true;
      // Reads from the code itself and not from the case's four bytes, so an expectation may cover
      // several instructions. Once a byte differs, the `same &&` test skips the remaining reads.
      for (size_t i = 0; i < e.bytes.size(); ++i) {
        uint8_t b = 0;
        same = same && code_byte(e.bank, uint16_t(e.address + i), &b) && b == e.bytes[i];
      }
      if (!same)
        return fail(e.bank, e.address, e.ctx, e.line,
                    "the key holds " + image_bytes_text(e.bank, e.address, e.bytes.size()) + " (" +
                        disassemble(k->bytes, k->ctx, k->address) + "), the manifest expects " + bytes_text(e.bytes));
    }
    return 1;
  }

  // A stretch that runs on: its last instruction falls through to a key in a context it can leave.
  int runs_on() {
    for (const Stretch& s : m_.stretches) {
      if (!s.runs_on) continue;
      const Part& p = s.parts.back();
      const Case* k = find(context_key(p.ctx, s.bank, p.last));
      assert(k);  // the stretch's walk ended on its last key
      const std::string what = disassemble(k->bytes, k->ctx, k->address);
      const Kind kind = opcode_info(k->bytes[0]).kind;
      if (!falls_through(kind))
        return fail(s.bank, p.last, p.ctx, s.line, what + " does not fall through, but the stretch runs on");
      // Kept in 32 bits, so that an instruction ending at the top of the bank gives 0x10000 and is
      // not taken for address 0.
      const uint32_t next = uint32_t(p.last) + k->length;
      if (s.on_bank != s.bank || next != s.on_address)
        return fail(s.bank, p.last, p.ctx, s.line,
                    what + " ends at " + addr_text(s.bank, uint16_t(next)) + ", the stretch runs on to " +
                        addr_text(s.on_bank, s.on_address));
      const uint32_t contexts = successor_contexts(k->bytes, k->ctx);
      // One match is enough: if the instruction can leave several contexts, the next address need
      // be a key in only one of them.
      bool found = false;
      for (Context c : {Context::M0X0, Context::M0X1, Context::M1X0, Context::M1X1, Context::E})
        found = found || ((contexts & context_bit(c)) && find(context_key(c, s.on_bank, s.on_address)));
      if (!found)
        return fail(s.bank, p.last, p.ctx, s.line,
                    what + " runs on to " + addr_text(s.on_bank, s.on_address) +
                        ", which is no key in a context that the instruction leaves");
    }
    return 1;
  }

  // The one check that also changes the cases: it clears in_cycle_table for those in the range.
  // Keys stay as they are, so the sorted order holds for the later checks.
  int nocycles() {
    for (const NoCycle& n : m_.nocycles) {
      uint32_t count = 0;
      for (Case& k : out_->cases)
        if (k.ctx == n.ctx && k.bank == n.bank && k.address >= n.lo && k.address <= n.hi) {
          k.in_cycle_table = false;
          ++count;
        }
      if (n.keys.given() && n.keys.value != count)
        return fail(n.bank, n.lo, n.ctx, n.keys.line,
                    "the range holds " + std::to_string(count) + " keys, the manifest says " +
                        std::to_string(n.keys.value) + " without a cycle count");
    }
    return 1;
  }

  // Shared by shards and windows, with `what` as the word for the message. Unlike shard_reached(),
  // it demands equality, so surplus keys fail as well as missing ones.
  int block_counts(const Block& b, const char* what) {
    uint32_t total = 0, per[kContexts] = {};
    uint16_t lo[kContexts], hi[kContexts];
    for (int c = 0; c < kContexts; ++c) {
      lo[c] = 0xFFFF;
      hi[c] = 0;
    }
    for (const Case& k : out_->cases)
      if (k.bank == b.bank && k.address >= b.lo && k.address <= b.hi) {
        ++total;
        const int c = int(k.ctx);
        ++per[c];
        lo[c] = std::min(lo[c], k.address);
        hi[c] = std::max(hi[c], k.address);
      }
    const std::string name = std::string(what) + " " + addr_text(b.bank, b.lo);
    if (b.keys.given() && b.keys.value != total)
      return fail_line(b.keys.line, name + " holds " + std::to_string(total) + " keys, the manifest says " +
                                        std::to_string(b.keys.value));
    for (int c = 0; c < kContexts; ++c) {
      if (b.ctx_keys[c].given() && b.ctx_keys[c].value != per[c])
        return fail_line(b.ctx_keys[c].line, name + " holds " + std::to_string(per[c]) + " " +
                                                 context_name(Context(c)) + " keys, the manifest says " +
                                                 std::to_string(b.ctx_keys[c].value));
      // The first and last key must be exactly the stated ends: a span stated from 0x8000 fails if
      // the lowest key is 0x8002. The zero test comes first because lo and hi are only starting
      // values then.
      if (b.spans[c].line && (per[c] == 0 || lo[c] != b.spans[c].lo || hi[c] != b.spans[c].hi))
        return fail_line(b.spans[c].line,
                         name + ": " + context_name(Context(c)) + " keys span " +
                             (per[c] ? hex(lo[c], 4) + "-" + hex(hi[c], 4) : std::string("nothing")) +
                             ", the manifest says " + hex(b.spans[c].lo, 4) + "-" + hex(b.spans[c].hi, 4));
    }
    return 1;
  }

  // Goes from shards to windows to the whole surface, so a wrong number is reported at the
  // smallest block that states it.
  int counts() {
    for (const Block& b : m_.shards)
      if (!block_counts(b, "shard")) return 0;
    for (const Block& b : m_.windows)
      if (!block_counts(b, "window")) return 0;
    uint32_t per[kContexts] = {};
    for (const Case& k : out_->cases) ++per[int(k.ctx)];
    const uint32_t total = uint32_t(out_->cases.size());
    if (m_.keys.given() && m_.keys.value != total)
      return fail_line(m_.keys.line, "the surface holds " + std::to_string(total) + " keys, the manifest says " +
                                         std::to_string(m_.keys.value));
    for (int c = 0; c < kContexts; ++c)
      if (m_.ctx_keys[c].given() && m_.ctx_keys[c].value != per[c])
        return fail_line(m_.ctx_keys[c].line, "the surface holds " + std::to_string(per[c]) + " " +
                                                  context_name(Context(c)) + " keys, the manifest says " +
                                                  std::to_string(m_.ctx_keys[c].value));
    return 1;
  }

  // Several windows may carry the same group name. The answer is yes or no, so a case inside two
  // of them is still counted once by occurrences().
  bool in_group(const std::string& group, const Case& k) const {
    for (const Block& w : m_.windows)
      if (w.group == group && w.bank == k.bank && k.address >= w.lo && k.address <= w.hi) return true;
    return false;
  }

  // Every 'occurs' count against the cases; a special site counts as the instruction it holds.
  int occurrences() {
    for (const Occurs& o : m_.occurs) {
      uint32_t found = 0;
      for (const Case& k : out_->cases)
        if ((o.group.empty() || in_group(o.group, k)) && filter_counts(o.filter, k.bytes, k.ctx)) ++found;
      if (found != o.count)
        return fail_line(o.line, "occurs " + o.text + ": " + std::to_string(found) + " found, the manifest says " +
                                     std::to_string(o.count));
    }
    return 1;
  }

  int duals() {
    std::map<uint32_t, uint32_t> contexts;  // bank:address -> context bits
    // Merges the cases by address, with one bit for each context under which the address is a key.
    for (const Case& k : out_->cases) contexts[uint32_t(k.bank) << 16 | k.address] |= context_bit(k.ctx);
    uint32_t count = 0;
    for (const auto& [address, bits] : contexts) {
      // Clearing the lowest set bit leaves zero when there was just one: 0001 gives 0, while 0101
      // gives 0100 and is therefore a dual address.
      if ((bits & (bits - 1)) == 0) continue;
      ++count;
      // With no 'dual' lines only the total is compared, at the end.
      if (m_.dual_list.empty()) continue;
      const Dual* d = nullptr;
      for (const Dual& x : m_.dual_list)
        if ((uint32_t(x.bank) << 16 | x.address) == address) d = &x;
      uint32_t listed = 0;
      if (d)
        for (Context c : d->contexts) listed |= context_bit(c);
      // The sets must be equal: a context listed but not held fails, just like one held but not
      // listed.
      if (listed != bits) {
        const Case* k = nullptr;
        for (const Case& x : out_->cases)
          if (!k && (uint32_t(x.bank) << 16 | x.address) == address) k = &x;
        assert(k);  // the address came from the cases
        return fail(k->bank, k->address, k->ctx, d ? d->line : k->line,
                    d ? "the dual address holds other contexts than its 'dual' line"
                      : "the address is a key under more than one context but has no 'dual' line");
      }
    }
    for (const Dual& d : m_.dual_list) {
      // An address with no key at all gets an entry with no bits here, and so fails the test below
      // too. The count above is already complete and is not affected.
      const uint32_t bits = contexts[uint32_t(d.bank) << 16 | d.address];
      if ((bits & (bits - 1)) == 0)
        return fail(d.bank, d.address, d.contexts[0], d.line, "the 'dual' address is a key under one context only");
    }
    if (m_.duals.given() && m_.duals.value != count)
      return fail_line(m_.duals.line, std::to_string(count) + " addresses are keys under more than one context, "
                                          "the manifest says " + std::to_string(m_.duals.value));
    return 1;
  }

  // Tells targets that this surface must hold from those that lead elsewhere. For the Step family
  // the bounds are where a stretch's first and last instructions start.
  bool inside_surface(uint8_t bank, uint16_t address) const {
    if (m_.family != Family::Step) return shard_of(bank, address) != nullptr;
    for (const Stretch& s : m_.stretches)
      if (s.bank == bank && address >= s.first && address <= s.last) return true;
    return false;
  }

  int targets() {
    // The manifest decides whether this check is made at all.
    if (!m_.check_targets) return 1;
    for (const Case& k : out_->cases) {
      if (k.site && k.site->kind == SiteKind::Indirect) {
        // Every member of a proved set is a key of the same bank and context.
        for (const uint16_t t : k.site->targets)
          if (!find(context_key(k.ctx, k.bank, t)))
            return fail_at(k.bank, k.address, k.ctx, site_where(m_, *k.site),
                           disassemble(k.bytes, k.ctx, k.address) + ": the proved target " + addr_text(k.bank, t) +
                               " is no " + context_name(k.ctx) + " key of the surface");
        continue;
      }
      // Indirect sites were dealt with above; for the other special sites the instruction's own
      // target is not checked here.
      if (k.site) continue;
      for (const uint32_t t : constant_targets(k)) {
        const uint8_t bank = uint8_t(t >> 16);
        const uint16_t target = uint16_t(t);
        // The target is looked up under the context of the jumping instruction. Targets outside
        // the surface pass here; for families other than Step, routed() checks their page.
        if (inside_surface(bank, target) && !find(context_key(k.ctx, bank, target)))
          return fail(k.bank, k.address, k.ctx, k.line,
                      disassemble(k.bytes, k.ctx, k.address) + ": the target " + addr_text(bank, target) + " is no " +
                          context_name(k.ctx) + " key of the surface");
      }
    }
    return 1;
  }

  // The constant targets of a case: branches, jumps and calls with their operand, a skip site's
  // target and a proved indirect site's set, as bank << 16 | address.
  static std::vector<uint32_t> constant_targets(const Case& k) {
    const OpcodeInfo& info = opcode_info(k.bytes[0]);
    const uint32_t bank = uint32_t(k.bank) << 16;
    // The low byte comes first: operand bytes 34 92 give 0x9234. Long jumps and calls take their
    // bank from the byte after these two.
    const uint16_t op16 = uint16_t(k.bytes[1] | (k.bytes[2] << 8));
    std::vector<uint32_t> out;
    if (k.site && k.site->kind == SiteKind::Skip) out.push_back(bank | k.site->skip_to);
    if (k.site && k.site->kind == SiteKind::Indirect)
      for (uint16_t t : k.site->targets) out.push_back(bank | t);
    // The offset is signed and counts from the end of the two-byte instruction: at 0x8010, operand
    // 0xFE is -2 and gives 0x8010 again. The 16-bit cast keeps the result in the same bank.
    if (info.mode == Mode::Rel8) out.push_back(bank | uint16_t(k.address + 2 + int8_t(k.bytes[1])));
    else if (info.kind == Kind::BRL) out.push_back(bank | uint16_t(k.address + 3 + int16_t(op16)));
    else if ((info.kind == Kind::JMP || info.kind == Kind::JSR) && info.mode == Mode::Abs) out.push_back(bank | op16);
    else if ((info.kind == Kind::JML || info.kind == Kind::JSL) && info.mode == Mode::Long)
      out.push_back(uint32_t(k.bytes[3]) << 16 | op16);
    return out;
  }

  // A constant target of a shard's case lies on a page that some surface's shard serves (or in
  // work RAM, which the work-RAM step function serves); elsewhere the step there would fail.
  int routed() {
    if (m_.family == Family::Step) return 1;
    // Built from surface_list() on the first call and reused for every later surface.
    static const std::set<uint32_t> pages = [] {
      std::set<uint32_t> p;
      for (const ListEntry& e : surface_list())
        if (e.type == ListEntry::ReentryPage || e.type == ListEntry::RomWidePage) p.insert(uint32_t(e.bank) << 16 | e.page);
      return p;
    }();
    for (const Case& k : out_->cases)
      for (const uint32_t t : constant_targets(k)) {
        const uint8_t bank = uint8_t(t >> 16);
        // The mask keeps the bank and clears the low ten bits, so pages are 0x400 bytes: target
        // 0x019234 is looked up as 0x019000. An entry's page must be in the same form to be found.
        if (bank == 0x7E || pages.count(t & 0xFFFC00u)) continue;
        return fail_at(k.bank, k.address, k.ctx, k.site ? site_where(m_, *k.site) : where(m_.at(k.line)),
                       disassemble(k.bytes, k.ctx, k.address) + ": the target " + addr_text(bank, uint16_t(t)) +
                           " lies on page " + addr_text(bank, uint16_t(t & 0xFC00)) +
                           ", which no surface has a shard for, so the step there would fail");
      }
    return 1;
  }

  const Manifest& m_;
  const Image& img_;
  // May be null, in which case no states are added and reached() has nothing to check.
  const Trace* trace_;
  SurfaceCases* out_;
  std::string* error_;
  // From a key to its position in the order of adding. Only add() uses it, to find duplicates and
  // name the earlier line.
  std::map<uint32_t, size_t> index_;
};

}  // namespace

// Returns 1 on success, or 0 with the reason in *error. `out` and `error` must not be null. After
// a failure `out` may hold part of the cases, possibly unsorted, so use it only when the result is
// 1.
int walk_surface(const Manifest& m, const Image& image, SurfaceCases* out, std::string* error, const Trace* trace) {
  assert(out && error);
  Walker w(m, image, trace, out, error);
  return w.run();
}

}  // namespace recomp
