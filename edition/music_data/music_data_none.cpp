// No music data set built in: every accessor is null.
#include "edition/music_data.h"

const TraceData* music_data_trace() { return nullptr; }
const TransferData* music_data_vx2() { return nullptr; }
const TransferData* music_data_vx3() { return nullptr; }
const CueSampleData* music_data_cues() { return nullptr; }
