// The running game of the snapshot fuzz targets: a synthetic cartridge's core on the real audio
// instances and edition (extra rivals, the rival runner, the 60 FPS mode asked for), a file it
// saved, and runs of what a load accepted. A run that does not end, a failure without a text, a
// stalled frame loop and a sanitizer report are findings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame_rig.h"

enum class FuzzCartridge { kRace, kFrame };

class FuzzGame {
 public:
  // The race cartridge in its race, or the frame cartridge in its busy frame (sound on).
  explicit FuzzGame(FuzzCartridge cartridge);
  StaticCore* core() const { return rig_->core; }
  const std::vector<uint8_t>& saved() const { return saved_; }

  // Loads `file`; when it is accepted, runs it (the core's frames and a frame of each engine's
  // instance) and puts the game back as it was saved. 1 when it was accepted.
  int load_and_run(const std::vector<uint8_t>& file);
  // The frames of the core as a load left it, unless it is failed.
  void run_core();
  // A frame of each engine's instance from its own clock.
  void run_engines();
  // The record and the four audio instances as the saved file holds them.
  void put_back();

 private:
  std::unique_ptr<FrameRig> rig_;
  std::string path_;
  std::vector<uint8_t> saved_;   // the file
  std::vector<uint8_t> record_;  // the record when it was saved
};

[[noreturn]] void fuzz_finding(const char* what, const char* text);

// The audio sections of a snapshot file in file order: their sizes, capture and restore.
struct FuzzAudioSection {
  size_t (*size)();
  int (*save)(uint8_t*, size_t);
  int (*load)(const uint8_t*, size_t, char*, size_t);
};
extern const FuzzAudioSection kFuzzAudioSections[4];
