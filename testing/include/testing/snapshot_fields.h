// The named fields of a snapshot file of this build (version 4), for the snapshot fuzz targets:
// the file header, the record and the four audio sections, every field of every record taken
// from the field list that the record's layout checks use (SNAPSHOT_HEADER_FIELDS,
// STATIC_CORE_FIELDS, SCHEDULER_FIELDS, ..., SMP_STATE_FIELDS, SDSP_STATE_FIELDS), so that no
// offset is written down twice. Pointers, which a file holds as zero and a load ignores, are left
// out; a record without a list (the audio RAM, a bitmap) is one field of bytes.
//
// And the edits a fuzz input makes to a saved file, field by field or byte by byte:
//
//   op byte % 4   then
//   0 field       u32 selector, u32 element, u8 value kind: 0 zero, 1 one, 2 all ones, 3 the high
//                 bit alone, 4 the next `size` input bytes
//   1 bytes       u32 file offset (modulo the length), u8 length, that many bytes
//   2 length      u32: the file cut to, or grown with zeros to, this modulo twice its length + 1
//   3 checksums   the file's checksums stay as the edits leave them (else they are mended)
//
// A selector that is the id of a field names it; any other picks a group by its high half and a
// field of the group by its low half. The element is taken modulo the field's values. A shorter
// tail is ignored. All values are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One level of a field's values: an array of the field, or of a record holding it.
struct SnapshotFieldDim {
  uint32_t count;
  uint32_t stride;
};

struct SnapshotField {
  std::string name;                   // "sched.in_service", "game.smp.fail_kind", "header.version"
  uint32_t id;                        // FNV-1a over 32 bits of the name
  uint32_t group;                     // index into SnapshotFieldTable::groups
  uint32_t offset;                    // of its first value in the file
  uint32_t size;                      // bytes of one value: 1, 2, 4 or 8
  std::vector<SnapshotFieldDim> dims;  // outermost first; none for a single value
  uint32_t values() const;
  // File offset of value `element` (0 to values() - 1).
  uint32_t value_offset(uint32_t element) const;
};

struct SnapshotFieldTable {
  std::vector<SnapshotField> fields;
  std::vector<std::string> groups;                 // "header", "core", "sched", ..., "game", "trace"
  std::vector<std::vector<uint32_t>> group_fields;  // the fields of each group
  uint64_t file_size;                              // of a version-4 file of this build
};

// Built on first use; the sections' sizes are checked against the snapshot file's.
const SnapshotFieldTable& snapshot_fields();

// FNV-1a over 32 bits.
uint32_t snapshot_field_id(const std::string& name);

// Edit kinds and the value kinds of a field edit.
constexpr uint8_t kEditField = 0, kEditBytes = 1, kEditLength = 2, kEditKeepChecksums = 3;
constexpr uint8_t kValueZero = 0, kValueOne = 1, kValueMax = 2, kValueHighBit = 3, kValueGiven = 4;

// Applies the edits in `data` to `file` (a version-4 file of this build) and mends its
// checksums unless an edit says not to.
void snapshot_apply_edits(std::vector<uint8_t>& file, const uint8_t* data, size_t size);

// One field edit of field `name` (which must exist), value `element` and `kind`.
std::vector<uint8_t> snapshot_field_edit(const std::string& name, uint32_t element, uint8_t kind);

// The mutation of the snapshot targets: mostly a field edit with a boundary value (a group, a
// field of it, one of its values and kinds 0-3 chosen at random), appended to the input or in
// place of it; else `fallback` (libFuzzer's own mutation of the bytes). Returns the new size.
size_t snapshot_mutate_edits(uint8_t* data, size_t size, size_t max_size, uint32_t seed,
                             size_t (*fallback)(uint8_t* data, size_t size, size_t max_size));
