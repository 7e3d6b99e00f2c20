// The instruction step: picks the surface that holds the current ContextKey and runs its step
// function inside the event bracket; page routers of the re-entry and ROM-wide surfaces.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/cpu.h"
#include "core/static_core.h"
#include "core/surfaces.h"

// Bank-$7E code epoch (StaticCore::sched.wram_epoch_state).
constexpr uint8_t kWramEpochNormal = 0;
constexpr uint8_t kWramEpoch3Entered = 1;
constexpr uint8_t kWramEpoch3Required = 2;

// Performs one instruction: 1 done, 0 failed or stopped.
int cpu_step(StaticCore* core);

// cpu_step on a record whose current key is `key` (the frame loop has it already).
int cpu_step_key(StaticCore* core, ContextKey key);

// Runs `fn` inside the event bracket; 0 for a null record or function.
int cpu_step_run(StaticCore* core, StepFunction fn);

// A jump counted as one instruction: events 2 and 3 around PB:PC = target (bank << 16 | address).
int cpu_set_pc(StaticCore* core, uint32_t target);

// 1 when the re-entry surface holds the key.
int reentry_has_context(ContextKey key);

// 1 when the step would run a case for the current key rather than fail for want of one: it
// follows the step's routes (bank $7E by the epoch-3 state to the epoch-3 or executable-WRAM
// surface, any other bank to the re-entry page's surface, else the ROM-wide page's, and no
// surface at all for a page of neither, such as the mirrors) and asks the surface's membership
// test. The resume check of the snapshot file, at save and at load.
int cpu_step_serves(const StaticCore* core);

// Runs the re-entry shard (or 60 FPS entry) of the current key's page.
int reentry_dispatch(StaticCore* core);

// Runs the ROM-wide shard of the current PB:PC's page.
int rom_wide_dispatch(StaticCore* core);

// Cycles (2-8) of the instruction at the current key, 0 when the table has no entry.
uint32_t cpu_instruction_cycles(StaticCore* core);

// Offsets of the coverage diagnostics inside StaticCore::coverage.
constexpr size_t kCoverageEnable = 0x60FB9;
constexpr size_t kCoverageSteps = 0x60FD8;
constexpr size_t kCoverageBankSteps = 0x60FE0;
constexpr size_t kCoverageBankNew = 0x61060;
constexpr size_t kCoverageNewTotal = 0x610A0;
constexpr size_t kCoverageNewWram = 0x610A4;
constexpr size_t kCoverageRomBitmap = 0x610A8;
constexpr size_t kCoverageWramBitmap = 0x710A8;
