// What the native rival runner's files share and what their tests reach: the clone allocator
// seam and the native ports of the slot-1 car's routines behind the shadow checks.
//
// Files: rival_runner.cpp (rival_native_run, rival_is_extra_car, the allocator),
// rival_shadow.cpp (rival_shadow_check), rival_native_car.cpp (the native ports).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/static_core.h"

// The allocation of the runs' clone, which is kept from run to run and freed here (by the free
// it came with) before the new pair takes over; null arguments put back malloc and free. Not
// while another thread runs a rival.
typedef void* (*RivalCloneAlloc)(size_t size);
typedef void (*RivalCloneFree)(void* block);
void rival_set_clone_allocator(RivalCloneAlloc alloc, RivalCloneFree release);

// The slot-1 car's gear, top speed, speed, fuel and engine output for one loop, on `record`
// (model k, gear, speed, fuel, position and laps set). `flag` is the caller's (1 from the shadow
// checks); the port does not depend on it.
void native_gear_speed(StaticCore* core, RivalRecord* record, uint32_t flag);
// The slot-1 car's lane bounds, passing flag and lateral velocity for one loop, on `record`;
// `offset` is the car-table offset of the slot-1 car (game_ram::kSlot1Offset).
void native_steering(StaticCore* core, RivalRecord* record, uint32_t offset);
// 1 when the car of `record` heads for the pits.
int native_wants_pit(const StaticCore* core, const RivalRecord* record);
