/*
 * Holds the fixed button texts for the four control assignments and the small conversions behind a
 * player profile's name and status line. A typed name goes through profile_name_filter first, and
 * its result and count are what profile_expected_name takes to build the padded form.
 */
#include "launcher/profile_text.h"

#include "launcher/text16.h"

const char16_t* const kProfileAssignmentTexts[4] = {
    u"Accelerate: X\r\nBrake: Y\r\nShift up: R; shift down: L\r\nNitro: A\r\nSteer: D-pad Left / Right",
    u"Accelerate: B\r\nBrake: X\r\nShift up: A; shift down: Y\r\nNitro: Start\r\nSteer: D-pad Right / Left (reversed)",
    u"Accelerate: X\r\nBrake: B\r\nShift up: A; shift down: Y\r\nNitro: Start\r\nSteer: D-pad Left / Right",
    u"Accelerate: B\r\nBrake: Y\r\nShift up: R; shift down: L\r\nNitro: A\r\nSteer: D-pad Left / Right",
};

// One unaccepted character rejects the whole name; `accepted` is then left without a terminator
// and `count` unset, so use them only after a 1. Null text passes as an empty name. Units past
// kProfileNameLength are not looked at.
int profile_name_filter(const char16_t* typed, char accepted[kProfileNameLength + 1], uint32_t* count) {
  uint32_t n = 0;
  for (uint32_t i = 0; typed && i < kProfileNameLength && typed[i]; ++i) {
    char16_t c = typed[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    const int kept = (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ';
    if (!kept) return 0;
    accepted[n++] = static_cast<char>(c);
  }
  accepted[n] = 0;
  if (count) *count = n;
  return 1;
}

// The result is a fixed-width field filled up with spaces and has no terminator.
void profile_expected_name(const char* accepted, uint32_t count, char out[kProfileNameLength]) {
  for (uint32_t i = 0; i < kProfileNameLength; ++i) out[i] = i < count && accepted ? accepted[i] : ' ';
}

void profile_status_text(uint32_t mode, uint32_t manual, uint32_t game_installed, uint32_t resetting,
                         char16_t* out, size_t capacity) {
  // A game that is not installed is tested first, so `resetting` has no effect on the text in that
  // case.
  const char16_t* tail = !game_installed ? u" gearbox. It will be loaded when the ROM starts."
                         : resetting     ? u" gearbox. Resetting the game now."
                                         : u" gearbox. It will be used after the next game reset.";
  text16_copy(out, capacity, mode == 0 ? u"Career and Rally" : u"Time Trial");
  text16_append(out, capacity, u" profile saved with ");
  text16_append(out, capacity, manual ? u"Manual" : u"Automatic");
  text16_append(out, capacity, tail);
}
