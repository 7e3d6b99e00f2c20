// Instance rigs for the interpreter and runtime tests: a program placed in audio RAM, its
// proof table derived from the same bytes and injected into the instance.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "apu_instance.h"
#include "audio/smp_alu.h"
#include "audio/smp_aot.h"
#include "audio/smp_proof.h"

// The vx3 instance started from an image holding `program` at $0840 (its driver entry).
struct Vx3Rig {
  ApuInstance* inst = apu_instance_vx3();
  SmpState* s = &inst->smp;
  std::vector<uint8_t> image = std::vector<uint8_t>(65536, 0);
  std::unique_ptr<SmpProofTable> table = std::make_unique<SmpProofTable>();

  explicit Vx3Rig(std::initializer_list<uint8_t> program, std::initializer_list<uint16_t> extra_entries = {}) {
    std::copy(program.begin(), program.end(), image.begin() + 0x0840);
    std::vector<uint16_t> entries{0x0840};
    entries.insert(entries.end(), extra_entries.begin(), extra_entries.end());
    start(entries);
  }
  // Derives the table of the current image, claims the instance and starts it.
  void start(const std::vector<uint16_t>& entries) {
    smp_proof_derive(*table, image.data(), entries.data(), entries.size());
    EXPECT_EQ(table->error, kProofOk);
    smp_aot_release_vx3();
    char msg[256];
    EXPECT_EQ(smp_aot_acquire_vx3(msg, sizeof msg), 1) << msg;
    smp_aot_use_driver_vx3(table.get());
    EXPECT_EQ(smp_aot_load_aram_image_vx3(image.data(), image.size(), 0), 1);
  }
  ~Vx3Rig() {
    smp_aot_use_driver_vx3(nullptr);
    smp_aot_release_vx3();
  }
  // Runs for `cycles` S-SMP cycles from a balanced budget.
  void run(int32_t cycles) {
    s->cycle_budget -= cycles;
    smp_run_vx3();
  }
  std::string failure() {
    char msg[256];
    smp_aot_failure_text_vx3(msg, sizeof msg);
    return msg;
  }
};
