/*
 * Stands in for the audio bridge's port calls, answering reads from preset values and noting the
 * last call's arguments in one shared record.
 */
#include "testing/apu_bridge_double.h"

#include <cstring>

#include "audio/apu_bridge.h"
#include "core/failure.h"

namespace {
ApuBridgeDouble g_double;
}

ApuBridgeDouble& apu_bridge_double() { return g_double; }
// The record must stay trivially copyable for memset to reset it.
void apu_bridge_double_reset() { std::memset(&g_double, 0, sizeof g_double); }

int apu_port_read(StaticCore* core, uint64_t master_clock, uint32_t port, uint8_t* out) {
  if (!core || !out || port > 3) return 0;
  ++g_double.reads;
  g_double.last_clock = master_clock;
  g_double.last_port = port;
  // A forced failure is still counted and leaves `out` unwritten.
  if (g_double.fail) return core_fail(core, kApuDoubleFailure, nullptr);
  *out = g_double.read_value[port];
  return 1;
}

int apu_port_write(StaticCore* core, uint64_t master_clock, uint32_t port, uint8_t value) {
  if (!core || port > 3) return 0;
  ++g_double.writes;
  g_double.last_clock = master_clock;
  g_double.last_port = port;
  g_double.last_value = value;
  if (g_double.fail) return core_fail(core, kApuDoubleFailure, nullptr);
  return 1;
}
