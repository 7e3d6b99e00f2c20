// Fake generated surfaces for tests: every symbol of core/surfaces.def, answering from a
// script of one-instruction cases that the test installs. Link `fake_surfaces` in place of
// the fail-closed or generated surfaces. One process-wide script; reset it in every test.
//
// A page shard runs the case of the current ContextKey when its surface holds that key and
// the key lies in the shard's own window; otherwise it fails with the surface's text (a key of
// another window fails with kFakeWrongWindow, which shows a router fault). Membership tests
// answer 1 for the scripted keys of their window. The cycle table holds the cases' cycles.
#pragma once
#include <cstdint>

#include "core/cpu.h"
#include "core/static_core.h"

enum FakeSurface : uint32_t { kFakeRomWide, kFakeReentry, kFakeWram, kFakeEpoch3, kFakeLater, kFakeSurfaceCount };

// Performs the instruction: moves PC (fake_retire) and returns 1, or returns 0 after a failure.
typedef int (*FakeCaseFn)(StaticCore* core);

constexpr uint32_t kFakeMaxCases = 512;
constexpr const char* kFakeWrongWindow = "Fake shard called for a key outside its window.";

void fake_surfaces_reset();
// Adds a case (replacing one of the same surface and key); `cycles` 0 leaves the key out of
// the cycle table.
void fake_case(FakeSurface surface, ContextKey key, FakeCaseFn fn, uint8_t cycles = 0);
// The same case at every one of `count` consecutive addresses from `key`.
void fake_case_range(FakeSurface surface, ContextKey key, uint32_t count, FakeCaseFn fn, uint8_t cycles = 0);

// Name of the generated function called last ("rom_wide_shard_00_8000", ...), or "".
const char* fake_last_call();
// Calls of each surface's step functions.
uint32_t fake_calls(FakeSurface surface);

// Key of the state (E, M, X) at bank:address; e: 1 emulation, else M and X as given.
constexpr ContextKey fake_key(uint32_t e, uint32_t m, uint32_t x, uint32_t bank, uint32_t address) {
  return e ? (0x0E000000u | bank << 16 | address) : (m << 26 | x << 25 | bank << 16 | address);
}

// Finishes an instruction: PC = next (same bank), one retired instruction; returns 1.
int fake_retire(StaticCore* core, uint16_t next);
// Common cases: a 1-byte instruction, a 2-byte one, a branch to itself, an RTI (pull P, PC, PB).
int fake_nop1(StaticCore* core);
int fake_nop2(StaticCore* core);
int fake_spin(StaticCore* core);
int fake_rti(StaticCore* core);
