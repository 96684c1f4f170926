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
#include <vector>

#include "batch/batch.h"
#include "analysis/design_warnings.h"
#include "io/float_text.h"
#include "io/shown_text.h"
#include "design/design_reader.h"
#include "construction/feed_match.h"
#include "construction/hairpin_sizing.h"
#include "array/feed_impedance.h"
#include "io/stop_signals.h"
#include "model/band_values.h"
#include "nec/nec_check.h"
#include "design/length_units.h"
#include "design/toml_design.h"
#include "formats/maa_file.h"

namespace qyx {
namespace {

constexpr const char* kProgram = "qyx-batch: ";

enum class Target { kToml, kFixedColumn, kMaa };

// A file beside `out` that nobody else has, created empty; its name, or
// empty with `error` set.
std::string TemporaryBeside(const std::filesystem::path& out, std::string& error) {
  const std::filesystem::path dir = out.has_parent_path() ? out.parent_path() : ".";
  std::string name = (dir / ("." + out.filename().string() + ".tmp-XXXXXX")).string();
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
  close(fd);
  return std::string(buffer.data());
}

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
  bool written = !temporary.empty() && write(temporary, why);
  if (written) {
    std::filesystem::create_hard_link(temporary, target, ec);
    if (ec) why = ec.message();
    written = !ec;
  }
  if (!temporary.empty()) std::filesystem::remove(temporary, ec);
  return written ? std::string() : why;
}

std::string ImpedanceText(const Complex& z) {
  return FixedText(z.re, 2) + (z.im < 0 ? " - j" : " + j") + FixedText(std::fabs(z.im), 2);
}

// What the match is, for the builder: the feed before and after, and the
// match's own figures.
std::string MatchSizingText(const MatchSizing& s, const std::string& in, const std::string& out,
                            const std::string& engine) {
  const LengthUnit& unit = *s.details.unit;
  const MatchNetwork& m = *s.details.match;
  auto length = [&](double inches) { return ShownLength(inches, unit); };
  std::string t = in + " -> " + out + "\n";
  t += "At the band centre, " + FixedText(s.centre_mhz, 3) + " MHz" + engine + ", feed at element " +
       std::to_string(s.driven) + ": " + ImpedanceText(s.feed_before) + " ohms\n";
  if (m.kind == MatchKind::kBalun) {
    t += "4:1 balun: the line sees 4 times the feed, " +
         ImpedanceText(Complex{4 * s.feed_before.re, 4 * s.feed_before.im}) + " ohms on a " +
         FixedText(m.z0, 1) + " ohm line\n";
    return t;
  }
  t += "Driven element's outer tube " + length(s.old_length) + " -> " + length(s.new_length) +
       " (one side), for a feed of " + ImpedanceText(s.feed_after) + " ohms (X needed " +
       FixedText(s.needed_reactance, 2) + ")\n";
  t += "Hairpin across the feed: " + FixedText(s.hairpin_reactance, 2) + " ohms inductive, " +
       FixedText(s.inductance_nh, 1) + " nH; as a shorted stub of " + length(m.wire_diameter) +
       " wire at " + length(m.spacing) + " centres (" +
       FixedText(ParallelWireImpedance(m.wire_diameter, m.spacing), 0) + " ohms): " +
       length(m.length) + " from the feed to the short\n";
  const std::optional<Complex> line = AtTheLine(s.feed_after, m, s.centre_mhz);
  if (line) {
    t += "The line of " + FixedText(m.z0, 1) + " ohms then sees " + ImpedanceText(*line) +
         " ohms at the band centre\n";
  }
  return t;
}

// The matched design as the other engine sees it at the band centre: its
// own feed, and the line through the match.
std::string BesideText(const std::string& engine, double mhz, const Complex& feed,
                       const std::optional<Complex>& line, float z0) {
  std::string t = engine + " at " + FixedText(mhz, 3) + " MHz: feed " + ImpedanceText(feed) + " ohms";
  if (!line) return t + "; the line sees no impedance through the match\n";
  const std::optional<float> swr = StandingWaveRatio(*line, z0);
  return t + "; through the match the line sees " + ImpedanceText(*line) + " ohms, SWR " +
         (swr ? FixedText(*swr, 2) : std::string("-")) + "\n";
}

std::string NecName(NecModel model) {
  return std::string("nec2c (") + NecModelName(model) + " deck)";
}

}  // namespace

int ConvertDesign(const std::string& in, const std::string& out, std::ostream& err,
                  const DesignReadOptions& read_options) {
  const std::filesystem::path target(out);
  Target kind;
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
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
    err << kProgram << ShownText(out) << ": already exists; a conversion never writes over a file\n";
    return kBatchDesignFailed;
  }

  const DesignRead read = ReadAnyDesign(in, read_options);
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
  if (kind == Target::kToml) {
    // In the design's own unit, with its boom mounting.
    text = TomlDesignText(read.design, why, read.details);
  } else if (kind == Target::kMaa) {
    text = MaaText(read.design, why);
  } else if (FixedColumnCanHold(read.design, why) && read.details.boom) {
    err << kProgram << ShownText(in) << ": warning: the fixed-column file has no place for the "
        << "boom mounting; " << ShownText(out) << " leaves it out\n";
  }
  if (!why.empty()) {
    err << kProgram << ShownText(in) << ": cannot be converted to " << ShownText(out) << ": "
        << ShownText(why) << "\n";
    return kBatchDesignFailed;
  }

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
  if (request.kind == "gamma") {
    err << kProgram << "--match gamma: " << kGammaNotOffered << "\n";
    return kBatchBadUsage;
  }
  if (request.kind != "hairpin" && request.kind != "balun") {
    err << kProgram << "--match takes hairpin or balun, not '" << ShownText(request.kind) << "'\n";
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
  const LengthUnit& unit = *read.details.unit;
  // nec2c ends, its directory removed, on Ctrl-C; nothing is written then.
  StopSignals signals;
  signals.Begin();
  struct EndWork {
    StopSignals& signals;
    ~EndWork() { signals.End(); }
  } end_work{signals};
  NecLimits limits;
  limits.timeout_seconds = request.nec_timeout;
  limits.stop = &signals.stop();
  FeedProbe nec_probe;
  nec_probe.mhz = NecCentreMhz(read.design);
  nec_probe.at = [&](const YagiDesign& design, std::string& why) -> std::optional<Complex> {
    const NecCentreFeed feed = NecFeedAtCentre(design, request.nec_model, nullptr, limits);
    if (!feed.ok()) {
      why = "nec2c: " + feed.error;
      return std::nullopt;
    }
    return feed.z;
  };
  const FeedProbe* probe = request.size_in_nec ? &nec_probe : nullptr;
  MatchSizing sizing;
  if (request.kind == "hairpin") {
    const std::optional<double> wire = ParseLength(request.wire, unit);
    const std::optional<double> spacing = ParseLength(request.spacing, unit);
    if (!wire || !spacing || !(*wire > 0) || !(*spacing > 0)) {
      err << kProgram << "--hairpin-wire and --hairpin-spacing take a length above 0 (3mm, "
             "0.125in; a bare number in the design's "
          << unit.plural << ")\n";
      return kBatchBadUsage;
    }
    sizing = SizeHairpin(read.design, read.details, request.z0, static_cast<float>(*wire),
                         static_cast<float>(*spacing), probe);
  } else {
    sizing = AddBalun(read.design, read.details, request.z0, 4.0f, probe);
  }
  if (!sizing.ok()) {
    err << kProgram << ShownText(in) << ": no " << request.kind << " match: " << sizing.error
        << "\n";
    return kBatchDesignFailed;
  }
  // The other engine's view of the matched design, beside the sizing's.
  const MatchNetwork& match = *sizing.details.match;
  std::string beside;
  if (request.size_in_nec) {
    const std::optional<Complex> feed = FeedAtCentre(sizing.design);
    const double mhz = DeriveBandValues(sizing.design.FreqLow, sizing.design.FreqHigh).FreqMid;
    beside = feed ? BesideText("QYX's model", mhz, *feed, AtTheLine(*feed, match, mhz), match.z0)
                  : "QYX's model has no feed impedance at the band centre\n";
  } else {
    const NecCentreFeed feed = NecFeedAtCentre(sizing.design, request.nec_model, nullptr, limits);
    const NecCentreFeed line = feed.ok()
        ? NecFeedAtCentre(sizing.design, request.nec_model, &match, limits) : feed;
    if (line.ok()) {
      beside = BesideText("In " + NecName(request.nec_model), line.mhz, feed.z, line.z, match.z0) +
               "(--size-in nec sizes the match on nec2c's feed instead)\n";
    } else {
      beside = "No nec2c figures beside: " + ShownText(line.error) + "\n";
    }
  }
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
  report << MatchSizingText(sizing, ShownText(in), ShownText(out),
                           request.size_in_nec ? ", in " + NecName(request.nec_model) : "")
         << beside;
  return kBatchOk;
}

}  // namespace qyx
