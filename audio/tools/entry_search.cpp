// The entry-point search of proof_search.h: the dispatch tables that derived code reads, the
// candidates they list (found to any depth), the table of every candidate together and, when
// that is not the driver's, the smallest valid sets of them whose table shows the figures, tried
// by size with bounds, up to a count of sets.
#include <algorithm>
#include <bit>
#include <bitset>
#include <cstdio>
#include <map>
#include <memory>

#include "proof_search.h"

namespace {

constexpr uint8_t kJmpIndexed = 0x1F;    // JMP [!abs+X]
constexpr uint8_t kLoadIndexedX = 0xF5;  // MOV A,!abs+X
constexpr uint8_t kLoadIndexedY = 0xF6;  // MOV A,!abs+Y
constexpr uint32_t kBootProgram = 0xFFC0;

using OpcodeSet = std::bitset<256>;
using AddressSet = std::bitset<65536>;

bool is_load(uint8_t op) { return op == kLoadIndexedX || op == kLoadIndexedY; }

uint16_t word_at(const uint8_t* image, uint32_t a) {
  return static_cast<uint16_t>(smp_proof_byte(image, static_cast<uint16_t>(a)) |
                               smp_proof_byte(image, static_cast<uint16_t>(a + 1)) << 8);
}

bool covered(const SmpProofTable& t, uint32_t a) { return (t.code[a >> 3] >> (a & 7) & 1) != 0; }

// The opcodes executed in stages.
const OpcodeSet& staged_opcodes() {
  static const OpcodeSet set = [] {
    OpcodeSet s;
    for (const SmpOpcodeInfo& info : kSmpOpcodes) s[info.opcode] = info.staged != 0;
    return s;
  }();
  return set;
}

bool staged(uint8_t op) { return staged_opcodes()[op]; }

uint32_t staged_count(const OpcodeSet& ops) { return static_cast<uint32_t>((ops & staged_opcodes()).count()); }

std::string hex_list(const std::vector<uint16_t>& words) {
  std::string text;
  char buf[8];
  for (uint16_t w : words) {
    std::snprintf(buf, sizeof buf, "%s%04X", text.empty() ? "" : " ", w);
    text += buf;
  }
  return text.empty() ? "none" : text;
}

uint32_t distance(const ProofFigures& a, const ProofFigures& b) {
  auto d = [](uint32_t x, uint32_t y) { return x > y ? x - y : y - x; };
  return d(a.starts, b.starts) + d(a.ipl_starts, b.ipl_starts) + d(a.code_bytes, b.code_bytes) +
         d(a.code_runs, b.code_runs) + d(a.opcodes, b.opcodes) + d(a.staged, b.staged);
}

// A candidate entry and what its code adds to the base table.
struct Candidate {
  uint16_t entry;
  std::vector<uint16_t> starts;     // starts outside the base table, ascending
  std::vector<uint8_t> start_ops;   // their opcodes
  std::vector<uint16_t> bytes;      // code bytes outside the base table, ascending
  std::vector<uint16_t> operands;   // its operand bytes outside the base table
  std::vector<uint16_t> readers;    // readers of dispatch tables in its code, outside the base table
  std::vector<uint16_t> listed_by;  // readers of the tables that list it
  OpcodeSet ops;                    // opcodes of `starts`
};

// The candidates that the base table's code leads to, to any depth.
struct Universe {
  std::unique_ptr<SmpProofTable> base = std::make_unique<SmpProofTable>();
  std::vector<Candidate> candidates;  // in the order found
  size_t tables = 0;
  size_t refused = 0;  // words whose code alone cannot serve
};

class Discovery {
 public:
  Discovery(const uint8_t* image, uint8_t letter, const ProofFigures& want, Universe& u)
      : image_(image), letter_(letter), want_(want), u_(u), index_(65536, kUnseen) {}

  // Follows every table.
  void run() {
    std::vector<DispatchTable> queue = smp_dispatch_tables(image_, *u_.base, letter_);
    for (const DispatchTable& d : queue) seen_readers_[d.reader] = true;
    for (size_t q = 0; q < queue.size(); ++q) {
      ++u_.tables;
      const uint16_t reader = queue[q].reader;
      const std::vector<uint16_t> words = queue[q].words;  // the queue grows below
      for (uint16_t w : words) {
        if (u_.base->expected[w] != 0 || index_[w] == kRefused) continue;
        if (index_[w] == kUnseen) index_[w] = add(w, &queue);
        if (index_[w] == kRefused) continue;
        std::vector<uint16_t>& listed = u_.candidates[index_[w]].listed_by;
        if (std::find(listed.begin(), listed.end(), reader) == listed.end()) listed.push_back(reader);
      }
    }
  }

 private:
  static constexpr int32_t kUnseen = -1, kRefused = -2;

  // The candidate of word `w` (a new one, or one with the same code), or kRefused; the tables
  // its code reads join the queue.
  int32_t add(uint16_t w, std::vector<DispatchTable>* queue) {
    smp_proof_derive(*scratch_, image_, &w, 1);
    Candidate c;
    c.entry = w;
    if (!describe(*scratch_, c)) {
      ++u_.refused;
      return kRefused;
    }
    const auto same = by_code_.find(c.starts);
    if (same != by_code_.end()) return same->second;
    for (DispatchTable& d : smp_dispatch_tables(image_, *scratch_, letter_)) {
      if (u_.base->expected[d.reader] != 0) continue;
      c.readers.push_back(d.reader);
      if (seen_readers_[d.reader]) continue;
      seen_readers_[d.reader] = true;
      queue->push_back(std::move(d));
    }
    const int32_t index = static_cast<int32_t>(u_.candidates.size());
    by_code_.emplace(c.starts, index);
    u_.candidates.push_back(std::move(c));
    return index;
  }

  // What table `t` of one word adds to the base table; false when it cannot serve in any set.
  bool describe(const SmpProofTable& t, Candidate& c) const {
    const SmpProofTable& base = *u_.base;
    if (t.error != kProofOk) return false;
    ProofFigures with_base = smp_table_figures(base);
    OpcodeSet ops;
    for (int op = 0; op < 256; ++op) ops[op] = base.opcodes[op] != 0;
    for (uint32_t a = 0; a < 65536; ++a) {
      const uint8_t op = t.expected[a];
      if (op != 0 && base.expected[a] == 0) {
        if (covered(base, a)) return false;  // inside a base instruction
        if (!(smp_opcode_info(op)->drivers & letter_)) return false;
        c.starts.push_back(static_cast<uint16_t>(a));
        c.start_ops.push_back(op);
        c.ops[op] = true;
        ops[op] = true;
        ++with_base.starts;
        if (a >= kBootProgram) ++with_base.ipl_starts;
      }
      if (!covered(t, a)) continue;
      if (op == 0 && base.expected[a] != 0) return false;  // covers a base instruction's start
      if (covered(base, a)) continue;
      c.bytes.push_back(static_cast<uint16_t>(a));
      ++with_base.code_bytes;
      if (op == 0) c.operands.push_back(static_cast<uint16_t>(a));
    }
    return with_base.starts <= want_.starts && with_base.ipl_starts <= want_.ipl_starts &&
           with_base.code_bytes <= want_.code_bytes && ops.count() <= want_.opcodes &&
           staged_count(ops) <= want_.staged;
  }

  const uint8_t* image_;
  uint8_t letter_;
  ProofFigures want_;
  Universe& u_;
  std::vector<int32_t> index_;
  std::unique_ptr<SmpProofTable> scratch_ = std::make_unique<SmpProofTable>();
  std::unique_ptr<AddressSet> seen_readers_storage_ = std::make_unique<AddressSet>();
  AddressSet& seen_readers_ = *seen_readers_storage_;
  std::map<std::vector<uint16_t>, int32_t> by_code_;
};

// Whether a candidate is listed by a table that the base code reads, or the code of a chosen
// candidate already `reached`.
bool listed_by_reached(const Universe& u, const std::vector<size_t>& chosen, const Candidate& c,
                       const std::vector<bool>& reached) {
  for (uint16_t r : c.listed_by) {
    if (u.base->expected[r] != 0) return true;
    for (size_t i = 0; i < chosen.size(); ++i) {
      const std::vector<uint16_t>& readers = u.candidates[chosen[i]].readers;
      if (reached[i] && std::binary_search(readers.begin(), readers.end(), r)) return true;
    }
  }
  return false;
}

// Every chosen candidate is listed by a table that the base code or a valid chosen one reads.
bool valid_set(const Universe& u, const std::vector<size_t>& chosen) {
  std::vector<bool> reached(chosen.size(), false);
  size_t count = 0;
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t i = 0; i < chosen.size(); ++i) {
      if (reached[i] || !listed_by_reached(u, chosen, u.candidates[chosen[i]], reached)) continue;
      reached[i] = true;
      ++count;
      grew = true;
    }
  }
  return count == chosen.size();
}

// A set of the starts that candidates add, one bit per distinct start.
class StartBits {
 public:
  explicit StartBits(size_t n = 0) : words_((n + 63) / 64, 0) {}
  void set(size_t i) { words_[i / 64] |= uint64_t(1) << (i % 64); }
  void clear(size_t i) { words_[i / 64] &= ~(uint64_t(1) << (i % 64)); }
  StartBits& operator|=(const StartBits& o) {
    for (size_t i = 0; i < words_.size(); ++i) words_[i] |= o.words_[i];
    return *this;
  }
  // The starts in this set or in `o`.
  uint32_t count_with(const StartBits& o) const {
    uint32_t n = 0;
    for (size_t i = 0; i < words_.size(); ++i) n += static_cast<uint32_t>(std::popcount(words_[i] | o.words_[i]));
    return n;
  }

 private:
  std::vector<uint64_t> words_;
};

// The table of every candidate together. When it shows the figures it is the only table that a
// set can give: a set shows as many starts only with all of them. The entries are then every
// candidate but those whose starts the others give as well (the smallest first), each dropped
// while the rest stays valid. False when that table does not show the figures.
bool whole_set(const uint8_t* image, const std::vector<uint16_t>& base, const Universe& u, const ProofFigures& want,
               std::vector<size_t>* chosen) {
  std::vector<uint16_t> all = base;
  for (const Candidate& c : u.candidates) all.push_back(c.entry);
  auto t = std::make_unique<SmpProofTable>();
  smp_proof_derive(*t, image, all.data(), all.size());
  chosen->clear();
  for (size_t i = 0; i < u.candidates.size(); ++i) chosen->push_back(i);
  if (t->error != kProofOk || !(smp_table_figures(*t) == want) || !valid_set(u, *chosen)) return false;
  std::vector<uint32_t> givers(65536, 0);
  for (const Candidate& c : u.candidates)
    for (uint16_t s : c.starts) ++givers[s];
  std::vector<size_t> order = *chosen;
  std::stable_sort(order.begin(), order.end(), [&u](size_t a, size_t b) {
    return u.candidates[a].starts.size() < u.candidates[b].starts.size();
  });
  for (size_t i : order) {
    const Candidate& c = u.candidates[i];
    if (!std::all_of(c.starts.begin(), c.starts.end(), [&](uint16_t s) { return givers[s] > 1; })) continue;
    std::vector<size_t> rest;
    for (size_t j : *chosen)
      if (j != i) rest.push_back(j);
    if (!valid_set(u, rest)) continue;
    *chosen = std::move(rest);
    for (uint16_t s : c.starts) --givers[s];
  }
  return true;
}

// The sets of candidates by size, from none upward, each extended only while the figures
// allow: what it has added stays within them, and the starts that it and the rest could add
// together, and their opcodes, reach them. Ends after `limit` sets.
class SetSearch {
 public:
  SetSearch(const Universe& u, const ProofFigures& want, uint64_t limit) : u_(u), want_(want), limit_(limit) {
    const SmpProofTable& base = *u.base;
    for (uint32_t a = 0; a < 65536; ++a) {
      starts_[a] = base.expected[a] != 0;
      code_[a] = covered(base, a);
      if (base.expected[a] != 0) ++op_refs_[base.expected[a]];
    }
    for (int op = 0; op < 256; ++op) ops_[op] = op_refs_[op] != 0;
    acc_ = smp_table_figures(base);
    base_starts_ = acc_.starts;
    for (size_t i = 0; i < u.candidates.size(); ++i) order_.push_back(i);
    std::stable_sort(order_.begin(), order_.end(), [&u](size_t a, size_t b) {
      return u.candidates[a].starts.size() > u.candidates[b].starts.size();
    });
    bit_of_.assign(65536, 0);
    size_t bits = 0;
    std::vector<bool> seen(65536, false);
    for (const Candidate& c : u.candidates)
      for (uint16_t s : c.starts)
        if (!seen[s]) seen[s] = true, bit_of_[s] = static_cast<uint32_t>(bits++);
    const size_t n = order_.size();
    chosen_bits_ = StartBits(bits);
    suffix_starts_.assign(n + 1, StartBits(bits));
    suffix_ops_.assign(n + 1, OpcodeSet());
    for (size_t i = n; i-- > 0;) {
      const Candidate& c = u.candidates[order_[i]];
      suffix_starts_[i] = suffix_starts_[i + 1];
      for (uint16_t s : c.starts) suffix_starts_[i].set(bit_of_[s]);
      suffix_ops_[i] = suffix_ops_[i + 1] | c.ops;
    }
    closest_distance_ = distance(acc_, want_);
    closest_figures_ = acc_;
  }

  // Tries the sets by size until one size holds a match, every size is done or the limit is met.
  void run() {
    for (size_t size = 0; size <= order_.size() && !stop_; ++size) {
      visit(0, size);
      if (limited_) return;
      sizes_done_ = size + 1;
      if (matched_) return;
    }
  }

  bool limited() const { return limited_; }
  bool matched() const { return matched_; }
  bool ambiguous() const { return ambiguous_; }
  const std::vector<size_t>& found() const { return found_; }
  const std::vector<size_t>& other() const { return other_; }
  size_t sizes_done() const { return sizes_done_; }  // sizes 0 .. sizes_done() - 1 tried in full
  uint64_t sets_tried() const { return sets_; }
  const std::vector<size_t>& closest() const { return closest_; }
  const ProofFigures& closest_figures() const { return closest_figures_; }

 private:
  // Extends the chosen set by `more` candidates from order_[from] on.
  void visit(size_t from, size_t more) {
    if (stop_) return;
    if (sets_ == limit_) {
      limited_ = stop_ = true;
      return;
    }
    ++sets_;
    if (more == 0) {
      judge();
      return;
    }
    for (size_t j = from; j + more <= order_.size() && !stop_; ++j) {
      if (base_starts_ + chosen_bits_.count_with(suffix_starts_[j]) < want_.starts) break;
      const OpcodeSet reachable = ops_ | suffix_ops_[j];
      if (reachable.count() < want_.opcodes || staged_count(reachable) < want_.staged) break;
      const size_t mark_starts = undo_starts_.size(), mark_bytes = undo_bytes_.size();
      if (!add(u_.candidates[order_[j]])) continue;
      chosen_.push_back(order_[j]);
      if (!exceeds()) {
        note_closest();
        visit(j + 1, more - 1);
      }
      chosen_.pop_back();
      undo(mark_starts, mark_bytes);
    }
  }

  // Adds a candidate's code; false, changing nothing, when it overlaps the set or adds no start.
  bool add(const Candidate& c) {
    for (uint16_t b : c.operands)
      if (starts_[b]) return false;
    bool adds = false;
    for (uint16_t s : c.starts) {
      if (starts_[s]) continue;
      if (code_[s]) return false;
      adds = true;
    }
    if (!adds) return false;
    for (size_t i = 0; i < c.starts.size(); ++i) {
      const uint16_t s = c.starts[i];
      if (starts_[s]) continue;
      starts_[s] = true;
      chosen_bits_.set(bit_of_[s]);
      undo_starts_.push_back(s);
      undo_ops_.push_back(c.start_ops[i]);
      ++acc_.starts;
      if (s >= kBootProgram) ++acc_.ipl_starts;
      if (op_refs_[c.start_ops[i]]++ == 0) set_opcode(c.start_ops[i], true);
    }
    for (uint16_t b : c.bytes) {
      if (code_[b]) continue;
      code_[b] = true;
      ++acc_.code_bytes;
      acc_.code_runs = acc_.code_runs + 1 - neighbours(b);
      undo_bytes_.push_back(b);
    }
    return true;
  }

  void undo(size_t mark_starts, size_t mark_bytes) {
    while (undo_bytes_.size() > mark_bytes) {
      const uint16_t b = undo_bytes_.back();
      undo_bytes_.pop_back();
      code_[b] = false;
      --acc_.code_bytes;
      acc_.code_runs = acc_.code_runs + neighbours(b) - 1;
    }
    while (undo_starts_.size() > mark_starts) {
      const uint16_t s = undo_starts_.back();
      const uint8_t op = undo_ops_.back();
      undo_starts_.pop_back();
      undo_ops_.pop_back();
      starts_[s] = false;
      chosen_bits_.clear(bit_of_[s]);
      --acc_.starts;
      if (s >= kBootProgram) --acc_.ipl_starts;
      if (--op_refs_[op] == 0) set_opcode(op, false);
    }
  }

  uint32_t neighbours(uint16_t b) const {
    return (b > 0 && code_[b - 1u]) + (b < 0xFFFF && code_[b + 1u]);
  }

  void set_opcode(uint8_t op, bool on) {
    ops_[op] = on;
    acc_.opcodes = on ? acc_.opcodes + 1 : acc_.opcodes - 1;
    if (staged(op)) acc_.staged = on ? acc_.staged + 1 : acc_.staged - 1;
  }

  bool exceeds() const {
    return acc_.starts > want_.starts || acc_.ipl_starts > want_.ipl_starts || acc_.code_bytes > want_.code_bytes ||
           acc_.opcodes > want_.opcodes || acc_.staged > want_.staged;
  }

  void note_closest() {
    const uint32_t d = distance(acc_, want_);
    if (d >= closest_distance_) return;
    closest_distance_ = d;
    closest_ = chosen_;
    closest_figures_ = acc_;
  }

  // A set of the size being tried: a match when it shows the figures and is valid; a second
  // match with another table ends the search.
  void judge() {
    if (!(acc_ == want_) || !valid_set(u_, chosen_)) return;
    if (!matched_) {
      matched_ = true;
      found_ = chosen_;
      found_starts_ = std::make_unique<AddressSet>(starts_);
    } else if (*found_starts_ != starts_) {
      ambiguous_ = stop_ = true;
      other_ = chosen_;
    }
  }

  const Universe& u_;
  ProofFigures want_;
  uint64_t limit_;
  std::vector<size_t> order_;  // candidates by the starts they add, most first
  std::vector<uint32_t> bit_of_;  // a candidate start's bit in the StartBits sets
  StartBits chosen_bits_;         // the starts that the chosen candidates add
  std::vector<StartBits> suffix_starts_;  // those that order_[i..] add
  std::vector<OpcodeSet> suffix_ops_;
  std::unique_ptr<AddressSet> starts_storage_ = std::make_unique<AddressSet>();
  std::unique_ptr<AddressSet> code_storage_ = std::make_unique<AddressSet>();
  AddressSet& starts_ = *starts_storage_;
  AddressSet& code_ = *code_storage_;
  uint32_t op_refs_[256] = {};
  OpcodeSet ops_;
  ProofFigures acc_{};
  uint32_t base_starts_ = 0;
  std::vector<size_t> chosen_;
  std::vector<uint16_t> undo_starts_, undo_bytes_;
  std::vector<uint8_t> undo_ops_;
  uint64_t sets_ = 0;
  bool stop_ = false, limited_ = false, matched_ = false, ambiguous_ = false;
  size_t sizes_done_ = 0;
  std::vector<size_t> found_, other_, closest_;
  std::unique_ptr<AddressSet> found_starts_;
  uint32_t closest_distance_;
  ProofFigures closest_figures_;
};

// The entries of `chosen` in the order found.
std::vector<uint16_t> entries_of(const Universe& u, std::vector<size_t> chosen) {
  std::sort(chosen.begin(), chosen.end());
  std::vector<uint16_t> entries;
  for (size_t i : chosen) entries.push_back(u.candidates[i].entry);
  return entries;
}

std::string with(const std::vector<uint16_t>& base, const std::vector<uint16_t>& more) {
  std::vector<uint16_t> all = base;
  all.insert(all.end(), more.begin(), more.end());
  return hex_list(all);
}

// "12 tables", "1 table".
std::string count_of(size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// Why the search found no entries: the candidates, what ended it, the base table's figures, those
// of every candidate together and the closest ones found.
std::string refusal(const uint8_t* image, const Universe& u, const SetSearch& search, const std::vector<uint16_t>& base,
                    const ProofFigures& want, uint64_t set_limit) {
  std::vector<uint16_t> candidates;
  for (const Candidate& c : u.candidates) candidates.push_back(c.entry);
  std::string text = "candidates " + hex_list(candidates) + " (from " + count_of(u.tables, "table") +
                     (u.refused ? "; " + std::to_string(u.refused) + " more words refused alone)" : ")");
  if (search.ambiguous())
    return text + ": both " + hex_list(entries_of(u, search.found())) + " and " +
           hex_list(entries_of(u, search.other())) + " give " + smp_figures_text(want) + " (different tables)";
  if (search.limited()) {
    text += ": the search reached its limit of " + std::to_string(set_limit) + " sets";
    if (search.matched())
      text += " before it had tried every other set of the size of " + with(base, entries_of(u, search.found()));
    else if (search.sizes_done() > 0)
      text += ", every set of up to " + count_of(search.sizes_done() - 1, "candidate") + " tried: none gives " +
              smp_figures_text(want);
  } else {
    text += ": no set gives " + smp_figures_text(want);
  }
  text += "; the entries " + hex_list(base) + " alone give " + smp_figures_text(smp_table_figures(*u.base));
  if (!candidates.empty()) {
    std::vector<uint16_t> all = base;
    all.insert(all.end(), candidates.begin(), candidates.end());
    auto t = std::make_unique<SmpProofTable>();
    smp_proof_derive(*t, image, all.data(), all.size());
    text += t->error == kProofOk ? "; with every candidate " + smp_figures_text(smp_table_figures(*t))
                                 : "; with every candidate " + smp_table_refusal(*t, 0, want);
  }
  if (!search.closest().empty())
    text += "; closest: the entries " + with(base, entries_of(u, search.closest())) + " give " +
            smp_figures_text(search.closest_figures());
  return text;
}

}  // namespace

std::vector<DispatchTable> smp_dispatch_tables(const uint8_t* image, const SmpProofTable& t, uint8_t letter) {
  std::vector<DispatchTable> tables;
  const CodeRange* range = smp_driver_code_range(letter);
  if (range == nullptr) return tables;
  auto loads = std::make_unique<AddressSet>();
  for (uint32_t pc = 0; pc < kBootProgram; ++pc)
    if (is_load(t.expected[pc])) (*loads)[word_at(image, pc + 1)] = true;
  for (uint32_t pc = 0; pc < kBootProgram; ++pc) {
    const uint8_t op = t.expected[pc];
    if (op != kJmpIndexed && !is_load(op)) continue;
    const uint16_t at = word_at(image, pc + 1);
    if (is_load(op) && at > 0 && (*loads)[at - 1u]) continue;  // the high bytes of a table read at `at - 1`
    DispatchTable d{static_cast<uint16_t>(pc), at, {}};
    for (uint32_t a = at; a < 0xFFFF; a += 2) {
      const uint16_t w = word_at(image, a);
      if (w < range->low || w > range->high) break;
      d.words.push_back(w);
    }
    if (!d.words.empty()) tables.push_back(std::move(d));
  }
  return tables;
}

int smp_find_entries(const uint8_t* image, const std::vector<uint16_t>& base, uint8_t letter,
                     const ProofFigures& want, std::vector<uint16_t>* entries, std::string* report,
                     uint64_t set_limit) {
  Universe u;
  smp_proof_derive(*u.base, image, base.data(), base.size());
  const std::string unusable = smp_table_refusal(*u.base, letter, smp_table_figures(*u.base));
  if (!unusable.empty()) {
    *report = "the entries " + hex_list(base) + " cannot serve: " + unusable;
    return 0;
  }
  Discovery(image, letter, want, u).run();
  const std::string from = count_of(u.candidates.size(), "candidate") + " from " + count_of(u.tables, "table");
  std::vector<size_t> chosen;
  if (whole_set(image, base, u, want, &chosen)) {
    *entries = base;
    const std::vector<uint16_t> found = entries_of(u, chosen);
    entries->insert(entries->end(), found.begin(), found.end());
    *report = "entry search: all " + from + " together give the figures, " + std::to_string(chosen.size()) +
              " of them needed";
    return 1;
  }
  SetSearch search(u, want, set_limit);
  search.run();
  if (search.matched() && !search.ambiguous() && !search.limited()) {
    *entries = base;
    const std::vector<uint16_t> found = entries_of(u, search.found());
    entries->insert(entries->end(), found.begin(), found.end());
    *report = "entry search: " + std::to_string(search.sets_tried()) + " sets of " + from + " tried";
    return 1;
  }
  *report = refusal(image, u, search, base, want, set_limit);
  return 0;
}
