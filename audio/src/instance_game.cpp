// Audio instance "game".
#define APU_WORD game
#include "instance.inc"
