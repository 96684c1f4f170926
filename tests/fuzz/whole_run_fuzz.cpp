// libFuzzer target: a whole run with the sweep, from an arbitrary design file and the keyboard after it.
#include <cstddef>
#include <cstdint>

#include "confined_run.h"
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return qyx::fuzz::RunConfined(qyx::fuzz::RunWithDesignFile, data, size);
}
