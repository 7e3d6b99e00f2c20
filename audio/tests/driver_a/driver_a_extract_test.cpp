// Driver A's extraction on the upload cartridge, whose power-on code hands the block list at
// 01:8000 to the boot loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver_a_extraction.h"

namespace {

constexpr size_t kBlockList = 0x8000;  // image offset of 01:8000

// Returns as many bytes as the file holds, up to 524,288, or an empty vector after a recorded
// failure. A fatal assertion cannot be used in a function that returns a value, so callers that
// index the image check for empty first.
std::vector<uint8_t> read_cartridge() {
  std::vector<uint8_t> image(524288);
  FILE* f = std::fopen(UPLOAD_CARTRIDGE, "rb");
  EXPECT_NE(f, nullptr) << UPLOAD_CARTRIDGE;
  if (f == nullptr) return {};
  image.resize(std::fread(image.data(), 1, image.size(), f));
  std::fclose(f);
  return image;
}

uint16_t word_at(const std::vector<uint8_t>& image, size_t at) { return uint16_t(image[at] | image[at + 1] << 8); }

// The audio RAM the block list describes, and the jump address it ends with.
std::vector<uint8_t> listed_aram(const std::vector<uint8_t>& image, uint16_t* jump) {
  // Each block is a length word, a destination word and then its data, low bytes first. The first
  // length is at 0x8000, its destination at 0x8002 and its data from 0x8004. A zero length ends
  // the list, and its destination word is the jump address.
  std::vector<uint8_t> aram(65536, 0);
  size_t at = kBlockList;
  for (;;) {
    const uint16_t length = word_at(image, at);
    const uint16_t destination = word_at(image, at + 2);
    at += 4;
    if (length == 0) {
      *jump = destination;
      return aram;
    }
    // The cast wraps the destination at 64 KB, so a block running past $FFFF continues at $0000.
    for (uint16_t i = 0; i < length; ++i) aram[uint16_t(destination + i)] = image[at++];
  }
}

struct Extraction {
  int ok = 0;
  // The 0x55 fill makes a byte the extraction never wrote stand out, since listed_aram leaves
  // unlisted addresses at 0.
  std::vector<uint8_t> aram = std::vector<uint8_t>(65536, 0x55);
  std::string message;
};

Extraction extract(const std::vector<uint8_t>& image, const DriverUpload& want) {
  Extraction e;
  char msg[512] = "";
  e.ok = driver_upload_extract(image.data(), image.size(), &want, e.aram.data(), msg, sizeof msg);
  e.message = msg;
  return e;
}

TEST(DriverAExtract, ReturnsExactlyTheBytesSentAtTheirAddresses) {
  const std::vector<uint8_t> image = read_cartridge();
  ASSERT_FALSE(image.empty());
  uint16_t jump = 0;
  const std::vector<uint8_t> sent = listed_aram(image, &jump);
  const AramByte telling[] = {{0x0808, 0x1F}, {0x2003, 0xEF}};
  const Extraction e = extract(image, DriverUpload{jump, telling, 2, 100000});
  ASSERT_EQ(e.ok, 1) << e.message;
  for (uint32_t a = 0; a < 65536; ++a) ASSERT_EQ(e.aram[a], sent[a]) << "audio RAM $" << std::hex << a;
}

TEST(DriverAExtract, TheGamesDriverExpectationHoldsForAFaithfulUpload) {
  const Extraction e = extract(read_cartridge(), kDriverAUpload);
  EXPECT_EQ(e.ok, 1) << e.message;
}

struct Refusal {
  const char* name;
  DriverUpload want;
  const char* reason;
};

// The expected message names only $0801 and $2001, so the entries for $0800 and $1340 match the
// upload and must go unreported.
constexpr AramByte kWrongTelling[] = {{0x0800, 0x20}, {0x0801, 0xCC}, {0x1340, 0x6F}, {0x2001, 0x00}};

class DriverAExtractRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(DriverAExtractRefusal, SaysWhy) {
  const Extraction e = extract(read_cartridge(), GetParam().want);
  EXPECT_EQ(e.ok, 0);
  EXPECT_NE(e.message.find(GetParam().reason), std::string::npos) << e.message;
}

// Each case is wrong in one respect only; StepBudget, for instance, has the right jump address.
// The names become part of the test names, where GoogleTest allows no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverAExtractRefusal,
    ::testing::Values(
        Refusal{"JumpAddress", {0x0900, nullptr, 0, 100000}, "with the jump address $0800, not $0900"},
        Refusal{"StepBudget", {0x0800, nullptr, 0, 100}, "the upload had not finished after 100 steps"},
        Refusal{"TellingBytes",
                {0x0800, kWrongTelling, 4, 100000},
                "not the expected one: $0801 holds $CD, not $CC; $2001 holds $AD, not $00"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(DriverAExtract, RefusesAnImageTheSurfacesWereNotTranslatedFrom) {
  std::vector<uint8_t> image = read_cartridge();
  ASSERT_FALSE(image.empty());
  // Flips the first data byte of the first block, leaving the list's lengths and addresses intact.
  image[kBlockList + 4] ^= 0xFF;
  const Extraction e = extract(image, kDriverAUpload);
  EXPECT_EQ(e.ok, 0);
  EXPECT_EQ(e.message.rfind("the image is refused: ", 0), 0u) << e.message;
}

}  // namespace
