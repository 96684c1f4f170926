#include "batch/batch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include "export/band_table.h"
#include "analysis/design_analysis.h"
#include "batch/design_convert.h"
#include "analysis/stack_scan.h"
#include "construction/cut_sheet.h"
#include "plot/cut_sheet_pdf.h"
#include "export/stack_scan_table.h"
#include "plot/cut_sheet_svg.h"
#include "design/design_reader.h"
#include "nec/nec_check.h"
#include "export/csv_report.h"
#include "export/json_report.h"
#include "nec/nec_deck.h"
#include "io/float_text.h"
#include "io/output_files.h"
#include "io/shown_text.h"
#include "io/stop_signals.h"
#include "io/stream_check.h"
#include "plot/svg_plot.h"
#include "export/touchstone.h"

namespace qyx {
namespace {

constexpr const char* kProgram = "qyx-batch: ";

// What one design leaves for the output, prepared by its worker.
struct DesignOutput {
  std::string text;   // for standard output
  std::string error;  // for standard error, one line
  // Decides the exit status only. A failed design may still carry text, as its JSON record does.
  bool failed = false;
  std::optional<DesignAnalysis> overlaid;  // kept for the overlay plot
};

// The line that says a check's QYX figures are the calibrated model's;
// nothing for the specified model.
std::string ModelLine(const DesignAnalysis& a) {
  if (a.model == AnalysisModel::kSpecified) return "";
  return "QYX's figures: " + std::string(kCalibratedLabel) + ", not the specified model\n";
}

// The words of a design that ran out of memory.
constexpr const char* kOutOfMemory =
    ": not enough memory to read and analyse this design";

// A design read alone: one that runs out of memory fails by itself, as
// PrepareAlone prepares one.
DesignRead ReadAlone(const std::string& path, const DesignReadOptions& options) {
  try {
    return ReadAnyDesign(path, options);
  } catch (const std::bad_alloc&) {
    DesignRead read;
    read.error = path + kOutOfMemory;
    return read;
  }
}

// Whether a CSV of this run needs the model column: --model calibrated, or
// without --model a design whose file names the calibrated model. Only
// regular files are read ahead for it: a pipe or a device gives its bytes
// once, to the analysis.
bool CsvNeedsModelColumn(const BatchOptions& options) {
  if (options.output != BatchOutput::kCsv) return false;
  if (options.model) return *options.model == AnalysisModel::kCalibrated;
  for (const std::string& path : options.designs) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    const DesignRead read = ReadAlone(path, options.read);
    if (read.ok() && read.details.ModelOrDefault() == AnalysisModel::kCalibrated) return true;
  }
  return false;
}

// Whether a CSV of this run needs the ground columns: an option that puts
// the designs over a ground or in a stack, or a design whose file does.
bool CsvNeedsGroundColumns(const BatchOptions& options) {
  if (options.output != BatchOutput::kCsv || options.check_nec) return false;
  const SurroundingsRequest& r = options.surroundings;
  if ((r.ground && *r.ground != "free") || r.height || (r.stack_count && *r.stack_count > 1)) {
    return true;
  }
  for (const std::string& path : options.designs) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    const DesignRead read = ReadAlone(path, options.read);
    if (read.ok() && (!read.details.ground.IsFree() || !read.details.stack.IsSingle())) {
      return true;
    }
  }
  return false;
}

// Whether the CSV takes the line columns: a line given on the command line,
// or a design's own [feedline].
bool CsvNeedsLineColumns(const BatchOptions& options) {
  if (options.output != BatchOutput::kCsv || options.check_nec) return false;
  if (options.feedline) return true;
  for (const std::string& path : options.designs) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    const DesignRead read = ReadAlone(path, options.read);
    if (read.ok() && read.details.feedline) return true;
  }
  return false;
}

// The check against nec2c takes the place of the sweep's own output.
void CheckAgainstNec2c(const BatchOptions& options, const DesignAnalysis& a,
                       const std::atomic<bool>& stop, bool model_column, DesignOutput& out) {
  NecLimits limits;
  limits.timeout_seconds = options.nec_timeout;
  limits.stop = &stop;
  const NecCheck check = CheckAgainstNec(a, options.nec_model, limits);
  if (!check.ok()) {
    out.failed = true;
    out.error += kProgram + ShownText(a.path) + ": " + ShownText(check.run.message) + "\n";
    out.text.clear();
    return;
  }
  switch (options.output) {
    case BatchOutput::kReport:
    case BatchOutput::kTable: {
      const std::string where = NecCheckSurroundingsNote(a);
      out.text = NecCheckHeading(a.path, a.design, options.nec_model) + ModelLine(a) +
                 (where.empty() ? std::string() : where + "\n") + NecCheckTable(check.rows);
      break;
    }
    case BatchOutput::kCsv:
      out.text = NecCheckCsvRows(a.path, check,
                                 model_column ? std::optional<AnalysisModel>(a.model) : std::nullopt);
      break;
    case BatchOutput::kJson: {
      Json design = DesignJson(a, options.patterns);
      design["nec_check"] = NecCheckJson(check, a.design);
      out.text = JsonText(design);
      break;
    }
  }
}

PlotOptions PlotOptionsOf(const BatchOptions& options, float Z0) {
  PlotOptions plot;
  plot.scale = options.scale;
  plot.Z0 = Z0;
  return plot;
}

// The warning for a design whose match is for another line than the one
// --z0 named; empty when there is none to give.
std::string OtherLineWarning(const BatchOptions& options, const DesignAnalysis& a) {
  if (!options.z0_given || !a.details.match || a.details.match->z0 == options.Z0) return {};
  return "the SWR is on the " + FloatText(options.Z0) + " ohms of --z0, not on the " +
         FloatText(a.details.match->z0) + " ohm line the design's match is for";
}

// One file output of a design: `text` to `file`, or in place of the
// report on standard output for "-". A failure is named with `what`.
void PutFile(const std::string& path, const std::string& file, const std::string& text,
             const char* what, DesignOutput& out) {
  if (file == kStandardOutputName) {
    // Replaces whatever text was there. RunBatch lets "-" through only for a single design, or for
    // an overlay, which does not come this way.
    out.text = text;
    return;
  }
  if (const std::optional<std::string> why = WriteOutputFile(file, text)) {
    out.failed = true;
    // Appended, since one design can gather warnings and several failed files, each on a line of
    // its own.
    out.error += kProgram + ShownText(path) + ": " + what + " could not be written to " +
                 ShownText(file) + ": " + *why + "\n";
  }
}

// The design's own files, each empty when not asked for.
struct DesignFiles {
  std::string svg;
  std::string nec;
  std::string s1p;
};

DesignOutput Prepare(const BatchOptions& options, const std::string& path, const DesignFiles& files,
                     const std::atomic<bool>& stop, bool model_column, bool ground_columns,
                     bool line_columns) {
  const std::string& svg_file = files.svg;
  const std::string& nec_file = files.nec;
  AnalysisOptions analysis;
  analysis.Z0 = options.Z0;
  analysis.z0_from_match = !options.z0_given;
  analysis.model = options.model;
  analysis.feedline = options.feedline;
  analysis.read = options.read;
  analysis.surroundings = options.surroundings;
  analysis.keep_levels = options.patterns || !svg_file.empty() || options.overlay;
  const DesignAnalysis a = AnalyseDesign(path, analysis);

  DesignOutput out;
  std::vector<std::string> warnings = a.warnings;
  // Only where the SWR is shown.
  const bool shows_swr = options.output == BatchOutput::kTable ||
                         options.output == BatchOutput::kJson ||
                         (options.output == BatchOutput::kCsv && !options.check_nec) ||
                         !svg_file.empty() || !files.s1p.empty() || options.overlay;
  if (const std::string other = OtherLineWarning(options, a); shows_swr && !other.empty()) {
    warnings.push_back(other);
  }
  for (const std::string& warning : warnings) {
    out.error += kProgram + ShownText(path) + ": warning: " + ShownText(warning) + "\n";
  }
  if (options.output == BatchOutput::kJson) out.text = JsonText(DesignJson(a, options.patterns));
  if (!a.ok()) {
    out.failed = true;
    out.error += kProgram + ShownText(a.error) + "\n";
    return out;
  }
  // An overlay on standard output takes the report's place there.
  const bool overlay_on_stdout = options.overlay && options.svg == kStandardOutputName;
  if (options.output == BatchOutput::kReport && !overlay_on_stdout) {
    out.text = ShownText(a.report, /*keep_line_ends=*/true);
  }
  if (options.output == BatchOutput::kCsv) {
    out.text = CsvRows(a, model_column, ground_columns, line_columns);
  }
  if (options.output == BatchOutput::kCsv && !model_column &&
      a.model == AnalysisModel::kCalibrated) {
    out.error += kProgram + ShownText(path) + ": warning: its rows are " + std::string(kCalibratedLabel) +
                 " (its file names that model), and the CSV has no model column to say so: "
                 "give --model calibrated\n";
  }
  if (options.output == BatchOutput::kTable) out.text = BandTable(a, a.Z0);
  if (!svg_file.empty()) {
    PutFile(path, svg_file, SvgPlot(a, PlotOptionsOf(options, a.Z0)), "the plot", out);
  }
  // A design of which no sweep point could be computed fails whatever the
  // output (the Touchstone file says so below in its own words).
  if (NothingComputed(a) && files.s1p.empty()) {
    out.failed = true;
    out.error += kProgram + ShownText(path) + ": no sweep point could be computed" +
                 (!svg_file.empty() || options.overlay
                      ? "; the plot shows the design without figures\n"
                      : "\n");
  }
  if (!nec_file.empty()) {
    PutFile(path, nec_file,
            NecDeck(a.design, options.nec_model, NecPattern::kGrid, 1,
                    a.details.match ? &*a.details.match : nullptr, a.ground, a.stack),
            "the NEC-2 deck", out);
  }
  if (!files.s1p.empty()) {
    const std::string touchstone = TouchstoneOnePort(a, a.Z0);
    if (touchstone.empty()) {
      out.failed = true;
      out.error += kProgram + ShownText(path) +
                   ": no sweep point has a feed impedance, so no Touchstone file was written to " +
                   ShownText(files.s1p) + "\n";
    } else {
      PutFile(path, files.s1p, touchstone, "the Touchstone file", out);
    }
  }
  if (options.check_nec) CheckAgainstNec2c(options, a, stop, model_column, out);
  if (options.overlay) out.overlaid = a;
  return out;
}

// One design prepared alone: when it runs out of memory (a file made to ask
// for more than the machine has), its memory is given back as the failure
// unwinds, and it fails as a design that cannot be read does, in every
// output, while the other designs of the run go on.
DesignOutput PrepareAlone(const BatchOptions& options, const std::string& path,
                          const DesignFiles& files, const std::atomic<bool>& stop,
                          bool model_column, bool ground_columns, bool line_columns) {
  try {
    return Prepare(options, path, files, stop, model_column, ground_columns, line_columns);
  } catch (const std::bad_alloc&) {
    DesignOutput out;
    out.failed = true;
    DesignAnalysis failed;
    failed.path = path;
    failed.error = path + kOutOfMemory;
    out.error = kProgram + ShownText(failed.error) + "\n";
    if (options.output == BatchOutput::kJson) out.text = JsonText(DesignJson(failed, false));
    return out;
  }
}

// Results handed from the workers to the writer, which takes them in order.
// A worker waits for room before it starts design i: at most `ahead`
// designs beyond the one the writer waits for are finished or in hand.
class InOrder {
 public:
  // `ahead` must be at least 1. With 0 the first worker would wait for 0 < 0 and the writer for
  // its result, both for ever.
  InOrder(std::size_t count, std::size_t ahead) : slots_(count), ahead_(ahead) {}

  // False once the writer has given up (Abandon): no design is wanted.
  bool WaitForRoom(std::size_t i) {
    std::unique_lock<std::mutex> hold(lock_);
    room_.wait(hold, [&] { return abandoned_ || i < taken_ + ahead_; });
    return !abandoned_;
  }

  // The writer takes no more designs; workers waiting for room go home.
  void Abandon() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      abandoned_ = true;
    }
    room_.notify_all();
  }

  void Put(std::size_t i, DesignOutput output) {
    {
      // The inner scope releases the lock before the notification, so the woken writer does not
      // run straight into a held mutex.
      const std::lock_guard<std::mutex> hold(lock_);
      slots_[i] = std::move(output);
    }
    ready_.notify_all();
  }

  DesignOutput Take(std::size_t i) {
    std::unique_lock<std::mutex> hold(lock_);
    // Returns only once slot i has been filled, so an index that is never Put would block the
    // writer here.
    ready_.wait(hold, [&] { return slots_[i].has_value(); });
    DesignOutput output = std::move(*slots_[i]);
    slots_[i].reset();
    // Counts right only if the caller takes 0, 1, 2 and so on without gaps, as RunBatch does.
    // Emptying the slot first releases the result's memory during a long run.
    taken_ = i + 1;
    hold.unlock();
    room_.notify_all();
    return output;
  }

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::vector<std::optional<DesignOutput>> slots_;
  std::size_t ahead_;
  std::size_t taken_ = 0;  // the designs the writer has taken
  bool abandoned_ = false;
};

// A design in an overlay's legend: its file's stem, as the per-design files
// name it.
std::string OverlayName(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

const char* MainOutputName(const BatchOptions& options) {
  if (options.check_nec && options.output == BatchOutput::kReport) {
    return "the check table";
  }
  switch (options.output) {
    case BatchOutput::kCsv: return "the CSV";
    case BatchOutput::kJson: return "the JSON";
    case BatchOutput::kTable: return "the table";
    case BatchOutput::kReport: break;
  }
  return "the report";
}

// What goes to standard output: the report of MainOutputName, or the one
// file given "-" in its place.
const char* StandardOutputName(const BatchOptions& options) {
  if (options.svg == kStandardOutputName) return options.overlay ? "the overlay plot" : "the plot";
  if (options.nec == kStandardOutputName) return "the NEC-2 deck";
  if (options.s1p == kStandardOutputName) return "the Touchstone 1-port";
  return MainOutputName(options);
}

// `status`, or a failure when what was written to `out` (`what`) did not
// all reach its file, which is then said with the reason.
int StandardOutputChecked(std::ostream& out, std::ostream& err, const char* what, int status) {
  if (const std::optional<std::string> why = StreamFailure(out)) {
    err << kProgram << what << " could not be written to standard output: " << *why << "\n";
    return std::max(status, kBatchDesignFailed);
  }
  return status;
}

// Whether `path` ends as a design file's name does: .toml, .yag or .maa, in
// any case.
bool NamedAsADesign(const std::string& path) {
  std::string end = path.size() >= 5 ? path.substr(path.size() - 5) : path;
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end.ends_with(".toml") || end.ends_with(".yag") || end.ends_with(".maa");
}

// Every output of the run, for OutputClash.
std::vector<NamedOutput> Outputs(const BatchOptions& options,
                                 const std::vector<std::string>& svg_files,
                                 const std::vector<std::string>& nec_files,
                                 const std::vector<std::string>& s1p_files,
                                 const std::vector<std::string>& pdf_files) {
  const bool file_on_stdout = options.svg == kStandardOutputName ||
                              options.nec == kStandardOutputName ||
                              options.s1p == kStandardOutputName ||
                              options.pdf == kStandardOutputName;
  std::vector<NamedOutput> outputs;
  // A plot or deck on standard output takes the report's place there.
  if (!(file_on_stdout && options.output == BatchOutput::kReport && !options.check_nec)) {
    outputs.push_back({MainOutputName(options), kStandardOutputName});
  }
  auto add = [&](const std::vector<std::string>& files, const std::string& noun,
                 const char* option) {
    for (const std::string& file : files) {
      if (file.empty()) continue;
      outputs.push_back({file == kStandardOutputName ? noun + " (" + option + " -)"
                                                     : noun + " file " + file + " (" + option + ")",
                         file});
    }
  };
  add(options.overlay ? std::vector<std::string>{options.svg} : svg_files, "the plot", "--svg");
  add(nec_files, "the NEC-2 deck", "--nec");
  add(s1p_files, "the Touchstone 1-port", "--s1p");
  add(pdf_files, "the cut sheet's page", "--pdf");
  return outputs;
}

}  // namespace

std::vector<std::string> PerDesignFileNames(const std::string& file,
                                            const std::vector<std::string>& designs) {
  // A single design gets the name exactly as given. With several, "out/plot.svg" and the designs
  // "a/x.txt" and "b/y.txt" give "out/plot-x.svg" and "out/plot-y.svg".
  if (designs.size() == 1) return {file};
  const std::filesystem::path base(file);
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const std::string& design : designs) {
    std::filesystem::path name = base;
    name.replace_filename(base.stem().string() + "-" +
                          std::filesystem::path(design).stem().string() +
                          base.extension().string());
    // Designs are told apart by stem alone, so "a/x.txt" and "b/x.txt" collide. The empty list
    // then differs in size from the designs, which is how RunBatch notices.
    if (!seen.insert(name.string()).second) return {};
    names.push_back(name.string());
  }
  return names;
}

namespace {

// Each design's cut sheet in the order given, a blank line between them;
// with kCsv one header for all and each design's rows after it; with --svg
// each one's picture in its file of `pictures` too (or alone on standard
// output).
int PrintCutSheets(const BatchOptions& options, const std::vector<std::string>& pictures,
                   const std::vector<std::string>& pages, std::ostream& out, std::ostream& err) {
  int status = kBatchOk;
  bool first = true;
  // With kCsv the matched designs' match rows, after every tube row.
  std::string match_rows;
  for (std::size_t index = 0; index < options.designs.size(); ++index) {
    const std::string& path = options.designs[index];
    const DesignRead read = ReadAlone(path, options.read);
    for (const std::string& warning : read.warnings) {
      err << kProgram << ShownText(path) << ": warning: " << ShownText(warning) << "\n";
    }
    if (!read.ok()) {
      err << kProgram << ShownText(read.error) << "\n";
      status = kBatchDesignFailed;
      continue;
    }
    const CutSheet sheet = MakeCutSheet(read.design, read.details, options.cut_step);
    if (!sheet.ok()) {
      err << kProgram << ShownText(path) << ": no cut sheet: " << sheet.error << "\n";
      status = kBatchDesignFailed;
      continue;
    }
    if (!options.pdf.empty()) {
      const CutSheetPage page = CutSheetPdf(sheet, read.design, read.details, path);
      if (!page.error.empty()) {
        err << kProgram << ShownText(path) << ": no page of the cut sheet: " << page.error << "\n";
        status = kBatchDesignFailed;
      } else if (options.pdf == kStandardOutputName) {
        out << page.pdf;
        continue;
      } else if (const std::optional<std::string> e = WriteOutputFile(pages[index], page.pdf)) {
        err << kProgram << ShownText(path) << ": the cut sheet's page could not be written to "
            << ShownText(pages[index]) << ": " << *e << "\n";
        status = kBatchDesignFailed;
      }
    }
    if (!options.svg.empty()) {
      const std::string svg = DrawCutSheet(sheet, read.design, read.details, path).svg;
      if (options.svg == kStandardOutputName) {
        out << svg;
        continue;
      }
      if (const std::optional<std::string> e = WriteOutputFile(pictures[index], svg)) {
        err << kProgram << ShownText(path) << ": the cut sheet's picture could not be written to "
            << ShownText(pictures[index]) << ": " << *e << "\n";
        status = kBatchDesignFailed;
      }
    }
    if (options.output == BatchOutput::kCsv) {
      const std::string csv = CutSheetTubeCsv(sheet, read.design, read.details);
      // The header once; each design's rows after it.
      out << (first ? csv : csv.substr(csv.find('\n') + 1));
      match_rows += CutSheetMatchCsvRow(static_cast<int>(index) + 1, read.design, read.details);
    } else {
      out << (first ? "" : "\n") << CutSheetText(sheet, read.design, read.details, path);
    }
    first = false;
  }
  if (!match_rows.empty()) out << "\n" << kCutSheetMatchCsvHeader << "\n" << match_rows;
  const char* what = options.pdf == kStandardOutputName ? "the cut sheet's page"
                     : options.svg == kStandardOutputName ? "the cut sheet's picture"
                     : options.output == BatchOutput::kCsv ? "the cut sheet's CSV"
                                                          : "the cut sheet";
  return StandardOutputChecked(out, err, what, status);
}

// Each design's stacking distance scan in the order given, a blank line
// between them; with kCsv one header for all and each design's rows after it.
int PrintStackScans(const BatchOptions& options, std::ostream& out, std::ostream& err) {
  int status = kBatchOk;
  bool first = true;
  if (options.output == BatchOutput::kCsv) out << kStackScanCsvHeader << "\n";
  for (const std::string& path : options.designs) {
    AnalysisOptions analysis;
    analysis.model = options.model;
    analysis.read = options.read;
    // One beam where it stands; the stack is what is scanned.
    analysis.surroundings = options.surroundings;
    analysis.surroundings.stack_count = 1;
    analysis.surroundings.stack_direction.reset();
    const DesignAnalysis a = AnalyseDesign(path, analysis);
    for (const std::string& warning : a.warnings) {
      err << kProgram << ShownText(path) << ": warning: " << ShownText(warning) << "\n";
    }
    if (!a.ok()) {
      err << kProgram << ShownText(a.error) << "\n";
      status = kBatchDesignFailed;
      continue;
    }
    // The stack the options name, else the design's own [stack], else two
    // beams one above the other.
    const Stack& own = a.details.stack;
    const int count = options.surroundings.stack_count.value_or(own.IsSingle() ? 2 : own.count);
    const StackScan scan = ScanStackSpacing(
        a, count, options.surroundings.stack_direction.value_or(own.direction));
    if (!scan.ok()) {
      err << kProgram << ShownText(path) << ": no stacking scan: " << ShownText(scan.error) << "\n";
      status = kBatchDesignFailed;
      continue;
    }
    if (options.output == BatchOutput::kCsv) {
      out << StackScanCsvRows(a, scan);
    } else {
      out << (first ? "" : "\n") << StackScanText(a, scan);
    }
    first = false;
  }
  return StandardOutputChecked(out, err,
                               options.output == BatchOutput::kCsv ? "the stacking scan's CSV"
                                                                   : "the stacking scan",
                               status);
}

}  // namespace

int RunBatch(const BatchOptions& options, std::ostream& out, std::ostream& err) {
  if (!options.convert.empty()) {
    if (options.designs.size() != 1) {
      err << kProgram << "--convert takes exactly one design to convert\n";
      return kBatchBadUsage;
    }
    return ConvertDesign(options.designs.front(), options.convert, err, options.read);
  }
  if (!options.match_kind.empty()) {
    if (options.designs.size() != 1) {
      err << kProgram << "--match takes exactly one design to match\n";
      return kBatchBadUsage;
    }
    MatchRequest request;
    request.kind = options.match_kind;
    request.z0 = options.Z0;
    request.wire = options.hairpin_wire;
    request.spacing = options.hairpin_spacing;
    request.rod_diameter = options.rod_diameter;
    request.rod_spacing = options.rod_spacing;
    request.cable = options.cable;
    request.read = options.read;
    request.size_in = options.match_size_in == "nec"   ? SizeIn::kNec
                      : options.match_size_in == "qyx" ? SizeIn::kQyx
                                                       : SizeIn::kAuto;
    request.nec_model = options.nec_model;
    request.nec_timeout = options.nec_timeout;
    request.model = options.model;
    return MatchDesign(options.designs.front(), options.match_out, request, out, err);
  }
  const std::size_t count = options.designs.size();
  if (options.overlay && (options.svg.empty() || count > kMaxOverlaidDesigns)) {
    err << kProgram << "--overlay draws 1 to " << kMaxOverlaidDesigns
        << " designs into the file given by --svg\n";
    return kBatchBadUsage;
  }
  for (const std::string* file : {&options.svg, &options.nec, &options.s1p, &options.pdf}) {
    // An overlay is one picture, whatever the number of designs.
    if (file == &options.svg && options.overlay) continue;
    if (*file == kStandardOutputName && count > 1) {
      err << kProgram
          << (file == &options.svg   ? "--svg"
              : file == &options.nec ? "--nec"
              : file == &options.pdf ? "--pdf"
                                     : "--s1p")
          << " - writes one design's file to standard output; give a file name for several "
             "designs\n";
      return kBatchBadUsage;
    }
  }
  auto files_of = [&](const std::string& file) {
    return file.empty() ? std::vector<std::string>(count) : PerDesignFileNames(file, options.designs);
  };
  // An overlay is one picture of every design, named as given.
  const std::vector<std::string> svg_files = files_of(options.overlay ? std::string() : options.svg);
  const std::vector<std::string> nec_files = files_of(options.nec);
  const std::vector<std::string> s1p_files = files_of(options.s1p);
  const std::vector<std::string> pdf_files = files_of(options.pdf);
  if (svg_files.size() != count || nec_files.size() != count || s1p_files.size() != count ||
      pdf_files.size() != count) {
    err << kProgram << "two designs have the same file name, so their plots or decks would "
                       "share one file; give them different names\n";
    return kBatchBadUsage;
  }
  if (const std::string clash =
          OutputClash(options.designs, Outputs(options, svg_files, nec_files, s1p_files, pdf_files));
      !clash.empty()) {
    err << kProgram << clash << "; nothing was written\n";
    return kBatchBadUsage;
  }
  // A design given after an output's option by mistake would be written
  // over: a file of that name that is there and named as a design is is
  // left alone.
  for (const NamedOutput& output : Outputs(options, svg_files, nec_files, s1p_files, pdf_files)) {
    if (output.path == kStandardOutputName || !NamedAsADesign(output.path)) continue;
    std::error_code ec;
    if (!std::filesystem::exists(output.path, ec)) continue;
    err << kProgram << ShownText(output.what)
        << " is there and named as a design is: a design is never written over; nothing was "
           "written\n";
    return kBatchBadUsage;
  }
  if (options.cut_sheet) return PrintCutSheets(options, svg_files, pdf_files, out, err);
  if (options.stack_scan) return PrintStackScans(options, out, err);

  const bool model_column = CsvNeedsModelColumn(options);
  const bool ground_columns = CsvNeedsGroundColumns(options);
  const bool line_columns = CsvNeedsLineColumns(options);
  const std::size_t workers = std::clamp<std::size_t>(options.jobs, 1, std::max<std::size_t>(count, 1));
  StopSignals signals;
  InOrder results(count, workers * kDesignsAheadPerWorker);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count && !signals.stop(); i = next++) {
      if (!results.WaitForRoom(i)) break;
      signals.Begin();
      results.Put(i, PrepareAlone(options, options.designs[i],
                                  {svg_files[i], nec_files[i], s1p_files[i]}, signals.stop(),
                                  model_column, ground_columns, line_columns));
      signals.End();
    }
  };
  std::vector<std::jthread> pool;
  for (std::size_t w = 0; w < workers; ++w) pool.emplace_back(work);

  const auto no_file = [](const std::string& file) {
    return file.empty() || file == kStandardOutputName;
  };
  const bool writes_no_files =
      no_file(options.svg) && no_file(options.nec) && no_file(options.s1p);
  bool any_failed = false;
  bool first_text = true;
  std::vector<DesignAnalysis> overlaid;
  if (options.output == BatchOutput::kCsv) {
    out << (options.check_nec ? NecCheckCsvHeaderRow(model_column)
                              : CsvHeaderRow(model_column, ground_columns, line_columns));
  }
  if (options.output == BatchOutput::kJson) out << JsonHead(options.version, options.Z0, options.patterns);
  for (std::size_t i = 0; i < count; ++i) {
    DesignOutput result = results.Take(i);
    any_failed = any_failed || result.failed;
    if (result.overlaid && result.overlaid->ok()) overlaid.push_back(std::move(*result.overlaid));
    err << result.error << std::flush;
    if (result.text.empty()) continue;
    if (!first_text) {
      if (options.output == BatchOutput::kReport || options.output == BatchOutput::kTable) {
        out << '\n';
      }
      if (options.output == BatchOutput::kJson) out << kJsonSeparator;
    }
    first_text = false;
    out << result.text;
    // Once standard output takes nothing, a run that writes no files of
    // its own has nothing left to give: it ends here, and says so below.
    if (!out.flush() && writes_no_files) {
      results.Abandon();
      break;
    }
  }
  if (options.output == BatchOutput::kJson) out << kJsonTail;
  out.flush();
  pool.clear();
  if (options.overlay && !overlaid.empty()) {
    std::vector<PlottedDesign> plotted;
    std::set<std::string> stems;
    for (const DesignAnalysis& a : overlaid) stems.insert(OverlayName(a.path));
    // One plot has one reference: the designs' own line where they share
    // it, else the run's, said once.
    float Z0 = overlaid.front().Z0;
    bool one_line = true;
    for (const DesignAnalysis& a : overlaid) one_line = one_line && a.Z0 == Z0;
    if (!one_line) {
      Z0 = options.Z0;
      for (DesignAnalysis& a : overlaid) ReferTo(a, Z0);
      err << kProgram << "warning: the designs' matches are for different lines, so the "
                         "overlay's SWR is on "
          << FloatText(Z0) << " ohms\n";
    }
    // Designs of the same stem in different folders are told apart by path.
    const bool by_stem = stems.size() == overlaid.size();
    for (const DesignAnalysis& a : overlaid) {
      plotted.push_back({&a, by_stem ? OverlayName(a.path) : a.path});
    }
    const std::string svg = DrawPlots(plotted, PlotOptionsOf(options, Z0)).svg;
    if (options.svg == kStandardOutputName) {
      out << svg;
      out.flush();
    } else if (const std::optional<std::string> why = WriteOutputFile(options.svg, svg)) {
      err << kProgram << "the overlay plot could not be written to " << ShownText(options.svg) << ": "
          << *why << "\n";
      any_failed = true;
    }
  }
  return StandardOutputChecked(out, err, StandardOutputName(options),
                               any_failed ? kBatchDesignFailed : kBatchOk);
}

}  // namespace qyx
