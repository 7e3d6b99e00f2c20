/*
 * Converts NUL-terminated text between UTF-8 and UTF-16, one scalar value at a time. Each
 * direction decodes a character, checks its form and the room left, and then writes it whole. The
 * output is emptied at the start and again on a failure, so a caller does not see half a text as a
 * result. No state is kept between calls.
 */
#include "platform/utf.h"

#include <cstdint>

namespace {

// Decodes one UTF-8 scalar at `p`; returns the byte count, 0 when invalid.
int decode_utf8(const unsigned char* p, uint32_t* out) {
  const unsigned char b0 = p[0];
  if (b0 < 0x80) {
    *out = b0;
    return 1;
  }
  int len;
  uint32_t value;
  uint32_t minimum;
  if ((b0 & 0xE0) == 0xC0) {
    // `minimum` is the smallest value that needs this length. The bytes C0 80 decode to 0, which
    // is below 0x80, and are refused as overlong.
    len = 2; value = b0 & 0x1F; minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3; value = b0 & 0x0F; minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4; value = b0 & 0x07; minimum = 0x10000;
  } else {
    return 0;
  }
  for (int i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;  // also stops at the NUL
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (p[i] & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *out = value;
  return len;
}

}  // namespace

int utf8_to_utf16(const char* in, char16_t* out, size_t cap, size_t* written) {
  if (written) *written = 0;
  if (out && cap > 0) out[0] = 0;
  if (!in || !out || cap == 0) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
  size_t n = 0;
  while (*p) {
    uint32_t cp;
    const int len = decode_utf8(p, &cp);
    const size_t units = cp >= 0x10000 ? 2 : 1;
    // `>=` keeps one unit back for the NUL, so a capacity of 3 holds two units of text.
    if (len == 0 || n + units >= cap) {
      out[0] = 0;
      return 0;
    }
    if (units == 2) {
      // U+1F600 leaves 0xF600; its upper ten bits 0x3D give 0xD83D and its lower ten 0x200 give
      // 0xDE00.
      cp -= 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 | (cp >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    } else {
      out[n++] = static_cast<char16_t>(cp);
    }
    p += len;
  }
  out[n] = 0;
  if (written) *written = n;
  return 1;
}

int utf16_to_utf8(const char16_t* in, char* out, size_t cap, size_t* written) {
  if (written) *written = 0;
  if (out && cap > 0) out[0] = 0;
  if (!in || !out || cap == 0) return 0;
  size_t n = 0;
  for (size_t i = 0; in[i]; ++i) {
    uint32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // Reading one unit ahead stays inside the text, as the current unit is not the NUL; a NUL
      // there fails the range test.
      const uint32_t low = in[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) {
        out[0] = 0;
        return 0;
      }
      // The reverse of the split above: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      // Steps over the low surrogate; the loop's own increment passes the high one.
      ++i;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      out[0] = 0;
      return 0;
    }
    unsigned char bytes[4];
    int len;
    if (cp < 0x80) {
      bytes[0] = static_cast<unsigned char>(cp); len = 1;
    } else if (cp < 0x800) {
      bytes[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      bytes[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F)); len = 2;
    } else if (cp < 0x10000) {
      // U+20AC splits into 2, 2 and 0x2C, which become E2 82 AC.
      bytes[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      bytes[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F)); len = 3;
    } else {
      bytes[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
      bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      bytes[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      bytes[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F)); len = 4;
    }
    // The room is tested for the whole character before its first byte is stored, with one byte
    // kept for the NUL.
    if (n + len >= cap) {
      out[0] = 0;
      return 0;
    }
    for (int k = 0; k < len; ++k) out[n++] = static_cast<char>(bytes[k]);
  }
  out[n] = 0;
  if (written) *written = n;
  return 1;
}

size_t utf16_length(const char16_t* text) {
  size_t n = 0;
  // A null text counts as empty.
  if (text) while (text[n]) ++n;
  return n;
}
