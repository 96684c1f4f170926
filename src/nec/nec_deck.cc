// The NEC-2 card deck of a design. The cards, in the order NEC-2 reads them:
//
//   CM ... CE   comments: the design's label, the model, the axes, the feed
//               and the sweep.
//   GW tag segments x1 y1 z1 x2 y2 z2 radius
//               one straight wire from (x1, y1, z1) to (x2, y2, z2), metres,
//               cut into `segments` equal segments. The equivalent model has
//               one wire per element, tag i for element i. The stepped model
//               has one wire per tube: the innermost tube of element i spans
//               the boom as tag i; tube j (j >= 2) is tag 100 i + j on the +Y
//               side and 100 i + 10 + j on the -Y side. Wires meet end to end
//               at the same printed coordinates, so NEC-2 joins them.
//   GM 0 0 0 0 0 0 dy h 0
//               over a ground, every wire raised to the boom's height h (and
//               a side-by-side stack shifted by dy to centre it); then, for a
//               stack, GM 10000 n-1 0 0 0 0 dy dz 0 copies the beam n - 1
//               times, each copy's tags 10000 up.
//   GE 0        end of the geometry; no ground: free space. Over a ground
//               GE 1 and GN 1 (perfect) or GN 2 0 0 0 e s (permittivity e,
//               conductivity s S/m: Sommerfeld's solution).
//   EX 0 3 m 0 1 0
//               a 1 V voltage source on segment m of tag 3, the segment
//               centred on the boom (NEC-2 reports the impedance it sees, so
//               the voltage is arbitrary); a single-fed design has it on its
//               driven element's tag instead, and no TL card.
//   TL 3 m 2 n -Zo 0 0 0 0 0
//               the phasing line, from that segment to element 2's centre
//               segment. A negative characteristic impedance makes NEC-2
//               cross the line, the reversed polarity of the program's
//               drive of element 2 (-10 / cos PhaseLen against +10 on
//               element 3); length 0 makes NEC-2 take the straight distance
//               between the two segments, the program's line of velocity
//               factor 1; no shunt admittances. Written only for a TransZo
//               above 0: a line of zero impedance is no line, and one of
//               negative impedance has no physical counterpart, so then
//               element 2 is left a plain element shorted at its centre (a
//               comment card says so).
//   FR 0 19 0 0 FreqLow FreqStep
//               the program's 19 frequencies, MHz, in linear steps; a
//               negative step sweeps downwards as the program does.
//   RP 0 37 72 1000 0 0 5 5
//               the far field on a 5-degree grid, theta 0..180 and phi
//               0..355: the forward (theta 90, phi 0) and rear (theta 90,
//               phi 180) directions, the E-plane cut (theta 90) and the
//               H-plane cut (phi 0 and 180). The 1 asks for vertical,
//               horizontal and total gain; the zeros for power gain without
//               normalisation or averaging. nec2c takes only the first RP
//               card after a multi-frequency FR card, so there is just one.
//               Over a ground: RP 0 91 2 1000 0 0 1 180, the elevation cut
//               in the plane of the boom, theta 0..90 at phi 0 and 180.
//   EN          end of the run.
//
// Wire lengths come from the design's inches in double; the figures the
// program stores (EqLen, StdDia, FreqLow, FreqStep) are written from their
// float values.
#include "nec/nec_deck.h"

#include "construction/feed_match.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "io/float_text.h"
#include "io/label_text.h"
#include "io/shown_text.h"
#include "model/design_limits.h"
#include "elements/taper_equiv.h"
#include "model/band_values.h"

namespace qyx {
namespace {

constexpr double kMetresPerInch = 0.0254;
// Speed of light in metres per microsecond: the wavelength in metres at
// f MHz is kLightSpeed / f.
constexpr double kLightSpeed = 299.792458;
// Coordinates and radii to 0.1 micrometre: finer than the 0.001 inch
// (25.4 micrometres) that the design file stores.
constexpr int kMetreDecimals = 7;
// A wire whose length is a whole number of target segments (up to the
// rounding of its length) gets that number, not one more.
constexpr double kCountSlack = 1e-9;
// The hairpin's far end: a dummy wire of its own tag, shorted by a shunt
// admittance large enough that the stub ends in a short to nec2c's printed
// precision (1E+06 S against a stub of some hundred ohms).
constexpr int kHairpinDummyTag = 9000;
constexpr const char* kHairpinShortSiemens = "1E+06";
// A gamma's or T's wires: the driven element's pieces from this tag up, the
// rod, the strap (a T's second strap the next tag), a gamma's feed wire.
constexpr int kRodMatchElementTag = 9101;
constexpr int kRodMatchRodTag = 9201;
constexpr int kRodMatchStrapTag = 9301;
constexpr int kRodMatchFeedTag = 9401;
float kHairpinStubOhms(const MatchNetwork& m) {
  return static_cast<float>(ParallelWireImpedance(m.wire_diameter, m.spacing));
}
// The far-field grid of the RP card: theta 0..180 and phi 0..355 in steps
// of 5 degrees.
constexpr int kGridStepDeg = 5;
constexpr int kThetaSteps = 180 / kGridStepDeg + 1;
constexpr int kPhiSteps = 360 / kGridStepDeg;
// The cuts' pattern: theta 0..90 and phi 0..180 on the grid's own 5-degree
// steps, so that its figures are the whole grid's (the rest of the sphere
// repeats this quarter).
constexpr int kCutsStepDeg = kGridStepDeg;
constexpr int kCutsThetaSteps = 90 / kCutsStepDeg + 1;
constexpr int kCutsPhiSteps = 180 / kCutsStepDeg + 1;
// Over ground: theta 0..90 in 1-degree steps, the elevation cut of the
// plane of the boom above the ground.
constexpr int kGroundThetaSteps = 91;

// Tags of the stepped model's outer tubes: 100 i + j on the +Y side,
// 100 i + 10 + j on the -Y side (j <= 7 keeps the two apart).
constexpr int kTagsPerElement = 100;
constexpr int kMinusSideTagOffset = 10;

std::string Metres(double metres) { return TrimmedFixedText(metres, kMetreDecimals); }

// The label without its trailing blanks, every control character blanked
// and any other byte a terminal could obey escaped.
std::string CommentLabel(const YagiDesign& design) {
  std::string label = LabelOf(design);
  for (char& c : label) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = ' ';
  }
  return ShownText(label);
}

// The number of segments of a wire `length` metres long: enough that none
// is longer than `target`, unless that would make them shorter than
// kNecMinSegmentPerRadius radii; odd when `odd` is asked for. At least 1.
int SegmentsOf(double length, double radius, double target, bool odd) {
  int n = std::max(1, static_cast<int>(std::ceil(length / target - kCountSlack)));
  const int thin_limit =
      std::max(1, static_cast<int>(std::floor(length / (kNecMinSegmentPerRadius * radius))));
  n = std::min(n, thin_limit);
  if (odd && n % 2 == 0) n = n < thin_limit ? n + 1 : n - 1;
  return n;
}

struct Deck {
  std::string text;

  void Card(std::initializer_list<std::string> fields) {
    bool first = true;
    for (const std::string& field : fields) {
      if (field.empty()) continue;  // a blank label adds no trailing blank
      if (!first) text += ' ';
      text += field;
      first = false;
    }
    text += '\n';
  }
  // One wire from (x, y1, z1) to (x, y2, z2).
  void Wire(int tag, int segments, double x, double y1, double z1, double y2, double z2,
            double radius) {
    Card({"GW", std::to_string(tag), std::to_string(segments), Metres(x), Metres(y1), Metres(z1),
          Metres(x), Metres(y2), Metres(z2), Metres(radius)});
  }
  // One wire along Y at x, from y1 to y2 (y1 < y2), in the plane z = 0.
  void Wire(int tag, int segments, double x, double y1, double y2, double radius) {
    Card({"GW", std::to_string(tag), std::to_string(segments), Metres(x), Metres(y1), "0", Metres(x),
          Metres(y2), "0", Metres(radius)});
  }
};

// Element positions along the boom in metres: the spacings summed in inches.
Vec<double, 1, kMaxElements> BoomPositions(const YagiDesign& design) {
  Vec<double, 1, kMaxElements> x{};
  double inches = 0;
  for (int i = 1; i <= design.Numel; ++i) {
    x(i) = inches * kMetresPerInch;
    inches += design.ElSpace(i);
  }
  return x;
}

// The equivalent model's wires; returns each element's segment count.
Vec<int, 1, kMaxElements> EquivalentWires(const YagiDesign& design,
                                          const ElectricalModel& centre, double target,
                                          Deck& deck, int skip = 0) {
  const Vec<double, 1, kMaxElements> x = BoomPositions(design);
  const double radius = double{centre.StdDia} * kMetresPerInch / 2.0;
  Vec<int, 1, kMaxElements> segments{};
  for (int i = 1; i <= design.Numel; ++i) {
    if (i == skip) continue;
    const double length = double{centre.EqLen(i)} * kMetresPerInch;
    segments(i) = SegmentsOf(length, radius, target, /*odd=*/true);
    deck.Wire(i, segments(i), x(i), -length / 2.0, length / 2.0, radius);
  }
  return segments;
}

// The stepped model's wires, from the -Y tip to the +Y tip of each element;
// returns the segment count of each element's centre wire (tag i).
Vec<int, 1, kMaxElements> SteppedWires(const YagiDesign& design, double target, Deck& deck,
                                       int skip = 0) {
  const Vec<double, 1, kMaxElements> x = BoomPositions(design);
  Vec<int, 1, kMaxElements> centre_segments{};
  for (int i = 1; i <= design.Numel; ++i) {
    if (i == skip) continue;
    const int tubes = design.MaxSeg(i);
    // Distance of the outer end of tube j from the boom, metres.
    std::array<double, kMaxSegments + 1> end{};
    double inches = 0;
    for (int j = 1; j <= tubes; ++j) {
      inches += design.SegLen(i, j);
      end[j] = inches * kMetresPerInch;
    }
    auto radius = [&](int j) { return double{design.SegDia(i, j)} * kMetresPerInch / 2.0; };
    auto segments = [&](int j) {
      return SegmentsOf(end[j] - end[j - 1], radius(j), target, /*odd=*/false);
    };
    for (int j = tubes; j >= 2; --j) {
      deck.Wire(kTagsPerElement * i + kMinusSideTagOffset + j, segments(j), x(i), -end[j],
                -end[j - 1], radius(j));
    }
    centre_segments(i) = SegmentsOf(2.0 * end[1], radius(1), target, /*odd=*/true);
    deck.Wire(i, centre_segments(i), x(i), -end[1], end[1], radius(1));
    for (int j = 2; j <= tubes; ++j) {
      deck.Wire(kTagsPerElement * i + j, segments(j), x(i), end[j - 1], end[j], radius(j));
    }
  }
  return centre_segments;
}

// The driven element (at x along the boom) of a gamma or T match and the
// match's wires: the element whole (no gap at its centre), in pieces that end where the
// rod's wires join it (its centre for a gamma's feed wire, the strap's
// place) and where its tubes step; the rod below it (-Z) at the match's
// spacing, on the +Y side (a gamma) or across the centre (a T); the strap
// or straps, and a gamma's feed wire from the element's centre to the
// rod's end, one segment (the source's gap). Every wire of the element and
// the match is cut to one segment length, a quarter of the deck's but no
// shorter than NEC-2's thin-wire limit of the element, the strap too (nec2c
// is sensitive to it: a 20 m gamma's strap in one segment of 1.2 times the
// rod's, or in two, moves the line's resistance from 50.0 to 53.2 ohms),
// and the rod has as many segments as the element beside it, so that they
// lie side by side. `ends` and `radii`: the element's tubes from the
// centre out, the outer end of each (metres from the boom) and its radius.
// Returns the source's tag and segment: the gamma's feed wire, the T's rod
// at its centre.
std::pair<int, int> RodMatchWires(double x, const std::vector<double>& ends,
                                  const std::vector<double>& radii, double target,
                                  const MatchNetwork& m, Deck& deck) {
  const bool t_match = m.kind == MatchKind::kTMatch;
  const double l = m.rod_length * kMetresPerInch, s = m.rod_spacing * kMetresPerInch;
  const double rod = m.rod_diameter * kMetresPerInch / 2.0;
  const double fine = std::max(target / 4.0, kNecMinSegmentPerRadius * radii.front());
  std::vector<double> breaks;
  for (double e : ends) {
    breaks.push_back(-e);
    breaks.push_back(e);
  }
  breaks.push_back(l);
  breaks.push_back(t_match ? -l : 0.0);
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  // Segments of about `fine` (fine keeps them within the thin-wire limit
  // of the element's centre tube, the thickest); the piece across a T's
  // centre odd, so that the rod's count beside it is odd too.
  auto count = [&](double length, bool odd) {
    int n = std::max(1, static_cast<int>(std::ceil(length / fine - kCountSlack)));
    if (odd && n % 2 == 0) ++n;
    return n;
  };
  const double from = t_match ? -l : 0.0;
  int beside = 0;  // the element's segments along the rod
  int tag = kRodMatchElementTag;
  for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
    const double y1 = breaks[k], y2 = breaks[k + 1];
    const double mid = std::fabs((y1 + y2) / 2.0);
    std::size_t j = 0;
    while (j + 1 < ends.size() && mid > ends[j]) ++j;
    const int n = count(y2 - y1, y1 < 0 && y2 > 0);
    if (y1 >= from && y2 <= l) beside += n;
    deck.Wire(tag++, n, x, y1, y2, radii[j]);
  }
  // The rod's segments lie beside the element's, one for one.
  const int rod_segments = beside;
  deck.Wire(kRodMatchRodTag, rod_segments, x, from, -s, l, -s, rod);
  deck.Wire(kRodMatchStrapTag, count(s, false), x, l, 0, l, -s, rod);
  if (t_match) {
    deck.Wire(kRodMatchStrapTag + 1, count(s, false), x, -l, 0, -l, -s, rod);
    return {kRodMatchRodTag, NecCentreSegment(rod_segments)};
  }
  deck.Wire(kRodMatchFeedTag, 1, x, 0, 0, 0, -s, rod);
  return {kRodMatchFeedTag, 1};
}

}  // namespace

const char* NecModelName(NecModel model) {
  return model == NecModel::kStepped ? "stepped" : "equivalent";
}

std::optional<NecModel> NecModelNamed(std::string_view name) {
  if (name == "equivalent") return NecModel::kEquivalent;
  if (name == "stepped") return NecModel::kStepped;
  return std::nullopt;
}

float NecDeckStep(const YagiDesign& design, int stride) {
  const float step = DeriveBandValues(design.FreqLow, design.FreqHigh).FreqStep;
  return stride == 1 ? step : static_cast<float>(double{step} * stride);
}

std::string NecDeck(const YagiDesign& design, NecModel model, NecPattern pattern, int stride,
                    const MatchNetwork* match, const Ground& ground, const Stack& stack) {
  const bool hairpin = match != nullptr && match->kind == MatchKind::kHairpin;
  const bool rods = match != nullptr && IsRodMatch(match->kind);
  const bool quarter = match != nullptr && match->kind == MatchKind::kQuarterWave;
  assert(NumelInLimits(design.Numel, design.Feed.kind));
  assert(!rods || design.Feed.kind == FeedKind::kSingle);
  assert(stride >= 1);
  const bool single = design.Feed.kind == FeedKind::kSingle;
  const int driven = single ? design.Feed.DrivenEl : 3;
  const BandValues band = DeriveBandValues(design.FreqLow, design.FreqHigh);
  const float f_top = std::max(design.FreqLow, design.FreqHigh);
  const double target = kLightSpeed / f_top / (2.0 * kNecSegmentsPerHalfWave);
  const bool line = !single && design.TransZo > 0.0f;

  // The equivalent elements at the band's centre, as the design summary
  // shows them.
  ElectricalModel centre{};
  TaperEquiv(design.Numel, design.SegLen, design.SegDia, band.FreqMid, centre.EqLen,
             centre.StdDia, design.MaxSeg, design.ElSpace, centre.ElPos);

  Deck deck;
  deck.Card({"CM QYX design:", CommentLabel(design)});
  if (model == NecModel::kEquivalent) {
    deck.Card({"CM equivalent model: uniform elements of EqLen, diameter StdDia",
               FloatText(centre.StdDia), "in,"});
    deck.Card({"CM   reduced at FreqMid", FloatText(band.FreqMid), "MHz"});
  } else {
    deck.Card({"CM stepped model: one wire per tube; tag i is element i's inner tube"});
    deck.Card({"CM   across the boom, 100 i + j its tube j on +Y, 100 i + 10 + j on -Y"});
  }
  deck.Card({"CM boom along +X, element 1 (rear) at x = 0, elements along Y, metres"});
  if (single) {
    deck.Card({"CM single feed: source at the centre of element", std::to_string(driven)});
    deck.Card({"CM   every other element parasitic, no phasing line"});
  } else if (line) {
    deck.Card({"CM source at element 3's centre; crossed phasing line of",
               FloatText(design.TransZo), "ohms to element 2"});
  } else {
    deck.Card({"CM source at element 3's centre; no phasing line (TransZo",
               FloatText(design.TransZo), "ohms)"});
  }
  if (hairpin) {
    deck.Card({"CM hairpin match: a shorted stub of", FloatText(kHairpinStubOhms(*match)),
               "ohms,", FloatText(static_cast<float>(match->length * kMetresPerInch)),
               "m, across the source; shorted on tag", std::to_string(kHairpinDummyTag)});
  }
  if (rods) {
    // Comment cards of at most 80 columns, as NEC-2 reads them.
    const bool gamma = match->kind == MatchKind::kGamma;
    auto metres = [](float inches) { return FloatText(static_cast<float>(inches * kMetresPerInch)); };
    deck.Card({gamma ? "CM gamma match, the element whole: rod" : "CM T match, the element whole: rods",
               metres(match->rod_diameter), "m,", metres(match->rod_spacing), "m below,"});
    deck.Card({gamma ? "CM   strapped at" : "CM   strapped at +-", metres(match->rod_length),
               gamma ? "m on +Y; the source on tag" : "m; the source at the centre of tag",
               std::to_string(gamma ? kRodMatchFeedTag : kRodMatchRodTag)});
    if (match->capacitance_pf > 0) {
      deck.Card({"CM   in series with",
                 FloatText(gamma ? match->capacitance_pf : match->capacitance_pf / 2),
                 gamma ? "pF" : "pF (the two arms' capacitors in series)"});
    } else {
      deck.Card({"CM   with no capacitor"});
    }
  }
  if (quarter) {
    deck.Card({"CM quarter-wave transformer:", FloatText(match->cable_z0), "ohm cable, velocity",
               FloatText(match->velocity) + ","});
    deck.Card({"CM  ", FloatText(static_cast<float>(match->length * kMetresPerInch)),
               "m, from the source on tag", std::to_string(kHairpinDummyTag), "to the feed"});
  }
  const float step = NecDeckStep(design, stride);
  deck.Card({"CE sweep of", std::to_string(NecDeckPoints(stride)), "points from",
             FloatText(design.FreqLow), "MHz in steps of", FloatText(step), "MHz"});

  const int skip = rods ? driven : 0;
  const Vec<int, 1, kMaxElements> segments =
      model == NecModel::kEquivalent ? EquivalentWires(design, centre, target, deck, skip)
                                     : SteppedWires(design, target, deck, skip);
  std::string source_tag = std::to_string(driven);
  std::string source_segment = std::to_string(NecCentreSegment(segments(driven)));
  if (rods) {
    std::vector<double> ends, radii;
    if (model == NecModel::kEquivalent) {
      ends.push_back(double{centre.EqLen(driven)} * kMetresPerInch / 2.0);
      radii.push_back(double{centre.StdDia} * kMetresPerInch / 2.0);
    } else {
      double inches = 0;
      for (int j = 1; j <= design.MaxSeg(driven); ++j) {
        inches += design.SegLen(driven, j);
        ends.push_back(inches * kMetresPerInch);
        radii.push_back(double{design.SegDia(driven, j)} * kMetresPerInch / 2.0);
      }
    }
    const std::pair<int, int> source =
        RodMatchWires(BoomPositions(design)(driven), ends, radii, target, *match, deck);
    source_tag = std::to_string(source.first);
    source_segment = std::to_string(source.second);
  }
  if (hairpin || quarter) {
    // One short thin segment well away from the beam, to end the stub on.
    deck.Card({"GW", std::to_string(kHairpinDummyTag), "1", "-1000", "0", "0", "-1000", "0.001",
               "0", "0.0001"});
  }
  const int beams = std::max(1, stack.count);
  const double stack_metres = double{stack.spacing} * kMetresPerInch;
  const bool vertical = stack.direction == StackDirection::kVertical;
  if (!ground.IsFree() || beams > 1) {
    // The first beam moved to its place: up to the ground's height, and a
    // side-by-side stack shifted so that its beams are centred on the boom
    // line; then copied once for each further beam.
    const double up = ground.IsFree() ? 0.0 : double{ground.height} * kMetresPerInch;
    const double across = vertical ? 0.0 : -stack_metres * (beams - 1) / 2.0;
    if (up != 0.0 || across != 0.0) {
      deck.Card({"GM", "0", "0", "0", "0", "0", "0", Metres(across), Metres(up), "0"});
    }
    if (beams > 1) {
      deck.Card({"GM", std::to_string(kNecStackTagStep), std::to_string(beams - 1), "0", "0", "0",
                 "0", Metres(vertical ? 0.0 : stack_metres), Metres(vertical ? stack_metres : 0.0),
                 "0"});
    }
  }
  auto tag = [](int beam, int t) { return std::to_string(t + beam * kNecStackTagStep); };
  const int source = std::stoi(source_tag);
  switch (ground.kind) {
    case GroundKind::kFree:
      deck.Card({"GE", "0"});
      break;
    case GroundKind::kPerfect:
      deck.Card({"GE", "1"});
      deck.Card({"GN", "1"});
      break;
    case GroundKind::kReal:
      deck.Card({"GE", "1"});
      deck.Card({"GN", "2", "0", "0", "0", FloatText(ground.permittivity),
                 FloatText(ground.conductivity)});
      break;
  }
  // NEC-2 gathers consecutive cards of one kind: every beam's source first,
  // then the loads, then every line.
  for (int b = 0; b < beams; ++b) {
    if (quarter) {
      // The source at the line's end of the cable.
      deck.Card({"EX", "0", tag(b, kHairpinDummyTag), "1", "0", "1", "0"});
    } else {
      deck.Card({"EX", "0", tag(b, source), source_segment, "0", "1", "0"});
    }
  }
  for (int b = 0; b < beams; ++b) {
    if (rods && match->capacitance_pf > 0) {
      // The T's two arm capacitors in series: half of one.
      const double farads = double{match->capacitance_pf} * 1e-12 /
                            (match->kind == MatchKind::kTMatch ? 2.0 : 1.0);
      deck.Card({"LD", "0", tag(b, source), source_segment, source_segment, "0", "0",
                 FloatText(static_cast<float>(farads))});
    }
  }
  for (int b = 0; b < beams; ++b) {
    if (quarter) {
      // The cable's electrical length is its own over its velocity factor.
      deck.Card({"TL", tag(b, kHairpinDummyTag), "1", tag(b, driven), source_segment,
                 FloatText(match->cable_z0),
                 FloatText(static_cast<float>(match->length * kMetresPerInch / match->velocity)),
                 "0", "0", "0", "0"});
    }
    if (line) {
      deck.Card({"TL", tag(b, 3), source_segment, tag(b, 2),
                 std::to_string(NecCentreSegment(segments(2))), FloatText(-design.TransZo), "0",
                 "0", "0", "0", "0"});
    }
    if (hairpin) {
      deck.Card({"TL", tag(b, driven), source_segment, tag(b, kHairpinDummyTag), "1",
                 FloatText(kHairpinStubOhms(*match)),
                 FloatText(static_cast<float>(match->length * kMetresPerInch)), "0", "0",
                 kHairpinShortSiemens, "0"});
    }
  }
  deck.Card({"FR", "0", std::to_string(NecDeckPoints(stride)), "0", "0",
             FloatText(design.FreqLow), FloatText(step)});
  if (!ground.IsFree()) {
    deck.Card({"RP", "0", std::to_string(kGroundThetaSteps), "2", "1000", "0", "0", "1", "180"});
  } else if (pattern == NecPattern::kGrid) {
    deck.Card({"RP", "0", std::to_string(kThetaSteps), std::to_string(kPhiSteps), "1000", "0",
               "0", std::to_string(kGridStepDeg), std::to_string(kGridStepDeg)});
  } else {
    deck.Card({"RP", "0", std::to_string(kCutsThetaSteps), std::to_string(kCutsPhiSteps), "1000",
               "0", "0", std::to_string(kCutsStepDeg), std::to_string(kCutsStepDeg)});
  }
  deck.Card({"EN"});
  return deck.text;
}

}  // namespace qyx
