// The outside world of one run, held by a test: the keyboard and the screen
// are strings, the printer and the LINE device are files in a scratch
// directory, which is also the working directory while the test runs (so
// that plain file names land there).
#ifndef QYX_TESTS_OUTPUT_UNIT_HARNESS_H_
#define QYX_TESTS_OUTPUT_UNIT_HARNESS_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "records/units.h"

namespace qyx {

class UnitHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "qyx-output-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    saved_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    env_.keyboard = &keyboard_;
    env_.screen = &screen_;
    env_.error_output = &error_output_;
    env_.printer = Path("printer.prn");
    env_.line_device = Path("line.txt");
  }

  void TearDown() override {
    units_.reset();
    std::filesystem::current_path(saved_dir_);
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }

  // The units of the run, made at first use so that a test may set up the
  // environment first.
  Units& units() {
    if (!units_) units_ = std::make_unique<Units>(env_);
    return *units_;
  }
  // Ends the run: closes every file and device stream.
  void EndRun() { units_.reset(); }

  void Type(const std::string& text) {
    keyboard_.str(text);
    keyboard_.clear();
  }

  std::string Screen() const { return screen_.str(); }
  std::string ErrorOutput() const { return error_output_.str(); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // A path in the program's own notation, with backslashes between directories.
  static std::string ProgramName(std::string path) {
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }

  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void Store(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  Environment env_;
  std::string dir_;

 private:
  std::filesystem::path saved_dir_;
  std::istringstream keyboard_;
  std::ostringstream screen_;
  std::ostringstream error_output_;
  std::unique_ptr<Units> units_;
};

}  // namespace qyx

#endif  // QYX_TESTS_OUTPUT_UNIT_HARNESS_H_
