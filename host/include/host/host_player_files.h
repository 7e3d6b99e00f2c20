// The player files of a running game: loading into the core, the once-per-frame background
// save with one writer thread per file, and the Profile window's synchronous slot write.
//
// Per file: no writer -> writer running (pending image fixed) -> joined: success promotes the
// pending image to the committed one, failure keeps the committed image, so the next save
// starts a new writer. A file kept at load (unreadable, or damaged and not copied) is never
// written in the background.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/game_host.h"
#include "host/player_files.h"

// Timeout of the join routines that waits without limit.
constexpr uint32_t kHostWaitForever = 0xFFFFFFFFu;

// Loads both files into the core, each on its own (host->player_status, music_status say what
// was found); 1 only when both were read or missing (a missing file loads as defaults). A file
// whose check refuses it is copied to "<file>.damaged-<pid>-<ms>.bak" and what can be read of it
// is applied; one that cannot be read, or copied, is kept as it is and never written.
int host_load_player_files(GameHost* host, const char* player_path);
// The background save after each frame, each file on its own; 1 when nothing failed. A record
// that the next start would refuse is not written (its reason in the file's status).
int host_save_player_files(GameHost* host, const char* player_path);
// host_destroy's last save: joins each writer and writes the file's changed record at once.
// 1 when nothing was lost; the two files' statuses go to `report` when given.
int host_write_last_player_files(GameHost* host, PlayerFilesReport* report);

int host_get_profile_slot(GameHost* host, uint32_t slot, PlayerProfileSummary* summary);
// Applies a summary to the running game and writes player-settings.dat at once (a file kept at
// load is copied aside first); a refused record or a failed write applies the old summary again.
int host_set_profile_slot(GameHost* host, uint32_t slot, const PlayerProfileSummary* summary,
                          const char* player_path);

// Wait up to `milliseconds` (0 polls) for a writer; 0 only when it ended and its write failed.
int host_join_music_writer(GameHost* host, uint32_t milliseconds);
int host_join_profile_writer(GameHost* host, uint32_t milliseconds);

// Derives music_path from the player-settings path; 0 when it would not fit.
int host_music_state_path(GameHost* host, const char* player_path);

// Writer threads (parameter: the host); exit code 0 when the file was written, else 1.
int host_music_writer_thread(void* host);
int host_profile_writer_thread(void* host);

// The current player record: the live set-up captured while an edition menu stages one, else
// the staged record; 0 when neither can be built.
int host_player_record(StaticCore* core, uint8_t* out);
