// Snapshot files loaded into a live core on the real audio instances, and every accepted load run
// for one frame: the core's frame (with the game's audio instance) and a frame of each engine's
// instance from its own clock. A failure without a text, a frame that does not end and a run
// that does not return are findings, as a sanitizer report is.
//   fuzz_snapshot_file: the input is the file.
//   fuzz_snapshot_patched: the input patches a valid saved file (testing/fuzz_input.h), whose
//     checksums are then made to match, so every section and the record's bounds are reached.
//   fuzz_snapshot_sections: the first byte picks an audio section, the rest patches a valid one,
//     which that section's own loader reads.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_snapshot.h"
#include "audio/smp_aot.h"
#include "core/bus.h"
#include "core/frame_run.h"
#include "core/scheduler.h"
#include "core/snapshot.h"
#include "edition/music_engines.h"
#include "testing/fake_surfaces.h"
#include "testing/fuzz_input.h"
#include "testing/test_core.h"

namespace {

// Far more instructions than a frame can take (each advances the clock by 2 or more).
constexpr uint64_t kFrameBudget = 400000;

[[noreturn]] void finding(const char* what, const char* text) {
  std::fprintf(stderr, "snapshot fuzz: %s (%s)\n", what, text);
  std::abort();
}

// The game's one instruction at 00:8000 (emulation mode): the picture changes (display on,
// backdrop colour from a counter), and now and then it reads and writes the APU ports, so a
// frame draws, talks to the sound processor and catches it up.
int game_case(StaticCore* core) {
  const uint8_t v = ++core->wram[0x10];
  if (!bus_write8(core, 0x2100, 0x0F) || !bus_write8(core, 0x2121, 0) || !bus_write8(core, 0x2122, v) ||
      !bus_write8(core, 0x2122, v >> 3))
    return 0;
  uint8_t port = 0;
  if ((v & 31) == 0 && (!bus_read8(core, 0x2140, &port) || !bus_write8(core, 0x2141, port))) return 0;
  return fake_retire(core, core->pc);
}

// One frame of the core, unless the load gave a failed core (which runs nothing).
void run_core_frame(StaticCore* core) {
  if (core->failed) return;
  FrameRunResult r;
  if (core_run_frames_budget(core, 0, 0, 1, kFrameBudget, &r)) return;
  if (!core->failed) finding("the frame neither ended nor failed", r.error);
  if (!core->last_error[0]) finding("the core failed without a text", r.error);
}

struct EngineInstance {
  const char* name;
  size_t (*size)();
  int (*capture)(uint8_t*, size_t);
  int (*advance)(uint64_t, char*, size_t);
};
const EngineInstance kEngineInstances[] = {
    {"player", smp_aot_snapshot_size_v9, smp_aot_snapshot_capture_player, smp_aot_advance_to_player},
    {"vx2", smp_aot_snapshot_size_v4, smp_aot_snapshot_capture_vx2, smp_aot_advance_to_vx2},
    {"vx3", smp_aot_snapshot_size_v4, smp_aot_snapshot_capture_vx3, smp_aot_advance_to_vx3},
};

// A frame of an engine's instance from the clock its snapshot holds.
void run_instance_frame(const EngineInstance& e) {
  static std::vector<uint8_t> image;
  image.resize(e.size());
  if (!e.capture(image.data(), image.size())) return;
  char msg[256] = "";
  if (!e.advance(audio_snapshot_master_clock(image.data()) + kLongFrameClocks, msg, sizeof msg) && !msg[0])
    finding("an instance failed without a text", e.name);
}

struct Live {
  TestCore core;
  std::string path = fuzz_scratch_path("snapshot.scsnap");
  std::vector<uint8_t> saved;   // a valid file of this core, a few frames into its game
  std::vector<uint8_t> record;  // the core as it was saved
  Live() {
    fake_surfaces_reset();
    fake_case(kFakeRomWide, fake_key(1, 1, 1, 0x00, 0x8000), game_case, 5);
    char msg[256];
    core->wram[0x100] = 0x42;
    for (int i = 0; i < 3 && core.get(); ++i) core_run_frames_budget(core.get(), 0, 0, 1, kFrameBudget, nullptr);
    if (!core.get() || core->failed)
      finding("the fuzz target's own game does not run", core.get() ? core->last_error : core.message().c_str());
    if (snapshot_save(core.get(), path.c_str(), msg, sizeof msg)) saved = fuzz_read_file(path);
    const auto* bytes = reinterpret_cast<const uint8_t*>(core.get());
    record.assign(bytes, bytes + sizeof(StaticCore));
  }
  // The machine as the file left it, run for a frame.
  void run_frame() {
    run_core_frame(core.get());
    for (const EngineInstance& e : kEngineInstances) run_instance_frame(e);
  }
  // Loads the bytes and runs what was accepted; then the saved file is loaded again, so every
  // input meets the same core.
  void load(const uint8_t* data, size_t size) {
    if (!fuzz_write_file(path, data, size)) return;
    char msg[256];
    if (snapshot_load(core.get(), path.c_str(), msg, sizeof msg) && !saved.empty()) {
      run_frame();
      fuzz_write_file(path, saved.data(), saved.size());
      if (!snapshot_load(core.get(), path.c_str(), msg, sizeof msg)) finding("the saved file no longer loads", msg);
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
  Live& l = live();  // the instances are claimed by the live core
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
  const uint32_t pick = data[0] % 4;
  const Section& s = kSections[pick];
  std::vector<uint8_t> before(s.size());
  if (!s.save(before.data(), before.size())) return 0;
  std::vector<uint8_t> section = before;
  // Bit 2 of the selector: a section of another length, cut or grown by the next byte.
  if ((data[0] & 4) && size > 1) section.resize(section.size() + data[1] - 128);
  fuzz_apply_patches(section, data + 1, size - 1);
  char msg[256];
  if (!s.load(section.data(), section.size(), msg, sizeof msg)) return 0;
  // The game's instance runs with the core (which is put back after), an engine's on its own.
  if (pick == 0) {
    run_core_frame(l.core.get());
    std::memcpy(static_cast<void*>(l.core.get()), l.record.data(), l.record.size());
  } else {
    run_instance_frame(kEngineInstances[pick == 3 ? 0 : pick]);
  }
  if (!s.load(before.data(), before.size(), msg, sizeof msg)) finding("the section no longer loads", msg);
  return 0;
}
