// The translated test cartridge in a test: its image, a zeroed machine record around it, and
// the ordered event trace that the core's event hook delivers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/static_core.h"
#include "testing/reference_stepper.h"

// The assembled test cartridge (524,288 bytes), read once; empty when it cannot be read.
const std::vector<uint8_t>& test_cartridge_image();

// The special sites of the test cartridge's manifests, for the reference stepper.
const ReferenceSites& test_cartridge_sites();

// The work-RAM program's byte at 7E:address (7E:2000-7E:3BFF), as the game's block move
// copies it from 09:899A on.
uint8_t test_cartridge_wram_code(uint16_t address);
// Copies 09:899A-09:A599 to 7E:2000-7E:3BFF of the record's work RAM.
void test_cartridge_copy_wram_program(StaticCore* core);

// A zero-filled record on the heap whose image pointer is the test cartridge.
std::unique_ptr<StaticCore> test_cartridge_core();

struct TraceEvent {
  uint32_t type;
  uint32_t value;
  uint8_t data;
  bool operator==(const TraceEvent& o) const { return type == o.type && value == o.value && data == o.data; }
};

// Records bus and failure events in order; asks for a stop at the `refuse_at`-th bus access.
struct EventTrace {
  std::vector<TraceEvent> events;
  int bus_accesses = 0;
  int refuse_at = 0;
  void clear() {
    events.clear();
    bus_accesses = 0;
  }
  void install(StaticCore* core);
};

std::string describe(const TraceEvent& e);
