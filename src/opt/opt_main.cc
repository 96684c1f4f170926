// qyx-opt: improves a design file on QYX's fast model, checks and polishes
// the answer in nec2c, and writes the best design in the same fixed-column
// format. The command line is parsed by CLI11.
//
// Exit status: 0 the goals are met, 1 no design found meets them (the best
// found is written), 2 bad usage or input, 3 the NEC check asked for could
// not be made (the best in QYX's model is written), 4 the result could not
// be written (the report holds it as TOML), 5 the result is written but the
// report, the plot or a tolerance spread is not, 130 interrupted (the best
// so far is written). 4 and 5 come before the others.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <CLI/CLI.hpp>

#include "analysis/design_analysis.h"
#include "analysis/ground_analysis.h"
#include "design/toml_design.h"
#include "io/output_files.h"
#include "io/shown_text.h"
#include "io/stream_check.h"
#include "nec/nec_runner.h"
#include "opt/design_io.h"
#include "opt/front.h"
#include "opt/opt_plot.h"
#include "opt/opt_report.h"
#include "opt/option_checks.h"
#include "opt/optimise.h"
#include "opt/tolerance.h"

namespace {

constexpr int kExitMet = 0;
constexpr int kExitNotMet = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitNecFailed = 3;
// BEST could not be written; the report holds the design as TOML.
constexpr int kExitNotWritten = 4;
// BEST was written, but not all else asked for: the report on standard
// output, the plot, or a tolerance spread no build could be swept for.
constexpr int kExitOutputMissing = 5;
// 128 plus 2, the number of SIGINT, which is how shells report a program ended by Ctrl-C. SIGTERM
// leads to the same status here.
constexpr int kExitInterrupted = 130;

// Raised by the signal handler and handed by pointer to the search and the tolerance runs. Nothing
// lowers it again, so work started after an interrupt sees it as well.
std::atomic<bool> g_stop{false};

// The first Ctrl-C (or SIGTERM) asks the search to end and write its best;
// a second one ends the program at once.
extern "C" void OnInterrupt(int) {
  // exchange returns the old value: false for the first signal, which only raises the flag, and
  // true for the second. _exit may be called from a signal handler, unlike exit, which would run
  // exit handlers and flush streams in the middle of whatever was interrupted.
  if (g_stop.exchange(true)) _exit(kExitInterrupted);
}

constexpr const char* kFooter =
    "Goals (across all 19 sweep points): the band's minimum forward gain (or its mean, --gain\n"
    "mean) is maximised subject to the worst F/B, the worst F/R and a match goal. A goal left\n"
    "unset is the start's own figure: by default the result must be at least as good as its\n"
    "start on F/B, F/R and SWR at --z0 (in QYX while searching, and in NEC while polishing).\n"
    "--matchable replaces the SWR goal by a feed impedance a hairpin or beta match can take.\n"
    "\n"
    "Moves: the outer tube of every element not frozen (within --length-range of the half\n"
    "element) and the spacings (parasitic neighbours at least --min-spacing wavelengths apart\n"
    "at the band centre, the driven pair within --driven-range of its spacing, the boom kept,\n"
    "capped or free). Diameters, inner tubes, band and phasing line stay as they are.\n"
    "\n"
    "Examples:\n"
    "  qyx-opt examples/12el-2m.yag -o best.yag\n"
    "  qyx-opt examples/5el-20m.yag -o best.yag --fb 20 --swr 1.5 --step 0.0625\n"
    "  qyx-opt examples/35el-2m.yag -o best.yag --boom max 40 --matchable --no-nec\n"
    "\n"
    "Exit status: 0 goals met, 1 goals not met (best found written), 2 bad usage or input,\n"
    "3 the NEC check could not be made (best in QYX's model written), 4 the result not\n"
    "written (the report ends with it as TOML), 5 the result written but not the report, the\n"
    "plot or a tolerance spread (no build could be swept), 130 interrupted (best so far\n"
    "written); 4 and 5 come before the others.";

// Rewrites one terminal line in place: the carriage return goes back to its start, and the closing
// escape sequence erases what is left of a longer earlier line. No newline is printed, so main and
// RunFront clear the line before they write anything else.
void ProgressLine(const qyx::Progress& p) {
  std::string line = std::string("\r[") + p.stage + "] " + std::to_string(p.evaluations) +
                     " sweeps, " + std::to_string(p.nec_runs) + " nec2c runs, ";
  char t[32];
  std::snprintf(t, sizeof t, "%.1f s", p.seconds);
  line += t;
  if (p.have_best) line += "; best: " + qyx::FiguresLine(p.best);
  line += "\033[K";
  std::fputs(line.c_str(), stderr);
}

// The F/B goals of a front: as given, or the start's worst F/B -4 to +10 dB
// in steps of 2, from a run that moves nothing; empty, with `error` set,
// when the start cannot be analysed.
std::vector<double> FrontGoals(const qyx::YagiDesign& start, const qyx::OptimiseOptions& options,
                               std::vector<double> goals, std::string& error) {
  // Goals from the command line are used in the order given, without the probe run below.
  if (!goals.empty()) return goals;
  // Works on a copy, so the caller's options keep their search settings. Only the start's own
  // figures are wanted, so the search is cut to one start and one evaluation, without NEC,
  // progress line or stop flag.
  qyx::OptimiseOptions probe = options;
  probe.search.starts = 1;
  probe.search.evaluations = 1;
  probe.nec.enabled = false;
  probe.progress = nullptr;
  probe.stop = nullptr;
  const qyx::OptimiseResult r = qyx::Optimise(start, probe);
  if (!r.ok()) {
    error = r.error;
    return {};
  }
  // A start with a worst F/B of 17.6 dB rounds to 18 and gives eight goals, 14 to 28. They rise,
  // so GainFbFront hands each answer on to a harder goal. The small slack keeps the last goal in
  // the list.
  const double fb = std::round(r.start_qyx.worst_fb);
  for (double g = fb - 4; g <= fb + 10 + 1e-9; g += 2) goals.push_back(g);
  return goals;
}

// The files of a front: each point's design, then the CSV and the chart.
struct FrontFiles {
  // One name per goal, settled before the runs so that OutputsFault can check them all. A front
  // that stops early uses only the first of them.
  std::vector<std::string> designs;
  std::string csv, svg;
};

FrontFiles FrontFilesOf(const std::string& prefix, const qyx::YagiDesign& start,
                        const qyx::DesignDetails& details, const qyx::GeometryOptions& geometry,
                        std::size_t points) {
  FrontFiles f;
  // A design in another unit than inches, or with its boom mounting, stays
  // TOML, in its unit; others go to the fixed-column file where it can hold
  // them, the values the search keeps included.
  const bool inches = details.unit == &qyx::Inches() && !details.boom;
  const char* kind =
      inches && qyx::CannotHold(prefix + ".yag", start, &geometry).empty() ? ".yag" : ".toml";
  for (std::size_t k = 0; k < points; ++k) {
    f.designs.push_back(prefix + "-" + std::to_string(k + 1) + kind);
  }
  f.csv = prefix + ".csv";
  f.svg = prefix + ".svg";
  return f;
}

// What follows the name of a design that could not be written: why, and
// the design itself as TOML text, so that the run is not lost.
std::string KeptDesign(const qyx::YagiDesign& design, const qyx::DesignDetails& details,
                       const std::string& error) {
  std::string why;
  const std::string toml = qyx::TomlDesignText(design, why, details);
  std::string s = "could not be written (" + qyx::ShownText(error) + ").\n";
  if (toml.empty()) return s + "Nor can it be shown as TOML: " + qyx::ShownText(why) + "\n";
  return s + "Here it is as a TOML design: save the lines below as a .toml file.\n\n" + toml;
}

template <typename Bad>
int RunFront(const qyx::YagiDesign& start, const qyx::DesignDetails& details,
             qyx::OptimiseOptions options, const std::string& input, const FrontFiles& files,
             const std::vector<double>& goals, bool terminal, Bad bad) {
  const std::vector<qyx::FrontPoint> points = qyx::GainFbFront(start, options, goals);
  if (terminal) std::fputs("\r\033[K", stderr);
  for (const qyx::FrontPoint& point : points) {
    if (!point.result.ok()) return bad(point.result.error);
  }
  // Every point's design that can be written is; one that cannot goes to
  // standard error as TOML text (standard output holds the CSV), its name
  // left empty in the CSV.
  std::vector<std::string> written;
  std::vector<std::string> lost;
  int code = kExitMet;
  bool nec_failed = false;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const qyx::OptimiseResult& r = points[k].result;
    written.push_back(files.designs[k]);
    if (const std::string e = qyx::SaveDesign(written.back(), r.design, details); !e.empty()) {
      lost.push_back("the point's design " + qyx::ShownText(written.back()) + " " +
                     KeptDesign(r.design, details, e));
      written.back().clear();
    }
    nec_failed = nec_failed || r.nec_failed;
    if (!r.goals_met()) code = kExitNotMet;
  }
  std::vector<std::string> missing;
  for (const auto& [path, what, text] :
       {std::tuple{files.csv, "the front's CSV", qyx::FrontCsv(points, written)},
        std::tuple{files.svg, "the front's chart",
                   qyx::FrontSvg(points, "Gain against F/B: " + input)}}) {
    if (const std::string e = qyx::SaveText(path, text); !e.empty()) {
      missing.push_back(std::string(what) + " could not be written: " + qyx::ShownText(e));
    }
  }
  std::cout << qyx::FrontCsv(points, written);
  if (const std::string e = qyx::StreamFailure(std::cout).value_or(""); !e.empty()) {
    missing.push_back("the CSV could not be written to standard output: " + e);
  }
  for (const std::string& text : lost) std::cerr << "qyx-opt: " << text;
  for (const std::string& m : missing) std::cerr << "qyx-opt: " << m << "\n";
  const bool interrupted = !points.empty() && points.back().result.interrupted;
  if (interrupted) {
    std::cerr << "qyx-opt: interrupted; the points done so far are written\n";
    code = kExitInterrupted;
  } else if (nec_failed) {
    std::cerr << "qyx-opt: the NEC check could not be made for some points (see their "
                 "designs' NEC columns in the CSV, left empty)\n";
    code = kExitNecFailed;
  } else if (code != kExitMet) {
    std::cerr << "qyx-opt: some F/B goals were not met (see the CSV)\n";
  }
  if (!missing.empty()) code = kExitOutputMissing;
  if (!lost.empty()) code = kExitNotWritten;
  return code;
}

// Why the outputs cannot be written, checked before the search so that its
// result is not lost at the end: an output on the input design, on another
// output or on standard output's file, or in a directory that cannot take
// it. Empty when they can.
std::string OutputsFault(const std::string& input, const std::vector<qyx::NamedOutput>& files) {
  // Standard output counts as an output too, so a shell redirection of the report into the file
  // named by -o is found as a clash.
  std::vector<qyx::NamedOutput> outputs{{"the report", qyx::kStandardOutputName}};
  outputs.insert(outputs.end(), files.begin(), files.end());
  if (const std::string clash = qyx::OutputClash({input}, outputs); !clash.empty()) {
    return clash + "; nothing was written";
  }
  // Every file is tried before the search begins, so one bad name among a front's many designs is
  // reported before any of them is written.
  for (const qyx::NamedOutput& file : files) {
    if (const std::optional<std::string> why = qyx::OutputUnwritable(file.path)) {
      return qyx::ShownText(file.what) + " cannot be written: " + *why + "; nothing was written";
    }
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C ends the search, which still writes the best design so far.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // The report goes out through a buffer that keeps the first failed write's
  // cause, so that a full disk is named as such.
  const qyx::StandardOutputCheck standard_output;

  qyx::OptimiseRequest request;
  qyx::OptimiseOptions& options = request.options;
  std::string input, output;
  std::vector<std::string> boom{"keep"};
  std::vector<double> r_range;
  bool no_nec = false;
  int evaluations = 0, jobs = 0;
  std::string front;
  std::vector<double> front_fb;
  std::string svg;

  CLI::App app{"Improves a Yagi-Uda design file on QYX's fast model and checks the answer in "
               "nec2c.",
               "qyx-opt"};
  app.add_option("design", input, "The start design: a fixed-column file as qyx writes and "
                                  "reads it, a TOML design, a NEC-2 deck or a .maa file "
                                  "(never written to)")
      ->required()
      ->type_name("DESIGN");
  app.add_option("-o,--output", output, "Where the best design is written (whole, via a "
                                        "temporary file renamed into place): as TOML when "
                                        "named .toml, else as the fixed-column file (never "
                                        "named .nec or .maa), its lengths then on 0.001 inch; "
                                        "needed unless --front")
      ->type_name("BEST");
  app.add_option("--gain", request.gain, "The gain to maximise: the band's minimum or its mean")
      ->capture_default_str();
  app.add_option("--fb", options.goals.min_fb,
                 "Worst F/B over the band at least X dB (default: the start's)")
      ->type_name("X");
  app.add_option("--fr", options.goals.min_fr,
                 "Worst rear ratio F/R at least Y dB (default: the start's)")
      ->type_name("Y");
  app.add_option("--swr", options.goals.max_swr,
                 "Worst SWR at --z0 at most S (default: the start's)")
      ->type_name("S");
  app.add_option("--z0", options.goals.Z0, "Reference impedance of the SWR, ohms")
      ->capture_default_str()
      ->type_name("OHMS");
  app.add_flag(
      "--matchable", request.matchable,
      "Match goal: feed resistance within --r-range and |X| at most --x-max (what a hairpin "
      "or beta match takes to the line), instead of the SWR");
  app.add_option("--r-range", r_range, "With --matchable: feed resistance range, ohms (default "
                                       "10,40)")
      ->expected(2)
      ->delimiter(',')
      ->type_name("LO,HI");
  app.add_option("--x-max", options.goals.x_max, "With --matchable: largest |feed reactance|, "
                                                 "ohms")
      ->capture_default_str();
  app.add_option("--boom", boom, "keep (the start's boom, the default), max FEET (at most; "
                                "or a length with its unit, 2m), or free")
      ->expected(1, 2)
      ->type_name("keep|max FEET|free");
  app.add_option("--min-spacing", options.geometry.min_spacing_wl,
                 "Least spacing of parasitic neighbours, wavelengths at the band centre")
      ->capture_default_str()
      ->type_name("WL");
  app.add_option("--driven-range", options.geometry.driven_range,
                 "The driven pair's spacing within this share of its start (0: kept)")
      ->capture_default_str()
      ->type_name("SHARE");
  app.add_option("--length-range", options.geometry.length_range,
                 "Outer tubes within this share of the half element of the start (0: kept)")
      ->capture_default_str()
      ->type_name("SHARE");
  app.add_option("--freeze", options.geometry.frozen,
                 "Elements whose tube lengths stay as they are, e.g. 1,3")
      ->delimiter(',')
      ->type_name("LIST");
  std::string step;
  app.add_option("--step", step,
                 "Build step of lengths and spacings: inches (e.g. 0.0625), or a length with its "
                 "unit (1mm); the fixed-column file stores 0.001 inch")
      ->type_name("LENGTH");
  app.add_option("--starts", options.search.starts, "Searches from the start and random "
                                                    "neighbours of it, run in parallel")
      ->capture_default_str();
  CLI::Option* evaluations_option =
      app.add_option("--evaluations", evaluations,
                     "Sweeps per start (default: 250 per variable, 2000 to 8000)");
  app.add_option("--local", request.local,
                 "The local search under the augmented Lagrangian: auto (BOBYQA up to 30 "
                 "variables, Sbplx above), bobyqa, sbplx or cobyla")
      ->capture_default_str();
  app.add_option("--seed", options.search.seed, "Seed of the random starts: the same seed "
                                                "repeats a run exactly")
      ->capture_default_str();
  CLI::Option* jobs_option = app.add_option("-j,--jobs", jobs, "Threads (default: every core)");
  bool keep_order = false;
  app.add_flag("--keep-order", keep_order,
               "Keep every director no longer than the longest driven element and every "
               "reflector no shorter than the shortest, where QYX's model is most trustworthy "
               "(the search and the NEC polish alike)");
  bool taper_directors = false;
  app.add_flag("--taper-directors", taper_directors,
               "Keep every director no longer than the one before it, going away from the "
               "driven element (the search and the NEC polish alike)");
  app.add_flag("--no-nec", no_nec, "Skip the check and the polish in nec2c");
  std::string model;
  app.add_option("--model", model,
                 "The model of QYX's sweeps: 'specified', the one of qyx, or 'calibrated', "
                 "calibrated to NEC-2; default: the one a TOML design's [analysis] table names, "
                 "else 'specified' (not yet with --front, --svg or --tolerance)")
      ->check(CLI::IsMember({"specified", "calibrated"}))
      ->type_name("MODEL");
  CLI::Option* nec_runs_option =
      app.add_option("--nec-runs", options.nec.polish_runs,
                     "nec2c runs of the polishes and their checks, at most; the polishes also "
                     "stop by themselves when they no longer gain (default 280; below 8 one "
                     "polish; below 3, 0 or -1: the result's check only)");
  std::string tolerance;
  app.add_option("--tolerance", tolerance,
                 "Rerun the result under random build errors of MM millimetres (or a length "
                 "with its unit: 0.02in) as the standard deviation on every outer tube and "
                 "element position, and report the spread")
      ->type_name("MM");
  app.add_option("--tolerance-trials", request.tolerance_trials, "Builds of the tolerance run")
      ->capture_default_str();
  app.add_option("--tolerance-nec", request.tolerance_nec,
                 "Run the first N builds of the tolerance run in nec2c as well (all 19 points "
                 "each), and report that spread too")
      ->type_name("N");
  app.add_option("--front", front,
                 "The gain / F/B trade-off: one run per F/B goal of --front-fb, each from the "
                 "last; writes PREFIX.csv, PREFIX.svg and each point's design PREFIX-N.yag (.toml "
                 "for a design the fixed-column file cannot hold)")
      ->type_name("PREFIX");
  app.add_option("--svg", svg,
                 "Draws the start and the result in one set of plots (patterns, gain, F/B, SWR, "
                 "feed impedance, Smith chart), each as QYX's model and as nec2c see it");
  app.add_option("--front-fb", front_fb,
                 "The F/B goals of --front, dB (default: the start's worst F/B -4 to +10 in "
                 "steps of 2)")
      ->delimiter(',')
      ->type_name("LIST");
  app.footer(kFooter);

  std::string band;
  app.add_option("--band", band, "Improve over LOW to HIGH MHz instead of the start design's own "
                                 "band (a NEC-2 deck's FR card, a .maa file's frequency 1 % "
                                 "either side)")
      ->type_name("LOW,HIGH");
  qyx::DesignReadOptions read_options;
  app.add_flag("--ignore-ground", read_options.ignore_ground,
               "Read a NEC-2 deck's or .maa file's ground as free space, with a warning, instead "
               "of refusing the start design");

  std::string ground, height, stack_spacing, stack_direction;
  int stack_count = 1;
  CLI::Option* ground_option = app.add_option(
      "--ground", ground,
      "Judge the beam over this ground, its gain the lobe's peak at the take-off angle: "
      "'perfect', a real ground ('very-good', 'average', 'poor', 'sea', 'fresh-water'), or "
      "'free'; default: the start design's [ground], else free space (checked and polished in "
      "nec2c over the same ground)");
  CLI::Option* height_option = app.add_option(
      "--height", height,
      "The boom's height above the ground, with its unit ('12m'; a bare number in the design's unit)")
      ->type_name("LENGTH");
  CLI::Option* stack_option =
      app.add_option("--stack", stack_count, "Judge a stack of this many identical beams (1 to 8)")
          ->check(CLI::Range(1, qyx::kMostStackedBeams))
          ->type_name("N");
  CLI::Option* stack_spacing_option =
      app.add_option("--stack-spacing", stack_spacing, "The stack's spacing from boom to boom")
          ->type_name("LENGTH");
  CLI::Option* stack_direction_option =
      app.add_option("--stack-direction", stack_direction, "'vertical' (the default) or 'horizontal'")
          ->check(CLI::IsMember({std::string("vertical"), std::string("horizontal")}))
          ->type_name("DIRECTION");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitMet : kExitBadInput;
  }
  qyx::SurroundingsRequest surroundings;
  if (ground_option->count() > 0) surroundings.ground = ground;
  if (height_option->count() > 0) surroundings.height = height;
  if (stack_option->count() > 0) surroundings.stack_count = stack_count;
  if (stack_spacing_option->count() > 0) surroundings.stack_spacing = stack_spacing;
  if (stack_direction_option->count() > 0) {
    surroundings.stack_direction = qyx::StackDirectionNamed(stack_direction);
  }
  auto bad = [](const std::string& message) {
    std::cerr << "qyx-opt: " << qyx::ShownText(message) << "\n";
    return kExitBadInput;
  };
  if (output.empty() && front.empty()) return bad("--output BEST is required");
  if (!front_fb.empty() && front.empty()) return bad("--front-fb needs --front");
  if (!front.empty() && !output.empty()) {
    return bad("--front writes each point's design as PREFIX-N.yag: drop --output");
  }
  if (!svg.empty() && !front.empty()) return bad("--front draws its own PREFIX.svg: drop --svg");
  if (!r_range.empty()) request.r_range = std::pair{r_range[0], r_range[1]};
  if (boom[0] == "keep" && boom.size() == 1) {
    options.geometry.boom = qyx::BoomRule::kKeep;
  } else if (boom[0] == "free" && boom.size() == 1) {
    options.geometry.boom = qyx::BoomRule::kFree;
  } else if (boom[0] == "max" && boom.size() == 2) {
    options.geometry.boom = qyx::BoomRule::kMax;
    request.boom_max_text = boom[1];
  } else {
    return bad("--boom takes keep, free, or max FEET");
  }
  if (!step.empty()) request.step_text = step;
  if (!tolerance.empty()) request.tolerance_text = tolerance;
  if (evaluations_option->count() > 0) request.evaluations = evaluations;
  if (jobs_option->count() > 0) request.jobs = jobs;
  request.front = !front.empty();
  request.front_fb = front_fb;
  options.nec.enabled = !no_nec;
  options.geometry.keep_order = keep_order;
  options.geometry.taper_directors = taper_directors;
  if (const std::string e = qyx::CheckOptimiseRequest(request, qyx::OptionSpelling::kCommandLine);
      !e.empty()) {
    return bad(e);
  }
  if (const std::string e = qyx::NecNeededMessage(request, qyx::OptionSpelling::kCommandLine);
      !e.empty()) {
    return bad(e);
  }

  if (!band.empty()) {
    std::string why;
    read_options.band = qyx::ParseBand(band, why);
    if (!read_options.band) return bad("--band: '" + band + "' " + why);
  }
  qyx::YagiDesign start;
  qyx::DesignDetails details;
  std::vector<std::string> read_warnings;
  const std::string load_error =
      qyx::LoadDesign(input, start, &details, read_options, &read_warnings);
  for (const std::string& w : read_warnings) {
    std::cerr << "qyx-opt: " << input << ": warning: " << w << "\n";
  }
  if (!load_error.empty()) return bad(load_error);
  if (const std::string e = qyx::SurroundingsRequestFault(surroundings); !e.empty()) return bad(e);
  {
    std::string e;
    if (!qyx::SurroundingsOf(details, surroundings, options.search.ground, options.search.stack, e)) {
      return bad(e);
    }
  }
  const bool placed = !options.search.ground.IsFree() || !options.search.stack.IsSingle();
  if (placed && (!model.empty() || details.model) &&
      (model.empty() ? details.ModelOrDefault() : *qyx::AnalysisModelNamed(model)) ==
          qyx::AnalysisModel::kCalibrated) {
    return bad("over ground and in stacks the figures are the specified model's: use --model specified");
  }
  if (placed && (!front.empty() || !tolerance.empty())) {
    return bad(std::string(!front.empty() ? "--front" : "--tolerance") +
               " is not yet taken over ground or in stacks");
  }
  options.search.model =
      model.empty() ? details.ModelOrDefault() : *qyx::AnalysisModelNamed(model);
  if (options.search.model == qyx::AnalysisModel::kCalibrated &&
      (!front.empty() || !svg.empty() || !tolerance.empty())) {
    return bad(std::string("the calibrated model is not yet taken by ") +
               (!front.empty() ? "--front" : !svg.empty() ? "--svg" : "--tolerance") +
               ": use --model specified");
  }
  if (const std::string e = qyx::CannotOptimiseMatch(details.match); !e.empty()) return bad(e);
  // The result is written, and the report given, in the start's own unit.
  options.geometry.unit = details.unit;
  options.goals.network = details.match;
  if (!output.empty()) {
    // Decided before the search: the values it moves lie on the grid of the
    // file BEST is written as, and what it does not move must fit there too.
    options.geometry.unit = qyx::ResultUnit(output, details.unit);
    if (const std::string e = qyx::CannotHold(output, start, &options.geometry); !e.empty()) {
      return bad(e);
    }
  }
  // The outputs as qyx-batch's are held: never on the input (compared as
  // files, not as names), nor one on another, each where it can be written.
  std::vector<qyx::NamedOutput> files;
  FrontFiles front_files;
  if (!front.empty()) {
    std::string error;
    front_fb = FrontGoals(start, options, front_fb, error);
    if (!error.empty()) return bad(error);
    front_files = FrontFilesOf(front, start, details, options.geometry, front_fb.size());
    for (const std::string& design : front_files.designs) {
      files.push_back({"the point's design " + design + " (--front)", design});
    }
    files.push_back({"the front's CSV " + front_files.csv + " (--front)", front_files.csv});
    files.push_back({"the front's chart " + front_files.svg + " (--front)", front_files.svg});
  } else {
    files.push_back({"BEST " + output + " (-o)", output});
    if (!svg.empty()) files.push_back({"the plot " + svg + " (--svg)", svg});
  }
  if (const std::string e = OutputsFault(input, files); !e.empty()) return bad(e);

  options.stop = &g_stop;
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  if (terminal) options.progress = ProgressLine;

  if (!front.empty()) {
    // Each point is checked in NEC; polished only when --nec-runs asks.
    if (nec_runs_option->count() == 0) options.nec.polish_runs = 0;
    return RunFront(start, details, options, input, front_files, front_fb, terminal, bad);
  }

  const qyx::OptimiseResult result = qyx::Optimise(start, options);
  if (terminal) std::fputs("\r\033[K", stderr);
  if (!result.ok()) return bad(result.error);

  // A finished result is never lost: when BEST cannot be written (the disk
  // filled during the search), the report still goes out and holds the
  // design as TOML text.
  const std::string write_error = qyx::SaveDesign(output, result.design, details);
  std::string report = qyx::OptimiseReport(result, input, output, *details.unit, details.boom,
                                           write_error.empty());
  if (!write_error.empty()) {
    report += "\nThe result " + KeptDesign(result.design, details, write_error);
  }
  // The report goes out before the plot and the tolerance run, which take
  // their time.
  std::cout << report;
  std::string report_fault = qyx::StreamFailure(std::cout).value_or("");
  auto check_report = [&] {
    if (const std::string e = qyx::StreamFailure(std::cout).value_or(""); report_fault.empty()) report_fault = e;
  };
  std::vector<std::string> missing;  // what else was asked for and is not there
  if (!svg.empty()) {
    std::string e;
    const std::string picture = qyx::StartAndResultSvg(input, output, result, &e);
    if (e.empty()) e = qyx::SaveText(svg, picture);
    if (!e.empty()) missing.push_back("the plot could not be written: " + qyx::ShownText(e));
  }
  if (request.tolerance_mm > 0 && result.result_qyx.ok) {
    const int threads = options.search.threads > 0
                            ? options.search.threads
                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    auto report_spread = [&](const qyx::ToleranceResult& t) {
      std::cout << "\n" << qyx::ToleranceReport(t);
      check_report();
      if (t.trials == 0 && !t.interrupted) {
        missing.push_back(std::string("no build of the tolerance run could be ") +
                          (t.nec ? "run in nec2c" : "swept in QYX's model") +
                          ", so it gives no spread");
      }
    };
    // A run stopped before a spread began says so in place of the spread.
    auto not_run = [&](const char* where) {
      std::cout << "\nTolerance " << where << ": not run (interrupted)\n";
      check_report();
    };
    if (g_stop) {
      not_run("in QYX's model");
    } else {
      report_spread(qyx::Tolerance(result.design, request.tolerance_mm, request.tolerance_trials,
                                   options.search.seed, options.goals.Z0, threads, &g_stop));
    }
    if (request.tolerance_nec > 0 && g_stop) {
      not_run("in nec2c");
    } else if (request.tolerance_nec > 0) {
      report_spread(qyx::ToleranceNec(result.design, request.tolerance_mm, request.tolerance_nec,
                                      options.search.seed, options.goals.Z0, threads, &g_stop));
    }
  }
  check_report();

  for (const std::string& m : missing) std::cerr << "qyx-opt: " << m << "\n";
  if (!report_fault.empty()) {
    std::cerr << "qyx-opt: the report could not be written to standard output: " << report_fault
              << "\n";
  }
  const std::string shown_output = qyx::ShownText(output);
  if (!write_error.empty()) {
    std::cerr << "qyx-opt: the result could not be written: " << qyx::ShownText(write_error)
              << "\n";
  }
  // Where the design is: in BEST, or (when it could not be written) in the
  // report alone.
  const std::string in = write_error.empty()
                             ? " is in " + shown_output
                             : " is at the end of the report, as TOML, and nowhere else";
  int code = kExitMet;
  if (g_stop && !result.interrupted) {
    std::cerr << "qyx-opt: interrupted during the tolerance run; the result" << in << "\n";
    code = kExitInterrupted;
  } else if (result.interrupted) {
    std::cerr << "qyx-opt: interrupted; the best design found so far" << in << "\n";
    code = kExitInterrupted;
  } else if (result.nec_failed) {
    std::cerr << "qyx-opt: the NEC check could not be made (" << qyx::ShownText(result.nec_note)
              << "); the best design in QYX's model" << in << "\n";
    code = kExitNecFailed;
  } else if (!result.goals_met()) {
    std::cerr << "qyx-opt: no design found meets the goals; the best found" << in << "\n";
    code = kExitNotMet;
  }
  if (!missing.empty() || !report_fault.empty()) code = kExitOutputMissing;
  if (!write_error.empty()) code = kExitNotWritten;
  return code;
}
