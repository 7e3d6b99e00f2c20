// Linked into the synthetic program that plays on: the synthetic cartridge's power-on at 00:8000
// and a branch to itself at 00:8001, scripted before the program starts.
#include "testing/fake_surfaces.h"

namespace {

int power_on(StaticCore* core) { return fake_retire(core, 0x8001); }

const int kScripted = [] {
  fake_case(kFakeRomWide, fake_key(1, 1, 1, 0x00, 0x8000), power_on, 4);
  fake_case(kFakeRomWide, fake_key(1, 1, 1, 0x00, 0x8001), fake_spin, 4);
  return 1;
}();

}  // namespace
