/*
 * Builds music data sets from arithmetic alone, so two calls for the same set give the same bytes.
 * The set name picks the builders, whose results are gathered in a map keyed by file name. Sizes,
 * counts and end times are fixed, and the filler between them is computed so that the totals come
 * out exact. A separate writer puts such a map into a folder, which must already exist.
 */
#include "fake_music_sets.h"

#include <cstdio>
#include <cstring>

#include "edition/music_data.h"

namespace {

constexpr uint32_t kCounts[kTraceTracks] = {52158, 73146, 77786, 80410, 73306, 38782, 51358};
constexpr uint64_t kLast[kTraceTracks] = {31570346, 37235962, 38485026, 39190930, 37279042, 27961698, 31353090};
constexpr uint32_t kShared = 25024;

// Appends the low `bytes` bytes of `v`, lowest first: 0x1500 in two bytes gives 00 15.
void put(std::vector<uint8_t>& s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> trace(uint32_t track) {
  const uint32_t n = kCounts[track];
  std::vector<PortTraceRecord> r(n);
  const uint8_t boot[4][2] = {{2, 0x00}, {3, 0x08}, {1, 0x01}, {0, 0xCC}};
  for (uint32_t i = 0; i < n - 1; ++i) {
    // Values wrap at 256. The track number is added only from record 25024 on, so the traces are
    // identical before it.
    r[i] = PortTraceRecord{11705634 + uint64_t{i} * 100, static_cast<uint8_t>(i % 4),
                           static_cast<uint8_t>(i * 13 + (i >= kShared ? track : 0)), {}};
  }
  for (int i = 0; i < 4; ++i) r[i].port = boot[i][0], r[i].value = boot[i][1];
  const uint64_t from = r[kShared - 1].time, to = kLast[track] - 2700712;
  // Multiplying before dividing lands record n - 2 exactly on `to`: for track 0, 14207934 +
  // 14661700 * 27133 / 27133 = 28869634, which is 2700712 before the last record.
  for (uint32_t i = kShared; i < n - 1; ++i) r[i].time = from + (to - from) * (i - kShared + 1) / (n - 1 - kShared);
  r[n - 1] = PortTraceRecord{kLast[track], 0, static_cast<uint8_t>(track + 1), {}};
  std::vector<uint8_t> bytes(n * sizeof(PortTraceRecord));
  std::memcpy(bytes.data(), r.data(), bytes.size());
  return bytes;
}

// Each range includes both of its ends; bytes outside the ranges stay zero.
std::vector<uint8_t> aram(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
  std::vector<uint8_t> a(65536, 0);
  for (const auto& r : ranges)
    for (uint32_t x = r.first; x <= r.second; ++x) a[x] = static_cast<uint8_t>(x * 7 + 1);
  return a;
}

// BRR blocks whose last header carries `last_flags` (1 end, 2 loop).
std::vector<uint8_t> brr(size_t size, uint8_t last_flags) {
  std::vector<uint8_t> b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i % 9 == 0 ? 0xB0 : i * 31);
  // `size` must be a positive multiple of 9 for this byte to be a block header: 54 bytes put it at
  // 45, where 0xB0 | 3 gives 0xB3.
  b[size - 9] |= last_flags;
  return b;
}

}  // namespace

std::vector<uint8_t> shaped_stream(const char* magic, size_t size, size_t count,
                                   const std::vector<std::pair<uint16_t, size_t>>& first,
                                   std::pair<uint16_t, size_t> last, uint16_t fill_from) {
  std::vector<std::pair<uint16_t, size_t>> t = first;
  size_t fixed = 0;
  for (const auto& f : first) fixed += f.second;
  fixed += last.second;
  const size_t middle = count - first.size() - (last.second ? 1 : 0);
  // The stream header takes 12 bytes and each transfer header 6. For vx2-base, 57672 - 12 - 108 -
  // 8862 leaves 48690 bytes, 3246 for each of 15 fillers. The arithmetic is unsigned and `middle`
  // is a divisor, so callers must leave room for at least one filler.
  const size_t data = size - 12 - 6 * count - fixed;
  uint32_t next = fill_from;
  for (size_t k = 0; k < middle; ++k) {
    // The first filler takes the remainder to keep the size exact: in vx2-track1, 44334 bytes over
    // 16 fillers is 2770 each with 14 left, so the first has 2784.
    const size_t length = data / middle + (k == 0 ? data % middle : 0);
    t.push_back({static_cast<uint16_t>(fill_from ? next : 0x5000 + 0x100 * k), length});
    next += static_cast<uint32_t>(length);
  }
  if (last.second) t.push_back(last);
  std::vector<uint8_t> s(magic, magic + 8);
  put(s, t.size(), 4);
  for (const auto& x : t) {
    put(s, x.first, 2);
    put(s, x.second, 4);
    for (size_t i = 0; i < x.second; ++i) s.push_back(static_cast<uint8_t>(i * 5 + x.first));
  }
  return s;
}

std::map<std::string, std::vector<uint8_t>> fake_music_set(const std::string& set) {
  // Stays empty for an unknown set name.
  std::map<std::string, std::vector<uint8_t>> f;
  if (set == "trace") {
    for (uint32_t t = 0; t < kTraceTracks; ++t) f["trace-" + std::to_string(t) + ".bin"] = trace(t);
  } else if (set == "vx2") {
    f["vx2-aram.bin"] = aram({{0x0800, 0x14FF}});
    f["vx2-base.xfer"] =
        shaped_stream("VX2XFER1", 57672, 18, {{0x0400, 1030}, {0x1500, 7772}, {0x4000, 60}}, {0, 0}, 0x4040);
    f["vx2-track1.xfer"] = shaped_stream("VX2XFER1", 55940, 19, {{0x1500, 10334}, {0x0400, 1030}, {0x4000, 116}}, {0, 0});
    f["vx2-track2.xfer"] = shaped_stream("VX2XFER1", 52135, 18, {{0x1500, 4465}, {0x0400, 1030}, {0x4000, 116}}, {0, 0});
    f["vx2-track3.xfer"] = shaped_stream("VX2XFER1", 45568, 15, {{0x1500, 4675}, {0x0400, 1030}, {0x4000, 116}}, {0, 0});
  } else if (set == "vx3") {
    f["vx3-aram.bin"] = aram({{0x0400, 0x05FF}, {0x0800, 0x16FF}});
    const struct {
      size_t size, count;
      uint16_t dir;
      size_t dir_length;
    } tracks[7] = {{34963, 13, 0x4000, 68}, {32746, 12, 0x4000, 68}, {37340, 12, 0x4000, 36}, {56035, 23, 0x2000, 124},
                   {55358, 24, 0x2000, 124}, {50437, 24, 0x2000, 124}, {43073, 22, 0x2000, 124}};
    for (int t = 0; t < 7; ++t)
      f["vx3-track" + std::to_string(t) + ".xfer"] = shaped_stream(
          "VX3XFER1", tracks[t].size, tracks[t].count, {{0x1600, 100}, {0x0400, 1066}}, {tracks[t].dir, tracks[t].dir_length});
  } else if (set == "cues") {
    f["cue-move.brr"] = brr(54, 3);
    f["cue-accept.brr"] = brr(189, 3);
    f["cue-finish.brr"] = brr(3240, 1);
  }
  return f;
}

bool write_music_files(const std::string& folder, const std::map<std::string, std::vector<uint8_t>>& files) {
  for (const auto& [name, bytes] : files) {
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the condition so that it also runs after a short write; its result
    // counts because buffered bytes may fail to reach the file only here.
    if (std::fclose(f) != 0 || !ok) return false;
  }
  return true;
}
