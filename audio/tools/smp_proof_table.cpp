// smp_proof_table: derives a sound driver's proof table from its audio-RAM image and entry
// points, checks it, prints its counts and writes its rows as C++ initialisers.
//
//   smp_proof_table --driver A|B|C [--image FILE] [--out FILE] ENTRY...
//
// ENTRY is a hexadecimal address. Without --image the audio RAM is empty, so only the boot
// program at $FFC0-$FFFF can be reached. Exit status 1 on any error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/smp_proof.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: smp_proof_table --driver A|B|C [--image FILE] [--out FILE] ENTRY...\n");
  return 1;
}

bool read_image(const char* path, std::vector<uint8_t>& image) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "smp_proof_table: cannot open %s\n", path);
    return false;
  }
  image.assign(65537, 0);
  const size_t n = std::fread(image.data(), 1, image.size(), f);
  std::fclose(f);
  if (n != 65536) {
    std::fprintf(stderr, "smp_proof_table: %s holds %zu bytes, not 65536\n", path, n);
    return false;
  }
  image.resize(65536);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* image_path = nullptr;
  const char* out_path = nullptr;
  uint8_t letter = 0;
  std::vector<uint16_t> entries;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--driver") == 0 && i + 1 < argc) {
      const char d = argv[++i][0];
      letter = d == 'A' ? kDriverA : d == 'B' ? kDriverB : d == 'C' ? kDriverC : 0;
    } else if (std::strcmp(argv[i], "--image") == 0 && i + 1 < argc) {
      image_path = argv[++i];
    } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out_path = argv[++i];
    } else {
      char* end = nullptr;
      const unsigned long v = std::strtoul(argv[i], &end, 16);
      if (end == argv[i] || *end != 0 || v > 0xFFFF) return usage();
      entries.push_back(static_cast<uint16_t>(v));
    }
  }
  if (letter == 0 || entries.empty() || entries.size() > 64) return usage();
  std::vector<uint8_t> image;
  if (image_path != nullptr && !read_image(image_path, image)) return 1;

  auto table = std::make_unique<SmpProofTable>();
  smp_proof_derive(*table, image.empty() ? nullptr : image.data(), entries.data(), entries.size());
  if (table->error != kProofOk) {
    std::fprintf(stderr, "smp_proof_table: %s at $%04X (opcode $%02X)\n",
                 table->error == kProofUnknownOpcode ? "opcode outside the interpreter's set" : "overlapping instructions",
                 table->error_pc, table->error_byte);
    return 1;
  }
  int outside = 0;
  for (int op = 0; op < 256; ++op) {
    if (table->opcodes[op] && !(smp_opcode_info(static_cast<uint8_t>(op))->drivers & letter)) {
      std::fprintf(stderr, "smp_proof_table: opcode $%02X (%s) is not in the driver's opcode set\n", op,
                   smp_opcode_info(static_cast<uint8_t>(op))->name);
      outside = 1;
    }
  }
  if (outside) return 1;
  std::printf("%u starts (%u in the boot program), %u code bytes in %u runs, %u opcodes (%u staged)\n", table->starts,
              table->ipl_starts, table->code_bytes, table->code_runs, table->opcode_count, table->staged_count);
  if (out_path != nullptr) {
    FILE* f = std::fopen(out_path, "w");
    if (f == nullptr) {
      std::fprintf(stderr, "smp_proof_table: cannot write %s\n", out_path);
      return 1;
    }
    for (uint32_t pc = 0; pc < 65536; ++pc) {
      const uint8_t op = table->expected[pc];
      if (op != 0) std::fprintf(f, "{0x%04X, 0x%02X},  // %s\n", pc, op, smp_opcode_info(op)->name);
    }
    if (std::fclose(f) != 0) return 1;
  }
  return 0;
}
