// The cartridge image: the contracts the core checks, its bytes behind the LoROM map and the
// manifests' work-RAM copies, and whether it is the image that the manifests describe.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "recomp/manifest.h"

namespace recomp {

struct Image {
  std::vector<uint8_t> bytes;
  char digest[65] = {};
};

// The first words of every stop that finds the image to be another one than the game's: by its
// size, header contract or checksum (kWrongImage), or, where those agree, by a byte that a
// manifest states (kStatedBytesDiffer: another revision of the game, or a wrong manifest line).
extern const char kWrongImage[];
extern const char kStatedBytesDiffer[];

// Reads and verifies an image (size, header contract, checksum) and computes its SHA-256. Only a
// regular file is read, and only when it holds the image's size; on a refusal `wrong` (when
// given) tells an image that breaks a contract ("PATH holds 300,000 bytes, ...") from a path
// that names no file to read ("PATH is a folder, not a regular file").
int image_load(const std::string& path, Image* out, std::string* error, bool* wrong = nullptr);
// The same checks on bytes already in memory; a refusal says which part of which contract the
// bytes break ("NAME holds 524,800 bytes: ...", "NAME: its header's map mode is $21, not $20").
int image_accept(const std::string& name, std::vector<uint8_t> bytes, Image* out, std::string* error);

// The image byte behind a LoROM address (banks $00-$0F and mirrors, $8000-$FFFF); 0 when none.
int image_byte(const Image& image, uint8_t bank, uint16_t address, uint8_t* out);
// A byte of a manifest's code: the LoROM map, or in banks $7E-$7F the copy that fills the address;
// 0 where neither holds a byte.
int code_byte(const Manifest& m, const Image& image, uint8_t bank, uint16_t address, uint8_t* out);

// Before anything is traced or walked: every line of each manifest that states instruction bytes
// (an 'expect' or a special site of its own, ?? bytes aside) finds all of them in the image. 1,
// or 0 with "surface NAME expects ... at BB:AAAA (file:line), the image holds ... there" for the
// first line, in the manifests' order and then by line, that does not (its file:line in `line`,
// when given).
int image_matches(const std::vector<const Manifest*>& manifests, const Image& image, std::string* error,
                  std::string* line = nullptr);

}  // namespace recomp
