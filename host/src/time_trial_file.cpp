// Serialising and parsing the time-trial file image.
#include "host/time_trial_file.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kMissing[] = "Time Trial data is missing or truncated.";
constexpr char kUnsupported[] = "Unsupported Vantorix Time Trial data format.";
constexpr char kBadLastRun[] = "Time Trial last-run record is invalid.";
constexpr char kBadRecord[] = "Time Trial contains an invalid track/car/gearbox record.";

// This struct is copied to and from the image as raw bytes, so its field order and sizes are the
// file layout. The assertion below stops the build if a new field or padding changes the size.
struct Header {
  char magic[4];
  uint16_t version;
  uint16_t record_size;
  uint32_t tracks;
  uint32_t cars;
  uint32_t per_track_car;
  uint32_t header_size;
  // Written as 3 and not compared on parse, so another value here does not refuse a file.
  uint32_t word_24;
  uint32_t zero_28;
};
static_assert(sizeof(Header) == kTimeTrialHeaderSize);

// The last run sits between the header and the tables. The two assertions tie each file size to a
// table shape: version 6 holds the lists split by gearbox, version 5 one list per track and car.
constexpr size_t kRecordsOffset = kTimeTrialHeaderSize + sizeof(TimeTrialResult);
static_assert(kRecordsOffset + sizeof(TimeTrialStore::by_gearbox) == kTimeTrialFileSize);
static_assert(kRecordsOffset + sizeof(TimeTrialStore::by_car) == kTimeTrialFileV5Size);

// A null buffer or zero capacity is skipped, so callers may leave the text out. Longer texts are
// cut to fit and still terminated.
void set_reason(char* reason, size_t capacity, const char* text) {
  if (reason && capacity) std::snprintf(reason, capacity, "%s", text);
}

int fail(char* reason, size_t capacity, const char* text) {
  set_reason(reason, capacity, text);
  return 0;
}

bool present(const TimeTrialResult& r) { return (r.flags & kTimeTrialPresent) != 0; }

// Calls `visit(track, car, gearbox, record)` for each record of the tables in file order, until
// it returns false; false then. A track's records are copied out at once (the image need not be
// aligned).
template <typename Visit>
bool for_each_record(const uint8_t* at, bool gearbox_split, Visit visit) {
  const uint32_t gearboxes = gearbox_split ? kTimeTrialGearboxes : 1;
  // Sized for the split layout. The unsplit one fills just the front of it.
  TimeTrialResult track_records[kTimeTrialCars * kTimeTrialGearboxes * kTimeTrialPlaces];
  const size_t track_bytes = kTimeTrialCars * gearboxes * kTimeTrialPlaces * sizeof(TimeTrialResult);
  for (uint32_t track = 0; track < kTimeTrialTracks; ++track, at += track_bytes) {
    std::memcpy(track_records, at, track_bytes);
    const TimeTrialResult* r = track_records;
    for (uint32_t car = 0; car < kTimeTrialCars; ++car) {
      for (uint32_t g = 0; g < gearboxes; ++g) {
        for (uint32_t place = 0; place < kTimeTrialPlaces; ++place, ++r) {
          if (!visit(track, car, g, *r)) return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

// The per-car tables and the next run number are not written, because parsing rebuilds both from
// the records.
int time_trial_serialize(const TimeTrialStore* store, uint8_t* buffer, size_t size) {
  if (!store || !buffer || size < kTimeTrialFileSize) return 0;
  // The header, the last run and the tables fill the image: nothing is zeroed first.
  Header h = {};
  std::memcpy(h.magic, "VXTT", 4);
  h.version = kTimeTrialFileVersion;
  h.record_size = sizeof(TimeTrialResult);
  h.tracks = kTimeTrialTracks;
  h.cars = kTimeTrialCars;
  h.per_track_car = kTimeTrialGearboxes * kTimeTrialPlaces;
  h.header_size = kTimeTrialHeaderSize;
  h.word_24 = 3;
  std::memcpy(buffer, &h, sizeof h);
  std::memcpy(buffer + kTimeTrialHeaderSize, &store->last_run, sizeof store->last_run);
  std::memcpy(buffer + kRecordsOffset, store->by_gearbox, sizeof store->by_gearbox);
  return 1;
}

int time_trial_parse(TimeTrialStore* store, const uint8_t* data, size_t size, char* reason, size_t capacity) {
  // Eight bytes cover the magic, the version and the record size, which is enough to tell the
  // older versions apart.
  if (!store || !data || size < 8) return fail(reason, capacity, kMissing);
  Header h = {};
  // A short file leaves the remaining fields zero. Versions 1 and 2 can still be recognised, while
  // 5 and 6 are refused by the size test below.
  std::memcpy(&h, data, size < sizeof h ? size : sizeof h);
  if (std::memcmp(h.magic, "VXTT", 4) != 0) return fail(reason, capacity, kUnsupported);
  // Nothing is carried over from versions 1 and 2: the store starts empty and is marked for saving
  // in the current format.
  if (h.version == 1 || h.version == 2) {
    time_trial_store_init(store);
    store->needs_save = 1;
    set_reason(reason, capacity, "");
    return 1;
  }
  // The size must match exactly, which keeps the reads at fixed offsets below inside `data`.
  const bool v5 = h.version == 5 && size == kTimeTrialFileV5Size && h.per_track_car == kTimeTrialPlaces;
  const bool v6 = h.version == 6 && size == kTimeTrialFileSize && h.per_track_car == kTimeTrialGearboxes * kTimeTrialPlaces;
  if (h.record_size != sizeof(TimeTrialResult) || h.tracks != kTimeTrialTracks || h.cars != kTimeTrialCars ||
      h.header_size != kTimeTrialHeaderSize || !(v5 || v6))
    return fail(reason, capacity, kUnsupported);

  TimeTrialResult last;
  std::memcpy(&last, data + kTimeTrialHeaderSize, sizeof last);
  if (!time_trial_result_valid(&last, 1)) return fail(reason, capacity, kBadLastRun);

  // Every record is checked before the store is touched, so a refused file leaves it as it was
  // and no second store is needed.
  const uint8_t* records = data + kRecordsOffset;
  // A stored record must name the same track and car as the place it lies in. A version 5 list
  // mixes gearboxes, so there the gearbox only has to pass the validity check.
  const bool valid = for_each_record(records, v6, [v6](uint32_t track, uint32_t car, uint32_t g, const TimeTrialResult& r) {
    return time_trial_result_valid(&r, 1) &&
           (!present(r) || (r.track == track && r.car == car && (!v6 || r.gearbox == g)));
  });
  if (!valid) return fail(reason, capacity, kBadRecord);

  // Run numbers of empty entries are not looked at: only stored runs count.
  uint32_t largest = present(last) ? last.run_number : 0;
  // Nothing can be refused from here on, so the old contents may go.
  std::memset(store, 0, sizeof *store);
  // Inserting ranks the records again, files version 5 records under their own gearbox and
  // rebuilds the per-car tables.
  for_each_record(records, v6, [&](uint32_t, uint32_t, uint32_t, const TimeTrialResult& r) {
    if (present(r)) {
      time_trial_insert(store, &r);
      if (r.run_number > largest) largest = r.run_number;
    }
    return true;
  });
  // The last run may have missed the mixed version 5 list and still earn a place in its gearbox's
  // own list. If it is already there, the insert ignores the exact duplicate.
  if (v5 && present(last)) time_trial_insert(store, &last);
  store->last_run = last;
  // A largest number of 41 gives 42, and a file without runs gives 1, as in a new store. At the
  // last number it stays put instead of wrapping.
  store->next_run = largest == kTimeTrialLastRunNumber ? largest : largest + 1;
  store->needs_save = v5 ? 1 : 0;
  set_reason(reason, capacity, "");
  return 1;
}
