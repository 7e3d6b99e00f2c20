// The TransferStream parser: magic, u32 count, then records of u16 destination, u32 length and
// the bytes, ending exactly at the end of the stream.
#include <cstring>

#include "edition/music_engine_seams.h"

namespace {

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool parse(const char* magic, const uint8_t* bytes, size_t size, std::vector<TransferRecord>* out) {
  if (bytes == nullptr || out == nullptr || size < 12 || std::memcmp(bytes, magic, 8) != 0) return false;
  const uint32_t n = le32(bytes + 8);
  size_t at = 12;
  for (uint32_t i = 0; i < n; ++i) {
    if (size - at < 6) return false;
    const uint16_t destination = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    const uint32_t length = le32(bytes + at + 2);
    at += 6;
    if (length > size - at) return false;  // compared against what is left: no wrap
    out->push_back(TransferRecord{destination, std::vector<uint8_t>(bytes + at, bytes + at + length)});
    at += length;
  }
  return at == size;
}

}  // namespace

bool vx2_parse_stream(const uint8_t* bytes, size_t size, std::vector<TransferRecord>* out) {
  return parse("VX2XFER1", bytes, size, out);
}

bool vx3_parse_stream(const uint8_t* bytes, size_t size, std::vector<TransferRecord>* out) {
  return parse("VX3XFER1", bytes, size, out);
}
