// Frame runs and the picture conversion.
#include "core/frame_run.h"

#include <cstdio>
#include <cstring>

#include "core/edition_calls.h"
#include "core/failure.h"
#include "core/ppu_render.h"
#include "core/scheduler.h"

namespace {

// "50,000,000"
void format_count(uint64_t n, char* out, size_t capacity) {
  char digits[32];
  const int len = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(n));
  size_t o = 0;
  for (int i = 0; i < len && o + 1 < capacity; ++i) {
    // A comma goes in wherever a multiple of three digits remains: for 50000000, before the digits
    // at index 2 and 5.
    if (i > 0 && (len - i) % 3 == 0 && o + 2 < capacity) out[o++] = ',';
    out[o++] = digits[i];
  }
  out[o] = 0;
}

// Why a frame did not complete: the failure, or what ended the frame without one.
void describe_incomplete(const StaticCore* core, uint64_t retired, uint64_t budget, char* out, size_t capacity) {
  // Failure is tested first because the hook may answer a failure event with a stop request,
  // leaving both flags set; the failure text is the more useful one.
  if (core->failed) {
    core_copy_text(out, capacity, core->last_error);
  } else if (core->stop_requested) {
    core_copy_text(out, capacity, "Frame run stopped at the event hook's request.");
  } else if (retired >= budget) {
    char count[32];
    format_count(budget, count, sizeof count);
    std::snprintf(out, capacity, "Frame did not end within %s instructions.", count);
  } else {
    core_copy_text(out, capacity, "Frame did not end.");
  }
}

inline uint32_t xrgb(uint32_t c) {
  // Red sits in the low five bits. Each component repeats its top three bits below, so 31 becomes
  // 255 and 16 becomes 132.
  const uint32_t r = c & 31, g = (c >> 5) & 31, b = (c >> 10) & 31;
  return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 3) | (g >> 2)) << 8 | ((b << 3) | (b >> 2));
}

// Race view lines 4-107 shown at 60-163 when the centre placement is active.
constexpr uint32_t kCentreFirst = 4;
constexpr uint32_t kCentreLines = 104;
constexpr uint32_t kCentreAt = 60;

}  // namespace

// Runs up to count frames and stops at the first that does not complete, so a return of 1 means
// all of them did. The budget applies to each frame, not to the whole call.
int core_run_frames_budget(StaticCore* core, uint16_t pad1, uint16_t pad2, uint32_t count, uint64_t budget,
                           FrameRunResult* result) {
  // Cleared before the arguments are checked, so a refused call still leaves a zeroed result.
  if (result) std::memset(result, 0, sizeof *result);
  if (!core || count == 0) return 0;
  const uint64_t before = sched_frame_counter(core);
  int completed = 0;
  uint64_t retired = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The filter runs again for every frame, while the result reports the unfiltered pad word.
    const uint16_t filtered = music_pad_filter(core, pad1);
    const uint64_t start = core->instructions;
    completed = sched_run_until_frame_end(core, filtered, pad2, budget) == 1;
    retired = core->instructions - start;
    // Leaves before the overlay tracking, which therefore sees completed frames only.
    if (!completed) break;
    overlay_split_track(core);
    overlay_standings_track(core);
  }
  if (result) {
    result->completed = result->completed_again = static_cast<uint8_t>(completed);
    result->pad1 = pad1;
    result->pad2 = pad2;
    result->frames_before = static_cast<uint32_t>(before);
    result->frames_after = static_cast<uint32_t>(sched_frame_counter(core));
    if (!completed) describe_incomplete(core, retired, budget, result->error, sizeof result->error);
  }
  return completed;
}

int core_run_frames(StaticCore* core, uint16_t pad1, uint16_t pad2, uint32_t count, FrameRunResult* result) {
  return core_run_frames_budget(core, pad1, pad2, count, kFrameInstructionBudget, result);
}

uint64_t core_frame_counter(const StaticCore* core) { return sched_frame_counter(core); }

int core_frame_to_xrgb(const StaticCore* core, uint32_t* out, size_t capacity) {
  // Capacity is counted in pixels, not bytes.
  if (!core || !out || capacity < kXrgbPixels) return 0;
  const int centre = profile_center_view_active(core);
  uint8_t row[kFrameWidth * 2];
  for (uint32_t y = 0; y < kFrameHeight; ++y) {
    uint32_t* dest = out + y * kFrameWidth;
    uint32_t source = y;
    if (centre) {
      // With the centre view, lines outside 60-163 are opaque black and no source line is read for
      // them.
      if (y < kCentreAt || y >= kCentreAt + kCentreLines) {
        for (uint32_t x = 0; x < kFrameWidth; ++x) dest[x] = 0xFF000000u;
        continue;
      }
      source = y - kCentreAt + kCentreFirst;
    }
    // On failure the lines already converted stay in the output.
    if (!ppu_copy_frame(core, source * kFrameWidth * 2, row, sizeof row)) return 0;
    for (uint32_t x = 0; x < kFrameWidth; ++x) dest[x] = xrgb(row[2 * x] | (row[2 * x + 1] << 8));
  }
  return 1;
}
