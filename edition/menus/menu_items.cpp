// The menus' items and the edition's name tables.
#include <cstring>

#include "edition/edition_state.h"
#include "edition/menu.h"
#include "edition/menu_screens.h"
#include "edition/passwords.h"
#include "menu_internal.h"

namespace {

// Answers what a menu contains: how many items its kind has, the label of each, and the names of
// cars, control presets and tracks. The kind, country and tracks come from edition_menu through
// bounded getters, so an out-of-range stored value falls back to 0 instead of indexing past a
// table. menu_item_label checks its index against menu_item_count before it reads a table, and the
// layout code measures these same labels to place the cursor. Adding or removing an item therefore
// means changing its table, its count and its row together.
constexpr const char* kCars[] = {"STALLION", "BLACKTHORN", "LANCE", "FERRET"};
constexpr const char* kPresets[] = {"TYPE A", "TYPE B", "TYPE C", "TYPE D"};
constexpr const char* kCountries[] = {"USA", "SOUTH AMERICA", "JAPAN", "GERMANY",
                                      "SCANDINAVIA", "FRANCE", "ITALY", "UK"};
// Four tracks a country, in the order of kCountries, so a track's number is country * 4 + its
// place in the country.
constexpr const char* kTrackNames[kTracks] = {
    "LAS VEGAS", "LOS ANGELES", "NEW YORK", "SAN FRANCISCO",
    "RIO", "MACHU PICCHU", "CHICHEN ITZA", "RAIN FOREST",
    "TOKYO", "HIROSHIMA", "YOKOHAMA", "KYOTO",
    "MUNICH", "COLOGNE", "BLACK FOREST", "FRANKFURT",
    "STOCKHOLM", "COPENHAGEN", "HELSINKI", "OSLO",
    "PARIS", "NICE", "BORDEAUX", "MONACO",
    "PISA", "ROME", "SICILY", "FLORENCE",
    "LONDON", "SHEFFIELD", "LOCH NESS", "STONEHENGE"};

// Fixed items by kind (the players, speed and mute labels and kinds 4, 5, 7, 14 are built).
constexpr const char* kMainItems[] = {"CAREER", "RALLY", "TIME TRIAL", "SETTINGS"};
constexpr const char* kTrialItems[] = {"PLAYER 1", "COUNTRY", "LEADERBOARD", "START"};
constexpr const char* kOverallItems[] = {"OVERALL", "CAR", "BACK"};
constexpr const char* kResultsItems[] = {"LEADERBOARD", "RETRY", "TRACKS", "CARS", "MAIN MENU"};
// The first two entries are null because menu_item_label returns the speed and mute labels before
// it reaches this table.
constexpr const char* kSettingsItems[] = {nullptr, nullptr, "CAREER MUSIC", "MUSIC PLAYER",
                                          "BOTTOM SCREEN", "CENTER SCREEN", "EXTRA CPUS", "BACK"};

// One row for each password plus START OVER and BACK, so 3 passwords give 5 rows. Without
// passwords there is nothing to start over from and BACK stands alone.
uint32_t checkpoint_rows(StaticCore* core) {
  const uint32_t passwords = password_count(core);
  return passwords ? passwords + 2 : 1;
}

// Passwords come first, then START OVER, then BACK. With 3 passwords, index 3 is START OVER and 4
// is BACK; with none, index 0 is already BACK.
const char* checkpoint_label(StaticCore* core, uint32_t index) {
  const uint32_t passwords = password_count(core);
  if (index < passwords) {
    const uint32_t checkpoint = password_checkpoint(core, index);
    // Any checkpoint other than 2 and 4 reads as ITALY.
    return checkpoint == 2 ? "JAPAN" : checkpoint == 4 ? "SCANDINAVIA" : "ITALY";
  }
  return passwords && index == passwords ? "START OVER" : "BACK";
}

}  // namespace

const char* menu_car_name(uint32_t car) { return car < 4 ? kCars[car] : "UNKNOWN"; }
const char* menu_preset_name(uint32_t preset) { return preset < 4 ? kPresets[preset] : "TYPE ?"; }
// A track out of range shows the name of track 0, while an unknown car or preset has a placeholder
// of its own.
const char* menu_track_name(uint32_t track) { return kTrackNames[track < kTracks ? track : 0]; }

// The bound lets menu_item_count index kCounts with the result unchecked.
uint8_t menu_kind_of(const StaticCore* core) {
  const uint8_t kind = core->edition_menu.menu_kind;
  return kind < kMenuKinds ? kind : uint8_t(kMenuMain);
}
uint8_t menu_country_of(const StaticCore* core) {
  const uint8_t country = core->edition_menu.selected_country;
  return country < 8 ? country : 0;
}
uint8_t menu_track_in_country_of(const StaticCore* core) {
  const uint8_t track = core->edition_menu.selected_track;
  return track < 4 ? track : 0;
}
uint8_t menu_trial_track_of(const StaticCore* core) {
  const uint8_t track = core->edition_menu.tt_track;
  return track < kTracks ? track : 0;
}
uint8_t menu_board_track_of(const StaticCore* core) {
  const uint8_t track = core->edition_menu.leaderboard_track;
  return track < kTracks ? track : 0;
}

const char* menu_players_label(StaticCore* core) {
  if (!core) return "";
  return menu_two_players(core) ? "2 PLAYERS" : "1 PLAYER";
}

uint32_t menu_item_count(StaticCore* core) {
  if (!core) return 0;
  // In the order of MenuKind. The zero for kMenuCheckpoints is a placeholder, since its count
  // depends on the passwords; the rally tracks and the standings have no items to select.
  static constexpr uint8_t kCounts[kMenuKinds] = {4, 4, 3, 4, 8, 4, 8, 4, 3, 1, 5, 1, 8, 0, 0, 0, 4};
  const uint8_t kind = menu_kind_of(core);
  return kind == kMenuCheckpoints ? checkpoint_rows(core) : kCounts[kind];
}

const char* menu_item_label(StaticCore* core, uint32_t index) {
  // This check keeps every table below within its bounds, so each count must not exceed the length
  // of its table.
  if (!core || index >= menu_item_count(core)) return "";
  const uint32_t country = menu_country_of(core);
  switch (menu_kind_of(core)) {
    case kMenuMain: return kMainItems[index];
    case kMenuCareer: {
      constexpr const char* kItems[] = {nullptr, "COUNTRY", "SKILL LEVEL", "START"};
      return index == 0 ? menu_players_label(core) : kItems[index];
    }
    case kMenuRally: {
      constexpr const char* kItems[] = {nullptr, "SKILL LEVEL", "START"};
      return index == 0 ? menu_players_label(core) : kItems[index];
    }
    case kMenuTimeTrial: return kTrialItems[index];
    case kMenuTrialCountry:
    case kMenuBoardCountry: return kCountries[index];
    case kMenuTrialTrack:
    // Country 2 and index 1 give 2 * 4 + 1 = 9, HIROSHIMA. Both track lists use the same selected
    // country.
    case kMenuBoardTrack: return kTrackNames[country * 4 + index];
    case kMenuBoardOverall: return kOverallItems[index];
    case kMenuBoardCar: return "BACK";
    case kMenuResults: return kResultsItems[index];
    case kMenuTopFive: return "FINISH";
    case kMenuSettings:
      if (index == 0) return menu_game_word(core, game_ram::kSpeedUnit) ? "SPEED KPH" : "SPEED MPH";
      if (index == 1) return core->edition_menu.mute ? "MUTE: ON" : "MUTE: OFF";
      return kSettingsItems[index];
    case kMenuCheckpoints: return checkpoint_label(core, index);
    case kMenuCars: return kCars[index];
    default: return "";
  }
}
