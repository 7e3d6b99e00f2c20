// The Profile window's texts and name rules: the preset assignment texts, the name filter, the
// name the file must hold after a save, and the status text of a verified save.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kProfileNameLength = 8;
constexpr size_t kProfileStatusSize = 224;  // units of the status text, terminator included

// What each control preset (Type A to Type D) assigns, lines joined by CR LF.
extern const char16_t* const kProfileAssignmentTexts[4];

// Filters the typed name (up to its terminator, at most eight units): 'a'-'z' become upper
// case; 'A'-'Z', '0'-'9' and the space are kept. 1 with the accepted characters terminated in
// `accepted` and their count in `count`; 0 at any other unit (non-ASCII letters included).
int profile_name_filter(const char16_t* typed, char accepted[kProfileNameLength + 1], uint32_t* count);

// The name the file holds for the accepted characters: eight spaces overwritten from the start.
void profile_expected_name(const char* accepted, uint32_t count, char out[kProfileNameLength]);

// The status text of a verified save of slot `mode` (0 Career and Rally, 1 Time Trial): the
// text for no game, for a game being reset, or for a game that keeps running; cut to 224 units.
void profile_status_text(uint32_t mode, uint32_t manual, uint32_t game_installed, uint32_t resetting,
                         char16_t* out, size_t capacity);
