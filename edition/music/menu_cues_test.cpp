// The menu sound cues driven frame by frame against the audio double: what each cue writes into
// the overlay and when, the requests and their queue, the accept notes, the finish-line check,
// every failure, and the silent cues without samples.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/static_core_api.h"
#include "edition/menu_cues.h"
#include "edition/music_data.h"
#include "testing/audio_double.h"
#include "testing/edition_fixture.h"

// The engines as the music player's menu song sees them: none has data.
int trace_player_select(uint32_t) { return 0; }
int vx2_prepare_track(uint32_t) { return 0; }
int vx3_prepare_track(uint32_t) { return 0; }
int trace_player_available() { return 0; }
int vx2_available() { return 0; }
int vx3_available() { return 0; }

namespace {

// The seed is the first byte, so the three samples differ and a write of the wrong one shows up in
// a comparison.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> v(size);
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(seed + i * 13);
  return v;
}

// The lengths must equal the kCue...Size constants, or cue_samples refuses the set and the cues
// fall silent. kSamples points into these vectors, so it has to be defined after them.
const std::vector<uint8_t> kMove = pattern(54, 1), kAccept = pattern(189, 2), kFinish = pattern(3240, 3);
const CueSampleData kSamples = {kMove.data(), kMove.size(), kAccept.data(), kAccept.size(),
                                kFinish.data(), kFinish.size()};
// Its address is not null, so it still takes the place of the music data; its null members then
// make cue_samples refuse it.
const CueSampleData kNoSamples = {};

constexpr uint64_t kStart = 5000000;
// Two frames add up to 714,732 clocks, the spacing of many accept notes. Over an odd number of
// frames the sum depends on which length comes first, and that can move a note by a frame.
constexpr uint64_t kFrameClocks[2] = {357368, 357364};

// The eleven writes of play_voice in order, as register=value. Pitch 0x17BB is split into 72=BB
// and 73=17, and the key-on comes last.
const char* kMoveStart = "5C=00 4D=00 70=3C 71=3C 72=BB 73=17 74=10 75=FE 76=F5 77=70 4C=80";
const char* kFinishVoice = "5C=00 4D=00 70=7F 71=7F 72=00 73=04 74=12 75=FF 76=E0 77=B8 4C=80";
const char* kSilence = "70=00 71=00";

// Drives cue_update with a made-up clock and reads back what reached the audio double. A test
// makes its request, runs frames, and compares each frame's writes with the expected text.
struct CueTest : ::testing::Test {
  EditionFixture core;
  MenuCueState* c = nullptr;
  uint64_t clock = kStart;
  uint32_t frames = 0;
  // How far log() has read into the double's call list and into its list of audio RAM writes.
  size_t seen = 0, seen_aram = 0;

  void SetUp() override {
    ASSERT_TRUE(core.ok()) << core.message();
    cue_use_samples(&kSamples);
    c = &core->edition_cues;
  }
  // The sample set is a global of the cue code, so it is taken back here; otherwise it would carry
  // over into the next test.
  void TearDown() override { cue_use_samples(nullptr); }

  // Installs the cues and forgets the install's writes.
  void install() {
    ASSERT_EQ(cue_install(core.get()), 1) << core->last_error;
    log();
  }

  // One frame: the clock of its line 240, then the cue step.
  int frame() {
    // The clock moves before the step, so the first frame runs at kStart + 357,368 and not at
    // kStart.
    clock += kFrameClocks[frames++ % 2];
    return cue_update(core.get(), clock);
  }

  // The overlay accesses since the last call: "5C=80" (DSP write), "C000:54" (ARAM write of 54
  // bytes), "endx" (ENDX read).
  std::string log() {
    const AudioDouble& d = audio_double();
    std::string out;
    char item[32];
    for (; seen < d.calls.size(); ++seen) {
      const AudioCall& call = d.calls[seen];
      if (call.kind == AudioCallKind::ModDspWrite) {
        std::snprintf(item, sizeof item, "%02X=%02X", call.port, call.value);
      } else if (call.kind == AudioCallKind::ModAramWrite) {
        // The call gives the address, while the bytes sit in a list of their own with one entry
        // per audio RAM write. That cursor therefore moves only here, which keeps the two lists in
        // step.
        std::snprintf(item, sizeof item, "%04X:%zu", call.port, d.aram_writes[seen_aram++].bytes.size());
      } else if (call.kind == AudioCallKind::OverlayEndx) {
        std::snprintf(item, sizeof item, "endx");
      } else {
        // Other audio calls are passed over, so they never show up in an expected log.
        continue;
      }
      out += (out.empty() ? "" : " ") + std::string(item);
    }
    return out;
  }

  // The logs of the next `n` frames, each of which must succeed.
  std::vector<std::string> run(uint32_t n) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < n; ++i) {
      EXPECT_EQ(frame(), 1) << core->last_error;
      out.push_back(log());
    }
    return out;
  }

  // Frame 0 is 5,357,368 and frame 1 is 5,714,732. The result matches `clock` only while the
  // frames are counted from the start of the test, so an idle frame before a request shifts the
  // index by one.
  uint64_t frame_clock(uint32_t n) const {  // the clock of frame n (0: the first after kStart)
    uint64_t t = kStart;
    for (uint32_t i = 0; i <= n; ++i) t += kFrameClocks[i % 2];
    return t;
  }

  std::string error() const { return core->last_error; }
};

std::vector<uint8_t> entry_bytes(uint16_t start, uint16_t loop) {
  return {uint8_t(start), uint8_t(start >> 8), uint8_t(loop), uint8_t(loop >> 8)};
}

// --- installation and the game-menu flag ------------------------------------------------------

TEST_F(CueTest, InstallWritesTheSamplesAndEntriesOnce) {
  core->edition_menu.race_music = 1;  // the menu song: back to the menu music
  c->last_menu_value = 7;
  ASSERT_EQ(cue_install(core.get()), 1) << error();
  EXPECT_EQ(log(), "C000:54 8A40:4 C100:189 8A44:4");
  const auto& w = audio_double().aram_writes;
  EXPECT_EQ(w[0].bytes, kMove);
  // The loop address is 0x1B = 27 bytes into the sample, three BRR blocks of nine bytes, so the
  // second half of the 54 bytes repeats.
  EXPECT_EQ(w[1].bytes, entry_bytes(0xC000, 0xC01B));
  EXPECT_EQ(w[2].bytes, kAccept);
  // Here the loop starts 0x99 = 153 bytes in, at block 17 of 21, and the last four blocks repeat.
  EXPECT_EQ(w[3].bytes, entry_bytes(0xC100, 0xC199));
  EXPECT_EQ(c->installed, 1);
  EXPECT_EQ(c->installed_again, 1);
  EXPECT_EQ(c->enabled, 1);
  EXPECT_EQ(c->last_menu_value, 0);
  EXPECT_EQ(core->edition_menu.game_menu, 1);
  EXPECT_EQ(core->edition_menu.race_music, 0);

  // The game turns on its race display; the next menu entry writes nothing but sets the flag.
  cue_mark_race_display(core.get());
  EXPECT_EQ(core->edition_menu.game_menu, 0);
  c->last_menu_value = 4;
  ASSERT_EQ(cue_install(core.get()), 1);
  EXPECT_EQ(log(), "");
  EXPECT_EQ(core->edition_menu.game_menu, 1);
  // The remembered menu value starts over with each menu entry, even when no sample is written.
  EXPECT_EQ(c->last_menu_value, 0);

  // Only both flags skip the installation.
  c->installed_again = 0;
  ASSERT_EQ(cue_install(core.get()), 1);
  EXPECT_EQ(log(), "C000:54 8A40:4 C100:189 8A44:4");
}

TEST_F(CueTest, ACoreResetInstallsAgain) {
  install();
  char msg[256] = "";
  ASSERT_EQ(static_core_reset(core.get(), msg, sizeof msg), 1) << msg;
  // The OR is 0 only if all four flags are, so this one line covers the whole reset.
  EXPECT_EQ(c->installed | c->installed_again | c->enabled | core->edition_menu.game_menu, 0);
  ASSERT_EQ(cue_install(core.get()), 1);
  EXPECT_EQ(log(), "C000:54 8A40:4 C100:189 8A44:4");
}

TEST_F(CueTest, EachFailedInstallWriteStopsTheCoreWithItsText) {
  const char* texts[4] = {"Could not install the imported Kestrimo menu BRR resource.",
                          "Could not install the imported Kestrimo SRCN directory entry.",
                          "Could not install the imported Pellorand accept resource.",
                          "Could not install the imported Pellorand accept resource."};
  for (int k = 0; k < 4; ++k) {
    // The double counts writes from its own start, so the failing one is given as the count so far
    // plus k: sample, entry, sample, entry.
    audio_double().mod_fail_at = audio_double().mod_writes + k;
    core->failed = 0;
    EXPECT_EQ(cue_install(core.get()), 0) << k;
    EXPECT_EQ(error(), texts[k]);
    EXPECT_STREQ(core->failure.location, "MOD-INSERT-AUDI");  // the location field keeps 15 characters
    // Neither flag may be set by a half-done installation, or a later menu entry would skip the
    // missing writes.
    EXPECT_EQ(c->installed | c->installed_again, 0) << k;
  }
  // The audio not held: the write fails without a report of its own, the install with its text.
  core->audio_acquired = 0;
  EXPECT_EQ(cue_install(core.get()), 0);
  EXPECT_EQ(error(), texts[0]);
  core->audio_acquired = 1;
}

// --- requests ---------------------------------------------------------------------------------

TEST_F(CueTest, NoMoveOrAcceptBeforeTheFirstMenuEntryButTheFinishLine) {
  cue_request_menu(core.get());
  cue_request_on_change(core.get(), 3);
  cue_request_accept(core.get());
  EXPECT_EQ(c->state, 0);
  EXPECT_EQ(c->last_menu_value, 0);
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(log(), "");
  cue_request_finish(core.get());
  // The finish-line request gets through without cue_install, and the next frame brings its own
  // sample and directory entry along.
  EXPECT_EQ(c->state, 5);
  ASSERT_EQ(frame(), 1) << error();
  EXPECT_EQ(log(), "C760:3240 8A48:4 " + std::string(kFinishVoice));
}

// Each row forces a state and a queue length, makes one request and checks what is left. The state
// numbers are those of the enum in menu_cues.cpp: 0 idle, 1 to 4 move, 5 and 6 finish, 7 and 8
// accept.
TEST_F(CueTest, RequestsByStateAndQueue) {
  install();
  struct Row {
    const char* name;
    uint8_t state, queued;
    void (*request)(StaticCore*);
    uint8_t want_state, want_queued;
  };
  void (*const menu)(StaticCore*) = cue_request_menu;
  void (*const accept)(StaticCore*) = cue_request_accept;
  void (*const finish)(StaticCore*) = cue_request_finish;
  const Row rows[] = {
      {"move from idle", 0, 0, menu, 1, 0},         {"move during a move", 2, 3, menu, 2, 4},
      {"move with 255 queued", 4, 255, menu, 4, 255}, {"move during finish", 5, 0, menu, 5, 0},
      {"move during finish wait", 6, 0, menu, 6, 0}, {"move during accept", 7, 0, menu, 7, 0},
      {"move during accept end", 8, 0, menu, 8, 0},  {"accept cuts a move", 3, 9, accept, 7, 0},
      {"accept during finish", 6, 0, accept, 6, 0},  {"accept again", 7, 0, accept, 7, 0},
      {"finish cuts a move", 2, 5, finish, 5, 0},    {"finish cuts accept", 7, 0, finish, 5, 0},
      {"finish during finish", 6, 2, finish, 6, 2},  {"finish from idle", 0, 0, finish, 5, 0},
  };
  for (const Row& r : rows) {
    c->state = r.state;
    c->queued_moves = r.queued;
    c->accept_note = 5;
    r.request(core.get());
    EXPECT_EQ(c->state, r.want_state) << r.name;
    EXPECT_EQ(c->queued_moves, r.want_queued) << r.name;
    // The whole && chain is the condition of the ?:. The note goes back to 0 just where an accept
    // was taken, from a state below 5; an accept during an accept, or a finish, leaves the 5 in
    // place.
    EXPECT_EQ(c->accept_note, r.request == accept && r.want_state == 7 && r.state < 5 ? 0 : 5) << r.name;
  }
  c->state = 0;
  c->queued_moves = 0;
  // The first request starts the cue, the next 255 fill the queue and the last 44 are dropped
  // instead of wrapping the counter to 0.
  for (int i = 0; i < 300; ++i) cue_request_menu(core.get());
  EXPECT_EQ(c->state, 1);
  EXPECT_EQ(c->queued_moves, 255);
}

TEST_F(CueTest, ChangeRequestsOnlyOnANewValue) {
  install();
  cue_request_on_change(core.get(), 0);  // the value the install left
  EXPECT_EQ(c->state, 0);
  cue_request_on_change(core.get(), 2);
  // The repeated value makes no request; a second one would have left a move in the queue.
  cue_request_on_change(core.get(), 2);
  EXPECT_EQ(c->state, 1);
  EXPECT_EQ(c->queued_moves, 0);
  cue_request_accept(core.get());
  cue_request_on_change(core.get(), 3);  // dropped during the accept cue, but remembered
  EXPECT_EQ(c->last_menu_value, 3);
  // Idle is forced here to stand for the end of the accept cue. The value 3 was remembered while
  // its request was dropped, so 4 is what counts as new.
  c->state = 0;
  cue_request_on_change(core.get(), 4);
  EXPECT_EQ(c->state, 1);
}

TEST_F(CueTest, NullCoreIsIgnored) {
  EXPECT_EQ(cue_install(nullptr), 0);
  cue_request_menu(nullptr);
  cue_request_on_change(nullptr, 1);
  cue_request_accept(nullptr);
  cue_request_finish(nullptr);
  cue_mark_race_display(nullptr);
  EXPECT_EQ(cue_update(nullptr, 1), 0);
}

// --- timelines --------------------------------------------------------------------------------

TEST_F(CueTest, MoveCueKeysOnOffClearsAndSilencesInItsFrames) {
  install();
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(log(), "");  // idle: nothing
  cue_request_menu(core.get());
  // Two frames are 714,732 clocks, short of the 720,828 for the key-off, so that comes in the
  // third frame after the key-on. The clear takes the next frame. The end time, 1,156,164, has
  // passed by then, but it is tested a step later, which puts the silence in the fifth.
  const std::vector<std::string> want = {kMoveStart, "", "", "5C=80", "5C=00", kSilence, ""};
  EXPECT_EQ(run(7), want);
  EXPECT_EQ(c->state, 0);
  // The idle frame at the top was frame 0, so the cue was keyed on at frame 1.
  EXPECT_EQ(c->time1, frame_clock(1) + 720828);
  EXPECT_EQ(c->time2, frame_clock(1) + 1156164);
}

TEST_F(CueTest, ThreeRequestsInAFramePlayThreeCues) {
  install();
  for (int i = 0; i < 3; ++i) cue_request_menu(core.get());
  const auto logs = run(20);
  std::vector<uint32_t> key_ons;
  for (uint32_t i = 0; i < logs.size(); ++i)
    if (logs[i] == kMoveStart) key_ons.push_back(i);
  // One cue takes six frames from its key-on to the next: the silence falls in the sixth and the
  // queued move starts in the one after. The last silence is therefore at 12 + 5 = 17.
  EXPECT_EQ(key_ons, (std::vector<uint32_t>{0, 6, 12}));
  EXPECT_EQ(logs[17], kSilence);
  EXPECT_EQ(c->state, 0);
  EXPECT_EQ(c->queued_moves, 0);
}

TEST_F(CueTest, AcceptNotesAtTheirOffsets) {
  struct Note {
    uint32_t offset;
    uint16_t pitch;
    uint8_t left, right;
  };
  // The expected notes are written out again here, so a change to the table in menu_cues.cpp has
  // to be made on purpose in both places.
  const Note notes[16] = {
      {0, 0x1000, 20, 19},       {714732, 0x1424, 34, 33},  {1429464, 0x17F4, 34, 33}, {2501564, 0x2000, 34, 33},
      {3573660, 0x1000, 19, 18}, {4288392, 0x1424, 19, 18}, {5003124, 0x17F4, 19, 18}, {5717856, 0x2000, 19, 18},
      {6789956, 0x1000, 9, 8},   {7504688, 0x1424, 9, 8},   {8219420, 0x17F4, 9, 8},   {8934152, 0x2000, 9, 8},
      {10363616, 0x1000, 4, 3},  {11078348, 0x1424, 4, 3},  {11793080, 0x17F4, 4, 3},  {12507812, 0x2000, 4, 3},
  };
  install();
  cue_request_menu(core.get());
  cue_request_accept(core.get());  // cuts the move short before it starts
  const auto logs = run(42);
  // The accept request replaced the move before any frame ran, so its first step, which sets the
  // time base, is frame 0.
  const uint64_t start = frame_clock(0);
  std::vector<std::string> want(42);
  want[0] = "5C=00 4D=00 74=11 75=FF 76=B4 77=9E";
  char item[64];
  for (const Note& n : notes) {
    // Finds the first frame at or after the note's time. The note at 2,501,564 shows why this is
    // computed: seven frames from here are 2,501,560 clocks, four short, so it is played in frame
    // 8.
    uint32_t f = 0;
    while (frame_clock(f) < start + n.offset) ++f;
    std::snprintf(item, sizeof item, "70=%02X 71=%02X 72=%02X 73=%02X 4C=80", n.left, n.right, n.pitch & 0xFF,
                  n.pitch >> 8);
    // Frame 0 already holds the settings, so the first note is appended to them after a space.
    want[f] += (want[f].empty() ? "" : " ") + std::string(item);
  }
  uint32_t stop = 0;
  while (frame_clock(stop) < start + 13579908) ++stop;
  want[stop] = "70=00 71=00 5C=80";
  want[stop + 1] = "5C=00 " + std::string(kSilence);
  EXPECT_EQ(logs, want);
  // 38 frames are 19 pairs of 714,732, exactly 13,579,908 clocks. The stop falls on this frame
  // because the comparison in accept_cue_step includes equality.
  EXPECT_EQ(stop, 38u);
  EXPECT_EQ(c->state, 0);
  EXPECT_EQ(c->accept_note, 0);
}

TEST_F(CueTest, FinishDuringAcceptSwitchesAtTheNextFrame) {
  install();
  cue_request_accept(core.get());
  run(5);
  // Five frames have played the notes of frames 0, 2 and 4, so this is 3.
  const uint8_t note = c->accept_note;
  ASSERT_GT(note, 1);
  cue_request_finish(core.get());
  EXPECT_EQ(run(1)[0], "C760:3240 8A48:4 " + std::string(kFinishVoice));
  EXPECT_EQ(audio_double().aram_writes.back().bytes, entry_bytes(0xC760, 0xC760));
  // The sample is written before its directory entry, so it is the last but one of the audio RAM
  // writes.
  EXPECT_EQ(audio_double().aram_writes[audio_double().aram_writes.size() - 2].bytes, kFinish);
  // A finish-line request leaves the accept counter where it was; the next accept request sets it
  // to 0.
  EXPECT_EQ(c->accept_note, note);
  EXPECT_EQ(c->state, 6);
  cue_request_accept(core.get());  // dropped while the finish line plays
  EXPECT_EQ(c->state, 6);
}

TEST_F(CueTest, FinishWaitsForTheSampleEnd) {
  cue_request_finish(core.get());
  run(1);
  const uint64_t start = clock;
  // Bits 0 to 6 without bit 7: the cue must look at its own voice alone.
  audio_double().endx = 0x7F;  // other voices ended, not voice 7
  EXPECT_EQ(run(3), (std::vector<std::string>{"endx", "endx", "endx"}));
  EXPECT_EQ(c->state, 6);
  audio_double().endx = 0x80;
  // The frame that sees the flag also silences the voice and goes idle, so the frame after it does
  // not even read ENDX.
  EXPECT_EQ(run(2), (std::vector<std::string>{"endx " + std::string(kSilence), ""}));
  EXPECT_EQ(c->state, 0);
  EXPECT_EQ(c->time1, start + 21477);
  EXPECT_EQ(c->time2, start + 21477270);
}

TEST_F(CueTest, FinishNotEndedAfterOneSecondStopsTheCore) {
  cue_request_finish(core.get());
  run(1);
  const uint64_t guard = clock + 21477270;
  int result = 1;
  // The upper bound ends the loop even if the guard never fires, and the checks below then report
  // it.
  while (result && clock < guard + 1000000) {
    const uint64_t before = clock;
    result = frame();
    if (result) {
      EXPECT_LT(clock, guard) << "still waiting after the guard, previous frame " << before;
    }
  }
  EXPECT_EQ(result, 0);
  EXPECT_GE(clock, guard);
  // The failure has to come at the first frame past the guard, which is less than one frame length
  // after it.
  EXPECT_LT(clock - guard, 357368u);
  EXPECT_EQ(error(), "Finish-line cue did not terminate within its guard interval.");
  EXPECT_STREQ(core->failure.location, "MOD-INSERT-AUDI");  // the location field keeps 15 characters
  EXPECT_EQ(c->state, 6);
}

// --- failures ---------------------------------------------------------------------------------

// Fails overlay write number `write` (from the request on) and runs frames until the cue stops.
TEST_F(CueTest, EachFailedWriteStopsTheCoreWithItsText) {
  // Inside this test these names hide the sample vectors of the same name.
  enum Cue { kMove, kFinish, kAccept };
  struct Row {
    Cue cue;
    int64_t write;
    uint8_t state;
    const char* text;
  };
  const char* apu = "Full Static audio accessibility-mod DSP write failed: requested S-DSP register write failed";
  // The numbers follow the order of the writes. A move has 11 for the voice, then key-off, clear
  // and two volumes. A finish has the sample, the entry, 11 for the voice and two volumes. An
  // accept has 6 settings, 16 notes of 5 writes (6 to 85), 3 for the stop, then the clear and two
  // volumes. Rows take the first or last write of a group to pin its borders.
  const Row rows[] = {
      {kMove, 0, 1, "Could not configure/key-on the imported Kestrimo menu cue."},
      {kMove, 10, 1, "Could not configure/key-on the imported Kestrimo menu cue."},
      {kMove, 11, 2, "Could not key-off the imported Kestrimo menu cue."},
      {kMove, 12, 3, "Could not clear Kestrimo cue key-off."},
      {kMove, 13, 4, "Could not restore the private cue lane after the Kestrimo cue."},
      {kMove, 14, 4, "Could not restore the private cue lane after the Kestrimo cue."},
      {kFinish, 0, 5, "Could not start the finish-line confirmation cue."},
      {kFinish, 1, 5, "Could not start the finish-line confirmation cue."},
      {kFinish, 12, 5, "Could not start the finish-line confirmation cue."},
      {kFinish, 13, 6, apu},  // the silence at the end: the write's own report
      {kFinish, 14, 6, apu},
      {kAccept, 0, 7, "Could not configure the Pellorand accept cue."},
      {kAccept, 5, 7, "Could not configure the Pellorand accept cue."},
      {kAccept, 6, 7, "Could not play the Pellorand accept cue."},
      {kAccept, 85, 7, "Could not play the Pellorand accept cue."},
      {kAccept, 86, 7, "Could not stop the Pellorand accept cue."},
      {kAccept, 88, 7, "Could not stop the Pellorand accept cue."},
      {kAccept, 89, 8, "Could not clear the Pellorand accept cue key-off."},
      {kAccept, 90, 8, "Could not restore the private cue lane after the Pellorand accept cue."},
      {kAccept, 91, 8, "Could not restore the private cue lane after the Pellorand accept cue."},
  };
  install();
  for (const Row& r : rows) {
    core->failed = 0;
    *c = MenuCueState{};
    // The fresh state is not enabled, and move and accept requests would be dropped without this.
    c->enabled = 1;
    // Voice 7 counts as ended at once, so the finish-line cue reaches the two silence writes that
    // its last rows fail.
    audio_double().endx = 0x80;
    audio_double().mod_fail_at = audio_double().mod_writes + r.write;
    if (r.cue == kMove) cue_request_menu(core.get());
    if (r.cue == kFinish) cue_request_finish(core.get());
    if (r.cue == kAccept) cue_request_accept(core.get());
    int result = 1;
    // The longest cue, the accept, makes its last write in frame 39, so 60 frames reach each of
    // the chosen writes.
    for (int i = 0; i < 60 && result; ++i) result = frame();
    EXPECT_EQ(result, 0) << r.text << " write " << r.write;
    EXPECT_EQ(error(), r.text) << "write " << r.write;
    // Comparing the pointers is enough, as the rows concerned hold `apu` itself.
    EXPECT_STREQ(core->failure.location, r.text == apu ? "STATIC-APU" : "MOD-INSERT-AUDI");
    EXPECT_EQ(c->state, r.state) << r.text << " write " << r.write;
  }
}

TEST_F(CueTest, FailedEndxReadStopsTheCore) {
  cue_request_finish(core.get());
  run(1);
  audio_double().endx_fails = 1;
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(error(), "Could not read finish-line cue completion.");
  // The failed read leaves the cue waiting; it does not count as an end.
  EXPECT_EQ(c->state, 6);
}

TEST_F(CueTest, InvalidStateAndAudioNotHeld) {
  // 9 is the first number after the last state, and 200 is one far outside.
  for (uint8_t state : {9, 200}) {
    core->failed = 0;
    c->state = state;
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(error(), "Imported menu cue state machine entered an invalid state.");
    EXPECT_EQ(c->state, state);
  }
  c->state = 0;
  install();
  cue_request_menu(core.get());
  core->audio_acquired = 0;
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(error(), "Menu cue requested before Full Static audio initialization.");
  EXPECT_STREQ(core->failure.location, "MOD-INSERT-AUDI");  // the location field keeps 15 characters
  // The audio is checked before the state machine runs, so not a single write was tried and the
  // move is still waiting to start.
  EXPECT_EQ(log(), "");
  EXPECT_EQ(c->state, 1);
  core->audio_acquired = 1;
}

// An accept note above 16 (only a snapshot holds one) waits for the cue's end like 16.
TEST_F(CueTest, AcceptNoteAboveSixteenEndsTheCue) {
  c->state = 7;
  // The step brings 200 down to 16. As the note is not 0, it neither writes the settings nor
  // replaces time1, so the end is still counted from kStart.
  c->accept_note = 200;
  c->time1 = kStart;
  std::vector<std::string> want(40);
  // Index 37 is the 38th frame, at exactly kStart + 13,579,908.
  want[37] = "70=00 71=00 5C=80";  // the first frame at or after kStart + 13,579,908
  want[38] = "5C=00 " + std::string(kSilence);
  EXPECT_EQ(run(40), want);
  EXPECT_EQ(c->state, 0);
  EXPECT_EQ(c->accept_note, 0);
}

// --- without samples --------------------------------------------------------------------------

TEST_F(CueTest, WithoutSamplesTheCuesAreSilent) {
  // One byte short of the 54 that the move sample must have; the other two samples are valid, yet
  // the whole set is refused.
  const std::vector<uint8_t> short_move(53, 0);
  const CueSampleData wrong = {short_move.data(), short_move.size(), kAccept.data(), kAccept.size(),
                               kFinish.data(), kFinish.size()};
  for (const CueSampleData* set : {&kNoSamples, &wrong}) {
    *c = MenuCueState{};
    core->edition_menu.game_menu = 0;
    cue_use_samples(set);
    ASSERT_EQ(cue_install(core.get()), 1);
    // The menu flag is set even though there is nothing to install.
    EXPECT_EQ(core->edition_menu.game_menu, 1);
    EXPECT_EQ(c->enabled | c->installed | c->installed_again, 0);
    // The move and the accept are dropped because the cues were never enabled, the finish-line
    // request because cue_samples returns null.
    cue_request_menu(core.get());
    cue_request_accept(core.get());
    cue_request_finish(core.get());
    EXPECT_EQ(c->state, 0);
    // A snapshot of a build with the samples: back to idle without a write, even unheld.
    for (uint8_t state : {1, 6, 7, 9}) {
      c->state = state;
      core->audio_acquired = 0;
      // The state is given up before the audio check and before the state is looked at, so even
      // the invalid 9 ends in idle without a failure.
      EXPECT_EQ(frame(), 1);
      core->audio_acquired = 1;
      EXPECT_EQ(c->state, 0);
    }
    EXPECT_EQ(log(), "");
    EXPECT_EQ(core->failed, 0);
  }
}

}  // namespace
