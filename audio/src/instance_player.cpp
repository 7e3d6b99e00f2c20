// Audio instance "player".
#define APU_WORD player
#define APU_ID 1
#include "instance.inc"
