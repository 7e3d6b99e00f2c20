// The static-core diagnostic log, written in one formatted write.
#include "host/diagnostic_log.h"

#include <cstdio>

#include "audio/apu_bridge.h"
#include "core/failure.h"
#include "core/frame_run.h"
#include "core/static_core_api.h"
#include "platform/files.h"

namespace {

constexpr char kLogFormat[] =
    "Vantorix Static Recomp - Screenshot Static-Core Log\r\n"
    "screenshot=%s\r\n"
    "frame=%u\r\n"
    "instructions=%llu\r\n"
    "cpu=%02X:%04X\r\n"
    "smp_pc=%04X\r\n"
    "smp_instructions=%llu\r\n"
    "audio_pcm_frames=%llu\r\n"
    "audio_unknown_frames=%llu\r\n"
    "audio_hash=%016llX\r\n"
    "audio_aot_failed=%u\r\n"
    "failed=%d\r\n"
    "frontier=%s\r\n"
    "reason=%s\r\n";

}  // namespace

int host_write_diagnostic_log(GameHost* host, const char* utf8_path, const char* screenshot, char* reason,
                              size_t capacity) {
  if (!host || !utf8_path || !utf8_path[0]) return 0;
  CpuRegisters cpu = {};
  SmpRegisters smp = {};
  CoreFailureRecord failure = {};
  AudioStatusRecord audio = {};
  core_get_cpu_registers(host->core, &cpu);
  core_get_smp_registers(host->core, &smp);
  core_get_failure(host->core, &failure);
  if (!apu_get_status(host->core, &audio)) audio = {};

  FILE* file = platform_fopen_utf8(utf8_path, "wb");
  if (!file) {
    core_copy_text(reason, capacity, "The diagnostic log could not be opened.");
    return 0;
  }
  const int written = std::fprintf(
      file, kLogFormat, screenshot ? screenshot : "", static_cast<unsigned>(core_frame_counter(host->core)),
      static_cast<unsigned long long>(core_instruction_count(host->core)), static_cast<unsigned>(cpu.pb),
      static_cast<unsigned>(cpu.pc), static_cast<unsigned>(smp.pc), static_cast<unsigned long long>(smp.instructions),
      static_cast<unsigned long long>(audio.frames_produced), static_cast<unsigned long long>(audio.unknown_frames),
      static_cast<unsigned long long>(audio.output_hash), static_cast<unsigned>(audio.smp_failed),
      core_has_failed(host->core), failure.location, failure.reason);
  const bool closed = std::fclose(file) == 0;
  if (written < 0 || !closed) return 0;
  core_copy_text(reason, capacity, "");
  return 1;
}
