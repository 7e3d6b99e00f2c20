// Message boxes of the program: the platform's own.
#include "launcher/launcher_seams.h"

int launcher_message_box(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags) {
  return MessageBoxW(owner, text, caption, flags);
}
