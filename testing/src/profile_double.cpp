// Double of the profile's routine that the bus calls.
#include "edition/profile.h"
#include "testing/edition_double.h"

uint8_t racer_name_rom_byte(uint32_t offset) {
  EditionDouble& d = edition_double();
  ++d.racer_name_calls;
  d.racer_name_last_offset = offset;
  return edition_double_racer_byte(offset);
}
