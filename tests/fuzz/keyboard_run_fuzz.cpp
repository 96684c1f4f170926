// libFuzzer target: a whole run with the sweep, from an arbitrary command line and keyboard.
#include <cstddef>
#include <cstdint>

#include "confined_run.h"
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return qyx::fuzz::RunConfined(qyx::fuzz::RunFromKeyboard, data, size);
}
