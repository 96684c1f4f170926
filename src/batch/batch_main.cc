// qyx-batch: analyses design files (the fixed-column format qyx writes and
// reads, or TOML designs) with the same core as the interactive program and prints or writes
// the results. The command line is parsed by CLI11; usage errors exit with
// kBatchBadUsage.
#include <iostream>
#include <thread>

#include <CLI/CLI.hpp>

#include "batch/batch.h"
#include "batch/nec_deck.h"

namespace {

constexpr const char* kExamples =
    "Examples:\n"
    "  qyx-batch examples/5el-20m.yag              the screen's summary and sweep lines\n"
    "  qyx-batch examples/*.yag --csv > sweep.csv  every design's sweep as CSV\n"
    "  qyx-batch examples/6el-10m.yag --json --patterns --svg 6el.svg\n"
    "  qyx-batch examples/5el-20m.yag --check-nec   QYX beside nec2c, point by point\n"
    "  qyx-batch examples/5el-20m.yag --nec 5el.nec --nec-model stepped\n"
    "  qyx-batch --convert 5el-20m.toml examples/5el-20m.yag   a TOML twin of a design\n"
    "\n"
    "Exit status: 0 success, 1 a design could not be read or analysed, 2 bad usage.";

int DefaultJobs() {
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
                 "Design files: the fixed-column files that qyx writes and reads, or TOML "
                 "designs (told apart by their content)")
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
  csv_flag->excludes(json_flag);
  app.add_flag("--patterns", options.patterns,
               "With --json: add the E- and H-plane levels of every angle step")
      ->needs(json_flag);
  CLI::Option* svg_option = app.add_option("--svg", options.svg,
                 "Write the polar patterns and the gain and F/B plot to FILE (for several "
                 "designs FILE's stem is joined to each design's: plots-5el-20m.svg)")
      ->type_name("FILE");
  CLI::Option* nec_option = app.add_option("--nec", options.nec,
                 "Write the design as an NEC-2 card deck to FILE (for several designs FILE's "
                 "stem is joined to each design's, as for --svg)")
      ->type_name("FILE");
  std::string nec_model = qyx::NecModelName(options.nec_model);
  app.add_option("--nec-model", nec_model,
                 "The elements in the deck: 'equivalent', the program's own uniform element of "
                 "each (EqLen of StdDia at the band centre), or 'stepped', one wire per tube")
      ->check(CLI::IsMember({qyx::NecModelName(qyx::NecModel::kEquivalent),
                             qyx::NecModelName(qyx::NecModel::kStepped)}))
      ->capture_default_str()
      ->type_name("MODEL");
  CLI::Option* check_option = app.add_flag("--check-nec", options.check_nec,
               "Run nec2c (found on PATH) on the design's deck and print the program's gain, "
               "F/B and feed impedance beside nec2c's for every sweep point (with --csv or "
               "--json in that form)");
  app.add_option("--z0", options.Z0, "Reference impedance of the SWR, ohms")
      ->capture_default_str()
      ->check(CLI::PositiveNumber)
      ->type_name("OHMS");
  app.add_option("--convert", options.convert,
                 "Convert the one design given into FILE instead of analysing it: FILE.toml "
                 "gets a TOML design, FILE.yag the fixed-column file (phased designs only); "
                 "FILE must not exist yet")
      ->type_name("FILE")
      ->excludes(csv_flag)
      ->excludes(json_flag)
      ->excludes(svg_option)
      ->excludes(nec_option)
      ->excludes(check_option);
  app.add_option("-j,--jobs", options.jobs, "Designs analysed at once (default: all cores)")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  app.footer(kExamples);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with exit code 0.
    const int code = app.exit(e);
    return code == 0 ? qyx::kBatchOk : qyx::kBatchBadUsage;
  }
  options.nec_model = *qyx::NecModelNamed(nec_model);
  if (csv) options.output = qyx::BatchOutput::kCsv;
  if (json) options.output = qyx::BatchOutput::kJson;
  return qyx::RunBatch(options, std::cout, std::cerr);
}
