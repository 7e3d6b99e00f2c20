// The transfer engine behind VX2 and VX3: one record per engine, parameterised by its kind
// (instance table, parser, track count, load phase, the passes that prepare a track, tick
// steps, diagnostics). transfer_engine.cpp holds the port routines, waits, command steps,
// block upload, track preparation frame, sample pump, release and the snapshot section;
// vx_engines.cpp the two kinds, their passes and their public routines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "edition/music_data.h"
#include "edition/music_engine_seams.h"

constexpr uint64_t kFrameClocks = 357366;   // one video frame of the console
constexpr uint64_t kBatchClocks = 21477;    // one millisecond of the master clock
constexpr uint64_t kReadyLimit = 12000000;  // wait for $77 on port 1
constexpr uint64_t kStepLimit = 3000000;
constexpr size_t kCollectorReserve = 16384;  // values: room for a batch with a slow tick

// Samples the instance produced while the collector is active (left, right alternating).
struct EngineCollector {
  uint8_t active;
  std::vector<uint16_t> values;
};

// An instance snapshot at a track's start, kept for the life of the process.
struct TrackCache {
  std::vector<uint8_t> bytes;
  uint64_t engine_time;
  uint64_t next_tick_time;
};

struct TransferEngine;

// The fixed part of an engine.
struct TransferKind {
  const char* name;  // "VX2", in messages
  bool (*parse)(const uint8_t* bytes, size_t size, std::vector<TransferRecord>* out);
  uint32_t tracks;
  const TransferInstance* instance;  // the real instance
  const TransferData* (*builtin_data)();
  uint32_t load_phase;  // of the audio-RAM image's load
  // The passes that prepare a track whose cache is empty, after the audio-RAM image's load at
  // engine time 0; `streams` holds its parsed transfers (freed by the caller).
  bool (*prepare)(TransferEngine* e, uint32_t track, std::vector<TransferRecord>* streams);
  uint8_t tick[4][4];       // per-frame tick steps (p1, p2, p3, p0)
  uint8_t driver_diagnostics;  // VX3: waits print the driver's state; the pump's overrun is silent
};

struct TransferEngine {
  const TransferKind* kind;
  const TransferInstance* inst;
  const TransferData* data;  // null: the built-in set
  uint8_t acquired;
  EngineCollector collector;
  uint32_t read_position;
  uint64_t engine_time;
  uint64_t next_tick_time;
  TrackCache caches[kTransferStreamsMax];
};

// The data set in use (null when absent).
const TransferData* te_data(const TransferEngine* e);
bool te_parse(const TransferEngine* e, const uint8_t* bytes, size_t size, std::vector<TransferRecord>* out);

// Port routines: every write at the current engine time; only advances and waits move it.
uint8_t te_read_port(TransferEngine* e, uint64_t time, uint32_t port, bool* ok);
bool te_write_port(TransferEngine* e, uint64_t time, uint32_t port, uint8_t value);
bool te_write_word(TransferEngine* e, uint64_t time, uint16_t value);
bool te_advance(TransferEngine* e, uint64_t delta);
// Advances to `target` in steps of at most 200,000; `overrun_line`: print when already beyond.
bool te_wait_until(TransferEngine* e, uint64_t target, bool overrun_line);
bool te_wait_ready(TransferEngine* e, uint64_t limit);
bool te_wait_port(TransferEngine* e, uint32_t port, uint8_t value, uint64_t limit);
bool te_command_step(TransferEngine* e, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p0);
// wait_ready(12,000,000) then the four steps of `steps`.
bool te_sequence(TransferEngine* e, const uint8_t steps[4][4]);
// Runs the instance to `target` (te_wait_until), with the sequence `steps` at each tick time on
// the way, each a frame after the one before.
bool te_run_ticks(TransferEngine* e, uint64_t target, const uint8_t steps[4][4], bool overrun_line);
bool te_upload_transfer(TransferEngine* e, const TransferRecord& record);

int te_prepare_track(TransferEngine* e, uint32_t track);
int te_prepare_all(TransferEngine* e);
int te_available(const TransferEngine* e);
int te_next_sample(TransferEngine* e, int16_t* left, int16_t* right);
void te_volume(TransferEngine* e, uint32_t percent);
void te_release(TransferEngine* e);
int te_state_save(TransferEngine* e, uint8_t* buffer, size_t size);
int te_state_load(TransferEngine* e, const uint8_t* data, size_t size, char* message, size_t capacity,
                  const char* name);
void te_use_instance(TransferEngine* e, const TransferInstance* table);
void te_use_data(TransferEngine* e, const TransferData* data);

// The prints of every engine (engine_log.cpp). The Windows build's C++ library formats with the
// C99 rules (%zu included), so its checks are GNU's, not the system library's.
#ifdef __MINGW32__
void engine_print(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
void engine_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif

// The VX2 and VX3 port routines by their own names (tests drive them with a fake instance).
uint8_t vx2_read_port(uint64_t time, uint32_t port, bool* ok);
bool vx2_write_port(uint64_t time, uint32_t port, uint8_t value);
bool vx2_write_word(uint64_t time, uint16_t value);
bool vx2_advance(uint64_t delta);
bool vx2_wait_until(uint64_t target);
bool vx2_wait_ready(uint64_t limit);
bool vx2_wait_port(uint32_t port, uint8_t value, uint64_t limit);
bool vx2_command_step(uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p0);
bool vx2_command(uint8_t p1, uint8_t p2, uint8_t p3);
bool vx2_upload_transfer(const TransferRecord& record);
uint64_t vx2_engine_time();
uint64_t vx2_next_tick_time();
uint8_t vx3_read_port(uint64_t time, uint32_t port, bool* ok);
bool vx3_write_port(uint64_t time, uint32_t port, uint8_t value);
bool vx3_write_word(uint64_t time, uint16_t value);
bool vx3_advance(uint64_t delta);
bool vx3_wait_ready(uint64_t limit);
bool vx3_wait_port(uint32_t port, uint8_t value, uint64_t limit);
bool vx3_command_step(uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p0);
bool vx3_upload_transfer(const TransferRecord& record);
uint64_t vx3_engine_time();
uint64_t vx3_next_tick_time();
