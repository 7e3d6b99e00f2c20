// The music data sets built into the program (-DVANTORIX_MUSIC_DATA): the trace player's port
// traces, the VX2 and VX3 engines' audio-RAM images and transfer streams, and the menu cue
// samples. Each accessor is null while its set is not built in.
#pragma once
#include <cstddef>
#include <cstdint>

// 16 bytes, little-endian: one recorded APU port write.
struct PortTraceRecord {
  uint64_t time;    // 0  master clock from power-on
  uint8_t port;     // 8  0-3
  uint8_t value;    // 9
  uint8_t zero[6];  // 10
};
static_assert(sizeof(PortTraceRecord) == 16);
static_assert(offsetof(PortTraceRecord, port) == 8 && offsetof(PortTraceRecord, value) == 9);

constexpr uint32_t kTraceTracks = 7;
constexpr uint32_t kTransferStreamsMax = 7;

// The trace player's seven port traces, in ascending time order.
struct TraceData {
  const PortTraceRecord* records[kTraceTracks];
  uint32_t counts[kTraceTracks];
};

// An imported engine's audio-RAM image and its TransferStreams ("VX2XFER1" or "VX3XFER1"). VX2:
// stream 0 the base stream, 1-3 the streams of tracks 1-3; VX3: stream n of track n.
struct TransferData {
  const uint8_t* aram;
  size_t aram_size;  // 65,536
  uint32_t stream_count;
  const uint8_t* streams[kTransferStreamsMax];
  size_t stream_sizes[kTransferStreamsMax];
};

// The menu cues' BRR samples: menu move (54 bytes), accept (189) and finish line (3,240), in
// 9-byte blocks. The move and accept samples loop from the offsets of their directory entries'
// loop addresses, which lie on block boundaries inside them; the finish-line sample loops from
// its start.
constexpr size_t kCueMoveSize = 54, kCueAcceptSize = 189, kCueFinishSize = 3240;
constexpr size_t kCueMoveLoopOffset = 0x1B, kCueAcceptLoopOffset = 0x99;
static_assert(kCueMoveLoopOffset % 9 == 0 && kCueMoveLoopOffset < kCueMoveSize);
static_assert(kCueAcceptLoopOffset % 9 == 0 && kCueAcceptLoopOffset < kCueAcceptSize);

struct CueSampleData {
  const uint8_t* move;
  size_t move_size;
  const uint8_t* accept;
  size_t accept_size;
  const uint8_t* finish;
  size_t finish_size;
};

const TraceData* music_data_trace();
const TransferData* music_data_vx2();
const TransferData* music_data_vx3();
const CueSampleData* music_data_cues();
