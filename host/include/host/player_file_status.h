// What the game host did with each of the two player files, for the front end to say: what
// loading found, what the last save did, where a damaged file's copy is and why a record was
// not written.
#pragma once
#include <cstdint>

#include "edition/player_records.h"

constexpr uint32_t kPlayerFilePathSize = 4096;
constexpr uint32_t kPlayerFileReasonSize = 192;

// What loading found (PlayerFileStatus::load).
constexpr uint32_t kPlayerFileRead = 0;     // read and applied, or missing (the game's defaults)
constexpr uint32_t kPlayerFileDamaged = 1;  // refused by its check: copied to `backup`, what could be read of it
                                            // applied; the next save replaces it
constexpr uint32_t kPlayerFileKept = 2;     // could not be read: left as it is and not written while this game
                                            // runs
constexpr uint32_t kPlayerFileDamagedKept = 3;  // refused by its check and could not be copied: kept the same way

// What the last save did (PlayerFileStatus::save).
constexpr uint32_t kPlayerSaveUnchanged = 0;  // nothing new to write
constexpr uint32_t kPlayerSaveWritten = 1;
constexpr uint32_t kPlayerSaveFailed = 2;   // the write failed; the file holds what was written before
constexpr uint32_t kPlayerSaveKept = 3;     // not written: the file was kept at load, and the game changed the record
constexpr uint32_t kPlayerSaveRefused = 4;  // not written: the next start would refuse the record (`reason`)

struct PlayerFileStatus {
  uint32_t load;
  uint32_t save;
  uint8_t baseline[kPlayerRecordSize];  // a kept file: the game's record right after loading
  char backup[kPlayerFilePathSize];     // UTF-8 path of a damaged file's copy; empty when none
  char reason[kPlayerFileReasonSize];   // why the last record was refused; empty when none
};

// 1 when the last save lost nothing: nothing to write, or written.
inline int player_save_kept_everything(uint32_t save) {
  return save == kPlayerSaveUnchanged || save == kPlayerSaveWritten;
}

// Both files, as host_destroy leaves them.
struct PlayerFilesReport {
  PlayerFileStatus player;  // player-settings.dat
  PlayerFileStatus music;   // music-state.dat
};
