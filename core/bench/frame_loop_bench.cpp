// Frame loop throughput: whole frames of one-cycle-table instructions through the fake
// surfaces, with an NMI per frame, HDMA on every visible line and the game's audio instance
// caught up at line 240.
#include <benchmark/benchmark.h>

#include <memory>

#include "audio/apu_bridge.h"
#include "core/audio_ring.h"
#include "core/scheduler.h"
#include "testing/fake_surfaces.h"
#include "testing/step_hooks_double.h"

namespace {

int step_two_bytes(StaticCore* core) { return fake_retire(core, core->pc == 0x81FE ? 0x8000 : uint16_t(core->pc + 2)); }

void BM_FrameLoop(benchmark::State& state) {
  fake_surfaces_reset();
  step_hooks_double_reset();
  for (uint32_t pc = 0x8000; pc < 0x8200; pc += 2) fake_case(kFakeRomWide, fake_key(0, 1, 1, 0x00, pc), step_two_bytes, 2);
  fake_case(kFakeLater, fake_key(0, 1, 1, 0x00, 0xEC1A), fake_rti, 6);
  std::unique_ptr<StaticCore> core(new StaticCore{});
  std::vector<uint8_t> rom(524288);
  rom[0x7FEA] = 0x00;  // NMI vector -> 00:0000: JML 00:EC1A
  core->rom = rom.data();
  core->wram[0] = 0x5C;
  core->wram[1] = 0x1A;
  core->wram[2] = 0xEC;
  core->p = 0x30;
  core->pc = 0x8000;
  core->s = 0x1FF0;
  char msg[128];
  if (!apu_acquire(core.get(), msg, sizeof msg)) {
    state.SkipWithError(msg);
    return;
  }
  core->nmitimen = 0x81;
  core->hdmaen = 0x01;
  core->cpu_io_registers[0x100] = 0x00;  // channel 0: mode 0 to $2126 from 7E:1000
  core->cpu_io_registers[0x101] = 0x26;
  core->cpu_io_registers[0x104] = 0x7E;
  core->cpu_io_registers[0x103] = 0x10;
  for (uint32_t i = 0; i < 0x400; ++i) core->wram[0x1000 + i] = 0xFF;
  uint64_t instructions = 0;
  for (auto _ : state) {
    const uint64_t before = core->instructions;
    if (sched_run_until_frame_end(core.get(), 0, 0, 50000000) != 1) state.SkipWithError(core->last_error);
    instructions += core->instructions - before;
    audio_ring_discard(core.get(), audio_ring_count(core.get()));
  }
  apu_release(core.get());
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["instructions/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameLoop)->Unit(benchmark::kMillisecond);

}  // namespace
