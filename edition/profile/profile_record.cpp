// PlayerProfileRecord: the record image of the staging, its validation and application, and
// the two front-end profile slots.
#include <cstring>

#include "edition/profile.h"
#include "host/player_files.h"
#include "profile_internal.h"

namespace {

constexpr uint32_t kTimeTrialBlock = 2;  // record blocks: career 1, career 2, time trial
constexpr uint8_t kSlotBit[2] = {1, 2};

// The name must supply at least 8 characters, as all 8 are copied and no terminator is stored. The
// car and the byte after it stay 0.
void setup_block(const StaticCore* core, PlayerSetupBlock* block, const char* name) {
  std::memset(block, 0, sizeof *block);
  std::memcpy(block->controls, profile_rom_preset(core, 0), kPresetBytes);
  std::memcpy(block->name, name, sizeof block->name);
}

void default_staging(StaticCore* core) {
  EditionMenuState& s = core->edition_menu;
  setup_block(core, &s.career[0], "PLAYER 1");
  setup_block(core, &s.career[1], "        ");
  s.time_trial = s.career[0];
  s.staging_initialised = 1;
  s.speed_unit = 1;
  s.apply_pending = 1;
}

// Flags may hold values other than 0 and 1, so each is reduced to one bit. The remainder keeps the
// music mode out of 3, which the validator refuses: 200 gives 2, stored as 8.
uint8_t option_bits(const StaticCore* core) {
  const EditionMenuState& s = core->edition_menu;
  return static_cast<uint8_t>((s.speed_unit != 0) | (s.mute != 0) << 1 | (s.career_music_mode % 3) << 2 |
                              (s.bottom_hidden != 0) << 4 | (s.center_screen != 0) << 5 |
                              (core->edition_rivals.disabled != 0) << 6);
}

void build_record(StaticCore* core, PlayerProfileRecord* r) {
  // A fresh core gets its defaults here, so even a write can change the staging and leave an apply
  // pending.
  if (!core->edition_menu.staging_initialised) default_staging(core);
  const EditionMenuState& s = core->edition_menu;
  std::memset(r, 0, sizeof *r);
  std::memcpy(r->magic, "VXPS", 4);
  r->version = kProfileRecordVersion;
  r->size = kPlayerRecordSize;
  r->blocks[0] = s.career[0];
  r->blocks[1] = s.career[1];
  r->blocks[2] = s.time_trial;
  // Pending slot edits are laid over the staged blocks, so this has to follow the three copies
  // above.
  if (s.slot_updates & kSlotBit[0]) r->blocks[profile_slot_block(0)] = s.pending_slot[0];
  if (s.slot_updates & kSlotBit[1]) r->blocks[profile_slot_block(1)] = s.pending_slot[1];
  r->player_count = s.saved_players != 0;
  r->options = option_bits(core);
  r->hash = player_record_hash(r);
}

// Capturing replaces the staging with the game's values, so it must wait while staged values are
// still to be applied.
int live_capture_allowed(const StaticCore* core) {
  const EditionMenuState& s = core->edition_menu;
  return s.staging_initialised && !s.apply_pending && s.menu_open;
}

}  // namespace

int profile_record_write(StaticCore* core, uint8_t* out, size_t capacity) {
  if (!core || !out || capacity < kPlayerRecordSize) return 0;
  PlayerProfileRecord r;
  build_record(core, &r);
  // Building the record locally and copying its bytes lets the output buffer have any alignment.
  std::memcpy(out, &r, sizeof r);
  return 1;
}

int profile_capture_and_write(StaticCore* core, uint8_t* out, size_t capacity) {
  if (!core || !out || capacity < kPlayerRecordSize || !live_capture_allowed(core)) return 0;
  profile_capture_live(core);
  return profile_record_write(core, out, capacity);
}

int profile_record_read(StaticCore* core, const uint8_t* data, size_t size) {
  // Validation precedes every store, so a refused record leaves the core as it was.
  if (!core || !player_settings_valid(data, size)) return 0;
  PlayerProfileRecord r;
  std::memcpy(&r, data, sizeof r);
  EditionMenuState& s = core->edition_menu;
  // Old slot edits must go, or the next write would lay them over the blocks just read.
  s.slot_updates = 0;
  s.career[0] = r.blocks[0];
  s.career[1] = r.blocks[1];
  s.time_trial = r.blocks[kTimeTrialBlock];
  // Version 1 carries no option bits, so the speed unit is taken as 1; the options below count
  // from the version that introduced each.
  s.speed_unit = r.version == 1 ? 1 : (r.options & kProfileOptSpeedUnit) != 0;
  s.bottom_hidden = r.version >= 6 && (r.options & kProfileOptBottomHidden);
  s.career_music_mode = r.version >= 4 ? (r.options & kProfileOptMusicModeMask) >> 2 : 0;
  s.mute = r.version >= 3 && (r.options & kProfileOptMute);
  s.saved_players = r.player_count;
  s.staging_initialised = 1;
  // This needs bottom_hidden from above, and the branch below must follow the player count because
  // it overrides it.
  s.center_screen = r.version >= 7 && (r.options & kProfileOptCenterScreen) && s.bottom_hidden;
  if (s.center_screen) {
    s.saved_players = 0;
    profile_set_game_word(core, game_ram::kPlayers, 0);
  }
  s.redraw = 1;
  profile_set_rivals_disabled(core, r.version >= 8 && (r.options & kProfileOptExtraRivalsOff));
  s.apply_pending = 1;
  return 1;
}

int profile_slot_summary(StaticCore* core, uint32_t slot, PlayerProfileSummary* out) {
  if (!core || slot > 1 || !out) return 0;
  // Asking for a summary can therefore update the staging from the running game.
  if (live_capture_allowed(core)) profile_capture_live(core);
  PlayerProfileRecord r;
  build_record(core, &r);
  uint8_t block[sizeof(PlayerSetupBlock)];
  std::memcpy(block, &r.blocks[profile_slot_block(slot)], sizeof block);
  std::memset(out, 0, sizeof *out);
  std::memcpy(out->name, block + 16, sizeof out->name);
  out->car = block[24];
  // Bytes 4 to 7 are control words 2 and 3, the two that profile_slot_apply clears for gearbox 0.
  out->gearbox = (block[4] | block[5] | block[6] | block[7]) != 0;
  // Only the first 4 bytes are compared, so cleared gearbox words do not hide a match. Type 0
  // remains when no other preset fits.
  for (uint8_t n = 1; n < kControlPresets; ++n) {
    if (std::memcmp(block, profile_rom_preset(core, n), 4) == 0) out->control_type = n;
  }
  return 1;
}

int profile_slot_apply(StaticCore* core, uint32_t slot, const PlayerProfileSummary* summary) {
  if (!core || slot > 1 || !player_profile_summary_valid(summary)) return 0;
  PlayerProfileSummary current;
  // The call also brings the staging up to date, or fills it on a fresh core, before the edit is
  // stored.
  if (!profile_slot_summary(core, slot, &current)) return 0;
  EditionMenuState& s = core->edition_menu;
  PlayerSetupBlock& block = s.pending_slot[slot];
  std::memcpy(block.controls, profile_rom_preset(core, summary->control_type), kPresetBytes);
  if (!summary->gearbox) block.controls[2] = block.controls[3] = 0;
  std::memset(block.name, ' ', sizeof block.name);
  // Names shorter than 8 characters keep the spaces set above: "NEW" becomes "NEW" and five
  // spaces.
  for (size_t i = 0; i < sizeof block.name && summary->name[i]; ++i) block.name[i] = summary->name[i];
  block.car = summary->car;
  block.zero = 0;
  s.slot_updates |= kSlotBit[slot];
  if (s.menu_open) {
    menu_player_setup_swap(core, s.tt_swapped != 0);
    s.redraw = 1;
  }
  return 1;
}
