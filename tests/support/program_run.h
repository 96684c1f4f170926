// Runs the whole interactive program in a fresh temporary working directory,
// with the keyboard fed from a string and the screen captured, so that a test
// can compare the bytes of the screen, the design, pattern and printer files.
#ifndef QYX_TESTS_SUPPORT_PROGRAM_RUN_H_
#define QYX_TESTS_SUPPORT_PROGRAM_RUN_H_

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "driver/program.h"

namespace qyx::testing {

inline constexpr const char* kPrinterFile = "printer.prn";

// The bytes of a file, or "<missing>" when there is none.
inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// qyx-batch's CSV rows without their first column, the design's name: the
// figures of two designs compared whatever their files are called.
inline std::string CsvFigures(const std::string& csv) {
  std::string out;
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t end = csv.find('\n', at);
    const std::string row = csv.substr(at, end - at);
    out += row.substr(row.find(',')) + "\n";
    at = end + 1;
  }
  return out;
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The keyboard input of a run: one typed line per answer.
inline std::string Answers(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  return bytes;
}

// A test that works in its own temporary directory, left again at the end.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "qyx-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }

  struct Outcome {
    int exit_status = 0;
    std::string screen;
  };

  // Runs the program with `keyboard` as its input and `command_line` as its
  // argument text; the printer goes to kPrinterFile.
  Outcome Run(const std::string& keyboard, const std::string& command_line = "") {
    std::istringstream in(keyboard);
    std::ostringstream out;
    std::ostringstream err;
    Environment env;
    env.keyboard = &in;
    env.screen = &out;
    env.error_output = &err;
    env.command_line = command_line;
    env.printer = kPrinterFile;
    env.line_device = "line.txt";
    Outcome outcome;
    outcome.exit_status = RunProgram(env);
    outcome.screen = out.str();
    return outcome;
  }

  std::string File(const std::string& name) const { return FileBytes(dir_ / name); }
  void PutFile(const std::string& name, const std::string& bytes) const {
    WriteFileBytes(dir_ / name, bytes);
  }

  std::filesystem::path dir_;

 private:
  std::filesystem::path old_dir_;
};

// The source directory of the project, for the bundled examples.
inline std::filesystem::path SourceDir() { return QYX_SOURCE_DIR; }

// One of the built programs run through the shell: its exit status (-1
// when it did not exit) and what it wrote.
struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `command` in `dir` with `input` as standard input, its standard
// output and error captured in the test's own directory.
inline Ran RunCommand(const std::filesystem::path& dir, const std::string& command,
                      const std::string& input = "/dev/null") {
  const std::filesystem::path here = std::filesystem::current_path();
  const std::string line = "cd '" + dir.string() + "' && " + command + " <'" + input + "' >'" +
                           (here / "stdout.txt").string() + "' 2>'" +
                           (here / "stderr.txt").string() + "'";
  const int raw = std::system(line.c_str());
  Ran ran;
  ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  ran.out = FileBytes(here / "stdout.txt");
  ran.err = FileBytes(here / "stderr.txt");
  return ran;
}

// The same in the working directory.
inline Ran RunCommand(const std::string& command) {
  return RunCommand(std::filesystem::current_path(), command);
}

}  // namespace qyx::testing

#endif  // QYX_TESTS_SUPPORT_PROGRAM_RUN_H_
