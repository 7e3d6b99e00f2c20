// Checks of the music data sets against the shapes the engines expect: trace counts, times
// and framing; audio-RAM images; transfer streams through the engines' own parser; cue samples.
#include "music_data_check.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>

#include "edition/music_data.h"
#include "edition/music_engine_seams.h"

namespace {

constexpr uint64_t kTraceStart = 11705634;
constexpr uint64_t kSongCommandGap = 2700712;
constexpr uint32_t kSharedRecords = 25024;
constexpr uint32_t kTraceCounts[kTraceTracks] = {52158, 73146, 77786, 80410, 73306, 38782, 51358};
constexpr uint64_t kTraceLast[kTraceTracks] = {31570346, 37235962, 38485026, 39190930, 37279042, 27961698, 31353090};

struct Transfer {
  uint16_t destination;
  size_t length;
};

// One stream's shape: size, count, the first transfers and (optionally) the last one.
struct StreamShape {
  const char* file;
  size_t size;
  size_t count;
  std::vector<Transfer> first;  // length 0: any
  Transfer last;                // destination 0: not checked
};

const StreamShape kVx2Streams[] = {
    {"vx2-base.xfer", 57672, 18, {{0x0400, 1030}, {0x1500, 7772}, {0x4000, 60}}, {0, 0}},
    {"vx2-track1.xfer", 55940, 19, {{0x1500, 10334}, {0x0400, 1030}, {0x4000, 116}}, {0, 0}},
    {"vx2-track2.xfer", 52135, 18, {{0x1500, 4465}, {0x0400, 1030}, {0x4000, 116}}, {0, 0}},
    {"vx2-track3.xfer", 45568, 15, {{0x1500, 4675}, {0x0400, 1030}, {0x4000, 116}}, {0, 0}},
};
const StreamShape kVx3Streams[] = {
    {"vx3-track0.xfer", 34963, 13, {{0x1600, 0}, {0x0400, 1066}}, {0x4000, 68}},
    {"vx3-track1.xfer", 32746, 12, {{0x1600, 0}, {0x0400, 1066}}, {0x4000, 68}},
    {"vx3-track2.xfer", 37340, 12, {{0x1600, 0}, {0x0400, 1066}}, {0x4000, 36}},
    {"vx3-track3.xfer", 56035, 23, {{0x1600, 0}, {0x0400, 1066}}, {0x2000, 124}},
    {"vx3-track4.xfer", 55358, 24, {{0x1600, 0}, {0x0400, 1066}}, {0x2000, 124}},
    {"vx3-track5.xfer", 50437, 24, {{0x1600, 0}, {0x0400, 1066}}, {0x2000, 124}},
    {"vx3-track6.xfer", 43073, 22, {{0x1600, 0}, {0x0400, 1066}}, {0x2000, 124}},
};

struct Cue {
  const char* file;
  size_t size;
  bool ends;  // its last block carries the end flag
};
const Cue kCues[] = {{"cue-move.brr", 54, false}, {"cue-accept.brr", 189, false}, {"cue-finish.brr", 3240, true}};

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
  char text[256];
  va_list args;
  va_start(args, f);
  std::vsnprintf(text, sizeof text, f, args);
  va_end(args);
  return text;
}

bool read_file(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Why the trace of `track` is refused ("" when it is not); `first` holds trace 0.
std::string trace_fault(const std::vector<uint8_t>& bytes, uint32_t track, const std::vector<uint8_t>& first) {
  if (bytes.size() % sizeof(PortTraceRecord) != 0)
    return format("%zu bytes, not a whole number of 16-byte records", bytes.size());
  const size_t n = bytes.size() / sizeof(PortTraceRecord);
  if (n != kTraceCounts[track]) return format("%zu records, expected %u", n, kTraceCounts[track]);
  std::vector<PortTraceRecord> r(n);
  std::memcpy(r.data(), bytes.data(), bytes.size());
  for (size_t i = 0; i < n; ++i) {
    if (r[i].port > 3) return format("record %zu writes port %u (ports are 0-3)", i, r[i].port);
    for (uint8_t z : r[i].zero)
      if (z != 0) return format("record %zu has non-zero bytes 10-15", i);
    if (i > 0 && r[i].time < r[i - 1].time) return format("record %zu is earlier than the record before it", i);
  }
  const uint8_t boot[4][2] = {{2, 0x00}, {3, 0x08}, {1, 0x01}, {0, 0xCC}};
  if (r[0].time != kTraceStart) return format("the first record is not at master clock %llu", (unsigned long long)kTraceStart);
  for (int i = 0; i < 4; ++i)
    if (r[i].port != boot[i][0] || r[i].value != boot[i][1])
      return format("record %d is not port %u <- $%02X (the boot upload's start)", i, boot[i][0], boot[i][1]);
  const PortTraceRecord& last = r[n - 1];
  if (last.time != kTraceLast[track])
    return format("the last record is at %llu, expected %llu", (unsigned long long)last.time,
                  (unsigned long long)kTraceLast[track]);
  if (last.port != 0 || last.value != track + 1)
    return format("the last record is not the song command (port 0 <- %u)", track + 1);
  if (last.time - r[n - 2].time != kSongCommandGap)
    return format("the song command is not %llu master clocks after the record before it",
                  (unsigned long long)kSongCommandGap);
  if (track > 0 && std::memcmp(bytes.data(), first.data(), kSharedRecords * sizeof(PortTraceRecord)) != 0)
    return format("the first %u records differ from trace-0.bin's", kSharedRecords);
  return "";
}

// Why an audio-RAM image is refused; `ranges` are the inclusive ranges allowed to be non-zero.
std::string aram_fault(const std::vector<uint8_t>& bytes, std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
  if (bytes.size() != 65536) return format("%zu bytes, expected 65536", bytes.size());
  for (uint32_t a = 0; a < 65536; ++a) {
    if (bytes[a] == 0) continue;
    bool inside = false;
    for (const auto& r : ranges) inside = inside || (a >= r.first && a <= r.second);
    if (!inside) return format("non-zero byte at $%04X, outside the driver's ranges", a);
  }
  return "";
}

std::string stream_fault(const std::vector<uint8_t>& bytes, const StreamShape& s, bool vx3) {
  if (bytes.size() != s.size) return format("%zu bytes, expected %zu", bytes.size(), s.size);
  std::vector<TransferRecord> t;
  const bool parsed = vx3 ? vx3_parse_stream(bytes.data(), bytes.size(), &t) : vx2_parse_stream(bytes.data(), bytes.size(), &t);
  if (!parsed) return format("not a %s transfer stream (magic, record lengths or end)", vx3 ? "VX3XFER1" : "VX2XFER1");
  if (t.size() != s.count) return format("%zu transfers, expected %zu", t.size(), s.count);
  for (size_t i = 0; i < s.first.size(); ++i) {
    const Transfer& want = s.first[i];
    if (t[i].destination != want.destination || (want.length != 0 && t[i].bytes.size() != want.length))
      return format("transfer %zu is $%04X (%zu bytes), expected $%04X%s", i, t[i].destination, t[i].bytes.size(),
                    want.destination, want.length ? format(" (%zu bytes)", want.length).c_str() : "");
  }
  if (s.last.destination != 0 && (t.back().destination != s.last.destination || t.back().bytes.size() != s.last.length))
    return format("the last transfer is $%04X (%zu bytes), expected $%04X (%zu bytes)", t.back().destination,
                  t.back().bytes.size(), s.last.destination, s.last.length);
  return "";
}

std::string cue_fault(const std::vector<uint8_t>& bytes, const Cue& c) {
  if (bytes.size() != c.size) return format("%zu bytes, expected %zu", bytes.size(), c.size);
  const size_t blocks = bytes.size() / 9;
  for (size_t b = 0; b < blocks; ++b) {
    const bool end = bytes[b * 9] & 1;
    const bool want = c.ends && b + 1 == blocks;
    if (end != want)
      return want ? format("the last block lacks the end flag") : format("block %zu carries the end flag", b);
  }
  return "";
}

}  // namespace

std::vector<std::string> music_set_files(const std::string& set) {
  std::vector<std::string> files;
  if (set == "trace") {
    for (uint32_t t = 0; t < kTraceTracks; ++t) files.push_back(format("trace-%u.bin", t));
  } else if (set == "vx2") {
    files.push_back("vx2-aram.bin");
    for (const StreamShape& s : kVx2Streams) files.push_back(s.file);
  } else if (set == "vx3") {
    files.push_back("vx3-aram.bin");
    for (const StreamShape& s : kVx3Streams) files.push_back(s.file);
  } else if (set == "cues") {
    for (const Cue& c : kCues) files.push_back(c.file);
  }
  return files;
}

bool music_set_check(const std::string& folder, const std::string& set, std::string* error) {
  const std::vector<std::string> files = music_set_files(set);
  if (files.empty()) {
    *error = "unknown music data set " + set;
    return false;
  }
  std::vector<uint8_t> first;
  for (size_t i = 0; i < files.size(); ++i) {
    std::vector<uint8_t> bytes;
    if (!read_file(folder + "/" + files[i], &bytes)) {
      *error = files[i] + ": cannot be read";
      return false;
    }
    std::string fault;
    if (set == "trace") {
      fault = trace_fault(bytes, static_cast<uint32_t>(i), first);
      if (i == 0) first = bytes;
    } else if (set == "vx2") {
      fault = i == 0 ? aram_fault(bytes, {{0x0800, 0x14FF}}) : stream_fault(bytes, kVx2Streams[i - 1], false);
    } else if (set == "vx3") {
      fault = i == 0 ? aram_fault(bytes, {{0x0400, 0x05FF}, {0x0800, 0x16FF}}) : stream_fault(bytes, kVx3Streams[i - 1], true);
    } else {
      fault = cue_fault(bytes, kCues[i]);
    }
    if (!fault.empty()) {
      *error = files[i] + ": " + fault;
      return false;
    }
  }
  return true;
}

std::string music_data_assembly(const std::string& folder, const std::vector<std::string>& sets) {
  std::ostringstream s;
  s << "/* Generated by music_data_embed: the music data sets built in. */\n"
       "#if defined(__ELF__)\n  .section .rodata.vx_music,\"a\"\n#else\n  .section .rdata,\"dr\"\n#endif\n";
  for (const std::string& set : sets) {
    for (const std::string& file : music_set_files(set)) {
      std::string name = file.substr(0, file.find('.'));
      for (char& c : name)
        if (c == '-') c = '_';
      std::string path;
      for (char c : folder + "/" + file) {
        if (c == '"' || c == '\\') path += '\\';
        path += c;
      }
      const std::string sym = "vx_music_" + name;
      s << "  .balign 16\n  .globl " << sym << "\n" << sym << ":\n  .incbin \"" << path << "\"\n" << sym
        << "_end:\n  .balign 8\n  .globl " << sym << "_size\n" << sym << "_size:\n  .quad " << sym << "_end - " << sym
        << "\n";
    }
  }
  s << "#if defined(__ELF__)\n  .section .note.GNU-stack,\"\",@progbits\n#endif\n";
  return s.str();
}
