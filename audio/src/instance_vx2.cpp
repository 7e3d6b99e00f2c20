// Audio instance "vx2".
#define APU_WORD vx2
#define APU_ID 2
#include "instance.inc"
