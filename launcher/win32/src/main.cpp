// The program's entry: one copy per folder, start-up, then the message loop. A failed start-up
// step ends the process with exit code 1 and no message; a second copy in the same folder brings
// the first to the front and ends with exit code 0.
#include "launcher/frontend.h"
#include "launcher/single_instance.h"
#include "launcher/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  if (!claim_program_folder()) return 0;
  if (!frontend_start(instance)) return 1;
  publish_main_window(g_main_window);
  return frontend_message_loop();
}
