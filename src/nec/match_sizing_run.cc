/*
 * Sizes a feed match for a design and sets the other engine's view of the result beside it.
 * SizeMatch first picks the engine, then sizes a gamma or T in nec2c through SizeRodMatch and
 * every other case through SizeMatchOfKind, which asks nec2c for feed impedances when it is handed
 * a probe. Once a sizing has succeeded, the matched design is run through the other engine, and
 * Report joins the stored pieces of text. An error in the sizing ends the work early, while a
 * failure of the engine beside only changes the text beside. Feed impedances from nec2c come
 * through NecFeedAtCentre, so a rod search costs one call for each length tried.
 */
#include "nec/match_sizing.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <optional>

#include "construction/feed_match.h"
#include "construction/match_text.h"
#include "io/float_text.h"
#include "io/shown_text.h"
#include "model/analysis_model.h"
#include "model/band_values.h"
#include "nec/nec_check.h"

namespace qyx {

std::string NecEngineName(NecModel model) {
  return std::string("nec2c (") + NecModelName(model) + " deck)";
}

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLightMetresPerSecond = 299792458.0;
constexpr double kMetresPerInch = 0.0254;
// The rod's length is sampled at this many lengths from kShortestRodShare
// to kLongestRodShare of one side of the driven element, then the crossing
// of the line's resistance refined to kRodOhmsTolerance.
constexpr int kRodSamples = 12;
constexpr double kShortestRodShare = 0.02;
constexpr double kLongestRodShare = 0.8;
constexpr double kRodOhmsTolerance = 0.02;
// Each step asks nec2c once more, so this also bounds how long a refinement can take.
constexpr int kMostRodSteps = 40;

// Adds up the segments in use on one side of the boom; the sum is the physical half-length, with
// no taper correction.
double OneSide(const YagiDesign& d, int i) {
  double inches = 0;
  for (int j = 1; j <= d.MaxSeg(i); ++j) inches += d.SegLen(i, j);
  return inches;
}

}  // namespace

// The larger of two spacings wins. At 14 MHz a wavelength is about 843 in, and 0.007 of it 5.9 in:
// a 1 in tube asks for only 4 in and gets 5.9, a 2 in tube gets 8.
RodSize RodDefaults(const YagiDesign& d) {
  const int driven = d.Feed.DrivenEl;
  const double centre_mhz = DeriveBandValues(d.FreqLow, d.FreqHigh).FreqMid;
  const double wavelength = kLightMetresPerSecond / (centre_mhz * 1e6) / kMetresPerInch;
  const double element = d.SegDia(driven, 1);
  return RodSize{static_cast<float>(element / 2),
                 static_cast<float>(std::max(0.007 * wavelength, 4 * element))};
}

// Works in order: the bare feed, a coarse scan for a bracket, the refinement of the rod's length,
// the capacitor, the equivalent circuit, and a last run of the whole match. Each refusal returns
// with `error` set and `details.match` not yet replaced; `fault` names the input to change where
// one input is to blame.
MatchSizing SizeRodMatch(const YagiDesign& d, const DesignDetails& details,
                         const MatchAsked& asked) {
  MatchSizing s;
  s.design = d;
  s.details = details;
  const bool t_match = asked.kind == "t-match";
  const std::string name = t_match ? "T match" : "gamma match";
  if (d.Feed.kind != FeedKind::kSingle) {
    s.error = "a " + name + " feeds a single-fed design's driven element, which it leaves whole; "
              "a phased pair's fed element joins its phasing line at a gap";
    s.fault = "kind";
    return s;
  }
  s.driven = d.Feed.DrivenEl;
  s.centre_mhz = NecCentreMhz(d);
  // The rod leaves the element as it stands, so the old and new lengths of its outermost segment
  // are the same.
  s.old_length = s.new_length = d.SegLen(s.driven, d.MaxSeg(s.driven));
  const RodSize defaults = RodDefaults(d);
  MatchNetwork m;
  m.kind = t_match ? MatchKind::kTMatch : MatchKind::kGamma;
  m.z0 = asked.z0;
  m.rod_diameter = asked.rod_diameter > 0 ? asked.rod_diameter : defaults.diameter;
  m.rod_spacing = asked.rod_spacing > 0 ? asked.rod_spacing : defaults.spacing;
  const double element = d.SegDia(s.driven, 1);
  // Rod and element must not touch: a 1 in tube with a 0.5 in rod needs centres more than 0.75 in
  // apart. Written as a negation, the test also refuses a NaN.
  if (!(m.rod_spacing > (element + m.rod_diameter) / 2)) {
    s.error = "the rod's centre must be further from the element's than their two radii, " +
              FixedText((element + m.rod_diameter) / 2, 3) + " in";
    s.fault = "rod_spacing";
    return s;
  }
  // The feed without any match is needed twice: as the figure before and after, since the element
  // does not change, and at the end as Za of the equivalent circuit.
  const NecCentreFeed bare = NecFeedAtCentre(d, asked.nec_model, nullptr, asked.limits);
  if (!bare.ok()) {
    s.error = "nec2c: " + bare.error;
    return s;
  }
  s.feed_before = s.feed_after = bare.z;
  // The section's impedance at the source, no capacitor, with the strap at
  // `length` inches from the centre.
  std::string why;
  // Works on a copy of the network, so the trials leave `m` untouched until the length is settled.
  // On failure it leaves the reason in `why`, which the callers copy into the error.
  auto section = [&](double length) -> std::optional<Complex> {
    MatchNetwork trial = m;
    trial.rod_length = static_cast<float>(length);
    const NecCentreFeed z = NecFeedAtCentre(d, asked.nec_model, &trial, asked.limits);
    if (!z.ok()) {
      why = "nec2c: " + z.error;
      return std::nullopt;
    }
    return z.z;
  };
  const double side = OneSide(d, s.driven);
  const double lo = side * kShortestRodShare, hi = side * kLongestRodShare;
  double a = lo;
  std::optional<Complex> za = section(a);
  if (!za) {
    s.error = why;
    return s;
  }
  // The search needs a lower end below the line's resistance. If the shortest rod is already at or
  // above it, there is no crossing to bracket from below.
  if (!(za->re < m.z0)) {
    s.error = "the section's resistance at the band centre is already " + FixedText(za->re, 2) +
              " ohms with the shortest rod, above the line's " + FixedText(m.z0, 2) +
              ": a thicker rod or a closer spacing steps the feed up less";
    s.fault = "z0";
    return s;
  }
  double most = za->re;
  std::optional<double> b;
  std::optional<Complex> zb;
  // The shortest rod was sample 0, so the scan runs from 1 to 11. With a side of 200 in the rods
  // go from 4 to 160 in, 14.18 in apart. The scan stops at the first crossing, so the shortest
  // bracket found is used, and `a` is the sample just before `b`.
  for (int k = 1; k < kRodSamples && !b; ++k) {
    const double l = lo + (hi - lo) * k / (kRodSamples - 1);
    const std::optional<Complex> z = section(l);
    if (!z) {
      s.error = why;
      return s;
    }
    // Kept only for the refusal below, to tell how near the resistance came.
    most = std::max(most, double{z->re});
    if (z->re >= m.z0 && za->re < m.z0) {
      b = l;
      zb = z;
    } else {
      a = l;
      za = z;
    }
  }
  if (!b) {
    s.error = "no length of rod brings the section's resistance to the line's " +
              FixedText(m.z0, 2) + " ohms at the band centre (at most " + FixedText(most, 2) +
              "): a thinner rod or a wider spacing steps the feed up more";
    s.fault = "z0";
    return s;
  }
  // The crossing between a (below) and b (at or above), by regula falsi
  // with the Illinois step, on the resistance less the line's.
  double fa = za->re - m.z0, fb = zb->re - m.z0;
  // Starting from `b` lets the loop be skipped when that sample is already within the tolerance.
  double l = *b;
  Complex z = *zb;
  int side_kept = 0;
  for (int step = 0; step < kMostRodSteps && std::fabs(z.re - m.z0) > kRodOhmsTolerance; ++step) {
    // The straight line through both ends, taken to zero: with a = 18, b = 32, fa = -10 and fb =
    // 30 the next length is 32 - 30 * 14 / 40 = 21.5 in.
    l = *b - fb * (*b - a) / (fb - fa);
    const std::optional<Complex> zl = section(l);
    if (!zl) {
      s.error = why;
      return s;
    }
    z = *zl;
    const double fl = z.re - m.z0;
    // The new point replaces the end with the same sign, so the crossing stays between `a` and
    // `b`. When the same end moves twice running, the other end's value is halved, which pulls the
    // next point towards that end; without this it could stay put and slow the search. A halved
    // value is only a weight, no longer a resistance difference.
    if ((fl < 0) == (fa < 0)) {
      a = l;
      fa = fl;
      if (side_kept == -1) fb /= 2;
      side_kept = -1;
    } else {
      b = l;
      fb = fl;
      if (side_kept == 1) fa /= 2;
      side_kept = 1;
    }
    // Rod lengths reach nec2c as floats, so once both ends round to the same float no new length
    // is left to try.
    if (static_cast<float>(a) == static_cast<float>(*b)) break;
  }
  // A series capacitor can only cancel a positive reactance, and the division by `z.im` below
  // needs it to be other than zero.
  if (!(z.im > 0)) {
    s.error = "the section is capacitive (" + ImpedanceText(z) + " ohms) where its resistance is "
              "the line's: no series capacitor matches it; a longer driven element makes it "
              "inductive";
    return s;
  }
  const double w = 2 * kPi * s.centre_mhz * 1e6;
  m.rod_length = static_cast<float>(l);
  // For 50 ohms of reactance at 14 MHz this is 227 pF; a T gets 455 pF in each arm.
  const double farads = 1 / (w * z.im);
  // A T's capacitor in each arm: two in series make the one the line needs.
  m.capacitance_pf = static_cast<float>(farads * 1e12 * (t_match ? 2 : 1));
  // nec2c's equivalent circuit at the band centre: 1 / Zsec = 1 / (K Za) +
  // 1 / (j w L), K from the real parts, L from what is left.
  const std::complex<double> za_c(bare.z.re, bare.z.im), zs(z.re, z.im);
  // The shunt inductance adds nothing to the real part of the admittance, so the ratio of the real
  // parts gives K alone: 0.04 S at the bare feed and 0.01 S at the section make it 4.
  const double k = (1.0 / za_c).real() / (1.0 / zs).real();
  // The imaginary part K does not explain belongs to the inductance: -0.01 S at 14 MHz gives 1137
  // nH.
  const double b_shunt = (1.0 / zs - 1.0 / (k * za_c)).imag();  // -1 / (w L)
  m.step_up = static_cast<float>(k);
  m.shunt_nh = static_cast<float>(-1 / (w * b_shunt) * 1e9);
  // Runs the finished network, capacitor included, so the reported impedance at the line is
  // computed by nec2c and not assumed. The match is stored only after this succeeds, and SizeMatch
  // relies on that when it dereferences it.
  const NecCentreFeed line = NecFeedAtCentre(d, asked.nec_model, &m, asked.limits);
  if (!line.ok()) {
    s.error = "nec2c: " + line.error;
    return s;
  }
  s.line_at_centre = line.z;
  s.details.match = m;
  return s;
}

bool NecInstalled() {
  // getenv returns null when PATH is not set, hence the substitute text.
  const char* path = std::getenv("PATH");
  return FindOnPath(kNec2cName, path == nullptr ? "" : path).has_value();
}

// The order is fixed: the sizing, the note on its engine, QYX's own sizing if there is one, then
// the other engine's lines. Each part brings its own line ends.
std::string SizedMatch::Report(const std::string& in, const std::string& out) const {
  std::string t = MatchSizingText(sizing, in, out, engine) + sized_note;
  if (qyx_sizing) t += QyxOwnSizingText(*qyx_sizing);
  return t + beside;
}

SizedMatch SizeMatch(const YagiDesign& design, const DesignDetails& details, const MatchAsked& asked) {
  SizedMatch sized;
  FeedProbe nec_probe;
  nec_probe.mhz = NecCentreMhz(design);
  // The probe holds `asked` by reference, so it is only good for the duration of this call.
  nec_probe.at = [&](const YagiDesign& d, std::string& why) -> std::optional<Complex> {
    const NecCentreFeed feed = NecFeedAtCentre(d, asked.nec_model, nullptr, asked.limits);
    if (!feed.ok()) {
      why = "nec2c: " + feed.error;
      return std::nullopt;
    }
    return feed.z;
  };
  const bool installed = NecInstalled();
  // kNec is honoured even where nec2c is not found, so the sizing then reports an error instead of
  // quietly changing engine; only kAuto falls back.
  sized.in_nec = asked.size_in == SizeIn::kNec || (asked.size_in == SizeIn::kAuto && installed);
  const FeedProbe* probe = sized.in_nec ? &nec_probe : nullptr;
  const bool rods = asked.kind == "gamma" || asked.kind == "t-match";
  if (rods && sized.in_nec) {
    sized.sizing = SizeRodMatch(design, details, asked);
  } else {
    sized.sizing = SizeMatchOfKind(asked.kind, design, details, asked.z0, asked.wire,
                                   asked.spacing, probe, asked.cable);
  }
  // After a failed sizing only `in_nec` and the sizing itself are filled; the notes and the
  // figures beside stay empty.
  if (!sized.ok()) return sized;
  const AnalysisModel model = details.ModelOrDefault();
  const std::string qyx_model = model == AnalysisModel::kCalibrated
                                    ? "QYX's model, " + std::string(kCalibratedLabel)
                                    : std::string("QYX's model");
  if (!sized.in_nec && model == AnalysisModel::kCalibrated) {
    sized.engine = ", " + std::string(kCalibratedLabel);
  }

  // The other engine's view of the matched design, beside the sizing's.
  const YagiDesign& matched = sized.sizing.design;
  // Both references point into `sized.sizing`, so it must not be reassigned below. The dereference
  // needs a successful sizing to have set the match.
  const MatchNetwork& match = *sized.sizing.details.match;
  if (sized.in_nec) {
    sized.engine = ", in " + NecEngineName(asked.nec_model);
    sized.sized_note = "Sized in " + NecEngineName(asked.nec_model) + "; beside it, " +
                       (match.kind == MatchKind::kHairpin || match.kind == MatchKind::kQuarterWave
                            ? "QYX's own sizing and "
                            : "") +
                       qyx_model + "'s figures" +
                       (asked.qyx_hint.empty() ? std::string()
                                               : " (" + asked.qyx_hint + " sizes it on QYX's model)") +
                       "\n";
    // QYX sizes these two kinds again from the original design, not from the one nec2c has just
    // matched; the null probe selects its own model.
    if (match.kind == MatchKind::kHairpin || match.kind == MatchKind::kQuarterWave) {
      sized.qyx_sizing = SizeMatchOfKind(asked.kind, design, details, asked.z0, asked.wire,
                                         asked.spacing, nullptr, asked.cable);
    }
    const std::optional<Complex> feed = FeedAtCentre(matched, model);
    const double mhz = DeriveBandValues(matched.FreqLow, matched.FreqHigh).FreqMid;
    if (!feed) {
      sized.beside = qyx_model + " has no feed impedance at the band centre\n";
      return sized;
    }
    sized.figures =
        BesideFiguresOf(qyx_model, mhz, *feed, AtTheLine(*feed, match, mhz), match.z0);
    sized.beside = BesideText(sized.figures->engine, *sized.figures);
    return sized;
  }
  sized.sized_note = asked.size_in == SizeIn::kQyx
                         ? "Sized on " + qyx_model + ", as asked; nec2c sizes it where it runs\n"
                         : "Sized on " + qyx_model +
                               ", nec2c not being installed (where it is, it sizes the match)\n";
  const NecCentreFeed feed = NecFeedAtCentre(matched, asked.nec_model, nullptr, asked.limits);
  // If the bare feed failed, its failure is carried over as the line's, so one branch below
  // reports either and no second run is tried.
  const NecCentreFeed line =
      feed.ok() ? NecFeedAtCentre(matched, asked.nec_model, &match, asked.limits) : feed;
  if (line.ok()) {
    sized.figures =
        BesideFiguresOf(NecEngineName(asked.nec_model), line.mhz, feed.z, line.z, match.z0);
    sized.beside = BesideText("In " + sized.figures->engine, *sized.figures);
  } else {
    sized.beside = "No nec2c figures beside: " + ShownText(line.error) + "\n";
  }
  return sized;
}

}  // namespace qyx
