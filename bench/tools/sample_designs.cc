// Writes sample designs as TOML design files, for the tests that compare two
// builds of the analysis on many designs (the page's engine against
// qyx-batch): the plausible beams of plausible_beams.h, seeds 1 to PLAUSIBLE,
// named plausible-SEED.toml, and the varied designs of
// tests/support/varied_design.h (every tube count, coincident elements,
// bands upwards, downwards and of one frequency), seeds 1 to VARIED, named
// varied-SEED.toml, each of their elements at a spacing of 0 half an inch
// from the one before instead (a TOML design keeps its elements apart). A
// design whose TOML text would not read back as the same design is left out
// and named on standard error.
//
//   qyx-sample-designs DIR PLAUSIBLE VARIED
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "design/toml_design.h"
#include "plausible_beams.h"
#include "support/varied_design.h"

namespace {

bool Write(const std::string& dir, const std::string& name, qyx::YagiDesign design) {
  // A phased design names no driven element of its own: the pair is 2 and 3.
  if (design.Feed.kind == qyx::FeedKind::kPhased) design.Feed.DrivenEl = qyx::YagiDesign{}.Feed.DrivenEl;
  std::string why;
  const std::string text = qyx::TomlDesignText(design, why);
  if (text.empty()) {
    std::fprintf(stderr, "qyx-sample-designs: %s left out: %s\n", name.c_str(), why.c_str());
    return true;
  }
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: qyx-sample-designs DIR PLAUSIBLE VARIED\n");
    return 2;
  }
  const std::string dir = argv[1];
  const long plausible = std::strtol(argv[2], nullptr, 10);
  const long varied = std::strtol(argv[3], nullptr, 10);
  for (long seed = 1; seed <= plausible; ++seed) {
    qyx::PlausibleBeam beam = qyx::DrawBeam(static_cast<std::uint64_t>(seed));
    if (!Write(dir, "plausible-" + std::to_string(seed) + ".toml", beam.design)) return 1;
  }
  for (long seed = 1; seed <= varied; ++seed) {
    qyx::YagiDesign design = qyx::VariedDesign(static_cast<std::uint64_t>(seed));
    for (int i = 1; i < design.Numel; ++i) {
      if (design.ElSpace(i) == 0.0f) design.ElSpace(i) = 0.5f;
    }
    if (!Write(dir, "varied-" + std::to_string(seed) + ".toml", design)) return 1;
  }
  return 0;
}
