#include "proof_search.h"

#include <bit>
#include <cstdio>
#include <memory>

namespace {

constexpr ProofFigures kFiguresA = {1148, 32, 2261, 47, 115, 28};
constexpr ProofFigures kFiguresB = {1216, 0, 2589, 9, 100, 24};
constexpr ProofFigures kFiguresC = {1259, 29, 2682, 9, 107, 25};

constexpr uint16_t kDispatchLow = 0x0800;
constexpr uint16_t kDispatchHigh = 0x1340;
constexpr uint16_t kBootProgram = 0xFFC0;
constexpr uint8_t kJmpIndexed = 0x1F;  // JMP [!abs+X]
constexpr size_t kMaxTableWords = 64;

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

std::vector<uint16_t> with_subset(const std::vector<uint16_t>& base, const std::vector<uint16_t>& candidates,
                                  uint32_t subset) {
  std::vector<uint16_t> entries = base;
  for (size_t i = 0; i < candidates.size(); ++i)
    if (subset >> i & 1) entries.push_back(candidates[i]);
  return entries;
}

}  // namespace

const ProofFigures* smp_driver_figures(uint8_t letter) {
  switch (letter) {
    case kDriverA: return &kFiguresA;
    case kDriverB: return &kFiguresB;
    case kDriverC: return &kFiguresC;
    default: return nullptr;
  }
}

ProofFigures smp_table_figures(const SmpProofTable& t) {
  return {t.starts, t.ipl_starts, t.code_bytes, t.code_runs, t.opcode_count, t.staged_count};
}

std::string smp_figures_text(const ProofFigures& f) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%u starts (%u in the boot program), %u code bytes in %u runs, %u opcodes (%u staged)",
                f.starts, f.ipl_starts, f.code_bytes, f.code_runs, f.opcodes, f.staged);
  return buf;
}

std::string smp_table_refusal(const SmpProofTable& t, uint8_t letter, const ProofFigures& want) {
  char buf[160];
  if (t.error != kProofOk) {
    std::snprintf(buf, sizeof buf, "%s at $%04X (opcode $%02X)",
                  t.error == kProofUnknownOpcode ? "opcode outside the interpreter's set" : "overlapping instructions",
                  t.error_pc, t.error_byte);
    return buf;
  }
  std::string outside;
  for (int op = 0; op < 256; ++op) {
    const SmpOpcodeInfo* info = smp_opcode_info(static_cast<uint8_t>(op));
    if (!t.opcodes[op] || (info->drivers & letter)) continue;
    std::snprintf(buf, sizeof buf, "%s$%02X (%s)", outside.empty() ? "" : ", ", op, info->name);
    outside += buf;
  }
  if (!outside.empty()) return "opcodes outside the driver's set: " + outside;
  const ProofFigures found = smp_table_figures(t);
  if (found == want) return "";
  return "the table has " + smp_figures_text(found) + "; expected " + smp_figures_text(want);
}

std::vector<uint16_t> smp_dispatch_candidates(const uint8_t* image, const SmpProofTable& base) {
  std::vector<uint16_t> found;
  auto seen = [&found](uint16_t w) {
    for (uint16_t f : found)
      if (f == w) return true;
    return false;
  };
  for (uint32_t pc = 0; pc < kBootProgram; ++pc) {
    if (base.expected[pc] != kJmpIndexed) continue;
    const uint16_t operand = static_cast<uint16_t>(smp_proof_byte(image, static_cast<uint16_t>(pc + 1)) |
                                                   smp_proof_byte(image, static_cast<uint16_t>(pc + 2)) << 8);
    for (size_t i = 0; i < kMaxTableWords; ++i) {
      const uint16_t at = static_cast<uint16_t>(operand + 2 * i);
      const uint16_t word = static_cast<uint16_t>(smp_proof_byte(image, at) |
                                                  smp_proof_byte(image, static_cast<uint16_t>(at + 1)) << 8);
      if (word < kDispatchLow || word > kDispatchHigh) break;
      if (base.expected[word] == 0 && !seen(word)) found.push_back(word);
    }
  }
  return found;
}

int smp_find_entries(const uint8_t* image, const std::vector<uint16_t>& base, uint8_t letter,
                     const ProofFigures& want, std::vector<uint16_t>* entries, std::string* report) {
  auto table = std::make_unique<SmpProofTable>();
  smp_proof_derive(*table, image, base.data(), base.size());
  if (table->error != kProofOk) {
    *report = "the entries " + hex_list(base) + " do not derive: " + smp_table_refusal(*table, letter, want);
    return 0;
  }
  const std::vector<uint16_t> candidates = smp_dispatch_candidates(image, *table);
  const std::string listed = "candidates " + hex_list(candidates);
  if (candidates.size() > kMaxEntryCandidates) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%zu candidates, more than %zu: ", candidates.size(), kMaxEntryCandidates);
    *report = buf + listed + "; the entries " + hex_list(base) + " alone give " +
              smp_figures_text(smp_table_figures(*table));
    return 0;
  }

  const uint32_t subsets = 1u << candidates.size();
  uint32_t closest = 0;
  uint32_t closest_distance = UINT32_MAX;
  ProofFigures closest_figures{};
  for (size_t size = 0; size <= candidates.size(); ++size) {
    std::vector<uint32_t> matches;
    for (uint32_t subset = 0; subset < subsets && matches.size() < 2; ++subset) {
      if (static_cast<size_t>(std::popcount(subset)) != size) continue;
      const std::vector<uint16_t> tried = with_subset(base, candidates, subset);
      smp_proof_derive(*table, image, tried.data(), tried.size());
      if (table->error != kProofOk) continue;
      if (smp_table_refusal(*table, letter, want).empty()) {
        matches.push_back(subset);
        continue;
      }
      const ProofFigures found = smp_table_figures(*table);
      if (distance(found, want) < closest_distance) {
        closest_distance = distance(found, want);
        closest = subset;
        closest_figures = found;
      }
    }
    if (matches.size() == 1) {
      *entries = with_subset(base, candidates, matches[0]);
      return 1;
    }
    if (matches.size() > 1) {
      *report = listed + ": both " + hex_list(with_subset({}, candidates, matches[0])) + " and " +
                hex_list(with_subset({}, candidates, matches[1])) + " give " + smp_figures_text(want);
      return 0;
    }
  }
  *report = listed + ": no set gives " + smp_figures_text(want);
  if (closest_distance != UINT32_MAX)
    *report += "; closest: the entries " + hex_list(with_subset(base, candidates, closest)) + " give " +
               smp_figures_text(closest_figures);
  return 0;
}
