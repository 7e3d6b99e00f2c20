// Serialising and parsing the time-trial file image.
#include "host/time_trial_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kMissing[] = "Time Trial data is missing or truncated.";
constexpr char kUnsupported[] = "Unsupported Vantorix Time Trial data format.";
constexpr char kBadLastRun[] = "Time Trial last-run record is invalid.";
constexpr char kNoMemory[] = "Out of memory loading Time Trial data.";
constexpr char kBadRecord[] = "Time Trial contains an invalid track/car/gearbox record.";

struct Header {
  char magic[4];
  uint16_t version;
  uint16_t record_size;
  uint32_t tracks;
  uint32_t cars;
  uint32_t per_track_car;
  uint32_t header_size;
  uint32_t word_24;
  uint32_t zero_28;
};
static_assert(sizeof(Header) == kTimeTrialHeaderSize);

constexpr size_t kRecordsOffset = kTimeTrialHeaderSize + sizeof(TimeTrialResult);
static_assert(kRecordsOffset + sizeof(TimeTrialStore::by_gearbox) == kTimeTrialFileSize);
static_assert(kRecordsOffset + sizeof(TimeTrialStore::by_car) == kTimeTrialFileV5Size);

void set_reason(char* reason, size_t capacity, const char* text) {
  if (reason && capacity) std::snprintf(reason, capacity, "%s", text);
}

int fail(char* reason, size_t capacity, const char* text) {
  set_reason(reason, capacity, text);
  return 0;
}

bool present(const TimeTrialResult& r) { return (r.flags & kTimeTrialPresent) != 0; }

}  // namespace

int time_trial_serialize(const TimeTrialStore* store, uint8_t* buffer, size_t size) {
  if (!store || !buffer || size < kTimeTrialFileSize) return 0;
  std::memset(buffer, 0, kTimeTrialFileSize);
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
  if (!store || !data || size < 8) return fail(reason, capacity, kMissing);
  Header h = {};
  std::memcpy(&h, data, size < sizeof h ? size : sizeof h);
  if (std::memcmp(h.magic, "VXTT", 4) != 0) return fail(reason, capacity, kUnsupported);
  if (h.version == 1 || h.version == 2) {
    time_trial_store_init(store);
    store->needs_save = 1;
    set_reason(reason, capacity, "");
    return 1;
  }
  const bool v5 = h.version == 5 && size == kTimeTrialFileV5Size && h.per_track_car == kTimeTrialPlaces;
  const bool v6 = h.version == 6 && size == kTimeTrialFileSize && h.per_track_car == kTimeTrialGearboxes * kTimeTrialPlaces;
  if (h.record_size != sizeof(TimeTrialResult) || h.tracks != kTimeTrialTracks || h.cars != kTimeTrialCars ||
      h.header_size != kTimeTrialHeaderSize || !(v5 || v6))
    return fail(reason, capacity, kUnsupported);

  TimeTrialResult last;
  std::memcpy(&last, data + kTimeTrialHeaderSize, sizeof last);
  if (!time_trial_result_valid(&last, 1)) return fail(reason, capacity, kBadLastRun);

  auto* next = static_cast<TimeTrialStore*>(std::calloc(1, sizeof(TimeTrialStore)));
  if (!next) return fail(reason, capacity, kNoMemory);

  // Run numbers of empty entries are not looked at: only stored runs count.
  uint32_t largest = present(last) ? last.run_number : 0;
  const uint32_t gearboxes = v6 ? kTimeTrialGearboxes : 1;
  const uint8_t* at = data + kRecordsOffset;
  for (uint32_t track = 0; track < kTimeTrialTracks; ++track) {
    for (uint32_t car = 0; car < kTimeTrialCars; ++car) {
      for (uint32_t g = 0; g < gearboxes; ++g) {
        for (uint32_t place = 0; place < kTimeTrialPlaces; ++place, at += sizeof(TimeTrialResult)) {
          TimeTrialResult r;
          std::memcpy(&r, at, sizeof r);
          if (!time_trial_result_valid(&r, 1) ||
              (present(r) && (r.track != track || r.car != car || (v6 && r.gearbox != g)))) {
            std::free(next);
            return fail(reason, capacity, kBadRecord);
          }
          if (!present(r)) continue;
          time_trial_insert(next, &r);
          if (r.run_number > largest) largest = r.run_number;
        }
      }
    }
  }
  if (v5 && present(last)) time_trial_insert(next, &last);
  next->last_run = last;
  next->next_run = largest == kTimeTrialLastRunNumber ? largest : largest + 1;
  next->needs_save = v5 ? 1 : 0;
  std::memcpy(store, next, sizeof *store);
  std::free(next);
  set_reason(reason, capacity, "");
  return 1;
}
