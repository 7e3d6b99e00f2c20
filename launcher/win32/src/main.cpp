// The program's entry: start-up, then the message loop. A failed start-up step ends the
// process with exit code 1 and no message.
#include "launcher/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  if (!frontend_start(instance)) return 1;
  return frontend_message_loop();
}
