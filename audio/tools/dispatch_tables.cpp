// The dispatch tables that derived code reads (proof_search.h): at the reader's operand, or
// through a base, a bounded distance past it.
#include "dispatch_tables.h"

#include <bitset>

namespace {

constexpr uint8_t kJmpIndexed = 0x1F;    // JMP [!abs+X]
constexpr uint8_t kLoadIndexedX = 0xF5;  // MOV A,!abs+X
constexpr uint8_t kLoadIndexedY = 0xF6;  // MOV A,!abs+Y
constexpr uint8_t kPushA = 0x2D;
constexpr uint32_t kBootProgram = 0xFFC0;
constexpr uint32_t kBaseReach = 0x200;  // how far past its operand a table read through a base may start
constexpr size_t kBaseRunWords = 2;     // the fewest words of such a table

bool is_load(uint8_t op) { return op == kLoadIndexedX || op == kLoadIndexedY; }

uint16_t word_at(const uint8_t* image, uint32_t a) {
  return static_cast<uint16_t>(smp_proof_byte(image, static_cast<uint16_t>(a)) |
                               smp_proof_byte(image, static_cast<uint16_t>(a + 1)) << 8);
}

bool code_of(const SmpProofTable& t, uint32_t a) { return (t.code[a >> 3] >> (a & 7) & 1) != 0; }

// Reads the tables of one table's code.
class Reader {
 public:
  Reader(const uint8_t* image, const SmpProofTable& t, const CodeRange& range, CodeStarts& starts)
      : image_(image), t_(t), range_(range), starts_(starts) {}

  // Whether the word at `a` can be a table's entry: its bytes are no code of the table, and it
  // lies in the driver's code range and starts code that derives.
  bool entry_at(uint32_t a) const {
    if (a + 1 >= kBootProgram || code_of(t_, a) || code_of(t_, a + 1)) return false;
    const uint16_t w = word_at(image_, a);
    return in_range(w) && starts_.derives(w);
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

  // The longest run (the first of the longest) of at least kBaseRunWords entries that starts 1
  // to kBaseReach bytes past `at`.
  void read_past(uint32_t at, DispatchTable* d) const {
    size_t best = kBaseRunWords - 1;
    for (uint32_t p = at + 1; p <= at + kBaseReach && p + 1 < kBootProgram; ++p) {
      size_t n = 0;
      while (entry_at(p + 2 * n)) ++n;
      if (n <= best) continue;
      best = n;
      d->address = static_cast<uint16_t>(p);
    }
    if (best < kBaseRunWords) return;
    for (size_t i = 0; i < best; ++i) d->words.push_back(word_at(image_, d->address + 2 * i));
  }

 private:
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
    if (reader.entry_at(at))
      reader.read_at(at, &d);
    else if (entries)
      reader.read_past(at, &d);
    if (!d.words.empty()) tables.push_back(std::move(d));
  }
  return tables;
}

std::vector<DispatchTable> smp_dispatch_tables(const uint8_t* image, const SmpProofTable& t, uint8_t letter) {
  CodeStarts starts(image, letter);
  return smp_dispatch_tables(image, t, letter, &starts);
}
