/*
 * Computes SHA-256 digests and CRC-32 checksums. sha256_hex sends the whole 64-byte blocks through
 * sha256_blocks and leaves the rest to sha256_finish, which pads it and writes the digest.
 * sha256_blocks chooses between the processor's SHA instructions and the portable
 * sha256_transform, and both advance the same eight-word state. That state belongs to the caller,
 * must begin as kInitial and has to see the blocks in message order.
 */
#include "core/digest.h"

#include <cstring>

#include "isa_level.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define VANTORIX_SHA_EXTENSIONS 1
#endif

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must be 1 to 31, since a shift by 32 is undefined; the constants used here all are.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

#if VANTORIX_SHA_EXTENSIONS
// SHA-NI with the SSSE3 and SSE4.1 shuffles it needs, asked of the processor once.
int detect_sha_extensions() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  // Worked out before the second query, which overwrites c.
  const int ssse3_sse41 = (c & bit_SSSE3) && (c & bit_SSE4_1);
  // Fails when the processor has no leaf 7, and the portable path is then used.
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return 0;
  return ssse3_sse41 && (b & bit_SHA) ? 1 : 0;
}

// The state is kept as ABEF and CDGH, the order the round instructions take.
__attribute__((target("sha,ssse3,sse4.1"))) void blocks_sha_extensions(uint32_t state[8], const uint8_t* data,
                                                                        size_t count) {
  // Reverses the bytes inside each 32-bit lane, because SHA-256 reads its message words big-endian
  // while the load is little-endian.
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  // These four shuffles regroup the words from a-d and e-h into the two halves the instructions
  // expect; the shuffles after the loop undo them.
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (; count > 0; --count, data += 64) {
    // Kept because each block ends by adding the state it started from.
    const __m128i abef_in = abef, cdgh_in = cdgh;
    __m128i w[4];
    for (int i = 0; i < 4; ++i)
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byte_swap);
    for (int i = 0; i < 16; ++i) {
      // The first four groups use the message itself. From then on w is a ring of the last 16
      // words: at i = 4 the slot with words 0-3 is replaced by words 16-19, built from words 0-4,
      // 9-12 and 14-15.
      if (i >= 4) {
        const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(w[i & 3], w[(i + 1) & 3]),
                                          _mm_alignr_epi8(w[(i + 3) & 3], w[(i + 2) & 3], 4));
        w[i & 3] = _mm_sha256msg2_epu32(sum, w[(i + 3) & 3]);
      }
      __m128i m = _mm_add_epi32(w[i & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * i)));
      // Each instruction does two rounds with the low two words of m. Its result is the new ABEF,
      // while the old ABEF serves as the new CDGH, so the two variables swap roles here and swap
      // back in the second call.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, m);
      // Moves the upper two round words down for the second pair of rounds.
      m = _mm_shuffle_epi32(m, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, m);
    }
    abef = _mm_add_epi32(abef, abef_in);
    cdgh = _mm_add_epi32(cdgh, cdgh_in);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}
#endif

// Level 1 stands for the SHA instructions and level 0 for the portable code; builds for other
// processors offer only 0.
IsaLevel g_blocks([] {
#if VANTORIX_SHA_EXTENSIONS
  return detect_sha_extensions();
#else
  return 0;
#endif
});
IsaSite g_blocks_site;

}  // namespace

int sha256_level(int level) { return g_blocks.cap(level); }
uint64_t sha256_level_runs(int level) { return g_blocks_site.runs(level); }

void sha256_blocks(uint32_t state[8], const uint8_t* data, size_t count) {
#if VANTORIX_SHA_EXTENSIONS
  if (g_blocks.get()) {
    g_blocks_site.ran(1);
    blocks_sha_extensions(state, data, count);
    return;
  }
#endif
  // Marked once a call, not once a block, and also when count is zero.
  g_blocks_site.ran(0);
  for (size_t i = 0; i < count; ++i) sha256_transform(state, data + 64 * i);
}

// Portable compression of one block, giving the same state as the instruction version.
void sha256_transform(uint32_t state[8], const uint8_t block[64]) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    // Assembled byte by byte, so the result does not depend on the host's byte order or on the
    // alignment of the block.
    w[i] = (uint32_t(block[i * 4]) << 24) | (uint32_t(block[i * 4 + 1]) << 16) |
           (uint32_t(block[i * 4 + 2]) << 8) | uint32_t(block[i * 4 + 3]);
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
    const uint32_t ch = (e & f) ^ (~e & g);
    const uint32_t t1 = h + s1 + ch + kRound[i] + w[i];
    const uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
    const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t2 = s0 + maj;
    // The order matters: each variable takes its neighbour's old value before that neighbour is
    // overwritten, and e needs d before d becomes c.
    h = g; g = f; f = e; e = d + t1;
    d = c; c = b; b = a; a = t1 + t2;
  }
  state[0] += a; state[1] += b; state[2] += c; state[3] += d;
  state[4] += e; state[5] += f; state[6] += g; state[7] += h;
}

// total_length counts the whole message in bytes, including blocks already processed, and the tail
// is what remains of it. The tail may hold at most 119 bytes, since 119 + 1 + 8 fills the 128-byte
// buffer. The state is advanced in place and cannot be extended afterwards.
void sha256_finish(uint32_t state[8], const uint8_t* tail, size_t tail_length, uint64_t total_length,
                   uint8_t digest[32]) {
  uint8_t block[128] = {};
  // The test lets a caller pass a null tail with length zero.
  if (tail_length) std::memcpy(block, tail, tail_length);
  block[tail_length] = 0x80;
  // The marker byte and the 8-byte length must fit after the tail: 55 bytes still need one block,
  // 56 need two.
  const size_t blocks = tail_length + 1 + 8 <= 64 ? 1 : 2;
  const uint64_t bits = total_length * 8;
  // Stores the bit count big-endian in the last eight bytes of the final block.
  for (int i = 0; i < 8; ++i) block[blocks * 64 - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  for (size_t i = 0; i < blocks; ++i) sha256_transform(state, block + i * 64);
  for (int i = 0; i < 8; ++i) {
    digest[i * 4] = static_cast<uint8_t>(state[i] >> 24);
    digest[i * 4 + 1] = static_cast<uint8_t>(state[i] >> 16);
    digest[i * 4 + 2] = static_cast<uint8_t>(state[i] >> 8);
    digest[i * 4 + 3] = static_cast<uint8_t>(state[i]);
  }
}

void sha256_hex(const void* data, size_t length, char out[65]) {
  static const char kHex[] = "0123456789abcdef";
  uint32_t state[8];
  std::memcpy(state, kInitial, sizeof state);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  const size_t whole = length / 64;
  // Under 64 bytes this processes nothing, and the digest comes from the padded tail alone.
  sha256_blocks(state, p, whole);
  uint8_t digest[32];
  sha256_finish(state, p + whole * 64, length % 64, length, digest);
  for (int i = 0; i < 32; ++i) {
    out[i * 2] = kHex[digest[i] >> 4];
    out[i * 2 + 1] = kHex[digest[i] & 15];
  }
  out[64] = 0;
}

// Bitwise CRC-32 with the reflected polynomial, lowest bit first. Empty input gives 0, because the
// initial and final inversions cancel.
uint32_t crc32_compute(const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= p[i];
    // The subtraction turns the low bit into a mask of all ones or all zeros, so the polynomial is
    // applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}
