// Message boxes of the program: the platform's own.
#include "launcher/launcher_seams.h"
#include "launcher/modal_loops.h"

int launcher_message_box(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags) {
  const ModalLoop loop;
  return MessageBoxW(owner, text, caption, flags);
}
