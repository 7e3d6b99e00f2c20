// Audio instance "vx3".
#define APU_WORD vx3
#include "instance.inc"
