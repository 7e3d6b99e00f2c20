/*
 * Lets the host read the core's registers, instruction count and time trial result, and ask its
 * own leaderboard callback through the core. Register reads are copies, zeroed when there is no
 * core. A time trial result has two flags, one for being held and one for waiting on the host;
 * acknowledging clears only the second.
 */
#include <cstring>

#include "audio/smp_aot.h"
#include "core/static_core_api.h"
#include "edition/edition_state.h"

namespace {

uint8_t& byte_at(StaticCore* core, size_t offset) { return reinterpret_cast<uint8_t*>(core)[offset]; }

int time_trial_held(const StaticCore* core) { return edition_byte(core, kTimeTrialFinished) != 0; }

// A pending flag counts only while a result is held.
int time_trial_pending(const StaticCore* core) {
  return time_trial_held(core) && edition_byte(core, kTimeTrialPending) != 0;
}

}  // namespace

void core_get_cpu_registers(const StaticCore* core, CpuRegisters* out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  if (!core) return;
  out->a = core->a;
  out->x = core->x;
  out->y = core->y;
  out->s = core->s;
  out->d = core->d;
  out->pc = core->pc;
  out->p = core->p;
  out->e = core->e;
  out->pb = core->pb;
  out->db = core->db;
}

void core_get_smp_registers(const StaticCore* core, SmpRegisters* out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  if (!core) return;
  ApuInstanceStatus status;
  std::memset(&status, 0, sizeof status);
  // The running audio instance is preferred; if it is not acquired or gives no status, the core's
  // own SMP fields are used.
  if (core->audio_acquired && smp_aot_get_status_game(&status)) {
    out->a = status.a;
    out->x = status.x;
    out->y = status.y;
    out->sp = status.sp;
    out->psw = status.psw;
    out->pc = status.pc;
    out->instructions = status.fetched_instructions;
    out->cycles = status.smp_cycles_owed;
    return;
  }
  out->a = core->smp_a;
  out->x = core->smp_x;
  out->y = core->smp_y;
  out->sp = core->smp_sp;
  out->psw = core->smp_psw;
  out->pc = core->smp_pc;
  out->instructions = core->smp_instructions;
  out->cycles = core->smp_cycles;
}

uint64_t core_instruction_count(const StaticCore* core) { return core ? core->instructions : 0; }

int core_time_trial_result_pending(const StaticCore* core) { return core && time_trial_pending(core) ? 1 : 0; }

// The result can still be read after it is acknowledged, because only the held flag is tested.
int core_get_time_trial_result(const StaticCore* core, TimeTrialResult* out) {
  if (!core || !out || !time_trial_held(core)) return 0;
  std::memcpy(out, reinterpret_cast<const uint8_t*>(core) + kTimeTrialResultAt, sizeof *out);
  return 1;
}

// A second acknowledgement returns 0 and requests no further redraw.
int core_ack_time_trial_result(StaticCore* core) {
  if (!core || !time_trial_pending(core)) return 0;
  byte_at(core, kTimeTrialPending) = 0;
  byte_at(core, kMenuRedrawRequest) = 1;
  return 1;
}

// Passing a null callback turns queries off. The redraw request is set either way.
void core_set_leaderboard_callback(StaticCore* core, LeaderboardQuery fn, void* user) {
  if (!core) return;
  core->leaderboard_query = fn;
  core->leaderboard_user = user;
  byte_at(core, kMenuRedrawRequest) = 1;
}

int core_query_leaderboard(StaticCore* core, uint32_t track, int32_t car, uint32_t rank, TimeTrialResult* out) {
  // Arguments are checked before the callback runs, so it sees only tracks 0-31, ranks 0-4 and
  // cars -1 to 3.
  if (!core || !out || track >= 32 || rank >= 5 || car < -1 || car > 3 || !core->leaderboard_query) return 0;
  return core->leaderboard_query(core->leaderboard_user, track, car, rank, out);
}
