// Music data sets of the real shapes with made-up bytes, for the tests of the data-set checks
// and of the embedding: the file names, sizes, counts, times and framing the checks expect.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Every file of `set` ("trace", "vx2", "vx3", "cues") by name.
std::map<std::string, std::vector<uint8_t>> fake_music_set(const std::string& set);

// Writes `files` into `folder`; false when a file cannot be written.
bool write_music_files(const std::string& folder, const std::map<std::string, std::vector<uint8_t>>& files);

// A TransferStream of `size` bytes and `count` transfers: `first` (destination, length) at the
// start, `last` at the end when its length is not zero, and filler transfers between, one after
// another from `fill_from` when it is not zero.
std::vector<uint8_t> shaped_stream(const char* magic, size_t size, size_t count,
                                   const std::vector<std::pair<uint16_t, size_t>>& first,
                                   std::pair<uint16_t, size_t> last, uint16_t fill_from = 0);
