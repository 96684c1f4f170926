#include "batch/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include "batch/design_analysis.h"
#include "batch/design_convert.h"
#include "batch/nec_check.h"
#include "batch/csv_report.h"
#include "batch/json_report.h"
#include "batch/nec_deck.h"
#include "batch/svg_plot.h"

namespace qyx {
namespace {

constexpr const char* kProgram = "qyx-batch: ";

// What one design leaves for the output, prepared by its worker.
struct DesignOutput {
  std::string text;   // for standard output
  std::string error;  // for standard error, one line
  bool failed = false;
};

// Writes `text` to `file`; false when it could not be written.
bool WriteWhole(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// The check against nec2c takes the place of the sweep's own output.
void CheckAgainstNec2c(const BatchOptions& options, const DesignAnalysis& a, DesignOutput& out) {
  const NecCheck check = CheckAgainstNec(a, options.nec_model);
  if (!check.ok()) {
    out.failed = true;
    out.error += kProgram + a.path + ": " + check.run.message + "\n";
    out.text.clear();
    return;
  }
  switch (options.output) {
    case BatchOutput::kReport:
      out.text = a.path + ", " + NecModelName(options.nec_model) + " model, QYX beside nec2c\n" +
                 NecCheckTable(check.rows);
      break;
    case BatchOutput::kCsv:
      out.text = NecCheckCsvRows(a.path, check.rows);
      break;
    case BatchOutput::kJson: {
      Json design = DesignJson(a, options.patterns);
      design["nec_check"] = NecCheckJson(options.nec_model, check.rows);
      out.text = JsonText(design);
      break;
    }
  }
}

DesignOutput Prepare(const BatchOptions& options, const std::string& path,
                     const std::string& svg_file, const std::string& nec_file) {
  AnalysisOptions analysis;
  analysis.Z0 = options.Z0;
  analysis.keep_levels = options.patterns || !svg_file.empty();
  const DesignAnalysis a = AnalyseDesign(path, analysis);

  DesignOutput out;
  for (const std::string& warning : a.warnings) {
    out.error += kProgram + path + ": warning: " + warning + "\n";
  }
  if (options.output == BatchOutput::kJson) out.text = JsonText(DesignJson(a, options.patterns));
  if (!a.ok()) {
    out.failed = true;
    out.error += kProgram + a.error + "\n";
    return out;
  }
  if (options.output == BatchOutput::kReport) out.text = a.report;
  if (options.output == BatchOutput::kCsv) out.text = CsvRows(a);
  if (!svg_file.empty() && !WriteWhole(svg_file, SvgPlot(a))) {
    out.failed = true;
    out.error += kProgram + path + ": the plot could not be written to " + svg_file + "\n";
  }
  if (!nec_file.empty() && !WriteWhole(nec_file, NecDeck(a.design, options.nec_model))) {
    out.failed = true;
    out.error += kProgram + path + ": the NEC-2 deck could not be written to " + nec_file + "\n";
  }
  if (options.check_nec) CheckAgainstNec2c(options, a, out);
  return out;
}

// Results handed from the workers to the writer, which takes them in order.
class InOrder {
 public:
  explicit InOrder(std::size_t count) : slots_(count) {}

  void Put(std::size_t i, DesignOutput output) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      slots_[i] = std::move(output);
    }
    ready_.notify_all();
  }

  DesignOutput Take(std::size_t i) {
    std::unique_lock<std::mutex> hold(lock_);
    ready_.wait(hold, [&] { return slots_[i].has_value(); });
    DesignOutput output = std::move(*slots_[i]);
    slots_[i].reset();
    return output;
  }

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::vector<std::optional<DesignOutput>> slots_;
};

}  // namespace

std::vector<std::string> PerDesignFileNames(const std::string& file,
                                            const std::vector<std::string>& designs) {
  if (designs.size() == 1) return {file};
  const std::filesystem::path base(file);
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const std::string& design : designs) {
    std::filesystem::path name = base;
    name.replace_filename(base.stem().string() + "-" +
                          std::filesystem::path(design).stem().string() +
                          base.extension().string());
    if (!seen.insert(name.string()).second) return {};
    names.push_back(name.string());
  }
  return names;
}

int RunBatch(const BatchOptions& options, std::ostream& out, std::ostream& err) {
  if (!options.convert.empty()) {
    if (options.designs.size() != 1) {
      err << kProgram << "--convert takes exactly one design to convert\n";
      return kBatchBadUsage;
    }
    return ConvertDesign(options.designs.front(), options.convert, err);
  }
  const std::size_t count = options.designs.size();
  auto files_of = [&](const std::string& file) {
    return file.empty() ? std::vector<std::string>(count) : PerDesignFileNames(file, options.designs);
  };
  const std::vector<std::string> svg_files = files_of(options.svg);
  const std::vector<std::string> nec_files = files_of(options.nec);
  if (svg_files.size() != count || nec_files.size() != count) {
    err << kProgram << "two designs have the same file name, so their plots or decks would "
                       "share one file; give them different names\n";
    return kBatchBadUsage;
  }

  InOrder results(count);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      results.Put(i, Prepare(options, options.designs[i], svg_files[i], nec_files[i]));
    }
  };
  const std::size_t workers = std::clamp<std::size_t>(options.jobs, 1, std::max<std::size_t>(count, 1));
  std::vector<std::jthread> pool;
  for (std::size_t w = 0; w < workers; ++w) pool.emplace_back(work);

  bool any_failed = false;
  bool first_text = true;
  if (options.output == BatchOutput::kCsv) {
    out << (options.check_nec ? NecCheckCsvHeaderRow() : CsvHeaderRow());
  }
  if (options.output == BatchOutput::kJson) out << JsonHead(options.version, options.Z0, options.patterns);
  for (std::size_t i = 0; i < count; ++i) {
    const DesignOutput result = results.Take(i);
    any_failed = any_failed || result.failed;
    err << result.error << std::flush;
    if (result.text.empty()) continue;
    if (!first_text) {
      if (options.output == BatchOutput::kReport) out << '\n';
      if (options.output == BatchOutput::kJson) out << kJsonSeparator;
    }
    first_text = false;
    out << result.text;
  }
  if (options.output == BatchOutput::kJson) out << kJsonTail;
  out.flush();
  pool.clear();
  if (!out) {
    err << kProgram << "the output could not be written\n";
    return kBatchDesignFailed;
  }
  return any_failed ? kBatchDesignFailed : kBatchOk;
}

}  // namespace qyx
