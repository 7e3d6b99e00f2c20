/*
 * Checks which images the cartridge verifier accepts, which message a refusal gives and what is
 * left in the info record. The checks run in a fixed order, size, digest, header, then checksum,
 * and the first to fail chooses the message. Tests start from a synthetic cartridge and damage a
 * copy of it. rom_verify_image takes no digest from its caller, while rom_verify_image_against
 * does; passing it the damaged image's own digest is how the tests reach the header and checksum
 * checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/digest.h"
#include "core/rom_verify.h"
#include "testing/synthetic_cartridge.h"

namespace {

constexpr const char* kSizeText = "The exact 524,288-byte unheadered Vantorix (USA) ROM is required.";
constexpr const char* kDigestText = "ROM SHA-256 mismatch; this build accepts only Vantorix (USA) revision 1.0.";
constexpr const char* kHeaderText = "ROM header contract mismatch.";
constexpr const char* kChecksumText = "ROM checksum contract mismatch.";
constexpr const char* kNoImageText =
    "This build was made without the cartridge image and accepts none; build it with the image "
    "(./scripts/run.sh -DVANTORIX_ROM=/path/to/image.sfc).";

std::string digest_of(const std::vector<uint8_t>& image) {
  // A SHA-256 is 64 hex digits, plus the terminating zero.
  char hex[65];
  sha256_hex(image.data(), image.size(), hex);
  return hex;
}

bool info_is_zero(const RomInfo& info) {
  RomInfo zero;
  std::memset(&zero, 0, sizeof zero);
  // Compares raw bytes, padding included, which is why the reference record is cleared with memset
  // and not by an initializer.
  return std::memcmp(&info, &zero, sizeof info) == 0;
}

TEST(RomVerify, AcceptsTheTestCartridgeAndFillsInfo) {
  const auto image = synthetic_cartridge();
  RomInfo info;
  // The 0xCC fill exposes fields that the verifier leaves unset, just as the stale message shows
  // that success must empty the text.
  std::memset(&info, 0xCC, sizeof info);
  char msg[256] = "stale";
  ASSERT_EQ(rom_verify_image(image.data(), image.size(), &info, msg, sizeof msg), 1) << msg;
  EXPECT_STREQ(msg, "");
  EXPECT_EQ(info.size, 524288u);
  EXPECT_EQ(info.size_again, 524288u);
  EXPECT_EQ(info.crc32, crc32_compute(image.data(), image.size()));
  EXPECT_EQ(info.reset_vector, 0x8000);
  // Stored low byte first. The complement is the same value with all 16 bits flipped, so the two
  // add up to 0xFFFF.
  EXPECT_EQ(info.checksum, image[0x7FDE] | (image[0x7FDF] << 8));
  EXPECT_EQ(info.complement, info.checksum ^ 0xFFFF);
  EXPECT_EQ(info.zero0, 0);
  EXPECT_EQ(info.map_mode, 0x20);
  EXPECT_EQ(info.cartridge_type, 0x00);
  EXPECT_EQ(info.destination, 0x01);
  EXPECT_EQ(info.version, 0x00);
  // The title is 21 bytes padded with spaces, so its length is given explicitly; title_end is
  // checked separately as zero.
  EXPECT_EQ(std::string(info.title, 21), "VANTORIX             ");
  EXPECT_EQ(info.title_end, 0);
  EXPECT_EQ(std::string(info.sha256), digest_of(image));
  EXPECT_EQ(info.reserved[0] | info.reserved[1], 0);
}

TEST(RomVerify, NullInfoAndNullMessageAreAllowed) {
  const auto image = synthetic_cartridge();
  EXPECT_EQ(rom_verify_image(image.data(), image.size(), nullptr, nullptr, 0), 1);
  EXPECT_EQ(rom_verify_image(image.data(), image.size() - 1, nullptr, nullptr, 0), 0);
  char msg[8] = "x";
  EXPECT_EQ(rom_verify_image(nullptr, 0, nullptr, msg, 0), 0);
  EXPECT_STREQ(msg, "x");  // cap 0: nothing written
}

TEST(RomVerify, SizeIsCheckedBeforeAnything) {
  auto headed = synthetic_cartridge();
  headed.insert(headed.begin(), 512, 0);  // copier header
  // One size too large by the 512-byte header, one a single byte short, a null pointer with the
  // right size, and an empty image. The null pointer gets the size text as well.
  const struct {
    const uint8_t* data;
    size_t size;
  } cases[] = {{headed.data(), headed.size()}, {headed.data(), 524287}, {nullptr, 524288}, {headed.data(), 0}};
  for (const auto& c : cases) {
    RomInfo info;
    std::memset(&info, 0xCC, sizeof info);
    char msg[256];
    EXPECT_EQ(rom_verify_image(c.data, c.size, &info, msg, sizeof msg), 0);
    EXPECT_STREQ(msg, kSizeText);
    EXPECT_TRUE(info_is_zero(info));
  }
}

TEST(RomVerify, AnotherImageGetsTheDigestMessageEvenWithABrokenHeader) {
  auto other = synthetic_cartridge(7);
  // Header and checksum are broken on top of the wrong digest, so getting the digest text proves
  // that check comes first.
  std::memcpy(other.data() + 0x7FC0, "OTHERGAM", 8);
  other[0x7FDE] ^= 1;
  char msg[256];
  RomInfo info;
  EXPECT_EQ(rom_verify_image(other.data(), other.size(), &info, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, kDigestText);
  EXPECT_TRUE(info_is_zero(info));
}

// A build made without the image has no digest: the right image is refused with the text that
// says how the build was made, never with the one that calls the image wrong.
TEST(RomVerify, ProductDigestSeamAcceptsNothingWhenEmpty) {
  const auto image = synthetic_cartridge();
  char msg[256];
  EXPECT_EQ(rom_verify_image_against(image.data(), image.size(), "", nullptr, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, kNoImageText);
  EXPECT_EQ(rom_verify_image_against(image.data(), image.size(), nullptr, nullptr, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, kNoImageText);
  // The size still comes first.
  EXPECT_EQ(rom_verify_image_against(image.data(), image.size() - 1, "", nullptr, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, kSizeText);
  // Upper-case digits are a different text.
  std::string upper = digest_of(image);
  // The cast to unsigned char matters because toupper is undefined for negative values, which a
  // plain char can hold.
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(rom_verify_image_against(image.data(), image.size(), upper.c_str(), nullptr, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, kDigestText);
}

// Each broken header or checksum, verified against its own digest so only the later checks differ.
TEST(RomVerify, HeaderAndChecksumContracts) {
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
    // True recomputes the checksum after the damage, so that the header field alone is at fault;
    // false leaves the stored sum as it was.
    bool refix_checksum;
    // An empty text marks a case that must be accepted; the expected result is derived from it.
    const char* message;
  };
  // The title rows mark the end of the compared text: a change at 0x7FC7, its eighth byte, is
  // refused, while one at 0x7FC8 passes. The header_and_checksum row breaks both and expects the
  // header text, which fixes the order of those two checks.
  const Case cases[] = {
      {"title", [](std::vector<uint8_t>& i) { i[0x7FC7] = 'Y'; }, true, kHeaderText},
      {"map_mode", [](std::vector<uint8_t>& i) { i[0x7FD5] = 0x21; }, true, kHeaderText},
      {"cartridge_type", [](std::vector<uint8_t>& i) { i[0x7FD6] = 0x02; }, true, kHeaderText},
      {"destination", [](std::vector<uint8_t>& i) { i[0x7FD9] = 0x00; }, true, kHeaderText},
      {"reset_vector", [](std::vector<uint8_t>& i) { i[0x7FFC] = 0x01; }, true, kHeaderText},
      {"header_and_checksum", [](std::vector<uint8_t>& i) { i[0x7FD5] = 0x30; }, false, kHeaderText},
      {"sum", [](std::vector<uint8_t>& i) { i[0x1234] ^= 0x40; }, false, kChecksumText},
      {"complement", [](std::vector<uint8_t>& i) { i[0x7FDC] ^= 1; i[0x7FDD] ^= 0x80; }, false, kChecksumText},
      {"version_is_free", [](std::vector<uint8_t>& i) { i[0x7FDB] = 3; }, true, ""},
      {"title_tail_is_free", [](std::vector<uint8_t>& i) { i[0x7FC8] = 'Q'; }, true, ""},
  };
  for (const auto& c : cases) {
    auto image = synthetic_cartridge();
    c.damage(image);
    if (c.refix_checksum) synthetic_fix_checksum(image);
    // Taken after the damage and the checksum repair, since a digest of earlier bytes would stop
    // the image at the digest check.
    const std::string digest = digest_of(image);
    char msg[256];
    RomInfo info;
    const int ok = rom_verify_image_against(image.data(), image.size(), digest.c_str(), &info, msg, sizeof msg);
    EXPECT_EQ(ok, c.message[0] == 0 ? 1 : 0) << c.name;
    EXPECT_STREQ(msg, c.message) << c.name;
    if (!ok) {
      EXPECT_TRUE(info_is_zero(info)) << c.name;
    }
  }
}

TEST(RomVerify, MessagesAreTruncatedToTheBuffer) {
  char msg[10];
  EXPECT_EQ(rom_verify_image(nullptr, 0, nullptr, msg, sizeof msg), 0);
  // Ten bytes hold nine characters and the terminating zero.
  EXPECT_EQ(std::string(msg), std::string(kSizeText).substr(0, 9));
}

}  // namespace
