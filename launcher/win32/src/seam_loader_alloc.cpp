// The ROM loader's allocations: the runtime library's own.
#include <cstdlib>

#include "launcher/launcher_seams.h"

void* launcher_loader_alloc(uint32_t, size_t count, size_t size) { return std::calloc(count, size); }
