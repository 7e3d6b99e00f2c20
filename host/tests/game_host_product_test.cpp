// The facade linked with the product's own libraries: the generated surfaces, the accepted
// digest, the APU bridge and the edition. The synthetic cartridge is not the accepted image; the
// image the build was translated from (VANTORIX_PLAY_IMAGE) is played for a minute.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "audio/apu_bridge.h"
#include "core/failure.h"
#include "core/step.h"
#include "core/surfaces.h"
#include "game_host_fixture.h"

namespace {

TEST(GameHostProduct, RefusesAnImageThatIsNotTheAcceptedOne) { expect_create_refused(synthetic_cartridge()); }

#ifdef VANTORIX_PLAY_IMAGE

// The translated surfaces, in the order the play reports them.
enum Surface { kRomWide, kRomWide0F, kReentry00, kReentry01, kReentry05, kReentry0F, kExecWram, kEpoch3Wram,
               kLaterInterrupt, kFirstEpochNmi, kSurfaces };
constexpr const char* kSurfaceNames[kSurfaces] = {
    "rom_wide", "rom_wide_0f", "reentry_00", "reentry_01", "reentry_05", "reentry_0f", "exec_wram", "epoch3_wram",
    "later_interrupt", "the first-epoch NMI handler (hand-written)"};

// Which surface runs the key the core is about to step: the interrupt service's handler code,
// the work-RAM surfaces by the epoch the step is in, the re-entry surface where it holds the key,
// else the ROM-wide one.
Surface surface_of(const StaticCore* core, ContextKey key) {
  const uint8_t bank = uint8_t(key >> 16);
  if (core->sched.in_service) return bank == 0x0F ? kFirstEpochNmi : kLaterInterrupt;
  if (bank == 0x7E)
    return core->sched.wram_epoch_state != kWramEpochNormal && wram_epoch3_has_context(key) ? kEpoch3Wram : kExecWram;
  if (reentry_has_context(key)) {
    switch (bank & 0x7F) {
      case 0x00: return kReentry00;
      case 0x01: return kReentry01;
      case 0x0F: return kReentry0F;
      default: return kReentry05;
    }
  }
  return (bank & 0x7F) == 0x0F ? kRomWide0F : kRomWide;
}

struct Keys {
  const StaticCore* core = nullptr;
  std::set<ContextKey> run[kSurfaces];
  bool upload_returned = false;  // the power-on code back from the boot-loader upload at 00:804D
  bool frame_wait = false;       // the frame loop's wait for the frame count at 00:86C5
};

int count_key(void* user, const CoreEvent* event) {
  if (event->type != kEventBeforeInstruction) return 0;
  auto& keys = *static_cast<Keys*>(user);
  const ContextKey key = cpu_context_key(keys.core);
  keys.run[surface_of(keys.core, key)].insert(key);
  if ((key & 0xFFFFFF) == 0x00804D) keys.upload_returned = true;
  if ((key & 0xFFFFFF) == 0x0086C5) keys.frame_wait = true;
  return 0;
}

// Start from frame 120, A from 240, then accelerate (X in the first control preset) held.
uint16_t scripted_joypad(uint32_t frame) {
  if (frame >= 120 && frame < 130) return 0x1000;
  if (frame >= 240 && frame < 250) return 0x0080;
  return frame >= 300 ? 0x0040 : 0;
}

bool lit(const GameHost* host) {
  const uint32_t* picture = host_framebuffer(host);
  for (uint32_t i = 0; i < 256u * 224u; ++i)
    if (picture[i] & 0xFFFFFF) return true;
  return false;
}

// A minute of scripted play: each step of the start says when it came, or fails with what it
// was waiting for; every surface's keys that ran are printed.
TEST(GameHostProduct, TheImagePlaysAMinuteFromItsStart) {
  std::ifstream in(VANTORIX_PLAY_IMAGE, std::ios::binary);
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
  GameHost* host = nullptr;
  char reason[256] = "";
  ASSERT_EQ(host_create(&host, image.data(), image.size(), reason, sizeof reason), 1)
      << "the program refuses the image it was built from: " << reason;
  struct Destroy {
    GameHost* host;
    ~Destroy() { host_destroy(host); }
  } destroy{host};
  StaticCore* core = host->core;
  Keys keys;
  keys.core = core;
  core_set_event_hook(core, count_key, &keys, kEventMaskInstruction);

  constexpr uint32_t kFrames = 3600;
  int upload = -1, driver = -1, nmi_on = -1, screen_on = -1, lit_frame = -1, wait = -1;
  uint64_t nmi_at_enable = 0, proved_at_driver = 0;
  AudioStatusRecord audio{};
  uint32_t frame = 0;
  for (; frame < kFrames; ++frame) {
    HostRunResult result;
    if (!host_run_frames(host, scripted_joypad(frame), 1, nullptr, nullptr, &result)) break;
    apu_get_status(core, &audio);
    if (upload < 0 && keys.upload_returned) upload = int(frame);
    // The driver's code lies below the boot program ($FFC0-$FFFF), which it is uploaded by.
    if (upload >= 0 && driver < 0 && audio.smp_pc < 0xFFC0) {
      driver = int(frame);
      proved_at_driver = audio.proved_instructions;
    }
    if (nmi_on < 0 && (core->nmitimen & 0x80)) {
      nmi_on = int(frame);
      nmi_at_enable = core->nmi_services;
    }
    if (screen_on < 0 && !core->force_blank && core->brightness) screen_on = int(frame);
    if (lit_frame < 0 && lit(host)) lit_frame = int(frame);
    if (wait < 0 && keys.frame_wait) wait = int(frame);
  }
  core_set_event_hook(core, nullptr, nullptr, 0);
  auto at = [](int f) { return f < 0 ? std::string("never") : "at frame " + std::to_string(f); };
  std::printf("image play: the boot-loader upload finished %s, sound driver A started %s, the NMI enabled %s, "
              "the screen on %s, a lit picture %s, the frame wait (00:86C5) %s; %u of %u frames played\n",
              at(upload).c_str(), at(driver).c_str(), at(nmi_on).c_str(), at(screen_on).c_str(), at(lit_frame).c_str(),
              at(wait).c_str(), frame, kFrames);
  std::printf("image play: NMIs serviced %llu, IRQs %llu; sound driver A: S-SMP PC $%04X, %llu proved instructions\n",
              static_cast<unsigned long long>(core->nmi_services), static_cast<unsigned long long>(core->irq_services),
              audio.smp_pc, static_cast<unsigned long long>(audio.proved_instructions));
  for (int s = 0; s < kSurfaces; ++s)
    std::printf("image play: %-42s %zu keys run\n", kSurfaceNames[s], keys.run[s].size());

  EXPECT_EQ(frame, kFrames) << "the game stopped at frame " << frame << ": " << host_last_error(host);
  EXPECT_GE(upload, 0) << "the boot-loader upload never returned to the power-on code (00:804D)";
  ASSERT_GE(driver, 0) << "sound driver A never started: the S-SMP stayed in the boot program (PC $" << std::hex
                       << audio.smp_pc << ")";
  EXPECT_EQ(audio.smp_failed, 0) << "sound driver A stopped: failure kind " << int(audio.failure_kind) << " at $"
                                 << std::hex << audio.failure_pc;
  EXPECT_GT(audio.proved_instructions, proved_at_driver) << "sound driver A ran no instruction after its start";
  ASSERT_GE(nmi_on, 0) << "the NMI was never enabled ($4200 bit 7)";
  // Every frame after the enabling frame takes its NMI.
  EXPECT_GE(core->nmi_services - nmi_at_enable, uint64_t(frame - uint32_t(nmi_on) - 1)) << "frames without their NMI";
  EXPECT_GE(screen_on, 0) << "the screen stayed off (forced blank or brightness 0)";
  EXPECT_GE(lit_frame, 0) << "every frame was black";
  // The synthetic image's start reaches the frame loop (scripts/image-test.sh says which image it is).
  const char* synthetic = std::getenv("VANTORIX_SYNTHETIC_IMAGE");
  if (synthetic && *synthetic == '1') {
    EXPECT_GE(wait, 0) << "the frame loop's wait (00:86C5) was never reached";
  }
}

#endif

}  // namespace
