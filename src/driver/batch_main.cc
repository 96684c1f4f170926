// qyx-batch: analyses design files (the fixed-column format qyx writes and
// reads) with the same core as the interactive program and prints or writes
// the results. The command line is parsed by CLI11; usage errors exit with
// kBatchBadUsage.
#include <iostream>
#include <thread>

#include <CLI/CLI.hpp>

#include "driver/batch.h"

namespace {

// Turns the command line into one BatchOptions and hands it to RunBatch, whose result becomes the
// exit status. Defaults are set first, and parsing then writes straight into the record's fields,
// so an option not given keeps its default. The two format flags go through local variables and
// become the output kind only after a successful parse.
constexpr const char* kExamples =
    "Examples:\n"
    "  qyx-batch examples/5el-20m.yag              the screen's summary and sweep lines\n"
    "  qyx-batch examples/*.yag --csv > sweep.csv  every design's sweep as CSV\n"
    "  qyx-batch examples/6el-10m.yag --json --patterns --svg 6el.svg\n"
    "\n"
    "Exit status: 0 success, 1 a design could not be read or analysed, 2 bad usage.";

int DefaultJobs() {
  // The standard lets this return 0 when the count is unknown; one job is used then.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace

int main(int argc, char** argv) {
  qyx::BatchOptions options;
  options.version = QYX_VERSION;
  options.jobs = DefaultJobs();
  bool csv = false;
  bool json = false;

  CLI::App app{"Analyses Yagi-Uda design files across their band with the core of qyx.",
               "qyx-batch"};
  app.set_version_flag("--version", std::string("qyx-batch ") + QYX_VERSION);
  app.add_option("designs", options.designs,
                 "Design files in the fixed-column format that qyx writes and reads")
      ->required()
      ->type_name("DESIGN");
  CLI::Option* csv_flag = app.add_flag(
      "--csv", csv,
      "Print one CSV header row and one row per sweep point, in the C locale at full float "
      "precision");
  CLI::Option* json_flag = app.add_flag(
      "--json", json,
      "Print one JSON document: each design as read, its equivalent model at the centre "
      "frequency and the figures of every sweep point");
  // The exclusion works both ways, so at most one of the two flags is set after parsing.
  csv_flag->excludes(json_flag);
  app.add_flag("--patterns", options.patterns,
               "With --json: add the E- and H-plane levels of every angle step")
      ->needs(json_flag);
  app.add_option("--svg", options.svg,
                 "Write the polar patterns and the gain and F/B plot to FILE (for several "
                 "designs FILE's stem is joined to each design's: plots-5el-20m.svg)")
      ->type_name("FILE");
  // The default shown in the help is read from Z0 at this call, so Z0 must already hold it: 50
  // here. Zero and negative values are rejected.
  app.add_option("--z0", options.Z0, "Reference impedance of the SWR, ohms")
      ->capture_default_str()
      ->check(CLI::PositiveNumber)
      ->type_name("OHMS");
  app.add_option("-j,--jobs", options.jobs, "Designs analysed at once (default: all cores)")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  app.footer(kExamples);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with exit code 0.
    const int code = app.exit(e);
    // CLI11 has its own nonzero code for each kind of error, 106 for a missing required option for
    // example; all become 2.
    return code == 0 ? qyx::kBatchOk : qyx::kBatchBadUsage;
  }
  // With neither flag the output stays kReport.
  if (csv) options.output = qyx::BatchOutput::kCsv;
  if (json) options.output = qyx::BatchOutput::kJson;
  // Status 2 can also come from here, when two designs' plots would share a file.
  return qyx::RunBatch(options, std::cout, std::cerr);
}
