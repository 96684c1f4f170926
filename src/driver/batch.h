// qyx-batch: many design files analysed by the same core as the interactive
// program, in parallel over the machine's cores, each design's output
// written in the order the designs were given.
//
// Output on standard output: the interactive screen's lines (from the
// summary's label line to the last sweep line, an empty line between
// designs), or CSV, or one JSON document; on request an SVG plot file per
// design. A design that cannot be read gives its error on standard error
// and the others still run; the exit status then says that one failed.
#ifndef QYX_DRIVER_BATCH_H_
#define QYX_DRIVER_BATCH_H_

#include <iosfwd>
#include <string>
#include <vector>

namespace qyx {

// Exit statuses of qyx-batch.
inline constexpr int kBatchOk = 0;
inline constexpr int kBatchDesignFailed = 1;  // a design could not be read or analysed
inline constexpr int kBatchBadUsage = 2;

enum class BatchOutput { kReport, kCsv, kJson };

struct BatchOptions {
  std::vector<std::string> designs;  // paths, in the order of the output
  BatchOutput output = BatchOutput::kReport;
  bool patterns = false;  // JSON: the levels of every angle step
  std::string svg;        // empty: no plot
  float Z0 = 50.0f;       // ohms, the reference of the SWR
  int jobs = 1;           // designs analysed at once
  std::string version;    // for the JSON head
};

// The SVG file of each design: `svg` itself for a single design; for several,
// the design file's stem joined to svg's stem, "plots.svg" and "a/5el.yag"
// giving "plots-5el.svg". Empty when two designs would share a file.
std::vector<std::string> SvgFileNames(const std::string& svg,
                                      const std::vector<std::string>& designs);

// Runs the batch; returns kBatchOk, kBatchDesignFailed, or kBatchBadUsage
// when two designs' plots would share a file (nothing is analysed then).
int RunBatch(const BatchOptions& options, std::ostream& out, std::ostream& err);

}  // namespace qyx

#endif  // QYX_DRIVER_BATCH_H_
