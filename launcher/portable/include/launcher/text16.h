// Bounded UTF-16 text helpers of the front end (portable text is char16_t).
#pragma once
#include <cstddef>
#include <cstdint>

// Room for any "%d" of a 32-bit value and for the settings key names.
constexpr size_t kText16NumberSize = 32;

// Copies `in` (null reads as empty) into `out`, cut to `capacity` - 1 units and terminated.
// Returns the units copied; nothing happens for a null `out` or a zero capacity.
size_t text16_copy(char16_t* out, size_t capacity, const char16_t* in);

// Appends `in` to the terminated text in `out` within the same bound; returns the new length.
size_t text16_append(char16_t* out, size_t capacity, const char16_t* in);

// Writes "%d" of `value`, cut to the capacity like text16_copy.
size_t text16_format_int(char16_t* out, size_t capacity, int32_t value);

// Writes a count in decimal with its thousands set apart by commas ("1,048,576").
size_t text16_format_count(char16_t* out, size_t capacity, uint64_t value);

// Writes `prefix` followed by "%d" of `value` ("Action%d").
size_t text16_format_key(char16_t* out, size_t capacity, const char16_t* prefix, int32_t value);

// 1 when both texts hold the same units (null reads as empty).
int text16_equal(const char16_t* a, const char16_t* b);
