// Stand-ins for the native rival runner and the 60 FPS mode until they exist: a rival's run
// leaves it as it was, no car is an extra rival, a request is not taken (the flags read as
// stored), every scaling returns its input and every 60 FPS entry runs its shard.
#include <cstring>

#include "core/surfaces.h"
#include "edition/fps60.h"
#include "edition/rivals.h"

int rival_native_run(StaticCore* core, RivalRecord*, uint32_t) { return core ? 1 : 0; }
int rival_is_extra_car(const StaticCore*, uint32_t) { return 0; }
void rival_shadow_check(StaticCore*, uint32_t) {}

int fps60_active(const StaticCore* core) { return core && core->fps60_active ? 1 : 0; }
int fps60_requested(const StaticCore* core) { return core && core->fps60_requested ? 1 : 0; }
void fps60_request(StaticCore*, int) {}
void fps60_apply_toggle(StaticCore*) {}

void fps60_clear_remainders(StaticCore* core) {
  if (core) std::memset(&core->fps60_remainders, 0, sizeof core->fps60_remainders);
}

int32_t fps60_scale_signed(StaticCore*, uint32_t, int32_t value) { return value; }
uint32_t fps60_scale_unsigned(StaticCore*, uint32_t, uint32_t value) { return value; }
uint32_t fps60_scaled_127(StaticCore*, uint32_t) { return 127; }
uint32_t fps60_scale_for_car(StaticCore*, uint32_t value) { return value; }
int16_t fps60_scale_change_for_car(StaticCore*, int16_t, int16_t new_value) { return new_value; }
uint32_t fps60_scale_for_car_b(StaticCore*, uint32_t value) { return value; }

void fps60_car_step_values(StaticCore*, uint32_t* step_600, uint32_t* step_1280) {
  if (step_600) *step_600 = 600;
  if (step_1280) *step_1280 = 1280;
}

#define REENTRY_PAGE_FPS60(bank, page) \
  int fps60_reentry_hook_##bank##_##page(StaticCore* core) { return reentry_shard_##bank##_##page(core); }
#include "core/surfaces.def"
