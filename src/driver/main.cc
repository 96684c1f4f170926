// qyx: the interactive program. Runs the dialogue, the 19-point sweep and
// the report on the console, the printer and the design and pattern files.
//
// QYX_PRINTER names where the printer's bytes go: a file (appended to), or
// "|command" to pipe them into a spooler such as lp. QYX_LINE names the file
// behind the LINE device. QYX_PRINTER_WAIT is how many seconds such a command
// may take nothing of its input, or take to end after the run (default 30).
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "driver/program.h"

namespace {

std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  qyx::Environment env;
  env.keyboard = &std::cin;
  env.screen = &std::cout;
  env.error_output = &std::cerr;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) env.command_line += ' ';
    env.command_line += argv[i];
  }
  env.printer = EnvOr("QYX_PRINTER", "qyx-printer.prn");
  env.line_device = EnvOr("QYX_LINE", "qyx-line.txt");
  const std::string wait = EnvOr("QYX_PRINTER_WAIT", "");
  int seconds = 0;
  const auto [end, error] = std::from_chars(wait.data(), wait.data() + wait.size(), seconds);
  if (!wait.empty() && error == std::errc() && end == wait.data() + wait.size() && seconds > 0) {
    env.command_wait = std::chrono::seconds(seconds);
  }
  return qyx::RunProgram(env);
}
