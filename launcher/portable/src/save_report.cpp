/*
 * Turns the outcomes of loading and saving into message texts for the player, and into one plain
 * log text. It works from report structures filled in beforehand and touches no files itself. The
 * public functions start the caller's buffer, by copying a first text or by emptying it, and the
 * helpers then append to it, so a helper needs a buffer that is already terminated. Where a text
 * may turn out empty, the function returns whether there is anything to show.
 */
#include "launcher/save_report.h"

#include <cstdio>
#include <string_view>

#include "launcher/text16.h"
#include "platform/utf.h"

namespace {

const char16_t kLastSaveFailed[] =
    u"The game's last save could not be written. The last committed Data files have been preserved; check the file "
    u"and folder permissions.";
const char16_t kSettingsLost[] = u"The settings of this run could not be saved.";

// Appends UTF-8 text (nothing when it is not valid UTF-8 that fits).
void append_utf8(char16_t* out, size_t capacity, const char* text) {
  // The text is converted into a buffer of its own first, so a conversion that fails leaves the
  // message as it was.
  char16_t wide[kPlayerFilePathSize];
  if (text && utf8_to_utf16(text, wide, kPlayerFilePathSize, nullptr)) text16_append(out, capacity, wide);
}

// One paragraph of the install box about a file, or nothing when it was read.
void install_line(char16_t* out, size_t capacity, const char16_t* name, const PlayerFileStatus* s,
                  const char16_t* readable) {
  // A missing status counts as nothing to report, the same as a file that was read.
  if (!s || s->load == kPlayerFileRead) return;
  // The break goes in when an earlier paragraph exists, so the first one does not start with blank
  // lines.
  if (out[0]) text16_append(out, capacity, u"\r\n\r\n");
  text16_append(out, capacity, name);
  // With a copy kept, the next save may replace the file, and the text names that copy. The other
  // states below leave the file alone and say that changes will not be saved.
  if (s->load == kPlayerFileDamaged) {
    text16_append(out, capacity, u" was damaged. A copy of it is kept as ");
    append_utf8(out, capacity, s->backup);
    text16_append(out, capacity, u"; ");
    text16_append(out, capacity, readable);
    text16_append(out, capacity, u", and the game's next save replaces the damaged file.");
    return;
  }
  text16_append(out, capacity, s->load == kPlayerFileDamagedKept ? u" is damaged and could not be copied aside."
                                                                  : u" could not be read.");
  text16_append(out, capacity, u" It is left as it is, and this game's changes to it will not be saved.");
}

// One line of the last-save box about a player file, or nothing when nothing was lost.
void save_line(char16_t* out, size_t capacity, const char16_t* name, uint32_t save, const char* reason) {
  // This test decides what counts as a loss. The switch below just picks the wording, so a state
  // added there must also be one for which the test returns false.
  if (player_save_kept_everything(save)) return;
  text16_append(out, capacity, u"\r\n");
  text16_append(out, capacity, name);
  switch (save) {
    case kPlayerSaveKept:
      text16_append(out, capacity, u": not written, since it could not be used when the game started; the changes "
                                   u"of this game are lost.");
      return;
    case kPlayerSaveRefused:
      text16_append(out, capacity, u": not written, since the next start would refuse the record (");
      append_utf8(out, capacity, reason);
      text16_append(out, capacity, u"); the file keeps what was saved before.");
      return;
    // Any other loss, such as kPlayerSaveFailed, reads as a failed write.
    default:
      text16_append(out, capacity, u": could not be written; the file keeps what was saved before.");
  }
}

// What the last save did with one of the game's files.
const char* outcome(const LastSaveReport* r, uint32_t save) {
  // Without a game there was no save to speak of, so the stored save state is not looked at.
  if (r->no_game) return "not attempted";
  switch (save) {
    case kPlayerSaveWritten: return "written";
    case kPlayerSaveFailed: return "failed";
    case kPlayerSaveKept: return "kept";
    case kPlayerSaveRefused: return "refused";
    default: return "unchanged";
  }
}

void append_number(char16_t* out, size_t capacity, uint32_t n) {
  char16_t number[kText16NumberSize];
  // The number is formatted as a signed value, so it must stay within 2,147,483,647.
  text16_format_int(number, kText16NumberSize, static_cast<int32_t>(n));
  text16_append(out, capacity, number);
}

// "line 3 (Name)", "lines 3 (Name), 7 and 9", "lines 3, 7, 9, 12 and 5 more".
void append_lines(char16_t* out, size_t capacity, const IniDecodeReport& d) {
  // The report keeps details for at most kIniBadLinesKept lines while bad_lines counts them all,
  // so the loop must not run up to bad_lines.
  const uint32_t listed = d.bad_lines < kIniBadLinesKept ? d.bad_lines : kIniBadLinesKept;
  text16_append(out, capacity, d.bad_lines == 1 ? u"line " : u"lines ");
  for (uint32_t i = 0; i < listed; ++i) {
    // The word "and" goes before the last line listed if no others follow. When some were left
    // out, a comma stands there and "and ... more" closes the list instead.
    if (i > 0) text16_append(out, capacity, i + 1 == listed && listed == d.bad_lines ? u" and " : u", ");
    append_number(out, capacity, d.bad[i].line);
    if (d.bad[i].name[0]) {
      text16_append(out, capacity, u" (");
      text16_append(out, capacity, d.bad[i].name);
      text16_append(out, capacity, u")");
    }
  }
  // With 9 bad lines and 4 of them listed, 9 - 4 gives "and 5 more".
  if (d.bad_lines > listed) {
    text16_append(out, capacity, u" and ");
    append_number(out, capacity, d.bad_lines - listed);
    text16_append(out, capacity, u" more");
  }
}

// Takes 64 bits, unlike append_number, since file sizes are passed through it.
void append_count(char16_t* out, size_t capacity, uint64_t n) {
  char16_t number[kText16NumberSize];
  text16_format_count(number, kText16NumberSize, n);
  text16_append(out, capacity, number);
}

// "<size> bytes, more than the 1,048,576 that a start reads".
void append_past_limit(char16_t* out, size_t capacity, uint64_t size) {
  append_count(out, capacity, size);
  text16_append(out, capacity, u" bytes, more than the ");
  append_count(out, capacity, kSettingsFileMaxBytes);
  text16_append(out, capacity, u" that a start reads");
}

void new_paragraph(char16_t* out, size_t capacity) {
  if (out[0]) text16_append(out, capacity, u"\r\n\r\n");
}

// What a damaged settings.ini lost, or nothing when it was whole.
void damaged_paragraph(char16_t* out, size_t capacity, const SettingsStartupReport* r) {
  // Leaves the text untouched for a whole file, so the caller can tell from an empty buffer that
  // there is nothing to show.
  if (r->damage == kSettingsIntact) return;
  new_paragraph(out, capacity);
  // Here no line could be used, so the text speaks of all settings and returns before the part
  // about single lines.
  if (r->damage == kSettingsNotText) {
    text16_append(out, capacity, u"settings.ini could not be read as text");
    // Whether a copy was made decides more than the wording: without one, the damaged file is the
    // sole record, so it is left alone and saving is off for this run.
    if (r->kept_aside) {
      text16_append(out, capacity, u". A copy of it is kept as ");
      text16_append(out, capacity, r->backup);
      text16_append(out, capacity, u"; the settings start from their defaults.");
    } else {
      text16_append(out, capacity, u" and could not be copied aside. It is left as it is; the settings start from "
                                   u"their defaults and will not be saved this time.");
    }
    return;
  }
  // Chooses between "its setting" and "their settings"; append_lines makes the same choice for
  // "line" and "lines".
  const bool one = r->decode.bad_lines == 1;
  text16_append(out, capacity, u"settings.ini was damaged: ");
  append_lines(out, capacity, r->decode);
  text16_append(out, capacity, one ? u" could not be read and is left out, and its setting is back at its default."
                                   : u" could not be read and are left out, and their settings are back at their "
                                     u"defaults.");
  if (r->kept_aside) {
    text16_append(out, capacity, u" The other settings are in use. A copy of the file as it was is kept as ");
    text16_append(out, capacity, r->backup);
    text16_append(out, capacity, u".");
  } else {
    text16_append(out, capacity, u" The other settings are in use, but the file could not be copied aside: it is "
                                 u"left as it is, and settings will not be saved this time.");
  }
  // The size is zero unless the rewrite was refused, so this sentence is added after either of the
  // two above.
  if (r->rewrite_too_large) {
    text16_append(out, capacity, u" settings.ini would be ");
    append_past_limit(out, capacity, r->rewrite_too_large);
    text16_append(out, capacity, u", so it was not written anew; settings will not be saved this time.");
  }
}

// What a legacy file could not carry over, or nothing when it carried over whole (or was not
// there).
void legacy_paragraph(char16_t* out, size_t capacity, const char16_t* name, const SettingsLegacyReport& l) {
  // A file that was found but not read still gets its paragraph; one that was read needs at least
  // one bad line.
  if (!l.found || (l.read && !l.decode.bad_lines)) return;
  new_paragraph(out, capacity);
  text16_append(out, capacity, name);
  if (!l.read) {
    text16_append(out, capacity, u", the older program's settings, could not be read: its settings are at their "
                                 u"defaults, and it is left as it is.");
    return;
  }
  text16_append(out, capacity, u", the older program's settings, was carried over into settings.ini but for ");
  append_lines(out, capacity, l.decode);
  text16_append(out, capacity, u", which could not be read");
  // The code page is named for this encoding alone; otherwise the sentence goes straight on to the
  // colon.
  if (l.decode.encoding == kIniUtf8) {
    text16_append(out, capacity, u" in the system's code page, ");
    append_number(out, capacity, l.decode.code_page);
  }
  text16_append(out, capacity, l.decode.bad_lines == 1 ? u": its setting is at its default."
                                                       : u": their settings are at their defaults.");
  if (l.kept_aside) {
    text16_append(out, capacity, u" A copy of the file is kept as ");
    text16_append(out, capacity, l.backup);
    text16_append(out, capacity, u".");
  } else {
    text16_append(out, capacity, u" The file is left as it is.");
  }
}

}  // namespace

// A size of 0 means the file was unreadable for some reason other than its length, and the general
// text is used. Otherwise the text gives the size and the limit.
void settings_unreadable_text(char16_t* out, size_t capacity, uint64_t size_at_start) {
  if (!out || capacity == 0) return;
  if (!size_at_start) {
    text16_copy(out, capacity, kSettingsUnreadableText);
    return;
  }
  text16_copy(out, capacity, u"settings.ini is ");
  append_past_limit(out, capacity, size_at_start);
  text16_append(out, capacity, u"; settings will not be saved this time.");
}

void settings_too_large_text(char16_t* out, size_t capacity, uint64_t size) {
  if (!out || capacity == 0) return;
  text16_copy(out, capacity, u"settings.ini would be ");
  append_past_limit(out, capacity, size);
  text16_append(out, capacity, u", so it was not written.");
}

int settings_startup_text(char16_t* out, size_t capacity, const SettingsStartupReport* r) {
  if (!out || capacity == 0) return 0;
  // Must come before the paragraphs, because new_paragraph and the return value both test the
  // first unit.
  out[0] = 0;
  if (!r) return 0;
  damaged_paragraph(out, capacity, r);
  // The legacy reports are looked at just when this start carried the old files over.
  if (r->migrated) {
    legacy_paragraph(out, capacity, u"Launcher-Frontend.ini", r->legacy[kLegacyFrontend]);
    legacy_paragraph(out, capacity, u"Launcher-Audio.ini", r->legacy[kLegacyAudio]);
  }
  return out[0] != 0;
}

void settings_unsaved_text(char16_t* out, size_t capacity, const char16_t* what, const SettingsWriteFault* fault) {
  if (!out || capacity == 0) return;
  text16_copy(out, capacity, what);
  // A file that was unreadable at the start is tested first, so its text wins even if a refused
  // size is set too.
  if (fault && fault->unreadable_at_start) {
    // A buffer of its own is needed because settings_unreadable_text starts its text anew and
    // would wipe out what is already in `out`.
    char16_t unreadable[256];
    settings_unreadable_text(unreadable, 256, fault->size_at_start);
    text16_append(out, capacity, u" for this run only. ");
    text16_append(out, capacity, unreadable);
  } else if (fault && fault->refused_size) {
    char16_t refused[256];
    settings_too_large_text(refused, 256, fault->refused_size);
    text16_append(out, capacity, u" for this run only; ");
    text16_append(out, capacity, refused);
  } else {
    text16_append(out, capacity, u" for this run only; settings.ini could not be written.");
  }
}

// Both files can be reported in one box, the player settings first; 0 means that both were read or
// have no status.
int install_report_text(char16_t* out, size_t capacity, const PlayerFileStatus* player, const PlayerFileStatus* music) {
  if (!out || capacity == 0) return 0;
  out[0] = 0;
  install_line(out, capacity, u"Data\\player-settings.dat", player, u"the profiles that could be read from it are in use");
  install_line(out, capacity, u"Data\\music-state.dat", music, u"the music playlists start afresh");
  return out[0] != 0;
}

// Tells whether a last-save message is due. The time trial counts as lost on kPlayerSaveFailed
// alone, while the other two files go by player_save_kept_everything.
int last_save_lost(const LastSaveReport* r) {
  return r && (r->time_trial_save == kPlayerSaveFailed || r->settings_failed || !player_save_kept_everything(r->player_save) ||
               !player_save_kept_everything(r->music_save));
}

// Call it when last_save_lost returns 1: with nothing lost, it would still open with the sentence
// about lost settings.
void last_save_failed_text(char16_t* out, size_t capacity, const LastSaveReport* r, const char16_t* log_path) {
  if (!out || capacity == 0) return;
  out[0] = 0;
  if (!r) return;
  // The same tests as in last_save_lost but without the settings, so keep the two in step. A loss
  // in the game's files decides the opening sentence even when the settings failed as well.
  const int game_lost = r->time_trial_save == kPlayerSaveFailed || !player_save_kept_everything(r->player_save) ||
                        !player_save_kept_everything(r->music_save);
  text16_copy(out, capacity, game_lost ? kLastSaveFailed : kSettingsLost);
  text16_append(out, capacity, u"\r\n");
  if (r->time_trial_save == kPlayerSaveFailed) {
    text16_append(out, capacity, u"\r\nData\\time-trial.dat: could not be written; the file keeps the times saved before.");
  }
  save_line(out, capacity, u"Data\\player-settings.dat", r->player_save, r->player_reason);
  save_line(out, capacity, u"Data\\music-state.dat", r->music_save, r->music_reason);
  // The size has a meaning only together with settings_failed, so both are tested before the plain
  // failure.
  if (r->settings_failed && r->settings_too_large) {
    text16_append(out, capacity, u"\r\nsettings.ini: not written, since it would be ");
    append_past_limit(out, capacity, r->settings_too_large);
    text16_append(out, capacity, u"; the settings changed in this run are lost.");
  } else if (r->settings_failed) {
    text16_append(out, capacity, u"\r\nsettings.ini: could not be written; the settings changed in this run are lost.");
  }
  if (log_path && log_path[0]) {
    text16_append(out, capacity, u"\r\n\r\nLog: ");
    text16_append(out, capacity, log_path);
  }
}

// Builds the log in UTF-8 or ASCII bytes with a fixed set of key=value lines. The reasons in the
// report go straight to %s, so they must be terminated strings; a null data folder becomes an
// empty value.
int save_failure_log_text(char* out, size_t capacity, const char* when, const LastSaveReport* r,
                          const char* data_folder_utf8) {
  if (!out || capacity == 0 || !r || !when) return 0;
  // A view makes the comparisons below go by the characters and not by the pointer.
  const std::string_view w = when;
  char game[96] = "";
  // For any other `when` the time trial line is left out, and the settings line is added for
  // "exit" alone. The longest result, "not attempted" with "settings=written", takes 44
  // characters, well within the 96.
  if (w == "exit" || w == "replace") {
    std::snprintf(game, sizeof game, "time_trial=%s\r\n%s", outcome(r, r->time_trial_save),
                  w != "exit" ? "" : r->settings_failed ? "settings=failed\r\n" : "settings=written\r\n");
  }
  const int n = std::snprintf(out, capacity,
                              "Vantorix Last Save Failure Log\r\nwhen=%s\r\n%splayer_settings=%s\r\n"
                              "player_settings_reason=%s\r\nmusic_state=%s\r\nmusic_state_reason=%s\r\ndata=%s\r\n",
                              when, game, outcome(r, r->player_save), r->player_reason, outcome(r, r->music_save),
                              r->music_reason, data_folder_utf8 ? data_folder_utf8 : "");
  // snprintf returns the length the whole text needs, so a value of `capacity` or more means it
  // was cut, and the result is 0.
  return n >= 0 && static_cast<size_t>(n) < capacity;
}
