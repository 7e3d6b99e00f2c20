// The static-core diagnostic log, formatted in one go and written through a committed temporary.
#include "host/diagnostic_log.h"

#include <cstdio>
#include <string>

#include "audio/apu_bridge.h"
#include "core/failure.h"
#include "core/frame_run.h"
#include "core/static_core_api.h"
#include "platform/files.h"

namespace {

// Takes a snapshot of the core's registers, failure record, audio status and counters, formats it
// as one text and puts that on disk as a whole. All values are read before formatting starts, and
// the text is complete in memory before a file is opened. The file work then runs in a fixed
// order: write, commit, close, replace. A failure in that chain removes the temporary and reports
// through `reason`.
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
  // Without a status the record is zeroed again, so the audio lines print zeros rather than a
  // partly filled record.
  if (!apu_get_status(host->core, &audio)) audio = {};

  const unsigned frame = static_cast<unsigned>(core_frame_counter(host->core));
  const unsigned long long instructions = core_instruction_count(host->core);
  const int failed = core_has_failed(host->core);
  std::string text;
  // The first pass has no buffer and only measures; the second prints into a string of that
  // length. A 300-character result gives size 300 and a limit of 301, the extra one being the
  // terminator, which lands on the string's own.
  for (int pass = 0; pass < 2; ++pass) {
    const int length = std::snprintf(
        pass ? text.data() : nullptr, pass ? text.size() + 1 : 0, kLogFormat, screenshot ? screenshot : "", frame,
        instructions, static_cast<unsigned>(cpu.pb), static_cast<unsigned>(cpu.pc), static_cast<unsigned>(smp.pc),
        static_cast<unsigned long long>(smp.instructions), static_cast<unsigned long long>(audio.frames_produced),
        static_cast<unsigned long long>(audio.unknown_frames), static_cast<unsigned long long>(audio.output_hash),
        static_cast<unsigned>(audio.smp_failed), failed, failure.location, failure.reason);
    if (length < 0) return 0;
    if (!pass) text.resize(static_cast<size_t>(length));
  }

  // Written beside the path and moved over it once committed, so a log already at the path
  // stays whole when any step fails.
  std::string temp = std::string(utf8_path) + ".writing";
  FILE* file = platform_fopen_utf8(temp.c_str(), "wb");
  if (!file) {
    core_copy_text(reason, capacity, "The diagnostic log could not be opened.");
    return 0;
  }
  bool ok = platform_file_write(file, text.data(), text.size());
  ok = ok && platform_file_commit(file);
  // The close stands before `&&` so that it runs even after a failed write; the replace and the
  // removal below then act on a closed file.
  ok = platform_file_close(file) && ok;
  ok = ok && platform_replace_utf8(temp.c_str(), utf8_path);
  if (!ok) {
    platform_remove_utf8(temp.c_str());
    core_copy_text(reason, capacity, "The diagnostic log could not be written.");
    return 0;
  }
  core_copy_text(reason, capacity, "");
  return 1;
}
