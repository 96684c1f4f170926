// The match that brings a beam's feed impedance to the line, by circuit
// theory.
//
// The hairpin (beta match) is a shorted stub of two parallel wires across
// the feed: its reactance X = Zs tan(2 pi l / lambda), Zs = 120 acosh(S / d)
// ohms for wires of diameter d at centres S in air. With the driven element
// cut short so that the feed is R + jX_a, X_a = -sqrt(R (Z0 - R)) (R < Z0),
// the hairpin of reactance Z0 sqrt(R / (Z0 - R)) in parallel makes the pair
// an L network that the line of Z0 sees as Z0 at that frequency.
//
// The balun steps the impedance up by its ratio: a 4:1 takes 12.5 ohms to
// 50, with the line seeing ratio times the feed.
//
// The gamma and the T: the feed stepped up by their equivalent circuit's
// ratio, in parallel with its inductance, then the series capacitance (the
// T's two arm capacitors in series). The quarter-wave transformer: a
// lossless line of Zc and electrical length beta l, Zc (Z + j Zc tan bl) /
// (Zc + j Z tan bl), the cable's wavelength the free-space one times its
// velocity factor.
#ifndef QYX_CONSTRUCTION_FEED_MATCH_H_
#define QYX_CONSTRUCTION_FEED_MATCH_H_

#include <optional>

#include "design/design_details.h"
#include "model/model.h"

namespace qyx {

// Zs of a parallel-wire line in air, ohms.
double ParallelWireImpedance(double wire_diameter, double spacing);

// The hairpin's reactance at `mhz`, ohms (inductive below a quarter wave).
double HairpinReactance(const MatchNetwork& match, double mhz);

// The impedance the line sees through `match`; empty where it has none (the
// feed shorted by the hairpin at a quarter wave, say).
std::optional<Complex> AtTheLine(const Complex& feed, const MatchNetwork& match, double mhz);

// The feed reactance the L network needs for a feed resistance `r` on a
// line of `z0` (r < z0), and the hairpin's reactance then.
double NeededFeedReactance(double r, double z0);
double NeededHairpinReactance(double r, double z0);

// The inductance of a reactance of `reactance` ohms at `mhz`, nanohenries.
double InductanceNh(double reactance, double mhz);

// A quarter wave of cable of `velocity` factor at `mhz`, inches.
double QuarterWaveCableLength(double velocity, double mhz);

// The length of a hairpin of `wire_diameter` at `spacing` (inches) whose
// reactance at `mhz` is `reactance` ohms, inches.
double HairpinLength(double wire_diameter, double spacing, double reactance, double mhz);

}  // namespace qyx

#endif  // QYX_CONSTRUCTION_FEED_MATCH_H_
