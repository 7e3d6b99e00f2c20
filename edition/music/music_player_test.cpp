// The music player over scripted engines: the playlists' shuffles, the race picks of each mode,
// the R button and the preview, the MUSIC PLAYER row, and the fallbacks of engines without data.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "edition/music_engines.h"
#include "edition/music_player.h"
#include "edition/xorshift.h"
#include "music_internal.h"
#include "testing/edition_fixture.h"

namespace {

// The engines as the music player sees them: whether each has its data, whether a preparation
// succeeds, and the calls in order ("vx2 3": vx2_prepare_track(3)).
struct Engines {
  int available[3] = {1, 1, 1};  // trace player, VX2, VX3
  // Indexed like available; a 0 makes that engine refuse the track, which the player must turn
  // into a core failure.
  int result[3] = {1, 1, 1};
  std::vector<std::string> calls;
} engines;

// The call is logged before the result is returned, so a refused preparation appears in the list
// too.
int scripted(int engine, const char* name, uint32_t track) {
  engines.calls.push_back(std::string(name) + " " + std::to_string(track));
  return engines.result[engine];
}

}  // namespace

// These definitions stand in for the real engines at link time, so the player under test runs
// unchanged while each call lands in the script above.
int trace_player_select(uint32_t track) { return scripted(0, "trace", track); }
int vx2_prepare_track(uint32_t track) { return scripted(1, "vx2", track); }
int vx3_prepare_track(uint32_t track) { return scripted(2, "vx3", track); }
int trace_player_available() { return engines.available[0]; }
int vx2_available() { return engines.available[1]; }
int vx3_available() { return engines.available[2]; }

namespace {

constexpr uint32_t kVxmu = 0x56584D55u;
constexpr uint16_t kR = 0x0010;
constexpr uint8_t kSettings = 12, kCareer = 1, kResults = 10, kStandings = 15, kMain = 0;

// Each test runs the player on a fresh fixture core and changes its menu and race state directly
// through m and r, without going through the menus.
struct MusicPlayerTest : ::testing::Test {
  EditionFixture core;
  EditionMenuState* m = nullptr;
  EditionRaceState* r = nullptr;
  void SetUp() override {
    ASSERT_TRUE(core.ok()) << core.message();
    // The script is a global shared by the tests, so availability, results and logged calls from
    // the test before must be cleared here.
    engines = Engines();
    m = &core->edition_menu;
    r = &core->edition_race;
    // A fixed seed makes the shuffles repeatable. It leaves all the lanes used up, so the first
    // draw from any of them shuffles.
    music_playlists_seed(core.get(), 0x1234);
  }
  // Swapping empties the log, so each check sees only the calls made since the previous one. A
  // check that skips this leaves its calls for the next.
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    out.swap(engines.calls);
    return out;
  }
  void open_menu(uint8_t kind, uint8_t cursor = 0) {
    m->menu_open = 1;
    m->menu_kind = kind;
    m->cursor = cursor;
  }
  // Reads the reason only while the core is marked failed, so a reason left from an earlier
  // failure does not count.
  std::string failure() const { return core->failed ? core->failure.reason : ""; }
};

using Calls = std::vector<std::string>;

TEST_F(MusicPlayerTest, ShufflesArePermutationsThatNeverRepeatTheLastSong) {
  for (uint32_t seed = 1; seed < 400; ++seed) {
    // The multiplier is odd, so no seed from 1 to 399 gives a zero state and the VXMU replacement
    // stays out of this test.
    m->lane_states[0] = seed * 2654435761u;
    const uint8_t last = static_cast<uint8_t>(seed % 11);
    m->last_tracks[0] = last;
    music_playlist_shuffle(core.get(), 0);
    std::set<uint8_t> songs(m->playlists[0], m->playlists[0] + 11);
    // Eleven distinct values with a maximum of 10 can only be the songs 0 to 10, so these two
    // checks together prove a permutation.
    ASSERT_EQ(songs.size(), 11u) << seed;
    ASSERT_EQ(*songs.rbegin(), 10) << seed;
    ASSERT_NE(m->playlists[0][0], last) << seed;
    ASSERT_EQ(m->lane_positions[0], 0) << seed;
    ASSERT_EQ(m->last_tracks[0], last) << "the shuffle keeps the last track";
  }
}

TEST_F(MusicPlayerTest, AFreshLaneTakesTenStepsAndAZeroStateStepsAsVxmu) {
  uint32_t expected = 0xCAFEF00D;
  // One step for each swap of the shuffle, i from 10 down to 1. The final state reveals how many
  // steps were taken, whatever order came out.
  for (int i = 0; i < 10; ++i) edition_xorshift32(&expected);
  m->lane_states[1] = 0xCAFEF00D;
  // 0xFF matches no song, so the eleventh step that moves a repeated first song cannot occur.
  m->last_tracks[1] = 0xFF;
  music_playlist_shuffle(core.get(), 1);
  EXPECT_EQ(m->lane_states[1], expected) << "no extra swap for a lane without a last track";

  // Lane 0 starts from zero and lane 2 from the replacement value itself. Equal orders and equal
  // final states show that zero is swapped for it before the first step.
  m->lane_states[0] = 0;
  m->lane_states[2] = kVxmu;
  m->last_tracks[0] = m->last_tracks[2] = 0xFF;
  music_playlist_shuffle(core.get(), 0);
  music_playlist_shuffle(core.get(), 2);
  EXPECT_EQ(std::memcmp(m->playlists[0], m->playlists[2], 11), 0);
  EXPECT_EQ(m->lane_states[0], m->lane_states[2]);
}

TEST_F(MusicPlayerTest, InitialisationAndSeedingNeverStoreAZeroState) {
  // SetUp has already seeded the lanes; without clearing the flag the call below would do nothing.
  m->playlists_initialised = 0;
  // Seeding adds no further salt, so lane 1 gets seed XOR 2 times the lane salt, which is 0 here,
  // and falls back to 1 + 1 = 2.
  music_playlists_seed(core.get(), 0x9E3779B9u * 2);  // lane 1's state would be 0
  EXPECT_EQ(m->lane_states[1], 2u);
  m->playlists_initialised = 0;
  // Initialisation also XORs in VXMU, so the counter must contain it for lane 0 to cancel to 0 and
  // fall back to 0 + 1 = 1.
  core->instructions = 0x9E3779B9u ^ kVxmu;  // lane 0's state would be 0
  music_playlists_init(core.get());
  EXPECT_EQ(m->lane_states[0], 1u);
  EXPECT_EQ(m->lane_positions[0], 11);
  EXPECT_EQ(m->last_tracks[2], 0xFF);
}

// The race picks of each mode: the song, what it leaves in A, the engine it prepares.
TEST_F(MusicPlayerTest, CompleteCyclesThroughEverySongFromTheSavedPosition) {
  // From 9 the picks are songs 9, 10, 0, 1, 2, 3 and 4. Song 9 is VX3 track 9 - 6 = 3, song 0
  // gives native value 5 - 0 = 5, and song 4 is VX2 track 4 - 3 = 1. A native value of 0 in the
  // table marks an imported song.
  m->cycle_position = 9;
  const struct {
    uint8_t native;
    Calls calls;
  } rows[] = {{0, {"vx3 3"}}, {0, {"vx3 4"}}, {5, {}}, {4, {}}, {3, {}}, {2, {}}, {0, {"vx2 1"}}};
  for (const auto& row : rows) {
    // A marker value set before each pick, so that a pick which leaves A alone can be told from
    // one that writes it.
    core->a = 0xBEEF;
    ASSERT_EQ(music_career_pick(core.get()), 1);
    EXPECT_EQ(m->native_race_song, row.native);
    EXPECT_EQ(calls(), row.calls);
    EXPECT_EQ(m->race_music, 1);
    if (row.native) {
      EXPECT_EQ(core->a, row.native - 1);
      EXPECT_EQ(m->game_music_source, 0);
    } else {
      EXPECT_EQ(core->a, 0xBEEF) << "imported music keeps A";
      // The third character of the logged name is the engine's digit: '2' in "vx2 1" means source
      // 1, '3' means source 2.
      EXPECT_EQ(m->game_music_source, row.calls[0][2] == '2' ? 1 : 2);
    }
  }
  // Seven picks from 9 wrap past song 10: (9 + 7) % 11 = 5.
  EXPECT_EQ(m->cycle_position, 5);
}

TEST_F(MusicPlayerTest, ClassicFollowsTheTracksPlaceAndTouchesNoLane) {
  m->career_music_mode = 2;
  const std::vector<uint8_t> before(m->playlists[0], m->playlists[0] + 3 * 11 + 3 + 3);
  for (uint8_t track = 0; track < 32; ++track) {
    // The race byte that CLASSIC reads. Only its low two bits count: track 6 gives 6 & 3 = 2, so
    // native value 3.
    core.set_wram8(0x1F06, track);
    ASSERT_EQ(music_career_pick(core.get()), 1);
    EXPECT_EQ(m->native_race_song, 5 - (track & 3));
  }
  EXPECT_EQ(std::vector<uint8_t>(m->playlists[0], m->playlists[0] + 3 * 11 + 3 + 3), before);
  EXPECT_TRUE(calls().empty());
}

TEST_F(MusicPlayerTest, RandomTimeTrialAndRallyTakeTheirLanes) {
  m->career_music_mode = 1;
  std::set<uint8_t> seen;
  // The lane begins used up, so the first pick shuffles and the next ten finish that same pass. A
  // twelfth pick would shuffle again.
  for (int i = 0; i < 11; ++i) {
    ASSERT_EQ(music_career_pick(core.get()), 1);
    seen.insert(m->last_tracks[0]);
  }
  EXPECT_EQ(seen.size(), 11u) << "one pass of the lane plays every song once";

  // Time trial is tested before rally and the career mode, so the RANDOM mode still set above has
  // no effect here.
  m->tt_active = 1;
  ASSERT_EQ(music_career_pick(core.get()), 1);
  EXPECT_EQ(m->lane_positions[2], 1);
  EXPECT_EQ(m->last_tracks[2], m->playlists[2][0]);

  m->tt_active = 0;
  m->rally_active = 1;
  music_rally_shuffle(core.get());
  // The rally takes the entry at the race index rather than at the lane's position: race 5 plays
  // entry 5 and leaves the position at 6.
  m->rally_race_index = 5;
  ASSERT_EQ(music_career_pick(core.get()), 1);
  EXPECT_EQ(m->last_tracks[1], m->playlists[1][5]);
  EXPECT_EQ(m->lane_positions[1], 6);
  m->rally_race_index = 9;  // 8 or more reads as 0
  ASSERT_EQ(music_career_pick(core.get()), 1);
  EXPECT_EQ(m->last_tracks[1], m->playlists[1][0]);
  EXPECT_EQ(m->lane_positions[1], 1);
}

TEST_F(MusicPlayerTest, ARefusingEngineStopsTheCoreAndKeepsTheSource) {
  // Song 4 is the first that needs VX2, the engine set to refuse below.
  m->cycle_position = 4;
  m->game_music_source = 2;
  engines.result[1] = 0;
  EXPECT_EQ(music_career_pick(core.get()), 0);
  EXPECT_EQ(failure(), "Imported music transaction failed.");
  EXPECT_STREQ(core->failure.location, "STATIC-MUSIC");
  // The source is assigned only after a successful preparation, so the earlier one survives the
  // refusal.
  EXPECT_EQ(m->game_music_source, 2);
}

TEST_F(MusicPlayerTest, ASnapshotsOutOfRangeBytesPlayAsTheFirstOfTheirTable) {
  m->career_music_mode = 1;
  // Position 0 keeps the pick from shuffling, which would overwrite the bad byte planted next.
  m->lane_positions[0] = 0;
  m->playlists[0][0] = 200;
  ASSERT_EQ(music_career_pick(core.get()), 1);
  EXPECT_EQ(m->native_race_song, 5) << "race song 0";

  r->music_player_row = 47;  // row 7
  EXPECT_STREQ(music_track_label(core.get()), "VX2 TITLE");
  ASSERT_EQ(music_player_select(core.get()), 1);
  // 47 % 20 is row 7, and VX2's rows start at 7, so the engine is asked for track 0.
  EXPECT_EQ(calls(), Calls{"vx2 0"});

  m->menu_music_source = 9;  // reads as the game's own: R goes on to VX2
  open_menu(kSettings, 3);
  // Already playing, so the filter does not select the row on entry and only the R press can move
  // it.
  r->music_player_state = 1;
  music_pad_filter(core.get(), kR);
  EXPECT_EQ(m->menu_music_source, 1);
  EXPECT_EQ(r->music_player_row, 7);
}

// Without data sets the player never fails: the game's own songs, sources and silence instead.
TEST_F(MusicPlayerTest, EnginesWithoutDataFallBackToTheGamesOwn) {
  engines.available[0] = engines.available[1] = engines.available[2] = 0;
  m->cycle_position = 6;
  ASSERT_EQ(music_career_pick(core.get()), 1);
  EXPECT_EQ(m->native_race_song, 3) << "race song 6 AND 3 = 2";
  EXPECT_EQ(m->cycle_position, 7);
  ASSERT_EQ(music_career_pick(core.get()), 1);
  EXPECT_EQ(m->native_race_song, 2) << "race song 7 AND 3 = 3";

  m->game_music_source = 1;
  // An unavailable engine is a success with source 0, not a failure, and the source set above is
  // replaced.
  ASSERT_EQ(music_select_source(core.get(), 2, 0), 1);
  EXPECT_EQ(m->game_music_source, 0);

  open_menu(kMain);
  m->race_music = 0;
  EXPECT_EQ(music_pad_filter(core.get(), kR), 0);
  EXPECT_EQ(m->menu_music_source, 0) << "R finds no other source";

  open_menu(kSettings, 3);
  music_pad_filter(core.get(), 0);
  EXPECT_EQ(r->music_player_state, 2) << "a silent preview";
  m->redraw = 0;
  // The silent row was left as stopped, not off. The filter selects a row only from off, so a
  // second frame does not select it or ask for a redraw again.
  music_pad_filter(core.get(), 0);
  EXPECT_EQ(m->redraw, 0) << "selected once, not every frame";
  EXPECT_TRUE(calls().empty());
  EXPECT_FALSE(core->failed);

  engines.available[2] = 1;  // R skips VX2 only
  m->menu_music_source = 0;
  // A frame without R, so that the next one counts as a new press.
  music_pad_filter(core.get(), 0);
  music_pad_filter(core.get(), kR);
  EXPECT_EQ(m->menu_music_source, 2);
}

TEST_F(MusicPlayerTest, RCyclesTheMenuMusicOncePerPress) {
  open_menu(kMain);
  const Calls expected[] = {{"vx2 0"}, {}, {}, {"vx3 0"}, {}};
  // Press, hold, release, press together with another button, release. Only the two changes from
  // up to down prepare a track.
  const uint16_t pads[] = {kR, kR, 0, kR | 0x0080, 0};
  for (size_t i = 0; i < 5; ++i) {
    // R is removed on held frames as well as on the press, while the other button's bit reaches
    // the game.
    EXPECT_EQ(music_pad_filter(core.get(), pads[i]), pads[i] & ~kR) << i;
    EXPECT_EQ(calls(), expected[i]) << i;
  }
  EXPECT_EQ(m->menu_music_source, 2);
  EXPECT_EQ(m->game_music_source, 2);
  // The third press goes from source 2 to (2 + 1) % 3 = 0, the game's own music, which needs no
  // engine.
  music_pad_filter(core.get(), kR);
  EXPECT_EQ(m->menu_music_source, 0);
  EXPECT_EQ(m->game_music_source, 0);
}

TEST_F(MusicPlayerTest, WhereRGoesBesidesTheMenuMusic) {
  // During a race and in the career and standings menus the game sees R and the source stays. On
  // the title screen R is consumed and moves the source on; on the results screen it is consumed
  // without effect.
  const struct {
    const char* name;
    bool open, race_music;
    uint8_t kind;
    uint16_t seen;  // what the game sees of an R press
    uint8_t source; // the menu music source afterwards
  } rows[] = {
      {"race", false, true, 0, kR, 0},        {"title", false, false, 0, 0, 1},
      {"career", true, false, kCareer, kR, 0}, {"results", true, true, kResults, 0, 0},
      {"standings", true, false, kStandings, kR, 0},
  };
  for (const auto& row : rows) {
    m->menu_music_source = 0;
    // Each row has to see a new press; R still held from the row before would not move the source.
    m->previous_r = 0;
    m->menu_open = row.open;
    m->menu_kind = row.kind;
    m->race_music = row.race_music;
    EXPECT_EQ(music_pad_filter(core.get(), kR), row.seen) << row.name;
    EXPECT_EQ(m->menu_music_source, row.source) << row.name;
  }
}

TEST_F(MusicPlayerTest, ThePreviewPlaysOnItsRowAndStopsWhenItIsLeft) {
  open_menu(kSettings, 3);
  r->music_player_row = 4;
  music_pad_filter(core.get(), 0);
  EXPECT_EQ(calls(), Calls{"trace 4"});
  EXPECT_EQ(r->music_player_state, 1);
  EXPECT_EQ(m->redraw, 1);
  music_pad_filter(core.get(), 0);
  EXPECT_TRUE(calls().empty()) << "a playing preview stays";

  music_pad_filter(core.get(), kR);  // R moves the preview to the new source's first row
  // The first call switches the menu music to VX2, the second plays row 7 for the preview; both
  // ask for track 0.
  EXPECT_EQ(calls(), (Calls{"vx2 0", "vx2 0"}));
  EXPECT_EQ(r->music_player_row, 7);

  // Off the MUSIC PLAYER row, the next frame turns the preview off and prepares the chosen menu
  // source again.
  m->cursor = 2;
  m->menu_music_source = 2;
  music_pad_filter(core.get(), 0);
  EXPECT_EQ(r->music_player_state, 0);
  EXPECT_EQ(calls(), Calls{"vx3 0"}) << "the menu music comes back";
}

TEST_F(MusicPlayerTest, TheRowWrapsAndConfirmStopsAndRestarts) {
  r->music_player_row = 19;
  music_player_step(core.get(), +1);
  EXPECT_EQ(r->music_player_row, 0);
  // The row count is added before the remainder, so stepping back from row 0 gives (0 - 1 + 20) %
  // 20 = 19, not a negative row.
  music_player_step(core.get(), -1);
  EXPECT_EQ(r->music_player_row, 19);
  EXPECT_STREQ(music_track_label(core.get()), "VX3 ENDING THEME");
  // Row 19 is VX3's seventh row, so its track is 19 - 13 = 6.
  EXPECT_EQ(calls(), (Calls{"trace 0", "vx3 6"}));
  music_player_step(core.get(), 0);
  EXPECT_EQ(r->music_player_state, 2);
  music_player_step(core.get(), 0);
  EXPECT_EQ(r->music_player_state, 1);
  // Only the restart reaches the engine; the stop just changes the player's state.
  EXPECT_EQ(calls(), Calls{"vx3 6"});

  engines.result[2] = 0;
  // The row is playing, so this call stops it without asking the engine; the refusal comes with
  // the restart on the next call.
  music_player_step(core.get(), 0);
  music_player_step(core.get(), 0);
  EXPECT_EQ(failure(), "Music Player selection failed.");
}

TEST_F(MusicPlayerTest, TheMenuSongBringsBackTheMenuMusicAfterARace) {
  m->menu_music_source = 1;
  music_on_menu_song(core.get());
  EXPECT_TRUE(calls().empty()) << "no race music: nothing to bring back";
  m->race_music = 1;
  m->game_music_source = 2;
  music_on_menu_song(core.get());
  // The menu source is prepared from its track 0, replacing the race's source 2.
  EXPECT_EQ(calls(), Calls{"vx2 0"});
  EXPECT_EQ(m->race_music, 0);
  EXPECT_EQ(m->game_music_source, 1);

  m->reopen_pending = 1;
  m->pending_kind = kResults;
  m->game_music_source = 1;
  music_on_menu_song(core.get());
  EXPECT_EQ(m->game_music_source, 0) << "the game's own results music";
  // The flag stays set through the results, so the next menu song that is not for a pending
  // results screen still brings back the menu music.
  EXPECT_EQ(m->race_music, 1);
}

// A core that does not hold the audio (the rival runner's copy of the machine) prepares no
// engine's track: every selection fails it instead.
TEST_F(MusicPlayerTest, ACoreWithoutTheAudioPreparesNoTrack) {
  core->audio_acquired = 0;
  // Row 8 belongs to VX2, which has its data here, so the missing audio alone causes the failure.
  r->music_player_row = 8;
  music_player_step(core.get(), 0);
  EXPECT_EQ(failure(), "Music Player selection failed.");
  // Cleared so that the next message can only come from the next failure.
  core->failed = 0;
  EXPECT_EQ(music_select_source(core.get(), 2, 0), 0);
  EXPECT_EQ(failure(), "Imported music transaction failed.");
  core->failed = 0;
  m->career_music_mode = 2;  // CLASSIC: a song of the game's own needs no engine
  EXPECT_EQ(music_career_pick(core.get()), 1);
  // Nothing was logged although both engines would have accepted: the audio check comes before the
  // engine call.
  EXPECT_TRUE(calls().empty());
  core->audio_acquired = 1;
}

}  // namespace
