// qyx: the interactive program. Runs the dialogue, the 19-point sweep and
// the report on the console, the printer and the design and pattern files.
//
// QYX_PRINTER names where the printer's bytes go: a file (appended to), or
// "|command" to pipe them into a spooler such as lp. QYX_LINE names the file
// behind the LINE device.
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
  return qyx::RunProgram(env);
}
