// The libFuzzer side of the fuzz targets: each input runs in a scratch
// directory of its own process, emptied after every input, with every file
// the program opens confined to it.
#ifndef QYX_TESTS_FUZZ_CONFINED_RUN_H_
#define QYX_TESTS_FUZZ_CONFINED_RUN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qyx::fuzz {

using Entry = std::string (*)(std::string_view input);

// Runs `entry` on the input inside the scratch directory and aborts, so
// that libFuzzer keeps the input, when it reports a broken invariant.
int RunConfined(Entry entry, const std::uint8_t* data, std::size_t size);

}  // namespace qyx::fuzz

#endif  // QYX_TESTS_FUZZ_CONFINED_RUN_H_
