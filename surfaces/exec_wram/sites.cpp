// The hand-written case of the executable-WRAM surface: the choice before pass 1, where the
// edition's single view leaves out the bottom view's pass.
#include "edition/profile.h"
#include "surface_case.h"
#include "surface_sites.h"

// 7E:2007 M0X0 LDA $53. With the bottom view hidden the program goes straight to the path that
// skips pass 1 at 7E:200B: one retired instruction, no byte compared, nothing read, A and P kept.
// Otherwise the game's load, with its byte check.
int exec_wram_site_7E_2007(StaticCore* core) {
  if (profile_bottom_view_hidden(core)) return sc_retire(core, 0x200B);
  return exec_wram_plain_7E_2007_M0X0(core);
}
