/*
 * Checks the SHA-256 and CRC-32 routines against fixed expected values. A repeatable byte
 * generator supplies the longer inputs, and both algorithms use it. A suite parameterized by
 * vector level runs the same digests again, then compares the state left by the multi-block
 * routine with the state from transforming one block at a time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/digest.h"
#include "testing/vector_level.h"

namespace {

// The bytes run 3, 10, 17 and so on, repeating every 251 bytes. That period does not line up with
// 64-byte blocks, so neighbouring blocks differ. Changing the formula invalidates the stored
// digests and CRC values.
std::vector<uint8_t> generated(size_t n) {
  std::vector<uint8_t> d(n);
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>((i * 7 + 3) % 251);
  return d;
}

std::string hex_of(const void* data, size_t n) {
  // Room for 64 hex digits and the terminator that the conversion to std::string relies on.
  char out[65];
  sha256_hex(data, n, out);
  return out;
}

TEST(Sha256, StandardVectors) {
  EXPECT_EQ(hex_of("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex_of("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const char* two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(hex_of(two_blocks, 56), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Digests of generated data, computed independently of this code; the lengths cover every
// padding boundary (one or two final blocks).
constexpr struct {
  // Padding needs at least nine bytes: one marker and eight for the length. So 55 bytes just fill
  // one block and 56 spill into a second; 119 and 120 do the same one block later. The longest
  // input is 15625 whole blocks and a tail of three bytes.
  size_t length;
  const char* digest;
} kGeneratedDigests[] = {
    {55, "1deace58c745f3ecadde68a5923f494c3703fa73f0306483ccb898a5826e8d70"},
    {56, "06dbe23685750e4d3881ded95047abaf93fa8f9c5d3501dc57c717a72ff1398e"},
    {63, "47fb38b12335c9298d09280515c0666489a189d1554bb0ac1a0740806ce9d8b6"},
    {64, "dfa798724b1a8014994f363e5da7474ed26ce3757fb29e07aa47ad5a9352d37b"},
    {65, "dd2eab5a5507d7717c63ce953d9ac61752c21e664425ad1227054722a0d97f69"},
    {119, "c6e0f435df5d7d265baacca31e0602c00aa22fa6d3819aed664649294c743756"},
    {120, "17eb8960823a644bde3065620bb9d45931fe8993fd8eb692a17aff0fd725db6a"},
    {1000003, "cfac01d21a4a2bf8dc11816e3b83d63d19e7f04b1921d5ae47379a08cf856cdd"},
};

TEST(Sha256, GeneratedDataAroundPaddingBoundaries) {
  for (const auto& c : kGeneratedDigests) {
    const auto d = generated(c.length);
    EXPECT_EQ(hex_of(d.data(), d.size()), c.digest) << c.length;
  }
}

class Sha256AtLevel : public AtVectorLevel {};

constexpr VectorSite kBlocksSite[] = {{"sha256_blocks", 0b11}};
uint64_t blocks_runs(int, int level) { return sha256_level_runs(level); }

// The blocks at the level give the digests of generated data, and the state of the rounds block
// by block, from the initial state and from states met in the middle of a message.
TEST_P(Sha256AtLevel, BlocksMatchThePortableRounds) {
  covers({0});
  for (const auto& c : kGeneratedDigests) {
    const auto d = generated(c.length);
    EXPECT_EQ(hex_of(d.data(), d.size()), c.digest) << c.length;
  }
  std::vector<uint8_t> data(64 * 40);
  // The seed must not be zero, because this xorshift sequence would then stay at zero.
  uint32_t x = 0x9E3779B9u;
  for (uint8_t& b : data) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  for (size_t count : {1u, 2u, 7u, 40u}) {
    uint32_t fast[8], portable[8];
    // Eight different words that also change with the count stand in for a mid-message state; both
    // copies start out equal.
    for (int i = 0; i < 8; ++i) fast[i] = portable[i] = 0x6a09e667u * uint32_t(i + 1) + uint32_t(count);
    sha256_blocks(fast, data.data(), count);
    // The portable state carries over from block to block, so a count of 7 also checks that the
    // fast routine chains its blocks in order.
    for (size_t b = 0; b < count; ++b) sha256_transform(portable, data.data() + 64 * b);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(fast[i], portable[i]) << count << " blocks, word " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Level, Sha256AtLevel,
                         ::testing::Values(VectorLevel{"portable_digest", sha256_level, 0, kBlocksSite, 1, blocks_runs},
                                           VectorLevel{"sha_extensions_digest", sha256_level, 1, kBlocksSite, 1,
                                                       blocks_runs}),
                         vector_level_name);

TEST(Crc32, StandardAndGeneratedValues) {
  EXPECT_EQ(crc32_compute("", 0), 0u);
  // The usual check value of CRC-32 for these nine digits.
  EXPECT_EQ(crc32_compute("123456789", 9), 0xCBF43926u);
  const struct {
    size_t length;
    uint32_t crc;
  } cases[] = {{55, 0x6789CF35u}, {64, 0x4B082B09u}, {120, 0x25C1532Au}, {1000003, 0x9DF475A2u}};
  for (const auto& c : cases) {
    const auto d = generated(c.length);
    EXPECT_EQ(crc32_compute(d.data(), d.size()), c.crc) << c.length;
  }
}

}  // namespace
