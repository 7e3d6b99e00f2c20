// The instruction-set levels of the renderer's line decode (ppu::planar_decode_level), as the
// parameters of the level tests (testing/vector_level.h) of its background and object paths.
#pragma once
#include "ppu_render_internal.h"
#include "testing/vector_level.h"

inline constexpr VectorLevel kLineDecodeLevels[] = {{"words_line_decode", ppu::planar_decode_level, 0},
                                                     {"avx2_line_decode", ppu::planar_decode_level, 1},
                                                     {"avx512_line_decode", ppu::planar_decode_level, 2}};
