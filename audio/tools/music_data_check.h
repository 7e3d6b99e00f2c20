// The checks of the music data sets and the assembler file that embeds them (the tool
// music_data_embed). A set is one of "trace", "vx2", "vx3", "cues".
#pragma once
#include <string>
#include <vector>

// The files of a set, in embedding order (empty for an unknown set).
std::vector<std::string> music_set_files(const std::string& set);

// Checks every file of `set` in `folder`. False with "FILE: what failed" in `error`.
bool music_set_check(const std::string& folder, const std::string& set, std::string* error);

// The assembler source that embeds the files of `sets` from `folder`: per file a symbol
// vx_music_<name> (16-byte aligned) and a u64 vx_music_<name>_size.
std::string music_data_assembly(const std::string& folder, const std::vector<std::string>& sets);
