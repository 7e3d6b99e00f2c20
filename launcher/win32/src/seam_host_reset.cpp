// The program resets its game host directly.
#include "host/game_host.h"
#include "launcher/launcher_seams.h"

int launcher_host_reset(GameHost* host, char* reason, size_t capacity) { return host_reset(host, reason, capacity); }
