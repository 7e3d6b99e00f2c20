// The 60 FPS mode's flags: the request, which takes effect at once outside a race screen and at
// 00:86C7 inside one, and the switch, which clears the remainder block.
#include <cstring>

#include "edition/fps60.h"
#include "fps60_internal.h"

namespace {

void clear_block(StaticCore* core) { std::memset(&core->fps60_remainders, 0, sizeof core->fps60_remainders); }

}  // namespace

const uint8_t fps60_entries_always = 0;

int fps60_requested(const StaticCore* core) { return core && core->fps60_requested ? 1 : 0; }

void fps60_apply_toggle(StaticCore* core) {
  if (!core || !core->fps60_active == !core->fps60_requested) return;
  clear_block(core);
  core->fps60_active = core->fps60_requested ? 1 : 0;
}

void fps60_request(StaticCore* core, int value) {
  if (!core) return;
  core->fps60_requested = value ? 1 : 0;
  if (core->hdmaen != 0x7F || core->edition_menu.menu_open) fps60_apply_toggle(core);
}
