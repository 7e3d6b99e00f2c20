// A core source of the layering check's fixture: one record header, one feature header.
#include "edition/game_ram.h"
#include "edition/rivals.h"
