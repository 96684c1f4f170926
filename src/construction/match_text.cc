/*
 * Turns a sized match into the lines a builder reads. MatchSizingText writes a head common to
 * every kind, then branches on the match's kind; the balun, rod and quarter-wave branches each
 * return their own ending, and what falls through is written as a hairpin. The other functions
 * give shorter views of the same sizing: a balun's warning, QYX's own result in one line, and
 * another engine's figures. Impedances go through ImpedanceText throughout, and an SWR that cannot
 * be had is printed as "-".
 */
#include "construction/match_text.h"

#include <cmath>
#include <utility>

#include "array/feed_impedance.h"
#include "construction/builder_lengths.h"
#include "construction/feed_match.h"
#include "design/length_units.h"
#include "io/float_text.h"

namespace qyx {

// The decimals are chosen on the value before rounding: 9.5 gives "9.50", 10 itself gives "10.0".
std::string PicofaradText(double pf) { return FixedText(pf, pf < 10 ? 2 : 1); }

// The sign is written ahead of the j and the magnitude after it, which avoids "+ j-14.01"; a
// reactance of zero takes the plus.
std::string ImpedanceText(const Complex& z) {
  return FixedText(z.re, 2) + (z.im < 0 ? " - j" : " + j") + FixedText(std::fabs(z.im), 2);
}

std::string MatchSizingText(const MatchSizing& s, const std::string& in, const std::string& out,
                            const std::string& engine) {
  // Unit and match are dereferenced without a check, so call this only for a sizing that is ok()
  // and has both in its details.
  const LengthUnit& unit = *s.details.unit;
  const MatchNetwork& m = *s.details.match;
  // At the cut sheet's decimals: these are lengths to cut and wire to buy.
  auto length = [&](double inches) { return BuilderLength(inches, unit); };
  std::string t = in + " -> " + out + "\n";
  t += "At the band centre, " + FixedText(s.centre_mhz, 3) + " MHz" + engine + ", feed at element " +
       std::to_string(s.driven) + ": " + ImpedanceText(s.feed_before) + " ohms\n";
  if (m.kind == MatchKind::kBalun) {
    const std::string ratio = ShortestFloatText(m.ratio);
    // The balun scales resistance and reactance alike: at 4:1 a feed of 12.5 + j2 ohms becomes 50
    // + j8.
    const Complex line{m.ratio * s.feed_before.re, m.ratio * s.feed_before.im};
    const std::optional<float> with = StandingWaveRatio(line, m.z0);
    const std::optional<float> without = StandingWaveRatio(s.feed_before, m.z0);
    auto swr = [](const std::optional<float>& v) { return v ? FixedText(*v, 2) : std::string("-"); };
    t += ratio + ":1 balun, stepping the feed up " + ratio + " times (" +
         FixedText(m.z0 / m.ratio, 2) + " ohms to the line's " + FixedText(m.z0, 2) +
         "): the line sees " + ratio + " times the feed, " + ImpedanceText(line) + " ohms on a " +
         FixedText(m.z0, 1) + " ohm line, SWR " + swr(with) + " (" + swr(without) +
         " without it)\n";
    // The warning works out the same two ratios again from the sizing, so it agrees with the SWR
    // figures just written.
    if (const std::optional<std::string> worse = BalunWorsensText(s)) t += "Warning: " + *worse + "\n";
    return t;
  }
  // Gives an empty string where there is no line impedance, so callers can append the result
  // unconditionally.
  auto sees = [&](const std::optional<Complex>& line) {
    if (!line) return std::string();
    const std::optional<float> swr = StandingWaveRatio(*line, m.z0);
    return "The line of " + FixedText(m.z0, 1) + " ohms then sees " + ImpedanceText(*line) +
           " ohms at the band centre, SWR " + (swr ? FixedText(*swr, 2) : std::string("-")) + "\n";
  };
  // Gamma and T share this branch; only the wording for one rod or two, and for the capacitors,
  // differs.
  if (IsRodMatch(m.kind)) {
    const bool t_match = m.kind == MatchKind::kTMatch;
    t += std::string(t_match ? "T match: two rods of " : "Gamma match: a rod of ") +
         length(m.rod_diameter) + " at " + length(m.rod_spacing) +
         " centres from the element (which stays whole), strapped to it " +
         length(m.rod_length) + (t_match ? " each side of its centre" : " from its centre") +
         "; " +
         (t_match ? "a " + PicofaradText(m.capacitance_pf) +
                        " pF capacitor in each arm, fed across the rods' inner ends (balanced: "
                        "a 1:1 balun to coax)\n"
                  : "a " + PicofaradText(m.capacitance_pf) +
                        " pF capacitor in series from the line to the rod's end, the line's "
                        "shield on the element's centre\n");
    // For rod matches the line's impedance is the one stored by the sizing engine, not one
    // computed here with AtTheLine as for the other kinds.
    t += sees(s.line_at_centre);
    t += "Equivalent circuit at the band centre, for QYX's model: the feed stepped up " +
         FixedText(m.step_up, 3) + " times, in parallel with " + FixedText(m.shunt_nh, 1) +
         " nH, then the capacitor\n";
    return t;
  }
  if (m.kind == MatchKind::kQuarterWave) {
    t += "Driven element's outer tube " + length(s.old_length) + " -> " + length(s.new_length) +
         " (one side), to resonance: a feed of " + ImpedanceText(s.feed_after) + " ohms\n";
    // The ideal impedance is printed beside the cable's own because they seldom agree: 28 ohms
    // onto 50 asks for 37.4, and a 37.5 ohm cable is near it. The line's impedance that follows is
    // worked out from the match, so it shows what the difference costs.
    t += "Quarter-wave transformer: sqrt(" + FixedText(s.feed_after.re, 2) + " x " +
         FixedText(m.z0, 1) + ") = " + FixedText(s.ideal_cable_z0, 1) + " ohms; " +
         (m.cable.empty() ? std::string("cable") : m.cable) + " of " + FixedText(m.cable_z0, 1) +
         " ohms, velocity factor " + FixedText(m.velocity, 2) + ": " + length(m.length) +
         " of it from the feed to the line\n";
    return t + sees(AtTheLine(s.feed_after, m, s.centre_mhz));
  }
  // No test of the kind guards this part, so a new kind needs its own branch above or it is
  // described as a hairpin. Worked figures: 25 ohms onto 50 needs X = -25; the feed 25 - j25 has
  // an admittance of 0.02 + j0.02 siemens, and 50 ohms inductive across it cancels the j0.02 and
  // leaves 50 ohms.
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

// Unlike MatchSizingText this tests for a match first, so it also takes a sizing without one. Only
// a strictly higher SWR warns. With 4:1 onto 50 ohms, a 50 ohm feed goes from 1 to 4 and warns,
// while a 25 ohm feed becomes 100, 2 both ways, and does not.
std::optional<std::string> BalunWorsensText(const MatchSizing& s) {
  if (!s.details.match || s.details.match->kind != MatchKind::kBalun) return std::nullopt;
  const MatchNetwork& m = *s.details.match;
  const Complex line{m.ratio * s.feed_before.re, m.ratio * s.feed_before.im};
  const std::optional<float> with = StandingWaveRatio(line, m.z0);
  const std::optional<float> without = StandingWaveRatio(s.feed_before, m.z0);
  // No SWR without it (no feed resistance) is no better than any with it.
  if (!with || (without && !(*with > *without))) return std::nullopt;
  const std::string ratio = ShortestFloatText(m.ratio);
  return "the " + ratio + ":1 balun makes the line's SWR worse at the band centre, " +
         FixedText(*with, 2) + " against " + (without ? FixedText(*without, 2) : std::string("-")) +
         " without it: it suits a feed near " + FixedText(m.z0 / m.ratio, 2) + " ohms, and this one is " +
         ImpedanceText(s.feed_before) + " ohms";
}

// The error is tested before the match is dereferenced, as a refused sizing need not hold one.
std::string QyxOwnSizingText(const MatchSizing& s) {
  if (!s.ok()) return "QYX's own sizing: none, " + s.error + "\n";
  const MatchNetwork& m = *s.details.match;
  const LengthUnit& unit = *s.details.unit;
  if (m.kind == MatchKind::kQuarterWave) {
    return "QYX's own sizing: outer tube " + BuilderLength(s.old_length, unit) + " -> " +
           BuilderLength(s.new_length, unit) + ", resonant at " + FixedText(s.feed_after.re, 2) +
           " ohms, for a cable of " + FixedText(s.ideal_cable_z0, 1) + " ohms (" +
           (m.cable.empty() ? std::string("cable") : m.cable) + ")\n";
  }
  // Gamma and T matches end here with an empty string too, as balun does.
  if (m.kind != MatchKind::kHairpin) return {};
  return "QYX's own sizing: outer tube " + BuilderLength(s.old_length, unit) + " -> " +
         BuilderLength(s.new_length, unit) + ", hairpin " + FixedText(s.hairpin_reactance, 2) +
         " ohms, " + BuilderLength(m.length, unit) + " from the feed to the short\n";
}

// The SWR stays empty where there is no line; z0 should be that of the match the line was computed
// through.
BesideFigures BesideFiguresOf(std::string engine, double mhz, const Complex& feed,
                              const std::optional<Complex>& line, float z0) {
  BesideFigures f{std::move(engine), mhz, feed, line, std::nullopt};
  if (line) f.swr = StandingWaveRatio(*line, z0);
  return f;
}

std::string BesideText(const std::string& label, const BesideFigures& f) {
  std::string t = label + " at " + FixedText(f.mhz, 3) + " MHz: feed " + ImpedanceText(f.feed) +
                  " ohms";
  if (!f.line) return t + "; the line sees no impedance through the match\n";
  return t + "; through the match the line sees " + ImpedanceText(*f.line) + " ohms, SWR " +
         (f.swr ? FixedText(*f.swr, 2) : std::string("-")) + "\n";
}

}  // namespace qyx
