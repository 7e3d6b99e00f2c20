// Recording double of the calls the core makes into the audio side (the APU port bridge, the
// game instance's status, the four instances' AudioSnapshots and the engines' claims of their
// instances). Link `audio_double` in place of the bridge and the instances; every call is
// recorded in order (the claims are not), and each result can be set to fail.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/apu_bridge.h"
#include "audio/audio_snapshot.h"
#include "audio/smp_aot.h"

enum class AudioCallKind { Acquire, Release, PortRead, PortWrite, FrameSync, ModAramWrite, ModDspWrite, OverlayEndx,
                           GetStatus, SmpStatus, SnapshotCapture, SnapshotRestore };

// Instance numbers of the snapshot calls (AudioCall::port).
enum : uint32_t { kAudioGame = 0, kAudioPlayer = 1, kAudioVx2 = 2, kAudioVx3 = 3 };

struct AudioCall {
  AudioCallKind kind;
  StaticCore* core;
  uint64_t master_clock;  // port and frame calls
  uint32_t port;          // port calls; the address or register of the menu-cue writes; the
                          // instance of the snapshot calls
  uint8_t value;          // byte written or answered; for Acquire the core's acquired flag
};

// The bytes of one menu-cue ARAM write.
struct AramWrite {
  uint32_t address;
  std::vector<uint8_t> bytes;
};

struct AudioDouble {
  AudioDouble();
  std::vector<AudioCall> calls;

  // apu_acquire: refuses with `acquire_refusal` when it is not empty (message only, no report);
  // with `acquire_report` set it reports through core_fail and leaves the message empty.
  std::string acquire_refusal;
  std::string acquire_report;

  // Port reads answer port_values[port]; a non-empty fail text fails the access with a report.
  uint8_t port_values[4] = {0, 0, 0, 0};
  std::string port_failure;
  std::string sync_failure;

  // The menu cues' overlay writes: every ARAM write's bytes; the write numbered `mod_fail_at`
  // (counting ARAM and DSP writes from 0) is refused with the bridge's report, once. The overlay's
  // ENDX read answers `endx`, or fails while `endx_fails` is set.
  std::vector<AramWrite> aram_writes;
  int64_t mod_fail_at = -1;
  int64_t mod_writes = 0;
  uint8_t endx = 0;
  int endx_fails = 0;

  // smp_aot_get_status_game delivers `status` when set.
  int status_available = 0;
  ApuInstanceStatus status = {};

  // The AudioSnapshot of each instance: a valid header of its version (9 for game and player,
  // 4 for vx2 and vx3) with a master clock of 0 (the game's: that of its last port or frame
  // call, as the bridge's instance has it), and a body of its own pattern. Capture hands it
  // out; restore checks the size and header as the instances do and takes the data. The values
  // check answers 1 for the size and header restore takes, unless `values_refused`.
  // `capture_fails` and a non-empty `restore_refusal` make them fail.
  std::vector<uint8_t> snapshot[4];
  int capture_fails[4] = {0, 0, 0, 0};
  std::string restore_refusal[4];
  int values_refused[4] = {0, 0, 0, 0};

  size_t count(AudioCallKind kind) const;
};

// The process-wide double; reset it at the start of each test.
AudioDouble& audio_double();
void audio_double_reset();

// Resets the double when constructed; a fixture declares it before its TestCore member.
struct FreshAudioDouble {
  FreshAudioDouble() { audio_double_reset(); }
};
