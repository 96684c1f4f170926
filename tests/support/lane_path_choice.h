// Choosing the core's lane path in tests: the vector paths this processor
// has, and a guard that gives the core back the path it took before.
#ifndef QYX_TESTS_SUPPORT_LANE_PATH_CHOICE_H_
#define QYX_TESTS_SUPPORT_LANE_PATH_CHOICE_H_

#include <vector>

#include "elements/lane_paths.h"

namespace qyx {

inline std::vector<LanePath> VectorPaths() {
  std::vector<LanePath> paths;
  for (const LanePath path : AvailableLanePaths()) {
    if (path != LanePath::kScalar) paths.push_back(path);
  }
  return paths;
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
