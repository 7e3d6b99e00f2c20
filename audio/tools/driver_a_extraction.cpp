/*
 * Steps a new core until its boot-loader state reads finished, then judges what was uploaded.
 * driver_upload_extract owns the core from creation to destruction, run_upload drives it, and
 * check_upload compares the jump address first and the telling bytes after it. A failing stage
 * returns 0 with its reason in the shared message buffer, and the caller's audio RAM is written
 * only after success.
 */
#include "driver_a_extraction.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/static_core_api.h"
#include "core/step.h"

namespace {

constexpr uint8_t kIplFinished = 2;

// CLRP, MOV X,#imm, MOV SP,X, MOV A,#imm, MOV X,A, MOV (X)+,A ... OR A,#imm, MOV dp,A, RET.
constexpr AramByte kDriverATelling[] = {
    {0x0800, 0x20}, {0x0801, 0xCD}, {0x0803, 0xBD}, {0x0804, 0xE8}, {0x0806, 0x5D},
    {0x0807, 0xAF}, {0x133C, 0x08}, {0x133E, 0xC4}, {0x1340, 0x6F},
};

// Appends " $AAAA holds $FF, not $VV;" to the message.
void append_mismatch(char* msg, size_t cap, const AramByte& want, uint8_t found) {
  const size_t used = std::strlen(msg);
  // Needs room for one character besides the terminator: with cap 10 and 9 characters used, 10 <
  // 10 fails and the mismatch is dropped.
  if (used + 1 < cap)
    std::snprintf(msg + used, cap - used, " $%04X holds $%02X, not $%02X;", want.address, found, want.value);
}

int check_upload(const StaticCore* core, const DriverUpload* want, uint64_t steps, char* msg, size_t cap) {
  if (core->ipl_jump_address != want->jump_address) {
    std::snprintf(msg, cap,
                  "the upload ended after %" PRIu64 " steps with the jump address $%04X, not $%04X (%" PRIu32
                  " bytes received)",
                  steps, core->ipl_jump_address, want->jump_address, core->ipl_bytes_received);
    return 0;
  }
  // An empty message means no mismatch so far: the loop writes its heading only then, and the
  // final test reads it as success.
  core_copy_text(msg, cap, "");
  for (size_t i = 0; i < want->telling_count; ++i) {
    const AramByte& b = want->telling[i];
    const uint8_t found = core->ipl_aram[b.address];
    if (found == b.value) continue;
    if (!msg[0]) std::snprintf(msg, cap, "the driver uploaded in %" PRIu64 " steps is not the expected one:", steps);
    append_mismatch(msg, cap, b, found);
  }
  if (!msg[0]) return 1;
  const size_t end = std::strlen(msg);
  // A truncated message may end in another character, which stays.
  if (msg[end - 1] == ';') msg[end - 1] = '\0';
  return 0;
}

int run_upload(StaticCore* core, const DriverUpload* want, char* msg, size_t cap) {
  // The first frame run would activate the scheduler and route the ports to the audio core;
  // nothing here runs one, so the ports stay with the IPL model.
  uint64_t steps = 0;
  while (core->ipl_state != kIplFinished && steps < want->step_budget && cpu_step(core)) ++steps;
  // Tested before the state, since a failed step also leaves the upload unfinished and would be
  // reported as that.
  if (core->failed) {
    std::snprintf(msg, cap, "the core failed after %" PRIu64 " steps at %s: %s", steps, core->failure.location,
                  core->failure.reason);
    return 0;
  }
  if (core->ipl_state != kIplFinished) {
    std::snprintf(msg, cap,
                  "the upload had not finished after %" PRIu64 " steps (PC %02X:%04X, %" PRIu32 " bytes received)",
                  steps, core->pb, core->pc, core->ipl_bytes_received);
    return 0;
  }
  return check_upload(core, want, steps, msg, cap);
}

}  // namespace

const DriverUpload kDriverAUpload = {0x0800, kDriverATelling, sizeof kDriverATelling / sizeof kDriverATelling[0],
                                     50000000};

int driver_upload_extract(const uint8_t* image, size_t size, const DriverUpload* want, uint8_t* aram, char* msg,
                          size_t cap) {
  if (!msg || cap == 0) return 0;
  if (!want || !aram) {
    core_copy_text(msg, cap, "no expectation or output given");
    return 0;
  }
  StaticCore* core = nullptr;
  char reason[256] = "";
  if (!static_core_create(&core, image, size, reason, sizeof reason)) {
    std::snprintf(msg, cap, "the image is refused: %s", reason);
    return 0;
  }
  const int ok = run_upload(core, want, msg, cap);
  // Copies before the core, which holds these bytes, is destroyed; aram must have room for the
  // whole array.
  if (ok) std::memcpy(aram, core->ipl_aram, sizeof core->ipl_aram);
  static_core_destroy(core);
  return ok;
}
