// The test cartridge's hand-written cases: the store to APU port $2141 at 00:EC12 (M1X1) sends
// 0 instead of a command from 13 to 22, then performs the game's store; the skip at 00:8807
// (M0X0) asks a predicate whose answer the test sets.
#include "surface_case.h"
#include "surface_sites.h"

int test_port_site(StaticCore* core) {
  const unsigned command = cpu_a_low(core);
  if (command >= 13 && command <= 22) cpu_set_a8(core, 0);
  return test_later_interrupt_plain_00_EC12_M1X1(core);
}

int test_skip_answer = 0;

int test_skip_taken(const StaticCore*) { return test_skip_answer; }
