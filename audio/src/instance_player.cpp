// Audio instance "player".
#define APU_WORD player
#include "instance.inc"
