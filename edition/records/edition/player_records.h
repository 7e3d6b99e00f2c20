// The two 96-byte player data records, stored as player-settings.dat and music-state.dat.
// Both are little-endian and carry player_record_hash (FNV-1a of bytes 16-95) at offset 12.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kPlayerRecordSize = 96;
constexpr uint32_t kProfileRecordVersion = 8;
constexpr uint32_t kMusicRecordVersion = 1;

// 26 bytes: one player's set-up.
// Offset 0  16  eight u16 joypad masks: accelerate, brake, shift up, shift down, nitro,
//               steer left, steer right, eighth word (both shift masks 0: automatic gearbox)
//       16   8  name, space padded, no terminator
//       24   1  car 0-3
//       25   1  zero
struct PlayerSetupBlock {
  uint16_t controls[8];
  char name[8];
  uint8_t car;
  uint8_t zero;
};
static_assert(sizeof(PlayerSetupBlock) == 26);
// Every field with its offset (the list the layout checks and the snapshot fuzz targets share).
#define PLAYER_SETUP_FIELDS(X) X(controls, 0) X(name, 16) X(car, 24) X(zero, 25)
#define SETUP_AT(field, offset) static_assert(offsetof(PlayerSetupBlock, field) == (offset), #field);
PLAYER_SETUP_FIELDS(SETUP_AT)
#undef SETUP_AT

// A set-up block as a record holds it and the staging keeps it: car 0-3, byte 25 zero.
inline int player_setup_block_valid(const PlayerSetupBlock& block) { return block.car <= 3 && block.zero == 0; }

// Option bits of PlayerProfileRecord::options.
constexpr uint8_t kProfileOptSpeedUnit = 0x01;      // "SPEED KPH"
constexpr uint8_t kProfileOptMute = 0x02;
constexpr uint8_t kProfileOptMusicModeMask = 0x0C;  // career music mode 0-2 in bits 2-3
constexpr uint8_t kProfileOptBottomHidden = 0x10;   // from version 6
constexpr uint8_t kProfileOptCenterScreen = 0x20;   // from version 7
constexpr uint8_t kProfileOptExtraRivalsOff = 0x40; // from version 8

// 96 bytes: "VXPS", written as version 8, read as versions 1-8.
// Offset  0   4  magic "VXPS"
//         4   4  u32 version
//         8   4  u32 size 96
//        12   4  u32 player_record_hash
//        16  78  blocks: career player 1 (profile slot 0), career player 2, time-trial player
//                (profile slot 1)
//        94   1  two players: 0 or 1
//        95   1  option bits (above); bit 7 zero
struct PlayerProfileRecord {
  char magic[4];
  uint32_t version;
  uint32_t size;
  uint32_t hash;
  PlayerSetupBlock blocks[3];
  uint8_t player_count;
  uint8_t options;
};
static_assert(sizeof(PlayerProfileRecord) == kPlayerRecordSize, "PlayerProfileRecord is a file format");
static_assert(offsetof(PlayerProfileRecord, version) == 4 && offsetof(PlayerProfileRecord, size) == 8);
static_assert(offsetof(PlayerProfileRecord, hash) == 12 && offsetof(PlayerProfileRecord, blocks) == 16);
static_assert(offsetof(PlayerProfileRecord, blocks) + sizeof(PlayerSetupBlock) == 42);
static_assert(offsetof(PlayerProfileRecord, blocks) + 2 * sizeof(PlayerSetupBlock) == 68);
static_assert(offsetof(PlayerProfileRecord, player_count) == 94);
static_assert(offsetof(PlayerProfileRecord, options) == 95);

// Block index of a front-end profile slot (0 Career and Rally, 1 Time Trial).
inline uint32_t profile_slot_block(uint32_t slot) { return slot == 0 ? 0 : 2; }

// 12 bytes: one profile slot as the Profile window, the host and the core pass it.
struct PlayerProfileSummary {
  char name[8];         // space padded when read from a block; a terminated text when given
  uint8_t terminator;   // 0
  uint8_t car;          // 0-3
  uint8_t gearbox;      // 0 automatic, 1 manual
  uint8_t control_type; // control preset row 0-3
};
static_assert(sizeof(PlayerProfileSummary) == 12);
static_assert(offsetof(PlayerProfileSummary, terminator) == 8 && offsetof(PlayerProfileSummary, car) == 9);
static_assert(offsetof(PlayerProfileSummary, gearbox) == 10);
static_assert(offsetof(PlayerProfileSummary, control_type) == 11);

// 18 bytes: one music playlist lane (its state word sits at an unaligned offset).
// Offset  0  11  playlist, a permutation of 0-10
//        11   1  position 0-11
//        12   1  last track 0-10 or 0xFF
//        13   1  zero
//        14   4  u32 generator state, non-zero
struct MusicLane {
  uint8_t playlist[11];
  uint8_t position;
  uint8_t last_track;
  uint8_t zero;
  uint8_t state[4];
};
static_assert(sizeof(MusicLane) == 18);
static_assert(offsetof(MusicLane, position) == 11 && offsetof(MusicLane, last_track) == 12);
static_assert(offsetof(MusicLane, state) == 14);

// Race songs of a lane: 0-10, 11 entries; a position of 11 is used up.
constexpr uint8_t kMusicLaneSongs = 11;
constexpr uint8_t kMusicNoTrack = 0xFF;

// A lane as a record holds it and the running game keeps it once its playlists are set up.
inline int music_lane_valid(const uint8_t* playlist, uint8_t position, uint8_t last_track, uint32_t state) {
  uint32_t seen = 0;
  for (uint8_t i = 0; i < kMusicLaneSongs; ++i) {
    if (playlist[i] >= kMusicLaneSongs || (seen >> playlist[i] & 1)) return 0;
    seen |= 1u << playlist[i];
  }
  return position <= kMusicLaneSongs && (last_track < kMusicLaneSongs || last_track == kMusicNoTrack) && state != 0;
}

inline uint32_t music_lane_state(const MusicLane* lane) {
  return static_cast<uint32_t>(lane->state[0]) | static_cast<uint32_t>(lane->state[1]) << 8 |
         static_cast<uint32_t>(lane->state[2]) << 16 | static_cast<uint32_t>(lane->state[3]) << 24;
}
inline void music_lane_set_state(MusicLane* lane, uint32_t value) {
  for (int i = 0; i < 4; ++i) lane->state[i] = static_cast<uint8_t>(value >> (8 * i));
}

// 96 bytes: "VXMS" version 1.
// Offset  0   4  magic "VXMS"
//         4   4  u32 version 1
//         8   4  u32 size 96
//        12   4  u32 player_record_hash
//        16   1  cycle position 0-10
//        17   3  zero
//        20  54  three lanes at 20, 38 and 56
//        74  22  zero
struct MusicPlayerRecord {
  char magic[4];
  uint32_t version;
  uint32_t size;
  uint32_t hash;
  uint8_t cycle_position;
  uint8_t zero_17[3];
  MusicLane lanes[3];
  uint8_t zero_74[22];
};
static_assert(sizeof(MusicPlayerRecord) == kPlayerRecordSize, "MusicPlayerRecord is a file format");
static_assert(offsetof(MusicPlayerRecord, version) == 4 && offsetof(MusicPlayerRecord, size) == 8);
static_assert(offsetof(MusicPlayerRecord, hash) == 12 && offsetof(MusicPlayerRecord, cycle_position) == 16);
static_assert(offsetof(MusicPlayerRecord, zero_17) == 17 && offsetof(MusicPlayerRecord, lanes) == 20);
static_assert(offsetof(MusicPlayerRecord, lanes) + sizeof(MusicLane) == 38);
static_assert(offsetof(MusicPlayerRecord, lanes) + 2 * sizeof(MusicLane) == 56);
static_assert(offsetof(MusicPlayerRecord, zero_74) == 74);
