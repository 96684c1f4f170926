// nec/nec_runner.h in the page's optimiser module: the page starts no
// process, so nec2c is never found on a PATH and no run of it is started
// here. The optimiser's runs of nec2c come through the page's own workers
// instead (OptimiseOptions::nec_runner, set by opt_binding.cc), so these are
// reached only by a caller that did not set it, which then learns why.
#include <optional>
#include <string>
#include <string_view>

#include "nec/nec_runner.h"

namespace qyx {

namespace {
constexpr const char* kNoProcess =
    "the page starts no nec2c process: its runs go to the page's nec2c workers";
}  // namespace

std::optional<std::string> FindOnPath(std::string_view, std::string_view) { return std::nullopt; }

NecRun RunNec2c(const std::string&, std::string_view, int, const NecLimits&) {
  return NecFailure(NecFault::kNotInstalled, kNoProcess);
}

NecRun RunNec2c(const std::string&, const NecLimits&) {
  return NecFailure(NecFault::kNotInstalled, kNoProcess);
}

}  // namespace qyx
