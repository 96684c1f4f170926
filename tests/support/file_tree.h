// The files under a test's working directory, by name, and the check that a
// run changed none but the ones it may: the bad-input catalogues compare a
// snapshot before and after each run.
#ifndef QYX_TESTS_SUPPORT_FILE_TREE_H_
#define QYX_TESTS_SUPPORT_FILE_TREE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace qyx::testing {

// Relative name to contents (or a marker for a directory or a link).
using Tree = std::map<std::string, std::string>;

// Fails the test for every file of `before` or `after`, other than those
// `named`, that was created, changed or removed.
inline void ExpectOnlyNamedChanged(const Tree& before, const Tree& after,
                                   const std::vector<std::string>& named) {
  auto is_named = [&](const std::string& name) {
    return std::find(named.begin(), named.end(), name) != named.end();
  };
  for (const auto& [name, bytes] : after) {
    if (is_named(name)) continue;
    const auto was = before.find(name);
    if (was == before.end()) {
      ADD_FAILURE() << name << " was created";
    } else if (was->second != bytes) {
      ADD_FAILURE() << name << " was changed";
    }
  }
  for (const auto& [name, bytes] : before) {
    if (!is_named(name) && !after.contains(name)) ADD_FAILURE() << name << " was removed";
  }
}

}  // namespace qyx::testing

#endif  // QYX_TESTS_SUPPORT_FILE_TREE_H_
