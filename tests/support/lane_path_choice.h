// Choosing the core's lane path in tests: the vector paths this processor
// has, the ones the build holds whether or not the processor has them (so
// that a path left untested is a skipped test that names it), and a guard
// that gives the core back the path it took before.
#ifndef QYX_TESTS_SUPPORT_LANE_PATH_CHOICE_H_
#define QYX_TESTS_SUPPORT_LANE_PATH_CHOICE_H_

#include <algorithm>
#include <string>
#include <vector>

#include "elements/lane_kernels.h"
#include "elements/lane_paths.h"

namespace qyx {

inline std::vector<LanePath> VectorPaths() {
  std::vector<LanePath> paths;
  for (const LanePath path : AvailableLanePaths()) {
    if (path != LanePath::kScalar) paths.push_back(path);
  }
  return paths;
}

// The vector paths whose kernels this build holds, on any processor.
inline std::vector<LanePath> BuiltVectorPaths() {
  std::vector<LanePath> paths;
  for (const LanePath path : {LanePath::kAvx2, LanePath::kAvx512, LanePath::kSimd128}) {
    if (lane_kernels::ElementKernelsFor(path) != nullptr) paths.push_back(path);
  }
  return paths;
}

// The scalar path and every built vector path.
inline std::vector<LanePath> BuiltLanePaths() {
  std::vector<LanePath> paths = {LanePath::kScalar};
  for (const LanePath path : BuiltVectorPaths()) paths.push_back(path);
  return paths;
}

// Why `path` cannot be tested on this processor, for a skipped test to say;
// empty where it can.
inline std::string NotTestedHere(LanePath path) {
  const std::vector<LanePath> here = AvailableLanePaths();
  if (std::find(here.begin(), here.end(), path) != here.end()) return {};
  const std::string name = LanePathName(path);
  return "the " + name + " path is built but not tested: this processor lacks " +
         (path == LanePath::kAvx512    ? "AVX-512 (avx512f)"
          : path == LanePath::kSimd128 ? "WebAssembly's SIMD128"
                                       : "AVX2") +
         ", so its " + name +
         " kernels did not run";
}

class KeepLanePath {
 public:
  KeepLanePath() : before_(ActiveLanePath()) {}
  ~KeepLanePath() { UseLanePath(before_); }
  KeepLanePath(const KeepLanePath&) = delete;
  KeepLanePath& operator=(const KeepLanePath&) = delete;

 private:
  LanePath before_;
};

}  // namespace qyx

#endif  // QYX_TESTS_SUPPORT_LANE_PATH_CHOICE_H_
