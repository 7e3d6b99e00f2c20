/*
 * Creates, resets and destroys the core record, which owns a heap copy of the ROM image. Creation
 * verifies the image, allocates a zero-filled record and the copy, then runs the public reset; if
 * that fails, everything is undone and the caller's pointer is null. Reset carries the ROM
 * pointer, the hooks and the audio flag over a clear of the whole record, sets power-on values,
 * acquires the audio bridge and emits the reset event.
 */
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "audio/apu_bridge.h"
#include "core/rom_verify.h"
#include "core/static_core_api.h"

static_assert(std::is_trivially_copyable_v<StaticCore>, "the record is copied and zero-filled whole");

namespace {

// The ROM copy is freed first, because the clear wipes the pointer to it.
void free_core(StaticCore* core) {
  std::free(core->rom);
  std::memset(core, 0, sizeof *core);
  std::free(core);
}

void set_power_on_values(StaticCore* core) {
  core->s = 0x01FF;
  core->pc = 0x8000;
  core->p = 0x34;
  core->e = 1;
  core->vtime = 0x01FF;
  core->vram_increment = 1;
  core->force_blank = 1;
  core->smp_sp = 0xEF;
  core->apu_port_read[0] = 0xAA;
  core->apu_port_read[1] = 0xBB;
  core->legacy_apu_b0 = 0xB0;
  core->legacy_apu_01 = 1;
  core->legacy_apu_word = 0xFFFFFFFFu;
}

}  // namespace

int static_core_create(StaticCore** out, const uint8_t* image, size_t size, char* msg, size_t cap) {
  if (!out) return 0;
  *out = nullptr;
  if (!rom_verify_image(image, size, nullptr, msg, cap)) return 0;
  auto* core = static_cast<StaticCore*>(std::calloc(1, sizeof(StaticCore)));
  if (!core) {
    core_copy_text(msg, cap, "Unable to allocate the Vantorix static core.");
    return 0;
  }
  auto* rom = static_cast<uint8_t*>(std::malloc(size));
  if (!rom) {
    std::free(core);
    core_copy_text(msg, cap, "Unable to copy the external ROM.");
    return 0;
  }
  std::memcpy(rom, image, size);
  core->rom = rom;
  *out = core;
  if (!static_core_reset(core, msg, cap)) {
    // Reset can fail after the audio bridge was acquired, when a hook records a failure, so the
    // bridge is released before the record goes.
    apu_release(core);
    free_core(core);
    *out = nullptr;
    return 0;
  }
  return 1;
}

int static_core_reset(StaticCore* core, char* msg, size_t cap) {
  if (!core || !core->rom) {
    core_copy_text(msg, cap, "Static core is incomplete.");
    return 0;
  }
  // These values must outlive the clear below. A new field that should survive a reset has to be
  // saved and restored here too.
  uint8_t* const rom = core->rom;
  const LeaderboardQuery query = core->leaderboard_query;
  void* const query_user = core->leaderboard_user;
  const uint32_t mask = core->event_mask;
  const CoreEventHook hook = core->event_hook;
  void* const hook_user = core->event_user;
  const uint8_t acquired = core->audio_acquired;

  std::memset(core, 0, sizeof *core);
  core->rom = rom;
  core->leaderboard_query = query;
  core->leaderboard_user = query_user;
  core->event_mask = mask;
  core->event_hook = hook;
  core->event_user = hook_user;
  core->audio_acquired = acquired;
  set_power_on_values(core);

  char text[256] = "";
  if (!apu_acquire(core, text, sizeof text)) {
    // A bridge that reported through core_fail may leave its message empty.
    core_copy_text(msg, cap, text[0] ? text : core->last_error);
    return 0;
  }
  core_copy_text(msg, cap, "");
  core_emit_event(core, kEventReset, 0x8000, 0, 1);
  // A hook may record a failure; the reset then did not leave a runnable core.
  if (core->failed) {
    core_copy_text(msg, cap, core->last_error);
    return 0;
  }
  return 1;
}

void static_core_destroy(StaticCore* core) {
  if (!core) return;
  apu_release(core);
  free_core(core);
}
