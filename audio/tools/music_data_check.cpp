// Checks of the music data sets against the shapes the engines expect: trace counts, times
// and framing; audio-RAM images; transfer streams through the engines' own parser; cue samples.
#include "music_data_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <sstream>

#include "edition/music_data.h"
#include "platform/input_file.h"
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

// One stream's shape: size, count, the first transfers, (optionally) the last one, and
// (optionally) the audio-RAM range that the transfers after the first fill.
struct StreamShape {
  const char* file;
  size_t size;
  size_t count;
  std::vector<Transfer> first;  // length 0: any
  Transfer last;                // destination 0: not checked
  uint16_t fill_from, fill_to;  // 0, 0: not checked
};

const StreamShape kVx2Streams[] = {
    {"vx2-base.xfer", 57672, 18, {{0x0400, 1030}, {0x1500, 7772}, {0x4000, 60}}, {0, 0}, 0x4040, 0xFE71},
    {"vx2-track1.xfer", 55940, 19, {{0x1500, 10334}, {0x0400, 1030}, {0x4000, 116}}, {0, 0}, 0, 0},
    {"vx2-track2.xfer", 52135, 18, {{0x1500, 4465}, {0x0400, 1030}, {0x4000, 116}}, {0, 0}, 0, 0},
    {"vx2-track3.xfer", 45568, 15, {{0x1500, 4675}, {0x0400, 1030}, {0x4000, 116}}, {0, 0}, 0, 0},
};
const StreamShape kVx3Streams[] = {
    {"vx3-track0.xfer", 34963, 13, {{0x1600, 0}, {0x0400, 1066}}, {0x4000, 68}, 0, 0},
    {"vx3-track1.xfer", 32746, 12, {{0x1600, 0}, {0x0400, 1066}}, {0x4000, 68}, 0, 0},
    {"vx3-track2.xfer", 37340, 12, {{0x1600, 0}, {0x0400, 1066}}, {0x4000, 36}, 0, 0},
    {"vx3-track3.xfer", 56035, 23, {{0x1600, 0}, {0x0400, 1066}}, {0x2000, 124}, 0, 0},
    {"vx3-track4.xfer", 55358, 24, {{0x1600, 0}, {0x0400, 1066}}, {0x2000, 124}, 0, 0},
    {"vx3-track5.xfer", 50437, 24, {{0x1600, 0}, {0x0400, 1066}}, {0x2000, 124}, 0, 0},
    {"vx3-track6.xfer", 43073, 22, {{0x1600, 0}, {0x0400, 1066}}, {0x2000, 124}, 0, 0},
};

// A cue sample: the move and accept samples loop from `loop` (a block boundary inside them,
// music_data.h), which the sound chip takes only at a block with the end and loop flags; the
// finish-line sample ends at its last block.
struct Cue {
  const char* file;
  size_t size;
  size_t loop;  // byte offset of the loop address; 0: the sample ends
};
const Cue kCues[] = {{"cue-move.brr", kCueMoveSize, kCueMoveLoopOffset},
                     {"cue-accept.brr", kCueAcceptSize, kCueAcceptLoopOffset},
                     {"cue-finish.brr", kCueFinishSize, 0}};
constexpr uint8_t kBrrEnd = 1, kBrrLoop = 2;

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
  char text[256];
  va_list args;
  va_start(args, f);
  std::vsnprintf(text, sizeof text, f, args);
  va_end(args);
  return text;
}

// Why the file at `path` cannot be read as an input ("" when it can), and its size. Only a
// regular file (or a link to one) is read, and only when it holds `size` bytes.
std::string read_input(const std::string& path, size_t size, uintmax_t* found, std::vector<uint8_t>* out) {
  uint64_t held = 0;
  std::string fault = input_file_fault(path, &held);
  if (fault == "does not exist") fault = "cannot be read";
  *found = held;
  if (!fault.empty() || held != size) return fault;
  return input_file_read(path, size, out);
}

// Why a file of `size` bytes is refused when its format fixes the size at `want`.
std::string size_fault(uintmax_t size, size_t want) {
  return size == want ? "" : format("%llu bytes, expected %zu", static_cast<unsigned long long>(size), want);
}

std::string trace_size_fault(uintmax_t size, uint32_t track) {
  const unsigned long long n = size / sizeof(PortTraceRecord);
  if (size % sizeof(PortTraceRecord) != 0)
    return format("%llu bytes, not a whole number of 16-byte records", static_cast<unsigned long long>(size));
  return n == kTraceCounts[track] ? "" : format("%llu records, expected %u", n, kTraceCounts[track]);
}

// Why the trace of `track` is refused ("" when it is not); `first` holds trace 0.
std::string trace_fault(const std::vector<uint8_t>& bytes, uint32_t track, const std::vector<uint8_t>& first) {
  const size_t n = bytes.size() / sizeof(PortTraceRecord);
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
  for (uint32_t a = 0; a < 65536; ++a) {
    if (bytes[a] == 0) continue;
    bool inside = false;
    for (const auto& r : ranges) inside = inside || (a >= r.first && a <= r.second);
    if (!inside) return format("non-zero byte at $%04X, outside the driver's ranges", a);
  }
  return "";
}

// Why the transfers after the first do not fill the shape's range one after another, in any
// order; "" when they do. (The stream's size and the first transfers' lengths fix their total,
// so a run from the range's start without gaps or overlaps ends at the range's end.)
std::string fill_fault(const std::vector<TransferRecord>& t, const StreamShape& s) {
  struct Piece {
    uint32_t destination;
    size_t length, index;
  };
  std::vector<Piece> pieces;
  for (size_t i = s.first.size(); i < t.size(); ++i) pieces.push_back({t[i].destination, t[i].bytes.size(), i});
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.destination < b.destination; });
  uint32_t next = s.fill_from;
  for (const Piece& p : pieces) {
    if (p.destination != next)
      return format("transfers %zu-%zu do not fill $%04X-$%04X: transfer %zu is sent to $%04X, not $%04X", s.first.size(),
                    t.size() - 1, s.fill_from, s.fill_to, p.index, p.destination, next);
    next += static_cast<uint32_t>(p.length);
  }
  return "";
}

std::string stream_fault(const std::vector<uint8_t>& bytes, const StreamShape& s, bool vx3) {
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
  return s.fill_to != 0 ? fill_fault(t, s) : "";
}

std::string cue_fault(const std::vector<uint8_t>& bytes, const Cue& c) {
  const size_t blocks = bytes.size() / 9;
  for (size_t b = 0; b + 1 < blocks; ++b)
    if (bytes[b * 9] & kBrrEnd) return format("block %zu carries the end flag", b);
  const uint8_t last = bytes[(blocks - 1) * 9];
  if (c.loop == 0 && !(last & kBrrEnd)) return "the last block lacks the end flag";
  if (c.loop != 0 && (last & (kBrrEnd | kBrrLoop)) != (kBrrEnd | kBrrLoop))
    return format("the last block lacks the end and loop flags (the sample loops from byte %zu)", c.loop);
  return "";
}

// The size that file `i` of `set` must have.
size_t file_size_of(const std::string& set, size_t i) {
  if (set == "trace") return kTraceCounts[i] * sizeof(PortTraceRecord);
  if (set == "vx2") return i == 0 ? 65536 : kVx2Streams[i - 1].size;
  if (set == "vx3") return i == 0 ? 65536 : kVx3Streams[i - 1].size;
  return kCues[i].size;
}

// Why file `i` of `set`, of its size, is refused; `first` holds trace 0 for the later traces.
std::string content_fault(const std::string& set, size_t i, const std::vector<uint8_t>& bytes,
                          const std::vector<uint8_t>& first) {
  if (set == "trace") return trace_fault(bytes, static_cast<uint32_t>(i), first);
  if (set == "vx2") return i == 0 ? aram_fault(bytes, {{0x0800, 0x14FF}}) : stream_fault(bytes, kVx2Streams[i - 1], false);
  if (set == "vx3")
    return i == 0 ? aram_fault(bytes, {{0x0400, 0x05FF}, {0x0800, 0x16FF}}) : stream_fault(bytes, kVx3Streams[i - 1], true);
  return cue_fault(bytes, kCues[i]);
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
    const size_t size = file_size_of(set, i);
    uintmax_t found = 0;
    std::vector<uint8_t> bytes;
    std::string fault = read_input(folder + "/" + files[i], size, &found, &bytes);
    if (fault.empty())
      fault = set == "trace" ? trace_size_fault(found, static_cast<uint32_t>(i)) : size_fault(found, size);
    if (fault.empty()) fault = content_fault(set, i, bytes, first);
    if (set == "trace" && i == 0) first = bytes;
    if (!fault.empty()) {
      *error = files[i] + ": " + fault;
      return false;
    }
  }
  return true;
}

// "SIZE bytes, FNV-1a 64 HASH" of a file's content, or "unreadable": written beside each .incbin,
// so that the assembler file changes, and is assembled again, whenever a file it embeds does.
std::string content_stamp(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "unreadable";
  uint64_t hash = 0xCBF29CE484222325ull;
  unsigned long long size = 0;
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    for (size_t i = 0; i < n; ++i) hash = (hash ^ buffer[i]) * 0x100000001B3ull;
    size += n;
  }
  std::fclose(f);
  return format("%llu bytes, FNV-1a 64 %016llX", size, static_cast<unsigned long long>(hash));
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
      s << "  /* " << file << ": " << content_stamp(folder + "/" + file) << " */\n";
      s << "  .balign 16\n  .globl " << sym << "\n" << sym << ":\n  .incbin \"" << path << "\"\n" << sym
        << "_end:\n  .balign 8\n  .globl " << sym << "_size\n" << sym << "_size:\n  .quad " << sym << "_end - " << sym
        << "\n";
    }
  }
  s << "#if defined(__ELF__)\n  .section .note.GNU-stack,\"\",@progbits\n#endif\n";
  return s.str();
}
