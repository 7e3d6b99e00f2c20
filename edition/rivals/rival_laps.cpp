// The extra rivals' laps and finishing places, and their native pit stop.
#include "edition/fps60.h"
#include "edition/game_ram.h"
#include "rivals_internal.h"

namespace rivals {

namespace {

// A rival that rolls back over the line wraps below zero, so distances from 0xFC00 to 0xFFFF stand
// for -1024 to -1.
constexpr uint16_t kBackOverLine = 0xFC00;
constexpr uint16_t kPitLaneZone = 0x4A0;
constexpr uint32_t kMaxFinishers = 20;

uint32_t position24(const RivalRecord& r) { return r.position & 0xFFFFFF; }

// The lane bounds of the track segment under the rival.
void lane_bytes(const StaticCore* core, const RivalRecord& r, int* b0, int* b1) {
  // Two bytes serve 32 distance units: position 0x080000 gives index 0x80, and the mask keeps the
  // index on the first byte of its pair.
  const uint32_t idx = (position24(r) >> 12) & 0xFFFE;
  *b0 = int8_t(wram8(core, game_ram::kLaneBounds + idx));
  *b1 = int8_t(wram8(core, game_ram::kLaneBounds + idx + 1));
}

void slow_into_lane(StaticCore* core, RivalRecord& r, uint32_t kind) {
  // Speed closes 1/64 of its gap to 0x1B00, from either side. From rest the unscaled step is 108.
  r.speed = int16_t(r.speed + fps60_scale_signed(core, kind, (0x1B00 - r.speed) >> 6));
  r.pit_lane = uint16_t(r.pit_lane - fps60_scale_unsigned(core, kind, uint16_t(r.speed) >> 11));
}

}  // namespace

void rival_lap_update(StaticCore* core, RivalRecord& r, uint8_t lap_byte) {
  const uint16_t length = wram16(core, game_ram::kTrackLength);
  const uint16_t d = distance_of(r);
  // This test must come before the length test, because a wrapped distance is also above the
  // length. With length 0x1000, 0xFC00 becomes 0x0C00 and a lap is taken off.
  if (d >= kBackOverLine) {
    --r.laps;
    set_distance(r, uint16_t(length + d));
    return;
  }
  if (d < length) return;
  ++r.laps;
  set_distance(r, uint16_t(d - length));
  const uint16_t n = wram16(core, game_ram::kFinishers);
  // The lap byte was read before the run, so it still names the lap just completed. 0xFFFF means
  // not yet placed, which keeps a later crossing from placing the rival twice.
  if (lap_byte != wram16(core, game_ram::kRaceLaps) || r.finish_place != 0xFFFF || n >= kMaxFinishers) return;
  uint16_t t = wram16(core, game_ram::kRaceClock);
  if (n > 0) {
    const uint16_t previous = wram16(core, game_ram::kFinishTimes + 2 * wram8(core, game_ram::kFinishOrder + n - 1));
    // Finish times must strictly increase. The race clock moves along with the time, so two
    // finishers in one pass get, say, 0x0901 and 0x0902.
    if (t <= previous) {
      t = uint16_t(previous + 1);
      set16(core, game_ram::kRaceClock, t);
    }
  }
  r.finish_place = n;
  // The order is indexed by place, counted from 0, and the times by car number.
  set8(core, game_ram::kFinishOrder + n, r.car);
  set16(core, game_ram::kFinishTimes + 2 * r.car, t);
  set16(core, game_ram::kFinishers, uint16_t(n + 1));
}

uint16_t rival_refuel_target(const StaticCore* core, const RivalRecord& r, uint32_t factor) {
  // Laps are read as signed, so 0xFFFF before the first crossing counts as -1 and adds a lap to
  // go.
  const int64_t laps_left = int64_t(wram16(core, game_ram::kRaceLaps)) - int16_t(r.laps);
  const int64_t rest = laps_left * (wram16(core, game_ram::kTrackLength) >> 1) - (position24(r) >> 9);
  // Rounds down for negative values too: -256 gives -1 and -257 gives -2.
  const int64_t quarter = rest >= 0 ? rest / 256 : -((-rest + 255) / 256);
  return uint16_t(int64_t(factor) * quarter * 2);
}

// The state counts down from -1 to -11 by at most one per call, then returns to 0, where calls do
// nothing.
void rival_pit_stop(StaticCore* core, RivalRecord& r) {
  const uint32_t kind = r.car;
  switch (r.state) {
    case -1:
      if (uint16_t(distance_of(r) - wram16(core, game_ram::kPitZone)) >= kPitLaneZone) {
        r.in_pits = 1;
        r.speed = 0x1700;
        r.gear = 4;
        r.pit_lane = 0x280;
        r.state = -2;
      }
      return;
    case -2:
    case -3:
    case -4:
    case -9:
    case -10:
      --r.state;
      return;
    case -5: {
      // From 0x188 up the rival gains speed. Below that it brakes harder as it nears 0x80, from
      // -31 at 0x187 to -96 at 0x80 before scaling.
      const uint16_t a = r.pit_lane & 0x3FF;
      if (a >= 0x188) {
        r.speed = int16_t(r.speed + fps60_scale_signed(core, kind, 41));
      } else if (a >= 0x80) {
        const int32_t s = r.speed + fps60_scale_signed(core, kind, (int32_t(a) - 0x200) >> 2);
        r.speed = int16_t(s < 0 ? 0 : s);
      } else {
        r.speed = 0;
      }
      r.pit_lane = uint16_t(r.pit_lane - fps60_scale_unsigned(core, kind, uint16_t(r.speed) >> 11));
      if (r.speed == 0) r.state = -6;
      return;
    }
    case -6: {
      // The sum is kept in 32 bits so that it is capped before it is narrowed.
      const uint32_t fuel = r.fuel + fps60_scaled_127(core, kind);
      r.fuel = uint16_t(fuel > kFullFuel ? kFullFuel : fuel);
      ++r.refuel_loops;
      if (r.fuel == kFullFuel || r.fuel > rival_refuel_target(core, r, 80)) r.state = -7;
      return;
    }
    case -7:
      slow_into_lane(core, r, kind);
      // The lane counter has run down past zero, so its low ten bits wrap to 0x3FF and fall into
      // this window.
      if ((r.pit_lane & 0x3FF) >= 0x300 && (r.pit_lane & 0x3FF) < 0x380) r.state = -8;
      return;
    case -8:
      slow_into_lane(core, r, kind);
      if ((r.pit_lane & 0x3FF) < 0x300) r.state = -9;
      return;
    case -11: {
      int b0, b1;
      lane_bytes(core, r, &b0, &b1);
      // With lane bytes -10 and 20 the bounds are -1280 and 2560, and the lateral position is
      // their sum, 1280.
      r.lateral = int16_t(128 * (b0 + b1));
      r.upper_bound = int16_t(128 * b1);
      r.lower_bound = int16_t(128 * b0);
      r.lateral_velocity = 0;
      r.push = 0;
      r.in_pits = 0;
      r.byte_1ebf = 0;
      r.flags &= uint16_t(~kFlagOutOfFuel);
      ++r.pit_rejoins;
      r.state = 0;
      return;
    }
    default:
      return;
  }
}

}  // namespace rivals
