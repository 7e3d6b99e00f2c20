// Snapshot files loaded into a live core on the real audio instances.
//   fuzz_snapshot_file: the input is the file.
//   fuzz_snapshot_patched: the input patches a valid saved file (testing/fuzz_input.h), whose
//     checksums are then made to match, so every section and the record's bounds are reached.
//   fuzz_snapshot_sections: the first byte picks an audio section, the rest patches a valid one,
//     which that section's own loader reads.
#include <cstring>
#include <string>
#include <vector>

#include "audio/smp_aot.h"
#include "core/snapshot.h"
#include "edition/music_engines.h"
#include "testing/fuzz_input.h"
#include "testing/test_core.h"

namespace {

struct Live {
  TestCore core;
  std::string path = fuzz_scratch_path("snapshot.scsnap");
  std::vector<uint8_t> saved;   // a valid file of this core
  std::vector<uint8_t> record;  // the core as it was saved
  Live() {
    char msg[256];
    core->wram[0x100] = 0x42;
    if (snapshot_save(core.get(), path.c_str(), msg, sizeof msg)) saved = fuzz_read_file(path);
    const auto* bytes = reinterpret_cast<const uint8_t*>(core.get());
    record.assign(bytes, bytes + sizeof(StaticCore));
  }
  // Loads the bytes; a load that was accepted is undone, so every input meets the same core.
  void load(const uint8_t* data, size_t size) {
    if (!fuzz_write_file(path, data, size)) return;
    char msg[256];
    if (snapshot_load(core.get(), path.c_str(), msg, sizeof msg) && !saved.empty()) {
      fuzz_write_file(path, saved.data(), saved.size());
      snapshot_load(core.get(), path.c_str(), msg, sizeof msg);
    }
  }
};

Live& live() {
  static Live l;
  return l;
}

void put64(std::vector<uint8_t>& file, size_t at, uint64_t value) { std::memcpy(&file[at], &value, sizeof value); }

}  // namespace

int fuzz_snapshot_file(const uint8_t* data, size_t size) {
  live().load(data, size);
  return 0;
}

int fuzz_snapshot_patched(const uint8_t* data, size_t size) {
  Live& l = live();
  if (l.saved.size() < 40) return 0;
  std::vector<uint8_t> file = l.saved;
  fuzz_apply_patches(file, data, size);
  uint32_t core_size, audio_size;
  std::memcpy(&core_size, &file[12], 4);
  std::memcpy(&audio_size, &file[16], 4);
  if (40ull + core_size + audio_size <= file.size()) {
    put64(file, 24, snapshot_checksum(file.data() + 40, core_size));
    put64(file, 32, snapshot_checksum(file.data() + 40 + core_size, audio_size));
  }
  l.load(file.data(), file.size());
  return 0;
}

int fuzz_snapshot_sections(const uint8_t* data, size_t size) {
  live();  // the instances are claimed by the live core
  if (size < 1) return 0;
  struct Section {
    size_t (*size)();
    int (*save)(uint8_t*, size_t);
    int (*load)(const uint8_t*, size_t, char*, size_t);
  };
  static const Section kSections[] = {
      {smp_aot_snapshot_size_v9, smp_aot_snapshot_capture_game, smp_aot_snapshot_restore_game},
      {vx2_state_size, vx2_state_save, vx2_state_load},
      {vx2_state_size, vx3_state_save, vx3_state_load},
      {trace_player_state_size, trace_player_state_save, trace_player_state_load},
  };
  const Section& s = kSections[data[0] % 4];
  std::vector<uint8_t> before(s.size());
  if (!s.save(before.data(), before.size())) return 0;
  std::vector<uint8_t> section = before;
  // Bit 2 of the selector: a section of another length, cut or grown by the next byte.
  if ((data[0] & 4) && size > 1) section.resize(section.size() + data[1] - 128);
  fuzz_apply_patches(section, data + 1, size - 1);
  char msg[256];
  if (s.load(section.data(), section.size(), msg, sizeof msg)) s.load(before.data(), before.size(), msg, sizeof msg);
  return 0;
}
