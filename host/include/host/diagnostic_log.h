// The static-core diagnostic log: where and why the core stopped, with the state of the CPU,
// the sound processor and the audio core, as CR LF text lines of "key=value".
#pragma once
#include <cstddef>

#include "host/game_host.h"

// Writes the log to the UTF-8 path through "<path>.writing", committed and moved over an
// existing file; `screenshot` may be null. 1 with the reason emptied; 0 without a host or path,
// or when the file could not be written, with the text in `reason` (an existing log stays whole
// and no temporary is left).
int host_write_diagnostic_log(GameHost* host, const char* utf8_path, const char* screenshot, char* reason,
                              size_t capacity);
