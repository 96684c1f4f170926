/*
 * Sizes a match for a beam: it finds the outer tube length of the driven element that gives the
 * feed the reactance the match needs, then writes the match into a copy of the design's details.
 * SizeMatchOfKind hands the request to the sizing for its kind. That one starts from Start's
 * unchanged copy, asks Probe for the feed at each trial length, and runs a secant search where the
 * tube has to change. Failure comes back in the result's error text, with `fault` naming the
 * argument to blame where there is one, so callers must look at the error before using the design.
 */
#include "construction/hairpin_sizing.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "array/angle_tables.h"
#include "array/feed_impedance.h"
#include "array/sweep_point.h"
#include "construction/transformer_cables.h"
#include "construction/feed_match.h"
#include "io/float_text.h"
#include "model/band_values.h"

namespace qyx {
namespace {

// The feed reactance is met to this many ohms, or as near as the outer
// tube's float allows.
constexpr double kReactanceTolerance = 0.01;
// Bounds the number of analyses, one for each step. A search that runs out is still judged by its
// last point.
constexpr int kMostSteps = 60;
// The outer tube may shrink to this share of its start, no further.
constexpr double kShortestShare = 0.3;

// Any feed that is not single is tuned through element 3.
int DrivenOf(const YagiDesign& d) { return d.Feed.kind == FeedKind::kSingle ? d.Feed.DrivenEl : 3; }

// The feed impedance at the band centre with the driven element's outer
// tube `length`: in QYX's model, or from another engine's probe.
struct Probe {
  // A copy of its own, which At changes at each call: it holds the last length tried, and the
  // caller's design stays as it was.
  YagiDesign design;
  int driven;
  float mhz;
  // Not owned: it must outlive the Probe. Null selects QYX's model.
  const FeedProbe* other = nullptr;
  AnalysisModel model = kDefaultAnalysisModel;  // QYX's, when no other engine
  // Only the other engine's branch passes this on, so with QYX's model it stays empty and NoFeed
  // falls back to its general wording.
  std::string why;  // the other engine's reason for a feed it could not give
  std::unique_ptr<SweepState> sweep = std::make_unique<SweepState>();

  Probe(const YagiDesign& d, int driven, float mhz, const FeedProbe* other, AnalysisModel model)
      : design(d), driven(driven), mhz(mhz), other(other), model(model) {
    // Built once for all the lengths tried, and only where QYX's model will run.
    if (!other) BuildAngleTables(sweep->common.tables);
  }

  std::optional<Complex> At(double length) {
    // The element's last segment is its outer tube. The length is narrowed to float here, so two
    // trial lengths that differ only as doubles are the same design.
    design.SegLen(driven, design.MaxSeg(driven)) = static_cast<float>(length);
    if (other) return other->at(design, why);
    if (RunSweepPoint(design, mhz, *sweep, model) == PointOutcome::kFailed) return std::nullopt;
    // Uses what the sweep point above left in `sweep`, so it must follow a run that did not fail.
    return DesignFeedImpedance(design, sweep->Z, sweep->model.PhaseLen);
  }

  std::string NoFeed() const {
    return why.empty() ? "the design has no feed impedance at the band centre" : why;
  }
};

MatchSizing Start(const YagiDesign& d, const DesignDetails& details, const FeedProbe* probe) {
  MatchSizing s;
  s.design = d;
  s.details = details;
  s.driven = DrivenOf(d);
  // Another engine's probe brings its own frequency, and the match is then sized at that one
  // rather than at the band's middle.
  s.centre_mhz = probe ? probe->mhz : DeriveBandValues(d.FreqLow, d.FreqHigh).FreqMid;
  // Both lengths start equal, so a sizing that stops early or leaves the tube alone reports no
  // change.
  s.old_length = s.new_length = d.SegLen(s.driven, d.MaxSeg(s.driven));
  return s;
}

}  // namespace

std::optional<Complex> FeedAtCentre(const YagiDesign& d, AnalysisModel model) {
  const int driven = DrivenOf(d);
  Probe probe(d, driven, DeriveBandValues(d.FreqLow, d.FreqHigh).FreqMid, nullptr, model);
  return probe.At(d.SegLen(driven, d.MaxSeg(driven)));
}

// Cuts the driven element until its feed reactance is the one the L network needs, then sizes the
// hairpin for the resistance found there. The needed reactance moves with the resistance, so the
// search drives their difference to zero and not the reactance to a fixed figure.
MatchSizing SizeHairpin(const YagiDesign& d, const DesignDetails& details, float z0,
                        float wire_diameter, float spacing, const FeedProbe* other) {
  MatchSizing s = Start(d, details, other);
  // The stub's impedance is an acosh of spacing over diameter, which is positive only above a
  // ratio of 1. The negated form refuses NaN as well.
  if (!(spacing > wire_diameter && wire_diameter > 0)) {
    s.error = "the hairpin's spacing must be more than its wire's diameter";
    s.fault = "spacing";
    return s;
  }
  Probe probe(d, s.driven, static_cast<float>(s.centre_mhz), other, details.ModelOrDefault());
  const std::optional<Complex> before = probe.At(s.old_length);
  if (!before) {
    s.error = probe.NoFeed();
    return s;
  }
  s.feed_before = *before;
  // How far the feed reactance is from what the L network needs.
  auto miss = [&](const Complex& z) { return z.im - NeededFeedReactance(z.re, z0); };
  // A feed resistance at or above the line's may fall below it as the
  // element is cut shorter (it falls with the element's length): start the
  // search at the first 2 % step that brings it there.
  double start = s.old_length;
  std::optional<Complex> at_start = before;
  // The shares run from 0.98 down to about 0.8 of the old length, and the loop ends at the first
  // failed probe. Where the resistance is already below the line's, no probe is spent.
  for (double share = 0.98; at_start && !(at_start->re < z0) && share > kShortestShare + 0.5;
       share -= 0.02) {
    start = s.old_length * share;
    at_start = probe.At(start);
  }
  // The other engine's own reason comes before the message about resistance, which would blame
  // `z0` for a run that failed.
  if (!at_start && !probe.why.empty()) {
    s.error = probe.why;
    return s;
  }
  if (!at_start || !(at_start->re < z0)) {
    s.fault = "z0";
    s.error = "the feed resistance at the band centre is " + FixedText(before->re, 2) +
              " ohms, not below the line's " + FixedText(z0, 2) +
              ": a hairpin cannot match it (it matches a lower resistance up to the line's)";
    return s;
  }
  // The secant method on the outer tube's length: the feed reactance grows
  // with the element's length.
  double a = start, b = start * 0.98;
  // A second point 2 % shorter gives the secant its first slope.
  std::optional<Complex> za = at_start, zb = probe.At(b);
  // Both limits are taken from the old length, not from `start`, so the search may go back above
  // the point it began at.
  const double shortest = s.old_length * kShortestShare, longest = s.old_length * 1.5;
  for (int step = 0; zb && step < kMostSteps; ++step) {
    // At or above the line's resistance the needed reactance is zero or NaN, so this must come
    // before `miss`. `za` needs no test: it is the checked start or an earlier `zb` that passed
    // here.
    if (!(zb->re < z0)) break;
    const double fa = miss(*za), fb = miss(*zb);
    // Equal misses would divide by zero in the next step.
    if (std::fabs(fb) < kReactanceTolerance || fa == fb) break;
    // Lengths of 100 and 98 that miss by 10 and 5 ohms give 98 - 5 * (-2) / (-5) = 96. The clamp
    // keeps a nearly flat slope from throwing the length far off.
    const double c = std::clamp(b - fb * (b - a) / (fb - fa), shortest, longest);
    // The same float is the same design, so another probe would tell nothing new.
    if (static_cast<float>(c) == static_cast<float>(b)) break;
    // Each length moves together with its impedance; a mismatched pair would give a false slope.
    a = b;
    za = zb;
    b = c;
    zb = probe.At(b);
  }
  if (!zb && !probe.why.empty()) {
    s.error = probe.why;
    return s;
  }
  // Looser than the search's 0.01 ohm, since the loop may also end at the float's resolution, at a
  // limit or after the last step. A NaN miss fails the test too.
  if (!zb || !(zb->re < z0) || !(std::fabs(miss(*zb)) < 1.0)) {
    s.error = "no length of the driven element's outer tube gives the reactance the hairpin "
              "needs";
    return s;
  }
  // The same narrowing as in Probe::At, so the stored tube is the very one `feed_after` was worked
  // for.
  s.new_length = static_cast<float>(b);
  s.design.SegLen(s.driven, s.design.MaxSeg(s.driven)) = static_cast<float>(b);
  s.feed_after = *zb;
  // Taken from the final resistance, not the one before the cut, as the cut changes both parts of
  // the feed.
  s.needed_reactance = NeededFeedReactance(zb->re, z0);
  s.hairpin_reactance = NeededHairpinReactance(zb->re, z0);
  s.inductance_nh = InductanceNh(s.hairpin_reactance, s.centre_mhz);
  MatchNetwork match;
  match.kind = MatchKind::kHairpin;
  match.z0 = z0;
  match.wire_diameter = wire_diameter;
  match.spacing = spacing;
  // The length comes out in inches, from the same wire and spacing that are stored beside it.
  match.length = static_cast<float>(
      HairpinLength(wire_diameter, spacing, s.hairpin_reactance, s.centre_mhz));
  s.details.match = match;
  return s;
}

// Tunes nothing: the one probe reports the feed, and the tube keeps its length. The balun replaces
// whatever match the details held.
MatchSizing AddBalun(const YagiDesign& d, const DesignDetails& details, float z0, float ratio,
                     const FeedProbe* other) {
  MatchSizing s = Start(d, details, other);
  Probe probe(d, s.driven, static_cast<float>(s.centre_mhz), other, details.ModelOrDefault());
  const std::optional<Complex> feed = probe.At(s.old_length);
  if (!feed) {
    s.error = probe.NoFeed();
    return s;
  }
  s.feed_before = s.feed_after = *feed;
  MatchNetwork match;
  match.kind = MatchKind::kBalun;
  match.z0 = z0;
  match.ratio = ratio;
  s.details.match = match;
  return s;
}

// Brings the feed to resonance, picks the cable and cuts it to a quarter wave. With an empty name
// the cable nearest the ideal impedance is taken.
MatchSizing SizeQuarterWave(const YagiDesign& d, const DesignDetails& details, float z0,
                            std::string_view cable_name, const FeedProbe* other) {
  MatchSizing s = Start(d, details, other);
  std::optional<TransformerCable> asked;
  // Checked before the first probe, so that a mistyped name costs no analysis.
  if (!cable_name.empty()) {
    asked = TransformerCableNamed(cable_name);
    if (!asked) {
      s.error = "the cable must be one of the table's:";
      for (const TransformerCable& c : TransformerCables()) s.error += std::string(" \"") + c.name + "\"";
      s.fault = "cable";
      return s;
    }
  }
  Probe probe(d, s.driven, static_cast<float>(s.centre_mhz), other, details.ModelOrDefault());
  const std::optional<Complex> before = probe.At(s.old_length);
  if (!before) {
    s.error = probe.NoFeed();
    return s;
  }
  s.feed_before = *before;
  // The secant method on the outer tube's length to resonance, X = 0: a
  // quarter wave transforms a resistance to a resistance.
  double a = s.old_length, b = s.old_length * 0.98;
  std::optional<Complex> za = before, zb = probe.At(b);
  const double shortest = s.old_length * kShortestShare, longest = s.old_length * 1.5;
  for (int step = 0; zb && step < kMostSteps; ++step) {
    // The target is plain zero reactance, which does not depend on the resistance, so this search
    // needs no check against `z0`.
    const double fa = za->im, fb = zb->im;
    if (std::fabs(fb) < kReactanceTolerance || fa == fb) break;
    const double c = std::clamp(b - fb * (b - a) / (fb - fa), shortest, longest);
    if (static_cast<float>(c) == static_cast<float>(b)) break;
    a = b;
    za = zb;
    b = c;
    zb = probe.At(b);
  }
  if (!zb && !probe.why.empty()) {
    s.error = probe.why;
    return s;
  }
  // The resistance must be positive as well, since the ideal cable impedance is a square root of
  // it.
  if (!zb || !(std::fabs(zb->im) < 1.0) || !(zb->re > 0)) {
    s.error = "no length of the driven element's outer tube brings the feed to resonance";
    return s;
  }
  s.new_length = static_cast<float>(b);
  s.design.SegLen(s.driven, s.design.MaxSeg(s.driven)) = static_cast<float>(b);
  s.feed_after = *zb;
  s.needed_reactance = 0;
  // A quarter wave of Zc turns R into Zc^2 / R: for 112.5 ohms to 50 the ideal is 75. A cable
  // asked for by name is used however far it is from this.
  s.ideal_cable_z0 = std::sqrt(double{zb->re} * z0);
  const TransformerCable cable = asked ? *asked : NearestTransformerCable(s.ideal_cable_z0);
  MatchNetwork match;
  match.kind = MatchKind::kQuarterWave;
  match.z0 = z0;
  match.cable = cable.name;
  match.cable_z0 = cable.z0;
  match.velocity = cable.velocity;
  // The cable's physical length, already shortened by its velocity factor.
  match.length = static_cast<float>(QuarterWaveCableLength(cable.velocity, s.centre_mhz));
  s.details.match = match;
  return s;
}

// The wire and spacing count only for a hairpin, the cable only for a quarter wave, and a balun is
// 4:1 here.
MatchSizing SizeMatchOfKind(std::string_view kind, const YagiDesign& design,
                            const DesignDetails& details, float z0, float wire_diameter,
                            float spacing, const FeedProbe* probe, std::string_view cable) {
  if (kind == "hairpin") return SizeHairpin(design, details, z0, wire_diameter, spacing, probe);
  if (kind == "balun") return AddBalun(design, details, z0, 4.0f, probe);
  if (kind == "quarter-wave") return SizeQuarterWave(design, details, z0, cable, probe);
  // A refusal carries only its error and fault: the design passed in is not copied to it.
  MatchSizing refused;
  refused.error = kind == "gamma" || kind == "t-match"
                      ? std::string(kind == "gamma" ? "a gamma match" : "a T match") +
                            " is sized in nec2c alone, where its rods are modelled as wires; QYX's "
                            "model has no figure for it"
                      : "a match is " + std::string(kMatchKindsText);
  refused.fault = "kind";
  return refused;
}

}  // namespace qyx
