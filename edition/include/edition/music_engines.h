// The imported-music engines: the trace player (music-player rows 0-6, player instance), the
// VX2 engine (rows 7-12, vx2 instance) and the VX3 engine (rows 13-19, vx3 instance). Each
// runs its audio instance on its own master-clock timeline and hands out one stereo sample per
// output frame of the game instance.
//
// Their snapshot sections: each engine's state header followed by its audio
// instance's AudioSnapshot (the trace player: player instance, version 9; VX2 and VX3: their
// own instances, version 4). The snapshot file stores them after the game's AudioSnapshot in
// the order VX2, VX3, trace player.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kEngineMaxValues = 1024;

// 2,080 bytes: the VX2 and VX3 engines' EngineStateHeader, little-endian.
struct EngineStateHeader {
  uint64_t engine_time;     // 0  master clock up to which the instance has run
  uint64_t next_tick_time;  // 8  not earlier than engine_time
  uint32_t count;           // 16 collected values (u16 units), even, at most 1,024
  uint32_t read_position;   // 20 even, at most count
  uint32_t active;          // 24 0 or 1
  uint32_t zero;            // 28
  uint16_t values[kEngineMaxValues];  // 32 left and right alternating; zero beyond count
};
static_assert(sizeof(EngineStateHeader) == 2080);
// Every field with its offset (the list the layout checks and the snapshot fuzz targets share).
#define ENGINE_STATE_FIELDS(X)                                                                          \
  X(engine_time, 0) X(next_tick_time, 8) X(count, 16) X(read_position, 20) X(active, 24) X(zero, 28) \
  X(values, 32)
#define ENGINE_AT(field, offset) static_assert(offsetof(EngineStateHeader, field) == (offset), #field);
ENGINE_STATE_FIELDS(ENGINE_AT)
#undef ENGINE_AT

// 2,072 bytes: the trace player's EngineStateHeader, little-endian.
struct TracePlayerStateHeader {
  uint64_t engine_time;     // 0
  uint32_t count;           // 8  even, at most 1,024
  uint32_t read_position;   // 12 even, at most count
  uint32_t active;          // 16 0 or 1
  uint32_t zero;            // 20
  uint16_t values[kEngineMaxValues];  // 24
};
static_assert(sizeof(TracePlayerStateHeader) == 2072);
#define TRACE_PLAYER_STATE_FIELDS(X) \
  X(engine_time, 0) X(count, 8) X(read_position, 12) X(active, 16) X(zero, 20) X(values, 24)
#define TRACE_AT(field, offset) static_assert(offsetof(TracePlayerStateHeader, field) == (offset), #field);
TRACE_PLAYER_STATE_FIELDS(TRACE_AT)
#undef TRACE_AT

// The rules every engine load applies to its header before it touches anything.
inline int engine_values_valid(uint32_t count, uint32_t read_position, uint32_t active) {
  return count <= kEngineMaxValues && read_position <= count && count % 2 == 0 && read_position % 2 == 0 &&
         active <= 1;
}
inline int engine_state_header_valid(const EngineStateHeader* h) {
  return engine_values_valid(h->count, h->read_position, h->active) && h->next_tick_time >= h->engine_time;
}
inline int trace_player_state_header_valid(const TracePlayerStateHeader* h) {
  return engine_values_valid(h->count, h->read_position, h->active);
}

// An engine's time is the master clock its instance has run to, or ahead of it by the one
// advance that failed (a wait's step, a batch: less than a frame). A section whose times are
// further apart would have the next advance run minutes of sound.
constexpr uint64_t kEngineTimeLead = 357368;
inline int engine_time_valid(uint64_t engine_time, uint64_t instance_clock) {
  return engine_time >= instance_clock && engine_time - instance_clock <= kEngineTimeLead;
}

// Section size: smp_aot_snapshot_size_v4() + 2,080, shared by VX2 and VX3.
size_t vx2_state_size();
// Section size: smp_aot_snapshot_size_v9() + 2,072.
size_t trace_player_state_size();

// Save: 0 unless `size` is exactly the section size (and at most 1,024 values are collected);
// writes the header, then the instance's capture into the rest.
// Load: 0 unless `size` is exactly the section size, the header is valid and its engine time
// keeps to the instance snapshot's clock (engine_time_valid); then restores the instance (its 0
// and message are returned) and takes the engine state from the header.
int vx2_state_save(uint8_t* buffer, size_t size);
int vx2_state_load(const uint8_t* data, size_t size, char* message, size_t capacity);
int vx3_state_save(uint8_t* buffer, size_t size);
int vx3_state_load(const uint8_t* data, size_t size, char* message, size_t capacity);
int trace_player_state_save(uint8_t* buffer, size_t size);
int trace_player_state_load(const uint8_t* data, size_t size, char* message, size_t capacity);

// Prepares every track of the engine in order (the first preparation fills the process-wide
// track caches); 0 at the first failure.
int trace_player_prepare_all();
int vx2_prepare_all();
int vx3_prepare_all();

// Makes one track ready at its start (the trace player: at its song command); 0 for a track
// the engine does not have (7 and up, 6 and up for VX2) or on failure.
int trace_player_select(uint32_t track);
int vx2_prepare_track(uint32_t track);
int vx3_prepare_track(uint32_t track);

// 1 when the engine's data set is built in (it then has all its tracks), else 0.
int trace_player_available();
int vx2_available();
int vx3_available();

// The next stereo sample of the playing track; 0 on failure (also when nothing is ready).
int trace_player_next_sample(int16_t* left, int16_t* right);
int vx2_next_sample(int16_t* left, int16_t* right);
int vx3_next_sample(int16_t* left, int16_t* right);

// Master volume percent of the engine's instance: 0, 50 or 100.
void trace_player_volume(uint32_t percent);
void vx2_volume(uint32_t percent);
void vx3_volume(uint32_t percent);

// Releases the engine's instance; the track caches stay.
void trace_player_release();
void vx2_release();
void vx3_release();
