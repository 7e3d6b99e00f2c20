// What a device context shows of a rectangle, as 32-bit pixels (Windows only).
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

// Copies width x height pixels from (x, y) of `source` into `pixels` (0x00RRGGBB, rows from
// the top); false when the copy failed.
bool copy_pixels(HDC source, int x, int y, int width, int height, std::vector<uint32_t>* pixels);
