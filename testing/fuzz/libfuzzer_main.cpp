// libFuzzer's entry point over one fuzz target (VANTORIX_FUZZ_ENTRY).
#include <cstddef>
#include <cstdint>

int VANTORIX_FUZZ_ENTRY(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return VANTORIX_FUZZ_ENTRY(data, size); }
