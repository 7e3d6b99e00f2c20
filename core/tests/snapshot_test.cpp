/*
 * Checks that a core saved to a snapshot file comes back byte for byte, and that a bad file or a
 * failed save changes nothing. The fixture fills a core's record with repeatable pseudo-random
 * bytes that keep the loader's rules, on top of a test double for the four audio instances. Tests
 * save it to a slot, read the file into a string, edit bytes at fixed offsets, mend the checksums
 * when a deeper check is the target, and load it back. The live record and the double's blobs are
 * then compared with copies taken earlier. A resume key must be registered on the fake surfaces
 * before a save, or the save is refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/scheduler.h"
#include "core/snapshot.h"
#include "core/static_core_api.h"
#include "core/step.h"
#include "edition/edition_state.h"
#include "edition/engine_state.h"
#include "edition/music_engines.h"
#include "edition/overlay_sprites.h"
#include "testing/audio_double.h"
#include "testing/fake_surfaces.h"
#include "testing/fault_table.h"
#include "platform/file_faults.h"
#include "testing/temp_dir.h"
#include "testing/test_core.h"

namespace {

namespace fs = std::filesystem;

// The total is a 40-byte header, a record of 525,928 bytes and an audio block of 713,688 bytes: 40
// + 525,928 + 713,688 = 1,239,656. A new field in the record or in a section header moves these
// sums and the fixed offsets used below.
constexpr size_t kFileSize = 1239656;
constexpr size_t kAudioSize = 713688;
constexpr size_t kAudioAt = 40 + sizeof(StaticCore);
// Sections of the audio block: game, VX2, VX3, trace player.
constexpr size_t kVx2At = kAudioAt + 234696;
// An engine section is a 2,080-byte header followed by an instance snapshot of 119,032 bytes,
// which makes 121,112.
constexpr size_t kVx3At = kVx2At + 121112;
// The trace player takes the rest of the audio block: 713,688 - 234,696 - 2 * 121,112 = 236,768
// bytes, a header of 2,072 and an instance snapshot of 234,696, as long as the game's.
constexpr size_t kTraceAt = kVx3At + 121112;

// The tests compare these texts exactly, and the text tells which check stopped the load: header
// faults give kInvalid, a short file kTruncated, a long file or a wrong checksum kCorrupt. Checks
// inside the sections reuse kInvalid and kCorrupt and add kOtherBuild.
const char* kInvalid = "The snapshot is invalid or belongs to another build.";
const char* kTruncated = "The snapshot file is truncated.";
const char* kCorrupt = "The snapshot is corrupt or has unexpected trailing data.";
const char* kOtherBuild = "Static audio snapshot is from another build.";

uint8_t* bytes(StaticCore* core) { return reinterpret_cast<uint8_t*>(core); }
// Copies the whole record, pointers and padding included, so that two states can be compared
// without naming fields.
std::vector<uint8_t> record(StaticCore* core) { return {bytes(core), bytes(core) + sizeof(StaticCore)}; }

// The callbacks come in pairs because a load must keep the process's own. A file is saved with the
// first of each pair installed, the second is put in, and the pointers afterwards show which one
// survived.
int hook_a(void*, const CoreEvent*) { return 0; }
int hook_b(void*, const CoreEvent*) { return 0; }
int query_a(void*, uint32_t, int32_t, uint32_t, TimeTrialResult*) { return 0; }
int query_b(void*, uint32_t, int32_t, uint32_t, TimeTrialResult*) { return 0; }
void trace_a(void*, const char*) {}
void trace_b(void*, const char*) {}
int user_a, user_b;

// Writes into the double's blob, not into the core. The clock sits 40 bytes into an instance
// snapshot, and a load compares it with the core's master clock, so a test that moves the
// scheduler must move this too.
void set_game_audio_clock(uint64_t clock) { std::memcpy(audio_double().snapshot[kAudioGame].data() + 40, &clock, 8); }

// Copies with memcpy because file offsets need not be aligned for T. Values go in host byte order.
// Nothing checks the range: `at` plus the size of T must lie inside the string.
template <typename T>
void put(std::string& file, size_t at, T value) {
  std::memcpy(&file[at], &value, sizeof value);
}
template <typename T>
T get(const std::string& file, size_t at) {
  // T is named by the caller and has to match the stored width, since a wider type would take in
  // the field that follows.
  T value;
  std::memcpy(&value, &file[at], sizeof value);
  return value;
}

// Recomputes both checksums of a file from the sizes its header gives.
void fix_checksums(std::string& file) {
  // Needed after an edit whose target is a check behind the checksums, since otherwise the load
  // stops at the checksum. The sizes come from the header, so they must be right first: a size
  // larger than the string would make the sums read past its end.
  const auto* p = reinterpret_cast<const uint8_t*>(file.data());
  const uint32_t core_size = get<uint32_t>(file, 12);
  const uint32_t audio_size = get<uint32_t>(file, 16);
  put(file, 24, snapshot_checksum(p + 40, core_size));
  put(file, 32, snapshot_checksum(p + 40 + core_size, audio_size));
}

// A version-4 file made into an earlier version's: the record cut to `core_size`, checksums mended.
std::string as_version(const std::string& file, uint32_t version, size_t core_size) {
  // Keeps the header and the first `core_size` bytes of the record, then joins the audio block
  // straight on. For version 1, with 0x758F0 bytes, this drops 44,408 bytes from the middle and
  // leaves 1,195,248.
  std::string old = file.substr(0, 40 + core_size) + file.substr(kAudioAt);
  put<uint32_t>(old, 8, version);
  put<uint32_t>(old, 12, static_cast<uint32_t>(core_size));
  // Runs last because it reads the record size that was just written to find where the audio
  // starts.
  fix_checksums(old);
  return old;
}

// The scheduler at line v, position h of the frame after `frames` whole frames, as the frame
// loop leaves it, and the game's audio instance one line behind it.
void place_scheduler(StaticCore* core, uint64_t frames, uint16_t v, uint16_t h) {
  SchedulerBlock& s = core->sched;
  s.active = s.setup_done = 1;
  // Odd frames have parity 1, and only in those is the line kFrameEndLine four clocks shorter than
  // the rest.
  s.parity = uint8_t(frames % 2);
  s.v = v;
  s.h = h;
  s.line_length = s.parity && v == kFrameEndLine ? kShortLineClocks : kLineClocks;
  s.frame_counter = frames + (v >= kFrameEndLine);
  s.master_clock = frames * kLongFrameClocks - frames / 2 * 4 + uint64_t(v) * kLineClocks -
                   (s.parity && v > kFrameEndLine ? 4 : 0) + h;
  // Phase and refresh position follow from the clock and are checked against it at load. The clock
  // 357,860,268 gives phase 4 and refresh position 534.
  s.phase = uint8_t(s.master_clock % 8);
  s.refresh_position = uint16_t(538 - s.phase);
  s.autojoy_clocks_left = 0;
  s.nmi_pending = s.irq_pending = s.irq_condition = s.nmi_this_frame = s.in_service = 0;
  // One line behind is within the whole frame that a load allows. The position must be at least
  // one line into the run, or the unsigned subtraction wraps.
  set_game_audio_clock(s.master_clock - kLineClocks);
}

// Where the machine of fill_running_state resumes: a key the fake ROM-wide surface serves.
constexpr ContextKey kResumeKey = fake_key(1, 1, 1, 0x00, 0x8123);

// The retired and legacy bytes as every running game holds them.
void rest_retired_bytes(StaticCore* core) {
  std::memset(core->retired_route_books, 0, sizeof core->retired_route_books);
  core->retired_route_v12 = core->retired_route_v13 = core->retired_route_v14 = 0;
  std::memset(core->retired_v12_books, 0, sizeof core->retired_v12_books);
  std::memset(core->retired_v14_books, 0, sizeof core->retired_v14_books);
  core->dma_timing_capture = 0;
  // Clears a run of neighbouring fields in one go, from read_queue_enabled up to but not including
  // reserved_60c4c. It depends on the order of the fields in the record, so one moved into or out
  // of that span changes what is cleared.
  std::memset(&core->read_queue_enabled, 0, offsetof(StaticCore, reserved_60c4c) - offsetof(StaticCore, read_queue_enabled));
  core->trace_enabled = 0;
  core->coverage[0] = 0;
  core->joypad_latched_34[0] = core->joypad_latched_34[1] = 0;
  core->legacy_apu_b0 = 0xB0;
  core->legacy_apu_01 = 1;
  core->legacy_apu_word = 0xFFFFFFFFu;
  core->apu_word_write = core->apu_port0_held = 0;
  core->ipl_state = 2;
  // Both 0 and 1 are accepted at load, and 1 is the state in which epoch-3 keys are served. Other
  // values, such as 9, are refused.
  core->sched.wram_epoch_state = 1;
}

// A machine in the middle of a game: every byte of the record pseudo-random, then the fields
// with rules of their own set to values that keep to them.
void fill_running_state(StaticCore* core, uint32_t seed) {
  // A 32-bit xorshift: the same seed gives the same bytes on each run, so a failure can be
  // repeated. The seed must not be 0, since the shifts and XORs would then yield nothing but
  // zeros.
  uint32_t x = seed;
  // Starts at field `a` so that the ROM pointer in front of it stays valid.
  for (size_t i = offsetof(StaticCore, a); i < sizeof(StaticCore); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes(core)[i] = static_cast<uint8_t>(x);
  }
  // Random bytes have just overwritten the callback pointers, so real functions must replace them
  // before anything can call through them.
  core_set_event_hook(core, hook_a, &user_a, 0x1F);
  core->frame_trace_callback = trace_a;
  core->frame_trace_user = &user_a;
  core->leaderboard_query = query_a;
  core->leaderboard_user = &user_a;
  core->stop_requested = 0;
  core->inside_hook = 0;
  core->audio_acquired = 1;
  core->failed = 0;
  core->e = 1;
  // A key holds the bank in bits 16 to 23 and the address in the low 16 bits, so this one resumes
  // at 00:8123. A save asks whether the build can run a case there.
  core->pb = uint8_t(kResumeKey >> 16);
  core->pc = uint16_t(kResumeKey);
  // The text buffers are zeroed before the short texts go in. A load forces the last byte of each
  // to zero, so a random byte left there would not survive the round trip.
  std::memset(&core->failure, 0, sizeof core->failure);
  std::memset(core->last_error, 0, sizeof core->last_error);
  std::memset(core->sched.frame_digest, 0, sizeof core->sched.frame_digest);
  std::memset(core->trace_first_digest, 0, sizeof core->trace_first_digest);
  core_copy_text(core->failure.location, sizeof core->failure.location, "0F:91D8");
  core_copy_text(core->failure.reason, sizeof core->failure.reason, "a reason");
  core_copy_text(core->last_error, sizeof core->last_error, "a reason");
  core_copy_text(core->sched.frame_digest, sizeof core->sched.frame_digest, "ab12");
  core_copy_text(core->trace_first_digest, sizeof core->trace_first_digest, "cd34");
  // 16 is the highest value a load leaves alone; more is clamped to it.
  core->dma_recent_count = 16;
  // Slots 0 to 3 are the cached sprite lists with 0, 17, 34 and 51 records, and slot 4 is the live
  // list with 256. The counts must stay within kSpriteListRecords, or the load clamps them and the
  // records differ.
  for (size_t slot = 0; slot < 5; ++slot) {
    const size_t at = slot < 4 ? kSpriteListCacheOffset + slot * sizeof(SpriteListSlot) : kLiveSpriteListOffset;
    const uint16_t counts[3] = {static_cast<uint16_t>(slot == 4 ? 256 : 17 * slot), 3, 0};
    std::memcpy(bytes(core) + at + offsetof(SpriteListSlot, count), &counts[0], 2);
    // Copies two neighbouring 16-bit view counts at once, 3 and 0.
    std::memcpy(bytes(core) + at + offsetof(SpriteListSlot, view_counts), &counts[1], 4);
  }
  bytes(core)[kTimeTrialResultAt + offsetof(TimeTrialResult, lap_count)] = 8;
  bytes(core)[kTimeTrialResultAt + offsetof(TimeTrialResult, laps_done)] = 3;
  // The three ring numbers agree with each other: 12 read plus 28 waiting gives the write position
  // 40. They are not zero, so a load that failed to empty the ring would show.
  core->audio_ring_read = 12;
  core->audio_ring_write = 40;
  core->audio_ring_count = 28;
  // Comes after the random fill, which covers the scheduler as well, and also sets the clock of
  // the game's audio. rest_retired_bytes then sets the epoch state inside the same scheduler
  // block.
  place_scheduler(core, 1001, 100, 500);
  rest_retired_bytes(core);
  EditionMenuState& m = core->edition_menu;
  for (PlayerSetupBlock* b : {&m.career[0], &m.career[1], &m.time_trial, &m.pending_slot[0], &m.pending_slot[1]}) {
    // Cars run from 0 to 3, and the byte after the car must be 0; a load refuses a staged car 4 or
    // a 1 in that byte.
    b->car &= 3;
    b->zero = 0;
  }
  m.cycle_position %= 11;
  m.menu_music_source %= 3;
  m.game_music_source %= 3;
  for (int lane = 0; lane < 3; ++lane) {
    // Each lane is the numbers 0 to 10 once each, started at a different place: lane 1 runs 4 to
    // 10 and then 0 to 3. A repeated entry makes a load refuse the file.
    for (uint8_t i = 0; i < 11; ++i) m.playlists[lane][i] = uint8_t((i + lane * 4) % 11);
    // A position may be 11, one past the last index, but not 12. The last track is therefore taken
    // modulo 11 to stay a valid number.
    m.lane_positions[lane] %= 12;
    m.last_tracks[lane] = lane == 0 ? 0xFF : m.lane_positions[lane] % 11;
    m.lane_states[lane] |= 1;
  }
}

// The record a load of a file saved from `saved` gives in `live`: the stored fields from the
// file, the process's own fields from the live record, the stop, hook and ring state empty.
std::vector<uint8_t> expected_after_load(const std::vector<uint8_t>& saved, StaticCore* live) {
  // Call it after the load: it starts from the bytes that were saved and takes the process's
  // fields from the core as it is now. Fields not named here, such as the count of ring overruns,
  // must come from the file.
  std::vector<uint8_t> out = saved;
  auto* c = reinterpret_cast<StaticCore*>(out.data());
  c->rom = live->rom;
  c->frame_trace_callback = live->frame_trace_callback;
  c->frame_trace_user = live->frame_trace_user;
  c->event_hook = live->event_hook;
  c->event_user = live->event_user;
  c->event_mask = live->event_mask;
  c->leaderboard_query = live->leaderboard_query;
  c->leaderboard_user = live->leaderboard_user;
  c->stop_requested = 0;
  c->inside_hook = 0;
  std::memset(c->audio_ring_samples, 0, sizeof c->audio_ring_samples);
  c->audio_ring_read = c->audio_ring_write = c->audio_ring_count = 0;
  c->audio_acquired = 1;
  return out;
}

void expect_same_bytes(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
  // Stops here on unequal sizes, because the loop indexes both vectors by the length of the first.
  ASSERT_EQ(actual.size(), expected.size());
  size_t shown = 0;
  // Ends after eight differences, since a wholly wrong record would otherwise report more than
  // half a million.
  for (size_t i = 0; i < actual.size() && shown < 8; ++i)
    if (actual[i] != expected[i]) {
      ADD_FAILURE() << "byte 0x" << std::hex << i << " is 0x" << int(actual[i]) << ", expected 0x" << int(expected[i]);
      ++shown;
    }
}

class SnapshotTest : public ::testing::Test {
 protected:
  // Members are built in the order written: the audio double is fresh before the core is created,
  // and `dir` exists before `slot` asks it for a path.
  FreshAudioDouble fresh_audio;
  TestCore core;
  TempDir dir;
  const std::string slot = dir.file("snapshot-slot-1.scsnap");
  // Starts with text in it, so that an empty message after a good save shows that the call cleared
  // it.
  char msg[256] = "untouched";

  void SetUp() override {
    ASSERT_NE(core.get(), nullptr) << core.message();
    // The fakes are reset before the case is added. That case is what lets the machine from
    // fill_running_state be saved and loaded at all.
    fake_surfaces_reset();
    fake_case(kFakeRomWide, kResumeKey, fake_nop1, 2);
    fill_running_state(core.get(), 1);
  }

  std::string save() {
    // Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns a string. A failed save is recorded, and the file is read all the
    // same.
    EXPECT_EQ(snapshot_save(core.get(), slot.c_str(), msg, sizeof msg), 1) << msg;
    EXPECT_STREQ(msg, "");
    return read_file(slot);
  }
  int load(const std::string& file) {
    EXPECT_TRUE(write_file(slot, file));
    // Drops the calls made by earlier saves and loads, so restored_instances lists just those of
    // this load.
    audio_double().calls.clear();
    return snapshot_load(core.get(), slot.c_str(), msg, sizeof msg);
  }
  std::vector<uint32_t> restored_instances() const {
    std::vector<uint32_t> out;
    for (const auto& call : audio_double().calls)
      if (call.kind == AudioCallKind::SnapshotRestore) out.push_back(call.port);
    return out;
  }
  std::vector<std::vector<uint8_t>> audio_state() const {
    const auto& d = audio_double();
    return {d.snapshot[0], d.snapshot[1], d.snapshot[2], d.snapshot[3]};
  }
  // Gives every instance another state, as the game would by running on.
  void change_audio() {
    // Byte 200 lies beyond the version, size and clock fields that the tests edit. XOR with the
    // same value undoes itself, so a second call brings back the first state; expect_refused
    // therefore also asks that no restore was called.
    for (auto& blob : audio_double().snapshot) blob[200] ^= 0x5A;
  }
  // Loading `file` fails with `text` and changes nothing: not the record, not an instance's
  // state, and no section is restored.
  void expect_refused(const std::string& file, const char* text) {
    const auto before = record(core.get());
    // The audio is changed before its copy is taken, so the state to be kept is the one just in
    // front of the load.
    change_audio();
    const auto audio = audio_state();
    EXPECT_EQ(load(file), 0);
    EXPECT_STREQ(msg, text);
    expect_same_bytes(record(core.get()), before);
    EXPECT_EQ(audio_state(), audio);
    EXPECT_TRUE(restored_instances().empty());
  }
};

TEST(SnapshotChecksum, IsFnv1aWithTheFileOffsetBasis) {
  // The 256 byte values include those from 0x80 up, where a checksum that read signed characters
  // would go wrong.
  std::vector<uint8_t> all(256);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
  const struct {
    std::string text;
    uint64_t sum;
  } cases[] = {
      {"", 0x14650FB0739D0383ull},
      {"a", 0x44BD8AD473CD9906ull},
      {"VXSNAP27", 0xF95BB9A7670D5DCEull},
      {std::string(all.begin(), all.end()), 0x16D173BDFCDAE583ull},
  };
  // The basis is not the usual one: a stock 64-bit FNV-1a gives 0xAF63DC4C8601EC8C for "a", so a
  // library routine cannot replace snapshot_checksum without making existing files unreadable.
  for (const auto& c : cases)
    EXPECT_EQ(snapshot_checksum(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.sum)
        << c.text.size() << " bytes";
}

TEST_F(SnapshotTest, SavedFileLaysOutHeaderRecordAndSectionsInOrder) {
  core->a = 0x1234;
  core->wram[0x1F76] = 0xC3;
  // The frame number has four different bytes, so a wrong width or byte order in the file would
  // show. place_scheduler moves the game's audio clock along with it, without which the two clocks
  // would lie far apart.
  place_scheduler(core.get(), 0x01020304, 100, 500);
  core->fps60_requested = 0xA1B2C3D4;
  core->failed = 1;
  // The failed flag needs its failure record and an error text beside it, or the values count as
  // ones no game holds. fill_running_state already supplied the text.
  core->failure.present = 1;
  core->audio_ring_overruns = 77;
  // Stop and inside-hook are set to 1 here so that the zero bytes expected for them in the file
  // can only come from the save.
  core->stop_requested = 1;
  core->inside_hook = 1;
  const std::string file = save();

  ASSERT_EQ(file.size(), kFileSize);
  EXPECT_EQ(snapshot_audio_size(), kAudioSize);
  EXPECT_EQ(file.substr(0, 8), "VXSNAP27");
  EXPECT_EQ(get<uint32_t>(file, 8), 4u);
  EXPECT_EQ(get<uint32_t>(file, 12), 525928u);
  EXPECT_EQ(get<uint32_t>(file, 16), kAudioSize);
  EXPECT_EQ(get<uint32_t>(file, 20), 0u);
  std::string fixed = file;
  // Works on a copy and recomputes the sums over the stored bytes. If the save had summed anything
  // else, such as the record before its pointers were blanked, the copy would differ.
  fix_checksums(fixed);
  EXPECT_EQ(get<uint64_t>(file, 24), get<uint64_t>(fixed, 24));
  EXPECT_EQ(get<uint64_t>(file, 32), get<uint64_t>(fixed, 32));

  // Stored fields at 40 + their record offset.
  EXPECT_EQ(get<uint16_t>(file, 40 + 0x00008), 0x1234);
  EXPECT_EQ(get<uint8_t>(file, 40 + 0x00030 + 0x1F76), 0xC3);
  EXPECT_EQ(get<uint64_t>(file, 40 + 0x60EE0), 0x01020304ull);
  EXPECT_EQ(get<uint32_t>(file, 40 + 0x80664), 0xA1B2C3D4u);
  // The mask is stored although a load ignores it and keeps the live one; the hook's pointers
  // beside it are written as zeros.
  EXPECT_EQ(get<uint32_t>(file, 40 + 0x730B0), 0x1Fu);  // event mask
  EXPECT_EQ(get<uint8_t>(file, 40 + 0x730CA), 1);       // failed flag
  // The length 9 is given because the terminator is part of the comparison: eight letters and one
  // zero byte.
  EXPECT_EQ(file.substr(40 + 0x731B0, 9), std::string("a reason\0", 9));
  EXPECT_EQ(get<uint64_t>(file, 40 + 0x5CA38), 77u);    // ring overruns
  EXPECT_EQ(get<uint8_t>(file, 40 + 0x5CA2C), 1);       // audio acquired

  // Pointers, callbacks, stop and inside-hook bytes and the ring are zero.
  const struct {
    // The last range runs from 0x5CA40 to 0x60A4B, so it takes in the ring's count at 0x60A48 as
    // well as the samples. The overrun count just before it, at 0x5CA38, is kept.
    size_t offset, size;
  } zero[] = {{0x00000, 8}, {0x60F50, 16}, {0x730B8, 16}, {0x730C8, 2}, {0x73578, 16}, {0x5CA40, 16396}};
  for (const auto& z : zero)
    EXPECT_EQ(file.substr(40 + z.offset, z.size), std::string(z.size, '\0')) << std::hex << z.offset;

  // The sections: the instances' snapshots, the engines' headers before theirs.
  const auto& d = audio_double();
  auto blob = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
  EXPECT_EQ(file.substr(kAudioAt, 234696), blob(d.snapshot[kAudioGame]));
  EXPECT_EQ(file.substr(kVx2At + sizeof(EngineStateHeader), 119032), blob(d.snapshot[kAudioVx2]));
  EXPECT_EQ(file.substr(kVx3At + sizeof(EngineStateHeader), 119032), blob(d.snapshot[kAudioVx3]));
  EXPECT_EQ(file.substr(kTraceAt + sizeof(TracePlayerStateHeader)), blob(d.snapshot[kAudioPlayer]));
}

// One instruction that keeps the picture moving: display on, backdrop colour from a counter.
int paint_backdrop(StaticCore* core) {
  // The counter lives in work RAM, so it is saved with the record. A load that missed it would
  // paint other colours and give another digest.
  const uint8_t v = ++core->wram[0x10];
  // The colour register 0x2122 takes a colour as two writes, low byte and then high byte, after
  // 0x2121 has chosen entry 0. A bus write that returns 0 ends the instruction as failed.
  if (!bus_write8(core, 0x2100, 0x0F) || !bus_write8(core, 0x2121, 0) || !bus_write8(core, 0x2122, v) ||
      !bus_write8(core, 0x2122, v >> 3))
    return 0;
  // Retires to the same address, so the core runs this one instruction again and again.
  return fake_retire(core, core->pc);
}

TEST(SnapshotOfARunningGame, ContinuesToTheSameFramesAsTheGameItWasSavedFrom) {
  FreshAudioDouble fresh_audio;
  fake_surfaces_reset();
  // The case is added before the core is created and sits at 00:8000, the power-on key, so the
  // game runs from the start without being placed by hand.
  fake_case(kFakeRomWide, fake_key(1, 1, 1, 0x00, 0x8000), paint_backdrop, 5);
  TestCore core;
  ASSERT_NE(core.get(), nullptr) << core.message();
  TempDir dir;
  const std::string slot = dir.file("snapshot-slot-3.scsnap");
  char msg[256];
  auto run_frames = [&](int n) {
    // The ASSERT inside a lambda leaves the lambda only; the test goes on to its later checks.
    for (int i = 0; i < n; ++i) ASSERT_EQ(sched_run_until_frame_end(core.get(), 0, 0, 50000000), 1) << core_last_error(core.get());
  };
  run_frames(3);
  const std::string digest_at_save = core->sched.frame_digest;
  ASSERT_EQ(snapshot_save(core.get(), slot.c_str(), msg, sizeof msg), 1) << msg;
  run_frames(4);
  const std::string digest = core->sched.frame_digest;
  const auto continued = record(core.get());
  // Without a difference between the two digests, the comparison after the load would pass even if
  // nothing had been restored.
  ASSERT_NE(digest, digest_at_save);

  ASSERT_EQ(snapshot_load(core.get(), slot.c_str(), msg, sizeof msg), 1) << msg;
  EXPECT_EQ(std::string(core->sched.frame_digest), digest_at_save);
  run_frames(4);
  EXPECT_EQ(std::string(core->sched.frame_digest), digest);
  expect_same_bytes(record(core.get()), continued);
}

TEST_F(SnapshotTest, SaveNeverChangesTheLiveRecord) {
  // Both fields are written to the file as zeros. A save that blanked them in the live record
  // rather than in a copy would be caught here.
  core->stop_requested = 1;
  core->audio_ring_samples[5] = -9;
  const auto before = record(core.get());
  save();
  expect_same_bytes(record(core.get()), before);

  // VX3 comes third, so the failure strikes after the game's and VX2's states were captured.
  audio_double().capture_fails[kAudioVx3] = 1;
  EXPECT_EQ(snapshot_save(core.get(), slot.c_str(), msg, sizeof msg), 0);
  expect_same_bytes(record(core.get()), before);
}

TEST_F(SnapshotTest, RoundTripRestoresTheRecordAndAudioByteForByte) {
  const auto saved = record(core.get());
  const auto audio = audio_state();
  const std::string file = save();

  // The reset and the changed blobs move the machine away from the saved state, so what matches
  // afterwards must have come from the file.
  ASSERT_EQ(static_core_reset(core.get(), msg, sizeof msg), 1) << msg;
  change_audio();
  ASSERT_EQ(load(file), 1) << msg;
  EXPECT_STREQ(msg, "");
  expect_same_bytes(record(core.get()), expected_after_load(saved, core.get()));
  EXPECT_EQ(audio_state(), audio);
  EXPECT_EQ(restored_instances(), (std::vector<uint32_t>{kAudioGame, kAudioVx2, kAudioVx3, kAudioPlayer}));

  // Saving the loaded machine again gives the same file.
  EXPECT_EQ(save(), file);
}

TEST_F(SnapshotTest, LoadKeepsTheProcessFieldsAndEmptiesStopAndRing) {
  const auto saved = record(core.get());
  const std::string file = save();

  core_set_event_hook(core.get(), hook_b, &user_b, 0x04);
  core_set_leaderboard_callback(core.get(), query_b, &user_b);
  core->frame_trace_callback = trace_b;
  core->frame_trace_user = &user_b;
  core->stop_requested = 1;
  core->inside_hook = 1;
  // A ring with 100 entries would hold sound from before the load; the load must empty it, not
  // keep it as one of the process's fields.
  core->audio_ring_count = 100;
  core->audio_ring_write = 100;
  ASSERT_EQ(load(file), 1) << msg;

  EXPECT_EQ(core->event_hook, &hook_b);
  EXPECT_EQ(core->event_user, &user_b);
  EXPECT_EQ(core->event_mask, 0x04u);
  EXPECT_EQ(core->leaderboard_query, &query_b);
  EXPECT_EQ(core->leaderboard_user, &user_b);
  EXPECT_EQ(core->frame_trace_callback, &trace_b);
  EXPECT_EQ(core->stop_requested, 0);
  EXPECT_EQ(core->inside_hook, 0);
  EXPECT_EQ(core->audio_ring_count, 0u);
  EXPECT_EQ(core->audio_ring_read, 0u);
  EXPECT_EQ(core->audio_ring_write, 0u);
  expect_same_bytes(record(core.get()), expected_after_load(saved, core.get()));
}

TEST_F(SnapshotTest, EarlierVersionsLoadAsPrefixesOfTheRecord) {
  const auto saved = record(core.get());
  const std::string file = save();
  // The version and the record size must agree. Version 3 lacks only the last 8 of the 525,928
  // bytes, version 2 lacks 952 and version 1 lacks 44,408.
  const struct {
    uint32_t version;
    size_t core_size;
    uint32_t fps60;
  } cases[] = {{1, 0x758F0, 0}, {2, 0x802B0, 0}, {3, 0x80660, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    ASSERT_EQ(load(as_version(file, c.version, c.core_size)), 1) << msg;

    auto expected = expected_after_load(saved, core.get());
    // Whatever lies past the old record's end is expected as zero. The 60-fps fields are set after
    // this, because version 3 turns both on while the earlier versions leave them off.
    std::memset(expected.data() + c.core_size, 0, expected.size() - c.core_size);
    auto* e = reinterpret_cast<StaticCore*>(expected.data());
    e->fps60_active = e->fps60_requested = c.fps60;
    expect_same_bytes(record(core.get()), expected);
  }
}

TEST_F(SnapshotTest, DamagedFilesAreRefusedAndChangeNothing) {
  const std::string good = save();
  // The rows with two faults pin the order of the checks. A file of 39 bytes is invalid, while one
  // of 40 has a whole header and is truncated. A version-1 header on a version-4 file asks for
  // 1,195,248 bytes and finds 44,408 more, so it is corrupt. The reverse, a version-4 header on
  // the shorter file, is truncated.
  const struct {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* text;
  } cases[] = {
      {"one byte appended", [](std::string& f) { f.push_back('\0'); }, kCorrupt},
      {"one byte cut", [](std::string& f) { f.pop_back(); }, kTruncated},
      {"header only", [](std::string& f) { f.resize(40); }, kTruncated},
      {"short header", [](std::string& f) { f.resize(39); }, kInvalid},
      {"empty", [](std::string& f) { f.clear(); }, kInvalid},
      {"bit flipped in the record", [](std::string& f) { f[40 + 0x1234] ^= 0x10; }, kCorrupt},
      {"bit flipped in the audio", [](std::string& f) { f[kVx3At + 5000] ^= 0x01; }, kCorrupt},
      {"checksum changed", [](std::string& f) { f[24] ^= 0x01; }, kCorrupt},
      {"wrong magic", [](std::string& f) { f[6] = '8'; }, kInvalid},
      {"version 0", [](std::string& f) { put<uint32_t>(f, 8, 0); }, kInvalid},
      {"version 5", [](std::string& f) { put<uint32_t>(f, 8, 5); }, kInvalid},
      {"version 4 with the version-3 size", [](std::string& f) { put<uint32_t>(f, 12, 525920); }, kInvalid},
      {"audio size of another build", [](std::string& f) { put<uint32_t>(f, 16, kAudioSize + 2); }, kInvalid},
      // The length is told before the checksums, and the header before the length.
      {"cut in the record", [](std::string& f) { f.resize(40 + 1000); }, kTruncated},
      {"cut in the audio", [](std::string& f) { f.resize(kTraceAt); }, kTruncated},
      {"cut, checksum changed", [](std::string& f) { f.pop_back(); f[24] ^= 0x01; }, kTruncated},
      {"appended, checksum changed", [](std::string& f) { f.push_back('\0'); f[32] ^= 0x01; }, kCorrupt},
      {"a megabyte appended", [](std::string& f) { f.append(1 << 20, '\0'); }, kCorrupt},
      {"wrong magic, cut", [](std::string& f) { f[6] = '8'; f.resize(100); }, kInvalid},
      {"version 1, cut", [](std::string& f) { f = as_version(f, 1, 0x758F0); f.pop_back(); }, kTruncated},
      {"version 3, appended", [](std::string& f) { f = as_version(f, 3, 0x80660); f.push_back('\0'); }, kCorrupt},
      {"a version-1 header on a version-4 file", [](std::string& f) { put<uint32_t>(f, 8, 1); put<uint32_t>(f, 12, 0x758F0); }, kCorrupt},
      {"a version-4 file cut to the version-1 length",
       [](std::string& f) { f = as_version(f, 1, 0x758F0); put<uint32_t>(f, 8, 4); put<uint32_t>(f, 12, sizeof(StaticCore)); },
       kTruncated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each row, so damage does not add up.
    std::string file = good;
    c.damage(file);
    expect_refused(file, c.text);
  }
}

TEST_F(SnapshotTest, EverySectionIsCheckedBeforeAnyIsRestored) {
  const std::string good = save();
  // Damage with valid checksums: what only the sections' own checks can see.
  const struct {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* text;
  } cases[] = {
      {"game snapshot of version 4", [](std::string& f) { put<uint32_t>(f, kAudioAt + 8, 4); }, kOtherBuild},
      {"VX3 instance magic", [](std::string& f) { f[kVx3At + 2080 + 7] = '9'; }, kOtherBuild},
      {"trace player SmpState size",
       [](std::string& f) { put<uint32_t>(f, kTraceAt + 2072 + 12, 3209); }, kOtherBuild},
      {"VX2 values beyond 1,024", [](std::string& f) { put<uint32_t>(f, kVx2At + 16, 1026); }, kInvalid},
      {"VX2 next tick before the engine time", [](std::string& f) { put<uint64_t>(f, kVx2At, 5); }, kInvalid},
      {"VX3 odd read position",
       [](std::string& f) { put<uint32_t>(f, kVx3At + 16, 4); put<uint32_t>(f, kVx3At + 20, 3); }, kInvalid},
      {"trace player read beyond its values", [](std::string& f) { put<uint32_t>(f, kTraceAt + 12, 2); }, kInvalid},
      {"trace player active 2", [](std::string& f) { put<uint32_t>(f, kTraceAt + 16, 2); }, kInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = good;
    c.damage(file);
    // Without this each row would stop at the checksum and never reach the section's own check.
    fix_checksums(file);
    expect_refused(file, c.text);
  }
}

// Values that no running game holds, in a file with valid checksums: the master clock moved
// ahead (the game's audio would catch up for minutes), positions off the line timing, interrupt
// state that no frame run leaves (service under way, which stalls the frame loop at the next
// NMI), the audio more than a frame behind or ahead of the core, a failure without its text,
// the edition's staged records and music sources out of range, and sections whose instances (or
// engines' times) no run leaves so. Each gives the corrupt text before anything is restored.
TEST_F(SnapshotTest, ValuesNoRunningGameHoldsAreRefused) {
  const std::string good = save();
  const size_t sched = 40 + offsetof(StaticCore, sched);
  const size_t menu = 40 + offsetof(StaticCore, edition_menu);
  // Taken from the live core, which the refused loads leave alone, so the rows can reckon from one
  // fixed clock.
  const uint64_t clock = core->sched.master_clock;
  auto at = [](size_t base, size_t field) { return base + field; };
  auto flag = [&](std::string& f, size_t field, uint8_t value = 1) { f[at(sched, field)] = char(value); };
  // The scheduler of the file placed at line v, position h (the game's audio a frame behind).
  auto place = [&](std::string& f, uint64_t frames, uint16_t v, uint16_t h) {
    // A scratch record on the heap, since it is over half a megabyte. The live core's scheduler is
    // not touched, but place_scheduler also sets the clock in the audio double. That happens
    // before expect_refused takes its copies.
    auto placed = std::make_unique<StaticCore>();
    place_scheduler(placed.get(), frames, v, h);
    std::memcpy(&f[sched], &placed->sched, sizeof placed->sched);
    // 357,368 clocks is one whole frame of 262 lines of 1,364 clocks, the furthest the audio may
    // lag. Adding a frame also leaves the clock's phase as it was, since 357,368 divides by 8.
    put<uint64_t>(f, kAudioAt + 40, placed->sched.master_clock - 357368);
  };
  // A failure record as core_fail leaves it, with the failed flag.
  auto fail = [&](std::string& f) {
    f[40 + offsetof(StaticCore, failed)] = 1;
    f[40 + offsetof(StaticCore, failure) + offsetof(CoreFailureRecord, present)] = 1;
  };
  const struct {
    const char* name;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"master clock 10^12 ahead", [&](std::string& f) {
         // 10^12 divides by 8 too, so the phase still fits; the clock no longer agrees with the
         // frame, line and position, or with the audio.
         put<uint64_t>(f, at(sched, offsetof(SchedulerBlock, master_clock)), clock + 1000000000000ull);
       }},
      {"master clock one frame ahead, phase kept",
       [&](std::string& f) { put<uint64_t>(f, at(sched, offsetof(SchedulerBlock, master_clock)), clock + 357368); }},
      {"phase off the clock", [&](std::string& f) { f[at(sched, offsetof(SchedulerBlock, phase))] ^= 1; }},
      {"line 262", [&](std::string& f) { put<uint16_t>(f, at(sched, offsetof(SchedulerBlock, v)), 262); }},
      {"position past the line",
       [&](std::string& f) { put<uint16_t>(f, at(sched, offsetof(SchedulerBlock, h)), 1365); }},
      {"line length 0", [&](std::string& f) { put<uint16_t>(f, at(sched, offsetof(SchedulerBlock, line_length)), 0); }},
      {"parity 2", [&](std::string& f) { f[at(sched, offsetof(SchedulerBlock, parity))] = 2; }},
      {"frame counter one ahead",
       [&](std::string& f) { put<uint64_t>(f, at(sched, offsetof(SchedulerBlock, frame_counter)), 1002); }},
      {"refresh position 600",
       [&](std::string& f) { put<uint16_t>(f, at(sched, offsetof(SchedulerBlock, refresh_position)), 600); }},
      {"joypad read 5,000 clocks",
       [&](std::string& f) { put<uint32_t>(f, at(sched, offsetof(SchedulerBlock, autojoy_clocks_left)), 5000); }},
      {"active without the set-up", [&](std::string& f) { f[at(sched, offsetof(SchedulerBlock, setup_done))] = 0; }},
      {"inside interrupt service", [&](std::string& f) { flag(f, offsetof(SchedulerBlock, in_service)); }},
      {"an NMI pending inside interrupt service", [&](std::string& f) {
         place(f, 1000, 230, 100);
         flag(f, offsetof(SchedulerBlock, nmi_pending));
         flag(f, offsetof(SchedulerBlock, nmi_this_frame));
         flag(f, offsetof(SchedulerBlock, in_service));
       }},
      {"IRQ pending byte 2", [&](std::string& f) { flag(f, offsetof(SchedulerBlock, irq_pending), 2); }},
      {"NMI marked raised before line 225", [&](std::string& f) { flag(f, offsetof(SchedulerBlock, nmi_this_frame)); }},
      {"NMI pending at line 230, not raised in this frame", [&](std::string& f) {
         place(f, 1000, 230, 100);
         flag(f, offsetof(SchedulerBlock, nmi_pending));
       }},
      {"IRQ pending before the set-up", [&](std::string& f) {
         // A scheduler of zeros is accepted when the audio clock is 0 as well, so the pending IRQ
         // alone makes this row fail.
         std::memset(&f[sched], 0, sizeof(SchedulerBlock));
         put<uint64_t>(f, kAudioAt + 40, 0);
         flag(f, offsetof(SchedulerBlock, irq_pending));
       }},
      {"failed without a text", [&](std::string& f) {
         fail(f);
         f[40 + offsetof(StaticCore, last_error)] = 0;
       }},
      {"failed without its failure record", [&](std::string& f) { f[40 + offsetof(StaticCore, failed)] = 1; }},
      {"failed flag 2", [&](std::string& f) {
         // The failure record is completed first, so the flag's value 2 is the only fault.
         fail(f);
         f[40 + offsetof(StaticCore, failed)] = 2;
       }},
      {"game audio two frames behind", [&](std::string& f) { put<uint64_t>(f, kAudioAt + 40, clock - 2 * 357368); }},
      {"game audio ahead of the core", [&](std::string& f) { put<uint64_t>(f, kAudioAt + 40, clock + 1); }},
      {"staged car 4", [&](std::string& f) { f[menu + offsetof(EditionMenuState, career) + 24] = 4; }},
      {"staged byte 25", [&](std::string& f) { f[menu + offsetof(EditionMenuState, time_trial) + 25] = 1; }},
      {"cycle position 11", [&](std::string& f) { f[menu + offsetof(EditionMenuState, cycle_position)] = 11; }},
      {"lane position 12", [&](std::string& f) {
         // The fill left this flag pseudo-random, so it is set for the row to test the lane
         // position under a known state.
         f[menu + offsetof(EditionMenuState, playlists_initialised)] = 1;
         f[menu + offsetof(EditionMenuState, lane_positions) + 1] = 12;
       }},
      {"playlist entry twice", [&](std::string& f) {
         f[menu + offsetof(EditionMenuState, playlists_initialised)] = 1;
         const size_t lane2 = menu + offsetof(EditionMenuState, playlists) + 2 * 11;
         f[lane2 + 3] = f[lane2];
       }},
      {"menu music source 3", [&](std::string& f) { f[menu + offsetof(EditionMenuState, menu_music_source)] = 3; }},
      {"game music source 0xFF",
       [&](std::string& f) { f[menu + offsetof(EditionMenuState, game_music_source)] = char(0xFF); }},
      {"game instance values", [&](std::string&) { audio_double().values_refused[kAudioGame] = 1; }},
      {"VX3 instance values", [&](std::string&) { audio_double().values_refused[kAudioVx3] = 1; }},
      {"trace player instance values", [&](std::string&) { audio_double().values_refused[kAudioPlayer] = 1; }},
      {"VX2 engine a frame ahead of its instance", [&](std::string& f) {
         // One clock more than the 357,368 that the accepted rows allow. Both header times move
         // together, so the next tick does not come before the engine's time.
         put<uint64_t>(f, kVx2At, 357369);
         put<uint64_t>(f, kVx2At + 8, 357369);
       }},
      {"trace player behind its instance", [&](std::string& f) { put<uint64_t>(f, kTraceAt + 2072 + 40, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Some rows leave the file as it is and make an instance of the double refuse its values
    // instead.
    std::string file = good;
    c.damage(file);
    fix_checksums(file);
    expect_refused(file, kCorrupt);
    // Clears those refusals, or each later row would fail for the earlier row's reason and still
    // give the expected text.
    for (int& refused : audio_double().values_refused) refused = 0;
  }
  // A record that resumes where no surface of this build has a case was made by another build.
  for (const ContextKey resume : {kResumeKey + 1, fake_key(1, 1, 1, 0x20, 0x8123)}) {
    SCOPED_TRACE(resume);
    std::string file = good;
    put<uint16_t>(file, 40 + offsetof(StaticCore, pc), uint16_t(resume));
    file[40 + offsetof(StaticCore, pb)] = char(resume >> 16);
    fix_checksums(file);
    expect_refused(file, kInvalid);
  }
  // What a run may leave: the audio a whole frame behind, an engine a frame ahead of its
  // instance, a core that failed at a frame end before counting it or inside interrupt service
  // or at a key no surface has, a core before its set-up, an NMI carried past line 0 by a long
  // DMA, a late NMI raised at the instruction that ended the frame, an IRQ pending.
  const struct {
    const char* name;
    std::function<void(std::string&)> change;
  } accepted[] = {
      {"game audio a frame behind", [&](std::string& f) { put<uint64_t>(f, kAudioAt + 40, clock - 357368); }},
      {"VX3 engine a frame ahead", [&](std::string& f) {
         put<uint64_t>(f, kVx3At, 357368);
         put<uint64_t>(f, kVx3At + 8, 357368);
       }},
      {"failed at the frame end", [&](std::string& f) {
         // place counts the frame on reaching this line, giving 1,001, so the counter is put back
         // to 1,000. The mismatch is accepted only because the core is marked as failed.
         place(f, 1000, kFrameEndLine, 0);
         put<uint64_t>(f, at(sched, offsetof(SchedulerBlock, frame_counter)), 1000);
         fail(f);
       }},
      {"failed inside interrupt service", [&](std::string& f) {
         // The same two interrupt flags in a core that has not failed would be refused, as in the
         // earlier rows.
         fail(f);
         flag(f, offsetof(SchedulerBlock, in_service));
         flag(f, offsetof(SchedulerBlock, nmi_pending));
       }},
      {"failed at a key no surface has", [&](std::string& f) {
         // A failed core will not go on running, so its resume key is not held against it.
         fail(f);
         put<uint16_t>(f, 40 + offsetof(StaticCore, pc), uint16_t(kResumeKey + 1));
       }},
      {"before the set-up", [&](std::string& f) {
         std::memset(&f[sched], 0, sizeof(SchedulerBlock));
         put<uint64_t>(f, kAudioAt + 40, 0);
       }},
      {"NMI pending at line 100", [&](std::string& f) { flag(f, offsetof(SchedulerBlock, nmi_pending)); }},
      {"late NMI pending at line 240", [&](std::string& f) {
         place(f, 1000, kFrameEndLine, 30);
         flag(f, offsetof(SchedulerBlock, nmi_pending));
         flag(f, offsetof(SchedulerBlock, nmi_this_frame));
       }},
      {"IRQ pending", [&](std::string& f) {
         flag(f, offsetof(SchedulerBlock, irq_pending));
         flag(f, offsetof(SchedulerBlock, irq_condition));
       }},
  };
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.name);
    std::string file = good;
    c.change(file);
    fix_checksums(file);
    EXPECT_EQ(load(file), 1) << msg;
  }
}

// A save and a load in the same build over keys of every surface and the mirrors: a game
// standing where the step runs a case saves and loads back byte for byte; one standing where the
// step has none (a build without the image at its power-on key, a mirror, a later-interrupt key,
// an epoch-3 key outside epoch 3) is not saved, the slot keeps its file, and the text says why.
TEST_F(SnapshotTest, EveryKeyTheBuildSavesItLoads) {
  fake_case(kFakeRomWide, fake_key(0, 0, 0, 0x00, 0xEC0D), fake_nop1);  // no cycle entry
  fake_case(kFakeReentry, fake_key(0, 0, 0, 0x01, 0xA7FF), fake_nop1, 3);
  fake_case(kFakeLater, fake_key(0, 0, 0, 0x00, 0xEC1A), fake_nop1, 3);
  fake_case(kFakeWram, fake_key(0, 1, 0, 0x7E, 0x2100), fake_nop1);
  fake_case(kFakeEpoch3, fake_key(0, 0, 0, 0x7E, 0x2A00), fake_nop2, 2);
  const struct {
    const char* name;
    ContextKey key;
    uint8_t epoch_state;
    int saved;
  } rows[] = {
      {"ROM-wide key", kResumeKey, 0, 1},
      {"ROM-wide key without a cycle entry", fake_key(0, 0, 0, 0x00, 0xEC0D), 0, 1},
      {"re-entry key", fake_key(0, 0, 0, 0x01, 0xA7FF), 0, 1},
      {"executable-WRAM key", fake_key(0, 1, 0, 0x7E, 0x2100), 0, 1},
      {"executable-WRAM key in epoch 3", fake_key(0, 1, 0, 0x7E, 0x2100), 1, 1},
      {"epoch-3 key in epoch 3", fake_key(0, 0, 0, 0x7E, 0x2A00), 1, 1},
      {"epoch-3 key outside epoch 3", fake_key(0, 0, 0, 0x7E, 0x2A00), 0, 0},
      {"the power-on key with no case", fake_key(1, 1, 1, 0x00, 0x8000), 0, 0},
      {"later-interrupt key", fake_key(0, 0, 0, 0x00, 0xEC1A), 0, 0},
      {"the low work-RAM mirror of bank 00", fake_key(0, 1, 0, 0x00, 0x0100), 0, 0},
      {"the ROM mirror of bank 80", fake_key(1, 1, 1, 0x80, 0x8123), 0, 0},
      {"bank 7F", fake_key(0, 1, 0, 0x7F, 0x2100), 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fill_running_state(core.get(), 1);
    ASSERT_TRUE(write_file(slot, "the slot's old file"));
    // Unpacks the key into the registers the step reads: bit 27 into `e`, bits 25 and 26 into bits
    // 4 and 5 of `p`, then bank and address. The other bits of `p` become 0.
    core->e = row.key >> 27 & 1;
    core->p = uint8_t((row.key >> 21) & 0x30);
    core->pb = uint8_t(row.key >> 16);
    core->pc = uint16_t(row.key);
    core->sched.wram_epoch_state = row.epoch_state;
    const auto saved = record(core.get());
    // The save must agree with the step: if the two used different rules, a game could be saved
    // that the same build then cannot resume.
    EXPECT_EQ(cpu_step_serves(core.get()), row.saved);
    EXPECT_EQ(snapshot_save(core.get(), slot.c_str(), msg, sizeof msg), row.saved) << msg;
    EXPECT_FALSE(fs::exists(slot + ".writing"));
    if (!row.saved) {
      char text[160];
      // The text names the bank and address in hex, for instance 00:EC1A for the later-interrupt
      // key.
      std::snprintf(text, sizeof text,
                    "This build cannot resume the game where it stands (%02X:%04X), so no snapshot was written.",
                    unsigned(row.key >> 16 & 0xFF), unsigned(row.key & 0xFFFF));
      EXPECT_STREQ(msg, text);
      EXPECT_EQ(read_file(slot), "the slot's old file");
      continue;
    }
    const std::string file = read_file(slot);
    // Moves the core away from the saved key, so the comparison below rests on what the load
    // brings back.
    ASSERT_EQ(static_core_reset(core.get(), msg, sizeof msg), 1) << msg;
    EXPECT_EQ(load(file), 1) << msg;
    expect_same_bytes(record(core.get()), expected_after_load(saved, core.get()));
  }
}

// The retired and legacy bytes of the record and the sections hold one value in every running
// game. Any other value is refused at load as corrupt, changing nothing, and a game holding one
// is never saved.
TEST_F(SnapshotTest, RetiredAndLegacyBytesAreRefused) {
  const std::string good = save();
  auto at = [](size_t field) { return 40 + field; };
  const size_t sched = offsetof(StaticCore, sched);
  const struct {
    const char* name;
    size_t offset;  // in the file
    uint32_t value;
    uint32_t size;
    const char* text;
  } rows[] = {
      {"retired route v12", at(offsetof(StaticCore, retired_route_v12)), 1, 1, kCorrupt},
      {"retired route v13", at(offsetof(StaticCore, retired_route_v13)), 1, 1, kCorrupt},
      {"retired route v14", at(offsetof(StaticCore, retired_route_v14)), 1, 1, kCorrupt},
      {"a retired route book", at(offsetof(StaticCore, retired_route_books) + 19), 0x40, 1, kCorrupt},
      {"a v12 book", at(offsetof(StaticCore, retired_v12_books) + 1), 1, 1, kCorrupt},
      {"a v14 book", at(offsetof(StaticCore, retired_v14_books) + 21), 1, 1, kCorrupt},
      {"DMA timing capture", at(offsetof(StaticCore, dma_timing_capture)), 1, 1, kCorrupt},
      {"timed read queue on", at(offsetof(StaticCore, read_queue_enabled)), 1, 1, kCorrupt},
      {"timed reads pending", at(offsetof(StaticCore, read_queue_pending)), 2, 1, kCorrupt},
      {"a queued read", at(offsetof(StaticCore, read_queue_address) + 6), 0x4218, 2, kCorrupt},
      {"the frame trace on", at(offsetof(StaticCore, trace_enabled)), 1, 1, kCorrupt},
      {"coverage on", at(offsetof(StaticCore, coverage)), 1, 1, kCorrupt},
      {"a third latched joypad word", at(offsetof(StaticCore, joypad_latched_34)), 0x8000, 2, kCorrupt},
      {"legacy APU byte B0", at(offsetof(StaticCore, legacy_apu_b0)), 0, 1, kCorrupt},
      {"legacy APU byte 01", at(offsetof(StaticCore, legacy_apu_01)), 0, 1, kCorrupt},
      {"legacy APU word", at(offsetof(StaticCore, legacy_apu_word)), 0, 4, kCorrupt},
      {"a port-0 word write under way", at(offsetof(StaticCore, apu_word_write)), 1, 1, kCorrupt},
      {"a held port-0 byte", at(offsetof(StaticCore, apu_port0_held)), 1, 1, kCorrupt},
      {"IPL model state 3", at(offsetof(StaticCore, ipl_state)), 3, 1, kCorrupt},
      {"work-RAM epoch 2", at(sched + offsetof(SchedulerBlock, wram_epoch_state)), kWramEpoch3Required, 1, kCorrupt},
      {"work-RAM epoch 9", at(sched + offsetof(SchedulerBlock, wram_epoch_state)), 9, 1, kCorrupt},
      {"VX2 header's reserved word", kVx2At + offsetof(EngineStateHeader, zero), 1, 4, kInvalid},
      {"a VX3 value past the count", kVx3At + offsetof(EngineStateHeader, values) + 2 * 1023, 7, 2, kInvalid},
      {"trace player header's reserved word", kTraceAt + offsetof(TracePlayerStateHeader, zero), 1, 4, kInvalid},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string file = good;
    // Copies the low `size` bytes of the value, which relies on a little-endian host: 0x4218 with
    // size 2 puts 18 and then 42 in the file.
    std::memcpy(&file[row.offset], &row.value, row.size);
    fix_checksums(file);
    expect_refused(file, row.text);
    // Offsets in the audio block have no counterpart in the record; those bytes come from the
    // engines and instances when the save captures them.
    if (row.offset >= kAudioAt) continue;
    // The same byte in the live game: nothing is written.
    std::string live(bytes(core.get()) + row.offset - 40, bytes(core.get()) + row.offset - 40 + row.size);
    std::memcpy(bytes(core.get()) + row.offset - 40, &row.value, row.size);
    // expect_refused left the damaged file in the slot. It is removed so that finding no file
    // afterwards shows that the save wrote none.
    fs::remove(slot);
    EXPECT_EQ(snapshot_save(core.get(), slot.c_str(), msg, sizeof msg), 0);
    EXPECT_STREQ(msg, "The game holds values that this build refuses to load, so no snapshot was written.");
    EXPECT_FALSE(fs::exists(slot));
    // Puts the old byte back, or the next row's save would be refused because of this one.
    std::memcpy(bytes(core.get()) + row.offset - 40, live.data(), row.size);
  }
  // Shows that the refusals came from the edited bytes and not from a state left behind by the
  // rows.
  EXPECT_EQ(load(good), 1) << msg;
}

TEST_F(SnapshotTest, ASectionItsInstanceRefusesLeavesTheEarlierSectionsAsTheyWere) {
  const std::string file = save();
  change_audio();
  const auto before = record(core.get());
  const auto audio = audio_state();
  // This refusal comes at the restore itself, after the checks of all sections have passed, so two
  // sections are already in place when it strikes. The instance's own text is handed on to the
  // caller.
  audio_double().restore_refusal[kAudioVx3] = "Static audio snapshot size is invalid.";
  EXPECT_EQ(load(file), 0);
  EXPECT_STREQ(msg, "Static audio snapshot size is invalid.");
  expect_same_bytes(record(core.get()), before);
  EXPECT_EQ(audio_state(), audio);
  // Game and VX2 restored from the file, VX3 refused, then game and VX2 put back.
  EXPECT_EQ(restored_instances(), (std::vector<uint32_t>{kAudioGame, kAudioVx2, kAudioVx3, kAudioGame, kAudioVx2}));
}

TEST_F(SnapshotTest, LoadedTextsAreTerminatedAndBoundsClamped) {
  std::string file = save();
  // Failure location and reason, last error text, frame digest, first traced digest.
  const std::pair<size_t, size_t> texts[] = {
      {0x730D0 + 16, 16}, {0x730D0 + 32, 192}, {0x731B0, 256}, {0x60F0C, 65}, {0x60F78, 65}};
  // Fills each buffer to its last byte, leaving no terminator. A digest buffer has 65 bytes, so 64
  // characters stay and the last byte becomes 0.
  for (const auto& t : texts) std::memset(&file[40 + t.first], 'A', t.second);
  std::vector<size_t> sprite_counts;
  for (size_t slot = 0; slot < 5; ++slot) {
    const size_t at = slot < 4 ? kSpriteListCacheOffset + slot * sizeof(SpriteListSlot) : kLiveSpriteListOffset;
    // Offset 5,120 is the record count and the other two are the view counts. All three are
    // clamped to the same limit.
    for (size_t field : {size_t{5120}, size_t{5124}, size_t{5126}}) {
      sprite_counts.push_back(at + field);
      put<uint16_t>(file, 40 + at + field, 0xFFFF);
    }
  }
  file[40 + 0x4057F] = char(200);  // DMA recent units
  file[40 + kTimeTrialResultAt + 11] = char(200);  // lap count
  // 9 is just over the limit, as the 8 laps of the running state load unchanged.
  file[40 + kTimeTrialResultAt + 12] = 9;          // laps done
  file[40 + 0x730C8] = 1;                           // stop requested
  file[40 + 0x730C9] = 1;                           // inside the hook
  put<uint32_t>(file, 40 + 0x60A48, 4097);          // ring count
  // The clamps act after the checksums have passed, so the sums are mended once all edits are in.
  fix_checksums(file);
  ASSERT_EQ(load(file), 1) << msg;

  for (const auto& t : texts) {
    EXPECT_EQ(bytes(core.get())[t.first + t.second - 1], 0) << std::hex << t.first;
    EXPECT_EQ(bytes(core.get())[t.first + t.second - 2], 'A') << std::hex << t.first;
  }
  for (size_t at : sprite_counts) {
    uint16_t count;
    std::memcpy(&count, bytes(core.get()) + at, 2);
    EXPECT_EQ(count, kSpriteListRecords) << std::hex << at;
  }
  EXPECT_EQ(core->dma_recent_count, 16);
  EXPECT_EQ(bytes(core.get())[kTimeTrialResultAt + 11], kTimeTrialMaxLaps);
  EXPECT_EQ(bytes(core.get())[kTimeTrialResultAt + 12], kTimeTrialMaxLaps);
  EXPECT_EQ(core->stop_requested, 0);
  EXPECT_EQ(core->inside_hook, 0);
  EXPECT_EQ(core->audio_ring_count, 0u);
}

TEST_F(SnapshotTest, RunningGameIsRequired) {
  const std::string file = save();
  const char* kSave = "A running Full Static game is required to save a snapshot.";
  const char* kLoad = "A running Full Static game is required to load a snapshot.";
  EXPECT_EQ(snapshot_save(nullptr, slot.c_str(), msg, sizeof msg), 0);
  EXPECT_STREQ(msg, kSave);
  EXPECT_EQ(snapshot_load(nullptr, slot.c_str(), msg, sizeof msg), 0);
  EXPECT_STREQ(msg, kLoad);
  EXPECT_EQ(snapshot_save(core.get(), "", msg, sizeof msg), 0);
  EXPECT_STREQ(msg, kSave);
  EXPECT_EQ(snapshot_load(core.get(), nullptr, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, kLoad);

  core->audio_acquired = 0;
  // With audio_acquired at 0 the core is not a running game, though its record is whole and the
  // slot holds a good file. The refusal must leave the record as it is.
  const auto before = record(core.get());
  EXPECT_EQ(snapshot_save(core.get(), dir.file("other.scsnap").c_str(), msg, sizeof msg), 0);
  EXPECT_STREQ(msg, kSave);
  EXPECT_FALSE(fs::exists(dir.path() / "other.scsnap"));
  EXPECT_EQ(snapshot_load(core.get(), slot.c_str(), msg, sizeof msg), 0);
  EXPECT_STREQ(msg, kLoad);
  expect_same_bytes(record(core.get()), before);

  core->audio_acquired = 1;
  EXPECT_EQ(snapshot_load(core.get(), dir.file("missing.scsnap").c_str(), msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Unable to open the snapshot file.");
  EXPECT_EQ(snapshot_load(core.get(), slot.c_str(), nullptr, 0), 1);  // no buffer: nothing written
}

TEST_F(SnapshotTest, FailedCaptureWritesNothing) {
  for (uint32_t instance : {kAudioGame, kAudioVx2, kAudioVx3, kAudioPlayer}) {
    SCOPED_TRACE(instance);
    // Clears the failure set for the previous instance, so one instance fails at a time.
    audio_double_reset();
    audio_double().capture_fails[instance] = 1;
    EXPECT_EQ(snapshot_save(core.get(), slot.c_str(), msg, sizeof msg), 0);
    EXPECT_STREQ(msg, "Unable to capture the Full Static audio state.");
    // An empty folder means that the capture comes before the temporary file is opened, so there
    // is nothing to clean up.
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

TEST_F(SnapshotTest, FailedWriteOrReplaceKeepsTheOldSlot) {
  ASSERT_TRUE(write_file(slot, "old slot"));
  // A directory already holding the temporary's name blocks its creation on any account, with no
  // need for file permissions.
  ASSERT_TRUE(fs::create_directory(slot + ".writing"));  // the temporary file cannot be created
  EXPECT_EQ(snapshot_save(core.get(), slot.c_str(), msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Unable to write the snapshot file.");
  EXPECT_EQ(read_file(slot), "old slot");

  fs::remove(slot + ".writing");
  const std::string blocked = dir.file("snapshot-slot-2.scsnap");
  ASSERT_TRUE(fs::create_directory(blocked));  // the move over it fails
  // A file inside makes the target directory non-empty, so it cannot be replaced by the move, and
  // its content shows that nothing was lost.
  ASSERT_TRUE(write_file(blocked + "/kept", "inside"));
  EXPECT_EQ(snapshot_save(core.get(), blocked.c_str(), msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Unable to replace the snapshot file.");
  EXPECT_EQ(read_file(blocked + "/kept"), "inside");
  EXPECT_FALSE(fs::exists(blocked + ".writing"));
  EXPECT_EQ(read_file(slot), "old slot");
}

}  // namespace

// Every file operation of a save failed in turn: the save says so, the slot keeps the old file
// byte for byte, no temporary is left beside it, and the next save succeeds.
TEST_F(SnapshotTest, EveryFailurePointOfASaveKeepsTheOldFile) {
  const std::string old_file = save();
  // Flips all 16 bits, so the new file surely differs from the old one, and a slot that was half
  // replaced or fully replaced can be told from one left alone.
  core->a ^= 0xFFFF;
  std::string new_file;
  // Runs one save that works and lists the file operations it passes; each is then made to fail in
  // its turn. A change in the number of operations in a save must be matched in the count below.
  const std::vector<FaultPoint> points = fault_points_of([&] { new_file = save(); });
  ASSERT_TRUE(new_file != old_file);
  // Open, three writes, the flushes of the commit and the close, the commit, the replace.
  ASSERT_EQ(points.size(), 8u);
  for (const FaultPoint& fault : points) {
    SCOPED_TRACE(fault_label(fault));
    // The save at the end of the previous round left the new file in the slot, so the old one is
    // written again.
    ASSERT_TRUE(write_file(slot, old_file));
    with_fault(fault, [&] { EXPECT_EQ(snapshot_save(core.get(), slot.c_str(), msg, sizeof msg), 0); });
    EXPECT_STREQ(msg, fault.point == kFileFaultReplace ? "Unable to replace the snapshot file."
                                                       : "Unable to write the snapshot file.");
    // Compares inside EXPECT_TRUE, since EXPECT_EQ would print both files, over a megabyte each,
    // on a mismatch.
    EXPECT_TRUE(read_file(slot) == old_file);
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"snapshot-slot-1.scsnap"});
    // A working save straight after the fault shows that neither the failed one nor its leftovers
    // block the next.
    EXPECT_TRUE(save() == new_file);
  }
}
