// The instruction-set levels of the renderer's line decode (ppu::planar_decode_level), colour
// stage (ppu::colour_stage_level) and front-pixel pick (ppu::front_pick_level), with their sites,
// as the parameters of the level tests (testing/vector_level.h) of its background and object
// paths, its colour math and its frames.
#pragma once
#include <iterator>

#include "ppu_render_internal.h"
#include "testing/vector_level.h"

// By ppu::DecodeSite.
inline constexpr VectorSite kLineDecodeSites[] = {{"line decode", 0b111},   {"mosaic blocks", 0b011},
                                                   {"objects", 0b111},       {"objects found", 0b101},
                                                   {"overlay sprites", 0b101}};
static_assert(std::size(kLineDecodeSites) == ppu::kDecodeSites);
inline constexpr VectorSite kColourStageSite[] = {{"colour stage", 0b11}};
inline constexpr VectorSite kFrontPickSite[] = {{"front-pixel pick", 0b111}};

inline uint64_t colour_stage_runs(int, int level) { return ppu::colour_stage_runs(level); }
inline uint64_t front_pick_runs(int, int level) { return ppu::front_pick_runs(level); }

// `name` at `level` of the line decode, the colour stage or the front-pixel pick.
constexpr VectorLevel decode_at(const char* name, int level) {
  return {name, ppu::planar_decode_level, level, kLineDecodeSites, ppu::kDecodeSites, ppu::planar_decode_runs};
}
constexpr VectorLevel colour_stage_at(const char* name, int level) {
  return {name, ppu::colour_stage_level, level, kColourStageSite, 1, colour_stage_runs};
}
constexpr VectorLevel front_pick_at(const char* name, int level) {
  return {name, ppu::front_pick_level, level, kFrontPickSite, 1, front_pick_runs};
}

inline constexpr VectorLevel kLineDecodeLevels[] = {
    decode_at("words_line_decode", 0), decode_at("avx2_line_decode", 1), decode_at("avx512_line_decode", 2)};
inline constexpr VectorLevel kColourStageLevels[] = {colour_stage_at("sse2_colour_stage", 0),
                                                     colour_stage_at("avx512_colour_stage", 1)};
