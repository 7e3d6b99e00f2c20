// Recording double of the APU bridge's port routines. One process-wide record; reset it at
// the start of every test.
#pragma once
#include <cstdint>

struct ApuBridgeDouble {
  uint8_t fail;           // 1: the next calls fail through core_fail
  uint8_t read_value[4];  // answers of the four ports
  uint32_t reads;
  uint32_t writes;
  uint64_t last_clock;
  uint32_t last_port;
  uint8_t last_value;
};

// Failure text of a failing double call.
constexpr const char* kApuDoubleFailure = "APU double refused the access.";

ApuBridgeDouble& apu_bridge_double();
void apu_bridge_double_reset();
