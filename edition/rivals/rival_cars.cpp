// The car table as the extra rivals see it, their car records, and the restore of the slot-1
// car's choice: what the profile's set-up swap and the sprite code reach, kept apart from the
// race's loop so that linking them never pulls in the native rival runner.
#include <cstring>

#include "edition/game_ram.h"
#include "edition/rivals.h"
#include "rivals_internal.h"

namespace rivals {

uint8_t car_number_at(const StaticCore* core, uint32_t offset) {
  if (offset == wram16(core, game_ram::kSlot0Offset)) return 0;
  if (offset == wram16(core, game_ram::kSlot1Offset)) return 1;
  return wram8(core, record_at(offset, game_ram::kCarNumber)) & 0x1F;
}

uint32_t car_table_offset(const StaticCore* core, uint32_t car) {
  for (uint32_t o = 0; o < kNoRecord; o += game_ram::kCarRecordSize)
    if (car_number_at(core, o) == car) return o;
  return kNoRecord;
}

RivalRecord* rival_at(StaticCore* core, uint32_t offset) {
  if (offset >= kNoRecord || offset == wram16(core, game_ram::kSlot0Offset) ||
      offset == wram16(core, game_ram::kSlot1Offset))
    return nullptr;
  const uint8_t car = wram8(core, record_at(offset, game_ram::kCarNumber)) & 0x1F;
  return car == 2 || car == 3 ? &core->edition_rivals.rivals[car - 2] : nullptr;
}

void rival_write_car_record(StaticCore* core, const RivalRecord& r, uint32_t o) {
  if (o >= kNoRecord) return;
  set16(core, record_at(o, game_ram::kCarLateral), uint16_t(r.lateral));
  set16(core, record_at(o, game_ram::kCarStep), 0);
  set8(core, record_at(o, game_ram::kCarPosition), uint8_t(r.position));
  set16(core, record_at(o, game_ram::kCarDistance), distance_of(r));
  set8(core, record_at(o, game_ram::kCarLap), uint8_t(r.laps + 1));
  set16(core, record_at(o, game_ram::kCarHalfSpeed), r.in_pits || r.speed < 2 ? 1 : uint16_t(uint16_t(r.speed) >> 1));
  std::memset(&core->wram[record_at(o, game_ram::kCarRampStep)], 0, 4);
}

}  // namespace rivals

using namespace rivals;

void rival_restore_player_car(StaticCore* core) {
  if (!core) return;
  RivalState& s = core->edition_rivals;
  if (s.slot1_choice_saved) {
    set16(core, game_ram::kPlayer2Car, s.saved_slot1_choice);
    s.slot1_choice_saved = 0;
  }
  s.live_list.count = 0;
  s.race_flag = 0;
}
