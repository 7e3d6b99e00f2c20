/*
 * Decides whether a file is the one ROM image that can be translated, and reads its bytes by
 * processor address. image_load reads the file and hands a buffer of the right size to
 * image_accept, which lets the core verify it and then stores it with its digest. From then on
 * code_byte finds a byte, in ROM directly and in work RAM through the manifest's copies.
 * image_matches builds on that to compare the bytes that manifest lines state with the image, so
 * it needs a filled Image.
 */
#include "recomp/image.h"

#include <algorithm>
#include <cstring>

#include "core/digest.h"
#include "core/rom_verify.h"
#include "platform/input_file.h"
#include "recomp/hex.h"

namespace recomp {

const char kWrongImage[] = "this image is not the one this program translates (US NTSC, revision 1.0): ";
const char kStatedBytesDiffer[] =
    "this image keeps the game's size, header, checksum and reset vector, but not a byte that a manifest states: ";

namespace {

constexpr uint32_t kCopierHeader = 512;

uint16_t word_at(const std::vector<uint8_t>& b, uint32_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// 524288 as "524,288".
std::string grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the count from it to the end is a multiple of three: in
    // 524288 that is i = 3, with 6 - 3 = 3 digits left. The test of i prevents a leading comma.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string size_text(uint64_t size) {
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
  // Offset 7FC0 is what image_byte reads as 00:FFC0. The fixed offsets here and below are read
  // without a bounds check, so the caller must have settled the size first.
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
  // The sum includes the checksum and its complement. When these two agree they add the same $1FE
  // whatever the checksum is, as a byte and its complement make $FF.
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

// Every own line of the manifest that states instruction bytes, as sites, in line order.
std::vector<Site> stated_bytes(const Manifest& m) {
  std::vector<Site> lines;
  // Bit i of expect_any frees byte i. For three bytes the full mask is 7: a site with 6 still
  // states its first byte and stays, while one with 7 states nothing and is left out, as is one
  // without bytes.
  for (const Site& s : m.sites)
    if (s.from.empty() && (s.expect_any & ((1u << s.expect.size()) - 1)) != ((1u << s.expect.size()) - 1))
      lines.push_back(s);
  for (const Expect& e : m.expects) {
    Site s;
    s.bank = e.bank;
    s.address = e.address;
    s.ctx = e.ctx;
    s.expect = e.bytes;
    s.line = e.line;
    lines.push_back(s);
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Site& a, const Site& b) { return a.line < b.line; });
  return lines;
}

}  // namespace

// On a refusal out is left untouched. The core decides; the header and checksum texts just put its
// refusal into words, and where they find no broken part the core's own message is used.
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

// The flag wrong tells two failures apart: it stays false when the file could not be read and
// turns true when the bytes were read but refused. identify chooses its message by it. The pointer
// may be null.
int image_load(const std::string& path, Image* out, std::string* error, bool* wrong) {
  if (wrong) *wrong = false;
  uint64_t size = 0;
  std::string fault = input_file_fault(path, &size);
  // One byte past the image's size tells a longer file: it is never read whole.
  std::vector<uint8_t> bytes;
  if (fault.empty()) fault = input_file_read_head(path, kRomImageSize + 1, &bytes);
  if (!fault.empty()) {
    *error = path + " " + fault;
    return 0;
  }
  // The read stops one byte past the image's size, so for a longer file the count of bytes read is
  // not its length; the size found beforehand is reported if it is larger.
  if (bytes.size() != kRomImageSize) {
    *error = path + " " + size_text(bytes.size() > kRomImageSize && size > bytes.size() ? size : bytes.size());
  } else if (image_accept(path, std::move(bytes), out, error)) {
    return 1;
  }
  if (wrong) *wrong = true;
  return 0;
}

// A bank shows 32 KB of the image at 8000-FFFF, and bit 7 of the bank is ignored: 01:8000 and
// 81:8000 are both offset 8000. Below 8000 or past the end of the image the answer is 0 and out
// keeps its value.
int image_byte(const Image& image, uint8_t bank, uint16_t address, uint8_t* out) {
  if (address < 0x8000) return 0;
  const uint32_t offset = uint32_t(bank & 0x7F) * 0x8000 + (address - 0x8000u);
  if (offset >= image.bytes.size()) return 0;
  *out = image.bytes[offset];
  return 1;
}

// An address in work RAM is traced back through the copy that covers it: with lo 2000 and src
// 9000, 2005 is read at 9005 of the source bank. Without such a copy the answer is 0.
int code_byte(const Manifest& m, const Image& image, uint8_t bank, uint16_t address, uint8_t* out) {
  if (!wram_bank(bank)) return image_byte(image, bank, address, out);
  const Copy* copy = manifest_copy(m, bank, address);
  return copy && image_byte(image, copy->src_bank, uint16_t(copy->src + (address - copy->lo)), out);
}

int image_matches(const std::vector<const Manifest*>& manifests, const Image& image, std::string* error,
                  std::string* line) {
  for (const Manifest* m : manifests)
    for (const Site& s : stated_bytes(*m)) {
      std::vector<uint8_t> held(s.expect.size(), 0);
      bool all = true;
      // code_byte stands to the left of && so that it still runs for the later bytes after one has
      // failed.
      for (size_t i = 0; i < held.size(); ++i) all = code_byte(*m, image, s.bank, uint16_t(s.address + i), &held[i]) && all;
      if (all && site_bytes_match(s, held.data())) continue;
      std::string at = addr_text(s.bank, s.address);
      if (const Copy* copy = wram_bank(s.bank) ? manifest_copy(*m, s.bank, s.address) : nullptr)
        at += ", copied from " + addr_text(copy->src_bank, uint16_t(copy->src + (s.address - copy->lo)));
      const std::string stated = where(m->at(s.line));
      *error = "surface " + m->name + " expects " + site_bytes_text(s) + " at " + at + " (" + stated +
               "), the image holds " + (all ? bytes_text(held) : "no code") + " there";
      if (line) *line = stated;
      return 0;
    }
  return 1;
}

}  // namespace recomp
