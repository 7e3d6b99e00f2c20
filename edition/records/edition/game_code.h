// The game's code addresses that the program hooks, one table per family: the extra rivals'
// hook pcs, the 60 FPS entries and cost regions, the frame wait, the rival model windows, the
// work-RAM code's epoch-3 entries and the sound upload's wait.
// Each is an X-macro list of PB << 16 | PC; the named constants, the arrays, the bitsets and the
// predicates below are derived from it, and the switches and tests use the names.
#pragma once
#include <cstddef>
#include <cstdint>

// X(name, pc): every pc at which the rivals' hook acts (rival_step_hook). Outside a race: the
// race reset, the slot-1 car's model choice and the time trial's car speeds. Bank 05 of every
// one-player race: the race set-up, the model bytes and row, the four shadow check points. The
// race hooks (race flag set). The overlay car sprites: view visibility, the sorted lists, the
// drawn car, the cars taken, the OAM slots and the four drawing points.
#define GAME_CODE_RIVAL_HOOKS(X)                                                                   \
  X(RaceReset, 0x00A569) X(Slot1Model, 0x00C61E) X(TimeTrialSpeeds, 0x00A175)                      \
  X(RaceSetup, 0x05E3CB) X(ModelBytes, 0x05ED92) X(ModelRow, 0x05EE05)                             \
  X(ShadowGear, 0x05EDDE) X(ShadowSpeed, 0x05F002) X(ShadowSteering, 0x05F17D) X(ShadowLane, 0x05F395) \
  X(PitStops, 0x009222) X(RampSkip, 0x00A17C) X(LoopSkip0, 0x00ACA1) X(LoopSkip1, 0x00AE1E)       \
  X(BumpFromBehind, 0x00A2C4) X(PitSkip0, 0x05E4AA) X(PitSkip1, 0x05E689)                          \
  X(BumpedBySlot0, 0x05E8E9) X(BumpedBySlot1, 0x05E944)                                            \
  X(View0ShownA, 0x00AD25) X(View0ShownB, 0x00AF6A) X(View1ShownA, 0x00AE9C) X(View1ShownB, 0x00B035) \
  X(Sorted0A, 0x7E2DA0) X(Sorted0B, 0x7E30DD) X(Sorted1A, 0x7E2349) X(Sorted1B, 0x7E2686)         \
  X(Unsorted0A, 0x7E2D98) X(Unsorted0B, 0x7E30D5) X(Unsorted0C, 0x7E3042) X(Unsorted0D, 0x7E3086) \
  X(Unsorted1A, 0x7E2341) X(Unsorted1B, 0x7E267E) X(Unsorted1C, 0x7E25EB) X(Unsorted1D, 0x7E262F) \
  X(CarUndrawnA, 0x0180D3) X(CarUndrawnB, 0x018373) X(CarUndrawnC, 0x0185E4) X(CarUndrawnD, 0x018890) \
  X(TakeCar0A, 0x018202) X(TakeCar0B, 0x018217) X(TakeCar0C, 0x01838A)                             \
  X(TakeCar1A, 0x01871F) X(TakeCar1B, 0x018734) X(TakeCar1C, 0x0188A7)                             \
  X(StartSlot0, 0x018000) X(StartSlot1, 0x018568)                                                  \
  X(DrawCar00, 0x018A87) X(DrawCar01, 0x018C5C) X(DrawCar10, 0x018E33) X(DrawCar11, 0x019008)

// The game's frame wait: 00:86C5 LDA of the direct-page word $0C, 00:86C7 BEQ back to it while
// the word is 0 (M0X0 keys; the image bytes at LoROM offset $06C5).
#define GAME_CODE_FRAME_WAIT_LOAD 0x0086C5
#define GAME_CODE_FRAME_WAIT_BRANCH 0x0086C7

// X(name, pc): the pcs (banks 00 and 05, M0X0 keys) at which a 60 FPS entry acts, page by page
// of the twelve re-entry pages it scales.
#define GAME_CODE_FPS60_ENTRIES(X)                                                                 \
  X(FrameWait, GAME_CODE_FRAME_WAIT_BRANCH) X(OnceStore, 0x00870D) X(OnceClear, 0x00878A)          \
  X(LoopCountdown, 0x0087F1)                                                                       \
  X(Refuel0, 0x009176) X(Refuel1, 0x0092CF)                                                        \
  X(RampStep, 0x00A181) X(RampCount, 0x00A185)                                                     \
  X(LoopStep0, 0x00ACA5) X(LoopStep1, 0x00AE22)                                                    \
  X(CountdownB, 0x00B3CA) X(CountdownC, 0x00B3EE)                                                  \
  X(Capture0, 0x05D30F) X(Sbc16Slot0, 0x05D31B) X(Sbc256Slot0, 0x05D33C)                           \
  X(Rescale0, 0x05D5E7) X(ScaleA0, 0x05D65E)                                                       \
  X(SbcPush0, 0x05D978) X(AdcPush0, 0x05D983) X(Capture1, 0x05DB5F) X(Sbc16Slot1, 0x05DB98)        \
  X(Sbc256Slot1, 0x05DBB9)                                                                         \
  X(Rescale1, 0x05DE49) X(ScaleA1, 0x05DEC4)                                                       \
  X(SbcPush1, 0x05E1E1) X(AdcPush1, 0x05E1EC)                                                      \
  X(CaptureKind, 0x05ED92) X(RescaleKind, 0x05EF8C) X(ScaleAKind, 0x05EFDA)                        \
  X(StepValues, 0x05F2EB) X(Cmp601A, 0x05F2F3) X(Adc600, 0x05F2FC) X(CmpFAFFA, 0x05F303)           \
  X(Sbc1280, 0x05F30C) X(Cmp601B, 0x05F319) X(Sbc600, 0x05F322) X(CmpFAFFB, 0x05F329)              \
  X(Adc1280, 0x05F332) X(SbcLanePush, 0x05F3A8) X(SbcPushZero, 0x05F3AE) X(AdcLanePush, 0x05F3B9)  \
  X(AdcPushZero, 0x05F3BF)

// X(first, last): the pcs at which the 60 FPS mode may charge its own cost for an instruction
// (the computer cars' per-loop code, the car drawing of bank 01, the work-RAM car code).
#define GAME_CODE_FPS60_COST_REGIONS(X) X(0x00ABFC, 0x00B18B) X(0x018000, 0x01FFFF) X(0x7E2000, 0x7E3FFF)

// X(pc, first): the slot-1 car's model reads of a one-player race. While the CPU is at `pc`,
// the image bytes first..first + kRivalModelWindowBytes - 1 come from the model's row instead:
// kRivalModelRowsBack bytes before them, 16 bytes a model.
#define GAME_CODE_RIVAL_MODEL_WINDOWS(X) X(0x05EDEE, 0x1A4F) X(0x05EDF8, 0x1A89)

namespace game_code {

#define GAME_CODE_NAME(prefix, name, pc) inline constexpr uint32_t k##prefix##name = pc;
#define GAME_CODE_RIVAL_NAME(name, pc) GAME_CODE_NAME(Rival, name, pc)
#define GAME_CODE_FPS60_NAME(name, pc) GAME_CODE_NAME(Fps60, name, pc)
#define GAME_CODE_PC(name, pc) pc,
GAME_CODE_RIVAL_HOOKS(GAME_CODE_RIVAL_NAME)
GAME_CODE_FPS60_ENTRIES(GAME_CODE_FPS60_NAME)
inline constexpr uint32_t kRivalHookPcs[] = {GAME_CODE_RIVAL_HOOKS(GAME_CODE_PC)};
inline constexpr uint32_t kFps60EntryPcs[] = {GAME_CODE_FPS60_ENTRIES(GAME_CODE_PC)};
#undef GAME_CODE_PC
#undef GAME_CODE_FPS60_NAME
#undef GAME_CODE_RIVAL_NAME
#undef GAME_CODE_NAME

inline constexpr uint32_t kFrameWaitLoad = GAME_CODE_FRAME_WAIT_LOAD;
inline constexpr uint32_t kFrameWaitBranch = GAME_CODE_FRAME_WAIT_BRANCH;
inline constexpr uint32_t kFrameWaitRom = 0x06C5;
inline constexpr uint8_t kFrameWaitBytes[4] = {0xA5, 0x0C, 0xF0, 0xFC};
static_assert(kFps60FrameWait == kFrameWaitBranch);
static_assert((kRivalRaceReset | kRivalSlot1Model | kRivalTimeTrialSpeeds) >> 16 == 0);

// The work-RAM code's two epoch-3 entries, each an STA abs,Y whose 16-bit base the game patches
// ($FFFF while unpatched); the step enters the epoch-3 surface at a patched one.
inline constexpr uint32_t kEpoch3Entries[] = {0x7E290A, 0x7E3355};
// The game's sound upload waits here, reading port 0, for the sound processor's $AA $BB.
inline constexpr uint32_t kSoundUploadWait = 0x07802A;

inline constexpr uint32_t kRivalModelWindowBytes = 10;
inline constexpr uint32_t kRivalModelRowsBack = 0x74;

// The M0X0 ContextKey of `pc` (PB << 16 | PC, native mode).
constexpr uint32_t m0x0_key(uint32_t pc) { return pc; }

// Bit (pc & 0xFFFF) set for the low 16 bits of every pc of a list.
struct PcLowBits {
  uint8_t bits[8192] = {};
  template <size_t N>
  constexpr explicit PcLowBits(const uint32_t (&pcs)[N]) {
    for (uint32_t pc : pcs) bits[(pc & 0xFFFF) >> 3] = uint8_t(bits[(pc & 0xFFFF) >> 3] | 1u << (pc & 7));
  }
  constexpr int has_low(uint32_t pc) const { return bits[(pc & 0xFFFF) >> 3] >> (pc & 7) & 1; }
};
inline constexpr PcLowBits kRivalHookPcBits{kRivalHookPcs};
inline constexpr PcLowBits kFps60EntryPcBits{kFps60EntryPcs};

// 1 when no two pcs of a list share their low 16 bits (a bitset then names each pc once).
template <size_t N>
constexpr int low_bits_distinct(const uint32_t (&pcs)[N]) {
  for (size_t i = 0; i < N; ++i)
    for (size_t j = i + 1; j < N; ++j)
      if ((pcs[i] & 0xFFFF) == (pcs[j] & 0xFFFF)) return 0;
  return 1;
}
static_assert(low_bits_distinct(kRivalHookPcs));
static_assert(low_bits_distinct(kFps60EntryPcs));

}  // namespace game_code

// 0 when no pc of kRivalHookPcs has the low 16 bits of `pc` (so none is `pc`).
inline int rival_hook_pc_named(uint32_t pc) { return game_code::kRivalHookPcBits.has_low(pc); }

// 0 when `key` is no M0X0 key whose pc shares its low 16 bits with one of kFps60EntryPcs.
inline int fps60_entry_pc_key(uint32_t key) {
  return (key >> 25 & 7) == 0 && game_code::kFps60EntryPcBits.has_low(key);
}

// 1 inside one of the 60 FPS cost regions.
constexpr int fps60_cost_pc(uint32_t pc) {
#define GAME_CODE_IN_REGION(first, last) || (pc >= (first) && pc <= (last))
  return 0 GAME_CODE_FPS60_COST_REGIONS(GAME_CODE_IN_REGION);
#undef GAME_CODE_IN_REGION
}

// The first image offset of the model window read at `pc`; 0 when `pc` reads none.
constexpr uint32_t rival_model_window(uint32_t pc) {
#define GAME_CODE_WINDOW_AT(window_pc, first) \
  if (pc == (window_pc)) return first;
  GAME_CODE_RIVAL_MODEL_WINDOWS(GAME_CODE_WINDOW_AT)
#undef GAME_CODE_WINDOW_AT
  return 0;
}
