// Texts of the Information, Welcome and 60 FPS notice windows, and of the failure stop: the
// report, the status lines and the failure log's folder and file name; the name of the log of
// a save that lost something.
#pragma once
#include <cstddef>
#include <cstdint>

// The About command's text (Information window, "About Vantorix").
extern const char16_t kAboutText[];
// The Welcome window's 27 lines.
extern const char16_t kWelcomeText[];
// The Experimental 60 FPS notice's sentence.
extern const char16_t kFps60NoticeText[];
// The error text used when the core gave none.
extern const char16_t kNoErrorDescription[];
// The status line after a stop whose log could not be written.
extern const char16_t kFailureStatusNoLog[];

// Buffer sizes of the failure stop, in units (the terminator included).
constexpr size_t kFailureErrorSize = 8192;
constexpr size_t kFailureStatusSize = 4352;
constexpr size_t kFailureReportSize = 12288;
constexpr size_t kFailureLogPathUtf8Size = 12288;
constexpr size_t kFailureLogReasonSize = 192;

// Local time of a failure, as the clock gives it.
struct FailureTime {
  uint32_t year, month, day, hour, minute, second, millisecond;
};

// "<folder>\Logs", or "<folder>Logs" when the folder ends in '\' or '/'. 1 when it fit.
int failure_log_folder(char16_t* out, size_t capacity, const char16_t* program_folder);
// "<logs>\Static-Core-Failure-YYYYMMDD-HHMMSS-mmm.txt" (each field zero-padded to its width).
// 1 when it fit.
int failure_log_file(char16_t* out, size_t capacity, const char16_t* logs_folder, const FailureTime* time);
// The core's UTF-8 message as UTF-16, or kNoErrorDescription when it is empty, null or not
// valid UTF-8 that fits.
void failure_error_text(char16_t* out, size_t capacity, const char* utf8_message);
// The status line of a stop: with the log's path, or the no-log text when `log_path` is null
// or empty.
void failure_status_text(char16_t* out, size_t capacity, const char16_t* log_path);
// The Information window's report: the error text and the log's path, or the text asking for
// a writable folder when `log_path` is null or empty.
void failure_report_text(char16_t* out, size_t capacity, const char16_t* error, const char16_t* log_path);

// "<logs>\Save-Failure-YYYYMMDD-HHMMSS-mmm.txt", the log of a save that lost something
// (launcher/save_report.h). 1 when it fit.
int save_failure_log_file(char16_t* out, size_t capacity, const char16_t* logs_folder, const FailureTime* time);
