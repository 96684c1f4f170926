// The files under a test's working directory, by name, and the check that a
// run changed none but the ones it may: the bad-input catalogues compare a
// snapshot before and after each run.
#ifndef QYX_TESTS_SUPPORT_FILE_TREE_H_
#define QYX_TESTS_SUPPORT_FILE_TREE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace qyx::testing {

// Relative name to contents (or a marker for a directory or a link).
using Tree = std::map<std::string, std::string>;

inline constexpr const char* kDirectoryEntry = "<directory>";
inline constexpr const char* kSymlinkEntry = "<symlink>";
inline constexpr const char* kOtherEntry = "<not a regular file>";

// Every file, directory and link under `root`, by its name relative to it
// (the bytes of regular files; a pipe or device is never opened).
inline Tree SnapshotOf(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      tree[name] = kSymlinkEntry;
    } else if (entry.is_directory()) {
      tree[name] = kDirectoryEntry;
    } else if (!entry.is_regular_file()) {
      tree[name] = kOtherEntry;
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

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
