// Snapshot file: save and load of the record and the four audio sections.
#include "core/snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio_snapshot.h"
#include "core/audio_ring.h"
#include "core/edition_calls.h"
#include "core/failure.h"
#include "core/scheduler.h"
#include "core/step.h"
#include "edition/edition_state.h"
#include "edition/engine_state.h"
#include "edition/overlay_sprites.h"
#include "edition/player_records.h"
#include "edition/time_trial_result.h"
#include "platform/files.h"

namespace {

constexpr char kMagic[8] = {'V', 'X', 'S', 'N', 'A', 'P', '2', '7'};

constexpr const char* kSaveNeedsGame = "A running Full Static game is required to save a snapshot.";
constexpr const char* kTooLarge = "Snapshot state is too large.";
constexpr const char* kSaveMemory = "Not enough memory to create the snapshot.";
constexpr const char* kCaptureFailed = "Unable to capture the Full Static audio state.";
constexpr const char* kWriteFailed = "Unable to write the snapshot file.";
constexpr const char* kReplaceFailed = "Unable to replace the snapshot file.";
constexpr const char* kLoadNeedsGame = "A running Full Static game is required to load a snapshot.";
constexpr const char* kLoadMemory = "Not enough memory to load the snapshot.";
constexpr const char* kOpenFailed = "Unable to open the snapshot file.";
constexpr const char* kInvalid = "The snapshot is invalid or belongs to another build.";
constexpr const char* kTruncated = "The snapshot file is truncated.";
constexpr const char* kCorrupt = "The snapshot is corrupt or has unexpected trailing data.";
constexpr const char* kCloseFailed = "Unable to finish reading the snapshot.";
constexpr const char* kAudioOtherBuild = "Static audio snapshot is from another build.";
constexpr const char* kSaveRefused = "The game holds values that this build refuses to load, so no snapshot was written.";

// Stored core size by version (index 0 unused).
constexpr size_t kCoreSize[5] = {0, kCoreImageV1, kCoreImageV2, kCoreImageV3, kCoreImageV4};

// Refusal text of a section, or null when its restore will accept it: the header of another
// build, or values that no running instance holds.
const char* check_game_section(const uint8_t* data, size_t size) {
  if (!audio_snapshot_header_matches(data, size, 9)) return kAudioOtherBuild;
  return smp_aot_snapshot_values_valid_game(data, size) ? nullptr : kCorrupt;
}

template <typename Header, int (*Valid)(const Header*), uint32_t Version, int (*Values)(const uint8_t*, size_t)>
const char* check_engine_section(const uint8_t* data, size_t size) {
  if (size < sizeof(Header)) return kInvalid;
  Header header;
  std::memcpy(&header, data, sizeof header);
  if (!Valid(&header)) return kInvalid;
  const uint8_t* instance = data + sizeof header;
  const size_t instance_size = size - sizeof header;
  if (!audio_snapshot_header_matches(instance, instance_size, Version)) return kAudioOtherBuild;
  if (!Values(instance, instance_size)) return kCorrupt;
  return engine_time_valid(header.engine_time, audio_snapshot_master_clock(instance)) ? nullptr : kCorrupt;
}

// The audio block's sections, in file order.
struct AudioSection {
  size_t (*size)();
  int (*save)(uint8_t* buffer, size_t size);
  int (*load)(const uint8_t* data, size_t size, char* message, size_t capacity);
  const char* (*check)(const uint8_t* data, size_t size);
};
const AudioSection kSections[] = {
    {smp_aot_snapshot_size_v9, smp_aot_snapshot_capture_game, smp_aot_snapshot_restore_game, check_game_section},
    {vx2_state_size, vx2_state_save, vx2_state_load,
     check_engine_section<EngineStateHeader, engine_state_header_valid, 4, smp_aot_snapshot_values_valid_vx2>},
    {vx2_state_size, vx3_state_save, vx3_state_load,
     check_engine_section<EngineStateHeader, engine_state_header_valid, 4, smp_aot_snapshot_values_valid_vx3>},
    {trace_player_state_size, trace_player_state_save, trace_player_state_load,
     check_engine_section<TracePlayerStateHeader, trace_player_state_header_valid, 9,
                          smp_aot_snapshot_values_valid_player>},
};
constexpr size_t kSectionCount = sizeof kSections / sizeof kSections[0];

// A zero-filled heap block, freed when it goes out of scope.
struct HeapBlock {
  uint8_t* bytes;
  explicit HeapBlock(size_t size) : bytes(static_cast<uint8_t*>(std::calloc(size ? size : 1, 1))) {}
  ~HeapBlock() { std::free(bytes); }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  StaticCore* core() const { return reinterpret_cast<StaticCore*>(bytes); }
};

int refuse(char* msg, size_t cap, const char* text) {
  core_copy_text(msg, cap, text);
  return 0;
}

// Fills the audio block from the four sections; 0 when one fails or the sizes do not add up.
int capture_audio(uint8_t* block, uint64_t size) {
  uint64_t at = 0;
  for (const AudioSection& s : kSections) {
    const size_t n = s.size();
    if (n > size - at || !s.save(block + at, n)) return 0;
    at += n;
  }
  return at == size;
}

// What belongs to the running process rather than the machine: zero in a stored record.
void clear_process_fields(StaticCore* c) {
  c->rom = nullptr;
  c->frame_trace_callback = nullptr;
  c->frame_trace_user = nullptr;
  c->event_hook = nullptr;
  c->event_user = nullptr;
  c->leaderboard_query = nullptr;
  c->leaderboard_user = nullptr;
  c->stop_requested = 0;
  c->inside_hook = 0;
  std::memset(c->audio_ring_samples, 0, sizeof c->audio_ring_samples);
  c->audio_ring_read = 0;
  c->audio_ring_write = 0;
  c->audio_ring_count = 0;
}

template <size_t N>
void terminate(char (&text)[N]) {
  text[N - 1] = 0;
}

void clamp_u16_at(StaticCore* c, size_t offset, uint16_t limit) {
  uint16_t v;
  std::memcpy(&v, reinterpret_cast<uint8_t*>(c) + offset, sizeof v);
  if (v > limit) std::memcpy(reinterpret_cast<uint8_t*>(c) + offset, &limit, sizeof limit);
}

void clamp_u8_at(StaticCore* c, size_t offset, uint8_t limit) {
  uint8_t& v = core_byte_at(c, offset);
  if (v > limit) v = limit;
}

// A loaded record may come from a damaged or crafted file: texts are terminated and the counts
// that the renderer and the edition use as array bounds are clamped to their arrays.
void bound_loaded_record(StaticCore* c) {
  terminate(c->failure.location);
  terminate(c->failure.reason);
  terminate(c->last_error);
  terminate(c->sched.frame_digest);
  terminate(c->trace_first_digest);
  if (c->dma_recent_count > sizeof c->dma_recent_b_address) c->dma_recent_count = sizeof c->dma_recent_b_address;
  for (size_t slot = 0; slot < 5; ++slot) {
    const size_t at = slot < 4 ? kSpriteListCacheOffset + slot * sizeof(SpriteListSlot) : kLiveSpriteListOffset;
    clamp_u16_at(c, at + offsetof(SpriteListSlot, count), kSpriteListRecords);
    clamp_u16_at(c, at + offsetof(SpriteListSlot, view_counts), kSpriteListRecords);
    clamp_u16_at(c, at + offsetof(SpriteListSlot, view_counts) + 2, kSpriteListRecords);
  }
  clamp_u8_at(c, kTimeTrialResultAt + offsetof(TimeTrialResult, lap_count), kTimeTrialMaxLaps);
  clamp_u8_at(c, kTimeTrialResultAt + offsetof(TimeTrialResult, laps_done), kTimeTrialMaxLaps);
}

// The sources of music the edition plays: the game's own driver (or none), VX2 and VX3.
constexpr uint8_t kMusicSources = 3;

// The edition's staged set-ups and playlists as its routines keep them (every written record
// of them reads back), and its music sources.
int edition_records_in_range(const StaticCore* c) {
  const EditionMenuState& m = c->edition_menu;
  if (m.menu_music_source >= kMusicSources || m.game_music_source >= kMusicSources) return 0;
  if (m.staging_initialised &&
      !(player_setup_block_valid(m.career[0]) && player_setup_block_valid(m.career[1]) &&
        player_setup_block_valid(m.time_trial)))
    return 0;
  for (int slot = 0; slot < 2; ++slot)
    if ((m.slot_updates >> slot & 1) && !player_setup_block_valid(m.pending_slot[slot])) return 0;
  if (m.cycle_position >= kMusicLaneSongs) return 0;
  if (m.playlists_initialised)
    for (int lane = 0; lane < 3; ++lane)
      if (!music_lane_valid(m.playlists[lane], m.lane_positions[lane], m.last_tracks[lane], m.lane_states[lane]))
        return 0;
  return 1;
}

// 1 when the failed flag is 0 or 1 and a failed record carries the failure that stopped it: its
// failure record and text, which the game's stop shows.
int failure_in_range(const StaticCore* c) {
  if (c->failed > 1) return 0;
  return !c->failed || (c->failure.present == 1 && c->failure.reason[0] && c->last_error[0]);
}

bool all_zero(const void* bytes, size_t size) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i)
    if (b[i]) return false;
  return true;
}

static_assert(offsetof(StaticCore, coverage) == kCoverageEnable);
constexpr size_t kReadQueueBytes = offsetof(StaticCore, reserved_60c4c) - offsetof(StaticCore, read_queue_enabled);

// 1 when the retired and legacy bytes hold the one value every running game has: nothing sets
// the retired routes and their books, the DMA timing capture, the timed read queue, the trace,
// the coverage diagnostics or the third and fourth latched joypad words; the legacy APU values
// keep their reset values; the word write to port 0 is over between instructions; the legacy IPL
// model is in one of its three states; and the bank-$7E epoch is 0 or 1 (nothing sets 2).
int retired_bytes_at_rest(const StaticCore* c) {
  if (!all_zero(c->retired_route_books, sizeof c->retired_route_books) || c->retired_route_v12 ||
      !all_zero(c->retired_v12_books, sizeof c->retired_v12_books) || c->retired_route_v13 || c->retired_route_v14 ||
      !all_zero(c->retired_v14_books, sizeof c->retired_v14_books) || c->dma_timing_capture)
    return 0;
  if (!all_zero(&c->read_queue_enabled, kReadQueueBytes) || c->trace_enabled || c->coverage[0] ||
      !all_zero(c->joypad_latched_34, sizeof c->joypad_latched_34))
    return 0;
  if (c->legacy_apu_b0 != 0xB0 || c->legacy_apu_01 != 1 || c->legacy_apu_word != 0xFFFFFFFFu) return 0;
  if (c->apu_word_write || c->apu_port0_held) return 0;
  return c->ipl_state <= 2 && c->sched.wram_epoch_state <= kWramEpoch3Entered;
}

// 1 when a loaded record holds what a running game can: a failure with its text, the
// scheduler's positions, master clock and interrupt state as a frame run leaves them, the game's
// audio instance (at `audio_clock`) at most one frame behind the clock it will run from, the
// retired bytes at rest, and the edition's records in range.
int record_in_range(const StaticCore* c, uint64_t audio_clock) {
  if (!failure_in_range(c) || !sched_state_valid(c) || !retired_bytes_at_rest(c)) return 0;
  const uint64_t clock = c->sched.setup_done ? c->sched.master_clock : kFirstInstructionClock;
  if (audio_clock > clock || clock - audio_clock > kLongFrameClocks) return 0;
  return edition_records_in_range(c);
}

// Why a load would refuse a record (process fields cleared) with its audio block, as the load's
// text; null when it loads. Save and load ask it alike, so a file this build writes is one it
// loads.
const char* state_refusal(const StaticCore* c, const uint8_t* audio) {
  if (!record_in_range(c, audio_snapshot_master_clock(audio))) return kCorrupt;
  // The game resumes at the record's PB:PC, which a record of this build's game has a surface for.
  if (!c->failed && !cpu_step_serves(c)) return kInvalid;
  uint64_t at = 0;
  for (const AudioSection& s : kSections) {
    const size_t n = s.size();
    if (const char* refusal = s.check(audio + at, n)) return refusal;
    at += n;
  }
  return nullptr;
}

// What the player is told of a save that state_refusal refuses.
void say_save_refused(const StaticCore* c, const char* refusal, char* msg, size_t cap) {
  char text[192];
  if (refusal == kInvalid) {
    std::snprintf(text, sizeof text,
                  "This build cannot resume the game where it stands (%02X:%04X), so no snapshot was written.", c->pb,
                  c->pc);
  } else {
    std::snprintf(text, sizeof text, "%s", refusal == kCorrupt ? kSaveRefused : kCaptureFailed);
  }
  core_copy_text(msg, cap, text);
}

// Writes the file through "<path>.writing"; the text of the failure, or null.
const char* write_file(const char* path, const SnapshotHeader& header, const StaticCore* copy, const uint8_t* audio,
                       uint64_t audio_size) {
  const size_t name_size = std::strlen(path) + 16;
  char* temp = static_cast<char*>(std::malloc(name_size));
  if (!temp) return kSaveMemory;
  std::snprintf(temp, name_size, "%s.writing", path);
  FILE* f = platform_fopen_utf8(temp, "wb");
  int ok = f != nullptr;
  ok = ok && platform_file_write(f, &header, sizeof header);
  ok = ok && platform_file_write(f, copy, sizeof *copy);
  ok = ok && platform_file_write(f, audio, static_cast<size_t>(audio_size));
  // Committed to the disk before it replaces the slot, so a power loss cannot leave a
  // truncated file in its place.
  ok = ok && platform_file_commit(f);
  if (f && !platform_file_close(f)) ok = 0;
  const char* error = nullptr;
  if (!ok) {
    error = kWriteFailed;
  } else if (!platform_replace_utf8(temp, path)) {
    error = kReplaceFailed;
  }
  if (error) platform_remove_utf8(temp);
  std::free(temp);
  return error;
}

// Reads and checks the header; the text of the failure, or null.
const char* read_header(FILE* f, SnapshotHeader* header, uint64_t audio_size) {
  if (std::fread(header, sizeof *header, 1, f) != 1) return kInvalid;
  if (std::memcmp(header->magic, kMagic, sizeof kMagic) != 0 || header->version < 1 || header->version > 4 ||
      header->core_size != kCoreSize[header->version] || header->audio_size != audio_size)
    return kInvalid;
  return nullptr;
}

// The text a file of the wrong length gets from read_file, told from its length before the
// blocks for it are taken; null when the length is right or the stream cannot tell it.
const char* check_length(FILE* f, const SnapshotHeader* header) {
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return nullptr;
  const long end = std::ftell(f);
  if (std::fseek(f, here, SEEK_SET) != 0 || end < here) return nullptr;
  const uint64_t rest = static_cast<uint64_t>(end - here);
  const uint64_t wanted = static_cast<uint64_t>(header->core_size) + header->audio_size;
  if (rest < wanted) return kTruncated;
  if (rest > wanted) return kCorrupt;
  return nullptr;
}

// Reads and checks the rest of the file into `image` and `audio`; the text of the failure, or null.
const char* read_file(FILE* f, const SnapshotHeader* header, uint8_t* image, uint8_t* audio) {
  if (std::fread(image, header->core_size, 1, f) != 1 || std::fread(audio, header->audio_size, 1, f) != 1)
    return kTruncated;
  if (std::fgetc(f) != EOF || std::ferror(f)) return kCorrupt;
  if (snapshot_checksum(image, header->core_size) != header->core_checksum ||
      snapshot_checksum(audio, header->audio_size) != header->audio_checksum)
    return kCorrupt;
  return nullptr;
}

}  // namespace

uint64_t snapshot_checksum(const uint8_t* bytes, size_t length) {
  uint64_t hash = 0x14650FB0739D0383ull;
  for (size_t i = 0; i < length; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001B3ull;
  }
  return hash;
}

uint64_t snapshot_audio_size() {
  uint64_t total = 0;
  for (const AudioSection& s : kSections) total += s.size();
  return total;
}

int snapshot_save(const StaticCore* core, const char* path, char* msg, size_t cap) {
  if (!core || !path || !path[0] || !core->audio_acquired) return refuse(msg, cap, kSaveNeedsGame);
  const uint64_t audio_size = snapshot_audio_size();
  if (audio_size == 0 || audio_size > 0xFFFFFFFFull) return refuse(msg, cap, kTooLarge);
  HeapBlock copy(sizeof(StaticCore));
  HeapBlock audio(static_cast<size_t>(audio_size));
  if (!copy.bytes || !audio.bytes) return refuse(msg, cap, kSaveMemory);

  std::memcpy(copy.bytes, core, sizeof(StaticCore));
  clear_process_fields(copy.core());
  if (!capture_audio(audio.bytes, audio_size)) return refuse(msg, cap, kCaptureFailed);
  if (const char* refusal = state_refusal(copy.core(), audio.bytes)) {
    say_save_refused(copy.core(), refusal, msg, cap);
    return 0;
  }

  SnapshotHeader header = {};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kSnapshotVersion;
  header.core_size = static_cast<uint32_t>(kCoreImageV4);
  header.audio_size = static_cast<uint32_t>(audio_size);
  header.core_checksum = snapshot_checksum(copy.bytes, kCoreImageV4);
  header.audio_checksum = snapshot_checksum(audio.bytes, static_cast<size_t>(audio_size));
  if (const char* error = write_file(path, header, copy.core(), audio.bytes, audio_size))
    return refuse(msg, cap, error);
  core_copy_text(msg, cap, "");
  return 1;
}

int snapshot_load(StaticCore* core, const char* path, char* msg, size_t cap) {
  if (!core || !path || !path[0] || !core->audio_acquired) return refuse(msg, cap, kLoadNeedsGame);
  const uint64_t audio_size = snapshot_audio_size();
  if (audio_size == 0 || audio_size > 0xFFFFFFFFull) return refuse(msg, cap, kInvalid);
  FILE* f = platform_fopen_utf8(path, "rb");
  if (!f) return refuse(msg, cap, kOpenFailed);
  // The header and the file's length are checked before the blocks for the rest are taken.
  SnapshotHeader header;
  const char* error = read_header(f, &header, audio_size);
  if (!error) error = check_length(f, &header);
  HeapBlock image(error ? 0 : sizeof(StaticCore));
  HeapBlock audio(error ? 0 : static_cast<size_t>(audio_size));
  HeapBlock live_audio(error ? 0 : static_cast<size_t>(audio_size));
  if (!error && (!image.bytes || !audio.bytes || !live_audio.bytes)) error = kLoadMemory;
  if (!error) error = read_file(f, &header, image.bytes, audio.bytes);
  if (std::fclose(f) != 0 && !error) error = kCloseFailed;
  if (error) return refuse(msg, cap, error);
  if (header.version == 3) {
    image.core()->fps60_active = 1;
    image.core()->fps60_requested = 1;
  }

  // The record and every section are checked before any is restored; the live audio state is
  // kept aside so that a section its instance refuses all the same leaves the earlier ones as
  // they were.
  if (const char* refusal = state_refusal(image.core(), audio.bytes)) return refuse(msg, cap, refusal);
  if (!capture_audio(live_audio.bytes, audio_size)) return refuse(msg, cap, kCaptureFailed);
  uint64_t at = 0;
  for (size_t i = 0; i < kSectionCount; ++i) {
    const size_t n = kSections[i].size();
    char text[256] = "";
    if (!kSections[i].load(audio.bytes + at, n, text, sizeof text)) {
      uint64_t back = 0;
      for (size_t k = 0; k < i; ++k) {
        char ignored[256];
        kSections[k].load(live_audio.bytes + back, kSections[k].size(), ignored, sizeof ignored);
        back += kSections[k].size();
      }
      return refuse(msg, cap, text[0] ? text : kInvalid);
    }
    at += n;
  }

  StaticCore* loaded = image.core();
  clear_process_fields(loaded);
  bound_loaded_record(loaded);
  loaded->rom = core->rom;
  loaded->frame_trace_callback = core->frame_trace_callback;
  loaded->frame_trace_user = core->frame_trace_user;
  loaded->event_hook = core->event_hook;
  loaded->event_user = core->event_user;
  loaded->event_mask = core->event_mask;
  loaded->leaderboard_query = core->leaderboard_query;
  loaded->leaderboard_user = core->leaderboard_user;
  loaded->audio_acquired = 1;
  std::memcpy(core, loaded, sizeof(StaticCore));
  audio_ring_clear(core);
  core_copy_text(msg, cap, "");
  return 1;
}
