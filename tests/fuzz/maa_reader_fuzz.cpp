// libFuzzer target: the .maa reader, and its writer on what it accepts.
#include <cstddef>
#include <cstdint>

#include "confined_run.h"
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return qyx::fuzz::RunConfined(qyx::fuzz::ReadOneMaaFile, data, size);
}
