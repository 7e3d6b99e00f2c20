// The APU port bridge on a core from the synthetic cartridge, with the real game instance
// running a hand-assembled test driver under its own proof table, and the engines and the
// menu cues doubled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apu_instance.h"
#include "audio/apu_bridge.h"
#include "audio/smp_aot.h"
#include "audio/smp_proof.h"
#include "core/audio_ring.h"
#include "core/bus.h"
#include "core/failure.h"
#include "core/frame_run.h"
#include "core/scheduler.h"
#include "edition/edition_state.h"
#include "testing/bridge_edition_double.h"
#include "testing/fake_surfaces.h"
#include "testing/test_core.h"

namespace {

// Drives the bridge from both ends and compares what each side saw. A test queues port accesses in
// g_script, script_case performs one of them per emulated instruction, and the instance's observer
// records in g_observed what arrived. Other tests call the bridge routines directly with a clock
// of their own. The script, the observer's list and the doubles are globals, so FreshDoubles
// resets them before each core is built. One instance exists for the whole process, so a test that
// needs another core has to give up the fixture's first.
constexpr ContextKey kMain = fake_key(0, 0, 0, 0x00, 0x8000);

// The test driver at $0800: voice 0 plays a looping sample; the main loop answers CPU port 1
// with its value plus one on port 1, and a $77 on CPU port 2 makes it write into its own code.
struct TestDriver {
  // Indexed by audio-RAM address, so the proof derivation and the upload use the same offsets as
  // the running driver.
  std::vector<uint8_t> image = std::vector<uint8_t>(65536, 0);
  uint16_t end = 0;            // one past the uploaded bytes
  uint16_t code_write_pc = 0;  // its MOV !$0800,A

  TestDriver() {
    std::vector<uint8_t> c = {0xCD, 0xEF, 0xBD};  // MOV X,#$EF; MOV SP,X
    // Pairs of S-DSP register and value. Key-on ($4C) comes last, when the volumes, the pitch, the
    // directory page and the gain of voice 0 are already set.
    const uint8_t regs[][2] = {{0x0C, 0x7F}, {0x1C, 0x7F}, {0x6C, 0x20}, {0x5D, 0x09}, {0x00, 0x7F},
                               {0x01, 0x7F}, {0x02, 0x00}, {0x03, 0x10}, {0x04, 0x00}, {0x05, 0x00},
                               {0x07, 0x7F}, {0x4C, 0x01}};
    // Each pair becomes two 3-byte instructions, the immediate before the direct-page address: the
    // first selects the register through $F2, the second stores its value through $F3. The order
    // matters, as $F3 writes to whichever register $F2 last selected.
    for (const auto& r : regs) c.insert(c.end(), {0x8F, r[0], 0xF2, 0x8F, r[1], 0xF3});  // MOV $F2/$F3,#
    // The code so far is 3 + 12 * 6 = 75 bytes, which puts the loop at $084B.
    const uint16_t loop = uint16_t(0x0800 + c.size());
    c.insert(c.end(), {0xE4, 0xF5, 0xBC, 0xC4, 0xF5,  // MOV A,$F5; INC A; MOV $F5,A
                       0xE4, 0xF6, 0x68, 0x77,        // MOV A,$F6; CMP A,#$77
                       0xD0, 0x03});                  // BNE +3
    // The loop has added 11 bytes, so this is $0856. The BNE above skips the 3 bytes of this store
    // unless port 2 holds $77, and A still holds that $77 when the store runs, which is the value
    // the failure report shows as actual.
    code_write_pc = uint16_t(0x0800 + c.size());
    c.insert(c.end(), {0xC5, 0x00, 0x08});  // MOV !$0800,A
    c.push_back(0x2F);
    // The offset counts from the byte after the branch. The operand lies at $085A, so it is $084B
    // - $085B = -16, stored as $F0. The size is read before this byte is pushed, hence the + 1.
    c.push_back(uint8_t(loop - (0x0800 + c.size() + 1)));  // BRA loop
    std::copy(c.begin(), c.end(), image.begin() + 0x0800);
    // The entry's start and loop addresses are the same, so the block repeats from its own
    // beginning.
    const uint8_t dir[] = {0x10, 0x09, 0x10, 0x09};  // directory at $0900: one sample at $0910
    std::copy(std::begin(dir), std::end(dir), image.begin() + 0x0900);
    const uint8_t brr[] = {0xB3, 0x17, 0x9F, 0x35, 0x7C, 0xE1, 0x20, 0x6B, 0xD4};  // one looping block
    std::copy(std::begin(brr), std::end(brr), image.begin() + 0x0910);
    // The 9-byte block ends at $0918. The upload sends $0800 up to here, gaps included, which
    // makes 281 bytes.
    end = 0x0919;
  }
};

// Built on first use and then shared by the proof table, the upload and the expected failure
// texts, so all of them see the same addresses.
const TestDriver& driver() {
  static const TestDriver d;
  return d;
}

// Derived once and kept until the process ends, because the instance is handed the bare pointer.
// SetUp checks its error field before a test relies on it.
const SmpProofTable* driver_table() {
  static const std::unique_ptr<SmpProofTable> table = [] {
    auto t = std::make_unique<SmpProofTable>();
    // The boot program's reset entry and the driver's first instruction. The upload sends the
    // second address through ports 2 and 3 at run time, so it is given here as an entry of its
    // own.
    const uint16_t entries[] = {0xFFC0, 0x0800};
    smp_proof_derive(*t, driver().image.data(), entries, 2);
    return t;
  }();
  return table.get();
}

// Equality includes the clock, so comparing two lists also checks when each access happened, not
// just its port and value.
struct Access {
  uint64_t clock;
  uint32_t port;
  uint8_t value;
  bool operator==(const Access& o) const { return clock == o.clock && port == o.port && value == o.value; }
};

// The game's code: one APU port access per instruction at 00:8000, through the bus.
struct GameScript {
  struct Op {
    bool write;
    uint8_t port;
    uint8_t value;  // written, or awaited
  };
  std::vector<Op> ops;
  // Index of the access to perform next. It moves on after a successful write or a read that
  // matched, so a wait stays in place while it polls.
  size_t next = 0;
  // Polls in a row that did not match; a matching read sets it back to 0.
  uint32_t stalls = 0;
  std::vector<Access> writes;  // each with the master clock of the access
  std::vector<Access> reads;
  std::vector<std::string> faults;

  void write(uint8_t port, uint8_t value) { ops.push_back({true, port, value}); }
  void wait_for(uint8_t port, uint8_t value) { ops.push_back({false, port, value}); }
  // True at once for an empty script, so tests that queue nothing run frames without touching a
  // port.
  bool done() const { return next == ops.size(); }

  // The boot program's transfer of the test driver to $0800, then the jump to it.
  void upload() {
    // The boot program shows $AA and $BB on ports 0 and 1 once it is ready; writing before that
    // could be lost.
    wait_for(0, 0xAA);
    wait_for(1, 0xBB);
    write(1, 1);
    write(2, 0x00);
    write(3, 0x08);
    // $CC goes last, since the boot program takes the address from ports 2 and 3 and the nonzero
    // port 1 as soon as it sees it.
    write(0, 0xCC);
    wait_for(0, 0xCC);
    // Eight bits wide like the port, so it wraps once in the 281 bytes and ends at 281 - 256 = 25.
    uint8_t counter = 0;
    for (uint32_t a = 0x0800; a < driver().end; ++a, ++counter) {
      // The data byte goes out before its index, because the new index on port 0 is what tells the
      // boot program to take the byte. Waiting for the echo keeps the next byte from overwriting
      // this one.
      write(1, driver().image[a]);
      write(0, counter);
      wait_for(0, counter);
    }
    // Zero on port 1 asks for a jump to the address instead of another block.
    write(1, 0);
    write(2, 0x00);
    write(3, 0x08);
    // The next index would be 25, so 26 breaks the sequence and ends the block. The boot program
    // echoes it before it jumps.
    write(0, uint8_t(counter + 1));
    wait_for(0, uint8_t(counter + 1));
  }
};

// Global because script_case is registered as a plain function and gets nothing but the core.
GameScript g_script;
std::vector<Access> g_observed;  // the instance's port-write observer

void observe(uint64_t clock, uint32_t port, uint8_t value) { g_observed.push_back({clock, port, value}); }

// Performs at most one access per call and returns 0 when the bus refuses it, which leaves that
// access out of the lists. Once the script is done it just retires the instruction, so the core
// idles through the rest of the frame.
int script_case(StaticCore* core) {
  GameScript& s = g_script;
  if (!s.done()) {
    const GameScript::Op op = s.ops[s.next];
    // Taken before the access, as this is the clock the bridge has to receive; the check at the
    // end compares the core and the instance with it.
    const uint64_t clock = core->sched.master_clock;
    const uint32_t address = 0x002140 + op.port;
    if (op.write) {
      if (!bus_write8(core, address, op.value)) return 0;
      s.writes.push_back({clock, op.port, op.value});
      ++s.next;
    } else {
      uint8_t v = 0;
      if (!bus_read8(core, address, &v)) return 0;
      s.reads.push_back({clock, op.port, v});
      // The core keeps the last value read from each port, and it has to agree with what the bus
      // returned.
      if (core->apu_port_read[op.port] != v) s.faults.push_back("port value not kept");
      if (v == op.value) {
        ++s.next;
        s.stalls = 0;
      } else if (++s.stalls > 5000) {
        return core_fail(core, "The test driver did not answer.", nullptr);
      }
    }
    // Both the core's record and the instance's own clock must stand at this access: the instance
    // is caught up on every access and not left for the frame end.
    if (core->apu_last_access_clock != clock || apu_instance_game()->last_master_clock != clock)
      s.faults.push_back("access at " + std::to_string(clock) + " ran the instance to " +
                         std::to_string(apu_instance_game()->last_master_clock));
  }
  return fake_retire(core, core->pc);
}

// Does its work in the constructor so that, as the fixture's first member, it runs before
// TestCore. Creating the core already claims the instance and logs the engines' preparation, so a
// later reset would erase entries the tests expect.
struct FreshDoubles {
  FreshDoubles() {
    bridge_edition_double_reset();
    fake_surfaces_reset();
    g_script = GameScript{};
    g_observed.clear();
    smp_aot_use_driver_game(driver_table());
  }
};

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(driver_table()->error, kProofOk);
    ASSERT_NE(core(), nullptr) << test_core_->message();
    // These registers have to agree with kMain, the context under which script_case is registered
    // below.
    core()->e = 0;
    core()->p = 0;
    core()->pb = 0;
    core()->pc = 0x8000;
    fake_case(kFakeRomWide, kMain, script_case, 4);
  }
  void TearDown() override {
    // The core goes first, which releases the instance before its observer and driver table are
    // taken away.
    test_core_.reset();
    smp_aot_set_port_observer_game(nullptr);
    smp_aot_use_driver_game(nullptr);
  }

  StaticCore* core() const { return test_core_->get(); }
  // A reference into the core's memory, so tests set edition variables by assigning to the result.
  uint8_t& edition(size_t offset) { return core_byte_at(core(), offset); }
  std::string last_error() const { return core()->last_error; }
  std::string location() const { return core()->failure.location; }
  // Catches the instance up to `clocks` past the last access, as the frame's line 240 would.
  int sync(uint64_t clocks = 20000) {
    clock_ += clocks;
    return apu_frame_sync(core(), clock_);
  }

  FreshDoubles fresh_;
  std::unique_ptr<TestCore> test_core_ = std::make_unique<TestCore>();
  uint64_t clock_ = 0;
};

// In the order of the BridgeEngine values, which PreparationTest relies on when it cuts this list
// at the failing engine.
const std::vector<std::string> kPrepared = {"trace_player_prepare_all", "vx2_prepare_all", "vx3_prepare_all"};
const std::vector<std::string> kReleased = {"trace_player_release", "vx2_release", "vx3_release"};

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// --- claim and release ------------------------------------------------------------------

TEST_F(BridgeTest, CreationClaimsTheInstanceOnceAndDestructionReleasesIt) {
  EXPECT_EQ(core()->audio_acquired, 1);
  EXPECT_EQ(bridge_edition_double().log, kPrepared);
  ApuInstanceStatus st;
  ASSERT_EQ(smp_aot_get_status_game(&st), 1);

  // The fixture's core still holds the instance, so this creation has to fail and leave the holder
  // untouched.
  TestCore second;
  EXPECT_EQ(second.get(), nullptr);
  EXPECT_EQ(second.message(), "Only one Full Static S-SMP AOT instance is supported.");
  EXPECT_EQ(bridge_edition_double().log, kPrepared);  // refused before any preparation or release
  EXPECT_EQ(sync(), 1) << last_error();               // the first core keeps running

  test_core_.reset();
  EXPECT_EQ(bridge_edition_double().log, concat(kPrepared, kReleased));
  EXPECT_EQ(smp_aot_get_status_game(&st), 0);
  // A new core can be created only if the destruction above really gave the claim back.
  TestCore again;
  EXPECT_NE(again.get(), nullptr) << again.message();
}

int g_hook_calls = 0;
void count_instruction(void*, uint16_t, uint8_t) { ++g_hook_calls; }

TEST_F(BridgeTest, ResetOfTheHoldingCoreResetsTheInstance) {
  // Moves the clock and the counters away from 0 first, so that the zeros checked after the reset
  // mean something.
  ASSERT_EQ(sync(300000), 1);
  ASSERT_GT(apu_instance_game()->synchronisations, 0u);
  // The remaining entries are null, so this table also carries no sample sink. Samples in the ring
  // after the reset thus show that the reset put its own table in place.
  ApuCallbacks hooks{};
  hooks.smp_aot_on_instruction = count_instruction;
  smp_aot_set_callbacks_game(&hooks);
  g_hook_calls = 0;

  char msg[64] = "stale";
  ASSERT_EQ(static_core_reset(core(), msg, sizeof msg), 1) << msg;
  EXPECT_STREQ(msg, "");
  EXPECT_EQ(core()->audio_acquired, 1);
  EXPECT_EQ(core()->apu_last_access_clock, 0u);
  EXPECT_EQ(apu_instance_game()->last_master_clock, 0u);
  EXPECT_EQ(apu_instance_game()->synchronisations, 0u);
  EXPECT_EQ(bridge_edition_double().log, concat(kPrepared, kPrepared));

  // The instance is back at clock 0, and continuing from 300000 would ask for 600000 clocks at
  // once, more than a frame.
  clock_ = 0;
  ASSERT_EQ(sync(300000), 1) << last_error();
  EXPECT_EQ(g_hook_calls, 0);                     // the hook table was cleared
  // 300000 master clocks at 15664 / 328125 are about 14321 S-SMP cycles, and at 32 cycles a frame
  // about 447 frames.
  EXPECT_GT(audio_ring_count(core()), 400u);      // and the sink installed again
  EXPECT_EQ(core()->audio_sink_frames, audio_ring_count(core()));
}

// The parameter is both the engine that fails and its place in the preparation order.
class PreparationTest : public BridgeTest, public ::testing::WithParamInterface<BridgeEngine> {};

TEST_P(PreparationTest, FailureStopsTheCoreAndKeepsTheClaim) {
  const BridgeEngine failing = GetParam();
  // Drops the three entries logged when SetUp created the core, leaving those of the reset.
  bridge_edition_double().log.clear();
  bridge_edition_double().engines[failing].prepare_result = 0;
  char msg[128] = "";
  ASSERT_EQ(static_core_reset(core(), msg, sizeof msg), 0);
  const char* text = "Full Static audio initialization failed: imported ROM-derived music preparation failed";
  EXPECT_STREQ(msg, text);
  EXPECT_EQ(last_error(), text);
  EXPECT_EQ(location(), "STATIC-APU");
  EXPECT_EQ(core()->failed, 1);
  EXPECT_EQ(core()->audio_failed, 1);
  // The failing engine's own call is logged too: for the second engine the list holds two names
  // and the third is not prepared.
  EXPECT_EQ(bridge_edition_double().log,
            std::vector<std::string>(kPrepared.begin(), kPrepared.begin() + failing + 1));  // stops there
  EXPECT_EQ(core()->audio_acquired, 1);
  ApuInstanceStatus st;
  EXPECT_EQ(smp_aot_get_status_game(&st), 1);

  // The claim survived the failed reset, so the same core recovers with another reset once
  // preparation succeeds, and both failure flags are cleared.
  bridge_edition_double().engines[failing].prepare_result = 1;
  ASSERT_EQ(static_core_reset(core(), msg, sizeof msg), 1) << msg;
  EXPECT_EQ(core()->audio_failed, 0);
  EXPECT_EQ(core()->failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, PreparationTest, ::testing::Values(kTracePlayerEngine, kVx2Engine, kVx3Engine));

// Unlike a failed reset, a failed creation gives the claim back. It releases all three engines,
// including the third, which was not reached by the preparation.
TEST_F(BridgeTest, CreationWhosePreparationFailsLeavesTheInstanceFree) {
  // The fixture's core would otherwise hold the only instance. The double is reset after it,
  // because destroying the core logs three releases.
  test_core_.reset();
  bridge_edition_double_reset();
  bridge_edition_double().engines[kVx2Engine].prepare_result = 0;
  TestCore failed;
  EXPECT_EQ(failed.get(), nullptr);
  EXPECT_EQ(failed.message(), "Full Static audio initialization failed: imported ROM-derived music preparation failed");
  EXPECT_EQ(bridge_edition_double().log,
            (std::vector<std::string>{"trace_player_prepare_all", "vx2_prepare_all", "trace_player_release",
                                      "vx2_release", "vx3_release"}));
  char msg[128];
  // Claims the instance directly to prove it is free, then releases it so that the next test can
  // create its core.
  ASSERT_EQ(smp_aot_acquire_game(msg, sizeof msg), 1) << msg;
  smp_aot_release_game();
}

// --- ports and frames through the bus ----------------------------------------------------

struct FrameEnds {
  StaticCore* core = nullptr;
  std::vector<uint64_t> clocks;
  std::vector<std::string> faults;
  static int hook(void* user, const CoreEvent* e) {
    auto* self = static_cast<FrameEnds*>(user);
    self->clocks.push_back(e->master_clock);
    if (self->core->sched.v != 240) self->faults.push_back("frame end on line " + std::to_string(self->core->sched.v));
    // By the time the frame-end event fires, the instance must already have been synced to the
    // event's own clock.
    if (apu_instance_game()->last_master_clock != e->master_clock || self->core->apu_last_access_clock != e->master_clock)
      self->faults.push_back("frame end at " + std::to_string(e->master_clock) + " without the catch-up");
    return 0;
  }
};

TEST_F(BridgeTest, TestDriverAnswersThroughTheBusAndFillsTheRingFrameByFrame) {
  smp_aot_set_port_observer_game(observe);
  g_script.upload();
  // Checks the driver itself once the boot program has handed over: the loop's INC turns $41 into
  // $42.
  g_script.write(1, 0x41);
  g_script.wait_for(1, 0x42);
  FrameEnds ends;
  ends.core = core();
  core_set_event_hook(core(), &FrameEnds::hook, &ends, kEventMaskFrameEnd);

  // The S-DSP's frame total at the end of the previous run; the difference is what this run should
  // have put into the ring.
  uint64_t produced = 0;
  uint64_t pushed = 0;
  int32_t peak_after_start = 0;
  std::vector<int16_t> samples(2 * kAudioRingFrames);
  for (int frame = 0; frame < 8; ++frame) {
    // Sampled before the run, so the peak is taken from frames that lie wholly after the driver's
    // answer, when voice 0 has been keyed on.
    const bool started = g_script.done();
    ASSERT_EQ(core_run_frames(core(), 0, 0, 1, nullptr), 1) << last_error();
    const uint64_t now = apu_instance_game()->sync.dsp.frames_produced;
    // Empties the ring after each frame, so n counts just this frame's output and the ring has no
    // chance to overrun.
    const uint32_t n = audio_ring_pop(core(), samples.data(), kAudioRingFrames);
    EXPECT_EQ(n, now - produced) << frame;  // every frame of the S-DSP reached the ring
    // From the second run on, n spans the time between two frame ends: about 357368 clocks * 15664
    // / 328125 / 32 = 533.1 frames, so it varies by one as the fraction carries over.
    if (frame > 0) {
      EXPECT_GE(n, 532u) << frame;
      EXPECT_LE(n, 534u) << frame;
    }
    if (started)
      for (uint32_t i = 0; i < 2 * n; ++i) peak_after_start = std::max<int32_t>(peak_after_start, std::abs(samples[i]));
    produced = now;
    pushed += n;
  }
  EXPECT_TRUE(g_script.done()) << g_script.next << " of " << g_script.ops.size();
  EXPECT_EQ(core()->apu_port_read[1], 0x42);
  EXPECT_GT(peak_after_start, 500);
  EXPECT_EQ(core()->audio_sink_frames, pushed);
  EXPECT_EQ(core()->audio_ring_overruns, 0u);

  EXPECT_EQ(g_observed, g_script.writes);  // every write reached the driver at its master clock
  EXPECT_EQ(g_script.faults, std::vector<std::string>{});
  EXPECT_EQ(ends.clocks.size(), 8u);
  EXPECT_EQ(ends.faults, std::vector<std::string>{});
  ApuInstanceStatus st;
  ASSERT_EQ(smp_aot_get_status_game(&st), 1);
  // Polls count as well, since every read went through the bridge whether its value matched or
  // not.
  EXPECT_EQ(st.port_accesses, g_script.writes.size() + g_script.reads.size());
  EXPECT_EQ(st.port_accesses, core()->apu_port_read_count + core()->apu_port_write_count);
  // Each port access syncs the instance once, and each frame end adds one more.
  EXPECT_EQ(st.synchronisations, st.port_accesses + ends.clocks.size());
}

TEST_F(BridgeTest, DriverFailureStopsTheCoreAndStaysUntilReset) {
  g_script.upload();
  g_script.write(2, 0x77);
  g_script.wait_for(1, 0xFF);  // never: the next read finds the driver failed
  FrameRunResult r;
  uint64_t frames = 0;
  while (core_run_frames(core(), 0, 0, 1, &r) == 1) ASSERT_LT(++frames, 10u);
  char expected[128];
  // The store sits at $0856, so the text carries PC=0859.
  std::snprintf(expected, sizeof expected,
                "Full Static audio CPU port read failed: write to statically compiled S-SMP code: PC=%04X "
                "expected=FF actual=77",
                driver().code_write_pc + 3);  // the PC after the refused instruction
  EXPECT_EQ(last_error(), expected);
  EXPECT_EQ(location(), "STATIC-APU");
  EXPECT_EQ(core()->audio_failed, 1);
  // The run that failed is not counted, so the counter equals the number of successful loop
  // passes.
  EXPECT_EQ(core_frame_counter(core()), frames);

  // Syncs from the clock the core stopped at; an earlier one would be refused for going backwards
  // and hide the driver's failure.
  clock_ = core()->sched.master_clock;
  EXPECT_EQ(sync(), 0);
  EXPECT_EQ(last_error().rfind("Full Static audio synchronization failed: write to statically compiled S-SMP code", 0),
            0u)
      << last_error();
  AudioStatusRecord status{};
  // Status remains readable after a failure and carries the same PC and bytes as the text.
  ASSERT_EQ(apu_get_status(core(), &status), 1);
  EXPECT_EQ(status.smp_failed, 1);
  EXPECT_EQ(status.failure_kind, 4);
  EXPECT_EQ(status.failure_pc, driver().code_write_pc + 3);
  EXPECT_EQ(status.failure_byte1, 0xFF);
  EXPECT_EQ(status.failure_byte2, 0x77);
  char msg[64];
  ASSERT_EQ(static_core_reset(core(), msg, sizeof msg), 1) << msg;
  clock_ = 0;
  EXPECT_EQ(sync(), 1) << last_error();
}

// --- failures of the port, frame and menu-cue routines ---------------------------------------

enum class Call { Read, Write, Sync };

// A null out is replaced by a local byte, so this helper cannot exercise the missing-output case;
// FailureTest calls apu_port_read itself for that.
int call(StaticCore* core, Call c, uint64_t clock, uint32_t port = 0, uint8_t* out = nullptr) {
  uint8_t byte = 0;
  switch (c) {
    case Call::Read: return apu_port_read(core, clock, port, out ? out : &byte);
    case Call::Write: return apu_port_write(core, clock, port, 0x5A);
    case Call::Sync: return apu_frame_sync(core, clock);
  }
  return 0;
}

// One refused call and its exact text. At most one of backwards and ahead is set; with neither,
// the clock is an ordinary 10000 past the earlier access.
struct FailureRow {
  const char* name;
  Call call;
  uint32_t port;
  bool null_out;
  bool held;        // false: a core that does not hold the instance
  bool backwards;   // the clock goes back behind an earlier access
  const char* text;
  uint64_t ahead = 0;  // else the clock goes this far past the earlier access
};

class FailureTest : public BridgeTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(FailureTest, ReportsThroughTheCore) {
  const FailureRow& row = GetParam();
  // Value-initialised, so its audio_acquired is 0 and the bridge sees a core without the instance.
  std::unique_ptr<StaticCore> bare(new StaticCore{});
  StaticCore* target = row.held ? core() : bare.get();
  if (row.held) {
    // Gives the instance a known position at clock 10000, against which the backward and far-ahead
    // clocks are measured.
    ASSERT_EQ(apu_port_write(target, 10000, 0, 0), 1);
  }
  const uint64_t accesses = apu_instance_game()->port_accesses;
  // 5000 lies behind the earlier access, and an ahead of 357369 gives 367369.
  const uint64_t clock = row.backwards ? 5000 : row.ahead ? 10000 + row.ahead : 20000;
  int result;
  if (row.null_out) {
    result = apu_port_read(target, clock, row.port, nullptr);
  } else {
    // A value the bridge would not leave by chance, so the check for 0 shows that the output was
    // written even though the read failed.
    uint8_t out = 0xEE;
    result = call(target, row.call, clock, row.port, &out);
    if (row.call == Call::Read && row.backwards) {
      EXPECT_EQ(out, 0);  // what the instance answered
    }
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(target->failed, 1);
  EXPECT_EQ(target->audio_failed, 1);
  EXPECT_STREQ(target->last_error, row.text);
  EXPECT_STREQ(target->failure.location, "STATIC-APU");
  // A refused call leaves no trace in the instance: neither the access count nor either clock has
  // moved since the write at 10000.
  if (row.held) {
    EXPECT_EQ(target->apu_last_access_clock, 10000u);
    EXPECT_EQ(apu_instance_game()->port_accesses, accesses);
    EXPECT_EQ(apu_instance_game()->last_master_clock, 10000u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FailureTest,
    ::testing::Values(
        FailureRow{"ReadPort4", Call::Read, 4, false, true, false,
                   "Full Static audio CPU port read failed: Invalid static APUIO port."},
        FailureRow{"WritePort4", Call::Write, 4, false, true, false,
                   "Full Static audio CPU port write failed: Invalid static APUIO port."},
        FailureRow{"ReadWithoutOutput", Call::Read, 0, true, true, false,
                   "Full Static audio CPU port read failed: no output for the port value"},
        FailureRow{"ReadNotAcquired", Call::Read, 0, false, false, false,
                   "Full Static audio CPU port read failed: static APU is not acquired"},
        FailureRow{"WriteNotAcquired", Call::Write, 0, false, false, false,
                   "Full Static audio CPU port write failed: static APU is not acquired"},
        FailureRow{"SyncNotAcquired", Call::Sync, 0, false, false, false,
                   "Full Static audio synchronization failed: static APU is not acquired"},
        FailureRow{"ReadBackwards", Call::Read, 1, false, true, true,
                   "Full Static audio CPU port read failed: Static S-SMP AOT master clock moved backwards."},
        FailureRow{"WriteBackwards", Call::Write, 1, false, true, true,
                   "Full Static audio CPU port write failed: Static S-SMP AOT master clock moved backwards."},
        FailureRow{"SyncBackwards", Call::Sync, 0, false, true, true,
                   "Full Static audio synchronization failed: Static S-SMP AOT master clock moved backwards."},
        // More than a frame to catch up: refused before the instance runs a cycle.
        FailureRow{"ReadMoreThanAFrameAhead", Call::Read, 1, false, true, false,
                   "Full Static audio CPU port read failed: the game instance is 357369 master clocks behind the "
                   "core, more than one frame",
                   357369},
        FailureRow{"WriteFarAhead", Call::Write, 1, false, true, false,
                   "Full Static audio CPU port write failed: the game instance is 1000000000000 master clocks "
                   "behind the core, more than one frame",
                   1000000000000ull},
        FailureRow{"SyncMoreThanAFrameAhead", Call::Sync, 0, false, true, false,
                   "Full Static audio synchronization failed: the game instance is 357369 master clocks behind the "
                   "core, more than one frame",
                   357369}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

// The accepted edge of the catch-up limit; the failure rows cover the refused side with a gap of
// 357369.
TEST_F(BridgeTest, CatchUpOfOneFrameRuns) {
  ASSERT_EQ(apu_port_write(core(), 10000, 0, 0), 1);
  ASSERT_EQ(apu_frame_sync(core(), 10000 + kLongFrameClocks), 1) << last_error();
  EXPECT_EQ(apu_instance_game()->last_master_clock, 10000 + kLongFrameClocks);
}

TEST(BridgeNullCore, EveryRoutineReturnsZeroWithoutAReport) {
  uint8_t out = 0;
  AudioStatusRecord st{};
  char msg[8] = "x";
  EXPECT_EQ(apu_acquire(nullptr, msg, sizeof msg), 0);
  apu_release(nullptr);
  EXPECT_EQ(apu_port_read(nullptr, 1, 0, &out), 0);
  EXPECT_EQ(apu_port_write(nullptr, 1, 0, 0), 0);
  EXPECT_EQ(apu_frame_sync(nullptr, 1), 0);
  // Returns nothing, so the check is that the call comes back with a null core.
  apu_sample_mix(nullptr, 1, 1);
  EXPECT_EQ(apu_mod_aram_write(nullptr, 0, &out, 1), 0);
  EXPECT_EQ(apu_mod_dsp_write(nullptr, 0x4C, 0x80), 0);
  EXPECT_EQ(apu_get_status(nullptr, &st), 0);
  EXPECT_EQ(apu_report_failure(nullptr, "x", "y"), 0);
}

// An engine sample failing inside a run fails the call that ran the instance.
class SampleFailureTest : public BridgeTest, public ::testing::WithParamInterface<Call> {};

TEST_P(SampleFailureTest, FailsTheCaller) {
  // Source 1 selects the vx2 engine, so its failing sample is the one the mix asks for.
  edition(kGameMusicSource) = 1;
  bridge_edition_double().engines[kVx2Engine].sample_result = 0;
  const uint32_t cues = bridge_edition_double().cue_calls;
  // 50000 clocks are about 74 sample frames, enough for the instance to reach the mix during this
  // call.
  EXPECT_EQ(call(core(), GetParam(), 50000), 0);
  // The mix reports the failure itself, and the caller returns 0 without replacing that text by
  // its own.
  EXPECT_EQ(last_error(), "Imported music sample failed.");
  EXPECT_EQ(location(), "STATIC-MUSIC");
  EXPECT_EQ(core()->audio_failed, 1);
  EXPECT_GT(bridge_edition_double().engines[kVx2Engine].samples, 0u);
  EXPECT_EQ(audio_ring_count(core()), 0u);  // no frame pushed
  EXPECT_EQ(core()->audio_sink_frames, 0u);
  // A frame sync runs the instance first, then the cue step, then sets the volumes, so a failure
  // in the first stage must leave the other two undone.
  EXPECT_EQ(bridge_edition_double().cue_calls, cues);
  EXPECT_EQ(bridge_edition_double().engines[kVx2Engine].volume_calls, 0u);
}

INSTANTIATE_TEST_SUITE_P(Callers, SampleFailureTest, ::testing::Values(Call::Read, Call::Write, Call::Sync),
                         [](const ::testing::TestParamInfo<Call>& info) {
                           return std::string(info.param == Call::Read ? "PortRead" : info.param == Call::Write ? "PortWrite" : "FrameSync");
                         });

TEST_F(BridgeTest, FrameWhoseSampleFailsIsNotCounted) {
  // Two good frames come first, so the counter has a value that the failed third frame could
  // wrongly raise.
  ASSERT_EQ(core_run_frames(core(), 0, 0, 2, nullptr), 1) << last_error();
  // State 1 with row 3 hands the mix to the trace player, whose sample then fails.
  edition(kMusicPlayerState) = 1;
  edition(kMusicPlayerRow) = 3;
  bridge_edition_double().engines[kTracePlayerEngine].sample_result = 0;
  FrameRunResult r;
  EXPECT_EQ(core_run_frames(core(), 0, 0, 1, &r), 0);
  EXPECT_EQ(core_frame_counter(core()), 2u);
  EXPECT_STREQ(r.error, "Imported music sample failed.");
}

TEST_F(BridgeTest, CueStepRunsOncePerFrameSyncAndItsFailureStopsTheFrame) {
  ASSERT_EQ(sync(30000), 1);
  EXPECT_EQ(bridge_edition_double().cue_calls, 1u);
  EXPECT_EQ(bridge_edition_double().cue_core, core());
  EXPECT_EQ(bridge_edition_double().cue_clock, 30000u);
  EXPECT_EQ(core()->apu_last_access_clock, 30000u);

  // From here the cue step fails with a text of its own. The sync passes that on as it is and
  // leaves audio_failed at 0, unlike failures that go through apu_report_failure.
  bridge_edition_double().cue_failure = "Could not install the imported Kestrimo menu BRR resource.";
  const uint32_t volumes = bridge_edition_double().engines[kVx3Engine].volume_calls;
  EXPECT_EQ(sync(), 0);
  EXPECT_EQ(last_error(), "Could not install the imported Kestrimo menu BRR resource.");  // its own report
  EXPECT_EQ(core()->audio_failed, 0);
  EXPECT_EQ(bridge_edition_double().engines[kVx3Engine].volume_calls, volumes);  // volumes not set
}

// --- volumes -----------------------------------------------------------------------------

struct VolumeRow {
  const char* name;
  uint8_t mute, game_menu, edition_menu, race, source, state;
  uint32_t volume;       // to the engines
  uint32_t game_volume;  // to the game instance
  uint8_t exempt;
};

class VolumeTest : public BridgeTest, public ::testing::WithParamInterface<VolumeRow> {};

TEST_P(VolumeTest, FrameSyncSetsThem) {
  const VolumeRow& row = GetParam();
  edition(kMuteOption) = row.mute;
  edition(kGameMenuFlag) = row.game_menu;
  edition(kEditionMenuActive) = row.edition_menu;
  edition(kRaceMusicFlag) = row.race;
  edition(kGameMusicSource) = row.source;
  edition(kMusicPlayerState) = row.state;
  SdspState& dsp = apu_instance_game()->sync.dsp;
  // Values that no row expects, so a sync that skipped either field would be noticed.
  dsp.exempt_mask = 0x5A;
  dsp.master_volume = 1;
  ASSERT_EQ(sync(1), 1) << last_error();  // too short a run for any sample
  // The instance's scale has 32768 for 100 percent, so 50 becomes 16384.
  EXPECT_EQ(dsp.master_volume, row.game_volume * 32768 / 100);
  EXPECT_EQ(dsp.exempt_mask, row.exempt);
  for (const EngineDouble& e : bridge_edition_double().engines) {
    EXPECT_EQ(e.volume_calls, 1u);
    EXPECT_EQ(e.volume, row.volume);
  }
}

// Mute wins over everything. A menu or a race halves the volume, and both together still give 50,
// not 25. An imported source or a player in state 1 or 2 silences the game instance but not the
// engines. The exempt mask is $F0 in a race without a menu, muted or not, and 0 in the other rows.
INSTANTIATE_TEST_SUITE_P(
    Policy, VolumeTest,
    ::testing::Values(VolumeRow{"Plain", 0, 0, 0, 0, 0, 0, 100, 100, 0x00},
                      VolumeRow{"Muted", 1, 0, 0, 0, 0, 0, 0, 0, 0x00},
                      VolumeRow{"GameMenu", 0, 1, 0, 0, 0, 0, 50, 50, 0x00},
                      VolumeRow{"EditionMenu", 0, 0, 1, 0, 0, 0, 50, 50, 0x00},
                      VolumeRow{"Race", 0, 0, 0, 1, 0, 0, 50, 50, 0xF0},
                      VolumeRow{"MutedRace", 1, 0, 0, 1, 0, 0, 0, 0, 0xF0},
                      VolumeRow{"RaceUnderGameMenu", 0, 1, 0, 1, 0, 0, 50, 50, 0x00},
                      VolumeRow{"RaceUnderEditionMenu", 0, 0, 1, 1, 0, 0, 50, 50, 0x00},
                      VolumeRow{"MutedMenu", 1, 1, 1, 0, 0, 0, 0, 0, 0x00},
                      VolumeRow{"ImportedSource", 0, 0, 0, 0, 2, 0, 100, 0, 0x00},
                      VolumeRow{"PlayerPlaying", 0, 0, 0, 0, 0, 1, 100, 0, 0x00},
                      VolumeRow{"PlayerStoppedInRace", 0, 0, 0, 1, 0, 2, 50, 0, 0xF0}),
    [](const ::testing::TestParamInfo<VolumeRow>& info) { return std::string(info.param.name); });

// --- mixing ------------------------------------------------------------------------------

struct MixRow {
  const char* name;
  uint8_t source, state, row;
  int engine;  // -1: none
};

class MixChoiceTest : public BridgeTest, public ::testing::WithParamInterface<MixRow> {};

TEST_P(MixChoiceTest, TakesTheSelectedEngine) {
  const MixRow& row = GetParam();
  edition(kGameMusicSource) = row.source;
  edition(kMusicPlayerState) = row.state;
  edition(kMusicPlayerRow) = row.row;
  for (uint32_t e = 0; e < kBridgeEngineCount; ++e) {
    // Each engine gets its own pair of values, so the sum alone tells which one was mixed in.
    bridge_edition_double().engines[e].left = int16_t(100 * (e + 1));
    bridge_edition_double().engines[e].right = int16_t(-7 * (e + 1));
  }
  apu_sample_mix(core(), 1000, 2000);
  int16_t frame[2] = {0, 0};
  ASSERT_EQ(audio_ring_pop(core(), frame, 1), 1u);
  // For engine index 1, k is 2 and the frame must be 1200 and 1986; without an engine the game's
  // 1000 and 2000 pass unchanged.
  const int k = row.engine + 1;  // 0 for no engine
  EXPECT_EQ(frame[0], 1000 + 100 * k);
  EXPECT_EQ(frame[1], 2000 - 7 * k);
  for (int e = 0; e < int(kBridgeEngineCount); ++e)
    EXPECT_EQ(bridge_edition_double().engines[e].samples, e == row.engine ? 1u : 0u) << e;
  EXPECT_EQ(core()->audio_sink_frames, 1u);
}

// State 1 chooses by row and ignores the source: 0 to 6 give the trace player, 7 to 12 vx2, 13 to
// 19 vx3. State 2 passes the game alone even with a source set. Other states follow the source,
// where 0 means no engine, 1 vx2 and the other values tried vx3.
INSTANTIATE_TEST_SUITE_P(
    Engines, MixChoiceTest,
    ::testing::Values(MixRow{"GameOnly", 0, 0, 0, -1}, MixRow{"SourceVx2", 1, 0, 0, kVx2Engine},
                      MixRow{"SourceVx3", 2, 0, 0, kVx3Engine}, MixRow{"OtherSourceVx3", 9, 0, 0, kVx3Engine},
                      MixRow{"OtherStateTakesTheSource", 1, 3, 0, kVx2Engine},
                      MixRow{"OtherStateWithoutSource", 0, 3, 0, -1},
                      MixRow{"StoppedPlayerPassesTheGame", 2, 2, 8, -1},
                      MixRow{"PlayerRow0", 0, 1, 0, kTracePlayerEngine},
                      MixRow{"PlayerRow6", 2, 1, 6, kTracePlayerEngine}, MixRow{"PlayerRow7", 0, 1, 7, kVx2Engine},
                      MixRow{"PlayerRow12", 0, 1, 12, kVx2Engine}, MixRow{"PlayerRow13", 1, 1, 13, kVx3Engine},
                      MixRow{"PlayerRow19", 0, 1, 19, kVx3Engine}),
    [](const ::testing::TestParamInfo<MixRow>& info) { return std::string(info.param.name); });

TEST_F(BridgeTest, MixSaturatesEachSideOnItsOwn) {
  struct Row {
    int16_t game_l, game_r, engine_l, engine_r, want_l, want_r;
  };
  // Left and right are clamped separately: 30000 + 5000 = 35000 becomes 32767, while in the second
  // row the right side stays at 300 beside a clamped left. The third row ends one short of each
  // limit and must not be clamped.
  const Row rows[] = {{30000, -30000, 5000, -5000, 32767, -32768},
                      {-30000, 100, -5000, 200, -32768, 300},
                      {32767, -32768, -1, 1, 32766, -32767},
                      {-32768, 32767, -32768, 32767, -32768, 32767}};
  edition(kGameMusicSource) = 1;
  for (const Row& r : rows) {
    bridge_edition_double().engines[kVx2Engine].left = r.engine_l;
    bridge_edition_double().engines[kVx2Engine].right = r.engine_r;
    apu_sample_mix(core(), r.game_l, r.game_r);
    int16_t frame[2];
    ASSERT_EQ(audio_ring_pop(core(), frame, 1), 1u);
    EXPECT_EQ(frame[0], r.want_l) << r.game_l << " + " << r.engine_l;
    EXPECT_EQ(frame[1], r.want_r) << r.game_r << " + " << r.engine_r;
  }
  EXPECT_EQ(core()->audio_sink_frames, 4u);
}

TEST_F(BridgeTest, FailedSampleIsNotPushed) {
  edition(kGameMusicSource) = 2;
  bridge_edition_double().engines[kVx3Engine].sample_result = 0;
  // The call has no result, so the failure can be seen only in the core's flags, its text and the
  // empty ring.
  apu_sample_mix(core(), 5, 5);
  EXPECT_EQ(audio_ring_count(core()), 0u);
  EXPECT_EQ(core()->audio_sink_frames, 0u);
  EXPECT_EQ(core()->failed, 1);
  EXPECT_EQ(core()->audio_failed, 1);
  EXPECT_EQ(last_error(), "Imported music sample failed.");
  EXPECT_EQ(location(), "STATIC-MUSIC");
}

// --- the menu cues' write paths, status and the failure text ------------------------------------

TEST_F(BridgeTest, MenuCueWritesReachTheOverlayOrReport) {
  const uint8_t bytes[] = {1, 2, 3};
  // $C000 lies clear of the test driver's code, and the bytes land in the overlay's RAM.
  ASSERT_EQ(apu_mod_aram_write(core(), 0xC000, bytes, 3), 1) << last_error();
  EXPECT_EQ(std::memcmp(apu_instance_game()->overlay_aram + 0xC000, bytes, 3), 0);
  ASSERT_EQ(apu_mod_dsp_write(core(), 0x4C, 0xFF), 1) << last_error();
  EXPECT_EQ(core()->failed, 0);

  EXPECT_EQ(apu_mod_dsp_write(core(), 0x6C, 0x00), 0);
  EXPECT_EQ(last_error(), "Full Static audio accessibility-mod DSP write failed: requested S-DSP register write failed");
  EXPECT_EQ(location(), "STATIC-APU");
  // 65000 + 1000 runs past the 65536 bytes of audio RAM. The array holds just 3 bytes, so the
  // range has to be refused before anything is copied from it.
  EXPECT_EQ(apu_mod_aram_write(core(), 65000, bytes, 1000), 0);
  EXPECT_EQ(last_error(),
            "Full Static audio accessibility-mod ARAM write failed: requested range is invalid or overlaps "
            "statically compiled S-SMP code");
  EXPECT_EQ(core()->audio_failed, 1);

  std::unique_ptr<StaticCore> bare(new StaticCore{});  // does not hold the instance: no report
  EXPECT_EQ(apu_mod_aram_write(bare.get(), 0xC000, bytes, 3), 0);
  EXPECT_EQ(apu_mod_dsp_write(bare.get(), 0x4C, 0x80), 0);
  EXPECT_EQ(bare->failed, 0);
  EXPECT_EQ(bare->audio_failed, 0);
}

TEST_F(BridgeTest, StatusCopiesTheInstanceAndTheRing) {
  ASSERT_EQ(apu_port_write(core(), 40000, 2, 9), 1);
  // clock_ was still 0, so this syncs to 350000, a step of 310000 after the port write. Together
  // the two calls make 2 synchronisations and 1 port access.
  ASSERT_EQ(sync(350000), 1);
  // Set on the core, since the ring's overruns are counted there and not in the instance.
  core()->audio_ring_overruns = 7;
  ApuInstanceStatus s;
  ASSERT_EQ(smp_aot_get_status_game(&s), 1);
  AudioStatusRecord r;
  // Filled with a pattern first, so a field the bridge did not set would not pass for a zero.
  std::memset(&r, 0xEE, sizeof r);
  ASSERT_EQ(apu_get_status(core(), &r), 1);
  EXPECT_EQ(r.master_clock, 350000u);
  EXPECT_EQ(r.smp_cycles, s.smp_cycles_owed);
  EXPECT_EQ(r.fetched_instructions, s.fetched_instructions);
  EXPECT_EQ(r.proved_instructions, s.proved_instructions);
  EXPECT_GT(r.frames_produced, 0u);
  EXPECT_EQ(r.frames_produced, s.frames_produced);
  EXPECT_EQ(r.known_frames, s.known_frames);
  EXPECT_EQ(r.unknown_frames, s.unknown_frames);
  EXPECT_EQ(r.output_hash, s.output_hash);
  EXPECT_EQ(r.ring_full_events, s.ring_full_events);
  EXPECT_EQ(r.ring_overruns, 7u);
  EXPECT_EQ(r.synchronisations, 2u);
  EXPECT_EQ(r.sync_trace_hash, s.sync_trace_hash);
  EXPECT_EQ(r.port_accesses, 1u);
  EXPECT_EQ(r.port_trace_hash, s.port_trace_hash);
  EXPECT_EQ(r.dormant_counter1 | r.dormant_counter2, 0u);
  EXPECT_EQ(r.smp_pc, s.pc);
  EXPECT_EQ(r.failure_pc, s.failure_pc);
  EXPECT_EQ(r.refused_code_writes, 0u);
  // S-SMP cycles per master clock: 21477272.7 Hz * 15664 / 328125 = 1025280 Hz, which at 32 cycles
  // a frame gives the 32040 of the model's name.
  EXPECT_EQ(r.clock_numerator, 15664u);
  EXPECT_EQ(r.clock_denominator, 328125u);
  EXPECT_EQ(r.clock_remainder, s.remainder);
  EXPECT_EQ(r.failure_byte1, s.failure_byte1);
  EXPECT_EQ(r.failure_byte2, s.failure_byte2);
  EXPECT_EQ(r.smp_failed | r.failure_kind | r.dsp_error_latched, 0);
  EXPECT_EQ(r.sdsp_step, s.sdsp_step);
  EXPECT_EQ(r.timer_enables, s.timer_enables);
  EXPECT_EQ(r.status_valid, 1);
  EXPECT_EQ(r.record_version, 1);
  EXPECT_STREQ(r.backend_name, "full-static-aot-smp-sdsp");
  EXPECT_STREQ(r.clock_model_name, "vantorix-ntsc-measured-32040");

  std::unique_ptr<StaticCore> bare(new StaticCore{});
  EXPECT_EQ(apu_get_status(bare.get(), &r), 0);
  EXPECT_EQ(apu_get_status(core(), nullptr), 0);
}

TEST(BridgeStatus, HeldFlagWithoutAClaimedInstanceGivesNoStatus) {
  // Makes sure that nobody holds the instance, so that the flag set below is the core's claim
  // alone.
  smp_aot_release_game();
  std::unique_ptr<StaticCore> core(new StaticCore{});
  core->audio_acquired = 1;
  AudioStatusRecord r{};
  EXPECT_EQ(apu_get_status(core.get(), &r), 0);
  EXPECT_EQ(r.status_valid, 0);
}

TEST(BridgeReport, FormatsTheTextAndStopsTheCore) {
  struct Row {
    const char* what;
    const char* detail;
    std::string want;
  };
  // Longer than the 220 characters of detail the report keeps, so the expected text is cut there.
  const std::string long_detail(300, 'd');
  const Row rows[] = {
      {"synchronization", "boom", "Full Static audio synchronization failed: boom"},
      {"CPU port read", "", "Full Static audio CPU port read failed: unspecified error"},
      {"CPU port write", nullptr, "Full Static audio CPU port write failed: unspecified error"},
      {"x", long_detail.c_str(), "Full Static audio x failed: " + long_detail.substr(0, 220)},
  };
  for (const Row& row : rows) {
    std::unique_ptr<StaticCore> core(new StaticCore{});
    EXPECT_EQ(apu_report_failure(core.get(), row.what, row.detail), 0);
    EXPECT_EQ(core->failed, 1);
    EXPECT_EQ(core->audio_failed, 1);
    EXPECT_EQ(std::string(core->last_error), row.want);
    EXPECT_STREQ(core->failure.location, "STATIC-APU");
  }
}

}  // namespace
