// Stand-in for ROM loading: nothing is browsed or loaded.
#include "launcher/rom_loading.h"

int browse_for_rom() { return 0; }
void start_rom_load() {}
void install_loader_result(LoaderResult*) {}
void reset_rom() {}
