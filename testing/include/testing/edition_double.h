// Recording double of the edition calls that the core makes. One process-wide record;
// reset it at the start of every test.
#pragma once
#include <cstdint>

struct EditionDouble {
  uint32_t racer_name_calls;
  uint32_t racer_name_last_offset;
  uint32_t oam_substitute_calls;
  uint16_t oam_substitute_source;
  uint64_t oam_substitute_bus_reads;  // the core's bus_read_count at the call
  uint64_t oam_substitute_oam_writes; // the core's oam_write_count at the call
  uint32_t race_display_calls;
};

EditionDouble& edition_double();
void edition_double_reset();
// The byte the double answers for racer-name offset `offset`.
uint8_t edition_double_racer_byte(uint32_t offset);
