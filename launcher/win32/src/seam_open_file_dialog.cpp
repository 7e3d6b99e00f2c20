// The open-file dialog of the program: the platform's own.
#include "launcher/launcher_seams.h"
#include "launcher/modal_loops.h"

BOOL launcher_open_file_dialog(OPENFILENAMEW* dialog) {
  const ModalLoop loop;
  return GetOpenFileNameW(dialog);
}
