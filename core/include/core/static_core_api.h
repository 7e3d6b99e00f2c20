// Life cycle of a StaticCore and the views the game host reads.
//
// Where the core's routines live:
//   src/life_cycle.cpp   static_core_create, static_core_reset, static_core_destroy
//   src/host_views.cpp   register views, instruction count, time-trial hand-over, leaderboard
//   src/failure.cpp      core_fail, events and the event hook, failure queries (core/failure.h)
//   src/cpu.cpp          stack routines and context assertions; the other CPU routines are
//                        inline in core/cpu.h
//   src/rom_verify.cpp   image verification (core/rom_verify.h)
//
// A core is created on the loader thread and used afterwards on the UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/failure.h"
#include "core/static_core.h"
#include "edition/time_trial_result.h"

// 16 bytes: the host's view of the CPU.
struct CpuRegisters {
  uint16_t a;
  uint16_t x;
  uint16_t y;
  uint16_t s;
  uint16_t d;
  uint16_t pc;
  uint8_t p;
  uint8_t e;
  uint8_t pb;
  uint8_t db;
};
static_assert(sizeof(CpuRegisters) == 16);
static_assert(offsetof(CpuRegisters, pc) == 10 && offsetof(CpuRegisters, p) == 12 && offsetof(CpuRegisters, db) == 15);

// 24 bytes: the host's view of the game's sound processor.
struct SmpRegisters {
  uint8_t a;
  uint8_t x;
  uint8_t y;
  uint8_t sp;
  uint8_t psw;
  uint8_t zero;
  uint16_t pc;
  uint64_t instructions;
  uint64_t cycles;
};
static_assert(sizeof(SmpRegisters) == 24);
static_assert(offsetof(SmpRegisters, pc) == 6 && offsetof(SmpRegisters, instructions) == 8);
static_assert(offsetof(SmpRegisters, cycles) == 16);

// Verifies the image, allocates a zeroed record, copies the image and resets. `*out` is null
// on every failure, with nothing left allocated and the reason in `msg`.
int static_core_create(StaticCore** out, const uint8_t* image, size_t size, char* msg, size_t cap);

// Power-on state; keeps the image, the callbacks, the event mask and the audio claim.
int static_core_reset(StaticCore* core, char* msg, size_t cap);

// Releases the audio core, frees the image copy, zero-fills and frees the record.
void static_core_destroy(StaticCore* core);

// Zero-fill `out`, then copy the registers when the core is given.
void core_get_cpu_registers(const StaticCore* core, CpuRegisters* out);
void core_get_smp_registers(const StaticCore* core, SmpRegisters* out);

// Retired-instruction counter; 0 without a core.
uint64_t core_instruction_count(const StaticCore* core);

// Time-trial hand-over: a finished run is held until the host acknowledges it.
int core_time_trial_result_pending(const StaticCore* core);
int core_get_time_trial_result(const StaticCore* core, TimeTrialResult* out);
int core_ack_time_trial_result(StaticCore* core);

// The edition's leaderboard screen asks the host's time-trial store through this callback.
void core_set_leaderboard_callback(StaticCore* core, LeaderboardQuery fn, void* user);
// 0 unless out is given, track < 32, -1 <= car <= 3, rank < 5 and a callback is set.
int core_query_leaderboard(StaticCore* core, uint32_t track, int32_t car, uint32_t rank, TimeTrialResult* out);
