// Snapshot file: the whole running machine in one file (src/snapshot.cpp).
//
// Offset          Size   Contents (little-endian)
//      0             40  SnapshotHeader
//     40      core size  the first (core size) bytes of the StaticCore layout
//     40 + core size     audio block: game AudioSnapshot, VX2, VX3 and trace-player sections
//
// Version 4 is written (1,239,656 bytes); versions 1-4 are read, versions 1-3 being shorter
// prefixes of the record. The stored record has its pointers, callbacks, stop and inside-hook
// bytes and the sample ring zero. Written through "<path>.writing" and an atomic replace.
// UI thread only, between frame runs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/static_core.h"

constexpr uint32_t kSnapshotVersion = 4;

// 40 bytes at the start of the file.
struct SnapshotHeader {
  char magic[8];            // 0  "VXSNAP27"
  uint32_t version;         // 8  4 when written; 1-4 read
  uint32_t core_size;       // 12 the stored prefix of the record, by version
  uint32_t audio_size;      // 16 exactly snapshot_audio_size()
  uint32_t zero;            // 20 not checked when read
  uint64_t core_checksum;   // 24 snapshot_checksum of the stored core bytes
  uint64_t audio_checksum;  // 32 snapshot_checksum of the audio block
};
static_assert(sizeof(SnapshotHeader) == 40);
// Every field with its offset (the list the layout checks and the snapshot fuzz targets share).
#define SNAPSHOT_HEADER_FIELDS(X)                                                                \
  X(magic, 0) X(version, 8) X(core_size, 12) X(audio_size, 16) X(zero, 20) X(core_checksum, 24) \
  X(audio_checksum, 32)
#define SNAPSHOT_HEADER_AT(field, offset) static_assert(offsetof(SnapshotHeader, field) == (offset), #field);
SNAPSHOT_HEADER_FIELDS(SNAPSHOT_HEADER_AT)
#undef SNAPSHOT_HEADER_AT

// Writes a version-4 file at the UTF-8 `path`; the live machine is not changed. 1 with `msg`
// emptied, else 0 with the reason; the file at `path` is then as it was.
int snapshot_save(const StaticCore* core, const char* path, char* msg, size_t cap);

// Reads a file of version 1-4 and replaces the live machine (keeping its image pointer, hooks,
// event mask and callbacks). A record or section holding values that no frame run leaves (the
// scheduler off the line timing, interrupt service under way or an NMI where the frame does not
// raise it, a failure without its text, the game's audio more than a frame behind, an instance's
// or an engine's state that no run leaves, staged records that would not read back, a music
// source past VX3) is refused with the corrupt-file text; a running record whose game resumes at
// a key no surface of this build holds, as made by another build. Every check runs before
// anything is restored, so on 0 the core and the audio instances are as they were.
int snapshot_load(StaticCore* core, const char* path, char* msg, size_t cap);

// Total size of the audio block: the four sections' sizes added up.
uint64_t snapshot_audio_size();

// FNV-1a over 64 bits with the offset basis 0x14650FB0739D0383.
uint64_t snapshot_checksum(const uint8_t* bytes, size_t length);
