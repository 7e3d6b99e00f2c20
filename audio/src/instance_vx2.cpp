// Audio instance "vx2".
#define APU_WORD vx2
#include "instance.inc"
