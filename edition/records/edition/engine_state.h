// The imported-music engines' snapshot section headers: each engine's state header, followed
// in its section by its audio instance's AudioSnapshot (the trace player: player instance,
// version 9; VX2 and VX3: their own instances, version 4), and the rules a load applies to them.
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
// The reserved word and the values past the count are zero, as every save leaves them.
template <typename Header>
int engine_header_rest_zero(const Header* h) {
  if (h->zero != 0) return 0;
  for (uint32_t i = h->count; i < kEngineMaxValues; ++i)
    if (h->values[i] != 0) return 0;
  return 1;
}
inline int engine_state_header_valid(const EngineStateHeader* h) {
  return engine_values_valid(h->count, h->read_position, h->active) && h->next_tick_time >= h->engine_time &&
         engine_header_rest_zero(h);
}
inline int trace_player_state_header_valid(const TracePlayerStateHeader* h) {
  return engine_values_valid(h->count, h->read_position, h->active) && engine_header_rest_zero(h);
}

// An engine's time is the master clock its instance has run to, or ahead of it by the one
// advance that failed (a wait's step, a batch: less than a frame). A section whose times are
// further apart would have the next advance run minutes of sound.
constexpr uint64_t kEngineTimeLead = 357368;
inline int engine_time_valid(uint64_t engine_time, uint64_t instance_clock) {
  return engine_time >= instance_clock && engine_time - instance_clock <= kEngineTimeLead;
}
