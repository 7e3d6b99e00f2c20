/*
 * Writes text into caller-owned buffers, cut to cap - 1 characters and terminated; a null or
 * zero-sized buffer is left alone, and null text gives an empty string.
 */
#include "core/message.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void message_set(char* msg, size_t cap, const char* text) {
  if (!msg || cap == 0) return;
  if (!text) {
    msg[0] = 0;
    return;
  }
  const size_t n = std::strlen(text);
  const size_t take = n < cap - 1 ? n : cap - 1;
  std::memcpy(msg, text, take);
  msg[take] = 0;
}

void message_format(char* msg, size_t cap, const char* format, ...) {
  if (!msg || cap == 0) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(msg, cap, format, args);
  va_end(args);
}
