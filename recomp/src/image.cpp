#include "recomp/image.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "core/digest.h"
#include "core/rom_verify.h"
#include "recomp/hex.h"

namespace recomp {

const char kWrongImage[] = "this image is not the one this program translates (US NTSC, revision 1.0): ";

namespace {

constexpr uint32_t kCopierHeader = 512;

uint16_t word_at(const std::vector<uint8_t>& b, uint32_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// 524288 as "524,288".
std::string grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string size_text(size_t size) {
  const std::string held = "holds " + grouped(size) + " bytes";
  if (size == kRomImageSize + kCopierHeader)
    return held + ", 512 more than the image, as a copier header adds: the image is exactly 524,288 bytes, "
                  "without one";
  if (size < kRomImageSize)
    return held + ", " + grouped(kRomImageSize - size) + " fewer than the image: the image is exactly 524,288 bytes";
  return held + ": the image is exactly 524,288 bytes";
}

// Which part of the header contract the bytes break, or "" when they keep it.
std::string header_text(const std::vector<uint8_t>& b) {
  if (std::memcmp(b.data() + 0x7FC0, "VANTORIX", 8) != 0) {
    std::string title;
    for (uint32_t i = 0x7FC0; i < 0x7FC8; ++i) title += (b[i] >= 0x20 && b[i] < 0x7F) ? char(b[i]) : '?';
    return "its header's title begins \"" + title + "\", not \"VANTORIX\"";
  }
  const struct {
    uint32_t at;
    uint8_t value;
    const char* what;
  } fields[] = {{0x7FD5, 0x20, "map mode"}, {0x7FD6, 0x00, "cartridge type"}, {0x7FD9, 0x01, "destination code"}};
  for (const auto& f : fields)
    if (b[f.at] != f.value)
      return std::string("its header's ") + f.what + " is $" + hex(b[f.at], 2) + ", not $" + hex(f.value, 2);
  if (word_at(b, 0x7FFC) != 0x8000) return "its reset vector is $" + hex(word_at(b, 0x7FFC), 4) + ", not $8000";
  return "";
}

// Which part of the checksum contract the bytes break, or "".
std::string checksum_text(const std::vector<uint8_t>& b) {
  uint32_t sum = 0;
  for (uint8_t byte : b) sum += byte;
  const uint16_t checksum = word_at(b, 0x7FDE), complement = word_at(b, 0x7FDC);
  if (uint16_t(sum) != checksum)
    return "its bytes add up to $" + hex(uint16_t(sum), 4) + " (modulo $10000), its header's checksum says $" +
           hex(checksum, 4) + ": a byte differs from the image's";
  if ((complement ^ checksum) != 0xFFFF)
    return "its header's checksum complement is $" + hex(complement, 4) + ", not $" + hex(checksum ^ 0xFFFF, 4);
  return "";
}

// The first own line of the manifest that states instruction bytes, as a site.
const Site* first_bytes(const Manifest& m, Site* from_expect) {
  const Site* best = nullptr;
  for (const Site& s : m.sites) {
    if (!s.from.empty() || (s.expect_any & ((1u << s.expect.size()) - 1)) == ((1u << s.expect.size()) - 1)) continue;
    if (!best || s.line < best->line) best = &s;
  }
  for (const Expect& e : m.expects) {
    if (best && best->line < e.line) continue;
    *from_expect = Site();
    from_expect->bank = e.bank;
    from_expect->address = e.address;
    from_expect->ctx = e.ctx;
    from_expect->expect = e.bytes;
    from_expect->line = e.line;
    best = from_expect;
  }
  return best;
}

}  // namespace

int image_accept(const std::string& name, std::vector<uint8_t> bytes, Image* out, std::string* error) {
  if (bytes.size() != kRomImageSize) {
    *error = name + " " + size_text(bytes.size());
    return 0;
  }
  char digest[65];
  sha256_hex(bytes.data(), bytes.size(), digest);
  char msg[256];
  if (!rom_verify_image_against(bytes.data(), bytes.size(), digest, nullptr, msg, sizeof msg)) {
    std::string detail = header_text(bytes);
    if (detail.empty()) detail = checksum_text(bytes);
    *error = name + ": " + (detail.empty() ? std::string(msg) : detail);
    return 0;
  }
  out->bytes = std::move(bytes);
  std::memcpy(out->digest, digest, sizeof digest);
  return 1;
}

int image_load(const std::string& path, Image* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return 0;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return image_accept(path, std::move(bytes), out, error);
}

int image_byte(const Image& image, uint8_t bank, uint16_t address, uint8_t* out) {
  if (address < 0x8000) return 0;
  const uint32_t offset = uint32_t(bank & 0x7F) * 0x8000 + (address - 0x8000u);
  if (offset >= image.bytes.size()) return 0;
  *out = image.bytes[offset];
  return 1;
}

int code_byte(const Manifest& m, const Image& image, uint8_t bank, uint16_t address, uint8_t* out) {
  if (!wram_bank(bank)) return image_byte(image, bank, address, out);
  const Copy* copy = manifest_copy(m, bank, address);
  return copy && image_byte(image, copy->src_bank, uint16_t(copy->src + (address - copy->lo)), out);
}

int image_matches(const std::vector<const Manifest*>& manifests, const Image& image, std::string* error) {
  for (const Manifest* m : manifests) {
    Site expect;
    const Site* s = first_bytes(*m, &expect);
    if (!s) continue;
    std::vector<uint8_t> held(s->expect.size(), 0);
    bool all = true;
    for (size_t i = 0; i < held.size(); ++i) all = code_byte(*m, image, s->bank, uint16_t(s->address + i), &held[i]) && all;
    if (all && site_bytes_match(*s, held.data())) continue;
    std::string at = addr_text(s->bank, s->address);
    if (const Copy* copy = wram_bank(s->bank) ? manifest_copy(*m, s->bank, s->address) : nullptr)
      at += ", copied from " + addr_text(copy->src_bank, uint16_t(copy->src + (s->address - copy->lo)));
    *error = "surface " + m->name + " expects " + site_bytes_text(*s) + " at " + at + " (" + where(m->at(s->line)) +
             "), the image holds " + (all ? bytes_text(held) : "no code") + " there";
    return 0;
  }
  return 1;
}

}  // namespace recomp
