// Audio instance "game".
#define APU_WORD game
#define APU_ID 0
#include "instance.inc"
