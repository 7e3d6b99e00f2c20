/*
 * Turns a slot number into a file path, label text and window rectangles for snapshots. The text
 * results are written through the text16 helpers into the caller's buffer. Slot numbers start at
 * 1, while the layout arrays are indexed from 0, so slot 1 belongs to row 0 if rows follow slot
 * order.
 */
#include "launcher/snapshot_slots.h"

#include "launcher/text16.h"

namespace {

Rect32 place(int32_t x, int32_t y, int32_t w, int32_t h) { return Rect32{x, y, x + w, y + h}; }

}  // namespace

// A slot out of range becomes 1, not the nearest bound. The check runs on 64 bits, before
// narrowing could wrap a large value into range.
int32_t snapshot_slot_clamp(int64_t slot) {
  return slot >= 1 && slot <= kSnapshotSlotCount ? static_cast<int32_t>(slot) : 1;
}

int snapshot_slot_file_path(char16_t* out, size_t capacity, const char16_t* folder, int32_t slot) {
  if (!out || capacity == 0) return 0;
  out[0] = 0;
  if (slot < 1 || slot > kSnapshotSlotCount || !folder || !folder[0]) return 0;
  char16_t name[kText16NumberSize + 32];
  text16_format_key(name, sizeof name / sizeof name[0], u"\\snapshot-slot-", slot);
  // The append returns the length of the whole name, not just the suffix, so the capacity check
  // below covers every unit.
  const size_t name_length = text16_append(name, sizeof name / sizeof name[0], u".scsnap");
  size_t folder_length = 0;
  while (folder[folder_length]) ++folder_length;
  // A cut path would name another file: refuse it.
  if (folder_length + name_length >= capacity) return 0;
  text16_copy(out, capacity, folder);
  text16_append(out, capacity, name);
  return 1;
}

void snapshot_label_text(char16_t* out, size_t capacity, int exists, const char16_t* date, const char16_t* time,
                         int load_mode, int loaded) {
  if (!out || capacity == 0) return;
  if (!exists) {
    text16_copy(out, capacity, load_mode ? u"Empty slot - Not loaded" : u"Empty slot");
    return;
  }
  text16_copy(out, capacity, u"Saved ");
  text16_append(out, capacity, date ? date : u"Date unavailable");
  text16_append(out, capacity, u" ");
  text16_append(out, capacity, time ? time : u"");
  if (load_mode) text16_append(out, capacity, loaded ? u" - Loaded" : u" - Not loaded");
}

SnapshotLayout snapshot_layout(int32_t w, int32_t h) {
  SnapshotLayout layout = {};
  layout.instructions = place(18, 16, w - 36, 54);
  for (int32_t n = 0; n < kSnapshotSlotCount; ++n) {
    // Rows are 52 apart: row 1's button spans y 134 to 168.
    layout.buttons[n] = place(24, 82 + 52 * n, 62, 34);
    layout.labels[n] = place(104, 88 + 52 * n, w - 128, 26);
  }
  layout.status = place(24, h - 94, w - 48, 30);
  layout.close = place(w / 2 - 58, h - 50, 116, 34);
  return layout;
}
