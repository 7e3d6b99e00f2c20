// The native rival runner: one rival driven by the game's slot-1 car-motion code on a byte copy
// of the core (all of it that a run can read), its results copied back, and the test of whether
// a record is a rival.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/failure.h"
#include "core/step.h"
#include "core/surfaces.h"
#include "edition/edition_state.h"
#include "edition/fps60.h"
#include "edition/game_ram.h"
#include "edition/rivals.h"
#include "rival_runner_internal.h"

namespace {

constexpr uint32_t kRunStart = 0x05ED92;
constexpr uint32_t kRunEnd = 0x05E3B9;
constexpr uint32_t kModelAdjust = 0x05EE05;  // rival_step_hook's Y adjustment, made here instead
constexpr uint32_t kMaxInstructions = 12000;
constexpr uint16_t kRunStack = 0x1B00;  // S during a run on the clone

RivalCloneAlloc g_alloc = std::malloc;
RivalCloneFree g_free = std::free;
// The clone of the last run, kept for the next one (every run copies the core into it afresh);
// one for the process, whatever the core, freed when the allocator changes.
std::atomic<StaticCore*> g_kept{nullptr};

StaticCore* take_clone() {
  if (StaticCore* kept = g_kept.exchange(nullptr)) return kept;
  return static_cast<StaticCore*>(g_alloc(sizeof(StaticCore)));
}
void keep_clone(StaticCore* clone) {
  if (StaticCore* other = g_kept.exchange(clone)) g_free(other);
}

uint16_t word(const StaticCore* core, uint32_t address) {
  return uint16_t(core->wram[address] | core->wram[address + 1] << 8);
}
void set_word(StaticCore* core, uint32_t address, uint16_t value) {
  core->wram[address] = uint8_t(value);
  core->wram[address + 1] = uint8_t(value >> 8);
}
uint32_t pb_pc(const StaticCore* core) { return uint32_t(core->pb) << 16 | core->pc; }

// The parts of the record that nothing a clone runs reads, in order: the legacy IPL model's
// audio RAM (only ever written), the frame buffer and the sample ring (the renderer, the frame
// end and the host read them, and none of them runs on a clone) and the bitmaps of executed
// code (cpu_step's coverage; a clone is stepped through reentry_dispatch, or its keyed cases).
// The clone keeps whatever its allocation or an earlier run left there; every other byte is the
// live core's.
struct Span {
  size_t from, to;
};
constexpr Span kNotRead[] = {
    {offsetof(StaticCore, ipl_aram), offsetof(StaticCore, ipl_aram) + sizeof(StaticCore::ipl_aram)},
    {offsetof(StaticCore, frame_buffer), offsetof(StaticCore, frame_buffer) + sizeof(StaticCore::frame_buffer)},
    {offsetof(StaticCore, audio_ring_samples),
     offsetof(StaticCore, audio_ring_samples) + sizeof(StaticCore::audio_ring_samples)},
    {kCoverageRomBitmap, kCoverageWramBitmap + 0x10000 / 8},
};
static_assert(kCoverageWramBitmap + 0x10000 / 8 == offsetof(StaticCore, coverage) + sizeof(StaticCore::coverage));

void copy_core(StaticCore* clone, const StaticCore* core) {
  const uint8_t* from = reinterpret_cast<const uint8_t*>(core);
  uint8_t* to = reinterpret_cast<uint8_t*>(clone);
  size_t at = 0;
  for (const Span& gap : kNotRead) {
    std::memcpy(to + at, from + at, gap.from - at);
    at = gap.to;
  }
  std::memcpy(to + at, from + at, sizeof(StaticCore) - at);
}

// The rival stands in the slot-1 car's place.
void write_rival(StaticCore* clone, const RivalRecord& r, uint32_t offset) {
  set_word(clone, game_ram::kSlot1Offset, uint16_t(offset));
  set_word(clone, game_ram::kSlot1Shielded, 0);
  clone->wram[game_ram::kPlayer2Car] = r.model;
  clone->wram[game_ram::kPlayer2Car + 1] = 0;
  set_word(clone, game_ram::kSlot1Speed, uint16_t(r.speed));
  set_word(clone, game_ram::kSlot1Fuel, r.fuel);
  set_word(clone, game_ram::kSlot1Gear, r.gear);
  set_word(clone, game_ram::kSlot1EngineOutput, uint16_t(r.engine_output));
  set_word(clone, game_ram::kSlot1Laps, r.laps);
  clone->wram[game_ram::kSlot1Position] = uint8_t(r.position);
  set_word(clone, game_ram::kSlot1Distance, uint16_t(r.position >> 8));
  set_word(clone, game_ram::kSlot1Progress, uint16_t(r.position >> 8));
  set_word(clone, game_ram::kSlot1Lateral, uint16_t(r.lateral));
  set_word(clone, game_ram::kSlot1LateralVelocity, uint16_t(r.lateral_velocity));
  set_word(clone, game_ram::kSlot1Push, r.push);
  set_word(clone, game_ram::kSlot1PushCopy, r.push);
  set_word(clone, game_ram::kSlot1UpperBound, uint16_t(r.upper_bound));
  set_word(clone, game_ram::kSlot1LowerBound, uint16_t(r.lower_bound));
  set_word(clone, game_ram::kSlot1PassingBelow, r.passing_below ? 0xFF : 0);
  clone->wram[game_ram::kSlot1RunFlags] = 0;
  clone->wram[game_ram::kSlot1RunFlags + 1] = r.byte_1ebf ? 0xFF : 0;
  set_word(clone, game_ram::kSlot1Flags, r.flags);
  set_word(clone, game_ram::kSlot1State, uint16_t(r.state));
  clone->wram[game_ram::kPitBits] = uint8_t((clone->wram[game_ram::kPitBits] & ~1u) | (r.pit_request & 1u));
  set_word(clone, game_ram::kPlayer2Slot, 0xFFFF);
  set_word(clone, game_ram::kLoopCountdown, 3);
  clone->wram[game_ram::kSlot1ModelBytes] = clone->rom[0x17DB + r.model];
  clone->wram[game_ram::kSlot1ModelBytes + 1] = clone->rom[0x17DC + r.model];
}

void read_rival(const StaticCore* clone, RivalRecord* r) {
  r->speed = int16_t(word(clone, game_ram::kSlot1Speed));
  r->fuel = word(clone, game_ram::kSlot1Fuel);
  r->gear = word(clone, game_ram::kSlot1Gear);
  r->engine_output = int16_t(word(clone, game_ram::kSlot1EngineOutput));
  r->top_speed = word(clone, game_ram::kSlot1TopSpeed);
  r->position = uint32_t(clone->wram[game_ram::kSlot1Position]) | uint32_t(word(clone, game_ram::kSlot1Distance)) << 8;
  r->lateral = int16_t(word(clone, game_ram::kSlot1Lateral));
  r->lateral_velocity = int16_t(word(clone, game_ram::kSlot1LateralVelocity));
  r->push = word(clone, game_ram::kSlot1Push);
  r->upper_bound = int16_t(word(clone, game_ram::kSlot1UpperBound));
  r->lower_bound = int16_t(word(clone, game_ram::kSlot1LowerBound));
  r->passing_below = clone->wram[game_ram::kSlot1PassingBelow] != 0;
  r->word_1e8e = word(clone, game_ram::kSlot1RunWord);
  r->byte_1ebf = clone->wram[game_ram::kSlot1RunFlags + 1] != 0;
  r->flags = word(clone, game_ram::kSlot1Flags);
  r->state = int16_t(word(clone, game_ram::kSlot1State));
  r->pit_request = clone->wram[game_ram::kPitBits] & 1;
}

// Each re-entry page's cases; on a 60 FPS page they are what its entry runs at the keys it does
// not act on.
struct PageCases {
  uint32_t page;
  KeyedCases cases;
  uint8_t fps60;
};
constexpr PageCases kPageCases[] = {
#define REENTRY_PAGE(bank, page) {surface_page(0x##bank, 0x##page), reentry_cases_##bank##_##page, 0},
#define REENTRY_PAGE_FPS60(bank, page) {surface_page(0x##bank, 0x##page), reentry_cases_##bank##_##page, 1},
#include "core/surfaces.def"
};

// reentry_dispatch with the cases of the key's page looked up once while the run stays on the
// page: they run on the key at once, and reentry_dispatch itself runs where the page's 60 FPS
// entry acts, where they have no case (having done nothing) and off the re-entry pages.
class PageDispatch {
 public:
  int run(StaticCore* core, ContextKey key) {
    if (context_key_page(key) != page_) find(context_key_page(key));
    if (cases_ && !(cases_->fps60 && fps60_entry_key(key))) {
      const int done = cases_->cases(core, key, nullptr);
      if (done != kNoCase) return done;
    }
    return reentry_dispatch(core);
  }

 private:
  void find(uint32_t page) {
    page_ = page;
    cases_ = nullptr;
    for (const PageCases& p : kPageCases)
      if (p.page == page) cases_ = &p;
  }
  uint32_t page_ = ~0u;
  const PageCases* cases_ = nullptr;
};

// Dispatches the clone from 05:ED92 until 05:E3B9, a failure or the instruction bound.
void run_clone(StaticCore* clone, uint8_t model) {
  PageDispatch dispatch;
  for (uint32_t dispatched = 0; !clone->failed; ++dispatched) {
    const ContextKey key = cpu_context_key(clone);
    const uint32_t at = key & 0xFFFFFFu;  // PB:PC
    if (at == kRunEnd || dispatched == kMaxInstructions) return;
    if (at == kModelAdjust) clone->y = uint16_t(clone->y + 16 * model);
    if (!dispatch.run(clone, key)) return;
  }
}

}  // namespace

void rival_set_clone_allocator(RivalCloneAlloc alloc, RivalCloneFree release) {
  if (StaticCore* kept = g_kept.exchange(nullptr)) g_free(kept);
  g_alloc = alloc ? alloc : std::malloc;
  g_free = release ? release : std::free;
}

int rival_native_run(StaticCore* core, RivalRecord* rival, uint32_t offset) {
  if (!core || !rival) return 0;
  StaticCore* clone = take_clone();
  if (!clone) return core_fail(core, "Cannot allocate native rival context.", nullptr);
  copy_core(clone, core);
  // The game's audio instances and its frame trace belong to the live core alone: the clone
  // holds neither, so any use of them fails the run instead of reaching them.
  clone->audio_acquired = 0;
  clone->frame_trace_callback = nullptr;
  clone->frame_trace_user = nullptr;
  clone->event_hook = nullptr;
  clone->stop_requested = 0;
  clone->sched.active = 0;
  clone->p = 0x04;
  clone->e = 0;
  clone->pb = uint8_t(kRunStart >> 16);
  clone->db = 0;
  clone->d = 0;
  clone->pc = uint16_t(kRunStart);
  clone->s = kRunStack;
  write_rival(clone, *rival, offset);

  run_clone(clone, rival->model);
  const int ok = !clone->failed && pb_pc(clone) == kRunEnd && clone->s == kRunStack;
  char text[256];
  if (ok) {
    read_rival(clone, rival);
    std::memcpy(&core->fps60_remainders, &clone->fps60_remainders, sizeof core->fps60_remainders);
  } else {
    std::snprintf(text, sizeof text, "Native rival %u failed at %02X:%04X: %.140s", unsigned(rival->car), clone->pb,
                  clone->pc, clone->last_error);
  }
  keep_clone(clone);
  return ok ? 1 : core_fail(core, text, nullptr);
}

int rival_is_extra_car(const StaticCore* core, uint32_t offset) {
  if (!core || edition_time_trial_active(core) || word(core, game_ram::kPlayers) != 0 || !edition_race_flag(core) ||
      core->edition_rivals.disabled != 0 || offset >= 360 || offset == word(core, game_ram::kSlot0Offset) ||
      offset == word(core, game_ram::kSlot1Offset))
    return 0;
  const uint32_t car = core->wram[game_ram::kCarTable + game_ram::kCarNumber + offset] & 0x1F;
  return car == 2 || car == 3;
}
