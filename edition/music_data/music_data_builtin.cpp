// The music data sets built into the program: the bytes come from the generated assembler
// file (one symbol and one u64 size per file); the sets not built in stay null.
#include <cstdint>

#include "edition/music_data.h"

// C linkage keeps the names unmangled so that they match the assembler's symbols. The array is
// declared without a length, so sizeof cannot give one and the size has to come from the second
// symbol. The expansion ends in a semicolon, which is why the uses have none.
#define MUSIC_FILE(sym)             \
  extern "C" const uint8_t sym[];   \
  extern "C" const uint64_t sym##_size;

#if VANTORIX_MUSIC_TRACE
// The declarations sit inside the condition, so a build without this set needs none of its symbols
// to link. A flag that is not defined counts as 0.
MUSIC_FILE(vx_music_trace_0)
MUSIC_FILE(vx_music_trace_1)
MUSIC_FILE(vx_music_trace_2)
MUSIC_FILE(vx_music_trace_3)
MUSIC_FILE(vx_music_trace_4)
MUSIC_FILE(vx_music_trace_5)
MUSIC_FILE(vx_music_trace_6)
#define TRACE(n) reinterpret_cast<const PortTraceRecord*>(vx_music_trace_##n)
#define COUNT(n) static_cast<uint32_t>(vx_music_trace_##n##_size / sizeof(PortTraceRecord))
const TraceData* music_data_trace() {
  // The sizes are values read from other symbols, so the table is filled on the first call and
  // kept for later ones. COUNT turns bytes into whole records; a remainder smaller than one record
  // is dropped by the division.
  static const TraceData data = {
      {TRACE(0), TRACE(1), TRACE(2), TRACE(3), TRACE(4), TRACE(5), TRACE(6)},
      {COUNT(0), COUNT(1), COUNT(2), COUNT(3), COUNT(4), COUNT(5), COUNT(6)},
  };
  // The table has static storage: callers share it and must not free it.
  return &data;
}
#else
// Callers must test for null before using the set.
const TraceData* music_data_trace() { return nullptr; }
#endif

#if VANTORIX_MUSIC_VX2
MUSIC_FILE(vx_music_vx2_aram)
MUSIC_FILE(vx_music_vx2_base)
MUSIC_FILE(vx_music_vx2_track1)
MUSIC_FILE(vx_music_vx2_track2)
MUSIC_FILE(vx_music_vx2_track3)
const TransferData* music_data_vx2() {
  // The count 4 must match both lists, and the lists must keep the same order, since entry n of
  // one is the size of entry n of the other.
  static const TransferData data = {
      vx_music_vx2_aram,
      vx_music_vx2_aram_size,
      4,
      {vx_music_vx2_base, vx_music_vx2_track1, vx_music_vx2_track2, vx_music_vx2_track3},
      {vx_music_vx2_base_size, vx_music_vx2_track1_size, vx_music_vx2_track2_size, vx_music_vx2_track3_size},
  };
  return &data;
}
#else
const TransferData* music_data_vx2() { return nullptr; }
#endif

#if VANTORIX_MUSIC_VX3
MUSIC_FILE(vx_music_vx3_aram)
MUSIC_FILE(vx_music_vx3_track0)
MUSIC_FILE(vx_music_vx3_track1)
MUSIC_FILE(vx_music_vx3_track2)
MUSIC_FILE(vx_music_vx3_track3)
MUSIC_FILE(vx_music_vx3_track4)
MUSIC_FILE(vx_music_vx3_track5)
MUSIC_FILE(vx_music_vx3_track6)
const TransferData* music_data_vx3() {
  // Here the tracks start at 0 and there is no base, so seven entries are needed in both lists.
  static const TransferData data = {
      vx_music_vx3_aram,
      vx_music_vx3_aram_size,
      7,
      {vx_music_vx3_track0, vx_music_vx3_track1, vx_music_vx3_track2, vx_music_vx3_track3, vx_music_vx3_track4,
       vx_music_vx3_track5, vx_music_vx3_track6},
      {vx_music_vx3_track0_size, vx_music_vx3_track1_size, vx_music_vx3_track2_size, vx_music_vx3_track3_size,
       vx_music_vx3_track4_size, vx_music_vx3_track5_size, vx_music_vx3_track6_size},
  };
  return &data;
}
#else
const TransferData* music_data_vx3() { return nullptr; }
#endif

#if VANTORIX_MUSIC_CUES
MUSIC_FILE(vx_music_cue_move)
MUSIC_FILE(vx_music_cue_accept)
MUSIC_FILE(vx_music_cue_finish)
const CueSampleData* music_data_cues() {
  // Pointers and sizes alternate in this table. Exchanging two whole pairs would still compile and
  // swap the cues.
  static const CueSampleData data = {
      vx_music_cue_move,   vx_music_cue_move_size,   vx_music_cue_accept,
      vx_music_cue_accept_size, vx_music_cue_finish, vx_music_cue_finish_size,
  };
  return &data;
}
#else
const CueSampleData* music_data_cues() { return nullptr; }
#endif
