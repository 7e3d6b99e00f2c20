// The menu sound cues: the requests of a menu move, an accept and a finish-line cue, and the
// state machine that plays them on voice 7 of the game instance's overlay S-DSP, a step a frame.
// Without the cue samples nothing plays.
#include "edition/menu_cues.h"

#include "audio/apu_bridge.h"
#include "audio/smp_aot.h"
#include "core/failure.h"
#include "edition/music_data.h"
#include "menu_cue_internal.h"

namespace {

// Cue states.
enum : uint8_t {
  // The order carries meaning: cues_requestable lets a move or an accept in at any state below
  // kFinishStart, so the idle and move states must stay below the finish and accept ones.
  // Snapshots can carry these numbers, and the tests use them directly.
  kIdle = 0,
  kMoveStart = 1,
  kMoveKeyOff = 2,
  kMoveClear = 3,
  kMoveEnd = 4,
  kFinishStart = 5,
  kFinishWait = 6,
  kAccept = 7,
  kAcceptEnd = 8,
};

// Voice-7 registers of the overlay S-DSP.
constexpr uint8_t kVolL = 0x70, kVolR = 0x71, kPitchL = 0x72, kPitchH = 0x73, kSource = 0x74, kAdsr1 = 0x75,
                  kAdsr2 = 0x76, kGain = 0x77, kKeyOn = 0x4C, kKeyOff = 0x5C, kEcho = 0x4D;
// Bit 7 stands for voice 7 in the key-on and key-off masks and in the ENDX byte alike.
constexpr uint8_t kVoice7 = 0x80;

// Directory entries are four bytes, so source 0x12 lies 0x48 bytes into the directory at 0x8A00:
// 0x8A48. Moving the entry means changing the source in kFinishVoice too.
constexpr uint32_t kFinishAt = 0xC760, kFinishEntryAt = 0x8A48;
constexpr uint16_t kFinishLoop = 0xC760;

// These times are master clocks, counted from the step that started the cue. A step runs once a
// frame of about 357,366 clocks, so each takes effect at the first frame at or after it: 720,828
// is just over two frames, and the key-off falls on the third.
constexpr uint64_t kMoveKeyOffAfter = 720828;
constexpr uint64_t kMoveEndAfter = 1156164;
constexpr uint64_t kFinishCheckAfter = 21477;
constexpr uint64_t kFinishGuard = 21477270;
constexpr uint64_t kAcceptLength = 13579908;

struct Voice {
  uint8_t left, right;
  uint16_t pitch;
  uint8_t source, adsr1, adsr2, gain;
};
constexpr Voice kMoveVoice = {0x3C, 0x3C, 0x17BB, 0x10, 0xFE, 0xF5, 0x70};
constexpr Voice kFinishVoice = {0x7F, 0x7F, 0x0400, 0x12, 0xFF, 0xE0, 0xB8};

struct Note {
  uint32_t offset;
  uint16_t pitch;
  uint8_t left, right;
};
// Also the value of accept_note once the last note has been played.
constexpr uint8_t kNotes = 16;
// Four rising pitches, repeated at falling volumes. Offsets count from the cue's first step and
// must ascend, because accept_cue_step stops at the first note that is not yet due.
constexpr Note kAcceptNotes[kNotes] = {
    {0, 0x1000, 20, 19},        {714732, 0x1424, 34, 33},   {1429464, 0x17F4, 34, 33},
    {2501564, 0x2000, 34, 33},  {3573660, 0x1000, 19, 18},  {4288392, 0x1424, 19, 18},
    {5003124, 0x17F4, 19, 18},  {5717856, 0x2000, 19, 18},  {6789956, 0x1000, 9, 8},
    {7504688, 0x1424, 9, 8},    {8219420, 0x17F4, 9, 8},    {8934152, 0x2000, 9, 8},
    {10363616, 0x1000, 4, 3},   {11078348, 0x1424, 4, 3},   {11793080, 0x17F4, 4, 3},
    {12507812, 0x2000, 4, 3},
};

const CueSampleData* g_seam = nullptr;

int dsp(StaticCore* core, uint8_t reg, uint8_t value) { return apu_mod_dsp_write(core, reg, value); }

// The voice-7 settings in their write order, then the key-on.
int play_voice(StaticCore* core, const Voice& v) {
  // The && chain stops at the first failed write, so the key-on goes out only after the settings
  // have been taken. Clearing the key-off first matters when this cue cuts another between its
  // key-off and its clear: a key-off bit left set would release the new note.
  return dsp(core, kKeyOff, 0) && dsp(core, kEcho, 0) && dsp(core, kVolL, v.left) && dsp(core, kVolR, v.right) &&
         dsp(core, kPitchL, uint8_t(v.pitch)) && dsp(core, kPitchH, uint8_t(v.pitch >> 8)) &&
         dsp(core, kSource, v.source) && dsp(core, kAdsr1, v.adsr1) && dsp(core, kAdsr2, v.adsr2) &&
         dsp(core, kGain, v.gain) && dsp(core, kKeyOn, kVoice7);
}

int fail(StaticCore* core, const char* text) { return core_fail(core, text, kCueLocation); }

int cues_requestable(const MenuCueState& c) { return c.enabled && c.state < kFinishStart; }

int move_step(StaticCore* core, uint64_t t) {
  MenuCueState& c = core->edition_cues;
  switch (c.state) {
    case kMoveStart:
      if (!play_voice(core, kMoveVoice)) return fail(core, "Could not configure/key-on the imported Kestrimo menu cue.");
      // Both times count from the key-on. The end can therefore already be due when the key-off is
      // cleared, and the silence then follows one frame later.
      c.time1 = t + kMoveKeyOffAfter;
      c.time2 = t + kMoveEndAfter;
      c.state = kMoveKeyOff;
      return 1;
    case kMoveKeyOff:
      if (t < c.time1) return 1;
      if (!dsp(core, kKeyOff, kVoice7)) return fail(core, "Could not key-off the imported Kestrimo menu cue.");
      c.state = kMoveClear;
      return 1;
    case kMoveClear:
      // The key-off register holds its value until it is written again, so the bit set in the step
      // before is taken back here.
      if (!dsp(core, kKeyOff, 0)) return fail(core, "Could not clear Kestrimo cue key-off.");
      c.state = kMoveEnd;
      return 1;
    default:  // kMoveEnd
      if (t < c.time2) return 1;
      if (!cue_lane_silence(core)) return fail(core, "Could not restore the private cue lane after the Kestrimo cue.");
      // A queued move starts at the next step, so its key-on comes one frame after this silence.
      if (c.queued_moves) {
        --c.queued_moves;
        c.state = kMoveStart;
      } else {
        c.state = kIdle;
      }
      return 1;
  }
}

int finish_step(StaticCore* core, uint64_t t, const CueSampleData& s) {
  MenuCueState& c = core->edition_cues;
  if (c.state == kFinishStart) {
    // The sample and its entry are written at each start, which is why this cue needs no
    // cue_install. The fixed size is in bounds because cue_samples refuses a set with any other.
    if (!apu_mod_aram_write(core, kFinishAt, s.finish, kCueFinishSize) ||
        !cue_write_entry(core, kFinishEntryAt, kFinishAt, kFinishLoop) || !play_voice(core, kFinishVoice))
      return fail(core, "Could not start the finish-line confirmation cue.");
    c.time1 = t + kFinishCheckAfter;
    c.time2 = t + kFinishGuard;
    c.state = kFinishWait;
    return 1;
  }
  if (t < c.time1) return 1;
  uint8_t endx = 0;
  if (!smp_aot_overlay_endx_read_game(&endx)) return fail(core, "Could not read finish-line cue completion.");
  // The end flag is tested before the guard, so a sample that ends on the guard frame still counts
  // as finished.
  if (endx & kVoice7) {
    if (!cue_lane_silence(core)) return 0;  // the write's own report stands
    c.state = kIdle;
    return 1;
  }
  if (t >= c.time2) return fail(core, "Finish-line cue did not terminate within its guard interval.");
  return 1;
}

int accept_end_step(StaticCore* core) {
  MenuCueState& c = core->edition_cues;
  if (!dsp(core, kKeyOff, 0)) return fail(core, "Could not clear the Pellorand accept cue key-off.");
  if (!cue_lane_silence(core)) return fail(core, "Could not restore the private cue lane after the Pellorand accept cue.");
  c.accept_note = 0;
  c.state = kIdle;
  return 1;
}

}  // namespace

void cue_use_samples(const CueSampleData* data) { g_seam = data; }

// One missing or wrongly sized sample turns off the whole set. A set given to cue_use_samples is
// not replaced by the music data when it is refused.
const CueSampleData* cue_samples() {
  const CueSampleData* s = g_seam ? g_seam : music_data_cues();
  if (!s || !s->move || !s->accept || !s->finish) return nullptr;
  if (s->move_size != kCueMoveSize || s->accept_size != kCueAcceptSize || s->finish_size != kCueFinishSize)
    return nullptr;
  return s;
}

int cue_write_entry(StaticCore* core, uint32_t at, uint16_t start, uint16_t loop) {
  // Low byte first, as the S-DSP reads its directory: 0xC760 becomes 60 C7.
  const uint8_t entry[4] = {uint8_t(start), uint8_t(start >> 8), uint8_t(loop), uint8_t(loop >> 8)};
  return apu_mod_aram_write(core, at, entry, sizeof entry);
}

void cue_request_menu(StaticCore* core) {
  if (!core) return;
  MenuCueState& c = core->edition_cues;
  if (!cues_requestable(c)) return;
  if (c.state == kIdle) c.state = kMoveStart;
  else if (c.queued_moves < 255) ++c.queued_moves;
}

void cue_request_on_change(StaticCore* core, uint8_t value) {
  if (!core) return;
  MenuCueState& c = core->edition_cues;
  // The value is stored even if the request below is dropped, so a change made during an accept
  // cue is not played afterwards. While the cues are not enabled nothing is stored.
  if (!c.enabled || value == c.last_menu_value) return;
  c.last_menu_value = value;
  cue_request_menu(core);
}

void cue_request_accept(StaticCore* core) {
  if (!core) return;
  MenuCueState& c = core->edition_cues;
  if (!cues_requestable(c)) return;
  // The accept cuts a running move and drops the queue; note 0 makes the next step configure the
  // voice afresh.
  c.queued_moves = 0;
  c.accept_note = 0;
  c.state = kAccept;
}

void cue_request_finish(StaticCore* core) {
  // Unlike the other requests this one does not look at `enabled`, and it cuts a move or an accept
  // in progress.
  if (!core || !cue_samples()) return;
  MenuCueState& c = core->edition_cues;
  if (c.state == kFinishStart || c.state == kFinishWait) return;
  c.queued_moves = 0;
  c.state = kFinishStart;
}

void cue_mark_race_display(StaticCore* core) {
  if (core) core->edition_menu.game_menu = 0;
}

int cue_lane_silence(StaticCore* core) { return dsp(core, kVolL, 0) && dsp(core, kVolR, 0); }

int accept_cue_step(StaticCore* core, uint64_t master_clock) {
  MenuCueState& c = core->edition_cues;
  // A snapshot can hold any note; past the last one the cue only waits for its end.
  if (c.accept_note > kNotes) c.accept_note = kNotes;
  // Note 0 has offset 0, so it is played in this same call and the counter leaves 0: the settings
  // and the start time are written once per cue.
  if (c.accept_note == 0) {
    c.time1 = master_clock;
    if (!dsp(core, kKeyOff, 0) || !dsp(core, kEcho, 0) || !dsp(core, kSource, 0x11) || !dsp(core, kAdsr1, 0xFF) ||
        !dsp(core, kAdsr2, 0xB4) || !dsp(core, kGain, 0x9E))
      return fail(core, "Could not configure the Pellorand accept cue.");
  }
  // A loop, so that a late step catches up on the notes that fell due.
  while (c.accept_note < kNotes && master_clock >= c.time1 + kAcceptNotes[c.accept_note].offset) {
    const Note& n = kAcceptNotes[c.accept_note];
    if (!dsp(core, kVolL, n.left) || !dsp(core, kVolR, n.right) || !dsp(core, kPitchL, uint8_t(n.pitch)) ||
        !dsp(core, kPitchH, uint8_t(n.pitch >> 8)) || !dsp(core, kKeyOn, kVoice7))
      return fail(core, "Could not play the Pellorand accept cue.");
    ++c.accept_note;
  }
  if (c.accept_note == kNotes && master_clock >= c.time1 + kAcceptLength) {
    if (!dsp(core, kVolL, 0) || !dsp(core, kVolR, 0) || !dsp(core, kKeyOff, kVoice7))
      return fail(core, "Could not stop the Pellorand accept cue.");
    c.state = kAcceptEnd;
  }
  return 1;
}

// Returns 1 to go on and 0 after a failure, which leaves the state as it was. The samples are
// checked before the audio, so a build without them returns to idle even when the audio is not
// held.
int cue_update(StaticCore* core, uint64_t master_clock) {
  if (!core) return 0;
  MenuCueState& c = core->edition_cues;
  if (c.state == kIdle) return 1;
  const CueSampleData* s = cue_samples();
  if (!s) {  // a snapshot of a build with the samples: nothing to play here
    c.state = kIdle;
    return 1;
  }
  if (!core->audio_acquired) return fail(core, "Menu cue requested before Full Static audio initialization.");
  switch (c.state) {
    case kMoveStart:
    case kMoveKeyOff:
    case kMoveClear:
    case kMoveEnd: return move_step(core, master_clock);
    case kFinishStart:
    case kFinishWait: return finish_step(core, master_clock, *s);
    case kAccept: return accept_cue_step(core, master_clock);
    case kAcceptEnd: return accept_end_step(core);
    default: return fail(core, "Imported menu cue state machine entered an invalid state.");
  }
}
