#include "nec/nec_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <optional>
#include <system_error>

#include "chars/number_chars.h"

namespace qyx {
namespace {

// nec2c's total gain toward theta 90 degrees (the plane of the elements and
// the boom) at phi 0 (+X, forward) and phi 180 (-X, rear).
constexpr double kBoomPlaneTheta = 90.0;
constexpr double kForwardPhi = 0.0;
constexpr double kRearPhi = 180.0;

// Columns of nec2c's output lines that this reader takes, counted from 0
// over the blank-separated fields.
constexpr std::size_t kInputFields = 8;   // TAG SEG V.re V.im I.re I.im Z.re Z.im ...
constexpr std::size_t kInputZRe = 6;
constexpr std::size_t kInputZIm = 7;
constexpr std::size_t kPatternFields = 5;  // THETA PHI VERTC HORIZ TOTAL ...
constexpr std::size_t kPatternTotal = 4;

// Looked for anywhere in a line, so the indentation and decoration around a heading do not matter.
constexpr const char* kFrequencyMark = "FREQUENCY :";
constexpr const char* kInputMark = "ANTENNA INPUT PARAMETERS";
constexpr const char* kPatternMark = "RADIATION PATTERNS";

// The fields are views into `line` and last only as long as its storage. A carriage return counts
// as a blank, so CRLF text splits the same way; a blank line gives no fields.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t\r", at);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

// A whole field as a number, in the C locale's notation whatever the
// process locale is.
std::optional<double> Number(std::string_view field) {
  double value = 0;
  const auto [end, ec] = FromChars(field.data(), field.data() + field.size(), value);
  // The number must fill the field: "12" passes, while "12x" gives nullopt.
  if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

// A cut in order of angle, each direction once (straight up is both phi 0
// and phi 180 at theta 0): the first of nec2c's lines for it.
void SortCut(std::vector<NecLevel>& cut) {
  std::stable_sort(cut.begin(), cut.end(),
                   [](const NecLevel& a, const NecLevel& b) { return a.angle < b.angle; });
  cut.erase(std::unique(cut.begin(), cut.end(),
                        [](const NecLevel& a, const NecLevel& b) { return a.angle == b.angle; }),
            cut.end());
}

}  // namespace

NecRun NecFailure(NecFault fault, std::string message) {
  NecRun run;
  run.fault = fault;
  run.message = std::move(message);
  return run;
}

void NecOutputReader::Line(std::string_view line) {
  if (!error_.empty()) return;
  if (const std::size_t mark = line.find(kFrequencyMark); mark != std::string_view::npos) {
    const std::vector<std::string_view> f = Fields(line.substr(mark + std::strlen(kFrequencyMark)));
    const std::optional<double> mhz = f.empty() ? std::nullopt : Number(f[0]);
    if (!mhz) {
      error_ = "nec2c output: unreadable frequency line";
      return;
    }
    found_.push_back({});
    found_.back().point.Freq = static_cast<float>(*mhz);
    section_ = Section::kOther;
    return;
  }
  if (line.find(kInputMark) != std::string_view::npos) {
    section_ = Section::kInput;
    return;
  }
  if (line.find(kPatternMark) != std::string_view::npos) {
    section_ = Section::kPattern;
    return;
  }
  if (found_.empty() || section_ == Section::kOther) return;

  Partial& p = found_.back();
  const std::vector<std::string_view> f = Fields(line);
  if (section_ == Section::kInput) {
    // The heading lines start with words; the first line that starts with
    // a tag number is the first source's.
    if (f.size() < kInputFields || !Number(f[0])) return;
    const std::optional<double> re = Number(f[kInputZRe]);
    const std::optional<double> im = Number(f[kInputZIm]);
    if (!re || !im) {
      error_ = "nec2c output: unreadable input impedance";
      return;
    }
    p.point.Zin = {static_cast<float>(*re), static_cast<float>(*im)};
    p.has_z = true;
    section_ = Section::kOther;
  } else {
    if (f.size() < kPatternFields) return;
    const std::optional<double> theta = Number(f[0]);
    const std::optional<double> phi = Number(f[1]);
    const std::optional<double> total = Number(f[kPatternTotal]);
    if (!theta || !phi || !total) return;
    const float gain = static_cast<float>(*total);
    // The rear half of the two cuts: theta 90 with phi beyond 90 degrees
    // either side of +X, and phi 180 off the vertical.
    const bool e_rear = *theta == kBoomPlaneTheta && *phi > 90.0 && *phi < 270.0;
    const bool h_rear = *phi == kRearPhi && *theta > 0.0 && *theta < 180.0;
    if (e_rear || h_rear) {
      if (!p.has_rear_max || gain > p.point.RearMaxDb) p.point.RearMaxDb = gain;
      p.has_rear_max = true;
    }
    // The cuts through the front: the E plane over phi 0 to 180, the H
    // plane over the upper half (theta 0 to 90) of phi 0 and 180.
    if (*theta == kBoomPlaneTheta && *phi >= kForwardPhi && *phi <= kRearPhi) {
      p.point.CutE.push_back({static_cast<float>(*phi), gain});
    }
    if (*theta >= 0.0 && *theta <= kBoomPlaneTheta) {
      if (*phi == kForwardPhi) {
        p.point.CutH.push_back({static_cast<float>(kBoomPlaneTheta - *theta), gain});
      } else if (*phi == kRearPhi) {
        p.point.CutH.push_back({static_cast<float>(kBoomPlaneTheta + *theta), gain});
      }
    }
    if (*theta != kBoomPlaneTheta) return;
    if (*phi == kForwardPhi) {
      p.point.GainDb = gain;
      p.has_forward = true;
    } else if (*phi == kRearPhi) {
      p.point.RearDb = gain;
      p.has_rear = true;
    }
  }
}

NecRun NecOutputReader::Finish() const {
  if (!error_.empty()) return NecFailure(NecFault::kBadOutput, error_);
  if (found_.empty()) return NecFailure(NecFault::kBadOutput, "nec2c output: no frequency");
  NecRun run;
  for (std::size_t n = 0; n < found_.size(); ++n) {
    const Partial& p = found_[n];
    const std::string which = "nec2c output: frequency " + std::to_string(n + 1);
    if (!p.has_z) return NecFailure(NecFault::kBadOutput, which + " has no input impedance");
    if (!p.has_forward || !p.has_rear) {
      return NecFailure(NecFault::kBadOutput, which + " has no gain at theta 90, phi 0 and 180");
    }
    NecPoint point = p.point;
    SortCut(point.CutE);
    SortCut(point.CutH);
    point.FbDb = static_cast<float>(double{point.GainDb} - point.RearDb);
    // Every level counts, the rear's largest and the cuts' among them: a
    // field too large for a float is no figure nec2c gives.
    auto finite_cut = [](const std::vector<NecLevel>& cut) {
      return std::all_of(cut.begin(), cut.end(),
                         [](const NecLevel& l) { return std::isfinite(l.gain_db); });
    };
    if (!std::isfinite(point.Freq) || !std::isfinite(point.GainDb) ||
        !std::isfinite(point.RearDb) || !std::isfinite(point.FbDb) ||
        !std::isfinite(point.RearMaxDb) || !finite_cut(point.CutE) || !finite_cut(point.CutH) ||
        !std::isfinite(point.Zin.re) || !std::isfinite(point.Zin.im)) {
      return NecFailure(NecFault::kBadOutput, which + " has a figure that is not a finite number");
    }
    run.points.push_back(point);
  }
  return run;
}

NecRun ParseNecOutput(std::string_view text) {
  NecOutputReader reader;
  std::size_t at = 0;
  // A last line without LF is still read, and a final LF adds no empty line: "a\nb" and "a\nb\n"
  // both give two lines.
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    reader.Line(text.substr(at, end - at));
    at = end + 1;
  }
  return reader.Finish();
}

// Reads the stream buffer directly, so the stream's own state flags are not updated and callers
// must go by the result. `too_long` is only ever set, so it must start false.
bool NecLine(std::istream& in, std::string& line, bool& too_long) {
  line.clear();
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return false;
  bool any = false;
  // `c` stays an int so that a byte of 0xFF is not mistaken for the end of the file.
  for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
    any = true;
    if (c == '\n') return true;
    // Tested before the byte is stored: 4096 bytes followed by LF pass, a 4097th byte fails.
    if (line.size() == kMostNecLineBytes) {
      too_long = true;
      return false;
    }
    line.push_back(static_cast<char>(c));
  }
  // True for a last line that has bytes but no LF, false when nothing was left to read.
  return any;
}

NecRun ParseNecOutput(std::istream& in) {
  NecOutputReader reader;
  bool too_long = false;
  for (std::string line; NecLine(in, line, too_long);) reader.Line(line);
  // The loop ends alike at the end of the file and at an overlong line, so this must come before
  // Finish, which would otherwise judge a partly read output.
  if (too_long) {
    return NecFailure(NecFault::kBadOutput,
                      "nec2c output: a line of more than " + std::to_string(kMostNecLineBytes) +
                          " bytes, which nec2c never writes");
  }
  return reader.Finish();
}

}  // namespace qyx
