// Audio instance "vx3".
#define APU_WORD vx3
#define APU_ID 3
#include "instance.inc"
