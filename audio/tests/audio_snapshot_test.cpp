/*
 * Checks the byte images that hold an audio instance's whole state: their layout, an exact resume
 * after a restore, and the refusal of values a run cannot leave. A rig uploads a small driver and
 * runs it to some clock; the tests then capture, patch single fields in the image by offset,
 * restore, and compare. The game instance is shared through one accessor, so a rig claims it on
 * construction and releases it on destruction, while tests without a rig acquire and release by
 * hand. The rig's clock lies outside the image and has to be put back separately.
 */
#include <gtest/gtest.h>

#include <functional>

#include "audio_snapshot_format.h"
#include "game_rig.h"

namespace {

using namespace audio_snapshot;

// These helpers add a field's offset within its state struct to the place where that struct starts
// in the image, so a patch follows the struct's layout instead of a fixed number.
size_t smp_at(size_t field) { return kSmpAt + field; }
size_t dsp_at(size_t field) { return kDspAt + field; }
size_t budget_at() { return smp_at(offsetof(SmpState, cycle_budget)); }
// The low byte goes first whatever the host's byte order: 32769, or 0x8001, is stored as 01 80,
// and get16 turns that back into 0x01 | 0x8000.
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The game instance's test driver stopped in the middle of a staged instruction.
struct StagedRig : GameRig {
  StagedRig() {
    EXPECT_TRUE(upload());
    EXPECT_TRUE(advance(30000));
    // Steps of 7 clocks hunt for a stop inside an instruction, for at most 200 tries or 1,400
    // clocks. The check after the loop reports a rig that never found one, since the tests built
    // on it need a non-zero stage.
    for (int i = 0; i < 200 && inst->smp.stage == 0; ++i) EXPECT_TRUE(advance(7));
    EXPECT_NE(inst->smp.stage, 0u);
  }
  // Port traffic and running time after the capture point; returns hash and port bytes.
  std::vector<uint64_t> continue_run() {
    std::vector<uint64_t> seen;
    // Each round spends 256 clocks in rd and 3,001 in advance, so the 20 rounds cover 65,140
    // clocks. Two runs can match only if they begin at the same clock and in the same instance
    // state.
    for (int i = 0; i < 20; ++i) {
      seen.push_back(rd(1));
      EXPECT_TRUE(advance(3001));
    }
    // The hashes join the 20 port bytes so that a difference which never reaches port 1 can still
    // fail the comparison.
    seen.push_back(inst->sync.dsp.output_hash);
    seen.push_back(inst->port_hash);
    seen.push_back(inst->sync_hash);
    return seen;
  }
};

// The literal sizes pin the format: a changed struct or header shows up here as a number that no
// longer matches, before it makes stored images unreadable.
TEST(AudioSnapshot, SizesAndPointerFields) {
  EXPECT_EQ(smp_aot_snapshot_size_v9(), 234696u);
  EXPECT_EQ(smp_aot_snapshot_size_v4(), 119032u);
  StagedRig rig;
  smp_aot_overlay_prepare_game();
  std::vector<uint8_t> buf(kSizeV9);
  // One byte too few is enough for a refusal; the same buffer with its full size is taken on the
  // next line.
  EXPECT_EQ(smp_aot_snapshot_capture_game(buf.data(), kSizeV9 - 1), 0);
  ASSERT_EQ(smp_aot_snapshot_capture_game(buf.data(), buf.size()), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), 8), "VXAPU009");
  EXPECT_EQ(get32(&buf[kVersion]), 9u);
  EXPECT_EQ(get32(&buf[kSmpSize]), 3208u);
  EXPECT_EQ(get32(&buf[kDspSize]), 41936u);
  for (size_t at : {kDspAt, kOverlayAt}) {
    // Addresses mean nothing once the process that wrote them is gone, so the S-DSP and overlay
    // images carry zero in their pointer fields.
    for (size_t off : {offsetof(SdspState, aram), offsetof(SdspState, known), offsetof(SdspState, overlay)})
      EXPECT_EQ(get64(&buf[at + off]), 0u) << at << "+" << off;
  }
  // The overlay pointer is stored as zero, so this byte is what still records that an overlay was
  // attached.
  EXPECT_EQ(buf[kDspAt + offsetof(SdspState, overlay_attached)], 1);
  EXPECT_EQ(buf[kDriverRunning], 1);
  EXPECT_EQ(get64(&buf[kLastClock]), rig.clock);
  smp_aot_release_game();
  // A released instance has no state to give, so the same call and buffer that succeeded above now
  // return 0.
  EXPECT_EQ(smp_aot_snapshot_capture_game(buf.data(), buf.size()), 0);
}

TEST(AudioSnapshot, RestoreMidInstructionContinuesIdentically) {
  StagedRig rig;
  const uint32_t stage = rig.inst->smp.stage;
  std::vector<uint8_t> buf(kSizeV9);
  ASSERT_EQ(smp_aot_snapshot_capture_game(buf.data(), buf.size()), 1);
  const uint64_t clock = rig.clock;
  // The first run also moves the instance well past the capture point, which gives the restore
  // something real to undo.
  const auto first = rig.continue_run();
  // Starting from a non-empty text shows that a successful restore clears the message and does not
  // merely leave it alone.
  char msg[128] = "stale";
  ASSERT_EQ(smp_aot_snapshot_restore_game(buf.data(), buf.size(), msg, sizeof msg), 1);
  EXPECT_STREQ(msg, "");
  EXPECT_EQ(rig.inst->smp.stage, stage);
  // Both processors have to point at the instance's own audio RAM after the restore, because the
  // image supplies no usable address.
  EXPECT_EQ(rig.inst->smp.aram, rig.inst->aram);
  EXPECT_EQ(rig.inst->sync.dsp.aram, rig.inst->aram);
  // The restore does not touch the rig's clock. Without this line the second run would ask for
  // later clocks than the first and could not be compared with it.
  rig.clock = clock;
  EXPECT_EQ(rig.continue_run(), first);
}

// Each row damages a fresh copy of one good image and expects the refusal text that fits: the size
// text for a wrong length, the build text for everything else. Captures on both sides of the
// attempt show that a refusal leaves no partial load behind.
TEST(AudioSnapshot, RefusesDamagedImagesAndChangesNothing) {
  StagedRig rig;
  std::vector<uint8_t> good(kSizeV9);
  ASSERT_EQ(smp_aot_snapshot_capture_game(good.data(), good.size()), 1);
  const char* kSize = "Static audio snapshot size is invalid.";
  const char* kBuild = "Static audio snapshot is from another build.";
  // Gives the image offset of a field in voice v of the main S-DSP: the start of the voice array,
  // plus v whole voices, plus the field's place within a voice.
  auto voice = [](int v, size_t field) { return kDspAt + offsetof(SdspState, voices) + v * sizeof(SdspVoice) + field; };
  struct Row {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* text;
  } rows[] = {
      {"short", [](auto& b) { b.resize(kSizeV4); }, kSize},
      {"long", [](auto& b) { b.push_back(0); }, kSize},
      {"version-4 magic", [](auto& b) { std::memcpy(b.data(), "VXAPU004", 8); }, kBuild},
      {"version", [](auto& b) { put32(&b[kVersion], 4); }, kBuild},
      {"SmpState size", [](auto& b) { put32(&b[kSmpSize], 3200); }, kBuild},
      {"ARAM size", [](auto& b) { put32(&b[kAramSize], 65535); }, kBuild},
      {"SdspState size", [](auto& b) { put32(&b[kDspSize], 41935); }, kBuild},
      {"ring read index", [](auto& b) { put64(&b[kDspAt + offsetof(SdspState, ring_read)], 8192); }, kBuild},
      {"ring write index", [](auto& b) { put64(&b[kDspAt + offsetof(SdspState, ring_write)], 1ull << 40); }, kBuild},
      {"frames queued", [](auto& b) { put64(&b[kDspAt + offsetof(SdspState, frames_queued)], 8193); }, kBuild},
      {"echo history position", [](auto& b) { b[kDspAt + offsetof(SdspState, echo_hist_pos)] = 8; }, kBuild},
      {"S-DSP step", [](auto& b) { b[kDspAt + offsetof(SdspState, step)] = 32; }, kBuild},
      {"voice ring position", [&](auto& b) { b[voice(3, offsetof(SdspVoice, ring_pos))] = 9; }, kBuild},
      {"interpolation position", [&](auto& b) { put32(&b[voice(0, offsetof(SdspVoice, interp_pos))], 0x8000); }, kBuild},
      {"negative interpolation", [&](auto& b) { put32(&b[voice(8, offsetof(SdspVoice, interp_pos))], 0xFFFFFFFF); }, kBuild},
      {"key-on delay", [&](auto& b) { b[voice(1, offsetof(SdspVoice, kon_delay))] = 6; }, kBuild},
      {"overlay ring index", [](auto& b) { put64(&b[kOverlayAt + offsetof(SdspState, ring_read)], 9000); }, kBuild},
      {"instruction stage", [](auto& b) { put32(&b[kSmpAt + offsetof(SmpState, stage)], 5); }, kBuild},
      {"stage of an unstaged opcode", [](auto& b) {
         // Opcode 0xBC, INC A, does not run in stages, so it cannot go with any stage but 0.
         put32(&b[kSmpAt + offsetof(SmpState, stage)], 1);
         put32(&b[kSmpAt + offsetof(SmpState, opcode)], 0xBC);
       }, kBuild},
      {"timer 2 prescaler", [](auto& b) { b[kSmpAt + offsetof(SmpState, timers) + 2 * 5 + 2] = 16; }, kBuild},
      {"timer 0 prescaler", [](auto& b) { b[kSmpAt + offsetof(SmpState, timers) + 2] = 128; }, kBuild},
      {"pending steps", [](auto& b) { put32(&b[kPending], 0xFFFFFFFF); }, kBuild},
      {"clock remainder", [](auto& b) { put32(&b[kRemainder], 328125); }, kBuild},
      // Values that no run leaves: the S-SMP's budget beyond one instruction, a MOV1 bit past 7, an
      // instruction under way at a pc the proof never checked; the S-DSP's sums past the 16 bits
      // its steps clamp them to (the main channel would overflow), the FIR's partial sum past six
      // taps, envelopes off their range, a master volume over 100 percent.
      {"cycle budget -2,000,000,000", [](auto& b) { put32(&b[budget_at()], 0x88CA6C00); }, kBuild},
      {"cycle budget near the lowest", [](auto& b) { put32(&b[budget_at()], 0x80000001); }, kBuild},
      {"cycle budget 12", [](auto& b) { put32(&b[budget_at()], 12); }, kBuild},
      {"MOV1 bit number 200", [](auto& b) { b[smp_at(offsetof(SmpState, scratch_bit))] = 200; }, kBuild},
      {"stage at an unchecked pc", [](auto& b) {
         // The rig stopped mid-instruction, so the captured pc fits the stage. Moving it on by one
         // byte breaks that pairing while the stage itself stays as captured.
         uint8_t* pc = &b[smp_at(offsetof(SmpState, pc))];
         put16(pc, static_cast<uint16_t>(get16(pc) + 1));
       }, kBuild},
      {"stage of another instruction", [](auto& b) {
         const uint32_t op = get32(&b[smp_at(offsetof(SmpState, opcode))]);
         // The choice guarantees a different opcode from the captured one: 0xE4 becomes 0xEB, and
         // anything else becomes 0xE4.
         put32(&b[smp_at(offsetof(SmpState, opcode))], op == 0xE4 ? 0xEB : 0xE4);
         put32(&b[smp_at(offsetof(SmpState, stage))], 1);
       }, kBuild},
      {"main sum at step 26", [](auto& b) {
         b[dsp_at(offsetof(SdspState, step))] = 26;
         put32(&b[dsp_at(offsetof(SdspState, main_out))], 0x7FFFFFFF);
       }, kBuild},
      {"exempt sum -40,000",
       [](auto& b) { put32(&b[dsp_at(offsetof(SdspState, exempt_out) + 4)], static_cast<uint32_t>(-40000)); }, kBuild},
      {"echo output 40,000", [](auto& b) { put32(&b[dsp_at(offsetof(SdspState, echo_out))], 40000); }, kBuild},
      {"voice output 40,000", [](auto& b) { put32(&b[dsp_at(offsetof(SdspState, voice_out))], 40000); }, kBuild},
      {"FIR sum of 6 taps at step 26", [](auto& b) {
         // Six taps of 32,768 make 196,608. That magnitude is accepted at step 25, as an edge case
         // below shows, but not at step 26, so the limit depends on the step.
         b[dsp_at(offsetof(SdspState, step))] = 26;
         put32(&b[dsp_at(offsetof(SdspState, echo_in))], 6 * 32768);
       }, kBuild},
      {"FIR sum past 6 taps at step 25", [](auto& b) {
         b[dsp_at(offsetof(SdspState, step))] = 25;
         // 196,609 is one past the six-tap limit, written 4 bytes in to reach the second channel.
         put32(&b[dsp_at(offsetof(SdspState, echo_in) + 4)], 6 * 32768 + 1);
       }, kBuild},
      {"overlay FIR sum at step 24", [](auto& b) {
         // The overlay's image gets range checks of its own. 40,000 is past 16 bits yet far below
         // the six-tap limit of step 25, so step 24 must have a tighter bound.
         b[kOverlayAt + offsetof(SdspState, is_overlay)] = 1;
         b[kOverlayAt + offsetof(SdspState, step)] = 24;
         put32(&b[kOverlayAt + offsetof(SdspState, echo_in)], 40000);
       }, kBuild},
      {"envelope 2048", [&](auto& b) { put32(&b[voice(2, offsetof(SdspVoice, envelope))], 2048); }, kBuild},
      {"hidden envelope -33",
       [&](auto& b) { put32(&b[voice(5, offsetof(SdspVoice, hidden_envelope))], static_cast<uint32_t>(-33)); }, kBuild},
      {"hidden envelope 3072", [&](auto& b) { put32(&b[voice(0, offsetof(SdspVoice, hidden_envelope))], 3072); },
       kBuild},
      {"master volume 32769", [](auto& b) { put16(&b[dsp_at(offsetof(SdspState, master_volume))], 32769); }, kBuild},
      // Failures as no run latches them: an S-SMP failure kind outside 1-5 or without the latch,
      // an S-DSP error outside 5201-5204, a DSP error latch with a code or step of none.
      {"S-SMP failure kind 99", [](auto& b) {
         put32(&b[smp_at(offsetof(SmpState, failed))], 1);
         put32(&b[smp_at(offsetof(SmpState, fail_kind))], 99);
       }, kBuild},
      {"S-SMP failure kind without a failure", [](auto& b) { put32(&b[smp_at(offsetof(SmpState, fail_kind))], 2); }, kBuild},
      {"S-SMP failure latch 2", [](auto& b) {
         // Kind 1 is a valid kind, which leaves the latch value 2 as the fault in this row.
         put32(&b[smp_at(offsetof(SmpState, failed))], 2);
         put32(&b[smp_at(offsetof(SmpState, fail_kind))], 1);
       }, kBuild},
      {"S-DSP error 12345", [](auto& b) { put32(&b[dsp_at(offsetof(SdspState, error))], 12345); }, kBuild},
      {"overlay S-DSP error 5200", [](auto& b) { put32(&b[kOverlayAt + offsetof(SdspState, error)], 5200); }, kBuild},
      {"DSP error latch code 0x39", [](auto& b) {
         b[kDspErrorSet] = 1;
         b[kDspErrorCode] = 0x39;
       }, kBuild},
      {"DSP error latch step 32", [](auto& b) {
         b[kDspErrorSet] = 1;
         b[kDspErrorCode] = 0x52;
         // Steps run from 0 to 31, and the edge cases below take 31, so 32 is the first value out
         // of range.
         b[kDspErrorStep] = 32;
       }, kBuild},
      {"DSP error code without the latch", [](auto& b) { b[kDspErrorCode] = 0x52; }, kBuild},
      // Version 9 keeps zero where version 4 has its dormant flag and volume byte.
      {"the dormant flag in version 9", [](auto& b) { b[kDormantFlag] = 1; }, kBuild},
      {"the volume byte in version 9", [](auto& b) { b[kVolumeByte] = 100; }, kBuild},
  };
  std::vector<uint8_t> before(kSizeV9), after(kSizeV9);
  for (const Row& r : rows) {
    std::vector<uint8_t> bad = good;
    r.damage(bad);
    // The state is captured anew for every row, so a change is blamed on the row that caused it.
    // Nothing advances the instance between the two captures, so they must agree byte for byte.
    ASSERT_EQ(smp_aot_snapshot_capture_game(before.data(), before.size()), 1);
    char msg[128] = "";
    EXPECT_EQ(smp_aot_snapshot_restore_game(bad.data(), bad.size(), msg, sizeof msg), 0) << r.name;
    EXPECT_STREQ(msg, r.text) << r.name;
    ASSERT_EQ(smp_aot_snapshot_capture_game(after.data(), after.size()), 1);
    EXPECT_EQ(before, after) << r.name;
  }
  char msg[128];
  // A null image is refused with the size text even though the size passed is right.
  EXPECT_EQ(smp_aot_snapshot_restore_game(nullptr, kSizeV9, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, kSize);
  // The undamaged image still loads after all the refusals, so the rows failed because of their
  // damage and not because of the base image.
  EXPECT_EQ(smp_aot_snapshot_restore_game(good.data(), good.size(), msg, sizeof msg), 1);
  // The edges of each range, which the steps reach, are taken.
  const struct {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
  } edges[] = {
      {"cycle budget 11", [](auto& b) { put32(&b[smp_at(offsetof(SmpState, cycle_budget))], 11); }},
      {"MOV1 bit number 7", [](auto& b) { b[smp_at(offsetof(SmpState, scratch_bit))] = 7; }},
      {"sums at the 16-bit edges", [](auto& b) {
         // The lowest 16-bit value goes to one channel and the highest to the other, so both ends
         // of the range are tried at once.
         put32(&b[dsp_at(offsetof(SdspState, main_out))], static_cast<uint32_t>(-32768));
         put32(&b[dsp_at(offsetof(SdspState, echo_out) + 4)], 32767);
       }},
      {"FIR sum of 6 taps at step 25", [](auto& b) {
         b[dsp_at(offsetof(SdspState, step))] = 25;
         put32(&b[dsp_at(offsetof(SdspState, echo_in))], static_cast<uint32_t>(-6 * 32768));
       }},
      {"failures as they are latched", [](auto& b) {
         // Kind 5 and error 5204 are the tops of their ranges and 5201 is the bottom of the last;
         // the rows above refuse 99, 12345 and 5200.
         put32(&b[smp_at(offsetof(SmpState, failed))], 1);
         put32(&b[smp_at(offsetof(SmpState, fail_kind))], 5);
         put32(&b[dsp_at(offsetof(SdspState, error))], 5204);
         put32(&b[kOverlayAt + offsetof(SdspState, error)], 5201);
         b[kDspErrorSet] = 1;
         b[kDspErrorCode] = 0x54;
         b[kDspErrorStep] = 31;
       }},
      {"the S-SMP image's pointer fields, which a restore ignores", [](auto& b) {
         // Junk addresses are harmless here only because the restore sets these pointers from the
         // instance, which the loop below confirms after each case.
         put64(&b[smp_at(offsetof(SmpState, aram))], 0xDEADBEEF0BADF00Dull);
         put64(&b[smp_at(offsetof(SmpState, known_bytes))], 1);
       }},
      {"envelopes at their edges", [&](auto& b) {
         // Each value sits one inside a refused one: 2047 against 2048, 3071 against 3072, and -32
         // against -33.
         put32(&b[voice(1, offsetof(SdspVoice, envelope))], 2047);
         put32(&b[voice(1, offsetof(SdspVoice, hidden_envelope))], 3071);
         put32(&b[voice(2, offsetof(SdspVoice, hidden_envelope))], static_cast<uint32_t>(-32));
       }},
  };
  for (const auto& e : edges) {
    std::vector<uint8_t> edge = good;
    e.change(edge);
    // The check on its own and the restore must agree, so an edge accepted by one and refused by
    // the other fails here.
    EXPECT_EQ(smp_aot_snapshot_values_valid_game(edge.data(), edge.size()), 1) << e.name;
    EXPECT_EQ(smp_aot_snapshot_restore_game(edge.data(), edge.size(), msg, sizeof msg), 1) << e.name << ": " << msg;
    EXPECT_EQ(rig.inst->smp.aram, rig.inst->aram) << e.name;
    EXPECT_EQ(rig.inst->smp.known_bytes, rig.inst->known) << e.name;
  }
}

// Wherever a run stops (mid-instruction, at any S-DSP step, with the voice and the echo
// sounding), the capture passes the checks a restore makes.
TEST(AudioSnapshot, EveryStopOfARunPassesTheChecks) {
  GameRig rig;
  ASSERT_TRUE(rig.upload());
  std::vector<uint8_t> buf(kSizeV9);
  uint32_t x = 0x600DF00Du, staged = 0;
  uint32_t steps[32] = {};
  for (int i = 0; i < 3000; ++i) {
    // A xorshift with a fixed non-zero seed gives uneven steps of 1 to 700 clocks that are the
    // same in each test run, so a failing stop number can be reproduced.
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    ASSERT_TRUE(rig.advance(1 + x % 700));
    ASSERT_EQ(smp_aot_snapshot_capture_game(buf.data(), buf.size()), 1);
    ASSERT_EQ(smp_aot_snapshot_values_valid_game(buf.data(), buf.size()), 1) << "stop " << i;
    staged += rig.inst->smp.stage != 0;
    ++steps[rig.inst->sync.dsp.step];
  }
  // These counts prove the run reached the hard cases: stops inside instructions, and over 20
  // stops at each of the steps 22 to 26, where the FIR sum's limit varies.
  EXPECT_GT(staged, 100u);
  for (int step = 22; step <= 26; ++step) EXPECT_GT(steps[step], 20u) << step;
  // A silent voice or an idle echo would make the value checks pass trivially, so both must have
  // been active.
  EXPECT_GT(rig.inst->sync.dsp.voices[0].envelope, 0);
  EXPECT_GT(rig.inst->sync.dsp.aram_writes, 0u);
}

// The dormant counters and hashes come back as stored, and a dormant flag or a driver-running
// byte of any non-zero value as 1; a capture then writes them as loaded.
TEST(AudioSnapshot, DormantFieldsLoadAsStored) {
  constexpr uint64_t kBasis = 0x14650FB0739D0383ull;  // the trace hashes' reset value
  // Holding the entry points as function pointers lets one loop body test both image versions,
  // which differ in size and in the fields they use.
  struct Instance {
    const char* name;
    size_t size;
    ApuInstance* inst;
    int (*acquire)(char*, size_t);
    void (*release)();
    int (*capture)(uint8_t*, size_t);
    int (*restore)(const uint8_t*, size_t, char*, size_t);
  } instances[] = {
      {"game", kSizeV9, apu_instance_game(), smp_aot_acquire_game, smp_aot_release_game,
       smp_aot_snapshot_capture_game, smp_aot_snapshot_restore_game},
      {"vx2", kSizeV4, apu_instance_vx2(), smp_aot_acquire_vx2, smp_aot_release_vx2, smp_aot_snapshot_capture_vx2,
       smp_aot_snapshot_restore_vx2},
  };
  const struct {
    uint64_t counter1, hash1, counter2, hash2;
    uint8_t flag, running;  // the dormant flag (version 4) and the driver-running byte as stored
  } rows[] = {
      {1, kBasis ^ 1, 1ull << 40, 0, 7, 5},
      {~0ull, 0x0123456789ABCDEFull, 3, ~0ull, 0x80, 0xFF},
      {0, kBasis, 0, kBasis, 0, 0},  // as reset
  };
  char msg[128];
  for (const Instance& in : instances) {
    in.release();
    ASSERT_EQ(in.acquire(msg, sizeof msg), 1) << msg;
    std::vector<uint8_t> image(in.size), again(in.size);
    ASSERT_EQ(in.capture(image.data(), image.size()), 1);
    for (const auto& r : rows) {
      const std::string where = std::string(in.name) + ", counter 1 " + std::to_string(r.counter1);
      // The same image is reused for each row, so every field under test is written again and
      // nothing carries over from the row before.
      put64(&image[kDormant1], r.counter1);
      put64(&image[kDormantHash1], r.hash1);
      put64(&image[kDormant2], r.counter2);
      put64(&image[kDormantHash2], r.hash2);
      image[kDriverRunning] = r.running;
      // Version 9 must keep this byte zero, and a non-zero flag there would have the whole image
      // refused.
      if (in.size == kSizeV4) image[kDormantFlag] = r.flag;
      ASSERT_EQ(in.restore(image.data(), image.size(), msg, sizeof msg), 1) << where << ": " << msg;
      EXPECT_STREQ(msg, "") << where;
      EXPECT_EQ(in.inst->dormant_counter1, r.counter1) << where;
      EXPECT_EQ(in.inst->dormant_hash1, r.hash1) << where;
      EXPECT_EQ(in.inst->dormant_counter2, r.counter2) << where;
      EXPECT_EQ(in.inst->dormant_hash2, r.hash2) << where;
      // Stored bytes such as 5 and 0xFF load as 1, and only 0 stays 0.
      EXPECT_EQ(in.inst->driver_running, r.running ? 1 : 0) << where;
      if (in.size == kSizeV4) {
        EXPECT_EQ(in.inst->dormant_flag, r.flag ? 1 : 0) << where;
      }
      ASSERT_EQ(in.capture(again.data(), again.size()), 1);
      EXPECT_EQ(get64(&again[kDormant1]), r.counter1) << where;
      EXPECT_EQ(get64(&again[kDormantHash2]), r.hash2) << where;
      // The conjunction is evaluated before the conditional, so version 9 expects 0 here whatever
      // flag the row lists.
      EXPECT_EQ(again[kDormantFlag], in.size == kSizeV4 && r.flag ? 1 : 0) << where;
      EXPECT_EQ(again[kDriverRunning], r.running ? 1 : 0) << where;
    }
    in.release();
  }
}

// Images are tied to the instance type by their length: each side is offered the other's version
// and must answer with the size text.
TEST(AudioSnapshot, VersionFourBelongsToVx2AndVx3) {
  char msg[128];
  smp_aot_release_vx2();
  ASSERT_EQ(smp_aot_acquire_vx2(msg, sizeof msg), 1);
  std::vector<uint8_t> v4(kSizeV4);
  ASSERT_EQ(smp_aot_snapshot_capture_vx2(v4.data(), v4.size()), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(v4.data()), 8), "VXAPU004");
  EXPECT_EQ(v4[kVolumeByte], 100);
  // A stored volume of 200 does not cause a refusal, but the instance holds 100 afterwards.
  v4[kVolumeByte] = 200;
  ASSERT_EQ(smp_aot_snapshot_restore_vx2(v4.data(), v4.size(), msg, sizeof msg), 1);
  EXPECT_EQ(apu_instance_vx2()->volume_byte, 100);

  // This buffer is all zeros and has no valid magic either, so the size text shows that the length
  // is judged first.
  std::vector<uint8_t> v9(kSizeV9);
  EXPECT_EQ(smp_aot_snapshot_restore_vx2(v9.data(), v9.size(), msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Static audio snapshot size is invalid.");
  smp_aot_release_game();
  ASSERT_EQ(smp_aot_acquire_game(msg, sizeof msg), 1);
  EXPECT_EQ(smp_aot_snapshot_restore_game(v4.data(), v4.size(), msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Static audio snapshot size is invalid.");
  smp_aot_release_game();
  smp_aot_release_vx2();
  // This image was accepted above, so the release alone accounts for the refusal.
  EXPECT_EQ(smp_aot_snapshot_restore_vx2(v4.data(), v4.size(), msg, sizeof msg), 0);  // not claimed
}

}  // namespace
