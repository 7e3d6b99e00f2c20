// Resampler: kernels, overflow hand-out, pass-through and interpolation.
#include "launcher/resampler.h"

#include <cmath>
#include <cstring>

namespace {

// A frame is one left and one right sample, interleaved, which is why the sample indexes below are
// doubled.
constexpr size_t kFrameBytes = 2 * sizeof(int16_t);

// h[3] is the newest sample. Output is interpolated between h[1] and h[2], with the outer two
// giving the slopes.
void push_history(double h[4], int16_t sample) {
  h[0] = h[1];
  h[1] = h[2];
  h[2] = h[3];
  h[3] = sample;
}

// The cubic curve can swing past its samples, and the result must fit when it is narrowed to
// int16_t.
double limit_sample(double v) { return v < -32768.0 ? -32768.0 : (v > 32767.0 ? 32767.0 : v); }

// Moves up to `capacity` overflow frames to `output`; the count moved.
uint32_t hand_out_overflow(Resampler* r, int16_t* output, uint32_t capacity) {
  uint64_t k = r->overflow_count < capacity ? r->overflow_count : capacity;
  std::memcpy(output, r->overflow, k * kFrameBytes);
  // The ranges may overlap, so this has to be memmove. The remaining frames move to the front and
  // keep their order.
  std::memmove(r->overflow, r->overflow + 2 * k, (r->overflow_count - k) * kFrameBytes);
  r->overflow_count -= k;
  return static_cast<uint32_t>(k);
}

// Appends up to the overflow's free room; the count appended.
uint32_t add_to_overflow(Resampler* r, const int16_t* frames, uint32_t count) {
  // The count must not pass kResamplerOverflowFrames, or this unsigned subtraction would wrap
  // round to a huge room.
  uint64_t room = kResamplerOverflowFrames - r->overflow_count;
  uint32_t n = count < room ? count : static_cast<uint32_t>(room);
  std::memcpy(r->overflow + 2 * r->overflow_count, frames, n * kFrameBytes);
  r->overflow_count += n;
  return n;
}

// Step 1.0: the input is copied after the k frames already placed. Every input frame also goes
// into the histories and the phase restarts at 0, so a later ratio change interpolates from
// the recent samples rather than from what the histories held before.
uint32_t pass_through(Resampler* r, const int16_t* input, uint32_t count, int16_t* output, uint32_t capacity,
                      uint32_t k) {
  uint32_t m = count < capacity - k ? count : capacity - k;
  std::memcpy(output + 2 * k, input, m * kFrameBytes);
  uint32_t spilled = add_to_overflow(r, input + 2 * m, count - m);
  uint32_t placed = m + spilled;
  // The last frame placed may have gone to the output or to the overflow; frames that found room
  // in neither do not count.
  if (placed > 0) {
    r->last_left = input[2 * (placed - 1)];
    r->last_right = input[2 * (placed - 1) + 1];
  }
  for (uint32_t i = 0; i < count; ++i) {
    push_history(r->left_history, input[2 * i]);
    push_history(r->right_history, input[2 * i + 1]);
  }
  r->phase = 0.0;
  return k + m;
}

}  // namespace

void resampler_set_ratio(Resampler* r, double input_rate, double output_rate) {
  // The step is the input frames used per output frame: 22050 to 44100 gives 0.5, so two frames
  // come out for each one going in. Rates that are not positive leave the old step.
  if (r && input_rate > 0.0 && output_rate > 0.0) r->step = input_rate / output_rate;
}

void resampler_set_mode(Resampler* r, uint32_t mode) {
  if (r) r->mode = mode < 3 ? mode : kResamplerCubic;
}

void resampler_reset(Resampler* r) {
  if (!r) return;
  std::memset(r->left_history, 0, sizeof r->left_history);
  std::memset(r->right_history, 0, sizeof r->right_history);
  r->phase = 0.0;
  r->last_left = 0;
  r->last_right = 0;
  r->overflow_count = 0;
  // A valid step survives the reset, as does the mode. The negated test also catches NaN.
  if (!(r->step > 0.0)) r->step = 1.0;
}

// Computes the value at t, from 0 at h[1] to 1 at h[2]. Nearest needs no limit because it returns
// a stored sample. Cubic is a Hermite curve whose slopes m1 and m2 average the differences on
// either side: for {0, 100, 100, 0} and t = 0.5 they are 50 and -50, and v = 112.5 is cut to 112,
// where linear gives 100.
int resampler_kernel(const double h[4], double t, uint32_t mode) {
  if (mode == kResamplerNearest) return static_cast<int>(t < 0.5 ? h[1] : h[2]);
  if (mode == kResamplerLinear) return static_cast<int>(limit_sample(h[1] + (h[2] - h[1]) * t));
  double m1 = (h[1] - h[0]) / 2 + (h[2] - h[1]) / 2;
  double m2 = (h[3] - h[2]) / 2 + (h[2] - h[1]) / 2;
  double t2 = t * t;
  double t3 = t2 * t;
  double v = (2 * t3 - 3 * t2 + 1) * h[1] + (t3 - 2 * t2 + t) * m1 + (3 * t2 - 2 * t3) * h[2] + (t3 - t2) * m2;
  return static_cast<int>(limit_sample(v));
}

uint32_t resampler_process(Resampler* r, const int16_t* input, uint32_t input_count, int16_t* output,
                           uint32_t capacity) {
  if (!r || (!input && input_count > 0) || !output || !(r->step > 0.0)) return 0;
  // Frames left from the last call go out first, or the sound would come out of order.
  uint32_t k = hand_out_overflow(r, output, capacity);
  if (k == capacity) return k;
  if (r->step == 1.0) return pass_through(r, input, input_count, output, capacity, k);

  for (uint32_t i = 0; i < input_count; ++i) {
    // Output is made before the new frame enters the history. With step 0.5 from phase 0, the
    // first input frame gives outputs at 0, 0.5 and 1.0, and the phase goes on from 1.5 - 1.0 =
    // 0.5. With step 2 some input frames give none.
    while (r->phase <= 1.0) {
      int16_t left = static_cast<int16_t>(resampler_kernel(r->left_history, r->phase, r->mode));
      int16_t right = static_cast<int16_t>(resampler_kernel(r->right_history, r->phase, r->mode));
      r->last_left = left;
      r->last_right = right;
      if (k < capacity) {
        output[2 * k] = left;
        output[2 * k + 1] = right;
        ++k;
      } else if (r->overflow_count < kResamplerOverflowFrames) {
        r->overflow[2 * r->overflow_count] = left;
        r->overflow[2 * r->overflow_count + 1] = right;
        ++r->overflow_count;
      }
      // The phase advances even when the frame found no room, so a full overflow loses frames
      // without shifting the ones after it.
      r->phase += r->step;
    }
    push_history(r->left_history, input[2 * i]);
    push_history(r->right_history, input[2 * i + 1]);
    r->phase -= 1.0;
  }
  return k;
}
