// The entry-point search of proof_search.h: the candidates that the dispatch tables of derived
// code list (found to any depth), the table of every candidate together and, when that is not
// the driver's, the valid sets of them whose table shows the figures, tried level by level from
// none upward and from every candidate downward, with bounds, up to a count of sets.
#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "dispatch_tables.h"
#include "proof_search.h"

namespace {

constexpr uint32_t kBootProgram = 0xFFC0;
constexpr size_t kNamed = 8;  // the sets of different tables, the tables and the words that a refusal names

using OpcodeSet = std::bitset<256>;
using AddressSet = std::bitset<65536>;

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

// "$04 (OR A,dp) at $1312".
std::string opcode_at(uint8_t op, uint32_t at) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "$%02X (%s) at $%04X", op, smp_opcode_info(op)->name, at);
  return buf;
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
};

// A listed word that is no candidate: its code alone cannot serve, for `why`.
struct LeftOut {
  uint16_t word;
  std::string why;
};

// The candidates that the base table's code leads to, to any depth.
struct Universe {
  std::unique_ptr<SmpProofTable> base = std::make_unique<SmpProofTable>();
  std::vector<Candidate> candidates;  // in the order found
  std::vector<DispatchTable> tables;  // read, in the order followed
  std::vector<LeftOut> left_out;      // in the order found
};

class Discovery {
 public:
  Discovery(const uint8_t* image, uint8_t letter, const ProofFigures& want, Universe& u)
      : image_(image), letter_(letter), want_(want), u_(u), index_(65536, kUnseen), code_starts_(image, letter) {}

  // Follows every table.
  void run() {
    std::vector<DispatchTable>& queue = u_.tables;
    queue = smp_dispatch_tables(image_, *u_.base, letter_, &code_starts_);
    for (const DispatchTable& d : queue) seen_readers_[d.reader] = true;
    for (size_t q = 0; q < queue.size(); ++q) {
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
    std::string why = describe(*scratch_, c);
    if (!why.empty()) {
      u_.left_out.push_back({w, std::move(why)});
      return kRefused;
    }
    const auto same = by_code_.find(c.starts);
    if (same != by_code_.end()) return same->second;
    for (DispatchTable& d : smp_dispatch_tables(image_, *scratch_, letter_, &code_starts_)) {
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

  // What table `t` of one word adds to the base table; why it cannot serve in any set, or empty.
  std::string describe(const SmpProofTable& t, Candidate& c) const {
    const SmpProofTable& base = *u_.base;
    if (t.error != kProofOk) return "its code does not derive: " + smp_table_refusal(t, letter_, want_);
    ProofFigures with_base = smp_table_figures(base);
    OpcodeSet ops;
    for (int op = 0; op < 256; ++op) ops[op] = base.opcodes[op] != 0;
    for (uint32_t a = 0; a < 65536; ++a) {
      const uint8_t op = t.expected[a];
      if (op != 0 && base.expected[a] == 0) {
        if (covered(base, a)) return "its code overlaps the base entries' code";
        if (!(smp_opcode_info(op)->drivers & letter_))
          return "its code holds " + opcode_at(op, a) + ", outside the driver's set";
        c.starts.push_back(static_cast<uint16_t>(a));
        c.start_ops.push_back(op);
        ops[op] = true;
        ++with_base.starts;
        if (a >= kBootProgram) ++with_base.ipl_starts;
      }
      if (!covered(t, a)) continue;
      if (op == 0 && base.expected[a] != 0) return "its code overlaps the base entries' code";
      if (covered(base, a)) continue;
      c.bytes.push_back(static_cast<uint16_t>(a));
      ++with_base.code_bytes;
      if (op == 0) c.operands.push_back(static_cast<uint16_t>(a));
    }
    const bool fits = with_base.starts <= want_.starts && with_base.ipl_starts <= want_.ipl_starts &&
                      with_base.code_bytes <= want_.code_bytes && ops.count() <= want_.opcodes &&
                      staged_count(ops) <= want_.staged;
    return fits ? "" : "with the base entries alone it shows more than the figures";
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
  CodeStarts code_starts_;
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

// The candidates of `chosen` that its table needs: every one but those whose starts the others
// give as well (the smallest first), each left out while the rest stays valid.
std::vector<size_t> needed(const Universe& u, std::vector<size_t> chosen) {
  std::vector<uint32_t> givers(65536, 0);
  for (size_t i : chosen)
    for (uint16_t s : u.candidates[i].starts) ++givers[s];
  std::vector<size_t> order = chosen;
  std::stable_sort(order.begin(), order.end(), [&u](size_t a, size_t b) {
    return u.candidates[a].starts.size() < u.candidates[b].starts.size();
  });
  for (size_t i : order) {
    const Candidate& c = u.candidates[i];
    if (!std::all_of(c.starts.begin(), c.starts.end(), [&](uint16_t s) { return givers[s] > 1; })) continue;
    std::vector<size_t> rest;
    for (size_t j : chosen)
      if (j != i) rest.push_back(j);
    if (!valid_set(u, rest)) continue;
    chosen = std::move(rest);
    for (uint16_t s : c.starts) --givers[s];
  }
  return chosen;
}

// The table of every candidate together. When it shows the figures it is the only table that a
// set can give: a set shows as many starts only with all of them. The entries are then the
// candidates that it needs. False when that table does not show the figures.
bool whole_set(const uint8_t* image, const std::vector<uint16_t>& base, const Universe& u, const ProofFigures& want,
               std::vector<size_t>* chosen) {
  std::vector<uint16_t> all = base;
  for (const Candidate& c : u.candidates) all.push_back(c.entry);
  auto t = std::make_unique<SmpProofTable>();
  smp_proof_derive(*t, image, all.data(), all.size());
  chosen->clear();
  for (size_t i = 0; i < u.candidates.size(); ++i) chosen->push_back(i);
  if (t->error != kProofOk || !(smp_table_figures(*t) == want) || !valid_set(u, *chosen)) return false;
  *chosen = needed(u, std::move(*chosen));
  return true;
}

// x / 2 rounded down and up.
int64_t floor_half(int64_t x) { return x >= 0 ? x / 2 : -((1 - x) / 2); }
int64_t ceil_half(int64_t x) { return -floor_half(-x); }

// One start that candidates add to the base table.
struct StartInfo {
  uint16_t address;
  uint8_t op;
  uint8_t length;
  bool ipl;
  bool staged;
};

// What a set of starts shows, counted with references so that starts that several candidates
// give (a shared tail, a subroutine) count once: starts by instruction length, those in the boot
// program, opcodes and staged opcodes.
struct Tally {
  int64_t by_length[4] = {};
  uint32_t ipl = 0, opcodes = 0, staged = 0;
  uint32_t op_refs[256] = {};

  void add(uint8_t op, uint8_t length, bool in_ipl, bool is_staged) {
    ++by_length[length];
    ipl += in_ipl;
    if (op_refs[op]++ == 0) ++opcodes, staged += is_staged;
  }
  void add(const StartInfo& s) { add(s.op, s.length, s.ipl, s.staged); }
  void remove(const StartInfo& s) {
    --by_length[s.length];
    ipl -= s.ipl;
    if (--op_refs[s.op] == 0) --opcodes, staged -= s.staged;
  }
  int64_t starts() const { return by_length[1] + by_length[2] + by_length[3]; }
};

// The valid sets of candidates whose table, with the base table, shows the figures, tried in
// rounds: round r tries the sets of r candidates (upward from none), then those of all
// candidates but r (downward from every candidate), every round until the two directions meet,
// so that a set of another size that gives another table is found too; a size that cannot show
// the figures (size_can_fit) is passed over. Each level is one search over the candidates, each
// taken or left out, pruned by what the taken ones show already (at most the figures) and what
// the taken and undecided ones can still show together (at least the figures): starts in the
// boot program, opcodes and staged opcodes, and starts by instruction length, which fix the
// starts and the code bytes.
// Every start counts once, however many candidates give it. Ends after `limit` sets.
class SetSearch {
 public:
  SetSearch(const Universe& u, const ProofFigures& want, uint64_t limit)
      : u_(u), want_(want), limit_(limit), id_of_(65536, 0), byte_refs_(65536, 0) {
    const SmpProofTable& base = *u.base;
    for (uint32_t a = 0; a < 65536; ++a) {
      starts_[a] = base.expected[a] != 0;
      code_[a] = covered(base, a);
      if (base.expected[a] == 0) continue;
      const SmpOpcodeInfo* info = smp_opcode_info(base.expected[a]);
      in_.add(info->opcode, info->length, a >= kBootProgram, info->staged != 0);
    }
    most_ = in_;
    code_bytes_ = base.code_bytes;
    code_runs_ = base.code_runs;
    ids_.resize(u.candidates.size());
    std::vector<bool> seen(65536, false);
    for (size_t i = 0; i < u.candidates.size(); ++i) {
      const Candidate& c = u.candidates[i];
      order_.push_back(i);
      for (size_t k = 0; k < c.starts.size(); ++k) {
        const uint16_t s = c.starts[k];
        if (!seen[s]) {
          seen[s] = true;
          id_of_[s] = static_cast<uint32_t>(info_.size());
          const SmpOpcodeInfo* info = smp_opcode_info(c.start_ops[k]);
          info_.push_back({s, info->opcode, info->length, s >= kBootProgram, info->staged != 0});
          most_refs_.push_back(0);
          in_refs_.push_back(0);
        }
        const uint32_t id = id_of_[s];
        ids_[i].push_back(id);
        if (most_refs_[id]++ == 0) most_.add(info_[id]);
      }
    }
    std::stable_sort(order_.begin(), order_.end(), [&u](size_t a, size_t b) {
      return u.candidates[a].starts.size() > u.candidates[b].starts.size();
    });
    // Per candidate, the starts that it alone gives, in all and of each length; then, for each
    // k, the sum of the k smallest of each.
    std::vector<int64_t> own[4];
    for (size_t i = 0; i < u.candidates.size(); ++i) {
      int64_t of_length[4] = {};
      for (uint32_t id : ids_[i])
        if (most_refs_[id] == 1) ++of_length[0], ++of_length[info_[id].length];
      for (int k = 0; k < 4; ++k) own[k].push_back(of_length[k]);
    }
    for (int k = 0; k < 4; ++k) {
      std::sort(own[k].begin(), own[k].end());
      fewest_[k].assign(1, 0);
      for (int64_t v : own[k]) fewest_[k].push_back(fewest_[k].back() + v);
    }
    closest_distance_ = distance(figures(), want_);
    closest_figures_ = figures();
  }

  void run() {
    const size_t n = order_.size();
    for (size_t r = 0; 2 * r <= n; ++r) {
      level(r);
      if (!stop_ && n - r != r) level(n - r);
      if (limited_) return;
      rounds_done_ = r + 1;
    }
  }

  // The least and the most candidates of a set that can show the figures (searched), or
  // least > most when no size can.
  size_t least_size() const { return least_size_; }
  size_t most_size() const { return most_size_; }

  bool limited() const { return limited_; }
  // The sets of different tables that give the figures, in the order found (kNamed at most),
  // and how many more did.
  const std::vector<std::vector<size_t>>& matches() const { return matches_; }
  uint64_t unnamed() const { return unnamed_; }
  size_t rounds_done() const { return rounds_done_; }  // rounds 0 .. rounds_done() - 1 tried in full
  uint64_t sets_tried() const { return sets_; }
  const std::vector<size_t>& closest() const { return closest_; }
  const ProofFigures& closest_figures() const { return closest_figures_; }

 private:
  // The sets of `size` candidates, unless no set of that size can show the figures.
  void level(size_t size) {
    if (!size_can_fit(size)) return;
    least_size_ = std::min(least_size_, size);
    most_size_ = std::max(most_size_, size);
    size_ = size;
    descend(0, 0);
  }

  // Decides the candidates from order_[pos] on, `taken` of them taken so far.
  void descend(size_t pos, size_t taken) {
    if (stop_ || !within_bounds(taken, order_.size() - pos)) return;
    if (sets_ == limit_) {
      limited_ = stop_ = true;
      return;
    }
    ++sets_;
    if (pos == order_.size()) {
      judge();
      return;
    }
    const size_t c = order_[pos];
    if (taken < size_ && take(c)) {
      chosen_.push_back(c);
      note_closest();
      descend(pos + 1, taken + 1);
      chosen_.pop_back();
      untake(c);
    }
    leave_out(c);
    descend(pos + 1, taken);
    take_back(c);
  }

  bool within_bounds(size_t taken, size_t open) const {
    if (taken > size_ || taken + open < size_) return false;
    if (in_.ipl > want_.ipl_starts || most_.ipl < want_.ipl_starts) return false;
    if (in_.opcodes > want_.opcodes || most_.opcodes < want_.opcodes) return false;
    if (in_.staged > want_.staged || most_.staged < want_.staged) return false;
    return lengths_fit(in_.by_length, most_.by_length);
  }

  // Whether starts of one, two and three bytes, each between `least` and `most`, can make the
  // starts and code bytes of the figures: c1 + c2 + c3 = starts and c2 + 2 c3 = code bytes -
  // starts, so c3 = t, c2 = d - 2 t and c1 = starts - d + t for the operand bytes d and some t.
  bool lengths_fit(const int64_t* least, const int64_t* most) const {
    const int64_t d = int64_t(want_.code_bytes) - int64_t(want_.starts);
    const int64_t one = int64_t(want_.starts) - d;
    const int64_t lo = std::max({least[3], least[1] - one, ceil_half(d - most[2])});
    const int64_t hi = std::min({most[3], most[1] - one, floor_half(d - least[2])});
    return lo <= hi;
  }

  // Whether a set of `size` candidates can show the starts and code bytes of the figures, by the
  // starts of each length that only one candidate gives: taking `size` of them adds at least the
  // fewest such starts of any `size`, and leaving out the others loses at least the fewest of
  // any n - `size`.
  bool size_can_fit(size_t size) const {
    const size_t out = order_.size() - size;
    int64_t least[4], most[4];
    for (int length = 1; length <= 3; ++length) {
      least[length] = in_.by_length[length] + fewest_[length][size];
      most[length] = most_.by_length[length] - fewest_[length][out];
    }
    const int64_t starts = int64_t(want_.starts);
    return in_.starts() + fewest_[0][size] <= starts && most_.starts() - fewest_[0][out] >= starts &&
           lengths_fit(least, most);
  }

  // Takes a candidate's code; false, changing nothing, when it overlaps the taken code.
  bool take(size_t i) {
    const Candidate& c = u_.candidates[i];
    for (uint16_t b : c.operands)
      if (starts_[b]) return false;
    for (uint16_t s : c.starts)
      if (!starts_[s] && code_[s]) return false;
    for (uint32_t id : ids_[i]) {
      if (in_refs_[id]++ != 0) continue;
      starts_[info_[id].address] = true;
      in_.add(info_[id]);
    }
    for (uint16_t b : c.bytes) {
      if (byte_refs_[b]++ != 0) continue;
      code_[b] = true;
      ++code_bytes_;
      code_runs_ = code_runs_ + 1 - neighbours(b);
    }
    return true;
  }

  void untake(size_t i) {
    const Candidate& c = u_.candidates[i];
    for (uint16_t b : c.bytes) {
      if (--byte_refs_[b] != 0) continue;
      code_[b] = false;
      --code_bytes_;
      code_runs_ = code_runs_ + neighbours(b) - 1;
    }
    for (uint32_t id : ids_[i]) {
      if (--in_refs_[id] != 0) continue;
      starts_[info_[id].address] = false;
      in_.remove(info_[id]);
    }
  }

  void leave_out(size_t i) {
    for (uint32_t id : ids_[i])
      if (--most_refs_[id] == 0) most_.remove(info_[id]);
  }

  void take_back(size_t i) {
    for (uint32_t id : ids_[i])
      if (most_refs_[id]++ == 0) most_.add(info_[id]);
  }

  uint32_t neighbours(uint16_t b) const {
    return (b > 0 && code_[b - 1u]) + (b < 0xFFFF && code_[b + 1u]);
  }

  // The figures of the taken candidates' table with the base table.
  ProofFigures figures() const {
    return {static_cast<uint32_t>(in_.starts()), in_.ipl, code_bytes_, code_runs_, in_.opcodes, in_.staged};
  }

  void note_closest() {
    const uint32_t d = distance(figures(), want_);
    if (d >= closest_distance_) return;
    closest_distance_ = d;
    closest_ = chosen_;
    closest_figures_ = figures();
  }

  // A set of the level's size: a match when it shows the figures and is valid, kept when no
  // match kept already gives its table.
  void judge() {
    if (!(figures() == want_) || !valid_set(u_, chosen_)) return;
    for (const auto& starts : match_starts_)
      if (*starts == starts_) return;
    if (matches_.size() == kNamed) {
      ++unnamed_;
      return;
    }
    matches_.push_back(chosen_);
    match_starts_.push_back(std::make_unique<AddressSet>(starts_));
  }

  const Universe& u_;
  ProofFigures want_;
  uint64_t limit_;
  std::vector<size_t> order_;                // candidates by the starts they add, most first
  std::vector<StartInfo> info_;              // the distinct starts that candidates add
  std::vector<uint32_t> id_of_;              // a start's index in info_
  std::vector<std::vector<uint32_t>> ids_;   // each candidate's starts
  std::vector<uint32_t> in_refs_, most_refs_;  // per start: taken candidates, taken or undecided ones that give it
  std::vector<int64_t> fewest_[4];             // [k]: the fewest starts (of length 1-3; [0] any) k give alone
  Tally in_, most_;                          // with the base table's starts
  std::vector<uint16_t> byte_refs_;          // per address: taken candidates whose code holds it
  std::unique_ptr<AddressSet> starts_storage_ = std::make_unique<AddressSet>();
  std::unique_ptr<AddressSet> code_storage_ = std::make_unique<AddressSet>();
  AddressSet& starts_ = *starts_storage_;  // of the base table and the taken candidates
  AddressSet& code_ = *code_storage_;
  uint32_t code_bytes_ = 0, code_runs_ = 0;
  size_t size_ = 0;  // of the level's sets
  std::vector<size_t> chosen_;
  uint64_t sets_ = 0;
  bool stop_ = false, limited_ = false;
  size_t rounds_done_ = 0;
  size_t least_size_ = SIZE_MAX, most_size_ = 0;
  std::vector<std::vector<size_t>> matches_;
  std::vector<std::unique_ptr<AddressSet>> match_starts_;
  uint64_t unnamed_ = 0;
  std::vector<size_t> closest_;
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

// A set of candidates by its entries or, when it holds more than half of them, by those it
// leaves out; in brackets unless it is one entry.
std::string set_name(const Universe& u, const std::vector<size_t>& chosen) {
  std::string name;
  if (2 * chosen.size() <= u.candidates.size()) {
    name = hex_list(entries_of(u, chosen));
  } else {
    std::vector<bool> taken(u.candidates.size(), false);
    for (size_t i : chosen) taken[i] = true;
    std::vector<uint16_t> out;
    for (size_t i = 0; i < taken.size(); ++i)
      if (!taken[i]) out.push_back(u.candidates[i].entry);
    name = "all candidates but " + hex_list(out);
  }
  return name.find(' ') == std::string::npos ? name : "(" + name + ")";
}

// "A", "A and B", "A, B and C".
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// "both A and B give", "each of A, B and C gives".
std::string sets_that_give(const std::vector<std::string>& names) {
  return (names.size() == 2 ? "both " : "each of ") + joined(names) + (names.size() == 2 ? " give " : " gives ");
}

// The first kNamed of `items` joined, then how many more.
std::string listing(const std::vector<std::string>& items) {
  std::vector<std::string> named(items.begin(), items.begin() + std::min(items.size(), kNamed));
  if (items.size() > kNamed) named.push_back(std::to_string(items.size() - kNamed) + " more");
  return joined(named);
}

// The tables read, each by its words, address and reader: "2 tables, 2 words at $0900 read by
// $0800 and 45 words at $0C00 read by $0802 through a base", and the words left out, by reason.
std::string tables_and_left_out(const uint8_t* image, const Universe& u) {
  std::vector<std::string> tables;
  char buf[80];
  for (const DispatchTable& d : u.tables) {
    const uint16_t operand = uint16_t(smp_proof_byte(image, uint16_t(d.reader + 1)) |
                                      smp_proof_byte(image, uint16_t(d.reader + 2)) << 8);
    std::snprintf(buf, sizeof buf, "%s at $%04X read by $%04X%s", count_of(d.words.size(), "word").c_str(),
                  d.address, d.reader, operand == d.address ? "" : " through a base");
    tables.push_back(buf);
  }
  std::string text = count_of(u.tables.size(), "table") + (tables.empty() ? "" : ", " + listing(tables));
  std::vector<std::string> reasons;
  std::vector<std::vector<std::string>> words;
  for (const LeftOut& l : u.left_out) {
    const size_t r = size_t(std::find(reasons.begin(), reasons.end(), l.why) - reasons.begin());
    if (r == reasons.size()) reasons.push_back(l.why), words.emplace_back();
    words[r].push_back(hex_list({l.word}));
  }
  for (size_t r = 0; r < reasons.size(); ++r)
    text += (r == 0 ? "; left out: " : "; ") + listing(words[r]) + " (" + reasons[r] + ")";
  return text;
}

// Why the search found no entries: the candidates and where they came from, what ended it, the
// base table's figures, those of every candidate together and the closest ones found.
std::string refusal(const uint8_t* image, const Universe& u, const SetSearch& search, const std::vector<uint16_t>& base,
                    const ProofFigures& want, uint64_t set_limit) {
  std::vector<uint16_t> candidates;
  for (const Candidate& c : u.candidates) candidates.push_back(c.entry);
  std::string text = "candidates " + hex_list(candidates) + " (from " + tables_and_left_out(image, u) + ")";
  const size_t round = search.rounds_done();
  std::string limit = "the search reached its limit of " + std::to_string(set_limit) +
                      " sets before it had looked at every round";
  if (round > 0)
    limit += " (rounds 0 to " + std::to_string(round - 1) + " looked at: the sets of up to " +
             count_of(round - 1, "candidate") + " and of all but up to " + std::to_string(round - 1) + ")";
  if (search.matches().size() > 1) {
    std::vector<std::string> names;
    for (const std::vector<size_t>& m : search.matches()) names.push_back(set_name(u, m));
    if (search.unnamed() > 0) names.push_back(count_of(search.unnamed(), "more set"));
    text += ": " + sets_that_give(names) + smp_figures_text(want) + " (different tables)";
    if (search.limited()) text += "; " + limit;
    return text;
  }
  if (search.limited() && !search.matches().empty())
    text += ": " + limit + ": " + with(base, entries_of(u, search.matches()[0])) +
            " gave the figures, and a set of a round not looked at may give another table";
  else if (search.limited())
    text += ": " + limit + (round > 0 ? ": none gives " + smp_figures_text(want) : "");
  else
    text += ": no set gives " + smp_figures_text(want);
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
  const std::string from = count_of(u.candidates.size(), "candidate") + " from " + count_of(u.tables.size(), "table");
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
  if (search.matches().size() == 1 && !search.limited()) {
    *entries = base;
    const std::vector<uint16_t> found = entries_of(u, needed(u, search.matches()[0]));
    entries->insert(entries->end(), found.begin(), found.end());
    const size_t least = search.least_size(), most = search.most_size();
    *report = "entry search: " + std::to_string(search.sets_tried()) + " sets of " + from +
              " tried, every round looked at (only sets of " +
              (least == most ? "" : std::to_string(least) + " to ") + count_of(most, "candidate") +
              " can show the figures)";
    return 1;
  }
  *report = refusal(image, u, search, base, want, set_limit);
  return 0;
}
