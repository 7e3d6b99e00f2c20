/*
 * Describes the leaf values of a snapshot file in a table of names, ids, groups, offsets and array
 * shapes, and uses it to aim edits at single values. The table is derived from compile-time field
 * lists walked in file order, header, core and then audio, and is built once on first use.
 * snapshot_apply_edits decodes a byte stream of edits onto a file, while snapshot_field_edit and
 * snapshot_mutate_edits write edits in that same layout, so encoder and decoder must change
 * together. Checksums are recomputed after the edits unless one of them asks to keep them.
 */
#include "testing/snapshot_fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "audio/sdsp.h"
#include "audio/smp_state.h"
#include "audio_snapshot_format.h"
#include "core/snapshot.h"
#include "core/static_core.h"
#include "edition/music_engines.h"

namespace {

// The records with a field list: each() calls f(name, offset, (T*)nullptr) for every field.
template <typename T>
struct Record {
  // Types without a specialisation, array types included, report false, which is how add() knows
  // where to stop descending.
  static constexpr bool kListed = false;
};

// The null pointer only carries the field's type to the callback and is never dereferenced.
// Further arguments from a list are ignored.
#define FIELD_CALL(field, ...) f(#field, offsetof(Self, field), static_cast<decltype(Self::field)*>(nullptr));
#define LISTED_RECORD(type, list)          \
  template <>                              \
  struct Record<type> {                    \
    using Self = type;                     \
    static constexpr bool kListed = true;  \
    template <typename F>                  \
    static void each(F&& f) {              \
      list(FIELD_CALL)                     \
    }                                      \
  };
LISTED_RECORD(SnapshotHeader, SNAPSHOT_HEADER_FIELDS)
LISTED_RECORD(StaticCore, STATIC_CORE_FIELDS)
LISTED_RECORD(CoreFailureRecord, CORE_FAILURE_FIELDS)
LISTED_RECORD(SchedulerBlock, SCHEDULER_FIELDS)
LISTED_RECORD(MenuCueState, MENU_CUE_FIELDS)
LISTED_RECORD(EditionMenuState, EDITION_MENU_FIELDS)
LISTED_RECORD(EditionRaceState, EDITION_RACE_FIELDS)
LISTED_RECORD(OverlayFont, OVERLAY_FONT_FIELDS)
LISTED_RECORD(RivalState, RIVAL_STATE_FIELDS)
LISTED_RECORD(FpsRemainderBlock, FPS_REMAINDER_FIELDS)
LISTED_RECORD(OverlaySpriteRecord, OVERLAY_SPRITE_FIELDS)
LISTED_RECORD(SpriteListSlot, SPRITE_LIST_FIELDS)
LISTED_RECORD(RivalRecord, RIVAL_RECORD_FIELDS)
LISTED_RECORD(PlayerSetupBlock, PLAYER_SETUP_FIELDS)
LISTED_RECORD(TimeTrialResult, TIME_TRIAL_RESULT_FIELDS)
LISTED_RECORD(EngineStateHeader, ENGINE_STATE_FIELDS)
LISTED_RECORD(TracePlayerStateHeader, TRACE_PLAYER_STATE_FIELDS)
LISTED_RECORD(SmpTimer, SMP_TIMER_FIELDS)
LISTED_RECORD(SmpState, SMP_STATE_FIELDS)
LISTED_RECORD(SdspVoice, SDSP_VOICE_FIELDS)
LISTED_RECORD(SdspState, SDSP_STATE_FIELDS)
#undef LISTED_RECORD
#undef FIELD_CALL

struct Builder {
  SnapshotFieldTable& table;

  // groups and group_fields grow together, so the returned index is valid in both.
  uint32_t group(const std::string& name) {
    table.groups.push_back(name);
    table.group_fields.emplace_back();
    return uint32_t(table.groups.size() - 1);
  }

  void leaf(const std::string& name, uint32_t group, uint32_t offset, uint32_t size,
            const std::vector<SnapshotFieldDim>& dims) {
    // The index is taken before the push below, so it is that of the new entry. size is the size
    // of one element; the arrays around it are described by dims alone.
    table.group_fields[group].push_back(uint32_t(table.fields.size()));
    table.fields.push_back({name, snapshot_field_id(name), group, offset, size, dims});
  }

  // The fields of a value of type T at `offset`, inside the arrays `dims`.
  template <typename T>
  void add(const std::string& name, uint32_t group, uint32_t offset, std::vector<SnapshotFieldDim> dims) {
    if constexpr (std::is_array_v<T>) {
      using E = std::remove_extent_t<T>;
      // Dimensions run from outermost to innermost: uint16_t[4][3] yields {4, 6} and then {3, 2},
      // as count and byte stride.
      dims.push_back({uint32_t(std::extent_v<T>), uint32_t(sizeof(E))});
      add<E>(name, group, offset, dims);
    } else if constexpr (Record<T>::kListed) {
      // The enclosing dims are passed down, so an array of records gives one leaf per member, with
      // the record's size as stride, and not one leaf per element.
      Record<T>::each([&](const char* field, size_t at, auto* type) {
        add<std::remove_pointer_t<decltype(type)>>(name + "." + field, group, offset + uint32_t(at), dims);
      });
    } else if constexpr (std::is_integral_v<T>) {
      leaf(name, group, offset, sizeof(T), dims);
    } else if constexpr (!std::is_pointer_v<T>) {
      // Other types, such as enums, are exposed as sizeof(T) single bytes. Pointers match no
      // branch and get no leaf, so no field edit can name them.
      static_assert(std::is_trivially_copyable_v<T>);
      dims.push_back({uint32_t(sizeof(T)), 1});
      leaf(name, group, offset, 1, dims);
    }
  }

  // The record: its own scalars and arrays in group "core", each record it holds in a group of
  // its own.
  void record(uint32_t offset) {
    static_assert(Record<StaticCore>::kListed);
    const uint32_t core = group("core");
    Record<StaticCore>::each([&](const char* field, size_t at, auto* type) {
      using T = std::remove_pointer_t<decltype(type)>;
      // An array of listed records is not itself listed, so it lands in the "core" group.
      if constexpr (Record<T>::kListed) add<T>(field, group(field), offset + uint32_t(at), {});
      else add<T>(std::string("core.") + field, core, offset + uint32_t(at), {});
    });
  }

  // An AudioSnapshot of `version` at `offset`, in the section's group.
  void audio_snapshot(const std::string& section, uint32_t group, uint32_t offset, uint32_t version) {
    using namespace audio_snapshot;
// Versions other than 4 get only the header fields that lie before kDormantFlag. substr(1) drops
// the first character of the field's name, and a count of 1 gets no dimension.
#define HEADER_FIELD(field, at, size, count)                                                         \
    if (version == 4 || (at) < kDormantFlag)                                                         \
      leaf(section + ".header." + std::string(#field).substr(1), group, offset + uint32_t(at), size,   \
           (count) > 1 ? std::vector<SnapshotFieldDim>{{count, size}} : std::vector<SnapshotFieldDim>{});
    AUDIO_SNAPSHOT_HEADER_FIELDS(HEADER_FIELD)
#undef HEADER_FIELD
    add<SmpState>(section + ".smp", group, offset + uint32_t(kSmpAt), {});
    leaf(section + ".aram", group, offset + uint32_t(kAramAt), 1, {{65536, 1}});
    leaf(section + ".known", group, offset + uint32_t(kKnownAt), 1, {{8192, 1}});
    add<SdspState>(section + ".dsp", group, offset + uint32_t(kDspAt), {});
    if (version != 9) return;
    add<SdspState>(section + ".overlay", group, offset + uint32_t(kOverlayAt), {});
    leaf(section + ".overlay_aram", group, offset + uint32_t(kOverlayAramAt), 1, {{65536, 1}});
    leaf(section + ".overlay_known", group, offset + uint32_t(kOverlayKnownAt), 1, {{8192, 1}});
  }

  // The audio block at `offset`: game, VX2, VX3, trace player; its end.
  uint32_t audio(uint32_t offset) {
    // The order of sections and the way offset advances must match the file; build() checks only
    // the total size.
    audio_snapshot("game", group("game"), offset, 9);
    offset += uint32_t(audio_snapshot::kSizeV9);
    for (const char* engine : {"vx2", "vx3"}) {
      const uint32_t g = group(engine);
      add<EngineStateHeader>(std::string(engine) + ".engine", g, offset, {});
      audio_snapshot(engine, g, offset + uint32_t(sizeof(EngineStateHeader)), 4);
      offset += uint32_t(sizeof(EngineStateHeader) + audio_snapshot::kSizeV4);
    }
    const uint32_t trace = group("trace");
    add<TracePlayerStateHeader>("trace.engine", trace, offset, {});
    audio_snapshot("trace", trace, offset + uint32_t(sizeof(TracePlayerStateHeader)), 9);
    return offset + uint32_t(sizeof(TracePlayerStateHeader) + audio_snapshot::kSizeV9);
  }
};

SnapshotFieldTable build() {
  SnapshotFieldTable t;
  Builder b{t};
  b.add<SnapshotHeader>("header", b.group("header"), 0, {});
  b.record(sizeof(SnapshotHeader));
  const uint32_t audio_at = uint32_t(sizeof(SnapshotHeader) + sizeof(StaticCore));
  t.file_size = b.audio(audio_at);
  // Ids are hashes of names, so two names can collide, and a selector would then be ambiguous. The
  // table refuses to be built in that case.
  std::unordered_map<uint32_t, size_t> ids;
  for (size_t i = 0; i < t.fields.size(); ++i)
    if (!ids.emplace(t.fields[i].id, i).second) {
      std::fprintf(stderr, "snapshot fields: %s and %s share an id\n", t.fields[i].name.c_str(),
                   t.fields[ids[t.fields[i].id]].name.c_str());
      std::abort();
    }
  // Catches a section list that no longer adds up to the audio size the snapshot code reports.
  if (t.file_size - audio_at != snapshot_audio_size()) {
    std::fprintf(stderr, "snapshot fields: the audio block is %llu bytes, the sections make %llu\n",
                 static_cast<unsigned long long>(snapshot_audio_size()),
                 static_cast<unsigned long long>(t.file_size - audio_at));
    std::abort();
  }
  return t;
}

// The field a selector names: the one with that id, else group and field by its halves.
const SnapshotField& pick(const SnapshotFieldTable& t, uint32_t selector) {
  // The index is built from the first table passed in and kept for later calls, so t must be the
  // one shared table from snapshot_fields().
  static const std::unordered_map<uint32_t, uint32_t> by_id = [&] {
    std::unordered_map<uint32_t, uint32_t> m;
    for (uint32_t i = 0; i < t.fields.size(); ++i) m.emplace(t.fields[i].id, i);
    return m;
  }();
  const auto found = by_id.find(selector);
  if (found != by_id.end()) return t.fields[found->second];
  // Makes any selector usable: 0x00020005 means group 2, field 5, each reduced modulo the count.
  // This requires every group to hold at least one field.
  const auto& group = t.group_fields[(selector >> 16) % t.group_fields.size()];
  return t.fields[group[(selector & 0xFFFF) % group.size()]];
}

uint32_t get32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The boundary value of `kind` in `size` bytes, little-endian.
void boundary(uint8_t kind, uint32_t size, uint8_t* out) {
  // size must be at least 1. The high-bit kind in four bytes gives 00 00 00 80, which is
  // 0x80000000.
  std::memset(out, kind == kValueMax ? 0xFF : 0, size);
  if (kind == kValueOne) out[0] = 1;
  if (kind == kValueHighBit) out[size - 1] = 0x80;
}

constexpr size_t kFieldEditSize = 10;  // op, selector, element, kind

// Writes no value bytes after the kind, so it does not suit kValueGiven, for which the decoder
// expects f.size more bytes.
void put_field_edit(uint8_t* out, uint32_t id, uint32_t element, uint8_t kind) {
  out[0] = kEditField;
  put32(out + 1, id);
  put32(out + 5, element);
  out[9] = kind;
}

}  // namespace

uint32_t SnapshotField::values() const {
  // A field outside any array has no dims and counts as one value.
  uint32_t n = 1;
  for (const SnapshotFieldDim& d : dims) n *= d.count;
  return n;
}

uint32_t SnapshotField::value_offset(uint32_t element) const {
  uint32_t at = offset, rest = element;
  // Splits the element number with the last dimension running fastest. With dims {4, 6} and {3,
  // 2}, element 5 is [1][2], at 1 * 6 + 2 * 2 = 10 bytes past offset.
  for (size_t i = dims.size(); i-- > 0;) {
    at += (rest % dims[i].count) * dims[i].stride;
    rest /= dims[i].count;
  }
  return at;
}

uint32_t snapshot_field_id(const std::string& name) {
  // This is 32-bit FNV-1a. The id depends on the name alone, so reordering fields keeps stored
  // edits valid, while renaming one breaks them.
  uint32_t h = 0x811C9DC5u;
  for (unsigned char c : name) h = (h ^ c) * 0x01000193u;
  return h;
}

const SnapshotFieldTable& snapshot_fields() {
  static const SnapshotFieldTable table = build();
  return table;
}

// Applies edits until the data runs out. A truncated edit ends the loop, but the earlier ones stay
// and the checksum step still runs.
void snapshot_apply_edits(std::vector<uint8_t>& file, const uint8_t* data, size_t size) {
  const SnapshotFieldTable& t = snapshot_fields();
  // Length edits are bounded by the original size, so repeating them cannot grow the file beyond
  // twice that.
  const size_t full = file.size();
  bool keep_checksums = false;
  size_t at = 0;
  while (at < size) {
    const uint8_t op = data[at++] % 4;
    if (op == kEditField) {
      if (size - at < kFieldEditSize - 1) break;
      const SnapshotField& f = pick(t, get32(data + at));
      const uint32_t element = get32(data + at + 4) % f.values();
      const uint8_t kind = data[at + 8] % 5;
      at += kFieldEditSize - 1;
      // Limits f.size to 8 bytes for both ways of filling it.
      uint8_t value[8];
      if (kind == kValueGiven) {
        if (size - at < f.size) break;
        std::memcpy(value, data + at, f.size);
        at += f.size;
      } else {
        boundary(kind, f.size, value);
      }
      const uint32_t to = f.value_offset(element);
      // An earlier length edit may have cut this field off; the write is then dropped, though its
      // bytes have been consumed.
      if (to + f.size <= file.size()) std::memcpy(file.data() + to, value, f.size);
    } else if (op == kEditBytes) {
      if (size - at < 5) break;
      const uint32_t offset = get32(data + at);
      const size_t length = data[at + 4];
      at += 5;
      // A length beyond the remaining data is cut to what is left.
      const size_t taken = length < size - at ? length : size - at;
      if (!file.empty()) {
        const size_t to = offset % file.size();
        // The copy stops at the end of the file, but the whole payload is still skipped, so the
        // next edit starts in the right place. In a 100-byte file, offset 98 with 5 bytes writes 2
        // and consumes 5.
        std::memcpy(file.data() + to, data + at, taken < file.size() - to ? taken : file.size() - to);
      }
      at += taken;
    } else if (op == kEditLength) {
      if (size - at < 4) break;
      file.resize(get32(data + at) % (2 * full + 1));
      at += 4;
    } else {
      keep_checksums = true;
    }
  }
  if (keep_checksums || file.size() < sizeof(SnapshotHeader)) return;
  SnapshotHeader header;
  std::memcpy(&header, file.data(), sizeof header);
  // The edits may have changed the sizes in the header. The sum is 64-bit so that huge sizes
  // cannot wrap, and if the sections do not fit, the checksums stay as they are.
  if (sizeof header + uint64_t(header.core_size) + header.audio_size > file.size()) return;
  header.core_checksum = snapshot_checksum(file.data() + sizeof header, header.core_size);
  header.audio_checksum = snapshot_checksum(file.data() + sizeof header + header.core_size, header.audio_size);
  std::memcpy(file.data(), &header, sizeof header);
}

std::vector<uint8_t> snapshot_field_edit(const std::string& name, uint32_t element, uint8_t kind) {
  const uint32_t id = snapshot_field_id(name);
  // pick() falls back to some other field for an unknown id, so comparing names is what detects a
  // misspelled one.
  if (pick(snapshot_fields(), id).name != name) {
    std::fprintf(stderr, "snapshot fields: no field %s\n", name.c_str());
    std::abort();
  }
  std::vector<uint8_t> edit(kFieldEditSize);
  put_field_edit(edit.data(), id, element, kind);
  return edit;
}

size_t snapshot_mutate_edits(uint8_t* data, size_t size, size_t max_size, uint32_t seed,
                             size_t (*fallback)(uint8_t* data, size_t size, size_t max_size)) {
  // Xorshift would stay at 0 forever from a zero state, hence the forced low bit. Seeds 2 and 3
  // therefore give the same sequence.
  uint32_t x = seed | 1;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  const uint32_t how = next() % 8;  // 0-2 a new input of one edit, 3-5 one more edit, 6-7 the fallback
  // Without a fallback, 6 and 7 make a field edit too. If max_size cannot hold one edit and there
  // is no fallback, the input is returned unchanged.
  if ((how >= 6 && fallback) || max_size < kFieldEditSize) return fallback ? fallback(data, size, max_size) : size;
  const SnapshotFieldTable& t = snapshot_fields();
  // The group is drawn first, so a field in a small group comes up more often than one in a large
  // group.
  const auto& group = t.group_fields[next() % t.group_fields.size()];
  const SnapshotField& f = t.fields[group[next() % group.size()]];
  const uint32_t element = next() % f.values();
  const uint8_t kind = uint8_t(next() % 4);
  // An edit that does not fit at the end replaces the whole input: with size 25 and max_size 30 it
  // goes to 0 and the new size is 10.
  const size_t at = how <= 2 || size + kFieldEditSize > max_size ? 0 : size;
  put_field_edit(data + at, f.id, element, kind);
  return at + kFieldEditSize;
}
