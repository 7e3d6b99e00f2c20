// Valid time-trial runs for tests.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "host/time_trial_store.h"

using Splits = std::array<uint32_t, 3>;

// A complete run whose laps have the given S1, S2 and S3 times.
TimeTrialResult make_run(uint8_t track, uint8_t car, uint8_t gearbox, const std::vector<Splits>& laps,
                         const char* name = "ACE     ", uint32_t run_number = 0);

// A one-lap run of `total` frames (split into near thirds).
TimeTrialResult make_lap_run(uint8_t track, uint8_t car, uint8_t gearbox, uint32_t total, uint32_t run_number = 0);

bool same_bytes(const TimeTrialResult& a, const TimeTrialResult& b);
