// SHA-256 (FIPS 180-4) and the reflected CRC-32.
#pragma once
#include <cstddef>
#include <cstdint>

// One 64-byte block step of SHA-256 on the eight-word state.
void sha256_transform(uint32_t state[8], const uint8_t block[64]);

// `count` consecutive 64-byte blocks: with the processor's SHA extensions where it has them
// (asked once at run time; level 1), else block by block with sha256_transform (level 0). Both
// give the same state.
void sha256_blocks(uint32_t state[8], const uint8_t* data, size_t count);

// Caps sha256_blocks at `level` (at most what the processor has); -1 leaves it. Returns the
// level taken. sha256_level_runs: the calls of sha256_blocks that ran the code of `level` so far.
int sha256_level(int level);
uint64_t sha256_level_runs(int level);

// Final padding: hashes the last `tail_length` (< 64) bytes with the big-endian bit length of
// the whole message (`total_length` bytes) and writes the 32-byte digest.
void sha256_finish(uint32_t state[8], const uint8_t* tail, size_t tail_length, uint64_t total_length,
                   uint8_t digest[32]);

// SHA-256 of `length` bytes as 64 lowercase hex digits and a NUL.
void sha256_hex(const void* data, size_t length, char out[65]);

// Standard reflected CRC-32 (polynomial 0xEDB88320, initial and final XOR 0xFFFFFFFF).
uint32_t crc32_compute(const void* data, size_t length);
