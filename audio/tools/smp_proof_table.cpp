// smp_proof_table: derives a sound driver's proof table from its audio-RAM image and entry
// points, checks it, prints its counts and writes its rows as C++ initialisers.
//
//   smp_proof_table --driver A|B|C [--image FILE] [--find-entries [--set-limit SETS]]
//                   [--figures S,I,B,R,O,T] [--out FILE] ENTRY...
//
// ENTRY is a hexadecimal address. Without --image the audio RAM is empty, so only the boot
// program at $FFC0-$FFFF can be reached, and the rows written say that they are not the
// driver's. With --image the table must show the driver's figures (starts, of them in the boot
// program, code bytes, runs, opcodes, staged opcodes), or those given with --figures.
// --find-entries adds the entries that the search of proof_search.h finds in the driver's
// dispatch tables (trying at most --set-limit sets, 10,000,000 unless given) and prints them as
// "entries: FFC0 0800 ...", then the figures, then what the search tried.
// Exit status 1 on any error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/smp_proof.h"
#include "platform/input_file.h"
#include "proof_search.h"

namespace {

struct Options {
  uint8_t letter = 0;
  char name = 0;
  const char* image_path = nullptr;
  const char* out_path = nullptr;
  bool find_entries = false;
  bool figures_given = false;
  uint64_t set_limit = kEntrySearchSets;
  ProofFigures figures{};
  std::vector<uint16_t> entries;
};

int usage() {
  std::fprintf(stderr,
               "usage: smp_proof_table --driver A|B|C [--image FILE] [--find-entries [--set-limit SETS]] "
               "[--figures S,I,B,R,O,T] [--out FILE] ENTRY...\n");
  return 1;
}

bool parse_figures(const char* text, ProofFigures& f) {
  uint32_t* const fields[] = {&f.starts, &f.ipl_starts, &f.code_bytes, &f.code_runs, &f.opcodes, &f.staged};
  const char* p = text;
  for (size_t i = 0; i < 6; ++i) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(p, &end, 10);
    if (end == p || v > 65536 || *end != (i < 5 ? ',' : '\0')) return false;
    *fields[i] = static_cast<uint32_t>(v);
    p = end + 1;
  }
  return true;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--driver") == 0 && has_value) {
      o.name = argv[++i][0];
      o.letter = o.name == 'A' ? kDriverA : o.name == 'B' ? kDriverB : o.name == 'C' ? kDriverC : 0;
    } else if (std::strcmp(argv[i], "--image") == 0 && has_value) {
      o.image_path = argv[++i];
    } else if (std::strcmp(argv[i], "--out") == 0 && has_value) {
      o.out_path = argv[++i];
    } else if (std::strcmp(argv[i], "--figures") == 0 && has_value) {
      if (!parse_figures(argv[++i], o.figures)) return false;
      o.figures_given = true;
    } else if (std::strcmp(argv[i], "--set-limit") == 0 && has_value) {
      char* end = nullptr;
      const char* text = argv[++i];
      o.set_limit = std::strtoull(text, &end, 10);
      if (end == text || *end != 0 || text[0] == '-') return false;
    } else if (std::strcmp(argv[i], "--find-entries") == 0) {
      o.find_entries = true;
    } else {
      char* end = nullptr;
      const unsigned long v = std::strtoul(argv[i], &end, 16);
      if (end == argv[i] || *end != 0 || v > 0xFFFF) return false;
      o.entries.push_back(static_cast<uint16_t>(v));
    }
  }
  if (o.letter == 0 || o.entries.empty()) return false;
  if (o.find_entries && o.image_path == nullptr) return false;
  if (!o.figures_given) o.figures = *smp_driver_figures(o.letter);
  return true;
}

bool read_image(const char* path, std::vector<uint8_t>& image) {
  const std::string fault = input_file_read(path, 65536, &image);
  if (!fault.empty()) std::fprintf(stderr, "smp_proof_table: %s %s\n", path, fault.c_str());
  return fault.empty();
}

std::string entry_list(const std::vector<uint16_t>& entries) {
  std::string text;
  char buf[8];
  for (uint16_t e : entries) {
    std::snprintf(buf, sizeof buf, " %04X", e);
    text += buf;
  }
  return text;
}

// The rows, with kDerived telling whether they are the driver's own (1) or only the boot-program
// rows reached without its image (0).
bool write_rows(const char* path, const Options& o, const SmpProofTable& table) {
  FILE* f = std::fopen(path, "w");
  if (f == nullptr) return false;
  const bool derived = o.image_path != nullptr;
  std::fprintf(f, "// Proof table of sound driver %c, %s, entries%s: %s.\n", o.name,
               derived ? "derived from its audio-RAM image" : "boot-program rows only (no driver image)",
               entry_list(o.entries).c_str(), smp_figures_text(smp_table_figures(table)).c_str());
  std::fprintf(f, "constexpr int kDerived = %d;\nconstexpr ProofRow kRows[] = {\n", derived ? 1 : 0);
  for (uint32_t pc = 0; pc < 65536; ++pc) {
    const uint8_t op = table.expected[pc];
    if (op != 0) std::fprintf(f, "    {0x%04X, 0x%02X},  // %s\n", pc, op, smp_opcode_info(op)->name);
  }
  std::fprintf(f, "};\n");
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return usage();
  std::vector<uint8_t> image;
  if (o.image_path != nullptr && !read_image(o.image_path, image)) return 1;
  const uint8_t* const bytes = image.empty() ? nullptr : image.data();

  std::string searched;
  if (o.find_entries) {
    if (!smp_find_entries(bytes, o.entries, o.letter, o.figures, &o.entries, &searched, o.set_limit)) {
      std::fprintf(stderr, "smp_proof_table: no entry points found for driver %c: %s\n", o.name, searched.c_str());
      return 1;
    }
    std::printf("entries:%s\n", entry_list(o.entries).c_str());
  }

  auto table = std::make_unique<SmpProofTable>();
  smp_proof_derive(*table, bytes, o.entries.data(), o.entries.size());
  // Without an image only the derivation and the opcode set are checked: the boot-program rows
  // cannot show a driver's figures.
  const ProofFigures want = bytes != nullptr ? o.figures : smp_table_figures(*table);
  const std::string refusal = smp_table_refusal(*table, o.letter, want);
  if (!refusal.empty()) {
    std::fprintf(stderr, "smp_proof_table: driver %c: %s\n", o.name, refusal.c_str());
    return 1;
  }
  std::printf("%s\n", smp_figures_text(smp_table_figures(*table)).c_str());
  if (!searched.empty()) std::printf("%s\n", searched.c_str());
  if (o.out_path != nullptr && !write_rows(o.out_path, o, *table)) {
    std::fprintf(stderr, "smp_proof_table: cannot write %s\n", o.out_path);
    return 1;
  }
  return 0;
}
