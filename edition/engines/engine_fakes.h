// Scripted stand-ins for the audio instances behind the music engines: a fake driver that
// answers the transfer engines' handshakes at once (ready $77 on port 1, the bit-7 echo on
// port 0, the block upload on port 3), produces one numbered frame every 672 master clocks,
// and records every port write with its time. Synthetic data sets of the engines' shapes.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edition/music_engine_seams.h"
#include "edition/music_engines.h"

struct PortWrite {
  uint64_t time;
  uint32_t port;
  uint8_t value;
  bool operator==(const PortWrite&) const = default;
};

struct FakeDriver {
  // Script.
  bool ready = true;        // shows $77 on port 1 (from ready_at on)
  uint64_t ready_at = 0;
  bool answer_upload = true;  // answers the block upload on port 3
  bool echo = true;         // echoes bit 7 of port 0
  bool refuse_acquire = false;
  uint64_t fail_advance_at = ~0ull;  // a run to this clock or beyond fails
  // State.
  bool acquired = false;
  uint64_t clock = 0;
  uint8_t in[4] = {};
  uint8_t out[4] = {};
  std::vector<PortWrite> writes;
  std::vector<uint8_t> aram = std::vector<uint8_t>(65536, 0);
  uint32_t phase = 99;
  uint32_t loads = 0, restores = 0, captures = 0, resets = 0;
  uint32_t volume = 1000;
  ApuSampleSink sink = nullptr;
  void* sink_user = nullptr;
  uint64_t frames = 0;
  // Upload state: 0 idle, 1 length, 2 destination, 3 data, 4 end.
  int upload = 0;
  uint32_t remaining = 0;
  uint16_t cursor = 0;

  bool run(uint64_t t) {
    if (t < clock || t >= fail_advance_at) return false;
    while ((frames + 1) * 672 <= t) {
      ++frames;
      if (sink) sink(sink_user, static_cast<int16_t>(frames), static_cast<int16_t>(-static_cast<int64_t>(frames)));
    }
    clock = t;
    return true;
  }
  uint8_t read(uint32_t port) {
    if (port == 1) return ready && clock >= ready_at ? 0x77 : 0x00;
    return out[port];
  }
  void write(uint64_t t, uint32_t port, uint8_t v) {
    writes.push_back({t, port, v});
    in[port] = v;
    if (port == 0 && echo) out[0] = v & 0x80;
    if (port != 3 || !answer_upload) return;
    switch (upload) {
      case 0:
        if (v == 0xAB) out[3] = 0xCD, upload = 1;
        break;
      case 1:
        remaining = in[0] | in[1] << 8, out[3] = v, upload = 2;
        break;
      case 2:
        cursor = static_cast<uint16_t>(in[0] | in[1] << 8), out[3] = v, upload = 3;
        break;
      case 3:
        if (remaining == 0) {
          out[3] = 0xBC, upload = 4;
        } else {
          for (int k = 0; k < 3 && remaining > 0; ++k, --remaining) aram[cursor++] = in[k];
          out[3] = v;
        }
        break;
      case 4:
        if (v == 0xBC) out[3] = 0x00, upload = 0;
        break;
    }
  }
  // The command steps: each port-0 write with the ports 1-3 written just before it.
  struct Step {
    uint64_t time;
    uint8_t p1, p2, p3, p0;
    bool operator==(const Step&) const = default;
  };
  std::vector<Step> steps() const {
    std::vector<Step> c;
    for (size_t i = 3; i < writes.size(); ++i) {
      const PortWrite* w = &writes[i - 3];
      if (w[0].port == 1 && w[1].port == 2 && w[2].port == 3 && w[3].port == 0 && w[0].time == w[3].time)
        c.push_back({w[3].time, w[0].value, w[1].value, w[2].value, w[3].value});
    }
    return c;
  }
  // The steps whose port-0 value is `p0`.
  std::vector<Step> steps(uint8_t p0) const {
    std::vector<Step> c;
    for (const Step& s : steps())
      if (s.p0 == p0) c.push_back(s);
    return c;
  }
};

// Two fakes, so that the VX2 and VX3 engines (and the trace player) each have their own.
inline FakeDriver* g_fakes[2] = {};

// The instance tables over g_fakes[N].
template <int N>
struct Fake {
  static FakeDriver* d() { return g_fakes[N]; }
  static int acquire(char*, size_t) {
    if (d()->refuse_acquire || d()->acquired) return 0;
    d()->acquired = true;
    return 1;
  }
  static void release() { d()->acquired = false; }
  static void reset() {
    d()->resets++;
    d()->clock = 0;
    d()->frames = 0;
  }
  static int load(const uint8_t* image, size_t size, uint32_t phase) {
    if (!d()->acquired || size != 65536) return 0;
    d()->loads++;
    d()->phase = phase;
    d()->clock = 0;
    d()->frames = 0;
    std::memcpy(d()->aram.data(), image, size);
    return 1;
  }
  static void set_sink(ApuSampleSink s, void* u) {
    d()->sink = s;
    d()->sink_user = u;
  }
  static void set_callbacks(const ApuCallbacks*) {}
  static int failed(char* m, size_t c) {
    std::snprintf(m, c, "fake run failed");
    return 0;
  }
  static uint8_t port_read(uint64_t t, uint32_t port, int* ok, char* m, size_t c) {
    *ok = 0;
    if (!d()->run(t)) return static_cast<uint8_t>(failed(m, c));
    *ok = 1;
    return d()->read(port);
  }
  static int port_write(uint64_t t, uint32_t port, uint8_t v, char* m, size_t c) {
    if (!d()->run(t)) return failed(m, c);
    d()->write(t, port, v);
    return 1;
  }
  static int advance(uint64_t t, char* m, size_t c) { return d()->run(t) ? 1 : failed(m, c); }
  static int status(ApuInstanceStatus* s) {
    s->pc = 0x1234;
    s->proved_instructions = 77;
    s->smp_failed = 1;
    s->failure_kind = 3;
    s->failure_byte1 = 0xAB;
    s->failure_byte2 = 0xCD;
    return 1;
  }
  static int volume(uint32_t p) {
    d()->volume = p;
    return 1;
  }
  // The snapshot holds the clock where an AudioSnapshot has it (offset 40) and the frame count
  // after it; a byte $EE at 16 is refused.
  static int capture(uint8_t* b, size_t n) {
    if (n < 56) return 0;
    d()->captures++;
    std::memcpy(b + 40, &d()->clock, 8);
    std::memcpy(b + 48, &d()->frames, 8);
    return 1;
  }
  static int restore(const uint8_t* b, size_t n, char* m, size_t c) {
    if (n < 56 || b[16] == 0xEE) {
      std::snprintf(m, c, "fake restore refused");
      return 0;
    }
    d()->restores++;
    std::memcpy(&d()->clock, b + 40, 8);
    std::memcpy(&d()->frames, b + 48, 8);
    return 1;
  }
  static constexpr TransferInstance transfer = {acquire,   release,    load,    set_sink, set_callbacks, port_read,
                                                port_write, advance,   status,  volume,   capture,       restore};
  static constexpr TraceInstance trace = {acquire, reset, release, port_write, advance, set_sink, volume, capture,
                                          restore};
};

// A TransferStream of `magic` with the given transfers.
inline std::vector<uint8_t> make_stream(const char* magic, const std::vector<TransferRecord>& t) {
  std::vector<uint8_t> s(magic, magic + 8);
  const uint32_t n = static_cast<uint32_t>(t.size());
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(n >> (8 * i)));
  for (const TransferRecord& r : t) {
    s.push_back(static_cast<uint8_t>(r.destination));
    s.push_back(static_cast<uint8_t>(r.destination >> 8));
    const uint32_t l = static_cast<uint32_t>(r.bytes.size());
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(l >> (8 * i)));
    s.insert(s.end(), r.bytes.begin(), r.bytes.end());
  }
  return s;
}

inline TransferRecord transfer(uint16_t destination, size_t length, uint8_t seed = 1) {
  TransferRecord r{destination, std::vector<uint8_t>(length)};
  for (size_t i = 0; i < length; ++i) r.bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return r;
}

// A synthetic data set: an audio-RAM image and its streams.
struct SyntheticSet {
  std::vector<uint8_t> aram = std::vector<uint8_t>(65536, 0x11);
  std::vector<std::vector<uint8_t>> streams;
  TransferData data{};

  void bind() {
    data.aram = aram.data();
    data.aram_size = aram.size();
    data.stream_count = static_cast<uint32_t>(streams.size());
    for (size_t i = 0; i < streams.size(); ++i) {
      data.streams[i] = streams[i].data();
      data.stream_sizes[i] = streams[i].size();
    }
  }
};

// VX2: a base stream of three transfers and tracks 1-3 of two transfers each.
inline SyntheticSet vx2_set() {
  SyntheticSet s;
  s.streams.push_back(make_stream("VX2XFER1", {transfer(0x0400, 5), transfer(0x1500, 4), transfer(0x4000, 2)}));
  for (uint8_t t = 1; t <= 3; ++t)
    s.streams.push_back(make_stream("VX2XFER1", {transfer(0x1500, 3 + t, t), transfer(0x4000, 2, t)}));
  s.bind();
  return s;
}

// VX3: seven streams; tracks 0-2 end with a directory at $4000, tracks 3-6 at $2000.
inline SyntheticSet vx3_set() {
  SyntheticSet s;
  for (uint8_t t = 0; t < 7; ++t)
    s.streams.push_back(make_stream(
        "VX3XFER1", {transfer(0x1600, 4, t), transfer(0x0400, 3, t), transfer(t < 3 ? 0x4000 : 0x2000, 2, t)}));
  s.bind();
  return s;
}

// Captures the engines' diagnostic lines for one test.
struct LineCapture {
  static inline std::vector<std::string> lines;
  LineCapture() {
    lines.clear();
    engine_log_capture([](const char* line) { lines.push_back(line); });
  }
  ~LineCapture() { engine_log_capture(nullptr); }
  std::string all() const {
    std::string s;
    for (const std::string& l : lines) s += l;
    return s;
  }
};
