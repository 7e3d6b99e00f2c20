// A core header of the layering check's fixture that includes a record header only.
#include "edition/game_ram.h"
