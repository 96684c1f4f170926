// libFuzzer target: the numeric and text field conversion of one read, at the keyboard and directly.
#include <cstddef>
#include <cstdint>

#include "confined_run.h"
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return qyx::fuzz::RunConfined(qyx::fuzz::ConvertOneField, data, size);
}
