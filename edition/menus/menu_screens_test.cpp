// The screens, cell by cell: each golden screen places its texts at the rows and columns the
// screens are laid out with and compares every row of the tilemap (the cells outside the
// cleared frame keep the game's tiles).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <vector>

#include "core/static_core_api.h"
#include "menu_test_fixture.h"

namespace {

// Draws one menu kind at a time from prepared state and compares the tilemap with a screen built
// by hand. Screen builds the expected rows; MenuScreens fills the map with a marker tile, draw
// opens a kind and calls menu_draw, and expect reads the map back through the fixture's cells.
// State has to be stored before draw, because the texts are produced by that call. ResultsScreen
// adds a finished time trial run, and Board answers and logs leaderboard queries. The last tests
// check clipping through the text routines themselves, and menu_draw with no menu open.
constexpr uint16_t kGameTile = 0x3F;  // what the game left in the tilemap; reads as '?'

// The tilemap a screen should leave, in the notation of MenuTest::cells.
struct Screen {
  std::vector<std::string> rows;
  // Starts as the frame menu_clear_frame leaves: rows 1 to 25, columns 3 to 28, blank but for the
  // dashes in row 3. The cells around it stay '?', so a stray write outside the frame fails the
  // comparison.
  Screen() : rows(32, std::string(32, '?')) {
    for (uint32_t r = 1; r <= 25; ++r)
      for (uint32_t c = 3; c <= 28; ++c) rows[r][c] = r == 3 ? '-' : ' ';
  }
  // Replaces what is already there, so the order of calls matters where texts overlap. Nothing is
  // clipped here: column plus text length must stay within the 32 cells of a row.
  Screen& small(uint32_t column, uint32_t row, const std::string& text) {
    for (size_t k = 0; k < text.size(); ++k) rows[row][column + k] = cell_of(text[k]);
    return *this;
  }
  // Character k covers two columns from column + 2 * k and two rows, so a heading placed at row 2
  // also replaces part of the dashes in row 3.
  Screen& large(uint32_t column, uint32_t row, const std::string& text) {
    for (size_t k = 0; k < text.size(); ++k) {
      const char c = text[k];
      // These are the characters large_tile has blocks for. Others, such as the space and the
      // colon, still overwrite four cells, and they read back as '_' and not as ' '.
      const int drawn = (c >= 'A' && c <= 'Z') || c == '1' || c == '2';
      for (uint32_t r = row; r <= row + 1; ++r) {
        rows[r][column + 2 * k] = drawn ? char(std::tolower(c)) : '_';
        rows[r][column + 2 * k + 1] = drawn ? '+' : '_';
      }
    }
    return *this;
  }
  // Characters the small font has no tile for are blank.
  static char cell_of(char c) {
    // Must stay the same set that small_tile maps to a tile other than 0, or expected and drawn
    // texts drift apart.
    const int known = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
    return known ? c : ' ';
  }
};

struct MenuScreens : MenuTest {
  void SetUp() override {
    MenuTest::SetUp();
    // 32 x 32 entries of two bytes, low byte first. The marker differs from tile 0, which reads as
    // ' ', so a cleared cell can be told from one that was never written.
    for (uint32_t i = 0; i < 1024; ++i) {
      core->vram[2 * i] = kGameTile;
      core->vram[2 * i + 1] = 0;
    }
  }
  // Sets the menu state directly, without any input, so a test can draw a kind from whatever it
  // has stored. It may be called again in the same test for another kind or changed state.
  void draw(uint8_t kind, uint8_t cursor = 0) {
    open(kind, cursor);
    menu_draw(core.get());
  }
  void expect(const Screen& screen) const {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports the differing rows
    // together.
    for (uint32_t r = 0; r < 32; ++r) EXPECT_EQ(cells(r), screen.rows[r]) << "row " << r;
  }
};

TEST_F(MenuScreens, MainMenu) {
  draw(0);
  // The columns agree with the centring helpers: CAREER has 6 large letters and starts at 16 - 6 =
  // 10, and the 18 small characters of the bottom line start at 3 + (26 - 18) / 2 = 7.
  expect(Screen()
             .large(10, 8, "CAREER")
             .large(11, 12, "RALLY")
             .large(6, 16, "TIME TRIAL")
             .large(8, 20, "SETTINGS")
             .small(7, 24, "BELMORRIAN EDITION"));
  EXPECT_EQ(core->edition_menu.draw_count, 1u);
  // open already set redraw to 0, so this checks that drawing leaves it there.
  EXPECT_EQ(core->edition_menu.redraw, 0);
  // The bottom-right tile of a large character is its top-left tile + 17.
  EXPECT_EQ(tile(9, 21), 0xC4 + 17);  // 'R'
}

TEST_F(MenuScreens, CareerWithItsPlayerPanel) {
  draw(1);
  // Player 1 comes from the fixture: control words 0x0210 and up are the second preset, hence TYPE
  // B, and car 1 is BLACKTHORN. $1F04 is not set to 1 here, so player 2's column reads NONE.
  expect(Screen()
             .large(10, 2, "CAREER")
             .large(8, 5, "1 PLAYER")
             .large(9, 8, "COUNTRY")
             .large(5, 11, "SKILL LEVEL")
             .large(11, 14, "START")
             .small(4, 18, "PLAYER 1").small(15, 18, ":").small(19, 18, "PLAYER 2")
             .small(3, 20, "BLACKTHORN").small(15, 20, ":").small(21, 20, "NONE")
             .small(6, 22, "AUTO").small(15, 22, ":").small(21, 22, "NONE")
             .small(5, 24, "TYPE B").small(15, 24, ":").small(21, 24, "NONE"));
}

TEST_F(MenuScreens, RallyWithTwoPlayersAndTheCentreScreen) {
  core.set_wram16(0x1F04, 1);
  // This is word 3 of player 1's controls. The screen below still says TYPE B, so the preset is
  // recognised whatever this word holds.
  core.set_wram16(0x1F7C, 0x0040);  // player 1 manual
  for (uint32_t w = 0; w < 8; ++w) core.set_wram16(0x1F93 + 2 * w, uint16_t(0x0900 + w));  // no preset
  // Player 2's block lies $1D above player 1's, so $1F99 is the counterpart of $1F7C. It is also
  // word 3 of the loop above and replaces its 0x0903, so it has to be written afterwards.
  core.set_wram16(0x1F99, 0x0001);
  core.set_wram16(0x1FAC, 7);  // car 3 in the low bits
  core->edition_menu.center_screen = 1;
  draw(2);
  expect(Screen()
             .large(11, 2, "RALLY")
             .large(7, 6, "2 PLAYERS")
             .large(5, 10, "SKILL LEVEL")
             .large(11, 14, "START")
             .small(4, 18, "PLAYER 1").small(15, 18, ":").small(19, 18, "PLAYER 2")
             .small(3, 20, "BLACKTHORN").small(15, 20, ":").small(20, 20, "FERRET")
             .small(5, 22, "MANUAL").small(15, 22, ":").small(20, 22, "MANUAL")
             .small(5, 24, "TYPE B").small(15, 24, ":").small(20, 24, "TYPE ?")
             .small(4, 25, "CENTER SCREEN: 1 PLAYER"));
}

TEST_F(MenuScreens, SettingsWithTheirValues) {
  core->edition_menu.bottom_hidden = 1;
  core->edition_menu.center_screen = 1;
  core->edition_menu.career_music_mode = 1;
  core->edition_rivals.disabled = 1;
  menu_calls().track_label = "TRACK 5";
  // Cursor 3 is the MUSIC PLAYER row, the one position in these tests where the track label is
  // expected.
  draw(12, 3);
  // The large font has no colon, so the label leaves a blank block there and a small colon goes
  // into its upper left cell: the fifth character of MUTE: OFF starts at 7 + 2 * 4 = 15. The colon
  // call must therefore follow the label.
  expect(Screen()
             .large(8, 2, "SETTINGS")
             .large(7, 4, "SPEED MPH")
             .large(7, 6, "MUTE: OFF").small(15, 6, ":")
             .large(4, 9, "CAREER MUSIC").small(28, 9, ":")
             .small(13, 11, "RANDOM")
             .large(4, 12, "MUSIC PLAYER")
             .small(12, 14, "TRACK 5")
             .large(3, 15, "BOTTOM SCREEN")
             .small(14, 17, "OFF")
             .large(3, 18, "CENTER SCREEN")
             .small(15, 20, "ON")
             .large(6, 21, "EXTRA CPUS")
             .small(14, 23, "OFF")
             .large(12, 24, "BACK"));
}

TEST_F(MenuScreens, SettingsValuesByPlayersAndOptions) {
  struct Text {
    uint32_t column;
    const char* text;
  };
  struct Case {
    uint16_t players, speed;
    uint8_t mute, bottom_hidden, rivals_off, mode, cursor;
    Text speed_label, mute_label, mode_value, bottom_value, extra_value;
  };
  // With $1F04 at 1 the bottom screen reads ON although bottom_hidden is set, and the extra CPUs
  // read OFF with a reason. The second case has one player and the opposite options, so both
  // values are plain.
  const Case cases[] = {
      {1, 0xFFFF, 1, 1, 1, 2, 0, {7, "SPEED KPH"}, {8, "MUTE: ON"}, {12, "CLASSIC"}, {9, "ON - 2 PLAYERS"},
       {6, "OFF - 1 PLAYER ONLY"}},
      {0, 0, 0, 0, 0, 0, 1, {7, "SPEED MPH"}, {7, "MUTE: OFF"}, {12, "COMPLETE"}, {15, "ON"}, {15, "ON"}},
  };
  menu_calls().track_label = "TRACK 9";  // shown only on the MUSIC PLAYER row
  for (const Case& k : cases) {
    core.set_wram16(0x1F04, k.players);
    core.set_wram16(0x1FB0, k.speed);
    core->edition_menu.mute = k.mute;
    core->edition_menu.bottom_hidden = k.bottom_hidden;
    core->edition_rivals.disabled = k.rivals_off;
    core->edition_menu.career_music_mode = k.mode;
    // The second pass draws over the first screen. Its shorter values, such as ON after ON - 2
    // PLAYERS, match only if the frame is cleared on each draw.
    draw(12, k.cursor);
    expect(Screen()
               .large(8, 2, "SETTINGS")
               .large(k.speed_label.column, 4, k.speed_label.text)
               .large(k.mute_label.column, 6, k.mute_label.text).small(k.mute_label.column + 8, 6, ":")
               .large(4, 9, "CAREER MUSIC").small(28, 9, ":")
               .small(k.mode_value.column, 11, k.mode_value.text)
               .large(4, 12, "MUSIC PLAYER")
               .large(3, 15, "BOTTOM SCREEN")
               .small(k.bottom_value.column, 17, k.bottom_value.text)
               .large(3, 18, "CENTER SCREEN")
               .small(14, 20, "OFF")
               .large(6, 21, "EXTRA CPUS")
               .small(k.extra_value.column, 23, k.extra_value.text)
               .large(12, 24, "BACK"));
  }
}

// A test leaderboard: records at ranks 0-2 of track 5 for all cars, none at ranks 3 and 4.
struct Board {
  std::string asked;
  // user must be the Board given at registration. The query is logged before it is filtered, so
  // asked also shows the ranks without a record; for those the result is 0 and out is left alone.
  static int query(void* user, uint32_t track, int32_t car, uint32_t rank, TimeTrialResult* out) {
    Board& b = *static_cast<Board*>(user);
    b.asked += std::to_string(track) + "/" + std::to_string(car) + "/" + std::to_string(rank) + " ";
    if (track != 5 || car != -1 || rank > 2) return 0;
    // The numbers sit on the format limits. 3599 frames is the last time under a minute, 36000 is
    // 10 minutes and 360000 is 100, where the fraction is dropped. Split 5996 still reads 99.9
    // while 5997 reads 100S, and from 59970 on it stays at 999S.
    static const TimeTrialResult kRecords[3] = {
        {{'A', 'C', 'E', ' ', ' ', ' ', ' ', ' '}, 0, 1, 5, 3, 3, 3, {}, 3599, 57, 5996, 5997, {}, {}, {}, {}, 0, {}},
        {{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 4, 0, 5, 3, 3, 3, {}, 36000, 0, 0, 0, {}, {}, {}, {}, 0, {}},
        {{'B', '-', '2', ' ', 'X', '!', ' ', ' '}, 2, 0, 5, 3, 3, 3, {}, 360000, 59970, 0xFFFFFFFF, 600, {}, {}, {}, {},
         0, {}},
    };
    *out = kRecords[rank];
    return 1;
  }
};

TEST_F(MenuScreens, LeaderboardWithThreeRecordsAndTwoEmptyRanks) {
  Board board;
  core_set_leaderboard_callback(core.get(), Board::query, &board);
  core->edition_menu.leaderboard_track = 5;
  draw(8);
  // The blank name becomes empty and car 4 reads UNKNOWN, so that line keeps the separating space
  // in front and is centred as 13 characters: 3 + 13 / 2 = 9. A stored split of 0 reads 0.0 here,
  // unlike the 00.0 of an empty rank.
  expect(Screen()
             .large(5, 2, "LEADERBOARD")
             .small(10, 4, "MACHU PICCHU")
             .small(3, 5, "     TIME    S1   S2   S3")
             .small(6, 6, "ACE STALLION MANUAL")
             .small(4, 7, "0:59.983   1.0 99.9 100S")
             .small(9, 9, " UNKNOWN AUTO")
             .small(4, 10, "10:00.00   0.0  0.0  0.0")
             .small(8, 12, "B 2 X LANCE AUTO")
             .small(5, 13, "100:00  999S 999S 10.0")
             .small(11, 15, "NO RECORD")
             .small(4, 16, "0:00:000  00.0 00.0 00.0")
             .small(11, 18, "NO RECORD")
             .small(4, 19, "0:00:000  00.0 00.0 00.0")
             .small(5, 24, "OVERALL").small(13, 24, "-").small(15, 24, "CAR").small(20, 24, "-").small(23, 24, "BACK"));
  // One query per rank, in order, with car -1 for the overall board. A miss at rank 3 does not
  // stop the query for rank 4.
  EXPECT_EQ(board.asked, "5/-1/0 5/-1/1 5/-1/2 5/-1/3 5/-1/4 ");
}

TEST_F(MenuScreens, OneCarsLeaderboardOnARestoredTrack) {
  Board board;
  core_set_leaderboard_callback(core.get(), Board::query, &board);
  // A track number past 31 falls back to track 0 and is not masked: 200 & 31 would be 8. The car
  // is reduced to its low two bits, 6 & 3 = 2.
  core->edition_menu.leaderboard_track = 200;
  core->edition_menu.leaderboard_car = 6;  // reads as car 2
  draw(9);
  Screen s;
  s.large(5, 2, "LEADERBOARD").small(11, 4, "LAS VEGAS").small(3, 5, "     TIME    S1   S2   S3");
  for (uint32_t k = 0; k < 5; ++k) s.small(11, 6 + 3 * k, "NO RECORD").small(4, 7 + 3 * k, "0:00:000  00.0 00.0 00.0");
  s.small(13, 21, "LANCE").small(4, 24, "PRESS L   BACK   PRESS R");
  expect(s);
  EXPECT_EQ(board.asked, "0/2/0 0/2/1 0/2/2 0/2/3 0/2/4 ");
}

struct ResultsScreen : MenuScreens {
  void SetUp() override {
    MenuScreens::SetUp();
    TimeTrialResult& r = core->edition_menu.tt_result;
    // Clears the record first, so the fields not assigned below are zero.
    r = TimeTrialResult{};
    std::memcpy(r.name, "ACE     ", 8);
    r.car = 2;
    r.track = 40;  // from a snapshot: track 0
    r.lap_count = 3;
    r.laps_done = 3;
    r.flags = 3;
    // The figures are consistent: each lap is the sum of its splits (599 + 600 + 600 = 1799), the
    // total is the sum of the laps, and the best splits are the smallest of their columns.
    const uint32_t laps[3] = {1800, 1799, 1900}, s1[3] = {600, 599, 700}, s2[3] = {600, 600, 500},
                   s3[3] = {600, 600, 700};
    for (int k = 0; k < 3; ++k) {
      r.lap_times[k] = laps[k];
      r.s1_times[k] = s1[k];
      r.s2_times[k] = s2[k];
      r.s3_times[k] = s3[k];
    }
    r.total = 5499;
    r.best_s1 = 599;
    r.best_s2 = 500;
    r.best_s3 = 600;
    core->edition_menu.tt_finished = 1;
  }
  // The part of the screen that stays the same whether or not the run is still being stored; the
  // tests add the bottom lines. The total 5499 is 91 seconds and 39 frames, (39 * 1000 + 30) / 60
  // = 650, so 1:31.650.
  Screen run_screen() const {
    Screen s;
    s.large(9, 2, "RESULTS")
        .small(11, 4, "LAS VEGAS")
        .small(9, 5, "ACE LANCE AUTO")
        .small(3, 7, "      TIME    S1   S2   S3")
        .small(3, 8, "  1:31.650  10.0  8.3 10.0")
        .small(3, 10, "LAPS: 3")
        .small(3, 11, "LAP TIME     S1   S2   S3")
        .small(3, 12, "L1 0:30.000 10.0 10.0 10.0")
        .small(3, 13, "L2 0:29.983 10.0 10.0 10.0")
        .small(3, 14, "L3 0:31.667 11.7  8.3 11.7");
    return s;
  }
};

TEST_F(ResultsScreen, AThreeLapRun) {
  draw(10);
  expect(run_screen().small(5, 21, "RETRY   TRACKS   CARS").small(4, 24, "LEADERBOARD   MAIN MENU"));
}

TEST_F(ResultsScreen, WhileTheRunIsStoredOnlyTheSavingLine) {
  core->edition_menu.tt_pending = 1;
  draw(10);
  expect(run_screen().small(8, 22, "SAVING TIME DATA"));
}

TEST_F(ResultsScreen, LapsNotCompletedAndZeroTimesReadAsNothingRecorded) {
  TimeTrialResult& r = core->edition_menu.tt_result;
  // Laps 2 and 3 keep their stored times, so the zeros expected for them come from laps_done
  // alone. Within the completed lap, a single zero split reads 00.0 and leaves its neighbours as
  // they were.
  r.laps_done = 1;
  r.s2_times[0] = 0;
  r.total = 0;
  r.best_s3 = 0;
  draw(10);
  EXPECT_EQ(cells(8).substr(3, 26), "  0:00:000  10.0  8.3 00.0");
  EXPECT_EQ(cells(12).substr(3, 26), "L1 0:30.000 10.0 00.0 10.0");
  EXPECT_EQ(cells(13).substr(3, 26), "L2 0:00:000 00.0 00.0 00.0");
  EXPECT_EQ(cells(14).substr(3, 26), "L3 0:00:000 00.0 00.0 00.0");
}

TEST_F(ResultsScreen, NoRunAndTheTopFive) {
  // The run from SetUp is still in tt_result, so the flag alone decides that none of it is shown.
  core->edition_menu.tt_finished = 0;
  draw(10);
  expect(Screen()
             .large(9, 2, "RESULTS")
             .small(8, 10, "NO COMPLETED RUN")
             .small(5, 21, "RETRY   TRACKS   CARS")
             .small(4, 24, "LEADERBOARD   MAIN MENU"));
  // No leaderboard callback is registered in this test, and the five ranks then read as having no
  // record.
  core->edition_menu.leaderboard_track = 31;
  draw(11);
  Screen s;
  s.large(5, 2, "LEADERBOARD").small(11, 4, "STONEHENGE").small(3, 5, "     TIME    S1   S2   S3");
  for (uint32_t k = 0; k < 5; ++k) s.small(11, 6 + 3 * k, "NO RECORD").small(4, 7 + 3 * k, "0:00:000  00.0 00.0 00.0");
  s.small(9, 21, "OVERALL TOP 5").large(10, 24, "FINISH");
  expect(s);
}

TEST_F(MenuScreens, StandingsWithUnnamedPlayers) {
  core.set_wram16(0x1F04, 1);
  core.set_wram(0x1F86, "        ", 8);
  core.set_wram(0x1FA3, "        ", 8);
  // Places list racer numbers, and points are indexed by racer, not by place: racer 5 in third
  // place has 5 * 3 = 15. Entry 40 reaches past the 20 points to $1F4E + 40 = $1F76, where the
  // fixture's control word 0x0210 has the low byte 16.
  const uint8_t order[20] = {1, 0, 5, 19, 40, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  for (uint32_t b = 0; b < 20; ++b) core.set_wram8(0x1F4E + b, uint8_t(b * 3));
  core.set_wram8(0x1F4E + 1, 120);
  core.set_wram(0x1F62, order, sizeof order);
  draw(15);
  Screen s;
  s.small(7, 1, "CURRENT STANDINGS").small(8, 25, "PRESS ANY BUTTON");
  s.small(5, 4, " 1 PLAYER 2 120 PTS");
  s.small(5, 5, " 2 PLAYER 1   0 PTS");
  s.small(5, 6, " 3 EMBER     15 PTS");   // "EMBER===": the padding reads as spaces
  s.small(5, 7, " 4 SLATE     57 PTS");
  s.small(5, 8, " 5 PLAYER 1  16 PTS");  // a racer number from 20 on: entry 0, points from $1F76
  const char* names[] = {"BIRCH", "CEDAR", "DUNE", "FLINT", "GALE", "HERON", "INLET", "JUNIPER", "KELP", "LARCH",
                         "MOSS", "NETTLE", "ORCHID", "PEBBLE", "QUARTZ"};
  // Places 6 to 20 hold racers 2 to 17 without 5, in rising order, so names follows the same
  // order. Place p is on row p + 3, from row 4 to row 23.
  for (uint32_t p = 6; p <= 20; ++p) {
    char line[32];
    std::snprintf(line, sizeof line, "%2u %-8s %3u PTS", p, names[p - 6], unsigned(order[p - 1] * 3));
    s.small(5, p + 3, line);
  }
  expect(s);
}

TEST_F(MenuScreens, StandingsShowAComputerDriverAsRacer1WithOnePlayer) {
  core.set_wram(0x1F86, "ZED 9   ", 8);
  // The remaining entries are zero and would list racer 0 again, so only the first two rows are
  // compared.
  const uint8_t order[20] = {0, 1};
  core.set_wram(0x1F62, order, sizeof order);
  draw(15);
  EXPECT_EQ(cells(4).substr(5, 19), " 1 ZED 9      0 PTS");
  EXPECT_EQ(cells(5).substr(5, 19), " 2 ASTER      0 PTS");
}

TEST_F(MenuScreens, RallyTracks) {
  // The upper three bits are ignored here: 5 | 0x20 is still track 5 and 15 | 0xE0 still 15. This
  // differs from the other screens, where a number past 31 reads as track 0.
  const uint8_t tracks[8] = {0, 5 | 0x20, 10, 15 | 0xE0, 16, 21, 26, 31};
  std::memcpy(core->edition_menu.rally_tracks, tracks, 8);
  draw(13);
  expect(Screen()
             .small(8, 2, "SELECTED TRACKS")
             .small(4, 5, "1 - LAS VEGAS")
             .small(4, 7, "2 - MACHU PICCHU")
             .small(4, 9, "3 - YOKOHAMA")
             .small(4, 11, "4 - FRANKFURT")
             .small(4, 13, "5 - STOCKHOLM")
             .small(4, 15, "6 - NICE")
             .small(4, 17, "7 - SICILY")
             .small(4, 19, "8 - STONEHENGE")
             .small(3, 24, "RACE STARTS AUTOMATICALLY"));
}

TEST_F(MenuScreens, TimeTrialWithItsPanelOnARestoredTrack) {
  core->edition_menu.tt_track = 99;
  core.set_wram(0x1F86, "ACE-1   ", 8);
  draw(3);
  expect(Screen()
             .large(6, 2, "TIME TRIAL")
             .large(8, 4, "PLAYER 1")
             .large(9, 7, "COUNTRY")
             .large(5, 10, "LEADERBOARD")
             .large(11, 13, "START")
             .small(4, 17, "NAME: ACE 1")
             .small(4, 19, "CAR: BLACKTHORN")
             .small(4, 21, "GEARBOX: AUTO")
             .small(4, 23, "CONTROLS: TYPE B")
             .small(4, 25, "TRACK: LAS VEGAS"));
}

TEST_F(MenuScreens, CheckpointsWithTheirHeadings) {
  menu_calls().passwords = 2;
  // Entries are country numbers in the order of the country screen, counted from 0, so 2 is JAPAN
  // and 6 is ITALY.
  menu_calls().checkpoints[0] = 2;
  menu_calls().checkpoints[1] = 6;
  menu_calls().skill_name = "PROFESSIONAL";
  core->edition_race.password_wrong = 1;
  draw(14);
  expect(Screen()
             .large(4, 1, "PROFESSIONAL")
             .large(6, 4, "DIFFICULTY")
             .large(11, 8, "JAPAN")
             .large(11, 11, "ITALY")
             .large(6, 19, "START OVER")
             .large(12, 23, "BACK")
             .small(7, 17, "INCORRECT PASSWORD"));
  // Without passwords both the country rows and START OVER disappear, and BACK keeps its place.
  menu_calls().passwords = 0;
  core->edition_race.password_wrong = 0;
  draw(14);
  expect(Screen().large(4, 1, "PROFESSIONAL").large(6, 4, "DIFFICULTY").small(10, 12, "NO PASSWORDS").large(12, 23, "BACK"));
}

TEST_F(MenuScreens, CountriesTracksAndCars) {
  draw(4);
  const Screen countries = Screen()
                               .large(9, 2, "COUNTRY")
                               .large(13, 5, "USA")
                               .large(3, 7, "SOUTH AMERICA")
                               .large(11, 9, "JAPAN")
                               .large(9, 11, "GERMANY")
                               .large(5, 13, "SCANDINAVIA")
                               .large(10, 15, "FRANCE")
                               .large(11, 17, "ITALY")
                               .large(14, 19, "UK");
  expect(countries);
  core->edition_menu.selected_country = 9;  // from a snapshot: country 0
  draw(7);
  expect(Screen()
             .large(11, 2, "TRACK")
             .large(7, 8, "LAS VEGAS")
             .large(5, 12, "LOS ANGELES")
             .large(8, 16, "NEW YORK")
             .large(3, 20, "SAN FRANCISCO"));
  draw(16);
  expect(Screen()
             .large(12, 2, "CARS")
             .large(8, 8, "STALLION")
             .large(6, 12, "BLACKTHORN")
             .large(11, 16, "LANCE")
             .large(10, 20, "FERRET"));
}

TEST_F(MenuScreens, TextsStopAtTheFrameEdge) {
  open(0, 0);
  // Columns 20 to 28 take nine letters, so the text ends at I. Row 30 lies below the frame: the
  // limit on columns holds there too.
  menu_text_small(core.get(), 20, 30, "ABCDEFGHIJKL");
  EXPECT_EQ(cells(30), std::string(20, '?') + "ABCDEFGHI???");
  menu_text_small(core.get(), 0, 32, "A");  // no row 32
  menu_text_small(core.get(), 0, 29, nullptr);
  EXPECT_EQ(cells(29), std::string(32, '?'));
  // A large character may start in column 28 and fill 29, one past the limit for small text. The
  // cells before column 24 still hold ABCD from the small text above.
  menu_text_large(core.get(), 24, 30, "ABCD");  // 'C' would end in column 29... 'D' in 31
  EXPECT_EQ(cells(30), std::string(20, '?') + "ABCDa+b+c+??");
  menu_text_large(core.get(), 0, 31, "A");  // the bottom row 32 is not written
  EXPECT_EQ(tile(31, 0), 0x82);
  EXPECT_EQ(tile(31, 1), 0x83);
}

TEST_F(MenuScreens, NothingIsDrawnWithTheMenuClosed) {
  // open was not called, so menu_open is not set; a null core must be accepted as well.
  menu_draw(core.get());
  menu_draw(nullptr);
  EXPECT_EQ(cells(8), std::string(32, '?'));
  EXPECT_EQ(core->edition_menu.draw_count, 0u);
}

}  // namespace
