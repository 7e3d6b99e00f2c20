// Snapshots of the race cartridge's race (rivals live, the rival runner, the 60 FPS mode off and
// on), edited as a crafted file would be and loaded into the running game: each is refused with
// its text and changes nothing, or runs one frame that ends or fails closed with a text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/frame_run.h"
#include "core/snapshot.h"
#include "race_rig.h"
#include "testing/fuzz_input.h"
#include "testing/snapshot_fields.h"
#include "testing/temp_dir.h"

namespace {

const char* kCorrupt = "The snapshot is corrupt or has unexpected trailing data.";
const char* kOtherBuild = "The snapshot is invalid or belongs to another build.";

struct Edit {
  const char* field;
  uint32_t element;
  uint8_t kind;
  uint64_t value = 0;  // for kValueGiven
};

std::vector<uint8_t> edits(const std::vector<Edit>& list) {
  std::vector<uint8_t> out;
  for (const Edit& e : list) {
    const std::vector<uint8_t> edit = snapshot_field_edit(e.field, e.element, e.kind);
    out.insert(out.end(), edit.begin(), edit.end());
    if (e.kind == kValueGiven) {
      uint32_t size = 0;
      for (const SnapshotField& f : snapshot_fields().fields)
        if (f.name == e.field) size = f.size;
      for (uint32_t i = 0; i < size; ++i) out.push_back(uint8_t(e.value >> (8 * i)));
    }
  }
  return out;
}

struct Row {
  const char* name;
  std::vector<Edit> edits;
  const char* refusal;  // null: the file loads, and its frame ends (or stops with `stop`)
  const char* stop = nullptr;
};

const Row kRows[] = {
    // The frame loop would stall at the next NMI (or at once, with one pending).
    {"inside interrupt service", {{"sched.in_service", 0, kValueOne}}, kCorrupt},
    {"an NMI pending inside interrupt service",
     {{"sched.in_service", 0, kValueMax}, {"sched.nmi_pending", 0, kValueOne}, {"sched.nmi_this_frame", 0, kValueOne}},
     kCorrupt},
    {"an IRQ pending inside interrupt service",
     {{"sched.in_service", 0, kValueOne}, {"sched.irq_pending", 0, kValueOne}}, kCorrupt},
    {"the NMI marked raised at line 100",
     {{"sched.v", 0, kValueGiven, 100}, {"sched.nmi_this_frame", 0, kValueOne}}, kCorrupt},
    // A failure without its text, and failures and errors outside the sets the code latches.
    {"failed without a text",
     {{"core.failed", 0, kValueOne}, {"failure.present", 0, kValueOne}, {"failure.reason", 0, kValueGiven, 'x'}},
     kCorrupt},
    {"S-SMP failure kind 99",
     {{"game.smp.failed", 0, kValueOne}, {"game.smp.fail_kind", 0, kValueGiven, 99}}, kCorrupt},
    {"S-DSP error 12345", {{"game.dsp.error", 0, kValueGiven, 12345}}, kCorrupt},
    {"VX3 DSP error latch code 0x39",
     {{"vx3.header.DspErrorSet", 0, kValueOne}, {"vx3.header.DspErrorCode", 0, kValueGiven, 0x39}}, kCorrupt},
    {"game music source 0xFF", {{"edition_menu.game_music_source", 0, kValueMax}}, kCorrupt},
    {"menu music source 3", {{"edition_menu.menu_music_source", 0, kValueGiven, 3}}, kCorrupt},
    // A record of another build: its game resumes where no surface of this one has a case.
    {"resume address 00:1234", {{"core.pc", 0, kValueGiven, 0x1234}}, kOtherBuild},
    {"resume bank 80", {{"core.pb", 0, kValueHighBit}}, kOtherBuild},
    // What frame runs leave: a late NMI raised at the frame's last instruction, an IRQ pending,
    // a core that failed (inside interrupt service), which runs nothing.
    {"unchanged", {}, nullptr},
    {"a late NMI pending", {{"sched.nmi_pending", 0, kValueOne}, {"sched.nmi_this_frame", 0, kValueOne}}, nullptr},
    {"an IRQ pending", {{"sched.irq_pending", 0, kValueOne}}, nullptr},
    {"failed inside interrupt service",
     {{"core.failed", 0, kValueOne}, {"failure.present", 0, kValueOne}, {"failure.reason", 0, kValueGiven, 'x'},
      {"core.last_error", 0, kValueGiven, 'x'}, {"sched.in_service", 0, kValueOne}},
     nullptr, "x"},
};

TEST(LoadedState, EveryCraftedSnapshotIsRefusedOrRunsOneBoundedFrame) {
  for (int fps60 = 0; fps60 < 2; ++fps60) {
    SCOPED_TRACE(fps60 ? "60 FPS on" : "60 FPS off");
    RaceRig rig;
    char msg[256];
    ASSERT_EQ(rig.start_race(fps60, msg, sizeof msg), 1) << msg;
    TempDir dir;
    const std::string slot = dir.file("snapshot-slot-1.scsnap");
    ASSERT_EQ(snapshot_save(rig.core, slot.c_str(), msg, sizeof msg), 1) << msg;
    const std::vector<uint8_t> saved = fuzz_read_file(slot);
    ASSERT_EQ(saved.size(), snapshot_fields().file_size);
    const std::vector<uint8_t> record(reinterpret_cast<uint8_t*>(rig.core),
                                      reinterpret_cast<uint8_t*>(rig.core) + sizeof(StaticCore));
    for (const Row& row : kRows) {
      SCOPED_TRACE(row.name);
      std::vector<uint8_t> file = saved;
      const std::vector<uint8_t> input = edits(row.edits);
      snapshot_apply_edits(file, input.data(), input.size());
      ASSERT_EQ(row.edits.empty(), file == saved);
      ASSERT_TRUE(fuzz_write_file(slot, file.data(), file.size()));
      const int loaded = snapshot_load(rig.core, slot.c_str(), msg, sizeof msg);
      if (row.refusal) {
        EXPECT_EQ(loaded, 0);
        EXPECT_STREQ(msg, row.refusal);
        EXPECT_EQ(std::memcmp(rig.core, record.data(), record.size()), 0);
        continue;
      }
      ASSERT_EQ(loaded, 1) << msg;
      FrameRunResult result;
      EXPECT_EQ(core_run_frames(rig.core, 0, 0, 1, &result), row.stop ? 0 : 1) << result.error;
      EXPECT_STREQ(result.error, row.stop ? row.stop : "");
      ASSERT_TRUE(fuzz_write_file(slot, saved.data(), saved.size()));
      ASSERT_EQ(snapshot_load(rig.core, slot.c_str(), msg, sizeof msg), 1) << msg;
    }
  }
}

}  // namespace
