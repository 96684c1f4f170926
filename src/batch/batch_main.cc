// qyx-batch: analyses design files (the fixed-column format qyx writes and
// reads) with the same core as the interactive program and prints or writes
// the results. The command line is parsed by CLI11; usage errors exit with
// kBatchBadUsage.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "analysis/design_analysis.h"
#include "batch/batch.h"
#include "analysis/ground_analysis.h"
#include "construction/cut_step.h"
#include "design/coax_cables.h"
#include "design/length_units.h"
#include "design/toml_design.h"
#include "model/analysis_model.h"
#include "nec/nec_deck.h"
#include "plot/svg_plot.h"
#include "io/output_files.h"
#include "io/shown_text.h"
#include "io/stream_check.h"

namespace {

// Run hands this text to app.footer, so it closes the --help output. The last paragraph puts
// kBatchOk, kBatchDesignFailed and kBatchBadUsage into words; a change to those constants in
// batch.h has to be repeated here by hand.
constexpr const char* kExamples =
    "Examples:\n"
    "  qyx-batch examples/5el-20m.yag              the screen's summary and sweep lines\n"
    "  qyx-batch examples/*.yag --csv > sweep.csv  every design's sweep as CSV\n"
    "  qyx-batch examples/6el-10m.yag --json --patterns --svg 6el.svg\n"
    "  qyx-batch examples/5el-20m.yag --check-nec   QYX beside nec2c, point by point\n"
    "  qyx-batch examples/5el-20m.yag --table --z0 25   figures and SWR bandwidths to read\n"
    "  qyx-batch beam.toml --table --feedline RG-213 --feedline-length 30m   and at the shack\n"
    "  qyx-batch a.yag b.yag --svg cmp.svg --overlay    two designs in one set of plots\n"
    "  qyx-batch examples/5el-20m.yag --s1p 5el.s1p     the feed as a Touchstone 1-port\n"
    "  qyx-batch examples/5el-20m.yag --nec 5el.nec --nec-model equivalent\n"
    "  qyx-batch --convert 5el-20m.toml examples/5el-20m.yag   a TOML twin of a design\n"
    "  qyx-batch yagi.nec --band 144,146            a NEC-2 deck's Yagi over a band of its own\n"
    "\n"
    "Exit status: 0 success, 1 a design could not be read or analysed or an output could not be\n"
    "written, 2 bad usage.";

// A number in plain decimal notation (no hexadecimal, no "nan" or "inf"),
// above zero and at most `most` (a float option's largest finite value).
CLI::Validator PositiveFinite(const std::string& unit, double most) {
  // CLI11 takes an empty returned string as acceptance and any other text as the error to show.
  // The lambda copies `unit` and `most`, because the validator lives on inside the option after
  // this function has returned. The two empty strings at the end are its description and its name.
  return CLI::Validator(
      [unit, most](std::string& text) -> std::string {
        double value = 0;
        // std::from_chars ignores the locale and skips neither blanks nor a plus sign. It stops at
        // the first character it cannot use, so the comparison of `end` with the text's end below
        // is what refuses "5s" (stopped at the s).
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // std::from_chars by itself reads "inf" and "nan" as values. Each of their spellings holds
        // an n or an i, so looking for those letters is enough; an exponent such as "1e3" has none
        // of the letters listed and still passes.
        const bool plain = text.find_first_of("xXnNiI") == std::string::npos;
        if (ec != std::errc() || end != text.data() + text.size() || !plain ||
            !std::isfinite(value) || value <= 0 || value > most) {
          return "'" + qyx::ShownText(text) + "' is not a number of " + unit + " above 0";
        }
        return "";
      },
      "", "");
}

// A reference impedance: a plain decimal number whose stored float is
// finite and above zero (1e-50 passes as a double but is stored as 0).
CLI::Validator StoredOhmsCheck() {
  // The number is read as a double first and then tested as the float that options.Z0 will hold.
  // The two tests have messages of their own, so that a user who typed a correct but tiny number
  // learns why it is refused.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        const bool plain = text.find_first_of("xXnNiI") == std::string::npos;
        // The upper bound is the float's, not the double's: 1e39 reads well as a double but is
        // above the largest float (about 3.4e38), so it is refused here, before the test of the
        // stored value.
        if (ec != std::errc() || end != text.data() + text.size() || !plain ||
            !std::isfinite(value) || value <= 0 || value > std::numeric_limits<float>::max()) {
          return "'" + qyx::ShownText(text) + "' is not a number of ohms above 0";
        }
        if (!qyx::StoredOhms(value)) {
          return "'" + qyx::ShownText(text) +
                 "' is too small: stored as a float it is 0, not a number of ohms above 0";
        }
        return "";
      },
      "", "");
}

// A whole number from 1 up.
CLI::Validator PositiveWhole(const std::string& unit) {
  return CLI::Validator(
      [unit](std::string& text) -> std::string {
        int value = 0;
        // For an int, std::from_chars stops at a decimal point, so "2.5" fails the comparison with
        // the text's end. "3000000000" gives an out-of-range error, and "0" reads well but falls
        // to the test for values below 1.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || value < 1) {
          return "'" + qyx::ShownText(text) + "' is not a whole number of " + unit + " from 1 to " +
                 std::to_string(std::numeric_limits<int>::max());
        }
        return "";
      },
      "", "");
}

// A name's last five characters, in lower case.
std::string EndOf(const std::string& name) {
  // A name shorter than five characters is taken whole, since size() - 5 would wrap round in the
  // unsigned type and make substr throw. "Plot.PDF" gives "t.pdf", so a test on the result does
  // not depend on the case of the ending.
  std::string end = name.size() >= 5 ? name.substr(name.size() - 5) : name;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, and where char is signed the bytes of a non-ASCII file name are negative.
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end;
}

// The page's file: a name ending in .pdf, or - for standard output.
CLI::Validator PdfName() {
  return CLI::Validator(
      [](std::string& name) -> std::string {
        if (name == qyx::kStandardOutputName || EndOf(name).ends_with(".pdf")) return "";
        return "'" + qyx::ShownText(name) + "' does not end in .pdf: give the page's file name "
               "(x.pdf), or - for standard output";
      },
      "", "");
}

int DefaultJobs() {
  // The standard lets hardware_concurrency return 0 when the number of cores is not known. One
  // worker is used then, which keeps the default within the range that PositiveWhole demands of a
  // --jobs given by the user.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

// The feedline of --feedline and --feedline-length; empty, with `why`, when
// the length is none a builder could run.
std::optional<qyx::Feedline> FeedlineOf(const std::string& cable, const std::string& length,
                                        std::string& why) {
  const qyx::LengthUnit& metres = *qyx::LengthUnitNamed("m");
  qyx::Feedline line;
  // Two callers come here: the check of --feedline-length, with a fixed cable name, and the end of
  // Run, with a cable that has already passed the check of --feedline. The name is therefore
  // looked up without a message for an unknown one; `why` speaks of the length only.
  line.cable = qyx::CoaxCableNamed(cable);
  // The unit written after the number is kept beside the length, and FeedlineFault is given it
  // below. A bare number such as "30" has no unit at its end, so it falls back to metres, the same
  // unit that ParseLength is given for bare numbers.
  line.unit = qyx::UnitAtEnd(length);
  if (line.unit == nullptr) line.unit = &metres;
  const std::optional<double> inches = qyx::ParseLength(length, metres);
  if (!inches) {
    why = "'" + qyx::ShownText(length) + "' is no length: give a number with its unit, such as "
          "'30m' or '100ft'";
    return std::nullopt;
  }
  // The length is narrowed to float before FeedlineFault sees it, so what is judged is the value
  // that the line will carry and not the more precise number that was typed.
  line.length = static_cast<float>(*inches);
  if (const std::optional<std::string> fault = qyx::FeedlineFault(line, *line.unit)) {
    why = *fault;
    return std::nullopt;
  }
  return line;
}

// The whole run: the command line, then RunBatch; its exit status.
int Run(int argc, char** argv) {
  // CLI11 keeps references to the variables bound below and writes to them during app.parse.
  // Options whose text can be used as it stands are bound straight to fields of `options`; those
  // that need a lookup, or whose absence must stay visible, go to locals and are copied after the
  // parse. Those locals must therefore live as long as `app`.
  qyx::BatchOptions options;
  options.version = QYX_VERSION;
  options.jobs = DefaultJobs();
  // Three separate flags stand for the one field options.output. The excludes calls below let at
  // most one of them be true, and the end of Run turns it into the BatchOutput value; with none
  // set, kReport stays.
  bool csv = false;
  bool json = false;
  bool table = false;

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
  CLI::Option* table_flag = app.add_flag(
      "--table", table,
      "Print a table to read at a terminal: per sweep point the gain in dBi and dBd, F/B, the "
      "worst rear ratio, the feed R and X, the SWR on --z0 and the E and H beamwidths (with "
      "--feedline also the line's loss and the shack's R, X and SWR); under it the best and worst "
      "of each and the SWR 2:1 and 1.5:1 bandwidths");
  // In CLI11 excludes works in both directions, so naming a pair once is enough. needs works in
  // one direction only: --patterns asks for --json, but --json can stand alone.
  csv_flag->excludes(json_flag);
  table_flag->excludes(csv_flag)->excludes(json_flag);
  app.add_flag("--patterns", options.patterns,
               "With --json: add the E- and H-plane levels of every angle step")
      ->needs(json_flag);
  // The pointer is kept for two uses: other options name it in needs or excludes, and count()
  // tells after the parse whether the user gave the option at all, which the value alone cannot
  // always show.
  CLI::Option* svg_option =
      app.add_option("--svg", options.svg,
                     "Write the plots to FILE: the E- and H-plane polar patterns with their "
                     "figures, gain, F/B and F/R, SWR and feed R and X against frequency, and a "
                     "Smith chart (for several designs FILE's stem is joined to each design's: "
                     "plots-5el-20m.svg); '-' writes it to standard output in place of the report")
          ->type_name("FILE");
  CLI::Option* overlay_flag = app.add_flag("--overlay", options.overlay,
               "With --svg: draw every design (at most " +
                   std::to_string(qyx::kMaxOverlaidDesigns) +
                   ") in the one set of plots FILE, one colour each, named in the legend")
      ->needs(svg_option);
  // The text starts as the name of the default scale, so that capture_default_str can show it in
  // the help and the PolarScaleNamed lookup after the parse has a name to find even when --scale
  // is absent.
  std::string scale = qyx::PolarScaleName(options.scale);
  app.add_option("--scale", scale,
                 "With --svg: the polar plots' radius, 'linear' in dB or the 'arrl' log scale")
      ->check(CLI::IsMember({qyx::PolarScaleName(qyx::PolarScale::kLinear),
                             qyx::PolarScaleName(qyx::PolarScale::kArrl)}))
      ->capture_default_str()
      ->needs(svg_option)
      ->type_name("SCALE");
  CLI::Option* s1p_option = app.add_option("--s1p", options.s1p,
                 "Write the feed's reflection coefficient on --z0 across the band to FILE as a "
                 "Touchstone 1-port (# MHz S RI R and the --z0 ohms); for several designs named as for "
                 "--svg; '-' writes it to standard output in place of the report")
      ->type_name("FILE");
  CLI::Option* nec_option =
      app.add_option("--nec", options.nec,
                     "Write the design as an NEC-2 card deck to FILE (for several designs FILE's "
                     "stem is joined to each design's, as for --svg); '-' writes it to standard "
                     "output in place of the report")
          ->type_name("FILE");
  // Like `scale`, this text is never empty, so whether the user chose a model has to be asked of
  // nec_model_option->count(). The check after the parse depends on that: testing the text would
  // refuse every run without a deck.
  std::string nec_model = qyx::NecModelName(options.nec_model);
  CLI::Option* nec_model_option =
      app.add_option("--nec-model", nec_model,
                 "The elements in the deck of --nec and --check-nec: 'stepped', one wire per "
                 "tube as built, or 'equivalent', the program's own uniform element of each "
                 "(EqLen of StdDia at the band centre)")
      ->check(CLI::IsMember({qyx::NecModelName(qyx::NecModel::kEquivalent),
                             qyx::NecModelName(qyx::NecModel::kStepped)}))
      ->capture_default_str()
      ->type_name("MODEL");
  CLI::Option* check_nec_flag = app.add_flag(
      "--check-nec", options.check_nec,
      "Run nec2c (found on PATH) on the design's deck and print the program's gain, "
      "F/B and feed impedance beside nec2c's for every sweep point (with --csv or "
      "--json in that form)");
  // Only --table is shut out here. --csv and --json may go with --check-nec, where they choose the
  // form of the comparison instead of asking for the sweep.
  check_nec_flag->excludes(table_flag);
  // A plain double takes the value because options.nec_timeout is optional and must stay empty
  // when nothing is given. The 0 here never reaches it: the copy after the parse is made only when
  // the option was counted.
  double nec_timeout = 0;
  CLI::Option* nec_timeout_option =
      app.add_option("--nec-timeout", nec_timeout,
                     "With --check-nec: end nec2c after SECONDS and count the check as failed "
                     "(default: a minute, and more for a deck of many segments)")
          ->check(PositiveFinite("seconds", std::numeric_limits<double>::max()))
          ->type_name("SECONDS");
  CLI::Option* z0_option =
      app.add_option("--z0", options.Z0,
                     "Reference impedance of the SWR, ohms (with --csv or --json, which show it); "
                     "without it a design with a [match] is read on its match's line")
          ->capture_default_str()
          ->check(StoredOhmsCheck())
          ->type_name("OHMS");
  // excludes needs a pointer to an option that is already declared, so this list covers only those
  // above. Options declared further down, such as --match, --model, --ground and --feedline, name
  // convert_option from their own side. A new option that makes no sense with --convert has to do
  // the same.
  CLI::Option* convert_option = app.add_option("--convert", options.convert,
                 "Convert the one design given into FILE instead of analysing it: FILE.toml "
                 "gets a TOML design, FILE.yag the fixed-column file (phased designs only), "
                 "FILE.maa a .maa file (single-fed designs only); "
                 "FILE must not exist yet")
      ->type_name("FILE")
      ->excludes(csv_flag)
      ->excludes(json_flag)
      ->excludes(table_flag)
      ->excludes(svg_option)
      ->excludes(overlay_flag)
      ->excludes(s1p_option)
      ->excludes(nec_option)
      ->excludes(check_nec_flag);
  std::string band;
  app.add_option("--band", band,
                 "Sweep from LOW to HIGH MHz instead of the design's own band (a NEC-2 deck's FR "
                 "card, a .maa file's frequency 1 % either side)")
      ->type_name("LOW,HIGH")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // The validator only judges the text and drops the band it parsed. The string is
            // parsed a second time after app.parse to fill options.read.band.
            std::string why;
            if (qyx::ParseBand(text, why)) return "";
            return "'" + qyx::ShownText(text) + "' " + why;
          },
          "", ""));
  app.add_flag("--ignore-ground", options.read.ignore_ground,
               "Read a NEC-2 deck's or .maa file's ground as free space, with a warning, instead "
               "of refusing the design");
  std::vector<std::string> match;
  // expected(2) fixes the number of words taken, so design files may follow OUT on the command
  // line without being swallowed. `match` then holds either no words or two, KIND first, and the
  // code after the parse relies on that. --overlay needs no mention in the list, since it cannot
  // be given without --svg.
  CLI::Option* match_option =
      app.add_option("--match", match,
                     "Size a match for the one design given and write it with the match to the "
                     "new TOML file OUT: hairpin (the driven element cut short for an L network "
                     "with a hairpin across the feed), balun (4:1, stepping the feed up from "
                     "Z0/4 to Z0), gamma or t-match (rods beside the driven element, sized in "
                     "nec2c), or quarter-wave (a quarter wave of coax from the resonant feed); "
                     "onto a line of --z0 ohms")
          ->expected(2)
          ->type_name("KIND OUT")
          ->excludes(csv_flag)
          ->excludes(json_flag)
          ->excludes(table_flag)
          ->excludes(svg_option)
          ->excludes(s1p_option)
          ->excludes(nec_option)
          ->excludes(check_nec_flag)
          ->excludes(convert_option);
  // The lengths of the match stay text in BatchOptions. A bare number counts in the design's own
  // unit, and no design has been read while the command line is parsed.
  app.add_option("--hairpin-wire", options.hairpin_wire,
                     "The hairpin's wire diameter, a length with its unit (a bare number in the "
                     "design's unit)")
      ->capture_default_str()
      ->type_name("LENGTH")
      ->needs(match_option);
  app.add_option("--hairpin-spacing", options.hairpin_spacing,
                 "The hairpin's wires, centre to centre")
      ->capture_default_str()
      ->type_name("LENGTH")
      ->needs(match_option);
  app.add_option("--rod-diameter", options.rod_diameter,
                 "A gamma's or T match's rod diameter, a length with its unit (default: half the "
                 "driven element's centre tube)")
      ->type_name("LENGTH")
      ->needs(match_option);
  app.add_option("--rod-spacing", options.rod_spacing,
                 "The rod's centre from the driven element's (default: 0.007 wavelength, at "
                 "least 4 element diameters)")
      ->type_name("LENGTH")
      ->needs(match_option);
  app.add_option("--cable", options.cable,
                 "A quarter-wave transformer's cable: RG-58, RG-213, LMR-400, RG-59, RG-11, "
                 "RG-62, or a pair in parallel (\"2 x RG-59 in parallel\"); default: the one "
                 "nearest sqrt(R Z0)")
      ->type_name("NAME")
      ->needs(match_option);
  std::string size_in;
  app.add_option("--size-in", size_in,
                 "Size the match on the feed impedance of nec (nec2c, --nec-model's deck) or qyx "
                 "(QYX's model); the other's figures through the match are shown beside. Without "
                 "it, in nec2c where nec2c is installed, else on QYX's model")
      ->check(CLI::IsMember({"qyx", "nec"}))
      ->type_name("ENGINE")
      ->needs(match_option);
  // --csv and --svg are left out of the excluded options on purpose: with a cut sheet they choose
  // rows per tube and the scale drawing. The options that show analysed figures are shut out,
  // because a cut sheet analyses nothing.
  CLI::Option* cut_sheet_flag = app.add_flag("--cut-sheet", options.cut_sheet,
               "Print each design's cut sheet instead of analysing it: the boom's length and "
               "every element's place on it from its rear end, full length as cut (the boom "
               "correction of a [boom] table included), length to each tip and tubes, a fed "
               "element's halves and gap, in the design's units; with --csv one row per tube, "
               "with --svg or --pdf also the elements drawn to scale on the boom, a page to "
               "print")
      ->excludes(json_flag)
      ->excludes(table_flag)
      ->excludes(overlay_flag)
      ->excludes(s1p_option)
      ->excludes(nec_option)
      ->excludes(check_nec_flag)
      ->excludes(convert_option);
  app.add_option("--cut-step", options.cut_step,
                 "With --cut-sheet: round every length to cut to the nearest STEP, a length "
                 "with its unit ('1mm', '1/16in'; a bare number in the design's unit), or "
                 "'none'; default 0.5 mm in a metric design, 1/32 in in an inch or foot one")
      ->type_name("STEP")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // Inches stand in here for the design's unit, which is not known yet, so this call
            // tests only whether the text can be read as a step. Its result is thrown away and
            // options.cut_step keeps the text as typed.
            return qyx::ParseCutStep(text, qyx::Inches()) ? std::string()
                                                           : qyx::CutStepFault(text);
          },
          "STEP"))
      ->needs(cut_sheet_flag);
  CLI::Option* pdf_option =
      app.add_option("--pdf", options.pdf,
                     "With --cut-sheet: also write each sheet to FILE as one printable page "
                     "(A4, within what Letter shares), the beam drawn to a round scale along "
                     "the boom above the sheet's figures (for several designs FILE's stem is "
                     "joined to each design's); '-' writes it to standard output in place of the "
                     "sheet")
          ->type_name("FILE")
          ->check(PdfName())
          ->needs(cut_sheet_flag);
  std::string model;
  CLI::Option* model_option =
      app.add_option("--model", model,
                     "The model the designs are swept in: 'specified', the one of qyx, or "
                     "'calibrated', calibrated to NEC-2 (sinusoidal elements of their own "
                     "lengths, fitted to nec2c on lone dipoles and pairs); default: the one a "
                     "TOML design's [analysis] table names, else 'specified'")
          ->check(CLI::IsMember({std::string(qyx::AnalysisModelName(qyx::AnalysisModel::kSpecified)),
                                 std::string(qyx::AnalysisModelName(qyx::AnalysisModel::kCalibrated))}))
          ->type_name("MODEL")
          ->excludes(convert_option);
  std::string ground, height, stack_spacing, stack_direction;
  // The 1 is only a starting value for CLI11 to overwrite. It is copied to options.surroundings
  // only when --stack was given, so a run without the option stays distinct from an explicit
  // "--stack 1".
  int stack_count = 1;
  CLI::Option* ground_option = app.add_option(
      "--ground", ground,
      "Analyse the beam over this ground: 'perfect', a real ground ('very-good', 'average', "
      "'poor', 'sea', 'fresh-water'), or 'free' for free space; default: the design's [ground], "
      "else free space");
  CLI::Option* height_option = app.add_option(
      "--height", height,
      "The boom's height above the ground, with its unit ('12m', '40ft'; a bare number in the "
      "design's unit)");
  height_option->type_name("LENGTH");
  CLI::Option* stack_option =
      app.add_option("--stack", stack_count,
                     "Analyse a stack of this many identical beams fed in phase (1 to 8)")
          ->check(CLI::Range(1, qyx::kMostStackedBeams))
          ->type_name("N");
  CLI::Option* stack_spacing_option =
      app.add_option("--stack-spacing", stack_spacing,
                     "The stack's spacing from boom to boom, with its unit ('2.1m')")
          ->type_name("LENGTH");
  CLI::Option* stack_direction_option =
      app.add_option("--stack-direction", stack_direction,
                     "'vertical' (beams one above another, the default) or 'horizontal' (side by "
                     "side along their elements)")
          ->check(CLI::IsMember({std::string("vertical"), std::string("horizontal")}))
          ->type_name("DIRECTION");
  for (CLI::Option* o : {ground_option, height_option, stack_option, stack_spacing_option,
                         stack_direction_option}) {
    o->excludes(convert_option);
  }
  std::string feedline_cable;
  std::string feedline_length;
  CLI::Option* feedline_option =
      app.add_option("--feedline", feedline_cable,
                     "The coaxial cable from the feed (or the match) to the shack, in place of a "
                     "design's [feedline]: one of " + qyx::CoaxCableNames() +
                         "; the table, CSV, JSON and plots then give its loss and the SWR and "
                         "impedance at the shack")
          ->type_name("CABLE")
          ->check(CLI::Validator(
              [](std::string& text) -> std::string {
                if (qyx::CoaxCableNamed(text)) return "";
                return "'" + qyx::ShownText(text) + "' is no cable of the table: give one of " +
                       qyx::CoaxCableNames();
              },
              "", ""));
  CLI::Option* feedline_length_option =
      app.add_option("--feedline-length", feedline_length,
                     "The feedline's length, with its unit ('30m', '100ft'; a bare number in "
                     "metres)")
          ->type_name("LENGTH")
          ->check(CLI::Validator(
              [](std::string& text) -> std::string {
                std::string why;
                // A validator sees one option's text at a time, so the cable chosen by --feedline
                // is not at hand. A fixed cable takes its place, and only the message about the
                // length is used.
                if (FeedlineOf("RG-213", text, why)) return "";
                return why;
              },
              "", ""));
  // The two options need each other, so giving one alone is a usage error. That also keeps
  // --feedline-length away from --convert without an excludes of its own, because it cannot appear
  // without --feedline.
  feedline_option->needs(feedline_length_option)->excludes(convert_option);
  feedline_length_option->needs(feedline_option);
  // The scan steps through spacings itself, which is why --stack-spacing is excluded, while
  // --stack, --stack-direction, --ground and --height still shape what is scanned. --csv stays
  // allowed and gives the scan as rows.
  CLI::Option* stack_scan_flag =
      app.add_flag("--stack-scan", options.stack_scan,
                   "Print each design's stacking distance scan instead of its sweep: the gain of "
                   "a stack (--stack beams, 2 by default, --stack-direction) over one beam, where "
                   "it stands (--ground, --height), at spacings of 0.5 to 3 wavelengths, the best "
                   "spacing at the band's centre and across the band, and DL6WU's rule of thumb "
                   "from the beam's -3 dB beamwidth; with --csv one row per spacing and point")
          ->excludes(json_flag)
          ->excludes(svg_option)
          ->excludes(overlay_flag)
          ->excludes(s1p_option)
          ->excludes(nec_option)
          ->excludes(check_nec_flag)
          ->excludes(convert_option)
          ->excludes(match_option)
          ->excludes(cut_sheet_flag)
          ->excludes(stack_spacing_option);
  app.add_option("-j,--jobs", options.jobs, "Designs analysed at once (default: all cores)")
      ->check(PositiveWhole("designs"))
      ->type_name("N");
  app.footer(kExamples);

  try {
    // The checks that CLI11 cannot express as needs or excludes follow inside the same try block.
    // They throw CLI::ValidationError, which is a ParseError, so they are reported and turned into
    // an exit status exactly like the library's own usage errors.
    app.parse(argc, argv);
    // An option that would change nothing is a mistake worth saying.
    const bool csv_shows_swr = csv && !options.check_nec;
    // "--csv --check-nec --z0 75" makes csv_shows_swr false, and with no other output on the list
    // z0_used is false, so the run is refused. The same line with --json in place of --csv passes.
    // The plain report is not on the list, so --z0 without any further option is refused too.
    const bool z0_used = json || csv_shows_swr || table || svg_option->count() > 0 ||
                         s1p_option->count() > 0 || match_option->count() > 0;
    if (z0_option->count() > 0 && !z0_used) {
      throw CLI::ValidationError("--z0",
                                 "has no effect here: only --csv (without --check-nec), --json, "
                                 "--table, --svg, --s1p and --match use the SWR's reference");
    }
    // Each field is copied only when its option was given, so an untouched one stays unset and can
    // be told from a request. This has to come before the checks below, which read
    // options.surroundings and not the locals.
    if (ground_option->count() > 0) options.surroundings.ground = ground;
    if (height_option->count() > 0) options.surroundings.height = height;
    if (stack_option->count() > 0) options.surroundings.stack_count = stack_count;
    if (stack_spacing_option->count() > 0) options.surroundings.stack_spacing = stack_spacing;
    if (stack_direction_option->count() > 0) {
      options.surroundings.stack_direction = qyx::StackDirectionNamed(stack_direction);
    }
    // A test of its own is needed because --csv or --table beside --stack-scan already makes
    // z0_used true, so the check above would let the option through.
    if (stack_scan_flag->count() > 0 && z0_option->count() > 0) {
      throw CLI::ValidationError("--z0", "has no effect with --stack-scan, which shows no SWR");
    }
    // The range check on --stack admits 1, which is a valid request for a sweep, but a scan
    // compares a stack with one beam and needs at least two. A missing --stack passes here, since
    // the field is then empty.
    if (options.stack_scan && options.surroundings.stack_count &&
        *options.surroundings.stack_count < 2) {
      throw CLI::ValidationError("--stack", "is the number of beams the scan stacks: 2 to " +
                                                std::to_string(qyx::kMostStackedBeams));
    }
    if (const std::string fault = qyx::SurroundingsRequestFault(options.surroundings);
        !fault.empty()) {
      throw CLI::ValidationError(fault);
    }
    if (!options.surroundings.empty() && options.cut_sheet) {
      throw CLI::ValidationError("--ground, --height and --stack have no effect with --cut-sheet, "
                                 "which analyses nothing");
    }
    // --svg and --csv count only while they show a sweep. With --cut-sheet they give the drawing
    // and the rows of the sheet, so "--csv --cut-sheet" with a feedline is refused although csv is
    // true.
    const bool line_shown = (json || csv || table || svg_option->count() > 0) &&
                            !options.check_nec && !options.cut_sheet;
    if (feedline_option->count() > 0 && !line_shown) {
      throw CLI::ValidationError("--feedline",
                                 "has no effect here: only --table, --csv, --json and --svg show "
                                 "the line to the shack");
    }
    if (model_option->count() > 0 && options.cut_sheet) {
      throw CLI::ValidationError("--model", "has no effect with --cut-sheet, which analyses nothing");
    }
    // This holds for every --match, whatever its kind and even with "--size-in qyx", where the
    // other engine's figures are still shown beside. --nec-model and --nec-timeout are therefore
    // accepted with it.
    const bool match_runs_nec = match_option->count() > 0;
    if (nec_model_option->count() > 0 && nec_option->count() == 0 && check_nec_flag->count() == 0 &&
        !match_runs_nec) {
      throw CLI::ValidationError("--nec-model", "has no effect without --nec, --check-nec or --match");
    }
    if (nec_timeout_option->count() > 0 && check_nec_flag->count() == 0 && !match_runs_nec) {
      throw CLI::ValidationError("--nec-timeout", "has no effect without --check-nec or --match");
    }
    // The inner selection pairs each option with the string it is bound to, and its last arm,
    // options.s1p, takes whatever is not named before. An option added to this list needs an arm
    // of its own, or the name tested for it would be that of --s1p.
    for (CLI::Option* file : {svg_option, nec_option, s1p_option, pdf_option}) {
      const std::string& name = file == svg_option   ? options.svg
                                : file == nec_option ? options.nec
                                : file == pdf_option ? options.pdf
                                                     : options.s1p;
      // An empty string in BatchOptions means that the output was not asked for. Without this
      // test, a name given as empty, for example from an unset shell variable, would drop the file
      // without a word.
      if (file->count() > 0 && name.empty()) {
        throw CLI::ValidationError(file->get_name(), "needs a file name, or - for standard output");
      }
      // No count() is needed, since the name of an absent option is empty and cannot match.
      // --check-nec comes last in the message's choice because it may stand beside --csv or
      // --json, which are then the ones named. Two file outputs that both ask for standard output
      // are left to RunBatch.
      if (name == qyx::kStandardOutputName && (csv || json || table || options.check_nec)) {
        throw CLI::ValidationError(
            file->get_name(),
            "- writes to standard output, which " +
                std::string(csv ? "--csv" : json ? "--json" : table ? "--table" : "--check-nec") +
                " already writes to");
      }
    }
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with exit code 0.
    const int code = app.exit(e);
    // app.exit has just printed the help or version to standard output, or the error to standard
    // error. The stream is looked at only after that, so "--help" into a full disk ends with
    // kBatchDesignFailed instead of 0.
    if (const std::optional<std::string> why = qyx::StreamFailure(std::cout)) {
      const bool version = dynamic_cast<const CLI::CallForVersion*>(&e) != nullptr;
      std::cerr << "qyx-batch: " << (version ? "the version" : "the help")
                << " could not be written to standard output: " << *why << "\n";
      return qyx::kBatchDesignFailed;
    }
    // CLI11 gives each kind of error a number of its own. They are all folded into kBatchBadUsage,
    // so that callers see only the statuses that batch.h defines.
    return code == 0 ? qyx::kBatchOk : qyx::kBatchBadUsage;
  }
  if (match.size() == 2) {
    options.match_kind = match[0];
    options.match_out = match[1];
    options.match_size_in = size_in;
  }
  // The lookup is dereferenced without a test because the text is either the default's own name or
  // one that IsMember let through. The same holds for `scale` below. `model` differs: it is empty
  // when not given, and options.model must then stay unset so that each design's own choice
  // counts.
  options.nec_model = *qyx::NecModelNamed(nec_model);
  if (!model.empty()) options.model = qyx::AnalysisModelNamed(model);
  if (!band.empty()) {
    std::string why;
    options.read.band = qyx::ParseBand(band, why);
  }
  if (nec_timeout_option->count() > 0) options.nec_timeout = nec_timeout;
  // Both texts are present here, since neither option is accepted without the other. This is the
  // first time that the chosen cable and the length are put together; the validators saw them
  // apart.
  if (feedline_option->count() > 0) {
    std::string why;
    options.feedline = FeedlineOf(feedline_cable, feedline_length, why);
  }
  // options.Z0 holds 50 both when the user typed "--z0 50" and when nothing was typed. Only the
  // count separates the two, and it decides whether a design with a [match] is read on its match's
  // line or on Z0.
  options.z0_given = z0_option->count() > 0;
  if (csv) options.output = qyx::BatchOutput::kCsv;
  if (json) options.output = qyx::BatchOutput::kJson;
  if (table) options.output = qyx::BatchOutput::kTable;
  options.scale = *qyx::PolarScaleNamed(scale);
  return qyx::RunBatch(options, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  // Every write to standard output is checked at its end (RunBatch says
  // what could not be written, and why); a message lost on standard error
  // cannot be said, but the run does not end as a success.
  const qyx::StandardOutputCheck standard_output;
  const int status = Run(argc, argv);
  // The flush comes before the stream's state is tested, so that a failure in writing out the last
  // message is already recorded when the exit status is chosen.
  std::cerr.flush();
  // std::max only ever raises the status: after a lost message 0 becomes kBatchDesignFailed (1),
  // while kBatchBadUsage (2) is kept. This relies on the order of the constants in batch.h.
  return std::cerr ? status : std::max(status, qyx::kBatchDesignFailed);
}
