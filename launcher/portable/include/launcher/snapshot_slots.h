// The snapshot slots' portable rules: the slot number's range, the slot file's path beside the
// Saves folder, the text of a slot's label and the places of the Snapshot window's controls.
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/geometry.h"

constexpr int32_t kSnapshotSlotCount = 5;
// Longest slot label, the terminator included.
constexpr size_t kSnapshotLabelSize = 192;

// The slot, or 1 when it lies outside 1..5.
int32_t snapshot_slot_clamp(int64_t slot);

// "<folder>\snapshot-slot-<slot>.scsnap" into `out` (capacity in units, last unit always zero).
// 1 on success; 0 with an empty text (when the capacity is not zero) for a slot outside 1..5,
// an empty or null folder, or a path that does not fit.
int snapshot_slot_file_path(char16_t* out, size_t capacity, const char16_t* folder, int32_t slot);

// A slot's label. `exists`: the slot's file is there. `date` and `time`: the formatted last-write
// date and time, null when their formatting failed (both null when the time's conversion
// failed). `load_mode`: the Load Snapshot window's wording; `loaded`: the slot is the loaded one.
// Cut to `capacity` - 1 units and terminated.
void snapshot_label_text(char16_t* out, size_t capacity, int exists, const char16_t* date, const char16_t* time,
                         int load_mode, int loaded);

// The Snapshot window's controls in a client area of w x h.
struct SnapshotLayout {
  Rect32 instructions;
  Rect32 buttons[kSnapshotSlotCount];
  Rect32 labels[kSnapshotSlotCount];
  Rect32 status;
  Rect32 close;
};
SnapshotLayout snapshot_layout(int32_t w, int32_t h);
