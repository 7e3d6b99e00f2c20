// Interrupt service: the hardware entry, the low work-RAM JML trampolines and the synchronous
// run of the handler up to its return to the interrupted boundary; the hand-fixed first-epoch
// NMI handler and its palette DMA block.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// cpu_service_interrupt(core, 1) and cpu_service_interrupt(core, 0).
int cpu_service_nmi(StaticCore* core);
int cpu_service_irq(StaticCore* core);

// 1 when the handler returned to the interrupted PB:PC and S; else 0 with a failure recorded
// (or a stop requested).
int cpu_service_interrupt(StaticCore* core, int is_nmi);

// Step functions of the first-epoch handler 0F:8002-0F:806B and its DMA block 0F:A21A-0F:A23D.
int first_nmi_shard(StaticCore* core);
int nmi_dma_shard(StaticCore* core);

constexpr uint32_t kFirstEpochInstructionLimit = 2048;
constexpr uint32_t kLaterHandlerInstructionLimit = 200000;
