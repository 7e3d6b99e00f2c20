/*
 * Decides, from a key and the current window and game state, whether the key is forwarded and
 * which action a key press gives. Keys with a fixed role are matched first; the rest reach the
 * game only when it is running with focus, the keyboard is active and a bit is bound.
 */
#include "launcher/main_keys.h"

int main_keys_game_running(const MainKeyState* s) {
  return s && s->host_installed && !s->game_paused && s->main_has_focus ? 1 : 0;
}

int main_keys_to_game(const MainKeyState* s) {
  return main_keys_game_running(s) && s->keyboard_active && s->bound_bit != 0 ? 1 : 0;
}

int main_keys_forwarded(uint32_t key_down, uint32_t key, const MainKeyState* s) {
  if (!s) return 0;
  if (key_down && (key == kKeyEscape || (key >= kKeyF1 && key <= kKeyF8))) return 1;
  if (key_down && (key == kKeyQuickSave || key == kKeyQuickLoad) && main_keys_game_running(s)) return 1;
  return main_keys_to_game(s);
}

uint32_t main_key_down_action(uint32_t key, uint32_t repeat, const MainKeyState* s) {
  if (!s) return kMainKeyDefault;
  // Auto-repeat is swallowed, so holding the key gives the action once.
  if (key == kKeyEscape) return repeat ? kMainKeyIgnored : kMainKeyPlayPause;
  static const uint32_t kFunctionKeys[] = {kMainKeyWelcome, kMainKeySaveWindow, kMainKeyLoadWindow,
                                           kMainKeySettings, kMainKeyControls, kMainKeyAudio,
                                           kMainKeyRun, kMainKeyCapture};
  // With a host installed, F7 skips the table and ends at the binding test below.
  const bool f7_with_game = key == kKeyF1 + 6 && s->host_installed;
  // The table must stay in F1 to F8 order, as the key's offset indexes it.
  if (key >= kKeyF1 && key <= kKeyF8 && !f7_with_game) return kFunctionKeys[key - kKeyF1];
  if (key == kKeyQuickSave && main_keys_game_running(s)) return kMainKeySnapshotSave;
  if (key == kKeyQuickLoad && main_keys_game_running(s)) return kMainKeySnapshotLoad;
  return main_keys_to_game(s) ? kMainKeyPress : kMainKeyDefault;
}

uint16_t joypad_opposite_bits(uint16_t bit) {
  switch (bit) {
    case 0x0800: return 0x0400;  // Up, Down
    case 0x0400: return 0x0800;
    case 0x0200: return 0x0100;  // Left, Right
    case 0x0100: return 0x0200;
    default: return 0;
  }
}
