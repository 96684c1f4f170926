/*
 * Reads an antenna design and writes it to a new file, either as it stands in the format the
 * output name's extension picks or with a feed match sized and added, always as TOML. Both entry
 * points check the output name first and refuse one already taken, then read the design, pass its
 * warnings to `err`, and build the content before touching the disk. The output then goes through
 * one helper that fills a temporary file and links it to the final name, so a half-written design
 * never stands under that name. Bad options return kBatchBadUsage; a design that cannot be read,
 * matched or written returns kBatchDesignFailed.
 */
#include "batch/design_convert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <system_error>
#include <utility>
#include <vector>

#include "batch/batch.h"
#include "analysis/design_warnings.h"
#include "io/float_text.h"
#include "io/shown_text.h"
#include "design/design_reader.h"
#include "io/stop_signals.h"
#include "io/stream_check.h"
#include "nec/match_sizing.h"
#include "design/length_units.h"
#include "design/toml_design.h"
#include "formats/maa_file.h"

namespace qyx {
namespace {

constexpr const char* kProgram = "qyx-batch: ";

// kToml and kMaa are built as text in memory and saved by WriteText; kFixedColumn has no text and
// is saved by WriteFixedColumnDesign.
enum class Target { kToml, kFixedColumn, kMaa };

// A file beside `out` that nobody else has, created empty; its name, or
// empty with `error` set.
std::string TemporaryBeside(const std::filesystem::path& out, std::string& error) {
  // The temporary file must share the target's directory because a hard link cannot cross file
  // systems. For "beams/a.toml" the template is "beams/.a.toml.tmp-XXXXXX"; for a bare "a.toml"
  // the directory is ".".
  const std::filesystem::path dir = out.has_parent_path() ? out.parent_path() : ".";
  std::string name = (dir / ("." + out.filename().string() + ".tmp-XXXXXX")).string();
  // mkstemp overwrites the X's in its argument with the name it chose, so it needs a writable,
  // null-terminated copy; the real name is read back from this buffer.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) {
    error = "no temporary file could be made beside it (" + std::string(std::strerror(errno)) + ")";
    return {};
  }
  // mkstemp makes the file 0600; the converted design gets the mode any
  // new file gets, 0666 less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  // Only the name is handed on; the writers open the file again by that name.
  close(fd);
  return std::string(buffer.data());
}

// Fills an existing or new file with `text` and pushes it to the disk, so a full disk shows up
// here and not after the file is linked into place. Flush and close run for an opened file even
// after a short write, while fsync runs only if everything before it worked. A failed file is left
// behind for PlaceNewFile to remove.
bool WriteText(const std::string& file, const std::string& text, std::string& error) {
  FILE* f = std::fopen(file.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f != nullptr) ok = (std::fflush(f) == 0) && ok && fsync(fileno(f)) == 0;
  if (f != nullptr) ok = (std::fclose(f) == 0) && ok;
  if (!ok) error = std::strerror(errno);
  return ok;
}

// Writes a new file at `target` through `write` into a temporary file
// beside it, then links it into place: link() refuses an existing name, so
// nothing that appeared meanwhile is replaced. Empty, or why not.
std::string PlaceNewFile(const std::filesystem::path& target,
                         const std::function<bool(const std::string&, std::string&)>& write) {
  std::string why;
  std::error_code ec;
  const std::string temporary = TemporaryBeside(target, why);
  // `write` runs only when there is a temporary file to write to; otherwise `why` already holds
  // TemporaryBeside's reason.
  bool written = !temporary.empty() && write(temporary, why);
  if (written) {
    std::filesystem::create_hard_link(temporary, target, ec);
    if (ec) why = ec.message();
    written = !ec;
  }
  // Removing the temporary name leaves the design under the target's name, since both are links to
  // one file. This call overwrites `ec`, which is why `why` and `written` are settled before it.
  if (!temporary.empty()) std::filesystem::remove(temporary, ec);
  return written ? std::string() : why;
}


}  // namespace

int ConvertDesign(const std::string& in, const std::string& out, std::ostream& err,
                  const DesignReadOptions& read_options) {
  const std::filesystem::path target(out);
  Target kind;
  // The comparison is case-sensitive: "beam.toml" is taken and "beam.TOML" is refused. A file
  // named just ".toml" has no extension to the library and is refused too.
  if (target.extension() == ".toml") {
    kind = Target::kToml;
  } else if (target.extension() == ".yag") {
    kind = Target::kFixedColumn;
  } else if (target.extension() == ".maa") {
    kind = Target::kMaa;
  } else {
    err << kProgram << ShownText(out)
        << ": the converted design's name must end in .toml (a TOML design), "
        << ".yag (the fixed-column file) or .maa (a .maa file)\n";
    return kBatchBadUsage;
  }
  std::error_code ec;
  // symlink_status does not follow links, so a dangling symbolic link also counts as an existing
  // name. This check spares the work early; the link in PlaceNewFile still decides if the name is
  // taken later.
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
    err << kProgram << ShownText(out) << ": already exists; a conversion never writes over a file\n";
    return kBatchDesignFailed;
  }

  const DesignRead read = ReadAnyDesign(in, read_options);
  // Warnings come before the ok() test, so they are shown even when the reading failed.
  for (const std::string& warning : read.warnings) {
    err << kProgram << ShownText(in) << ": warning: " << ShownText(warning) << "\n";
  }
  if (!read.ok()) {
    err << kProgram << ShownText(read.error) << "\n";
    return kBatchDesignFailed;
  }
  for (const std::string& warning : DesignWarnings(read.design)) {
    err << kProgram << ShownText(in) << ": warning: " << ShownText(warning) << "\n";
  }

  std::string why;
  std::string text;
  // Each branch leaves `why` empty when the format can hold the design. The fixed-column branch
  // calls FixedColumnCanHold for that answer even when there is no boom to warn about, and leaves
  // `text` empty.
  if (kind == Target::kToml) {
    // In the design's own unit, with its boom mounting.
    text = TomlDesignText(read.design, why, read.details);
  } else if (kind == Target::kMaa) {
    text = MaaText(read.design, why);
  } else if (FixedColumnCanHold(read.design, why) && read.details.boom) {
    err << kProgram << ShownText(in) << ": warning: the fixed-column file has no place for the "
        << "boom mounting; " << ShownText(out) << " leaves it out\n";
  }
  // The warnings about details left out are held back once `why` is set, because a refused
  // conversion writes no file to leave them out of.
  if (kind != Target::kToml && why.empty() && read.details.feed_gap) {
    err << kProgram << ShownText(in) << ": warning: "
        << (kind == Target::kMaa ? "a .maa file" : "the fixed-column file")
        << " has no place for the feed gap; " << ShownText(out) << " leaves it out\n";
  }
  if (kind != Target::kToml && why.empty() && read.details.model) {
    err << kProgram << ShownText(in) << ": warning: "
        << (kind == Target::kMaa ? "a .maa file" : "the fixed-column file")
        << " has no place for the analysis model; " << ShownText(out) << " leaves it out\n";
  }
  if (kind != Target::kToml && why.empty() && read.details.feedline) {
    err << kProgram << ShownText(in) << ": warning: "
        << (kind == Target::kMaa ? "a .maa file" : "the fixed-column file")
        << " has no place for the line to the shack; " << ShownText(out) << " leaves it out\n";
  }
  if (!why.empty()) {
    err << kProgram << ShownText(in) << ": cannot be converted to " << ShownText(out) << ": "
        << ShownText(why) << "\n";
    return kBatchDesignFailed;
  }

  // The lambda's `why` is PlaceNewFile's own string and hides the outer one, which is empty by
  // now; the reason comes back as `error`.
  const std::string error = PlaceNewFile(target, [&](const std::string& temporary, std::string& why) {
    return kind != Target::kFixedColumn ? WriteText(temporary, text, why)
                                        : WriteFixedColumnDesign(read.design, temporary, why);
  });
  if (!error.empty()) {
    err << kProgram << ShownText(out) << ": could not be written: " << error << "\n";
    return kBatchDesignFailed;
  }
  return kBatchOk;
}

int MatchDesign(const std::string& in, const std::string& out, const MatchRequest& request,
                std::ostream& report, std::ostream& err) {
  const std::filesystem::path target(out);
  if (target.extension() != ".toml") {
    err << kProgram << ShownText(out)
        << ": the matched design is a TOML design (the fixed-column file has no place for the "
           "match): name it .toml\n";
    return kBatchBadUsage;
  }
  const std::optional<MatchKind> kind = MatchKindNamed(request.kind);
  if (!kind) {
    err << kProgram << "--match takes hairpin, balun, gamma, t-match or quarter-wave, not '"
        << ShownText(request.kind) << "'\n";
    return kBatchBadUsage;
  }
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
    err << kProgram << ShownText(out) << ": already exists; a match never writes over a file\n";
    return kBatchDesignFailed;
  }
  const DesignRead read = ReadAnyDesign(in, request.read);
  for (const std::string& warning : read.warnings) {
    err << kProgram << ShownText(in) << ": warning: " << ShownText(warning) << "\n";
  }
  if (!read.ok()) {
    err << kProgram << ShownText(read.error) << "\n";
    return kBatchDesignFailed;
  }
  // Dereferenced only after read.ok() has passed. Bare numbers in the options are read in this
  // unit, which is why the design is read before the lengths are parsed.
  const LengthUnit& unit = *read.details.unit;
  MatchAsked asked;
  asked.kind = request.kind;
  asked.z0 = request.z0;
  if (request.kind == "hairpin") {
    const std::optional<double> wire = ParseLength(request.wire, unit);
    const std::optional<double> spacing = ParseLength(request.spacing, unit);
    // Written as !(x > 0) so that a NaN is refused along with zero and negative lengths.
    if (!wire || !spacing || !(*wire > 0) || !(*spacing > 0)) {
      err << kProgram << "--hairpin-wire and --hairpin-spacing take a length above 0 (3mm, "
             "0.125in; a bare number in the design's "
          << unit.plural << ")\n";
      return kBatchBadUsage;
    }
    asked.wire = static_cast<float>(*wire);
    asked.spacing = static_cast<float>(*spacing);
  }
  if (IsRodMatch(*kind)) {
    // The pairs hold pointers, so the loop writes straight into `asked`. An option left empty is
    // skipped and its field keeps the value it had, which the bounds check below and the sizing
    // treat as not given.
    for (const auto& [text, into] : {std::pair{&request.rod_diameter, &asked.rod_diameter},
                                     std::pair{&request.rod_spacing, &asked.rod_spacing}}) {
      if (text->empty()) continue;
      const std::optional<double> value = ParseLength(*text, unit);
      if (!value || !(*value > 0)) {
        err << kProgram << "--rod-diameter and --rod-spacing take a length above 0 (12mm, "
               "0.5in; a bare number in the design's "
            << unit.plural << ")\n";
        return kBatchBadUsage;
      }
      *into = static_cast<float>(*value);
    }
  }
  asked.cable = request.cable;
  // What is asked must be a match a real beam can have, before anything is
  // sized (its length is the sizing's, so any that passes stands in). A
  // spacing no wider than the wire is the sizing's to refuse, in the words
  // Python and the page share with it.
  MatchNetwork bounds;
  bounds.kind = *kind;
  bounds.z0 = request.z0;
  bounds.wire_diameter = asked.wire;
  bounds.spacing = asked.spacing;
  bounds.length = 1;
  // A rod's defaults stand in where none is given; the rest is the sizing's.
  bounds.rod_diameter = asked.rod_diameter > 0 ? asked.rod_diameter : 0.01f;
  bounds.rod_spacing = asked.rod_spacing > 0 ? asked.rod_spacing : bounds.rod_diameter * 2;
  bounds.rod_length = bounds.capacitance_pf = bounds.step_up = bounds.shunt_nh = 1;
  bounds.cable_z0 = 50;
  bounds.velocity = 1;
  // Equal sizes count as too close: a 3 mm wire at 3 mm spacing makes this true, and the fault is
  // passed over so that SizeMatch gives the answer. For a kind that is neither a hairpin nor a rod
  // match it is false, and a fault ends the call here.
  const bool sizing_refuses = (*kind == MatchKind::kHairpin && !(asked.spacing > asked.wire)) ||
                              (IsRodMatch(*kind) && !(bounds.rod_spacing > bounds.rod_diameter));
  if (const std::optional<MatchFault> fault = MatchNetworkFault(bounds, unit);
      fault && !sizing_refuses) {
    const char* option = fault->field == "z0"             ? "--z0"
                         : fault->field == "wire"         ? "--hairpin-wire"
                         : fault->field == "rod_diameter" ? "--rod-diameter"
                         : fault->field == "rod_spacing"  ? "--rod-spacing"
                                                          : "--hairpin-spacing";
    err << kProgram << option << ": " << fault->message << "\n";
    return kBatchBadUsage;
  }
  asked.size_in = request.size_in;
  asked.nec_model = request.nec_model;
  asked.qyx_hint = "--size-in qyx";
  // nec2c ends, its directory removed, on Ctrl-C; nothing is written then.
  StopSignals signals;
  signals.Begin();
  // Calls End() on every return below. It is declared after `signals`, so it is destroyed first,
  // while `signals` still exists.
  struct EndWork {
    StopSignals& signals;
    ~EndWork() { signals.End(); }
  } end_work{signals};
  asked.limits.timeout_seconds = request.nec_timeout;
  asked.limits.stop = &signals.stop();
  // A copy, because a model named in the request replaces the design's own for the sizing. The
  // file is written from sizing.details, not from this copy.
  DesignDetails details = read.details;
  if (request.model) details.model = *request.model;
  const SizedMatch sized = SizeMatch(read.design, details, asked);
  const MatchSizing& sizing = sized.sizing;
  std::string fault_text = sizing.error;
  if (sizing.ok()) {
    // What was sized must read back: a match outside what a real one can be
    // is not written.
    if (const std::optional<MatchFault> fault = MatchNetworkFault(*sizing.details.match, unit)) {
      fault_text = "the match sized is none a beam can have: " + fault->message;
    }
  }
  if (!fault_text.empty()) {
    err << kProgram << ShownText(in) << ": no " << request.kind << " match: " << fault_text
        << "\n";
    return kBatchDesignFailed;
  }
  // The stop flag is not read again after this point, so this is the last place where a signal
  // keeps the file from being written.
  if (signals.stop()) return kBatchDesignFailed;  // ended by the signal once the work is done

  std::string why;
  const std::string text = TomlDesignText(sizing.design, why, sizing.details);
  if (text.empty()) {
    err << kProgram << ShownText(in) << ": cannot be written as TOML: " << ShownText(why) << "\n";
    return kBatchDesignFailed;
  }
  const std::string error = PlaceNewFile(target, [&](const std::string& temporary, std::string& w) {
    return WriteText(temporary, text, w);
  });
  if (!error.empty()) {
    err << kProgram << ShownText(out) << ": could not be written: " << error << "\n";
    return kBatchDesignFailed;
  }
  // Given only once the file is in place, so the warning and the report below speak of a design
  // that exists.
  if (const std::optional<std::string> worse = BalunWorsensText(sizing)) {
    err << kProgram << ShownText(in) << ": warning: " << *worse << "\n";
  }
  report << sized.Report(ShownText(in), ShownText(out));
  // A lost report still returns failure, but the design file stays, and the message says where it
  // is.
  if (const std::optional<std::string> lost = StreamFailure(report)) {
    err << kProgram << "the match's report could not be written to standard output: " << *lost
        << "; the matched design is in " << ShownText(out) << "\n";
    return kBatchDesignFailed;
  }
  return kBatchOk;
}

}  // namespace qyx
