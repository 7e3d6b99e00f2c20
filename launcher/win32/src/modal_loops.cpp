/*
 * Defines the shared modal_loops value, which starts at zero.
 */
#include "launcher/modal_loops.h"

uint32_t modal_loops = 0;
