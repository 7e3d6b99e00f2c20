// The test cartridge's hand-written site: the store to APU port $2141 at 00:EC12 (M1X1) sends
// 0 instead of a command from 13 to 22, then performs the game's store.
#include "surface_case.h"
#include "surface_sites.h"

int test_port_site(StaticCore* core) {
  const unsigned command = cpu_a_low(core);
  if (command >= 13 && command <= 22) cpu_set_a8(core, 0);
  return test_later_interrupt_plain_00_EC12_M1X1(core);
}
