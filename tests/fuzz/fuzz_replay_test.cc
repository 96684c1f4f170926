// Every seed of the fuzz corpus, and every input that ever made a fuzz
// target fail (tests/fuzz/regressions/<target>/), run through the same
// entry as the libFuzzer program, each in an empty working directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "fuzz_entries.h"

namespace qyx::testing {
namespace {

struct Target {
  const char* name;
  std::string (*entry)(std::string_view input);
};

const Target kTargets[] = {
    {"field_conversion", fuzz::ConvertOneField},
    {"design_reader", fuzz::ReadOneDesign},
    {"toml_reader", fuzz::ReadOneTomlDesign},
    {"nec_reader", fuzz::ReadOneNecDeck},
    {"maa_reader", fuzz::ReadOneMaaFile},
    {"nec_output", fuzz::ReadOneNecOutput},
    {"whole_run", fuzz::RunWithDesignFile},
    {"keyboard_run", fuzz::RunFromKeyboard},
};

std::vector<std::filesystem::path> InputsOf(const std::string& target) {
  std::vector<std::filesystem::path> inputs;
  for (const char* folder : {"corpus", "regressions"}) {
    const std::filesystem::path dir = SourceDir() / "tests" / "fuzz" / folder / target;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

class FuzzReplay : public InTempDir, public ::testing::WithParamInterface<Target> {};

TEST_P(FuzzReplay, EverySeedAndRegressionKeepsItsInvariants) {
  // Where the failing inputs are kept: a folder of another name would be
  // skipped without a word.
  ASSERT_TRUE(std::filesystem::is_directory(SourceDir() / "tests" / "fuzz" / "regressions"));
  const std::vector<std::filesystem::path> inputs = InputsOf(GetParam().name);
  ASSERT_FALSE(inputs.empty()) << "no seeds for " << GetParam().name;
  for (const std::filesystem::path& input : inputs) {
    EXPECT_EQ(GetParam().entry(FileBytes(input)), "") << input;
    fuzz::ClearDirectory(dir_);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace qyx::testing
