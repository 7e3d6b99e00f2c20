// Bounded message copies into a caller's buffer.
#pragma once
#include <cstddef>

// Copies `text` into `msg` (capacity `cap`), truncated and always terminated. Nothing is
// written when `msg` is null or `cap` is 0. A null text empties the buffer.
void message_set(char* msg, size_t cap, const char* text);

// printf-style form of message_set.
void message_format(char* msg, size_t cap, const char* format, ...) __attribute__((format(printf, 3, 4)));
