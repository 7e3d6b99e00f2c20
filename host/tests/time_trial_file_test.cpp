// The time-trial file image: round trip, the older versions and every refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/time_trial_file.h"
#include "time_trial_fixtures.h"

namespace {

using Image = std::vector<uint8_t>;

// Init has to run before any other store call; afterwards the tables are empty and the next run
// number is 1.
std::unique_ptr<TimeTrialStore> new_store() {
  auto store = std::make_unique<TimeTrialStore>();
  time_trial_store_init(store.get());
  return store;
}

// These patch an image at a byte offset in the host's byte order. The offset must lie inside the
// image, as nothing here checks it.
void put16(Image& image, size_t at, uint16_t v) { std::memcpy(&image[at], &v, 2); }
void put32(Image& image, size_t at, uint32_t v) { std::memcpy(&image[at], &v, 4); }
// Records start at byte 200, after the 32-byte header and the 168-byte last run. In version 6 the
// index is (track * 4 + car) * 10 + gearbox * 5 + place, so index 17 is track 0, car 1, gearbox 1,
// third place.
void put_record(Image& image, size_t index, const TimeTrialResult& r) {
  std::memcpy(&image[200 + index * sizeof r], &r, sizeof r);
}

Image serialized(const TimeTrialStore& store) {
  Image image(kTimeTrialFileSize);
  EXPECT_EQ(time_trial_serialize(&store, image.data(), image.size()), 1);
  return image;
}

// A version-5 image: five records per track and car, no gearbox split.
Image v5_image(const TimeTrialResult& last) {
  // All bytes not set below stay zero, so every table record is a valid empty entry. The header
  // has the version-6 layout but counts 5 records per track and car, where version 6 has 10.
  Image image(kTimeTrialFileV5Size, 0);
  std::memcpy(image.data(), "VXTT", 4);
  put16(image, 4, 5);
  put16(image, 6, 168);
  put32(image, 8, 32);
  put32(image, 12, 4);
  put32(image, 16, 5);
  put32(image, 20, 32);
  put32(image, 24, 3);
  std::memcpy(&image[32], &last, sizeof last);
  return image;
}

struct ParseResult {
  int ok;
  std::string reason;
};

// The reason starts as "unset", so an empty reason after a success shows that the parser cleared
// it.
ParseResult parse(TimeTrialStore* store, const Image& image) {
  char reason[256] = "unset";
  const int ok = time_trial_parse(store, image.data(), image.size(), reason, sizeof reason);
  return {ok, reason};
}

// The seven runs land in seven different tables and are numbered 1 to 7. The image holds neither
// the next run number nor the by_car tables, so the matches below show that parse rebuilds both:
// the number becomes 7 + 1 = 8.
TEST(TimeTrialFile, RoundTrip) {
  auto store = new_store();
  const uint32_t totals[] = {700, 650, 800, 640, 690, 720, 610};
  for (uint32_t i = 0; i < 7; ++i) {
    const TimeTrialResult r = make_lap_run(static_cast<uint8_t>(i % 3), static_cast<uint8_t>(i % 4), i % 2, totals[i]);
    ASSERT_TRUE(time_trial_stage_result(store.get(), &r));
  }
  const Image image = serialized(*store);
  EXPECT_EQ(std::memcmp(image.data(), "VXTT", 4), 0);
  // The first word packs two 16-bit fields, version 6 in the low half and the record size 168
  // (0xA8) in the high half. The 10 is two gearboxes of five places each.
  const uint32_t header[] = {0x00A80006, 32, 4, 10, 32, 3, 0};
  EXPECT_EQ(std::memcmp(image.data() + 4, header, sizeof header), 0);
  // A buffer one byte too small must be refused, not filled in part.
  EXPECT_EQ(time_trial_serialize(store.get(), std::vector<uint8_t>(kTimeTrialFileSize - 1).data(),
                                 kTimeTrialFileSize - 1),
            0);

  auto loaded = new_store();
  const ParseResult r = parse(loaded.get(), image);
  ASSERT_EQ(r.ok, 1) << r.reason;
  EXPECT_EQ(r.reason, "");
  EXPECT_EQ(std::memcmp(loaded->by_gearbox, store->by_gearbox, sizeof store->by_gearbox), 0);
  EXPECT_EQ(std::memcmp(loaded->by_car, store->by_car, sizeof store->by_car), 0);
  EXPECT_TRUE(same_bytes(loaded->last_run, store->last_run));
  EXPECT_EQ(loaded->next_run, 8u);
  EXPECT_EQ(loaded->needs_save, 0);

  // The image and the store are written whole, whatever their buffers held before.
  Image over(kTimeTrialFileSize, 0xA5);
  ASSERT_EQ(time_trial_serialize(store.get(), over.data(), over.size()), 1);
  EXPECT_TRUE(over == image);
  // Filling the target with 0xA5 exposes any byte that parse leaves unset, since the whole store
  // is then compared with one loaded into a fresh store.
  auto dirty = std::make_unique<TimeTrialStore>();
  std::memset(dirty.get(), 0xA5, sizeof *dirty);
  ASSERT_EQ(parse(dirty.get(), image).ok, 1);
  EXPECT_EQ(std::memcmp(dirty.get(), loaded.get(), sizeof *dirty), 0);
}

// The next number is one above the highest among present runs, in the tables or the last run: 41
// gives 42. Numbers in empty entries are ignored, so 500 and 900 still give 1. The largest 32-bit
// value stays as it is instead of wrapping to 0. The first case also shows that a run may stand
// behind empty places.
TEST(TimeTrialFile, NextRunCountsStoredRunsOnly) {
  struct Case {
    const char* what;
    std::function<void(Image&)> change;
    uint32_t next_run;
  } cases[] = {
      {"largest run number in a table", [](Image& im) { put_record(im, 17, make_lap_run(0, 1, 1, 600, 41)); }, 42},
      {"largest run number in the last run",
       [](Image& im) {
         const TimeTrialResult last = make_lap_run(0, 0, 0, 600, 41);
         std::memcpy(&im[32], &last, sizeof last);
       },
       42},
      {"an empty entry's run number is not a run", [](Image& im) { put32(im, 200 + 3 * 168 + 160, 500); }, 1},
      {"an empty last run's number is not a run", [](Image& im) { put32(im, 32 + 160, 900); }, 1},
      {"the last number stays", [](Image& im) { put_record(im, 0, make_lap_run(0, 0, 0, 600, 0xFFFFFFFFu)); },
       0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    Image image = serialized(*new_store());
    c.change(image);
    auto store = new_store();
    ASSERT_EQ(parse(store.get(), image).ok, 1) << c.what;
    EXPECT_EQ(store->next_run, c.next_run) << c.what;
  }
}

// A refusal must leave the store exactly as it was, even when the fault comes late. Index 1279 is
// the last record of the image (track 31, car 3, gearbox 1, fifth place), so the parser has
// already accepted good runs before it meets the misfiled one. Index 50 belongs to track 1, car 1
// and index 5 to gearbox 1.
TEST(TimeTrialFile, Refusals) {
  const std::string missing = "Time Trial data is missing or truncated.";
  const std::string unsupported = "Unsupported Vantorix Time Trial data format.";
  const std::string last_run = "Time Trial last-run record is invalid.";
  const std::string record = "Time Trial contains an invalid track/car/gearbox record.";
  struct Case {
    const char* what;
    std::function<void(Image&)> change;
    const std::string& reason;
  } cases[] = {
      {"seven bytes", [](Image& im) { im.resize(7); }, missing},
      {"other magic", [](Image& im) { im[3] = 'X'; }, unsupported},
      {"one byte short", [](Image& im) { im.pop_back(); }, unsupported},
      {"one byte long", [](Image& im) { im.push_back(0); }, unsupported},
      {"version 0", [](Image& im) { put16(im, 4, 0); }, unsupported},
      {"version 3", [](Image& im) { put16(im, 4, 3); }, unsupported},
      {"version 4", [](Image& im) { put16(im, 4, 4); }, unsupported},
      {"version 7", [](Image& im) { put16(im, 4, 7); }, unsupported},
      {"version 5 at the version-6 size", [](Image& im) { put16(im, 4, 5); }, unsupported},
      {"record size", [](Image& im) { put16(im, 6, 167); }, unsupported},
      {"track count", [](Image& im) { put32(im, 8, 31); }, unsupported},
      {"car count", [](Image& im) { put32(im, 12, 5); }, unsupported},
      {"records per track and car", [](Image& im) { put32(im, 16, 5); }, unsupported},
      {"header length", [](Image& im) { put32(im, 20, 33); }, unsupported},
      {"last run invalid",
       [](Image& im) {
         TimeTrialResult r = make_lap_run(0, 0, 0, 600);
         r.laps_done = 2;
         std::memcpy(&im[32], &r, sizeof r);
       },
       last_run},
      {"run filed under another track", [](Image& im) { put_record(im, 0, make_lap_run(1, 0, 0, 600)); }, record},
      {"run filed under another car", [](Image& im) { put_record(im, 40 + 10, make_lap_run(1, 0, 0, 600)); }, record},
      {"run filed under the other gearbox", [](Image& im) { put_record(im, 5, make_lap_run(0, 0, 0, 600)); }, record},
      {"empty entry with a total", [](Image& im) { put32(im, 200 + 9 * 168 + 16, 1); }, record},
      {"a misfiled run after stored ones",
       [](Image& im) {
         put_record(im, 0, make_lap_run(0, 0, 0, 600));
         put_record(im, 1, make_lap_run(0, 0, 0, 610));
         put_record(im, 1279, make_lap_run(0, 0, 1, 620));
       },
       record},
      {"invalid run in a table",
       [](Image& im) {
         TimeTrialResult r = make_lap_run(0, 0, 1, 600);
         r.name[0] = 'a';
         put_record(im, 5, r);
       },
       record},
  };
  // The store holds runs before each parse; with an empty one, a parser that cleared it and then
  // failed would go unnoticed.
  auto source = new_store();
  for (uint32_t i = 0; i < 3; ++i) {
    const TimeTrialResult r = make_lap_run(0, 0, 1, 500 + i);
    ASSERT_TRUE(time_trial_stage_result(source.get(), &r));
  }
  for (const Case& c : cases) {
    Image image = serialized(*new_store());
    c.change(image);
    // Each case parses into its own copy, so a change made by one cannot hide in the next.
    auto store = std::make_unique<TimeTrialStore>(*source);
    const ParseResult r = parse(store.get(), image);
    EXPECT_EQ(r.ok, 0) << c.what;
    EXPECT_EQ(r.reason, c.reason) << c.what;
    EXPECT_EQ(std::memcmp(store.get(), source.get(), sizeof *store), 0) << c.what << ": store changed";
  }
  // Eight bytes hold seven characters and the NUL, so the text is cut there and still terminated.
  char reason[8];
  EXPECT_EQ(time_trial_parse(source.get(), nullptr, 100, reason, sizeof reason), 0);
  EXPECT_STREQ(reason, "Time Tr") << "cut to the buffer";
}

// For versions 1 and 2 the magic and the version are enough, so eight bytes load. No runs are
// taken over: the store is reset, which is why a run is staged first to show that it disappears.
// The save flag is set so that the file gets rewritten in the current format.
TEST(TimeTrialFile, EarlyVersionsLoadEmpty) {
  for (uint16_t version : {1, 2}) {
    Image image(8, 0);
    std::memcpy(image.data(), "VXTT", 4);
    put16(image, 4, version);
    auto store = new_store();
    const TimeTrialResult r = make_lap_run(0, 0, 1, 500);
    ASSERT_TRUE(time_trial_stage_result(store.get(), &r));
    const ParseResult result = parse(store.get(), image);
    ASSERT_EQ(result.ok, 1) << version;
    EXPECT_EQ(result.reason, "");
    EXPECT_EQ(store->needs_save, 1);
    EXPECT_EQ(store->next_run, 1u);
    EXPECT_EQ(store->by_gearbox[0][0][1][0].flags, 0);
    EXPECT_EQ(store->last_run.flags, 0);
  }
}

// Version 5 keeps both gearboxes in one list, so the upgrade sorts each run by its own gearbox
// field. The last run is entered as well: it is in no table, yet its 480 leads the gearbox-0 list
// and the merged list. Its number 12 is the highest, which makes the next one 13.
TEST(TimeTrialFile, Version5Upgrades) {
  const TimeTrialResult last = make_lap_run(6, 2, 0, 480, 12);  // not in the tables
  Image image = v5_image(last);
  // Track 6, car 2 is the 26th group counting from zero, and with five records per group it starts
  // at record 130.
  const size_t slot = (6 * 4 + 2) * 5;
  put_record(image, slot + 0, make_lap_run(6, 2, 1, 500, 3));
  put_record(image, slot + 1, make_lap_run(6, 2, 0, 510, 7));
  put_record(image, slot + 2, make_lap_run(6, 2, 1, 520, 2));
  auto store = new_store();
  const ParseResult r = parse(store.get(), image);
  ASSERT_EQ(r.ok, 1) << r.reason;
  EXPECT_EQ(store->needs_save, 1);
  EXPECT_EQ(store->next_run, 13u);
  EXPECT_TRUE(same_bytes(store->last_run, last));
  const TimeTrialResult* automatic = store->by_gearbox[6][2][0];
  const TimeTrialResult* manual = store->by_gearbox[6][2][1];
  EXPECT_EQ(automatic[0].total, 480u);
  EXPECT_EQ(automatic[1].total, 510u);
  EXPECT_EQ(manual[0].total, 500u);
  EXPECT_EQ(manual[1].total, 520u);
  const uint32_t merged[] = {480, 500, 510, 520};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(store->by_car[6][2][i].total, merged[i]);

  const Image upgraded = serialized(*store);
  EXPECT_EQ(upgraded[4], 6);
  auto again = new_store();
  ASSERT_EQ(parse(again.get(), upgraded).ok, 1);
  EXPECT_EQ(std::memcmp(again->by_gearbox, store->by_gearbox, sizeof store->by_gearbox), 0);

  Image short_v5 = v5_image(last);
  short_v5.pop_back();
  EXPECT_EQ(parse(store.get(), short_v5).reason, "Unsupported Vantorix Time Trial data format.");
}

}  // namespace
