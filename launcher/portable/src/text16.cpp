/*
 * Bounded UTF-16 text helpers that cut to the capacity and terminate the output whenever there is
 * room for one unit. Everything that writes ends in text16_copy, which returns the units written
 * without the terminator; the number formatters collect digits backwards and reverse them first.
 */
#include "launcher/text16.h"

size_t text16_copy(char16_t* out, size_t capacity, const char16_t* in) {
  if (!out || capacity == 0) return 0;
  size_t n = 0;
  if (in) {
    while (n + 1 < capacity && in[n]) {
      out[n] = in[n];
      ++n;
    }
  }
  out[n] = 0;
  return n;
}

// An output without a terminator inside the capacity is cut at its last unit, so nothing is read
// or written past it.
size_t text16_append(char16_t* out, size_t capacity, const char16_t* in) {
  if (!out || capacity == 0) return 0;
  size_t n = 0;
  while (n + 1 < capacity && out[n]) ++n;
  return n + text16_copy(out + n, capacity - n, in);
}

size_t text16_format_int(char16_t* out, size_t capacity, int32_t value) {
  char16_t digits[kText16NumberSize];
  size_t n = 0;
  // Work on the magnitude as unsigned so that INT32_MIN needs no special case.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  char16_t text[kText16NumberSize];
  size_t length = 0;
  if (value < 0) text[length++] = u'-';
  while (n) text[length++] = digits[--n];
  text[length] = 0;
  return text16_copy(out, capacity, text);
}

size_t text16_format_count(char16_t* out, size_t capacity, uint64_t value) {
  char16_t digits[kText16NumberSize];
  size_t n = 0;
  do {
    // A comma goes in only when another digit follows: 1234567 is collected as 765,432,1 and
    // reversed to 1,234,567, while 123 gets none.
    if (n % 4 == 3) digits[n++] = u',';
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value);
  char16_t text[kText16NumberSize];
  size_t length = 0;
  while (n) text[length++] = digits[--n];
  text[length] = 0;
  return text16_copy(out, capacity, text);
}

size_t text16_format_key(char16_t* out, size_t capacity, const char16_t* prefix, int32_t value) {
  char16_t number[kText16NumberSize];
  text16_format_int(number, sizeof number / sizeof number[0], value);
  text16_copy(out, capacity, prefix);
  return text16_append(out, capacity, number);
}

// Null counts as empty text, so null equals null and u"".
int text16_equal(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}
