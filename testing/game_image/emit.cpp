#include "emit.h"

#include <map>

#include "recomp/hex.h"
#include "testing/cartridge_header.h"

namespace game_image {

using recomp::Mode;

namespace {

// Work RAM that no hand-written routine uses: direct page $D0-$DF, $1A00-$1AFF, 7E:1A00-1AFF.
void data_operand(Mode m, uint32_t salt, uint8_t* b, unsigned n) {
  const uint8_t dp = uint8_t(0xD0 + (salt & 0x0E));
  const uint16_t abs = uint16_t(0x1A00 + (salt & 0xFE));
  switch (m) {
    case Mode::Dp: case Mode::DpX: case Mode::DpY: case Mode::DpInd: case Mode::DpIndX: case Mode::DpIndY:
    case Mode::DpIndLong: case Mode::DpIndLongY:
      b[1] = dp;
      break;
    case Mode::Sr: case Mode::SrIndY:
      b[1] = uint8_t(1 + (salt & 3));
      break;
    case Mode::Abs: case Mode::AbsX: case Mode::AbsY:
      b[1] = uint8_t(abs);
      b[2] = uint8_t(abs >> 8);
      break;
    case Mode::Long: case Mode::LongX:
      b[1] = uint8_t(abs);
      b[2] = uint8_t(abs >> 8);
      b[3] = 0x7E;
      break;
    default: break;
  }
  (void)n;
}

}  // namespace

int emit_code(const Layout& layout, const Catalog& catalog, const Solution& solution, std::vector<uint8_t>* image,
              std::string* error) {
  std::vector<uint8_t>& img = *image;
  std::map<int, int> written;  // image offset -> the gap that wrote it
  for (size_t gi = 0; gi < layout.gaps.size(); ++gi) {
    const Gap& g = layout.gaps[gi];
    const Context c = Context(__builtin_ctz(g.ctxs));
    uint32_t a = g.start;
    const std::vector<int>& units = solution.units[gi];
    for (size_t ui = 0; ui < units.size(); ++ui) {
      const int k = units[ui];
      const Category& cat = catalog.at(k);
      const unsigned n = catalog.length(k, c);
      uint8_t b[4] = {cat.op, 0, 0, 0};
      const bool pinned = g.single && g.first.role == Role::Pinned;
      if (pinned) {
        for (size_t i = 0; i < g.first.bytes.size() && i < 4; ++i)
          if (!(g.first.open & (1u << i))) b[i] = g.first.bytes[i];
        b[0] = cat.op;  // the opcode the solver chose among those allowed
      }
      // Operands the pin leaves open, or every operand of a chosen instruction.
      auto open = [&](unsigned i) { return !pinned || (g.first.open & (1u << i)) || i >= g.first.bytes.size(); };
      const bool imm = cat.mode == Mode::ImmM || cat.mode == Mode::ImmX || cat.mode == Mode::Imm8;
      const int target = g.single && ui == 0 ? g.first.target : -1;
      const uint32_t next = a + n;
      if (imm) {
        if (open(1)) b[1] = uint8_t(cat.value);
        if (n >= 3 && open(2)) b[2] = uint8_t(cat.value >> 8);
      } else if (cat.mode == Mode::Rel8) {
        const int to = target >= 0 ? target : int(next);
        const int d = to - int(next);
        if (d < -128 || d > 127) {
          *error = recomp::addr_text(g.bank, uint16_t(a)) + ": the branch to " + recomp::hex(uint32_t(to), 4) + " is out of reach";
          return 0;
        }
        if (open(1)) b[1] = uint8_t(d);
      } else if (cat.mode == Mode::Rel16) {
        const int to = target >= 0 ? target : int(g.end >= 0 ? next : a);
        const int d = to - int(next);
        if (open(1)) b[1] = uint8_t(d);
        if (open(2)) b[2] = uint8_t(d >> 8);
      } else if ((cat.kind == Kind::JMP || cat.kind == Kind::JSR) && cat.mode == Mode::Abs) {
        // A jump goes to its target, else to the next instruction (a tail to itself).
        const uint32_t to = target >= 0 ? uint32_t(target) : (g.end >= 0 ? next : a);
        if (open(1)) b[1] = uint8_t(to);
        if (open(2)) b[2] = uint8_t(to >> 8);
      } else if (cat.mode == Mode::Block) {
        if (open(1)) b[1] = 0x7E;
        if (open(2)) b[2] = 0x7E;
      } else {
        uint8_t d[4] = {0, 0, 0, 0};
        data_operand(cat.mode, a, d, n);
        for (unsigned i = 1; i < n; ++i)
          if (open(i)) b[i] = d[i];
      }
      for (unsigned i = 0; i < n; ++i) {
        const int off = image_offset(g.bank, uint16_t(a + i));
        if (off < 0) {
          *error = recomp::addr_text(g.bank, uint16_t(a + i)) + ": no image byte holds this address";
          return 0;
        }
        auto [it, fresh] = written.insert({off, int(gi)});
        if (!fresh && img[size_t(off)] != b[i]) {
          const Gap& other = layout.gaps[size_t(it->second)];
          *error = recomp::addr_text(g.bank, uint16_t(a + i)) + " " + ctx_text(g.ctxs) + ": the byte $" +
                   recomp::hex(b[i], 2) + " clashes with $" + recomp::hex(img[size_t(off)], 2) + " of the gap at " +
                   recomp::addr_text(other.bank, other.start) + " " + ctx_text(other.ctxs);
          return 0;
        }
        img[size_t(off)] = b[i];
      }
      a = next;
    }
    // A transfer's return may end before its bytes do: those after it hold no key.
    const bool early_return = g.single && g.first.role == Role::Transfer && g.first.way == Way::Return && a < uint32_t(g.end);
    if (g.end >= 0 && a != uint32_t(g.end) && !early_return) {
      *error = recomp::addr_text(g.bank, g.start) + " " + ctx_text(g.ctxs) + ": the instructions end at " +
               recomp::hex(a, 4) + ", not at " + recomp::hex(uint32_t(g.end), 4);
      return 0;
    }
  }
  return 1;
}

void emit_tables(const Run& run, std::vector<uint8_t>* image) {
  std::vector<uint8_t>& img = *image;
  // Every indirect site with a domain reads a word table at its operand, in its own bank; the
  // words that two tables share are written once, with a target that both sites hold.
  std::map<int, std::vector<uint16_t>> words;  // image offset -> candidates
  for (const auto& m : run.manifests)
    for (const recomp::Site& s : m->sites) {
      if (s.kind != recomp::SiteKind::Indirect || !s.has_domain || !s.from.empty()) continue;
      const uint16_t base = uint16_t(s.expect[1] | s.expect[2] << 8);
      // The words from the table's first one to the domain's last.
      for (uint32_t x = 0; x <= s.domain_hi; x += 2) {
        const int off = image_offset(s.bank, uint16_t(base + x));
        std::vector<uint16_t>& cand = words[off];
        if (cand.empty()) {
          cand = s.targets;
        } else {
          std::vector<uint16_t> both;
          for (uint16_t t : cand)
            for (uint16_t u : s.targets)
              if (t == u) both.push_back(t);
          if (!both.empty()) cand = both;
        }
      }
    }
  int i = 0;
  for (const auto& [off, cand] : words) {
    const uint16_t w = cand[size_t(i++) % cand.size()];
    img[size_t(off)] = uint8_t(w);
    img[size_t(off) + 1] = uint8_t(w >> 8);
  }
}

void emit_header(std::vector<uint8_t>* image) {
  std::vector<uint8_t>& img = *image;
  synthetic_write_header(img);
  img[0x7FEA] = 0x00;  // native NMI: the JML at 00:0000
  img[0x7FEB] = 0x00;
  img[0x7FEE] = 0x04;  // native IRQ: the JML at 00:0004
  img[0x7FEF] = 0x00;
  synthetic_fix_checksum(img);
}

}  // namespace game_image
