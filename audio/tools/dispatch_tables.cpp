// The dispatch tables that derived code reads (proof_search.h): where the index that the code
// before the reader computes points, at the reader's operand, or through a base, a bounded
// distance past it.
#include "dispatch_tables.h"

#include <bitset>

namespace {

constexpr uint8_t kJmpIndexed = 0x1F;    // JMP [!abs+X]
constexpr uint8_t kLoadIndexedX = 0xF5;  // MOV A,!abs+X
constexpr uint8_t kLoadIndexedY = 0xF6;  // MOV A,!abs+Y
constexpr uint8_t kPushA = 0x2D;
constexpr uint8_t kMovXA = 0x5D, kMovYA = 0xFD, kAslA = 0x1C, kBcc = 0x90, kCmpAImm = 0x68;
constexpr uint32_t kBootProgram = 0xFFC0;
constexpr uint32_t kBaseReach = 0x200;  // how far past its operand a table read through a base may start
constexpr size_t kBaseRunWords = 2;     // the fewest words of such a table

bool is_load(uint8_t op) { return op == kLoadIndexedX || op == kLoadIndexedY; }

uint16_t word_at(const uint8_t* image, uint32_t a) {
  return static_cast<uint16_t>(smp_proof_byte(image, static_cast<uint16_t>(a)) |
                               smp_proof_byte(image, static_cast<uint16_t>(a + 1)) << 8);
}

bool code_of(const SmpProofTable& t, uint32_t a) { return (t.code[a >> 3] >> (a & 7) & 1) != 0; }

// What the code that falls through to a reader says of the index it adds to the operand.
struct Index {
  uint32_t step = 1;  // 2 when doubled (ASL A before MOV X,A or MOV Y,A): words an even distance past
  bool bounded = false;
  uint32_t low = 0;    // bounded: the least index (CMP A,#n; BCC past the dispatch: A >= n)
  uint32_t words = 0;  // bounded: the words the index reaches, n to $FF
};

// Reads the tables of one table's code.
class Reader {
 public:
  Reader(const uint8_t* image, const SmpProofTable& t, const CodeRange& range, CodeStarts& starts)
      : image_(image), t_(t), range_(range), starts_(starts) {}

  // Whether the word at `a` can be a table's entry: a listed word (below) whose code derives.
  bool entry_at(uint32_t a) const { return listed_at(a) && starts_.derives(word_at(image_, a)); }

  // Whether the word at `a` can be a word of a table: its bytes are no code of the table and it
  // lies in the driver's code range.
  bool listed_at(uint32_t a) const {
    return a + 1 < kBootProgram && !code_of(t_, a) && !code_of(t_, a + 1) && in_range(word_at(image_, a));
  }

  bool in_range(uint16_t w) const { return w >= range_.low && w <= range_.high; }

  // The table at `at`: its words up to the first one outside the driver's code range.
  void read_at(uint32_t at, DispatchTable* d) const {
    for (uint32_t a = at; a < 0xFFFF; a += 2) {
      const uint16_t w = word_at(image_, a);
      if (!in_range(w)) break;
      d->words.push_back(w);
    }
  }

  // The table that the reader at `pc` reads where its index points, when the code before it
  // bounds the index (see index_of): the listed words from there, as many as the index reaches.
  // False when the code does not bound it or fewer than kBaseRunWords words lie there.
  bool read_pointed(uint32_t pc, uint32_t at, DispatchTable* d) const {
    const Index index = index_of(pc);
    if (!index.bounded) return false;
    const uint32_t start = at + index.low;
    size_t length = 0;
    while (length < index.words && listed_at(start + 2 * length)) ++length;
    if (length < kBaseRunWords) return false;
    take(start, length, d);
    return true;
  }

  // The table 1 to kBaseReach bytes past `at` (an even distance when the index is doubled) that
  // the reader at `pc` reads through a base: of the runs of listed words there, the one with the
  // most words whose code derives (at least kBaseRunWords), then the fewest others, then the first.
  void read_past(uint32_t pc, uint32_t at, DispatchTable* d) const {
    const uint32_t step = index_of(pc).step;
    uint32_t start = 0;
    size_t length = 0, best = kBaseRunWords - 1, best_others = 0;
    for (uint32_t p = at + step; p <= at + kBaseReach && p + 1 < kBootProgram; p += step) {
      size_t n = 0, deriving = 0;
      for (; listed_at(p + 2 * n); ++n) deriving += starts_.derives(word_at(image_, p + 2 * n)) ? 1 : 0;
      if (deriving < best || (deriving == best && (length == 0 || n - deriving >= best_others))) continue;
      best = deriving;
      best_others = n - deriving;
      start = p;
      length = n;
    }
    if (length > 0) take(start, length, d);
  }

 private:
  void take(uint32_t start, size_t length, DispatchTable* d) const {
    d->address = static_cast<uint16_t>(start);
    for (size_t i = 0; i < length; ++i) d->words.push_back(word_at(image_, start + 2 * i));
  }

  // The start that falls through into `pc` (one whose length ends there), or -1.
  int32_t before(int32_t pc) const {
    for (int32_t n = 1; n <= 3 && n <= pc; ++n) {
      const uint8_t op = t_.expected[pc - n];
      if (op != 0 && smp_opcode_info(op)->length == n) return pc - n;
    }
    return -1;
  }

  // The index of the reader at `pc`, from the straight code before it: CMP A,#n; BCC; ASL A;
  // MOV X,A (MOV Y,A for MOV A,!abs+Y), the loads and pushes of a pushed entry between.
  Index index_of(uint32_t pc) const {
    Index index;
    int32_t i = before(static_cast<int32_t>(pc));
    while (i >= 0 && (is_load(t_.expected[i]) || t_.expected[i] == kPushA)) i = before(i);
    const uint8_t pattern[] = {t_.expected[pc] == kLoadIndexedY ? kMovYA : kMovXA, kAslA, kBcc, kCmpAImm};
    size_t matched = 0;
    for (; matched < 4 && i >= 0 && t_.expected[i] == pattern[matched]; ++matched)
      if (matched < 3) i = before(i);
    if (matched >= 2) index.step = 2;
    if (matched < 4) return index;
    // A is n to $FF; doubled in eight bits, an n below $80 lets the index wrap to 0.
    const uint32_t n = smp_proof_byte(image_, static_cast<uint16_t>(i + 1));
    if (n < 0x80) return index;
    index.bounded = true;
    index.low = 2 * n - 0x100;
    index.words = 0x100 - n;
    return index;
  }

  const uint8_t* image_;
  const SmpProofTable& t_;
  CodeRange range_;
  CodeStarts& starts_;
};

}  // namespace

CodeStarts::CodeStarts(const uint8_t* image, uint8_t letter)
    : image_(image), letter_(letter), known_(65536, -1), scratch_(std::make_unique<SmpProofTable>()) {}

bool CodeStarts::derives(uint16_t address) {
  int8_t& known = known_[address];
  if (known >= 0) return known != 0;
  smp_proof_derive(*scratch_, image_, &address, 1);
  bool ok = scratch_->error == kProofOk;
  for (int op = 0; ok && op < 256; ++op)
    ok = !scratch_->opcodes[op] || (smp_opcode_info(static_cast<uint8_t>(op))->drivers & letter_) != 0;
  known = ok ? 1 : 0;
  return ok;
}

std::vector<DispatchTable> smp_dispatch_tables(const uint8_t* image, const SmpProofTable& t, uint8_t letter,
                                               CodeStarts* starts) {
  std::vector<DispatchTable> tables;
  const CodeRange* range = smp_driver_code_range(letter);
  if (range == nullptr) return tables;
  const Reader reader(image, t, *range, *starts);
  auto loads = std::make_unique<std::bitset<65536>>();
  for (uint32_t pc = 0; pc < kBootProgram; ++pc)
    if (is_load(t.expected[pc])) (*loads)[word_at(image, pc + 1)] = true;
  for (uint32_t pc = 0; pc < kBootProgram; ++pc) {
    const uint8_t op = t.expected[pc];
    if (op != kJmpIndexed && !is_load(op)) continue;
    const uint16_t at = word_at(image, pc + 1);
    if (is_load(op) && at > 0 && (*loads)[at - 1u]) continue;  // the high bytes of a table read at `at - 1`
    // A jump, or a pushed entry (loads of both bytes of each word, the low one pushed), reads
    // entries: through a base too.
    const bool entries = op == kJmpIndexed || (at < 0xFFFF && (*loads)[at + 1u] && t.expected[pc + 3] == kPushA);
    DispatchTable d{static_cast<uint16_t>(pc), at, {}};
    if (entries && reader.read_pointed(pc, at, &d)) {
      // where the index points
    } else if (reader.entry_at(at)) {
      reader.read_at(at, &d);
    } else if (entries) {
      reader.read_past(pc, at, &d);
    }
    if (!d.words.empty()) tables.push_back(std::move(d));
  }
  return tables;
}

std::vector<DispatchTable> smp_dispatch_tables(const uint8_t* image, const SmpProofTable& t, uint8_t letter) {
  CodeStarts starts(image, letter);
  return smp_dispatch_tables(image, t, letter, &starts);
}
