// The Audio Settings window's number rule, diagnostics text and enabling rules.
#include "launcher/audio_settings_form.h"

#include <cstdio>

#include "launcher/text16.h"

namespace {

constexpr char16_t kNoDevice[] = u"Audio device not open";

void append_ascii(char16_t* out, size_t capacity, const char* text) {
  char16_t part[512];
  size_t n = 0;
  // Widens ASCII one unit at a time, as snprintf only makes narrow text. Anything past 511
  // characters is cut.
  for (; text[n] && n + 1 < sizeof part / sizeof part[0]; ++n) part[n] = static_cast<char16_t>(text[n]);
  part[n] = 0;
  text16_append(out, capacity, part);
}

}  // namespace

// Accepts an optional sign followed by digits and nothing else, so spaces, an empty text or a lone
// sign are refused. *value is written only on success.
int audio_int_field_parse(const char16_t* text, int32_t minimum, int32_t maximum, int32_t* value) {
  if (!text || !value) return 0;
  size_t i = 0;
  const int negative = text[0] == u'-';
  if (text[0] == u'-' || text[0] == u'+') i = 1;
  if (text[i] == 0) return 0;
  int64_t n = 0;
  for (; text[i]; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
    n = n * 10 + (text[i] - u'0');
    // Stopping at 2147483648 still lets the smallest negative number through, and checking after
    // each digit keeps long texts from overflowing the 64-bit sum.
    if (n > static_cast<int64_t>(INT32_MAX) + 1) return 0;  // beyond 32 bits either way
  }
  if (negative) n = -n;
  // Refuses a positive 2147483648, which the loop let pass, and then applies the field's own
  // limits.
  if (n < INT32_MIN || n > INT32_MAX || n < minimum || n > maximum) return 0;
  *value = static_cast<int32_t>(n);
  return 1;
}

void audio_settings_diagnostics(char16_t* out, size_t capacity, const AudioStats* stats, const char16_t* device) {
  if (!out || capacity == 0) return;
  // Without stats the text shows zeros instead of being left out.
  AudioStats zero = {};
  const AudioStats& s = stats ? *stats : zero;
  char rest[512];
  std::snprintf(rest, sizeof rest,
                "\r\nRate: %d Hz | Queue: %u frames | Safe: %u | Target: %u\r\n"
                "Average safe latency: %.2f ms | Ratio: %.6f\r\n"
                "Underruns: %llu | Recoveries: %llu | Dropped: %llu\r\n"
                "Write failures: %llu | Device reopens: %llu",
                s.output_rate, s.queued, s.safe, s.target, static_cast<double>(s.average_latency),
                static_cast<double>(s.rate_ratio), static_cast<unsigned long long>(s.underruns),
                static_cast<unsigned long long>(s.recoveries), static_cast<unsigned long long>(s.dropped_frames),
                static_cast<unsigned long long>(s.write_failures), static_cast<unsigned long long>(s.device_reopens));
  text16_copy(out, capacity, u"Device: ");
  text16_append(out, capacity, device && device[0] ? device : kNoDevice);
  append_ascii(out, capacity, rest);
}

AudioSettingsEnables audio_settings_enables(uint32_t latency_checked, uint32_t drift_checked,
                                            uint32_t recovery_checked) {
  // One box governs all four drift fields, and any nonzero input becomes exactly 1.
  const uint32_t drift = drift_checked ? 1 : 0;
  AudioSettingsEnables e = {};
  e.latency_list = latency_checked ? 1 : 0;
  e.tolerance = e.correction = e.averaging = e.integral = drift;
  e.recovery_limit = recovery_checked ? 1 : 0;
  return e;
}
