// What the imported-music engines take from outside, made replaceable for tests: the audio
// instance each engine drives (a table of the instance routines it calls), the data set it
// plays, and the print routine of its standard-error diagnostics. Also the TransferStream
// parser and the engines' sample sinks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/smp_aot.h"
#include "edition/music_data.h"

// One parsed transfer: its audio-RAM destination and its bytes.
struct TransferRecord {
  uint16_t destination;
  std::vector<uint8_t> bytes;
};

// Parses a TransferStream with magic "VX2XFER1" / "VX3XFER1", appending its records to `out`
// (not cleared first). True only when the last record ends exactly at the end of the stream.
bool vx2_parse_stream(const uint8_t* bytes, size_t size, std::vector<TransferRecord>* out);
bool vx3_parse_stream(const uint8_t* bytes, size_t size, std::vector<TransferRecord>* out);

// The vx2 or vx3 instance routines the transfer engines call.
struct TransferInstance {
  int (*acquire)(char* message, size_t capacity);
  void (*release)();
  int (*load_aram_image)(const uint8_t* image, size_t size, uint32_t phase);
  void (*set_sample_sink)(ApuSampleSink sink, void* user);
  void (*set_callbacks)(const ApuCallbacks* table);
  uint8_t (*port_read)(uint64_t master_clock, uint32_t port, int* ok, char* message, size_t capacity);
  int (*port_write)(uint64_t master_clock, uint32_t port, uint8_t value, char* message, size_t capacity);
  int (*advance_to)(uint64_t master_clock, char* message, size_t capacity);
  int (*get_status)(ApuInstanceStatus* out);
  int (*set_volume)(uint32_t percent);
  int (*snapshot_capture)(uint8_t* buffer, size_t capacity);
  int (*snapshot_restore)(const uint8_t* data, size_t size, char* message, size_t capacity);
};

// The player instance routines the trace player calls.
struct TraceInstance {
  int (*acquire)(char* message, size_t capacity);
  void (*reset)();
  void (*release)();
  int (*port_write)(uint64_t master_clock, uint32_t port, uint8_t value, char* message, size_t capacity);
  int (*advance_to)(uint64_t master_clock, char* message, size_t capacity);
  void (*set_sample_sink)(ApuSampleSink sink, void* user);
  int (*set_volume)(uint32_t percent);
  int (*snapshot_capture)(uint8_t* buffer, size_t capacity);
  int (*snapshot_restore)(const uint8_t* data, size_t size, char* message, size_t capacity);
};

// Instance tables (null: the real instance). Call only while the engine is released.
void vx2_use_instance(const TransferInstance* table);
void vx3_use_instance(const TransferInstance* table);
void trace_player_use_instance(const TraceInstance* table);

// Data sets (null: the built-in set, which may itself be absent). Each call empties the
// engine's track caches.
void vx2_use_data(const TransferData* data);
void vx3_use_data(const TransferData* data);
void trace_player_use_data(const TraceData* data);

// The sample sinks: the collector of the vx2 or vx3 engine (as `user`), and the trace player's.
void engine_sample_sink(void* user, int16_t left, int16_t right);
void trace_player_sink(void* user, int16_t left, int16_t right);

// Every diagnostic line of the engines goes through one print routine: to standard error,
// or to `capture` while one is set (null: standard error again).
typedef void (*EngineLineCapture)(const char* line);
void engine_log_capture(EngineLineCapture capture);
