// The Audio Settings window's rules that need no window: the number rule of its edits, the
// diagnostics text and which controls the three checkboxes enable.
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/audio_output.h"

// Units of the diagnostics text, the terminator included.
constexpr size_t kAudioDiagnosticsSize = 1024;

// 1 with `*value` set when `text` is a decimal number (an optional sign, then digits, nothing
// else) that fits 32 bits and lies in minimum..maximum; else 0 and `*value` is untouched.
int audio_int_field_parse(const char16_t* text, int32_t minimum, int32_t maximum, int32_t* value);

// The diagnostics text of a statistics snapshot and the output's device name ("Audio device
// not open" when empty or null), cut to `capacity` - 1 units and terminated.
void audio_settings_diagnostics(char16_t* out, size_t capacity, const AudioStats* stats, const char16_t* device);

// The controls the checkboxes govern; 1 = enabled. The enable checkbox governs nothing.
struct AudioSettingsEnables {
  uint32_t latency_list;    // latency checkbox
  uint32_t tolerance;       // drift checkbox
  uint32_t correction;      // drift checkbox
  uint32_t averaging;       // drift checkbox
  uint32_t integral;        // drift checkbox
  uint32_t recovery_limit;  // recovery checkbox
};
AudioSettingsEnables audio_settings_enables(uint32_t latency_checked, uint32_t drift_checked,
                                            uint32_t recovery_checked);
