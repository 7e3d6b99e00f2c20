// Contacts between the extra rivals and the other cars: a rival running into a slower car
// ahead, a computer car running into a rival, a player-physics car running into a rival.
#include "edition/game_ram.h"
#include "rivals_internal.h"

namespace rivals {

namespace {

// In a contact the two cars roughly swap speeds, and the car behind is set level with the one in
// front or 8 units short of it. A rival's state lives in its RivalRecord and a computer car's in
// WRAM, so rival_write_car_record brings a struck rival's car record up to date.
// computer_car_slowed serves the contacts with computer cars, giving them their new speed as the
// start of a ramp.
constexpr int kLateralReach = 2048;
constexpr uint16_t kAhead = 8;

int16_t s16(uint16_t v) { return int16_t(v); }

struct SlotWords {
  uint32_t speed, lateral_velocity, lateral, distance, shielded;
};
constexpr SlotWords kSlots[2] = {
    {game_ram::kSlot0Speed, game_ram::kSlot0LateralVelocity, game_ram::kSlot0Lateral, game_ram::kSlot0Distance,
     game_ram::kSlot0Shielded},
    {game_ram::kSlot1Speed, game_ram::kSlot1LateralVelocity, game_ram::kSlot1Lateral, game_ram::kSlot1Distance,
     game_ram::kSlot1Shielded},
};

// Tells the two apart by address, so `rival` must be an element of the core's own array; a copy
// would give pair[0].
RivalRecord& other_rival(StaticCore* core, const RivalRecord& rival) {
  RivalRecord* pair = core->edition_rivals.rivals;
  return &rival == &pair[0] ? pair[1] : pair[0];
}

}  // namespace

// v is the half speed at which the running ramp would end, and the new ramp leads back to it in 64
// steps. With v 1024 and speed 1536, e is 768 - 1024 = -256, so the car drops to 768 and gains 4 a
// step.
void computer_car_slowed(StaticCore* core, uint32_t o, int16_t speed) {
  const int16_t step = s16(wram16(core, record_at(o, game_ram::kCarRampStep)));
  const uint8_t count = wram8(core, record_at(o, game_ram::kCarRampCount));
  const uint16_t v = uint16_t(step * count + wram16(core, record_at(o, game_ram::kCarHalfSpeed)));
  // Clearing the low six bits makes the division by 64 exact, so the ramp ends on v.
  const uint16_t e = uint16_t((speed >> 1) - v) & 0xFFC0;
  uint16_t half = uint16_t(v + e);
  const int16_t new_step = int16_t(-s16(e) / 64);
  uint8_t new_count = 64;
  if (half == 0) {
    half = uint16_t(new_step);
    new_count = 63;
  }
  set16(core, record_at(o, game_ram::kCarHalfSpeed), half);
  set16(core, record_at(o, game_ram::kCarRampStep), uint16_t(new_step));
  set8(core, record_at(o, game_ram::kCarRampCount), new_count);
  set8(core, record_at(o, game_ram::kCarRampZero), 0);
}

void rival_collide_ahead(StaticCore* core, RivalRecord& rival, uint32_t offset) {
  if (rival.finish_place != 0xFFFF || rival.in_pits) return;
  const uint16_t distance = distance_of(rival);
  RivalRecord& other = other_rival(core, rival);
  for (uint32_t o = 0; o < kNoRecord; o += game_ram::kCarRecordSize) {
    if (o == offset) continue;
    const uint16_t p = wram16(core, record_at(o, game_ram::kCarDistance));
    const int d = (rival.lateral >> 1) - (s16(wram16(core, record_at(o, game_ram::kCarLateral))) >> 1);
    // The unsigned difference accepts 0 to 7 units ahead and works across the 16-bit wrap: 0x0003
    // against 0xFFFE gives 5.
    if (uint16_t(p - distance) >= kAhead || d < -kLateralReach || d >= kLateralReach) continue;
    const uint8_t car = car_number_at(core, o);
    int32_t speed;
    if (car <= 1) {
      if (wram16(core, kSlots[car].shielded) != 0) continue;
      speed = s16(wram16(core, kSlots[car].speed));
    } else if (car <= 3) {
      if (other.in_pits) continue;
      speed = other.speed;
    } else {
      speed = 2 * int32_t(wram16(core, record_at(o, game_ram::kCarHalfSpeed)));
    }
    if (speed >= rival.speed) continue;
    const uint16_t push = uint16_t(-8 * d);
    if (car <= 1) {
      set16(core, kSlots[car].speed, uint16_t(rival.speed));
      set16(core, kSlots[car].lateral_velocity, push);
    } else if (car <= 3) {
      other.speed = rival.speed;
      other.lateral_velocity = int16_t(push);
      rival_write_car_record(core, other, o);
    } else {
      computer_car_slowed(core, o, rival.speed);
    }
    set_distance(rival, uint16_t(p - kAhead));
    ++rival.bumps;
    rival.flags |= kFlagBumped;
    rival.speed = int16_t(speed);
    return;
  }
}

void rival_bumped_from_behind(StaticCore* core, RivalRecord& rival, uint32_t offset) {
  if (rival.in_pits) return;
  // `offset` must be at least one record, or this wraps; race_hooks checks that.
  const uint32_t c = offset - game_ram::kCarRecordSize;
  // Whole lateral units here, not halves as in rival_collide_ahead, so the same limit spans half
  // the width.
  const int16_t d = int16_t(wram16(core, record_at(c, game_ram::kCarLateral)) - uint16_t(rival.lateral));
  if (d < -kLateralReach || d >= kLateralReach || rival.speed < 0) return;
  // Read before computer_car_slowed overwrites it, since the rival takes this speed.
  const uint16_t old_half = wram16(core, record_at(c, game_ram::kCarHalfSpeed));
  computer_car_slowed(core, c, rival.speed);
  set16(core, record_at(c, game_ram::kCarDistance), distance_of(rival));
  ++rival.bumps;
  rival.flags |= kFlagBumped;
  rival.speed = int16_t(2 * old_half);
  rival_write_car_record(core, rival, offset);
}

void rival_bumped_by_slot(StaticCore* core, RivalRecord& rival, uint32_t offset, uint32_t slot) {
  const SlotWords& w = kSlots[slot & 1];
  const int16_t slot_speed = s16(wram16(core, w.speed));
  // race_hooks moves the pc past the game's collision code even when this returns early.
  if (rival.in_pits || slot_speed < 0) return;
  set16(core, w.speed, uint16_t(rival.speed));
  ++rival.bumps;
  rival.speed = slot_speed;
  rival.lateral_velocity = int16_t(8 * ((rival.lateral >> 1) - (s16(wram16(core, w.lateral)) >> 1)));
  set16(core, w.distance, uint16_t(distance_of(rival) - kAhead));
  rival_write_car_record(core, rival, offset);
}

}  // namespace rivals
