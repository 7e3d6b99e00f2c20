#include "launcher/frame_pacer.h"

int frame_pacer_set_frequency(FramePacer* pacer, int64_t frequency) {
  if (!pacer || frequency <= 0) return 0;
  // 128-bit product: no counter frequency can overflow it.
  const unsigned __int128 product = static_cast<unsigned __int128>(frequency) * kFramePeriodNumerator;
  pacer->frequency = frequency;
  pacer->period = static_cast<uint64_t>(product / kFramePeriodDenominator);
  pacer->remainder = static_cast<uint32_t>(product % kFramePeriodDenominator);
  return 1;
}
