// The time-trial file image: "VXTT" version 6, 215,240 bytes, little-endian.
//
// Offset  Size     Field
//      0        4  magic "VXTT"
//      4        2  u16 version: 6 written; 5, 2 and 1 also read
//      6        2  u16 record size 168
//      8        4  u32 tracks 32
//     12        4  u32 cars 4
//     16        4  u32 records per track and car: 10 (two gearboxes of five); 5 in version 5
//     20        4  u32 header length 32
//     24        4  u32 3 (not checked when read)
//     28        4  zero (not checked when read)
//     32      168  last run
//    200  215,040  the gearbox tables in memory order, ((track * 4 + car) * 2 + gearbox) * 5 + place
// Version 5 stores 640 records, five per track and car without a gearbox split (107,720 bytes).
// Versions 1 and 2 read as an empty store that is then saved as version 6.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/time_trial_store.h"

constexpr size_t kTimeTrialFileSize = 215240;
constexpr size_t kTimeTrialFileV5Size = 107720;
constexpr size_t kTimeTrialHeaderSize = 32;
constexpr uint16_t kTimeTrialFileVersion = 6;

// Writes a version-6 image; 0 when `size` is below 215,240.
int time_trial_serialize(const TimeTrialStore* store, uint8_t* buffer, size_t size);

// Reads an image of version 1, 2, 5 or 6 into the store. On failure the store is unchanged and
// `reason` holds the message; on success it is empty.
int time_trial_parse(TimeTrialStore* store, const uint8_t* data, size_t size, char* reason, size_t capacity);
