// Native ports of the slot-1 car's gear-and-speed and steering routines, run by the shadow
// checks. ROM tables are read by image offset, work RAM straight from the core; every right
// shift of a signed value is arithmetic (rounds down).
#include <algorithm>

#include "edition/fps60.h"
#include "edition/game_ram.h"
#include "rival_runner_internal.h"

namespace {

// Work-RAM words are little-endian, so the byte at the next address is the high half.
uint16_t wram16(const StaticCore* core, uint32_t address) {
  return uint16_t(core->wram[address] | core->wram[address + 1] << 8);
}
int32_t wram_s8(const StaticCore* core, uint32_t address) { return int8_t(core->wram[address]); }
uint16_t rom16(const StaticCore* core, uint32_t offset) {
  return uint16_t(core->rom[offset] | core->rom[offset + 1] << 8);
}
int32_t rom_s8(const StaticCore* core, uint32_t offset) { return int8_t(core->rom[offset]); }
// Takes the low 16 bits as signed: 0xFFFF becomes -1. The sign tests below rely on this wrap to a
// word.
int32_t s16(uint32_t value) { return int16_t(uint16_t(value)); }
uint32_t u16(int32_t value) { return uint16_t(value); }

// Gear change by the per-model shift points.
uint16_t next_gear(const StaticCore* core, int32_t speed, uint16_t gear, uint32_t i) {
  // A car rolling backwards keeps its gear. Otherwise the lower threshold is tested first, and one
  // call moves the gear by one step at most.
  if (speed < 0) return gear;
  if (speed < rom16(core, 0x19DB + i) && gear != 0) return uint16_t(gear - 1);
  if (speed >= rom16(core, 0x1A15 + i) && gear < 4) return uint16_t(gear + 1);
  return gear;
}

// Top speed by fuel load, less the catch-up limit of a leader in the highest gear.
uint16_t top_speed(const StaticCore* core, const RivalRecord& r, uint32_t i) {
  // A lighter tank raises the limit: an empty one adds 0xA7FF >> 6 = 671.
  uint16_t top = uint16_t(rom16(core, 0x1597 + i) + ((0xA7FF - int32_t(r.fuel)) >> 6));
  const int32_t d = s16(r.laps - wram16(core, game_ram::kSlot0Laps));
  // The lead over the slot-0 car in distance units, whole laps included.
  int32_t v = int32_t(wram16(core, game_ram::kTrackLength)) * d +
              (int32_t(wram16(core, game_ram::kSlot1Progress)) - int32_t(wram16(core, game_ram::kSlot0Progress)));
  const uint16_t mode = wram16(core, game_ram::kSkill);
  // The lead comes off the top speed, capped at 1,024. A lead of 300 costs 300, or 601 in mode 0;
  // mode 3 has no such limit.
  if (mode != 3 && r.gear == 4 && d >= 0 && v >= 0) {
    v = std::min(v, 0x400);
    if (mode == 0) v = 2 * v + 1;
    top = uint16_t(top - v);
  }
  return top;
}

// Drag towards 0.
int32_t drag(int32_t speed, uint32_t d) {
  // Only the low byte of the shifted difference counts. With d 0x0A00 and speed 0x0200 the loss is
  // 8; a loss that would cross zero stops at 0.
  if (speed < 0) {
    speed += (uint32_t(int32_t(d) + speed) >> 8) & 0xFF;
    return speed < 0 ? speed : 0;
  }
  speed -= (uint32_t(int32_t(d) - speed) >> 8) & 0xFF;
  return speed < 0 ? 0 : speed;
}

}  // namespace

void native_gear_speed(StaticCore* core, RivalRecord* r, uint32_t) {
  if (!core || !r) return;
  const uint32_t k = r->model;
  // The ROM row is picked by the gear held on entry and stays in use after next_gear, while
  // top_speed already tests the new gear.
  const uint32_t i = 16 * k + 2 * std::min<uint32_t>(r->gear, 4);
  const int32_t speed = r->speed;
  r->gear = next_gear(core, speed, r->gear, i);
  const uint16_t top = top_speed(core, *r, i);
  r->top_speed = top;

  // A segment spans 32 distance units and has a two-byte entry: distance 101 reads byte offset 6.
  // The sign is turned so that a positive value adds speed.
  int32_t slope = -s16(wram16(core, game_ram::kTrackSlopes + ((r->position >> 12) & 0xFFFE)));
  // A slope that slows the car counts a quarter: a track value of 160 becomes -40, which takes 3
  // off the speed below.
  if (slope < 0) slope >>= 2;
  const int32_t climb = (rom_s8(core, 0x16F3 + i) * slope) >> 8;
  int32_t s2 = std::clamp(speed + (slope >> 4), -int32_t(top), int32_t(top));
  s2 = drag(s2, rom16(core, 0x160B + i));

  int32_t next = s2;
  if (r->fuel != 0 && wram16(core, game_ram::kFinishers) < 10) {
    // The pull shrinks as the speed nears the top. With factor 64, top 8,000 and speed 4,000 it is
    // 250; a climb of -50 leaves 200. A negative sum is dropped.
    const int32_t e = s16(((((rom_s8(core, 0x167F + i) * (int32_t(top) - s2)) >> 8) >> 2) & 0x3FFF) + climb);
    if (e >= 0) next = s2 + e;
  } else {
    // Without fuel, or once ten cars have finished, the car coasts: above half the top speed it
    // loses 1/128 of the excess w, below that only slope and drag act.
    const int32_t w = 2 * s2 - int32_t(top);
    if (w >= 0) next = s2 - (w >> 7);
  }
  r->speed = fps60_scale_change_for_car(core, int16_t(speed), int16_t(u16(next)));

  const int32_t output = (rom_s8(core, 0x1767 + i) * r->speed) >> 7;
  if (output > 0 && r->fuel != 0) {
    // At least one unit is burnt before the frame-rate scaling, however small the output.
    const uint32_t burn = fps60_scale_for_car(core, uint32_t(((rom_s8(core, 0x17DB + k) * output) >> 14) & 0x3FF) + 1);
    // A burn equal to the remaining fuel also empties the tank, and the engine output drops to 0
    // in the same call.
    if (burn >= r->fuel) {
      r->fuel = 0;
      r->flags |= 0x20;
      r->engine_output = 0;
      return;
    }
    r->fuel = uint16_t(r->fuel - burn);
  }
  r->engine_output = int16_t(u16(output));
}

int native_wants_pit(const StaticCore* core, const RivalRecord* r) {
  if (!core || !r) return 0;
  // A pit request on car 1 is honoured before the fuel and pit-zone tests, so it holds with a full
  // tank too.
  if (r->car == 1 && (core->wram[game_ram::kPitBits] & 1)) return 1;
  if (wram16(core, game_ram::kPitZone) == 0xFFFE || r->fuel >= 0x3000) return 0;
  const int64_t laps_left = s16(wram16(core, game_ram::kRaceLaps) - uint32_t(r->laps));
  // Counted in half distance units, hence the shift by 9 of a position with 8 fraction bits.
  const int64_t remaining =
      laps_left * (wram16(core, game_ram::kTrackLength) >> 1) - int64_t((r->position & 0xFFFFFF) >> 9);
  // The need is 122 fuel per 256 half units: 10,240 left gives 40 × 122 = 4,880, and a car with
  // that much or less stops.
  return r->fuel <= ((122 * (remaining >> 8)) & 0xFFFF);
}

namespace {

// Step 4 of the steering: passing the car ahead moves one target bound; returns the new flag.
int pass_car_ahead(const StaticCore* core, const RivalRecord& r, uint32_t n, uint32_t n_full, uint16_t wrap,
                   int32_t* lower, int32_t* upper) {
  const int32_t flag = r.passing_below != 0;
  const uint16_t distance = uint16_t(r.position >> 8);
  const uint16_t ahead = uint16_t(wram16(core, game_ram::kCarTable + game_ram::kCarDistance + n) + wrap);
  // Lateral positions are halved to share the scale of the lane bounds.
  const int32_t a = s16(wram16(core, game_ram::kCarTable + game_ram::kCarLateral + n_full)) >> 1;
  const int32_t m = int32_t(r.lateral) >> 1;
  // Only a car less than 512 units ahead, or one already behind, can move a bound, and it must lie
  // within the lane; otherwise the earlier choice stands.
  if (!(ahead < distance || u16(ahead - distance) < 0x200)) return flag;
  if (s16(u16(a - *lower)) < 0 || s16(u16(*upper - a)) <= 0) return flag;
  const int ahead_backwards = s16(wram16(core, game_ram::kCarTable + game_ram::kCarStep + n)) < 0;
  int above;
  // The earlier side is favoured to avoid swapping. With bounds ±0x1000 and a forward-moving car
  // at 0, a rival at -0x700 keeps to above, while one at -0x900 changes to below.
  if (!flag) {
    above = u16(*upper - a) >= 0xF00 &&
            (ahead_backwards || u16(a - *lower) < 0xA00 || s16(u16(a - m)) < 0 || u16(a - m) < 0x800);
  } else if (u16(a - *lower) < 0xF00) {
    above = 1;
  } else {
    above = !(!ahead_backwards || u16(*upper - a) < 0xA00 || s16(u16(m - a)) <= 0 || u16(m - a) < 0x800);
  }
  if (above) {
    // Leaves a gap of 0xA00 beside the other car, but only where the lane stays open; otherwise
    // the bound is untouched though the side is still returned.
    if (a + 0xA00 < *upper) *lower = a + 0xA00;
    return 0;
  }
  if (a - 0xA00 >= *lower) *upper = a - 0xA00;
  return 1;
}

// A bound moves towards its target by at most `up` one way and `down` the other.
int32_t approach(int32_t old, int32_t target, int32_t toward, int32_t away, int32_t sign) {
  // The sign mirrors the rule for the lower bound, so the lane widens by `toward` and narrows by
  // `away`. From 0 with steps 600 and 1,280, an upper target of 1,000 gives 600 and one of -2,000
  // gives -1,280.
  const int32_t diff = sign * (target - old);
  if (diff >= toward + 1) return old + sign * toward;
  if (diff < -1 - away) return old - sign * away;
  return target;
}

}  // namespace

void native_steering(StaticCore* core, RivalRecord* r, uint32_t offset) {
  if (!core || !r) return;
  // The next record in the 20-car table is taken as the car ahead. After offset 342 comes record
  // 0, whose distance needs a lap added to compare.
  const uint32_t n_full = (offset + 18) % 360;
  const uint16_t wrap = n_full == 0 ? wram16(core, game_ram::kTrackLength) : 0;
  const uint8_t pit_bits = core->wram[game_ram::kPitBits];
  uint32_t n = n_full;
  if (r->fuel < 0x3000 && !(pit_bits & 1)) n &= 0xFF;

  // While a push lasts, steering is suspended: the sideways velocity only decays, and the push
  // clears when it reaches 0. Bounds and passing side stay as they were.
  if (r->push != 0) {
    const int32_t limit = int32_t(fps60_scale_for_car_b(core, uint32_t(r->push) + 0x280));
    const int32_t v = r->lateral_velocity;
    const int32_t moved = v > limit ? v - limit : v < -limit ? v + limit : 0;
    r->lateral_velocity = int16_t(u16(moved));
    if (moved == 0) r->push = 0;
    return;
  }

  uint32_t idx = (r->position >> 12) & 0xFFFE;
  int32_t b0 = wram_s8(core, game_ram::kLaneBounds + idx), b1 = wram_s8(core, game_ram::kLaneBounds + 1 + idx);
  // The unsigned wrap makes a car short of the zone yield a large z, so the one comparison below
  // tests both ends.
  const uint32_t z = u16(int32_t(uint16_t(r->position >> 8)) - wram16(core, game_ram::kPitZone));
  const int pit_zone = native_wants_pit(core, r) && z < 0x4A0;
  if (pit_zone) {
    // One pair of bounds per 32 units; from 768 units on, the pair at byte 48 is held until the
    // zone ends.
    idx = (std::min<uint32_t>(z, 0x300) >> 4) & 0xFFFE;
    const uint32_t table = (pit_bits & 4) ? 0x6198 : 0x6166;
    b0 = rom_s8(core, table + idx);
    b1 = rom_s8(core, table + idx + 1);
  }
  int32_t lower = s16(u16(128 * b0)), upper = s16(u16(128 * b1));
  if (pit_zone && (pit_bits & 2)) {
    lower = -lower;
    upper = -upper;
  }

  const int flag = pass_car_ahead(core, *r, n, n_full, wrap, &lower, &upper);

  uint32_t s1 = 600, s2 = 1280;
  fps60_car_step_values(core, &s1, &s2);
  // The bounds kept in the record creep towards this call's targets, so a new lane or passing side
  // is taken up over several calls.
  const int32_t new_upper = approach(r->upper_bound, upper, int32_t(s1), int32_t(s2), 1);
  const int32_t new_lower = approach(r->lower_bound, lower, int32_t(s1), int32_t(s2), -1);
  r->upper_bound = int16_t(u16(new_upper));
  r->lower_bound = int16_t(u16(new_lower));
  r->passing_below = uint8_t(flag);

  const int32_t m = int32_t(r->lateral) >> 1;
  const int32_t lean = (wram_s8(core, game_ram::kTrackLean + idx) * int32_t(r->speed)) >> 8;
  // Aims at the middle of the lane, shifted by the lean. Bounds 2,560 and 4,096 with m at 1,000
  // and no lean give 2,328, a velocity of 9,312. The upper limit keeps t * 4 within 16 signed
  // bits.
  const int32_t t = std::clamp(r->upper_bound + ((r->lower_bound - r->upper_bound) >> 1) - 3 * lean - m, -0x1000, 0x1FFF);
  r->lateral_velocity = int16_t(u16(t * 4));
}
