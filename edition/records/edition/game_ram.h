// The game's own work-RAM variables that the edition, the core's bus and the hand-written sites
// read or write, each named once: by its offset in bank $7E (the index into StaticCore::wram; the
// bus address is kBank | offset, and below $2000 the offset is also the address in the bank-$00
// mirror), a direct-page variable (dp) by its offset from D. u16 variables are little-endian
// words. "Slot 0" is player 1's car, "slot 1" player 2's or, in a one-player race, the computer
// car in whose place the extra rivals run.
#pragma once
#include <cstdint>

namespace game_ram {

constexpr uint32_t kBank = 0x7E0000;  // bus address of offset 0

// --- Direct page and low work RAM --------------------------------------------------------------
constexpr uint32_t kPad1 = 0x000A;            // u16 player 1's joypad word as the game keeps it
constexpr uint32_t kPad2 = 0x000C;            // u16 player 2's joypad word
constexpr uint32_t kSlot0Shielded = 0x0040;   // u16 non-zero: no rival hits the slot-0 car from behind
constexpr uint32_t kSlot0Progress = 0x0046;   // u16 the slot-0 car's distance as the race code keeps it
constexpr uint32_t kPasswordCursor = 0x0048;  // u16 dp: the password entry's cursor (0F:9500 cues a change)
constexpr uint32_t kLowerClip = 0x004E;       // s16 lower screen clip of the second car routine
constexpr uint32_t kSlot1Shielded = 0x0053;   // u16 non-zero: no rival hits the slot-1 car from behind
constexpr uint32_t kSlot1Progress = 0x0059;   // u16 the slot-1 car's distance as the race code keeps it
constexpr uint32_t kMenuCursor = 0x005A;      // u16 dp: the cursor (item) of the game's menus
constexpr uint32_t kTextHead = 0x0066;        // u16 the head word of the game's text line below
constexpr uint32_t kText = 0x0068;            // 8 bytes: the game's text line (passwords, points text)
constexpr uint32_t kOamBuffer0 = 0x00CC;      // u16 address of the OAM buffer being built for view 0
constexpr uint32_t kOamBuffer1 = 0x00D8;      // u16 the same for view 1
constexpr uint32_t kClipRight = 0x00F7;       // s16 right screen clip of the cars
constexpr uint32_t kClipLeft = 0x00F9;        // s16 left screen clip of the cars
constexpr uint32_t kTilemapCopy = 0x0C6C;     // 2,048 bytes: the game's copy of the BG tilemap

// --- The race: the track and the car table ------------------------------------------------------
constexpr uint32_t kTrackLength = 0x0200;  // u16 length of a lap in position units
constexpr uint32_t kSlot0Offset = 0x0204;  // u16 car-table offset (18 × slot) of the slot-0 car
constexpr uint32_t kSlot1Offset = 0x0206;  // u16 car-table offset of the slot-1 car
constexpr uint32_t kCarTable = 0x0212;     // 20 car records of kCarRecordSize bytes, one per car
constexpr uint32_t kCarRecordSize = 18;
// A car record's fields, by offset from its start.
constexpr uint32_t kCarNumber = 0;      // u8 racer number in bits 0-4
constexpr uint32_t kCarLateral = 2;     // s16 lateral position
constexpr uint32_t kCarStep = 4;        // u16 per-loop step of the computer-car code (0 for a rival)
constexpr uint32_t kCarPosition = 6;    // 24 bits: bits 0-7 fraction, bits 8-23 distance
constexpr uint32_t kCarDistance = 7;    // u16 the distance word of the position
constexpr uint32_t kCarLap = 9;         // u8 lap count plus one
constexpr uint32_t kCarHalfSpeed = 10;  // u16 speed / 2
constexpr uint32_t kCarRampStep = 12;   // s16 speed-ramp step
constexpr uint32_t kCarRampCount = 14;  // u8 speed-ramp count
constexpr uint32_t kCarRampZero = 15;   // u8 zero

// --- The car being drawn ------------------------------------------------------------------------
constexpr uint32_t kFrameBase = 0x1B76;     // u16 sprite-frame base of the car being drawn
constexpr uint32_t kFrame = 0x1B86;         // u16 frame of the car being drawn
constexpr uint32_t kScreenX = 0x1B88;       // u16 screen x of the car being drawn
constexpr uint32_t kScreenY = 0x1B8A;       // u16 screen y of the car being drawn
constexpr uint32_t kDepth = 0x1B92;         // u16 depth of the car being drawn
constexpr uint32_t kGroupBases = 0x1B9C;    // u16 per group: tile bases of the metasprite groups
constexpr uint32_t kSpriteBiases = 0x1C08;  // u16 per metasprite: its tile bias

// --- The race's cars and clocks -----------------------------------------------------------------
constexpr uint32_t kRaceLaps = 0x1E56;              // u16 laps of the race
constexpr uint32_t kSlot0Speed = 0x1E5A;            // u16 speed of the slot-0 car
constexpr uint32_t kSlot1Speed = 0x1E5C;            // u16 speed of the slot-1 car
constexpr uint32_t kSlot1EngineOutput = 0x1E60;     // u16 engine output of the slot-1 car
constexpr uint32_t kSlot0Fuel = 0x1E62;             // u16 fuel of the slot-0 car
constexpr uint32_t kSlot1Fuel = 0x1E64;             // u16 fuel of the slot-1 car
constexpr uint32_t kSlot1Gear = 0x1E74;             // u16 gear 0-4 of the slot-1 car
constexpr uint32_t kSlot0Laps = 0x1E76;             // u16 player 1's lap counter (05:E823 counts it)
constexpr uint32_t kSlot1Laps = 0x1E78;             // u16 the slot-1 car's lap counter
constexpr uint32_t kSlot0Grid = 0x1E7A;             // u16 19 − player 1's racer slot (0 in a time trial)
constexpr uint32_t kSlot0LateralVelocity = 0x1E7E;  // u16 lateral velocity of the slot-0 car
constexpr uint32_t kSlot1LateralVelocity = 0x1E80;  // u16 lateral velocity of the slot-1 car
constexpr uint32_t kSlot1PushCopy = 0x1E84;         // u16 a second copy of the slot-1 car's push
constexpr uint32_t kSlot1State = 0x1E88;            // u16 state word of the slot-1 car's code
constexpr uint32_t kSlot0Lateral = 0x1E8A;          // u16 lateral position of the slot-0 car
constexpr uint32_t kSlot1Lateral = 0x1E8C;          // u16 lateral position of the slot-1 car
constexpr uint32_t kSlot1RunWord = 0x1E8E;          // u16 a slot-1 word that a rival's run hands back
constexpr uint32_t kLoopFrames = 0x1E90;            // u16 frames per race loop
constexpr uint32_t kRaceClock = 0x1EAE;             // u16 race frame counter
constexpr uint32_t kFinishers = 0x1EB0;             // u16 number of cars that have finished
constexpr uint32_t kLapLine = 0x1EB4;               // u8 bits 0 and 1: the slot-0 and slot-1 car's lap-line bits
constexpr uint32_t kSlot1RunFlags = 0x1EBE;         // u16 flags of the slot-1 code; its high byte a rival keeps
constexpr uint32_t kSlot1UpperBound = 0x1EC4;       // u16 upper lane bound of the slot-1 car
constexpr uint32_t kSlot1LowerBound = 0x1EC6;       // u16 lower lane bound of the slot-1 car
constexpr uint32_t kSlot1PassingBelow = 0x1EC8;     // u8 non-zero: the slot-1 car passes below
constexpr uint32_t kSlot0Position = 0x1ED6;         // 24 bits: the slot-0 car's track position
constexpr uint32_t kSlot0Distance = 0x1ED7;         // u16 its distance (bits 8-23)
constexpr uint32_t kSlot1Position = 0x1ED9;         // 24 bits: the slot-1 car's track position
constexpr uint32_t kSlot1Distance = 0x1EDA;         // u16 its distance (bits 8-23)
constexpr uint32_t kLoopCountdown = 0x1EE0;         // u16 a count of race loops that 00:87F1 steps down
constexpr uint32_t kSlot1TopSpeed = 0x1EE2;         // u16 top speed of the slot-1 car
constexpr uint32_t kSlot0Push = 0x1EEC;             // u16 push of the slot-0 car
constexpr uint32_t kSlot1Push = 0x1EEE;             // u16 push of the slot-1 car
constexpr uint32_t kPitZone = 0x1EF0;               // u16 where the 1,184-unit pit-lane zone begins (0xFFFE: no stop)
constexpr uint32_t kPitBits = 0x1EF2;               // u8 bit 0 slot-1 pit request; bits 1-2 the pit lane's side, table
constexpr uint32_t kSlot1Flags = 0x1EF6;            // u16 flags of the slot-1 car
constexpr uint32_t kCountdownB = 0x1EFB;            // u16 a countdown of the race loop (00:B3CA)
constexpr uint32_t kCountdownC = 0x1EFC;            // u16 a countdown of the race loop (00:B3EE)
constexpr uint32_t kSlot1ModelBytes = 0x1EFE;       // 2 bytes: the slot-1 model's bytes of ROM 0x17DB + model

// --- Players, career and set-ups ----------------------------------------------------------------
constexpr uint32_t kPlayer1Slot = 0x1F00;    // u16 player 1's racer slot 0-19
constexpr uint32_t kPlayer2Slot = 0x1F02;    // u16 player 2's racer slot
constexpr uint32_t kPlayers = 0x1F04;        // u16 0 one player, non-zero two
constexpr uint32_t kRace = 0x1F06;           // u16 race number 0-31 of the career, or the track
constexpr uint32_t kRace2 = 0x1F08;          // u16 the second race word, written with kRace
constexpr uint32_t kSkill = 0x1F10;          // u16 skill level: 0 AMATEUR, 1 PROFESSIONAL, 2+ CHAMPIONSHIP
constexpr uint32_t kFinishOrder = 0x1F12;    // 20 bytes: car number of the n-th finisher
constexpr uint32_t kFinishTimes = 0x1F26;    // 20 u16: finishing time of each car number
constexpr uint32_t kPoints = 0x1F4E;         // 20 bytes: championship points of each car number
constexpr uint32_t kStandings = 0x1F62;      // 20 bytes: championship order, car numbers from first
constexpr uint32_t kPlayer1Setup = 0x1F76;   // player 1's set-up: 8 button words, name, car
constexpr uint32_t kPlayer1Shift = 0x1F7A;   // u16 its first shift-button mask (both 0: automatic)
constexpr uint32_t kPlayer1Shift2 = 0x1F7C;  // u16 its second shift-button mask
constexpr uint32_t kPlayer1Name = 0x1F86;    // 8 bytes: player 1's name
constexpr uint32_t kPlayer1Car = 0x1F8F;     // u16 player 1's car, model in bits 0-1
constexpr uint32_t kPlayer2Setup = 0x1F93;   // player 2's set-up, laid out as player 1's
constexpr uint32_t kPlayer2Shift = 0x1F97;   // u16 its first shift-button mask
constexpr uint32_t kPlayer2Shift2 = 0x1F99;  // u16 its second shift-button mask
constexpr uint32_t kPlayer2Name = 0x1FA3;    // 8 bytes: player 2's name
constexpr uint32_t kPlayer2Car = 0x1FAC;     // u16 player 2's car, and the slot-1 car's in a one-player race
constexpr uint32_t kSpeedUnit = 0x1FB0;      // u16 0 "SPEED MPH", else "SPEED KPH"
constexpr uint32_t kDemo = 0x1FF6;           // u16 non-zero in the game's demo race
constexpr uint32_t kPlayer1Place = 0x1FF8;   // u16 player 1's finishing place 1-20
constexpr uint32_t kPlayer2Place = 0x1FFA;   // u16 player 2's finishing place

// --- Track tables -------------------------------------------------------------------------------
// Indexed by the segment of a position: (position >> 12) AND 0xFFFE.
constexpr uint32_t kTrackSlopes = 0x4000;  // s16 per segment: the track's slope
constexpr uint32_t kTrackLean = 0x4C08;    // s8 per segment: the track's lean
constexpr uint32_t kLaneBounds = 0x7002;   // s8 pairs per segment: lower and upper lane bound / 128

}  // namespace game_ram
