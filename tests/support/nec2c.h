// Whether nec2c can be run, by the rule the programs find it with (an
// executable file named nec2c in a directory of PATH that begins with "/"),
// so that a test skips exactly when the program would say nec2c is not
// installed.
#ifndef QYX_TESTS_SUPPORT_NEC2C_H_
#define QYX_TESTS_SUPPORT_NEC2C_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "nec/nec_runner.h"

namespace qyx::testing {

// The test's own PATH, "" when it has none.
inline std::string ProcessPath() {
  const char* path = std::getenv("PATH");
  return path == nullptr ? "" : path;
}

// The nec2c the programs would run, if any.
inline std::optional<std::string> Nec2cPath() { return FindOnPath(kNec2cName, ProcessPath()); }

inline bool Nec2cInstalled() { return Nec2cPath().has_value(); }

}  // namespace qyx::testing

#define SKIP_WITHOUT_NEC2C() \
  if (!::qyx::testing::Nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)"

#endif  // QYX_TESTS_SUPPORT_NEC2C_H_
