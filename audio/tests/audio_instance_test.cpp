/*
 * Runs the audio instances through their claim, advance, port, volume, overlay and image calls,
 * and compares return codes, messages and internal state. Instances are global and outlive a test,
 * so tests that claim one directly release it first to start from a known state. Tests that need
 * the uploaded driver use GameRig instead.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "game_rig.h"

namespace {

// Keeps the frame count and the highest positive sample of either channel; negative swings do not
// raise the peak.
struct Sink {
  uint64_t frames = 0;
  int32_t peak = 0;
  static void take(void* user, int16_t l, int16_t r) {
    Sink* s = static_cast<Sink*>(user);
    s->frames++;
    if (l > s->peak) s->peak = l;
    if (r > s->peak) s->peak = r;
  }
};

TEST(AudioInstance, ClaimRunToAndPortErrors) {
  smp_aot_release_game();
  char msg[256];
  ASSERT_EQ(smp_aot_advance_to_game(10, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Static S-SMP AOT is not acquired.");
  ASSERT_EQ(smp_aot_acquire_game(msg, sizeof msg), 1);
  EXPECT_STREQ(msg, "");
  ASSERT_EQ(smp_aot_advance_to_game(5000, msg, sizeof msg), 1);
  // The instruction count is the witness that a refused second claim leaves the running instance
  // as it was.
  const uint64_t fetched = apu_instance_game()->smp.fetched_instructions;
  EXPECT_EQ(smp_aot_acquire_game(msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Only one Full Static S-SMP AOT instance is supported.");
  EXPECT_EQ(apu_instance_game()->smp.fetched_instructions, fetched);  // untouched

  ApuInstanceStatus st;
  ASSERT_EQ(smp_aot_advance_to_game(5000, msg, sizeof msg), 1);  // same clock: nothing owed
  ASSERT_EQ(smp_aot_get_status_game(&st), 1);
  // The zero-length run counts as a synchronisation too, and its step of 0 is the largest after
  // the first.
  EXPECT_EQ(st.synchronisations, 2u);
  EXPECT_EQ(st.first_step, 5000u);
  EXPECT_EQ(st.largest_step_after_first, 0u);
  EXPECT_EQ(st.fetched_instructions, fetched);
  // The ratio converts master clocks to S-SMP cycles: 5000 * 15664 / 328125 gives 238 whole
  // cycles, with 226250 carried as remainder.
  EXPECT_EQ(st.clock_numerator, 15664u);
  EXPECT_EQ(st.clock_denominator, 328125u);
  EXPECT_EQ(st.pc >= 0xFFC0, true);  // waiting in the boot program
  EXPECT_EQ(st.status_valid, 1);

  EXPECT_EQ(smp_aot_advance_to_game(4999, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Static S-SMP AOT master clock moved backwards.");
  int ok = 1;
  // Clock 6000 would be a valid advance, so last_master_clock still reading 5000 below shows that
  // the port number is checked before any time passes.
  EXPECT_EQ(smp_aot_port_read_game(6000, 4, &ok, msg, sizeof msg), 0);
  EXPECT_EQ(ok, 0);
  EXPECT_STREQ(msg, "Invalid static APUIO port.");
  EXPECT_EQ(smp_aot_port_write_game(6000, 4, 1, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Invalid static APUIO port.");
  ASSERT_EQ(smp_aot_get_status_game(&st), 1);
  EXPECT_EQ(st.last_master_clock, 5000u);  // nothing ran

  // The read first catches up to clock 200000, about 9547 cycles, which is long enough for the
  // boot program to post its greeting.
  EXPECT_EQ(smp_aot_port_read_game(200000, 0, &ok, msg, sizeof msg), 0xAA);  // the boot program's greeting
  EXPECT_EQ(ok, 1);
  smp_aot_release_game();
  EXPECT_EQ(smp_aot_get_status_game(&st), 0);
  ASSERT_EQ(smp_aot_acquire_game(msg, sizeof msg), 1);  // a released instance is claimed again
  smp_aot_release_game();
}

TEST(AudioInstance, ClockConversionIsExactWhateverTheSteps) {
  char msg[256];
  uint32_t lcg = 12345;
  for (int pattern = 0; pattern < 3; ++pattern) {
    smp_aot_release_player();
    ASSERT_EQ(smp_aot_acquire_player(msg, sizeof msg), 1);
    uint64_t t = 0;
    // 328125 is the ratio's denominator, so stopping exactly there must owe the whole numerator
    // with nothing left over. A fraction dropped at any step would show up as a smaller total or a
    // nonzero remainder.
    while (t < 328125) {
      if (pattern == 0) {
        t += 1;
      } else {
        // Unsigned overflow wraps, and the fixed seed repeats the same steps on every run. Pattern
        // 1 then moves 1 to 700 clocks at a time, pattern 2 moves 1 to 40000.
        lcg = lcg * 1103515245u + 12345u;
        t += 1 + (lcg >> 16) % (pattern == 1 ? 700 : 40000);
      }
      if (t > 328125) t = 328125;
      ASSERT_EQ(smp_aot_advance_to_player(t, msg, sizeof msg), 1) << msg;
    }
    EXPECT_EQ(apu_instance_player()->cycles_owed, 15664u) << pattern;
    EXPECT_EQ(apu_instance_player()->remainder, 0u) << pattern;
  }
  smp_aot_release_player();
}

TEST(AudioInstance, TestDriverPlaysWithEchoAndTimerDeterministically) {
  uint64_t hash = 0;
  for (int pass = 0; pass < 2; ++pass) {
    GameRig rig;
    Sink sink;
    // Registered before the upload, so that the sink's count can match the instance's own delivery
    // total.
    smp_aot_set_sample_sink_game(Sink::take, &sink);
    ASSERT_TRUE(rig.upload());
    ASSERT_TRUE(rig.advance(2000000));
    const ApuInstance* inst = rig.inst;
    EXPECT_EQ(inst->driver_running, 1);
    EXPECT_EQ(inst->smp.ipl_visible, 0);
    EXPECT_GT(smp_port_out_read(&inst->smp, 1), 0);  // timer steps counted by the driver
    EXPECT_GT(inst->sync.dsp.aram_writes, 0u);         // echo written into audio RAM
    EXPECT_GT(sink.peak, 500);
    EXPECT_EQ(sink.frames, inst->frames_delivered);
    EXPECT_EQ(inst->sync.dsp.unknown_frames, 0u);
    // One S-DSP step per S-SMP cycle run; a frame leaves at step 27 of every 32.
    EXPECT_EQ(inst->sync.dsp.steps_performed, inst->cycles_owed + inst->smp.cycle_budget);
    // Steps count from 0, so a frame is complete after 28 of them: (27 + 4) / 32 is 0, (28 + 4) /
    // 32 is 1, and the next comes at 60.
    EXPECT_EQ(inst->sync.dsp.frames_produced, (inst->sync.dsp.steps_performed + 4) / 32);
    if (pass == 0) {
      hash = inst->sync.dsp.output_hash;
    } else {
      EXPECT_EQ(inst->sync.dsp.output_hash, hash);
    }
  }
}

TEST(AudioInstance, DriverCodeIsWriteProtectedOnceRunning) {
  GameRig rig;
  ASSERT_TRUE(rig.upload());  // the boot program wrote every driver byte before the entry
  ASSERT_TRUE(rig.advance(50000));
  // The refusal surfaces in the advance that follows, and its message ends in the 77 given here.
  rig.wr(2, 0x77);
  std::string text;
  EXPECT_FALSE(rig.advance(100000, &text));
  char expect[128];
  std::snprintf(expect, sizeof expect, "write to statically compiled S-SMP code: PC=%04X expected=FF actual=77",
                rig.code_write_pc + 3);
  EXPECT_EQ(text, expect);
  EXPECT_EQ(rig.inst->refused_code_writes, 1u);
  EXPECT_FALSE(rig.advance(10, &text));  // every later run fails the same way
  EXPECT_EQ(text, expect);
}

TEST(AudioInstance, DspErrorFailsTheNextRun) {
  GameRig rig;
  ASSERT_TRUE(rig.advance(1000));
  // Planted straight into the DSP state. The next run still succeeds but records the flag and the
  // low byte of the code; the run after that is the one that fails.
  rig.inst->sync.dsp.error = kSdspUnknownByte;
  ASSERT_TRUE(rig.advance(1000));  // the run that meets it finishes
  EXPECT_EQ(rig.inst->dsp_error_set, 1);
  EXPECT_EQ(rig.inst->dsp_error_code, kSdspUnknownByte & 0xFF);
  std::string text;
  EXPECT_FALSE(rig.advance(1000, &text));
  EXPECT_EQ(text, "Static S-DSP program failure.");
}

TEST(AudioInstance, VolumeAndExemptMask) {
  char msg[64];
  smp_aot_release_game();
  EXPECT_EQ(smp_aot_set_volume_game(50), 0);
  ASSERT_EQ(smp_aot_acquire_game(msg, sizeof msg), 1);
  // 100 percent maps to 32768, and this instance clamps anything above it, so 150 is accepted as
  // full volume.
  EXPECT_EQ(smp_aot_set_volume_game(150), 1);
  EXPECT_EQ(apu_instance_game()->sync.dsp.master_volume, 32768);
  smp_aot_set_volume_exempt_mask_game(0xF0);
  EXPECT_EQ(apu_instance_game()->sync.dsp.exempt_mask, 0xF0);
  smp_aot_release_game();
  // This instance stays unclaimed, yet its setter works. It refuses 101 rather than clamping it,
  // and 25 gives 25 * 32768 / 100 = 8192.
  smp_aot_release_vx3();
  EXPECT_EQ(smp_aot_set_volume_vx3(101), 0);
  EXPECT_EQ(smp_aot_set_volume_vx3(25), 1);
  EXPECT_EQ(apu_instance_vx3()->sync.dsp.master_volume, 8192);
}

TEST(AudioInstance, OverlayRegisterFilter) {
  char msg[64];
  smp_aot_release_game();
  EXPECT_EQ(smp_aot_overlay_dsp_write_game(0x70, 1), 0);  // not claimed
  ASSERT_EQ(smp_aot_acquire_game(msg, sizeof msg), 1);
  uint8_t endx = 0;
  EXPECT_EQ(smp_aot_overlay_endx_read_game(&endx), 0);  // no overlay yet
  // A row holds the register, the byte, the return code and the register's content afterwards.
  // 0xFF to 0x4C keeps only bit 7, 0x4D accepts the write but stores 0, and the refused write to
  // 0x6C leaves its earlier 0x20 in place.
  struct Row {
    uint32_t reg;
    uint8_t value;
    int accepted;
    uint8_t stored;
  } rows[] = {{0x4C, 0xFF, 1, 0x80}, {0x5C, 0x7F, 1, 0x00}, {0x70, 0x12, 1, 0x12}, {0x77, 0x9F, 1, 0x9F},
              {0x4D, 0xFF, 1, 0x00}, {0x6C, 0x00, 0, 0x20}, {0x0C, 0x40, 0, 0x00}, {0x78, 0x01, 0, 0x00},
              {0x80, 0x01, 0, 0x00}};
  ApuInstance* inst = apu_instance_game();
  for (const Row& r : rows) {
    EXPECT_EQ(smp_aot_overlay_dsp_write_game(r.reg, r.value), r.accepted) << r.reg;
    // Register 0x80 is out of range, so its row checks the return code alone.
    if (r.reg < 0x80) {
      EXPECT_EQ(inst->overlay.regs[r.reg], r.stored) << r.reg;
    }
  }
  EXPECT_EQ(inst->overlay.new_kon, 0x80);  // voice 7 only
  EXPECT_EQ(inst->overlay.regs[kDspDir], 0x8A);
  EXPECT_EQ(inst->sync.dsp.overlay, &inst->overlay);
  EXPECT_EQ(smp_aot_overlay_endx_read_game(&endx), 1);

  const uint8_t bytes[3] = {1, 2, 3};
  EXPECT_EQ(smp_aot_overlay_aram_write_game(0x8A00, bytes, 3), 1);
  EXPECT_EQ(inst->overlay_aram[0x8A02], 3);
  // Offset plus length may reach 65536 but not pass it, and a null source is accepted here because
  // the length is 0. Below, 65534 + 3 overruns, 65537 is out of range even when empty, and null
  // with length 1 is refused.
  EXPECT_EQ(smp_aot_overlay_aram_write_game(65536, nullptr, 0), 1);
  EXPECT_EQ(smp_aot_overlay_aram_write_game(65534, bytes, 3), 0);
  EXPECT_EQ(smp_aot_overlay_aram_write_game(65537, bytes, 0), 0);
  EXPECT_EQ(smp_aot_overlay_aram_write_game(0, nullptr, 1), 0);
  smp_aot_reset_game();  // the reset detaches the overlay
  EXPECT_EQ(inst->sync.dsp.overlay, nullptr);
  smp_aot_release_game();
}

TEST(AudioInstance, ImageStart) {
  char msg[64];
  std::vector<uint8_t> image(65536, 0);
  smp_aot_release_vx2();
  EXPECT_EQ(smp_aot_load_aram_image_vx2(image.data(), 65536, 0), 0);  // not claimed
  ASSERT_EQ(smp_aot_acquire_vx2(msg, sizeof msg), 1);
  EXPECT_EQ(smp_aot_load_aram_image_vx2(image.data(), 65535, 0), 0);
  // The last argument becomes the DSP step within its cycle of 32, so 31 is the highest that fits.
  EXPECT_EQ(smp_aot_load_aram_image_vx2(image.data(), 65536, 32), 0);
  EXPECT_EQ(smp_aot_load_aram_image_vx2(nullptr, 65536, 0), 0);
  image[0x1234] = 0x56;
  ASSERT_EQ(smp_aot_load_aram_image_vx2(image.data(), 65536, 25), 1);
  const ApuInstance* inst = apu_instance_vx2();
  // The load enters the driver directly, so it must set the program counter, stack pointer and
  // flags itself and hide the boot program.
  EXPECT_EQ(inst->smp.pc, 0x0810);
  EXPECT_EQ(inst->noted_pc, 0x0810);
  EXPECT_EQ(inst->smp.sp, 0xEF);
  EXPECT_EQ(inst->smp.flag_z, 1);
  EXPECT_EQ(inst->smp.ipl_visible, 0);
  EXPECT_EQ(inst->sync.dsp.step, 25);
  EXPECT_EQ(inst->driver_running, 1);
  EXPECT_EQ(inst->aram[0x1234], 0x56);
  EXPECT_EQ(inst->volume_byte, 100);
  // Driver B's built-in table proves nothing without its image: the first fetch fails.
  if (!kSmpProofDriverBComplete) {
    EXPECT_EQ(smp_aot_advance_to_vx2(1000, msg, sizeof msg), 0);
    EXPECT_STREQ(msg, "unknown exact S-SMP PC: PC=0810 expected=FF actual=00");
  }
  smp_aot_release_vx2();
}

}  // namespace
