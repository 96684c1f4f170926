// The published gamma-match design equations (D. J. Healey, "An Examination
// of the Gamma Match", QST April 1969; the same model in the ARRL Antenna
// Book's matching chapter) against nec2c, which models the gamma as the
// wires it is made of. The programs do not size a gamma by these equations
// because these figures disagree (the tests hold the evidence); they size
// it by search in nec2c instead, and the last test here builds the gamma
// they size as a deck of its own wires, by hand, for nec2c to judge.
//
// The model: the rod (diameter d2) beside the continuous driven element
// (d1) at centres s, from the feed to a strap at l, is
//   ((1 + u)^2 Za / 2) || j Z0g tan(2 pi l / lambda),
//   u = ln(2s / d2) / ln(2s / d1),
//   Z0g = 60 acosh((4 s^2 - d1^2 - d2^2) / (2 d1 d2)),
// then a series capacitor; Za is the element's centre-fed impedance. The
// step-up (1 + u)^2 is the folded dipole's (the antenna-mode current
// divides between two conductors at one potential in the ratio of their
// ln(2s / d)); Z0g is the line of two unequal wires. Halving the step-up
// ("a gamma is half a T") holds by images for a gamma-fed monopole over a
// ground plane, which is half a T-fed dipole, not for a rod on one half of
// a dipole. That rod, split into its line and antenna
// modes (the rod's emf V u / (1 + u) against the element's -V / (1 + u),
// and V / (1 + u) on both), gives the dipole driven at its centre by
// V / (1 + u), so the step-up not halved: ((1 + u)^2 Za) || jX.
//
// nec2c, the element split at the feed and at the strap so that the rod's
// wires join it at segment ends, sees the loop of rod, strap, feed wire and
// element alone as the two-wire stub above (its length grown by the
// spacing, the two end wires), but the rod on the element as something else
// altogether: the gamma either form sizes for 50 ohms comes out far from it
// on both an HF and a UHF beam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../support/nec2c.h"
#include "../support/program_run.h"
#include "design/design_reader.h"
#include "model/band_values.h"
#include "nec/match_sizing.h"
#include "nec/nec_deck.h"
#include "nec/nec_runner.h"

namespace qyx::testing {
namespace {

using Cx = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kLightMetresPerMicrosecond = 299.792458;
constexpr double kMetresPerInch = 0.0254;

// A loop's ends are not a line's: how far its reactance may stand from the
// stub's.
constexpr double kLoopShare = 0.1;

double Lambda(double mhz) { return kLightMetresPerMicrosecond / mhz; }

// A gamma, metres and farads; `halves` 2 for the published model, 1 for the
// step-up as derived for a rod on a dipole (below).
struct Gamma {
  double d1 = 0, d2 = 0, s = 0, l = 0, farads = 0;
  double halves = 2;
};

double GammaStepUp(double d1, double d2, double s) {
  const double u = std::log(2 * s / d2) / std::log(2 * s / d1);
  return (1 + u) * (1 + u);
}

double TwoWireOhms(double d1, double d2, double s) {
  return 60 * std::acosh((4 * s * s - d1 * d1 - d2 * d2) / (2 * d1 * d2));
}

Cx Parallel(Cx a, Cx b) { return a * b / (a + b); }

// The gamma section before its capacitor.
Cx GammaSection(Cx za, const Gamma& g, double mhz) {
  const double x = TwoWireOhms(g.d1, g.d2, g.s) * std::tan(2 * kPi * g.l / Lambda(mhz));
  return Parallel(GammaStepUp(g.d1, g.d2, g.s) * za / g.halves, Cx(0, x));
}

Cx GammaAtTheLine(Cx za, const Gamma& g, double mhz) {
  return GammaSection(za, g, mhz) - Cx(0, 1 / (2 * kPi * mhz * 1e6 * g.farads));
}

// The published sizing onto `z0`: with A = a + jb the step-up feed and x
// the stub, Re(A || jx) = a x^2 / (a^2 + (b + x)^2) = z0, that is
// (a - z0) x^2 - 2 z0 b x - z0 (a^2 + b^2) = 0; the smallest x above 0 is
// the shortest rod, and the capacitor cancels what reactance is left.
std::optional<Gamma> SizeGamma(Cx za, double d1, double d2, double s, double mhz, double z0,
                               double halves = 2) {
  const Cx a = GammaStepUp(d1, d2, s) * za / halves;
  const double qa = a.real() - z0, qb = -2 * z0 * a.imag(), qc = -z0 * std::norm(a);
  std::vector<double> roots;
  if (qa == 0) {
    roots.push_back(-qc / qb);
  } else {
    const double disc = qb * qb - 4 * qa * qc;
    if (disc < 0) return std::nullopt;
    roots = {(-qb + std::sqrt(disc)) / (2 * qa), (-qb - std::sqrt(disc)) / (2 * qa)};
  }
  std::optional<double> x;
  for (double r : roots) {
    if (r > 0 && (!x || r < *x)) x = r;
  }
  if (!x) return std::nullopt;
  Gamma g{d1, d2, s, std::atan(*x / TwoWireOhms(d1, d2, s)) * Lambda(mhz) / (2 * kPi), 0, halves};
  const double left = GammaSection(za, g, mhz).imag();
  if (!(left > 0)) return std::nullopt;
  g.farads = 1 / (2 * kPi * mhz * 1e6 * left);
  return g;
}

double Swr(Cx z, double z0) {
  const double rho = std::abs((z - z0) / (z + z0));
  return (1 + rho) / (1 - rho);
}

std::string M(double metres) {
  std::ostringstream out;
  out.precision(9);
  out << metres;
  return out.str();
}

// A deck card's fields.
std::vector<std::string> Fields(const std::string& card) {
  std::istringstream in(card);
  std::vector<std::string> f;
  for (std::string w; in >> w;) f.push_back(w);
  return f;
}

// The number of segments of a wire `length` long, none longer than `target`.
int Count(double length, double target) {
  return std::max(1, static_cast<int>(std::ceil(length / target - 1e-9)));
}

// `deck` (a single-fed design's stepped deck, one tube on the driven
// element) with its driven element `tag` split at the centre and at the
// strap, the rod below it (-Z) on the +Y side, the strap, and the feed wire
// from the element's centre to the rod's end carrying the source and the
// capacitor (a series LD card). The driven element and the rod share one
// segment length, finer than the deck's, so that the rod's segments lie
// beside the element's.
std::string GammaDeck(const std::string& deck, int tag, const Gamma& g) {
  std::istringstream in(deck);
  std::string out;
  for (std::string card; std::getline(in, card);) {
    const std::vector<std::string> f = Fields(card);
    if (f.empty()) continue;
    if (f[0] == "GW" && f[1] == std::to_string(tag)) {
      const double x = std::stod(f[3]), half = std::stod(f[7]), r1 = std::stod(f[9]);
      // A quarter of the deck's segment, no shorter than NEC-2's thin-wire
      // limit of the element.
      const double target =
          std::max(2 * half / std::stoi(f[2]) / 4, kNecMinSegmentPerRadius * r1);
      const double r2 = g.d2 / 2, z = -g.s;
      auto wire = [&](int t, double y1, double z1, double y2, double z2, double r) {
        const double length = std::hypot(y2 - y1, z2 - z1);
        out += "GW " + std::to_string(t) + " " + std::to_string(Count(length, target)) + " " +
               M(x) + " " + M(y1) + " " + M(z1) + " " + M(x) + " " + M(y2) + " " + M(z2) + " " +
               M(r) + "\n";
      };
      wire(tag, -half, 0, 0, 0, r1);
      wire(9001, 0, 0, g.l, 0, r1);
      wire(9002, g.l, 0, half, 0, r1);
      wire(9003, 0, z, g.l, z, r2);      // the rod
      wire(9004, g.l, 0, g.l, z, r2);    // the strap
      out += "GW 9005 1 " + M(x) + " 0 0 " + M(x) + " 0 " + M(z) + " " + M(r2) + "\n";  // feed
    } else if (f[0] == "EX") {
      out += "EX 0 9005 1 0 1 0\n";
      std::ostringstream c;
      c.precision(9);
      c << "LD 0 9005 1 1 0 0 " << g.farads << "\n";
      out += c.str();
    } else {
      out += card + "\n";
    }
  }
  return out;
}

// `deck` as GammaDeck takes it, with a T match in place of the gamma: the
// driven element split at the two straps, the rod below it across the
// centre with the source and the series capacitance (`farads`, the two arm
// capacitors in series) on its centre segment, and a strap at each end.
std::string TMatchDeck(const std::string& deck, int tag, const Gamma& g) {
  std::istringstream in(deck);
  std::string out;
  int source = 0;
  for (std::string card; std::getline(in, card);) {
    const std::vector<std::string> f = Fields(card);
    if (f.empty()) continue;
    if (f[0] == "GW" && f[1] == std::to_string(tag)) {
      const double x = std::stod(f[3]), half = std::stod(f[7]), r1 = std::stod(f[9]);
      const double target =
          std::max(2 * half / std::stoi(f[2]) / 4, kNecMinSegmentPerRadius * r1);
      const double r2 = g.d2 / 2, z = -g.s;
      auto wire = [&](int t, double y1, double z1, double y2, double z2, double r, int n) {
        out += "GW " + std::to_string(t) + " " + std::to_string(n) + " " + M(x) + " " + M(y1) +
               " " + M(z1) + " " + M(x) + " " + M(y2) + " " + M(z2) + " " + M(r) + "\n";
      };
      int across = Count(2 * g.l, target);
      if (across % 2 == 0) ++across;
      wire(tag, -half, 0, -g.l, 0, r1, Count(half - g.l, target));
      wire(9001, -g.l, 0, g.l, 0, r1, across);
      wire(9002, g.l, 0, half, 0, r1, Count(half - g.l, target));
      wire(9003, -g.l, z, g.l, z, r2, across);  // the rod, fed at its centre
      wire(9004, g.l, 0, g.l, z, r2, Count(g.s, target));
      wire(9005, -g.l, 0, -g.l, z, r2, Count(g.s, target));
      source = (across + 1) / 2;
    } else if (f[0] == "EX") {
      out += "EX 0 9003 " + std::to_string(source) + " 0 1 0\n";
      std::ostringstream c;
      c.precision(9);
      c << "LD 0 9003 " << source << " " << source << " 0 0 " << g.farads << "\n";
      out += c.str();
    } else {
      out += card + "\n";
    }
  }
  return out;
}

// `deck` with a quarter wave of cable of `zc` ohms and electrical length
// `metres` between a source far from the beam and the driven element's
// source segment (the EX card's).
std::string QuarterWaveDeck(const std::string& deck, double zc, double metres) {
  std::istringstream in(deck);
  std::string out;
  for (std::string card; std::getline(in, card);) {
    const std::vector<std::string> f = Fields(card);
    if (f.empty()) continue;
    if (f[0] == "GE") {
      out += "GW 7777 1 500 0 0 500 0.002 0 0.0002\n" + card + "\n";
    } else if (f[0] == "EX") {
      out += "EX 0 7777 1 0 1 0\nTL 7777 1 " + f[2] + " " + f[3] + " " + M(zc) + " " +
             M(metres) + " 0 0 0 0\n";
    } else {
      out += card + "\n";
    }
  }
  return out;
}

TEST(GammaEquations, WorkedByHand) {
  // Equal conductors divide the current equally: the folded dipole's 4.
  EXPECT_DOUBLE_EQ(GammaStepUp(0.0254, 0.0254, 0.15), 4);
  // A half-inch rod at 6 inches from a 1-inch element: u = ln 24 / ln 12 =
  // 3.178054 / 2.484907 = 1.278943, (1 + u)^2 = 5.193581; the thinner fed
  // rod steps up more.
  EXPECT_NEAR(GammaStepUp(1, 0.5, 6), 5.193581, 1e-6);
  // Two equal wires: 60 acosh(2 (s/d)^2 - 1) = 120 acosh(s/d); at 6
  // diameters 120 x 2.477889 = 297.3467 ohms.
  EXPECT_NEAR(TwoWireOhms(1, 1, 6), 297.3467, 1e-4);
  EXPECT_NEAR(TwoWireOhms(1, 0.5, 6), 339.2538, 1e-4);
  // Za = 25 ohms on 50: A = 5.193581 x 25 / 2 = 64.91976; with b = 0 the
  // stub is x = a sqrt(z0 / (a - z0)) = 118.8450 ohms, which leaves
  // x a^2 / (a^2 + x^2) = 27.3128 ohms inductive for the capacitor.
  const double mhz = 14.175;
  const std::optional<Gamma> g = SizeGamma(25, 1 * kMetresPerInch, 0.5 * kMetresPerInch,
                                           6 * kMetresPerInch, mhz, 50);
  ASSERT_TRUE(g.has_value());
  EXPECT_NEAR(TwoWireOhms(g->d1, g->d2, g->s) * std::tan(2 * kPi * g->l / Lambda(mhz)), 118.8450,
              1e-3);
  EXPECT_NEAR(1 / (2 * kPi * mhz * 1e6 * g->farads), 27.3128, 1e-3);
  const Cx line = GammaAtTheLine(25, *g, mhz);
  EXPECT_NEAR(line.real(), 50, 1e-9);
  EXPECT_NEAR(line.imag(), 0, 1e-9);
  // A feed the step-up leaves below the line, and inductive, has no rod.
  EXPECT_FALSE(SizeGamma(Cx(5, 10), 1, 0.5, 6, mhz, 50).has_value());
}

// The loop alone (no element beyond the rod's length, nothing radiates to
// speak of): its reactance in nec2c is the two-wire stub's, once the strap
// and the feed wire add their length. This is the part of the model that
// holds, and it shows the deck's wires behave as a gamma's do.
TEST(GammaAgainstNec, TheLoopAloneIsTheTwoWireStubWithItsEnds) {
  SKIP_WITHOUT_NEC2C();
  // Equal wires, so that the strap and the feed wire end the line alike.
  const double mhz = 14.175, d = 1 * kMetresPerInch, s = 6 * kMetresPerInch;
  // Segments no shorter than NEC-2's thin-wire limit, the end wires one each.
  const double segment = kNecMinSegmentPerRadius * d / 2;
  for (double l : {0.6, 1.0, 1.4}) {
    const std::string r = M(d / 2), n = std::to_string(Count(l, 1.1 * segment));
    const std::string deck =
        "CM the gamma's loop alone\nCE\n"
        "GW 1 " + n + " 0 0 0 0 " + M(l) + " 0 " + r + "\n"
        "GW 2 " + n + " 0 0 " + M(-s) + " 0 " + M(l) + " " + M(-s) + " " + r + "\n"
        "GW 3 1 0 " + M(l) + " 0 0 " + M(l) + " " + M(-s) + " " + r + "\n"
        "GW 4 1 0 0 0 0 0 " + M(-s) + " " + r + "\n"
        "GE 0\nEX 0 4 1 0 1 0\nFR 0 1 0 0 " + M(mhz) + " 0\nRP 0 1 2 1000 90 0 0 180\nEN\n";
    const NecRun run = RunNec2c(deck, ProcessPath(), 1);
    ASSERT_TRUE(run.ok()) << run.message;
    // 120 acosh(6) = 297.35 ohms, 1.1524 m long.
    const double stub = TwoWireOhms(d, d, s) * std::tan(2 * kPi * (l + s) / Lambda(mhz));
    EXPECT_NEAR(run.points[0].Zin.im, stub, kLoopShare * stub) << "l = " << l;
    EXPECT_LT(std::fabs(run.points[0].Zin.re), 0.1) << "l = " << l;
  }
}

struct Beam {
  const char* file;
  double rod_share;     // the rod's diameter, a share of the element's
  double spacing_dias;  // the centres, in element diameters
};

// The published sizing, on nec2c's own unmatched feed at the band centre,
// promises the line an SWR of 1 there; nec2c, given that very gamma, gives
// the line 4.1 and 3.6 on the 20 m beam (a half-inch rod at 6 inches, a
// 3/8-inch one at 4) and 6.0 on the 70 cm one. The step-up not halved, as
// derived for a rod on a dipole, does no better: 2.9, 2.8 and 4.4. The rods
// are shares of the driven element's diameter, their centres a number of
// its diameters away.
TEST(GammaAgainstNec, ThePublishedSizingMissesTheLineByFar) {
  SKIP_WITHOUT_NEC2C();
  constexpr double kZ0 = 50;
  // What the refusal says of the published form, and a little below the
  // least measured for the other.
  constexpr double kLeastPublishedSwr = 3.0;
  constexpr double kLeastNotHalvedSwr = 2.5;
  const Beam beams[] = {
      {"3el-20m-single.toml", 0.5, 6},
      {"3el-20m-single.toml", 0.375, 4},
      {"20el-70cm-single.toml", 0.5, 6},
  };
  for (const Beam& beam : beams) {
    const DesignRead read = ReadAnyDesign((SourceDir() / "examples" / beam.file).string());
    ASSERT_TRUE(read.ok()) << read.error;
    const YagiDesign& d = read.design;
    const int driven = d.Feed.DrivenEl;
    const std::string bare = NecDeck(d, NecModel::kStepped, NecPattern::kCuts, 9);
    const NecRun unmatched = RunNec2c(bare, ProcessPath(), 3);
    ASSERT_TRUE(unmatched.ok()) << unmatched.message;
    const double mhz = DeriveBandValues(d.FreqLow, d.FreqHigh).FreqMid;
    const Cx za(unmatched.points[1].Zin.re, unmatched.points[1].Zin.im);
    const double d1 = d.SegDia(driven, 1) * kMetresPerInch;
    for (double halves : {2.0, 1.0}) {
      SCOPED_TRACE(std::string(beam.file) + (halves == 2 ? ", published" : ", not halved"));
      const std::optional<Gamma> g =
          SizeGamma(za, d1, beam.rod_share * d1, beam.spacing_dias * d1, mhz, kZ0, halves);
      ASSERT_TRUE(g.has_value());
      ASSERT_LT(g->l, d.SegLen(driven, 1) * kMetresPerInch);
      EXPECT_NEAR(Swr(GammaAtTheLine(za, *g, mhz), kZ0), 1, 1e-6);
      const NecRun matched = RunNec2c(GammaDeck(bare, driven, *g), ProcessPath(), 3);
      ASSERT_TRUE(matched.ok()) << matched.message;
      const Cx nec(matched.points[1].Zin.re, matched.points[1].Zin.im);
      EXPECT_GT(Swr(nec, kZ0), halves == 2 ? kLeastPublishedSwr : kLeastNotHalvedSwr)
          << "nec2c " << nec << ", rod " << g->l << " m, " << g->farads * 1e12 << " pF";
    }
  }
}

// The gamma qyx-batch sizes by search in nec2c, its rod, strap and
// capacitor built again as this file's own deck of wires (GammaDeck, from
// the stepped deck of the unmatched design): nec2c gives that deck's line
// the sizing's SWR of 1.2 or less at the band centre, and the sizing's line
// impedance within 4 % of the line's ohms: the hand deck cuts its segments
// to a quarter of the bare deck's driven element's, the program's to a
// quarter of its target at the band's top, and nec2c's gamma moves by a few
// per cent with its segments (1.6 ohms on the 3/8 in rod). Two rods on the
// 20 m beam, one on the 70 cm beam.
TEST(GammaAgainstNec, TheGammaSizedInNec2cHoldsInADeckOfItsWiresBuiltByHand) {
  SKIP_WITHOUT_NEC2C();
  const struct {
    const char* file;
    float rod_inches, spacing_inches;  // 0: the sizing's defaults
  } cases[] = {
      {"3el-20m-single.toml", 0, 0},
      {"3el-20m-single.toml", 0.375f, 4},
      {"20el-70cm-single.toml", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " rod " + std::to_string(c.rod_inches));
    const DesignRead read = ReadAnyDesign((SourceDir() / "examples" / c.file).string());
    ASSERT_TRUE(read.ok()) << read.error;
    MatchAsked asked;
    asked.kind = "gamma";
    asked.size_in = SizeIn::kNec;
    asked.rod_diameter = c.rod_inches;
    asked.rod_spacing = c.spacing_inches;
    const SizedMatch sized = SizeMatch(read.design, read.details, asked);
    ASSERT_TRUE(sized.ok()) << sized.sizing.error;
    const MatchNetwork& m = *sized.sizing.details.match;
    ASSERT_TRUE(sized.sizing.line_at_centre.has_value());
    const YagiDesign& d = read.design;
    const int driven = d.Feed.DrivenEl;
    const Gamma g{d.SegDia(driven, 1) * kMetresPerInch, m.rod_diameter * kMetresPerInch,
                  m.rod_spacing * kMetresPerInch, m.rod_length * kMetresPerInch,
                  m.capacitance_pf * 1e-12};
    const std::string bare = NecDeck(d, NecModel::kStepped, NecPattern::kCuts, 9);
    const NecRun run = RunNec2c(GammaDeck(bare, driven, g), ProcessPath(), 3);
    ASSERT_TRUE(run.ok()) << run.message;
    const Cx by_hand(run.points[1].Zin.re, run.points[1].Zin.im);
    EXPECT_LE(Swr(by_hand, 50), 1.2) << by_hand;
    const Cx sized_line(sized.sizing.line_at_centre->re, sized.sizing.line_at_centre->im);
    EXPECT_LT(std::abs(by_hand - sized_line), 0.04 * 50) << by_hand << " against " << sized_line;
  }
}

// The T match and the quarter-wave transformer qyx-batch sizes in nec2c,
// built again as decks of their own (TMatchDeck, QuarterWaveDeck, from the
// stepped deck of the design as sized): nec2c gives each deck's line an SWR
// of 1.2 or less at the band centre, and the sizing's line within 4 % of
// the line's ohms (the T's segments are cut as the gamma's are, above).
TEST(GammaAgainstNec, TheTAndTheQuarterWaveSizedInNec2cHoldInDecksBuiltByHand) {
  SKIP_WITHOUT_NEC2C();
  const struct {
    const char* file;
    const char* kind;
  } cases[] = {
      {"3el-20m-single.toml", "t-match"},
      {"20el-70cm-single.toml", "t-match"},
      {"3el-20m-single.toml", "quarter-wave"},
      {"20el-70cm-single.toml", "quarter-wave"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.kind);
    const DesignRead read = ReadAnyDesign((SourceDir() / "examples" / c.file).string());
    ASSERT_TRUE(read.ok()) << read.error;
    MatchAsked asked;
    asked.kind = c.kind;
    asked.size_in = SizeIn::kNec;
    const SizedMatch sized = SizeMatch(read.design, read.details, asked);
    ASSERT_TRUE(sized.ok()) << sized.sizing.error;
    const MatchNetwork& m = *sized.sizing.details.match;
    const YagiDesign& d = sized.sizing.design;  // the quarter-wave's cut to resonance
    const int driven = d.Feed.DrivenEl;
    const std::string bare = NecDeck(d, NecModel::kStepped, NecPattern::kCuts, 9);
    std::string deck;
    Cx sized_line;
    if (m.kind == MatchKind::kTMatch) {
      const Gamma g{d.SegDia(driven, 1) * kMetresPerInch, m.rod_diameter * kMetresPerInch,
                    m.rod_spacing * kMetresPerInch, m.rod_length * kMetresPerInch,
                    m.capacitance_pf * 1e-12 / 2};
      deck = TMatchDeck(bare, driven, g);
      ASSERT_TRUE(sized.sizing.line_at_centre.has_value());
      sized_line = Cx(sized.sizing.line_at_centre->re, sized.sizing.line_at_centre->im);
    } else {
      deck = QuarterWaveDeck(bare, m.cable_z0, m.length * kMetresPerInch / m.velocity);
      // nec2c's resonant feed through the cable, by circuit theory.
      const double zc = m.cable_z0, r = sized.sizing.feed_after.re;
      sized_line = Cx(zc * zc / r, 0);
    }
    const NecRun run = RunNec2c(deck, ProcessPath(), 3);
    ASSERT_TRUE(run.ok()) << run.message;
    const Cx by_hand(run.points[1].Zin.re, run.points[1].Zin.im);
    EXPECT_LE(Swr(by_hand, 50), 1.2) << by_hand;
    EXPECT_LT(std::abs(by_hand - sized_line), 0.04 * 50) << by_hand << " against " << sized_line;
  }
}

}  // namespace
}  // namespace qyx::testing
