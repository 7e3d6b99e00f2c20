// Stand-in for the Controller Bindings window: nothing opens or applies.
#include "launcher/controls_window.h"

int run_controls_window(HWND, HINSTANCE, FrontendSettings*, GamepadState*) { return 0; }
