// The program creates its game host directly.
#include "host/game_host.h"
#include "launcher/launcher_seams.h"

int launcher_host_create(GameHost** out_host, const uint8_t* rom, size_t size, char* reason, size_t capacity) {
  return host_create(out_host, rom, size, reason, capacity);
}
