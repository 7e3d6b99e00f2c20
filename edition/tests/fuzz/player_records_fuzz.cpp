// The player settings and music records of any contents, read into a core: the check, the
// raise of older versions, and the record written back from what was read.
#include "edition/music_player.h"
#include "edition/profile.h"
#include "testing/edition_fixture.h"

int fuzz_player_records(const uint8_t* data, size_t size) {
  static EditionFixture core;
  if (!core.ok()) return 0;
  uint8_t out[96];
  if (profile_record_read(core.get(), data, size)) profile_record_write(core.get(), out, sizeof out);
  if (music_record_read(core.get(), data, size)) music_record_write(core.get(), out, sizeof out);
  PlayerProfileSummary summary;
  for (uint32_t slot = 0; slot < 2; ++slot) profile_slot_summary(core.get(), slot, &summary);
  return 0;
}
