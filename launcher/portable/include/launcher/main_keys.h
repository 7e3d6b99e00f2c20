// The main window's key decisions: which queued key messages the message loop hands to the
// main window procedure, and what the procedure does with a key.
#pragma once
#include <cstdint>

// Virtual keys the main window owns.
constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeyQuickSave = 49;  // '1'
constexpr uint32_t kKeyQuickLoad = 50;  // '2'
constexpr uint32_t kKeyF1 = 112;
constexpr uint32_t kKeyF8 = 119;

// What the main window knows when a key arrives.
struct MainKeyState {
  uint32_t host_installed;   // a game is installed
  uint32_t game_paused;      // launcher mode
  uint32_t main_has_focus;   // the main window is the foreground window with the focus on it or a child
  uint32_t keyboard_active;  // the keyboard is the input source (not a connected gamepad)
  uint16_t bound_bit;        // the key's joypad bit from the bindings, 0 when unbound
};

// 1 when the game runs with the focus in the main window: snapshot keys are taken.
int main_keys_game_running(const MainKeyState* state);
// 1 when a bound key reaches the game (the keypad row of the key table).
int main_keys_to_game(const MainKeyState* state);

// 1 when the message loop sends a queued key message to the main window procedure instead of
// dispatching it: Escape and F1..F8 on key-down always; '1' and '2' on key-down while the game
// runs with the focus; a bound key-down or key-up that reaches the game.
int main_keys_forwarded(uint32_t key_down, uint32_t key, const MainKeyState* state);

// The action of a key-down in the main window procedure.
constexpr uint32_t kMainKeyDefault = 0;    // default processing
constexpr uint32_t kMainKeyIgnored = 1;    // handled, nothing done (Escape auto-repeat)
constexpr uint32_t kMainKeyPlayPause = 2;  // Escape
constexpr uint32_t kMainKeyWelcome = 3;    // F1
constexpr uint32_t kMainKeySaveWindow = 4; // F2
constexpr uint32_t kMainKeyLoadWindow = 5; // F3
constexpr uint32_t kMainKeySettings = 6;   // F4
constexpr uint32_t kMainKeyControls = 7;   // F5
constexpr uint32_t kMainKeyAudio = 8;      // F6
constexpr uint32_t kMainKeyRun = 9;        // F7 without a game
constexpr uint32_t kMainKeyCapture = 10;   // F8
constexpr uint32_t kMainKeySnapshotSave = 11;  // '1'
constexpr uint32_t kMainKeySnapshotLoad = 12;  // '2'
constexpr uint32_t kMainKeyPress = 13;     // press the key's joypad bit
uint32_t main_key_down_action(uint32_t key, uint32_t repeat, const MainKeyState* state);

// The bits a fresh press of `bit` drops from the latch: the opposite direction (Up and Down,
// Left and Right), none for the other buttons.
uint16_t joypad_opposite_bits(uint16_t bit);
