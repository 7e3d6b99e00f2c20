// The one print routine of the music engines' diagnostics.
#include <cstdarg>
#include <cstdio>

#include "transfer_engine.h"

namespace {
EngineLineCapture g_capture = nullptr;
}

void engine_log_capture(EngineLineCapture capture) { g_capture = capture; }

void engine_print(const char* format, ...) {
  // Longer text is cut to 511 characters plus the terminator.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (g_capture != nullptr) {
    // The buffer dies with this call, so a capture must copy text it keeps.
    g_capture(line);
  } else {
    std::fputs(line, stderr);
  }
}
