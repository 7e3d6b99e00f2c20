// The Audio Settings window's portable rules: the number rule of its edits, the diagnostics
// text, and the controls the three checkboxes enable.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "launcher/audio_settings_form.h"

namespace {

// Calls the window's rules as plain functions, with no window and no device. The parser and the
// enabling rules run over tables of cases, and the diagnostics formatter is compared with whole
// texts, so any change of wording, spacing or precision shows up here.
TEST(AudioIntField, OnlyAWholeDecimalNumberInRangeIsTaken) {
  struct Case {
    const char16_t* text;
    int ok;
    int32_t value;
  } cases[] = {
      {u"", 0, 0},
      {u"150", 0, 0},
      {u"12a", 0, 0},
      {u"0", 1, 0},
      {u"100", 1, 100},
      {u"007", 1, 7},
      {u"4294967296", 0, 0},  // does not fit 32 bits
      {u"4294967346", 0, 0},  // would wrap to 50
      {u"99999999999999999999999", 0, 0},
      {u"-1", 0, 0},
      {u"-", 0, 0},
      {u" 5", 0, 0},
      {u"5 ", 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // -77 lies outside 0 to 100, so no accepted number can be mistaken for it.
    int32_t value = -77;
    EXPECT_EQ(audio_int_field_parse(c.text, 0, 100, &value), c.ok) << "case " << i;
    EXPECT_EQ(value, c.ok ? c.value : -77) << "case " << i << ": untouched on failure";
  }
  int32_t value = 0;
  // A minus sign is valid syntax; "-1" fails above because its range starts at 0. The digits here
  // make 2147483648, one more than INT32_MAX, so collecting them in a signed 32-bit value would
  // overflow before the sign is applied.
  EXPECT_EQ(audio_int_field_parse(u"-2147483648", INT32_MIN, 0, &value), 1);
  EXPECT_EQ(value, INT32_MIN);
  EXPECT_EQ(audio_int_field_parse(u"2147483647", 0, INT32_MAX, &value), 1);
  EXPECT_EQ(value, INT32_MAX);
  EXPECT_EQ(audio_int_field_parse(u"2147483648", 0, INT32_MAX, &value), 0);
  // Null text and a null result pointer are both answered with 0.
  EXPECT_EQ(audio_int_field_parse(nullptr, 0, 100, &value), 0);
  EXPECT_EQ(audio_int_field_parse(u"5", 0, 100, nullptr), 0);
}

TEST(AudioDiagnostics, TheTextOfZeroAndOfLiveStatistics) {
  char16_t text[kAudioDiagnosticsSize];
  const AudioStats zero = {};
  audio_settings_diagnostics(text, kAudioDiagnosticsSize, &zero, u"");
  EXPECT_EQ(std::u16string(text),
            u"Device: Audio device not open\r\nRate: 0 Hz | Queue: 0 frames | Safe: 0 | Target: 0\r\n"
            u"Average safe latency: 0.00 ms | Ratio: 0.000000\r\nUnderruns: 0 | Recoveries: 0 | Dropped: 0\r\n"
            u"Write failures: 0 | Device reopens: 0");

  AudioStats s = {};
  s.output_rate = 48000;
  s.queued = 2160;
  s.safe = 1900;
  s.target = 4320;
  s.average_latency = 45.25f;
  s.rate_ratio = 1.0025f;
  s.underruns = 3;
  s.recoveries = 2;
  // Above 2^32: cut to 32 bits it would print as 705032704.
  s.write_failures = 5000000000ull;
  audio_settings_diagnostics(text, kAudioDiagnosticsSize, &s, u"Speakers");
  EXPECT_EQ(std::u16string(text),
            u"Device: Speakers\r\nRate: 48000 Hz | Queue: 2160 frames | Safe: 1900 | Target: 4320\r\n"
            u"Average safe latency: 45.25 ms | Ratio: 1.002500\r\nUnderruns: 3 | Recoveries: 2 | Dropped: 0\r\n"
            u"Write failures: 5000000000 | Device reopens: 0");

  // Ten units hold nine characters and the terminator, so the text is cut, not overrun. The null
  // device name reads like an empty one.
  char16_t small[10];
  audio_settings_diagnostics(small, 10, &zero, nullptr);
  EXPECT_EQ(std::u16string(small), u"Device: A");
}

TEST(AudioSettingsEnables, EachCheckboxGovernsItsOwnControls) {
  struct Case {
    uint32_t latency, drift, recovery;
    AudioSettingsEnables expected;
  } cases[] = {
      {0, 0, 0, {0, 0, 0, 0, 0, 0}},
      {1, 0, 0, {1, 0, 0, 0, 0, 0}},
      {0, 1, 0, {0, 1, 1, 1, 1, 0}},
      {0, 0, 1, {0, 0, 0, 0, 0, 1}},
      {1, 1, 1, {1, 1, 1, 1, 1, 1}},
  };
  // The rows with one flag set show its reach: drift governs four controls, latency and recovery
  // one each.
  for (const Case& c : cases) {
    const AudioSettingsEnables e = audio_settings_enables(c.latency, c.drift, c.recovery);
    EXPECT_EQ(e.latency_list, c.expected.latency_list);
    EXPECT_EQ(e.tolerance, c.expected.tolerance);
    EXPECT_EQ(e.correction, c.expected.correction);
    EXPECT_EQ(e.averaging, c.expected.averaging);
    EXPECT_EQ(e.integral, c.expected.integral);
    EXPECT_EQ(e.recovery_limit, c.expected.recovery_limit);
  }
}

}  // namespace
