// A design as an NEC-2 card deck, for checking QYX against a moment-method
// engine such as nec2c.
//
// Geometry, in metres (1 inch = 0.0254 m), free space: the boom runs along
// +X with element 1 (the rear) at x = 0 and element i at the sum of
// ElSpace(1..i-1); every element lies along Y, symmetric about the boom, in
// the plane z = 0, each wire pointing +Y. The forward direction of the
// program (increasing element number) is therefore +X, theta = 90, phi = 0.
//
// Two models of the elements:
// - kEquivalent: each element as the uniform element the program itself
//   analyses, EqLen long and StdDia thick, from TaperEquiv at the band's
//   centre FreqMid. This is the clean comparison of the two methods: plain
//   NEC-2 handles a junction of wires of different radii poorly.
// - kStepped: each tube segment of the taper schedule as a wire of its own
//   radius, the wires joined end to end; the innermost tube is one wire
//   across the boom.
//
// Every element has an odd number of segments, so that one segment is
// centred on the boom: element 3 carries the voltage source there, and the
// phasing line runs from it to element 2's centre segment. A single-fed
// design has the source on its driven element and no phasing line. The sweep is the
// program's 19 points, FreqLow upwards (or downwards) in steps of FreqStep.
// Numbers are written in the C locale, whatever the process locale is.
#ifndef QYX_NEC_NEC_DECK_H_
#define QYX_NEC_NEC_DECK_H_

#include <optional>
#include <string>
#include <string_view>

#include "design/design_details.h"
#include "model/model.h"
#include "model/surroundings.h"

namespace qyx {

enum class NecModel { kEquivalent, kStepped };

// The model a deck is written in unless the user asks for another: the real
// tubes, as built.
inline constexpr NecModel kDefaultNecModel = NecModel::kStepped;

// "equivalent" or "stepped", the names the command line takes.
const char* NecModelName(NecModel model);
std::optional<NecModel> NecModelNamed(std::string_view name);

// Segments per half wavelength at the highest sweep frequency: the density
// every wire is cut to (fewer only where the thin-wire limit below forbids).
inline constexpr int kNecSegmentsPerHalfWave = 21;
// The shortest segment, in wire radii, that NEC-2's thin-wire kernel treats
// accurately.
inline constexpr double kNecMinSegmentPerRadius = 8.0;

// The voltage source's segment on element 3 and the phasing line's on
// element 2: the centre segment of an element of `segments` segments
// (odd), numbered from its -Y end.
inline int NecCentreSegment(int segments) { return (segments + 1) / 2; }

// The far field the deck asks for:
// - kGrid: theta 0..180 and phi 0..355 in 5-degree steps, the whole sphere.
// - kCuts: theta 0..90 and phi 0..180 in the same 5-degree steps, the quarter
//   of the sphere that the symmetry of a horizontal beam in free space
//   repeats; it holds the forward and rear directions and both rear
//   half-cuts (E plane theta 90, H plane phi 180), so its gain, F/B and F/R
//   are kGrid's. A quarter of the far field makes a run nearly twice as
//   fast, for NEC in a search loop.
enum class NecPattern { kGrid, kCuts };

// The whole deck, one card per line ended by LF. The design must lie within
// the limits of CheckDesignLimits. A `stride` above 1 keeps every stride-th
// sweep point only (1, 1 + stride, ...; 18 / stride + 1 points): a cheaper
// run that still spans the band when stride divides 18.
// With a hairpin `match`, the hairpin stands across the source as a shorted
// transmission-line stub: a TL card from the source segment to a dummy wire
// far from the beam whose segment a large shunt admittance shorts. A balun
// changes nothing in the deck (the check applies its ratio to nec2c's
// impedance). A gamma or T match (a single-fed design's) is its wires: the
// driven element whole, in pieces that end where the rod's wires join it,
// the rod or rods below it, the straps, a gamma's feed wire from the
// element's centre to the rod; the source on the feed wire (the T's on the
// rod's centre) with the series capacitor as an LD card on its segment,
// none while it is 0 (as the sizing runs it). A quarter-wave transformer
// is a TL card of the cable's impedance and electrical length (its length
// over its velocity factor) from a source on a dummy wire far from the
// beam to the feed.
//
// Over a ground (not free), the wires are raised to the ground's height by a
// GM card, the ground is GN 1 (perfect) or GN 2 with its permittivity and
// conductivity (Sommerfeld's solution for a real ground), and the far field
// asked for is the plane of the boom above the ground, forward and rear:
// theta 0..90 in 1-degree steps at phi 0 and 180. A stack of beams is the
// first beam copied by a GM card, each copy's tags kNecStackTagStep higher,
// with a source (and its phasing line and match) on every beam, all in
// phase.
std::string NecDeck(const YagiDesign& design, NecModel model,
                    NecPattern pattern = NecPattern::kGrid, int stride = 1,
                    const MatchNetwork* match = nullptr, const Ground& ground = Ground{},
                    const Stack& stack = Stack{});

// How far the tags of each further beam of a stack lie above the last's.
inline constexpr int kNecStackTagStep = 10000;

// The number of frequencies of a deck of that stride.
inline int NecDeckPoints(int stride) { return (kSweepPoints - 1) / stride + 1; }

// The FR card's step of a deck of that stride, MHz, as the deck writes it:
// nec2c adds it to the band's low end once per point.
float NecDeckStep(const YagiDesign& design, int stride);

}  // namespace qyx

#endif  // QYX_NEC_NEC_DECK_H_
