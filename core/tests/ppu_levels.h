// The instruction-set levels of the renderer's line decode (ppu::planar_decode_level) and colour
// stage (ppu::colour_stage_level), as the parameters of the level tests (testing/vector_level.h)
// of its background and object paths and of its colour math.
#pragma once
#include "ppu_render_internal.h"
#include "testing/vector_level.h"

inline constexpr VectorLevel kLineDecodeLevels[] = {
    {"words_line_decode", ppu::planar_decode_level, 0, ppu::planar_decode_runs},
    {"avx2_line_decode", ppu::planar_decode_level, 1, ppu::planar_decode_runs},
    {"avx512_line_decode", ppu::planar_decode_level, 2, ppu::planar_decode_runs}};
inline constexpr VectorLevel kColourStageLevels[] = {
    {"sse2_colour_stage", ppu::colour_stage_level, 0, ppu::colour_stage_runs},
    {"avx512_colour_stage", ppu::colour_stage_level, 1, ppu::colour_stage_runs}};
