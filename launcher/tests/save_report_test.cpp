// What the player is told about saving: a settings.ini write that failed, the install box of
// damaged or unreadable player files, and the box and log of a last save that lost something.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/save_report.h"

namespace {

// Returns the text up to its terminator, for a change described by what. As the cases below show,
// the fault's three values are a flag that the start could not read settings.ini, the file's size
// if that was the reason, and the size a refused write would have had.
std::u16string unsaved(const char16_t* what, SettingsWriteFault fault) {
  char16_t out[512];
  settings_unsaved_text(out, 512, what, &fault);
  return out;
}

// An empty fault means the write itself failed, which gives the plain sentence. A fault from the
// start takes the other form, where the run's change and the start's warning stand as separate
// sentences. Sizes are written with a comma between groups of three digits.
TEST(SaveReport, AFailedSettingsWriteSaysWhatHoldsForThisRunOnly) {
  EXPECT_EQ(unsaved(u"Auto-Run enabled", {}), u"Auto-Run enabled for this run only; settings.ini could not be written.");
  // A write past what a start reads names the size it would have had.
  EXPECT_EQ(unsaved(u"Auto-Run enabled", {0, 0, 1188946}),
            u"Auto-Run enabled for this run only; settings.ini would be 1,188,946 bytes, more than the 1,048,576 that a "
            u"start reads, so it was not written.");
  // The start-up's warning stays readable in the text that follows it, with the file's size when
  // that was why.
  EXPECT_EQ(unsaved(u"Audio settings applied", {1, 0, 0}),
            u"Audio settings applied for this run only. settings.ini could not be read; settings will not be saved "
            u"this time.");
  // One byte past the limit of 1,048,576 is already too large.
  EXPECT_EQ(unsaved(u"Audio settings applied", {1, 1048577, 0}),
            u"Audio settings applied for this run only. settings.ini is 1,048,577 bytes, more than the 1,048,576 that "
            u"a start reads; settings will not be saved this time.");
  char16_t out[256];
  // Size 0 stands for a file that could not be read for some reason other than its size, and
  // selects the fixed text.
  settings_unreadable_text(out, 256, 0);
  EXPECT_EQ(std::u16string(out), kSettingsUnreadableText);
  // This size does not fit in 32 bits, so it shows that the number is carried and grouped at 64
  // bits.
  settings_unreadable_text(out, 256, 23456789012ull);
  EXPECT_EQ(std::u16string(out), u"settings.ini is 23,456,789,012 bytes, more than the 1,048,576 that a start reads; "
                                 u"settings will not be saved this time.");
}

// The rest of the record is zeroed first. The backup path is copied with its terminator and has to
// fit the field.
PlayerFileStatus status(uint32_t load, const char* backup = "") {
  PlayerFileStatus s = {};
  s.load = load;
  std::strcpy(s.backup, backup);
  return s;
}

// A file that was read adds nothing. Of the three other states, only damaged with a copy made lets
// the game's next save replace the file; unreadable, or damaged without a copy, leaves it alone
// and the game's changes to it are lost. With two files to report, the player settings come first
// and a blank line parts them.
TEST(SaveReport, TheInstallBoxNamesEachUnreadFileAndWhereItsCopyIs) {
  const PlayerFileStatus read = status(kPlayerFileRead);
  struct Case {
    const char* what;
    PlayerFileStatus player, music;
    std::u16string text;
  } cases[] = {
      {"both read", read, read, u""},
      {"player settings damaged", status(kPlayerFileDamaged, "C:\\V\\Data\\player-settings.dat.damaged-7-9.bak"), read,
       u"Data\\player-settings.dat was damaged. A copy of it is kept as "
       u"C:\\V\\Data\\player-settings.dat.damaged-7-9.bak; the profiles that could be read from it are in use, and "
       u"the game's next save replaces the damaged file."},
      {"music state damaged, player settings unreadable", status(kPlayerFileKept),
       status(kPlayerFileDamaged, "C:\\V\\Data\\music-state.dat.damaged-7-9.bak"),
       u"Data\\player-settings.dat could not be read. It is left as it is, and this game's changes to it will not be "
       u"saved.\r\n\r\nData\\music-state.dat was damaged. A copy of it is kept as "
       u"C:\\V\\Data\\music-state.dat.damaged-7-9.bak; the music playlists start afresh, and the game's next save "
       u"replaces the damaged file."},
      {"damaged and not copied", read, status(kPlayerFileDamagedKept),
       u"Data\\music-state.dat is damaged and could not be copied aside. It is left as it is, and this game's "
       u"changes to it will not be saved."},
  };
  for (const Case& c : cases) {
    char16_t out[4096];
    // The result is 1 when there is something to show. With both files read it is 0, and the
    // buffer must still hold an empty, terminated string.
    EXPECT_EQ(install_report_text(out, 4096, &c.player, &c.music), c.text.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(std::u16string(out), c.text) << c.what;
  }
}

TEST(SaveReport, TheLastSaveBoxAndLogSayEachFileThatLostSomething) {
  // Indexed by the save outcome's numeric value, so the order here has to follow that enumeration.
  const char* const kOutcome[] = {"unchanged", "written", "failed", "kept", "refused"};
  // Opens the box when a Data file lost something. When settings.ini is the only loss, a shorter
  // sentence takes its place, as in the last row, where a time trial outcome of kept adds no line
  // of its own.
  const std::u16string lost_game =
      u"The game's last save could not be written. The last committed Data files have been preserved; check the file "
      u"and folder permissions.\r\n";
  struct Case {
    const char* what;
    LastSaveReport report;
    int lost;
    std::u16string text;
    // The middle of the log for a game being replaced; the heading, the time trial line and the
    // ending are the same for each row and are added in the loop.
    std::string replace_log;
  } cases[] = {
      {"nothing lost", {kPlayerSaveWritten, 0, kPlayerSaveWritten, kPlayerSaveUnchanged, "", "", 0}, 0, u"", ""},
      {"the player settings' write failed", {kPlayerSaveWritten, 0, kPlayerSaveFailed, kPlayerSaveWritten, "", "", 0}, 1,
       lost_game + u"\r\nData\\player-settings.dat: could not be written; the file keeps what was saved before.",
       "player_settings=failed\r\nplayer_settings_reason=\r\nmusic_state=written\r\n"},
      {"a refused record and a kept file", {kPlayerSaveUnchanged, 0, kPlayerSaveRefused, kPlayerSaveKept, "set-up 0 has car 4, not 0 to 3", "", 0},
       1,
       lost_game +
           u"\r\nData\\player-settings.dat: not written, since the next start would refuse the record (set-up 0 has car "
           u"4, not 0 to 3); the file keeps what was saved before.\r\nData\\music-state.dat: not written, since it "
           u"could not be used when the game started; the changes of this game are lost.",
       "player_settings=refused\r\nplayer_settings_reason=set-up 0 has car 4, not 0 to 3\r\nmusic_state=kept\r\n"},
      {"time trials and settings", {kPlayerSaveFailed, 1, kPlayerSaveUnchanged, kPlayerSaveUnchanged, "", "", 0}, 1,
       lost_game + u"\r\nData\\time-trial.dat: could not be written; the file keeps the times saved before.\r\n"
                   u"settings.ini: could not be written; the settings changed in this run are lost.",
       "player_settings=unchanged\r\nplayer_settings_reason=\r\nmusic_state=unchanged\r\n"},
      {"settings alone", {kPlayerSaveKept, 1, kPlayerSaveWritten, kPlayerSaveWritten, "", "", 0}, 1,
       u"The settings of this run could not be saved.\r\n\r\nsettings.ini: could not be written; the settings changed "
       u"in this run are lost.",
       "player_settings=written\r\nplayer_settings_reason=\r\nmusic_state=written\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(last_save_lost(&c.report), c.lost) << c.what;
    // With nothing lost there is no box or log to compare.
    if (!c.lost) continue;
    char16_t out[kLastSaveTextSize];
    last_save_failed_text(out, kLastSaveTextSize, &c.report, u"C:\\V\\Logs\\x.txt");
    EXPECT_EQ(std::u16string(out), c.text + u"\r\n\r\nLog: C:\\V\\Logs\\x.txt") << c.what;
    // Without a log path the closing Log line goes, together with the blank line before it.
    last_save_failed_text(out, kLastSaveTextSize, &c.report, nullptr);
    EXPECT_EQ(std::u16string(out), c.text) << c.what;

    char log[kLastSaveLogSize];
    // The moment passed as when decides which lines appear. A replace logs the time trial but no
    // settings line, even in the rows where the settings failed; an exit logs both, and a save
    // during play leaves out the time trial.
    ASSERT_EQ(save_failure_log_text(log, sizeof log, "replace", &c.report, "C:\\V\\Data"), 1) << c.what;
    EXPECT_EQ(std::string(log), std::string("Vantorix Last Save Failure Log\r\nwhen=replace\r\ntime_trial=") +
                                    kOutcome[c.report.time_trial_save] + "\r\n" + c.replace_log +
                                    "music_state_reason=\r\ndata=C:\\V\\Data\r\n")
        << c.what;
  }
  const LastSaveReport refused = {kPlayerSaveWritten, 1, kPlayerSaveRefused, kPlayerSaveUnchanged, "why", "", 0};
  char log[kLastSaveLogSize];
  ASSERT_EQ(save_failure_log_text(log, sizeof log, "exit", &refused, "D"), 1);
  // Searching for one joined string checks the order of the lines as well as their values.
  EXPECT_NE(std::string(log).find("when=exit\r\ntime_trial=written\r\nsettings=failed\r\nplayer_settings=refused\r\n"
                                  "player_settings_reason=why\r\n"),
            std::string::npos);
  ASSERT_EQ(save_failure_log_text(log, sizeof log, "play", &refused, "D"), 1);
  EXPECT_EQ(std::string(log).find("time_trial"), std::string::npos) << "no time trial or settings while playing";
  EXPECT_EQ(save_failure_log_text(log, 40, "exit", &refused, "D"), 0) << "a text that does not fit";

  // An exit without a game: settings.ini alone was attempted.
  LastSaveReport no_game = {};
  // The zeroed outcomes would read as unchanged. The no_game flag turns them into "not attempted",
  // so the log does not suggest that Data files were looked at.
  no_game.settings_failed = 1;
  no_game.no_game = 1;
  ASSERT_EQ(save_failure_log_text(log, sizeof log, "exit", &no_game, "D"), 1);
  EXPECT_EQ(std::string(log),
            "Vantorix Last Save Failure Log\r\nwhen=exit\r\ntime_trial=not attempted\r\nsettings=failed\r\n"
            "player_settings=not attempted\r\nplayer_settings_reason=\r\nmusic_state=not attempted\r\n"
            "music_state_reason=\r\ndata=D\r\n");
  char16_t box[kLastSaveTextSize];
  last_save_failed_text(box, kLastSaveTextSize, &no_game, nullptr);
  EXPECT_EQ(std::u16string(box), u"The settings of this run could not be saved.\r\n\r\nsettings.ini: could not be written; "
                                 u"the settings changed in this run are lost.");
  // With a size set, the box gives the size as the reason in place of the general write failure;
  // settings_failed is still 1 from above.
  no_game.settings_too_large = 1100000;
  last_save_failed_text(box, kLastSaveTextSize, &no_game, nullptr);
  EXPECT_EQ(std::u16string(box), u"The settings of this run could not be saved.\r\n\r\nsettings.ini: not written, since it "
                                 u"would be 1,100,000 bytes, more than the 1,048,576 that a start reads; the settings "
                                 u"changed in this run are lost.");
}

}  // namespace
