/*
 * Builds a running core around a cartridge image, advances it by frames and sums up the resulting
 * machine as text or a hash. A rig goes through create, which selects the driver's proof table and
 * then makes the core, before any frames run; start does both for the frame cartridge. The
 * selected table and the audio instance are shared by the whole process, while each rig owns its
 * core and table.
 */
#include "frame_rig.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "apu_instance.h"
#include "audio/smp_aot.h"
#include "core/failure.h"
#include "core/frame_run.h"
#include "core/static_core_api.h"

#ifndef VANTORIX_FRAME_CARTRIDGE_PATH
#error "VANTORIX_FRAME_CARTRIDGE_PATH names the assembled frame cartridge"
#endif

namespace {

constexpr uint32_t kDriverImageOffset = 0x2000;  // 00:A000, uploaded to $0800
constexpr uint32_t kDriverBytes = 0x800;
constexpr uint32_t kWramSoundMode = 0x40;
constexpr uint8_t kMainBank = 0x01;
constexpr int kPowerOnFrames = 20;

int take_no_event(void*, const CoreEvent*) { return 0; }

}  // namespace

// Read on the first call and kept; a file that cannot be opened gives an empty vector, which
// create refuses by its size.
const std::vector<uint8_t>& frame_cartridge_image() {
  static const std::vector<uint8_t> image = [] {
    std::ifstream in(VANTORIX_FRAME_CARTRIDGE_PATH, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return image;
}

uint64_t machine_digest(const StaticCore* core) {
  // Hashes a copy, so clearing the pointers and hook fields leaves the running core intact.
  auto copy = std::make_unique<StaticCore>(*core);
  copy->rom = nullptr;
  copy->frame_trace_callback = nullptr;
  copy->frame_trace_user = nullptr;
  copy->event_hook = nullptr;
  copy->event_user = nullptr;
  copy->event_mask = 0;
  copy->events_delivered = 0;
  copy->leaderboard_query = nullptr;
  copy->leaderboard_user = nullptr;
  std::vector<uint8_t> audio(smp_aot_snapshot_size_v9());
  if (!smp_aot_snapshot_capture_game(audio.data(), audio.size())) return 0;
  uint64_t h = 0xCBF29CE484222325ull;
  auto fold = [&h](const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  };
  // The audio bytes continue from the record's hash, so the order of the two folds is part of
  // every pinned digest.
  fold(reinterpret_cast<const uint8_t*>(copy.get()), sizeof *copy);
  fold(audio.data(), audio.size());
  return h;
}

std::string frame_outcome(const StaticCore* core) {
  char text[96];
  std::snprintf(text, sizeof text, "%.16s %016llx %llu", core->sched.frame_digest,
                static_cast<unsigned long long>(apu_instance_game()->sync.dsp.output_hash),
                static_cast<unsigned long long>(core->instructions));
  return text;
}

// This body runs before the members are destroyed, so the table is deselected while it still
// exists.
FrameRig::~FrameRig() {
  static_core_destroy(core);
  smp_aot_use_driver_game(nullptr);
}

int FrameRig::create(const std::vector<uint8_t>& image, char* message, size_t capacity) {
  // Also keeps the driver copy below in bounds: it ends at 0x2000 + 0x800 = 0x2800.
  if (image.size() != 524288) {
    core_copy_text(message, capacity, "The cartridge image cannot be read.");
    return 0;
  }
  // Rebuilds audio RAM as the upload leaves it at $0800, zero elsewhere, so the proof's addresses
  // match the running driver's.
  std::vector<uint8_t> aram(65536, 0);
  std::memcpy(&aram[0x0800], &image[kDriverImageOffset], kDriverBytes);
  const uint16_t entries[] = {0xFFC0, 0x0800};
  smp_proof_derive(*driver, aram.data(), entries, 2);
  if (driver->error != kProofOk) {
    std::snprintf(message, capacity, "The cartridge's driver has no proof (PC %04X).", driver->error_pc);
    return 0;
  }
  smp_aot_use_driver_game(driver.get());
  if (!static_core_create(&core, image.data(), image.size(), message, capacity)) return 0;
  if (general_paths) core_set_event_hook(core, take_no_event, nullptr, 0);
  return 1;
}

int FrameRig::start(int sound, char* message, size_t capacity) {
  if (!create(frame_cartridge_image(), message, capacity)) return 0;
  // Must follow create, which makes the core, and precede the first frame, so the power-on code
  // runs with the choice in place.
  core->wram[kWramSoundMode] = sound ? 1 : 0;
  if (!frames(kPowerOnFrames, message, capacity)) return 0;
  if (core->pb != kMainBank && core->pb != 0x07 && core->pb != 0x0F) {
    std::snprintf(message, capacity, "The power-on code has not reached the main loop (PC %02X:%04X).", core->pb,
                  core->pc);
    return 0;
  }
  return 1;
}

int FrameRig::frames(uint32_t count, char* message, size_t capacity) {
  FrameRunResult result;
  if (core_run_frames(core, 0, 0, count, &result)) return 1;
  // The location is added only when the core recorded a failure.
  if (core->failure.present) std::snprintf(message, capacity, "%s (at %s)", result.error, core->failure.location);
  else core_copy_text(message, capacity, result.error);
  return 0;
}

int FrameRig::frame(char* message, size_t capacity) { return frames(1, message, capacity); }
