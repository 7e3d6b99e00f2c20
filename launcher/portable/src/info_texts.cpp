/*
 * Supplies the fixed texts of the launcher's windows and builds the paths and messages used when
 * the static core stops. A failure is reported in steps: a folder and a time give a log file name,
 * the core's message is converted to UTF-16, and the status and report texts are put together
 * around both. Builders write into the caller's buffer, and an empty or null log path selects the
 * wording for a log that could not be written.
 */
#include "launcher/info_texts.h"

#include <cstdio>

#include "launcher/paths.h"
#include "launcher/text16.h"
#include "platform/utf.h"

// The version line is repeated in kWelcomeText, so both have to change together.
const char16_t kAboutText[] =
    u"F1 - Open the Welcome window\r\n"
    u"\r\n"
    u"Vantorix (SNES) Static Recompilation\r\n"
    u"Version 2.2.0\r\n"
    u"\r\n"
    u"Title: Vantorix\r\n"
    u"Region: USA NTSC\r\n"
    u"File type: .sfc";

// The shortcuts listed here are the keys that key_allowed in the frontend settings refuses as
// bindings; a new shortcut has to be added in both places.
const char16_t kWelcomeText[] =
    u"Welcome to Vantorix (SNES) Static Recompilation\r\n"
    u"\r\n"
    u"Version 2.2.0\r\n"
    u"\r\n"
    u"General\r\n"
    u"\r\n"
    u"* Added an Experimental 60 FPS mode, disabled as default\r\n"
    u"\r\n"
    u"Feedback on any issues is welcomed\r\n"
    u"\r\n"
    u"Frontend shortcuts\r\n"
    u"Escape - Switch between the game and Launcher\r\n"
    u"1 - Save the current snapshot slot\r\n"
    u"2 - Load the current snapshot slot\r\n"
    u"F1 - Welcome and shortcut guide\r\n"
    u"F2 - Open the Save Snapshot window\r\n"
    u"F3 - Open the Load Snapshot window\r\n"
    u"F4 - Settings\r\n"
    u"F5 - Controls\r\n"
    u"F6 - Audio settings\r\n"
    u"F7 - Run the selected ROM\r\n"
    u"F8 - Capture the current game frame\r\n"
    u"\r\n"
    u"ROM title: Vantorix\r\n"
    u"Region: USA NTSC\r\n"
    u"File type: .sfc\r\n"
    u"Place the ROM in the Rom folder or select Browse ROM.";

const char16_t kFps60NoticeText[] = u"This is a experimental feature, feedback is welcomed if any issues appear";

const char16_t kNoErrorDescription[] = u"The static core stopped without a text description.";

const char16_t kFailureStatusNoLog[] =
    u"Static core stopped fail-closed, but its diagnostic log could not be written.";

namespace {

// The pieces carry their own line breaks, so failure_report_text can join them without separators.
const char16_t kReportOpening[] =
    u"Vantorix stopped because the static-recompiled core reached an execution or hardware state that is not in "
    u"its compiled production authority. No interpreter or emulator fallback was used.\r\n\r\n"
    u"Error details\r\n-------------\r\n";
const char16_t kReportLog[] = u"\r\n\r\nDiagnostic log\r\n--------------\r\n";
const char16_t kReportKeep[] =
    u"\r\n\r\nKeep this text file when reporting the problem. It contains the processor state, exact source and "
    u"target contexts, expected successors, recent execution history, timing, audio, PPU and machine-state hashes "
    u"needed to reproduce and repair the gap.";
const char16_t kReportNoLog[] =
    u"\r\n\r\nThe Logs folder or diagnostic text file could not be created. Check that this folder is writable, "
    u"then reproduce the error.";
const char16_t kStatusWithLog[] = u"Static core stopped fail-closed. Diagnostic log: ";

// Appends `in`; 1 when all of it fit.
int append_all(char16_t* out, size_t capacity, const char16_t* in, size_t* n) {
  // Works out the length the text would have if nothing were cut. A smaller result from
  // text16_append then means the buffer was too short.
  size_t wanted = *n;
  for (size_t i = 0; in[i]; ++i) ++wanted;
  *n = text16_append(out, capacity, in);
  return *n == wanted;
}

// Appends `value` zero-padded to `width` digits (more digits when it needs them); 1 when it fit.
int append_padded(char16_t* out, size_t capacity, uint32_t value, int width, size_t* n) {
  // Digits come out lowest first and are reversed below: 7 with width 3 is collected as 7, 0, 0
  // and written as 007. A 32-bit value has at most 10 digits, so 16 places are enough as long as
  // width stays below 16.
  char16_t digits[16];
  int count = 0;
  // The body runs once even for zero, so 0 still yields a digit.
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value);
  while (count < width) digits[count++] = u'0';
  char16_t text[16];
  for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  text[count] = 0;
  return append_all(out, capacity, text, n);
}

// Treats null as an empty string, which lets the callers test both cases at once.
size_t length(const char16_t* text) {
  size_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

}  // namespace

int failure_log_folder(char16_t* out, size_t capacity, const char16_t* program_folder) {
  return path_join(out, capacity, program_folder, u"Logs");
}

namespace {

// "<logs>\<prefix>YYYYMMDD-HHMMSS-mmm.txt"; 1 when it fit.
int log_file(char16_t* out, size_t capacity, const char16_t* logs_folder, const char16_t* prefix,
             const FailureTime* time) {
  if (!out || capacity == 0 || !time) return 0;
  // The helpers only append, so the buffer has to start as an empty string that matches n = 0.
  out[0] = 0;
  size_t n = 0;
  int fit = append_all(out, capacity, logs_folder ? logs_folder : u"", &n);
  // A part that does not fit clears fit for good, but the later parts are still tried, so on a 0
  // result the buffer may hold a cut path that must not be used.
  fit &= append_all(out, capacity, prefix, &n);
  // Fixed widths from year down to millisecond make names with the same prefix sort by time.
  fit &= append_padded(out, capacity, time->year, 4, &n);
  fit &= append_padded(out, capacity, time->month, 2, &n);
  fit &= append_padded(out, capacity, time->day, 2, &n);
  fit &= append_all(out, capacity, u"-", &n);
  fit &= append_padded(out, capacity, time->hour, 2, &n);
  fit &= append_padded(out, capacity, time->minute, 2, &n);
  fit &= append_padded(out, capacity, time->second, 2, &n);
  fit &= append_all(out, capacity, u"-", &n);
  fit &= append_padded(out, capacity, time->millisecond, 3, &n);
  fit &= append_all(out, capacity, u".txt", &n);
  return fit;
}

}  // namespace

int failure_log_file(char16_t* out, size_t capacity, const char16_t* logs_folder, const FailureTime* time) {
  // The prefix brings its own backslash, so logs_folder is expected without one at the end.
  return log_file(out, capacity, logs_folder, u"\\Static-Core-Failure-", time);
}

int save_failure_log_file(char16_t* out, size_t capacity, const char16_t* logs_folder, const FailureTime* time) {
  return log_file(out, capacity, logs_folder, u"\\Save-Failure-", time);
}

void failure_error_text(char16_t* out, size_t capacity, const char* utf8_message) {
  if (!out || capacity == 0) return;
  // A failed conversion is reset to an empty string, so null, unconvertible and empty messages all
  // reach the default description below.
  if (!utf8_message || !utf8_to_utf16(utf8_message, out, capacity, nullptr)) out[0] = 0;
  if (!out[0]) text16_copy(out, capacity, kNoErrorDescription);
}

void failure_status_text(char16_t* out, size_t capacity, const char16_t* log_path) {
  if (!out || capacity == 0) return;
  // No path means that no log was written, so the status says so and names no file.
  if (length(log_path) == 0) {
    text16_copy(out, capacity, kFailureStatusNoLog);
    return;
  }
  text16_copy(out, capacity, kStatusWithLog);
  text16_append(out, capacity, log_path);
}

void failure_report_text(char16_t* out, size_t capacity, const char16_t* error, const char16_t* log_path) {
  if (!out || capacity == 0) return;
  text16_copy(out, capacity, kReportOpening);
  text16_append(out, capacity, error);
  // Ends the report early, because kReportKeep asks the reader to keep a file that does not exist
  // in this case.
  if (length(log_path) == 0) {
    text16_append(out, capacity, kReportNoLog);
    return;
  }
  text16_append(out, capacity, kReportLog);
  text16_append(out, capacity, log_path);
  text16_append(out, capacity, kReportKeep);
}
