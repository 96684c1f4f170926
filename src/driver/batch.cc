/*
 * Analyses a batch of designs on several threads and writes the results in the order the designs
 * were given. Workers claim indices from a shared counter, prepare each design's text and error in
 * memory and put them in that design's slot. The calling thread takes the slots in order and is
 * the only one to write to the two output streams. Plot files are written by the workers
 * themselves, so their names are checked for clashes before a thread starts.
 */
#include "driver/batch.h"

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

#include "driver/design_analysis.h"
#include "output/csv_report.h"
#include "output/json_report.h"
#include "output/svg_plot.h"

namespace qyx {
namespace {

constexpr const char* kProgram = "qyx-batch: ";

// What one design leaves for the output, prepared by its worker.
struct DesignOutput {
  std::string text;   // for standard output
  std::string error;  // for standard error, one line
  bool failed = false;
};

DesignOutput Prepare(const BatchOptions& options, const std::string& path,
                     const std::string& svg_file) {
  AnalysisOptions analysis;
  analysis.Z0 = options.Z0;
  analysis.keep_levels = options.patterns || !svg_file.empty();
  const DesignAnalysis a = AnalyseDesign(path, analysis);

  DesignOutput out;
  // Made before the failure check, so a failed design still has its JSON entry; in the other
  // formats its text stays empty.
  if (options.output == BatchOutput::kJson) out.text = JsonText(DesignJson(a, options.patterns));
  if (!a.ok()) {
    out.failed = true;
    out.error = kProgram + a.error + "\n";
    return out;
  }
  if (options.output == BatchOutput::kReport) out.text = a.report;
  if (options.output == BatchOutput::kCsv) out.text = CsvRows(a);
  if (!svg_file.empty()) {
    std::ofstream file(svg_file, std::ios::binary | std::ios::trunc);
    file << SvgPlot(a);
    // Closing flushes the buffer, so the test below also catches a write that fails only at the
    // end.
    file.close();
    if (!file) {
      out.failed = true;
      out.error = kProgram + path + ": the plot could not be written to " + svg_file + "\n";
    }
  }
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
    // The condition is tested under the lock, so a result put before this call is not missed.
    ready_.wait(hold, [&] { return slots_[i].has_value(); });
    DesignOutput output = std::move(*slots_[i]);
    // Moving the value out leaves the optional engaged; the reset empties the slot, so each index
    // can be taken only once.
    slots_[i].reset();
    return output;
  }

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::vector<std::optional<DesignOutput>> slots_;
};

}  // namespace

// A single design uses `svg` unchanged. Otherwise "out/plot.svg" and "a/beam.toml" give
// "out/plot-beam.svg"; adding "b/beam.toml" would repeat that name, and the empty result signals
// the clash.
std::vector<std::string> SvgFileNames(const std::string& svg,
                                      const std::vector<std::string>& designs) {
  if (designs.size() == 1) return {svg};
  const std::filesystem::path base(svg);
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
  const std::size_t count = options.designs.size();
  const std::vector<std::string> svg_files =
      options.svg.empty() ? std::vector<std::string>(count) : SvgFileNames(options.svg, options.designs);
  if (svg_files.size() != count) {
    err << kProgram << "two designs have the same file name, so their plots would share one "
                       "file; give them different names\n";
    return kBatchBadUsage;
  }

  InOrder results(count);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      results.Put(i, Prepare(options, options.designs[i], svg_files[i]));
    }
  };
  // With 3 designs, 8 jobs become 3 and 0 become 1. The inner max keeps the upper bound from
  // falling below 1 when there are no designs.
  const std::size_t workers = std::clamp<std::size_t>(options.jobs, 1, std::max<std::size_t>(count, 1));
  // Declared after the state the workers use by reference, so its destructor joins them before
  // that state goes.
  std::vector<std::jthread> pool;
  for (std::size_t w = 0; w < workers; ++w) pool.emplace_back(work);

  bool any_failed = false;
  bool first_text = true;
  if (options.output == BatchOutput::kCsv) out << CsvHeaderRow();
  if (options.output == BatchOutput::kJson) out << JsonHead(options.version, options.Z0, options.patterns);
  for (std::size_t i = 0; i < count; ++i) {
    const DesignOutput result = results.Take(i);
    any_failed = any_failed || result.failed;
    err << result.error << std::flush;
    // Skipped before the separator is written, so a design without text leaves no stray blank
    // line.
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
