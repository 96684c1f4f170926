// The NEC-2 deck reader: decks that qyx-batch --nec writes read back as the
// design they came from, small decks built to show one fault each refused
// with the card or wire named, and the cards that move, copy and scale
// wires giving the same design as the plain wires they stand for.
#include "formats/nec_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/design_analysis.h"
#include "design/design_reader.h"
#include "elements/taper_equiv.h"
#include "model/band_values.h"
#include "nec/nec_deck.h"

namespace qyx {
namespace {

// The deck prints metres to 7 decimals: half of 1e-7 m at each end of a
// length, in inches, beside a float's own rounding.
constexpr double kDeckInches = 1e-7 / 0.0254;
// About one unit in the last place of a float (2^-23 is 1.19e-7), taken as a share of the value.
constexpr double kFloatShare = 1.2e-7;
// The same design to the deck's precision gives the same figures to within
// what that rounding moves them.
constexpr float kSameFigureDb = 0.002f;

// The check is an EXPECT because ASSERT cannot be used in a function that returns a value; after a
// failed read the caller still gets whatever design the read held.
YagiDesign Example(const std::string& name) {
  const DesignRead r = ReadAnyDesign(std::string(QYX_SOURCE_DIR) + "/examples/" + name);
  EXPECT_TRUE(r.ok()) << r.error;
  return r.design;
}

// The allowance has a fixed part for the deck's decimals and a part that grows with the value. For
// 200 inches it is 0.0000039 + 0.000024, about 0.000028 inch.
void ExpectNear(double got, double want, const std::string& what) {
  EXPECT_NEAR(got, want, kDeckInches + kFloatShare * std::fabs(want)) << what;
}

std::string LabelOf(const YagiDesign& d) {
  std::string s(d.Label.begin(), d.Label.end());
  return s.erase(s.find_last_not_of(' ') + 1);
}

FormatRead Read(const std::string& deck, FormatOptions options = {}) {
  return ReadNecDeck(deck, options);
}

// Each design is written as a deck, read back, compared dimension by dimension, and then analysed
// beside the original. The last step shows that the differences left by rounding do not matter to
// the computed figures.
TEST(NecReader, SteppedDecksOfQyxReadBackAsTheirDesign) {
  for (const char* name : {"3el-20m.yag", "5el-20m.yag", "6el-10m.yag", "12el-2m.yag",
                           "35el-2m.yag", "3el-20m-single.toml", "20el-70cm-single.toml"}) {
    SCOPED_TRACE(name);
    const YagiDesign d = Example(name);
    const std::string deck = NecDeck(d, NecModel::kStepped);
    ASSERT_TRUE(LooksNecDeck(deck));
    const FormatRead r = Read(deck);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.warnings.empty());
    const YagiDesign& back = r.design;
    EXPECT_EQ(LabelOf(back), LabelOf(d));
    ASSERT_EQ(back.Numel, d.Numel);
    EXPECT_EQ(back.Feed.kind, d.Feed.kind);
    // For a phased design the reader puts the source on element 3, so that number is expected
    // whatever the original's DrivenEl holds.
    EXPECT_EQ(back.Feed.DrivenEl, d.Feed.kind == FeedKind::kSingle ? d.Feed.DrivenEl : 3);
    // The line impedance is compared for phased designs only, since a single-fed deck has no line
    // to carry it.
    if (d.Feed.kind == FeedKind::kPhased) {
      EXPECT_EQ(back.TransZo, d.TransZo);
    }
    // The low edge is the start frequency on the FR card and comes back exactly. The high edge is
    // start plus step times (count - 1), so rounding of the step shows in it; at 14.35 MHz the
    // allowance is about 0.000007 MHz.
    EXPECT_EQ(back.FreqLow, d.FreqLow);
    EXPECT_NEAR(back.FreqHigh, d.FreqHigh, 4 * kFloatShare * d.FreqHigh);
    for (int i = 1; i <= d.Numel; ++i) {
      // An ASSERT, because the inner loop indexes both designs up to this count.
      ASSERT_EQ(back.MaxSeg(i), d.MaxSeg(i)) << "element " << i;
      for (int j = 1; j <= d.MaxSeg(i); ++j) {
        ExpectNear(back.SegDia(i, j), d.SegDia(i, j), "SegDia " + std::to_string(i));
        ExpectNear(back.SegLen(i, j), d.SegLen(i, j), "SegLen " + std::to_string(i));
      }
      if (i < d.Numel) ExpectNear(back.ElSpace(i), d.ElSpace(i), "ElSpace " + std::to_string(i));
    }
    // The same figures at every sweep point.
    const DesignAnalysis a = AnalyseDesign(d, "a", {});
    const DesignAnalysis b = AnalyseDesign(back, "b", {});
    ASSERT_TRUE(a.ok() && b.ok());
    for (int k = 0; k < kSweepPoints; ++k) {
      EXPECT_NEAR(b.points[k].GainDb, a.points[k].GainDb, kSameFigureDb) << "point " << k + 1;
      // Front-to-back gets 50 times the gain's allowance, 0.1 dB. It is a ratio to a small
      // rearward field, so a tiny change in that field moves it far more than it moves the gain.
      EXPECT_NEAR(b.points[k].FbDb, a.points[k].FbDb, 50 * kSameFigureDb) << "point " << k + 1;
    }
  }
}

// In this model each tapered element is written as one uniform wire. The expected sizes are
// therefore worked out here with TaperEquiv at the middle of the band, not taken from the design's
// own sections.
TEST(NecReader, EquivalentDecksReadBackAsTheUniformElements) {
  for (const char* name : {"5el-20m.yag", "3el-20m-single.toml"}) {
    SCOPED_TRACE(name);
    const YagiDesign d = Example(name);
    const FormatRead r = Read(NecDeck(d, NecModel::kEquivalent));
    ASSERT_TRUE(r.ok()) << r.error;
    ElectricalModel centre{};
    const BandValues band = DeriveBandValues(d.FreqLow, d.FreqHigh);
    // The taper routine is given the arrays of a copy, so d stays as the reference for the count
    // and the spacings.
    YagiDesign copy = d;
    TaperEquiv(copy.Numel, copy.SegLen, copy.SegDia, band.FreqMid, centre.EqLen, centre.StdDia,
               copy.MaxSeg, copy.ElSpace, centre.ElPos);
    ASSERT_EQ(r.design.Numel, d.Numel);
    for (int i = 1; i <= d.Numel; ++i) {
      ASSERT_EQ(r.design.MaxSeg(i), 1);
      // One diameter serves all the elements of the equivalent model, hence no index on StdDia.
      ExpectNear(r.design.SegDia(i, 1), centre.StdDia, "StdDia");
      // EqLen is the full length of an element, while SegLen covers one side of the boom.
      ExpectNear(r.design.SegLen(i, 1), centre.EqLen(i) / 2.0, "EqLen / 2");
      if (i < d.Numel) ExpectNear(r.design.ElSpace(i), d.ElSpace(i), "ElSpace");
    }
  }
}

// Three elements along Y on a boom along X, fed at the middle one: the
// deck the cases below change one card of.
constexpr const char* kBase =
    "CM --- banner ---\n"
    "CM three elements\n"
    "CE\n"
    "GW 1 11 0 -0.55 0 0 0.55 0 0.005\n"
    "GW 2 11 0.3 -0.5 0 0.3 0.5 0 0.005\n"
    "GW 3 11 0.6 -0.45 0 0.6 0.45 0 0.005\n"
    "GE 0\n"
    "EX 0 2 6 0 1 0\n"
    "FR 0 3 0 0 140 5\n"
    "EN\n";

// Swaps the first match only. A string that is not in the deck fails the expectation and then
// makes replace throw, so a mistyped card cannot leave a case testing the base deck.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(NecReader, ReadsTheBaseDeckAsBuilt) {
  const FormatRead r = Read(kBase);
  ASSERT_TRUE(r.ok()) << r.error;
  const YagiDesign& d = r.design;
  // The label comes from the second CM card; the banner line above it is passed over.
  EXPECT_EQ(LabelOf(d), "three elements");
  EXPECT_EQ(d.Numel, 3);
  EXPECT_EQ(d.Feed.kind, FeedKind::kSingle);
  // The EX card names tag 2, segment 6, which is the middle one of 11 and so lies on the boom.
  EXPECT_EQ(d.Feed.DrivenEl, 2);
  EXPECT_EQ(d.FreqLow, 140.0f);
  // Three frequencies from 140 in steps of 5 MHz: 140 + 2 * 5 = 150.
  EXPECT_EQ(d.FreqHigh, 150.0f);
  // 0.55 m = 21.653543 in, 1 cm = 0.39370079 in, 0.3 m = 11.811024 in.
  EXPECT_FLOAT_EQ(d.SegLen(1, 1), 21.653543f);
  EXPECT_FLOAT_EQ(d.SegLen(3, 1), 17.716535f);
  EXPECT_FLOAT_EQ(d.SegDia(2, 1), 0.39370079f);
  EXPECT_FLOAT_EQ(d.ElSpace(1), 11.811024f);
  EXPECT_FLOAT_EQ(d.ElSpace(2), 11.811024f);
}

TEST(NecReader, RefusesWhatQyxCannotModelNamingTheCardOrWire) {
  const std::string w3 = "GW 3 11 0.6 -0.45 0 0.6 0.45 0 0.005\n";
  const std::string ex = "EX 0 2 6 0 1 0\n";
  struct Case {
    std::string deck;
    std::string error;
  } cases[] = {
      {Replace(kBase, w3, "GW 3 11 0.6 -0.45 0 0.62 0.45 0 0.005\n"),
       "line 6: wire 3 (tag 3) is not parallel to the elements"},
      // The plane of the two elements farthest apart.
      {Replace(kBase, w3, "GW 3 11 0.6 -0.45 0.1 0.6 0.45 0.1 0.005\n"),
       "line 5: wire 2 (tag 2) is not in the plane of the other elements"},
      {Replace(kBase, w3, "GW 3 11 0.6 -0.40 0 0.6 0.50 0 0.005\n"),
       "line 6: wire 3 (tag 3) is not centred on the boom: its element's middle lies 0.05 m "
       "along the elements from the first one's"},
      {Replace(kBase, w3,
               "GW 3 5 0.6 -0.45 0 0.6 -0.1 0 0.005\nGW 4 5 0.6 0.1 0 0.6 0.45 0 0.005\n"),
       "line 7: wire 4 (tag 4) leaves a gap of 0.2 m to wire 3 (tag 3) in its element"},
      {Replace(kBase, w3, "GW 3 5 0.6 -0.45 0 0.6 0 0 0.005\nGW 4 5 0.6 0 0 0.6 0.45 0 0.004\n"),
       "line 6: wire 3 (tag 3) has no twin of its length and radius on the other side of the "
       "boom: its element is not symmetric"},
      {Replace(kBase, ex, ex + "EX 0 3 6 0 1 0\n"),
       "line 9: EX card: two sources (lines 8 and 9); QYX drives one element, or two joined by "
       "a line"},
      {Replace(kBase, ex, "EX 0 2 2 0 1 0\n"),
       "line 8: EX card: the source is 0.364 m from the centre of its element (wire 2 (tag 2)); "
       "QYX feeds an element at its centre"},
      {Replace(kBase, ex, "EX 1 2 6 0 1 0\n"),
       "line 8: EX card of type 1: QYX is driven by a voltage source (type 0 or 5)"},
      {Replace(kBase, ex, "EX 0 2 12 0 1 0\n"), "line 8: EX card: there is no segment 12 on tag 2"},
      {Replace(kBase, ex, ""), "no EX card: the deck has no source"},
      // A ground under a beam lying on it (z = 0), and grounds QYX does
      // not model.
      {Replace(kBase, "GE 0\n", "GE 1\n"),
       "line 7: the beam must stand above the ground (z above 0)"},
      {Replace(kBase, ex, ex + "GN 2 0 0 0 13 0.005\n"),
       "line 9: the beam must stand above the ground (z above 0)"},
      {Replace(kBase, ex, ex + "GN 2 4 0 0 13 0.005 10 0.001\n"),
       "line 9: GN card: a radial-wire ground screen; QYX models a plain ground (--ignore-ground "
       "reads the deck as free space)"},
      {Replace(kBase, ex, ex + "GN 2 0 0 0 0.5 0.005\n"),
       "line 9: GN card: the ground's relative permittivity must be from 1 to 100"},
      {Replace(kBase, ex, ex + "GD 0 0 0 0 13 0.005 10 0\n"),
       "line 9: GD card: a second ground medium (a cliff); QYX models one ground (--ignore-ground "
       "reads the deck as free space)"},
      {Replace(kBase, ex, ex + "LD 0 2 1 11 10 0 0\n"),
       "line 9: LD card: a load (type 0); QYX models elements without loads"},
      {Replace(kBase, ex, ex + "NT 1 6 2 6 0 0 0 0 0 0\n"),
       "line 9: NT card: a network; QYX models a phasing line only"},
      {Replace(kBase, w3, "GH 3 20 0.1 0.5 0.1 0.1 0.1 0.1 0.001\n"),
       "line 6: GH card: a helix; QYX models straight parallel elements only"},
      {Replace(kBase, "FR 0 3 0 0 140 5\n", ""),
       "no FR card: the deck gives no frequency (a band given with the design takes its place)"},
      {Replace(kBase, w3, "GW 3 11 0.6 -0.45 0 0.6 0.45 x1 0.005\n"),
       "line 6: GW card: \"x1\" (column 30) is not a number"},
      {Replace(kBase, "EN\n", "QQ 1\n"), "line 10: QQ card: not a NEC-2 card QYX reads"},
      {Replace(kBase, "GE 0\n", "GE 0\nGW 4 3 1 -1 0 1 1 0 0.01\n"),
       "line 8: GW card: after the end of the geometry (GE)"},
      {Replace(kBase, w3, "GW 3 11 0.6 -0.45 0 0.6 0.45 0 0\n"),
       "line 6: GW card: wire 3 has radius 0 and no GC card gives it one"},
      {Replace(kBase, w3, "GW 3 11 0.6 -0.45 0 0.6 0.45 0 0\nGC 0 0 1 0.004 0.005\n"),
       "line 7: GC card: a radius graded along the wire; QYX models tubes of one radius each"},
      // The limits named: whole numbers past 1e9, frequencies past a float's
      // largest (the first, or the last of the sweep) or below its least.
      {Replace(kBase, w3, "GW 3000000000 11 0.6 -0.45 0 0.6 0.45 0 0.005\n"),
       "line 6: GW card: its number 1 must be a whole number from -1000000000 to 1000000000"},
      {Replace(kBase, w3, "GW 3.5 11 0.6 -0.45 0 0.6 0.45 0 0.005\n"),
       "line 6: GW card: its number 1 must be a whole number"},
      {Replace(kBase, "FR 0 3 0 0 140 5\n", "FR 0 1 0 0 2e19 0\n"),
       "line 9: FR card: the frequencies must be at most 1.8446743e19 MHz, the most whose "
       "band centre single precision holds"},
      {Replace(kBase, "FR 0 3 0 0 140 5\n", "FR 0 1 0 0 1e39 0\n"),
       "line 9: FR card: the frequencies must be at most 1.8446743e19 MHz, the most whose "
       "band centre single precision holds"},
      {Replace(kBase, "FR 0 3 0 0 140 5\n", "FR 1 3 0 0 140 1e20\n"),
       "line 9: FR card: the frequencies must be at most 1.8446743e19 MHz, the most whose "
       "band centre single precision holds"},
      {Replace(kBase, "FR 0 3 0 0 140 5\n", "FR 1 300 0 0 140 1e10\n"),
       "line 9: FR card: the frequencies must be at most 1.8446743e19 MHz, the most whose "
       "band centre single precision holds"},
      {Replace(kBase, "FR 0 3 0 0 140 5\n", "FR 0 3 0 0 1e-50 1e-50\n"),
       "line 9: FR card: the frequencies must be at least 1.4e-45 MHz, the least a frequency is "
       "stored as"},
  };
  for (const Case& c : cases) {
    const FormatRead r = Read(c.deck);
    EXPECT_EQ(r.error, c.error) << c.deck;
  }
}

// A level beam over the ground a deck gives: its height the elements'
// height, the ground's kind and constants as the cards give them (GE 1
// alone is NEC-2's perfect ground); a beam that does not lie level is
// refused.
TEST(NecReader, ReadsTheGroundUnderALevelBeam) {
  const std::string raised =
      Replace(Replace(Replace(kBase, "0 -0.55 0 0 0.55 0 ", "0 -0.55 10 0 0.55 10 "),
                      "0.3 -0.5 0 0.3 0.5 0 ", "0.3 -0.5 10 0.3 0.5 10 "),
              "0.6 -0.45 0 0.6 0.45 0 ", "0.6 -0.45 10 0.6 0.45 10 ");
  const std::string ex = "EX 0 2 6 0 1 0\n";
  struct Case {
    std::string deck;
    GroundKind kind;
    float permittivity, conductivity;
  };
  const Case cases[] = {
      {raised, GroundKind::kFree, 0, 0},
      {Replace(raised, "GE 0\n", "GE 1\n"), GroundKind::kPerfect, 0, 0},
      {Replace(raised, ex, ex + "GN 1\n"), GroundKind::kPerfect, 0, 0},
      {Replace(raised, ex, ex + "GN 2 0 0 0 13 0.005\n"), GroundKind::kReal, 13, 0.005f},
      {Replace(raised, ex, ex + "GN 2 0 0 0 13 0.005\nGN -1\n"), GroundKind::kFree, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    const FormatRead read = ReadNecDeck(c.deck, {});
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.ground.kind, c.kind);
    EXPECT_FLOAT_EQ(read.ground.permittivity, c.permittivity);
    EXPECT_FLOAT_EQ(read.ground.conductivity, c.conductivity);
    if (c.kind != GroundKind::kFree) {
      EXPECT_FLOAT_EQ(read.ground.height, static_cast<float>(10 / 0.0254));
    }
  }
  // The boom rising to the front: the elements still in one plane.
  const std::string tilted =
      Replace(Replace(Replace(raised, "0.6 -0.45 10 0.6 0.45 10 ", "0.6 -0.45 10.2 0.6 0.45 10.2 "),
                      "0.3 -0.5 10 0.3 0.5 10 ", "0.3 -0.5 10.1 0.3 0.5 10.1 "),
              ex, ex + "GN 1\n");
  const FormatRead read = ReadNecDeck(tilted, {});
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error,
            "line 9: a beam over a ground must lie level, its elements and boom at one "
            "height; QYX models horizontal beams over ground");
}

// Wire conductivity (LD type 5) draws a warning without any option, unlike the resistive load of
// type 0, which is refused. A ground gets through with a warning only when ignore_ground is set.
TEST(NecReader, WarnsOfWhatItModelsDifferently) {
  const std::string ex = "EX 0 2 6 0 1 0\n";
  const FormatRead loss = Read(Replace(kBase, ex, ex + "LD 5 0 0 0 3.7e7\n"));
  ASSERT_TRUE(loss.ok()) << loss.error;
  EXPECT_EQ(loss.warnings, std::vector<std::string>{
                               "line 9: LD card: the wire conductivity is left out; QYX models "
                               "lossless metal"});
  FormatOptions ignore;
  ignore.ignore_ground = true;
  const FormatRead ground = Read(Replace(kBase, ex, ex + "GN 1\n"), ignore);
  ASSERT_TRUE(ground.ok()) << ground.error;
  EXPECT_EQ(ground.warnings, std::vector<std::string>{
                                 "line 9: GN card: the ground is ignored; the design is in free "
                                 "space"});
  // A GN of -1 is no ground at all.
  const FormatRead none = Read(Replace(kBase, ex, ex + "GN -1\n"));
  EXPECT_TRUE(none.ok() && none.warnings.empty()) << none.error;
}

TEST(NecReader, TheBandFromTheFrCardOrAsked) {
  struct Case {
    std::string fr;
    float low, high;
  } cases[] = {
      {"FR 0 11 0 0 14.0 0.035\n", 14.0f, 14.35f},
      {"FR 1 3 0 0 100 1.1\n", 100.0f, 121.0f},    // multiplicative: 100, 110, 121
      {"FR 0 1 0 0 145\n", 143.55f, 146.45f},      // one frequency: 1 % either side
      {"FR,0,21,0,0,140.,0.5\n", 140.0f, 150.0f},  // comma-separated
  };
  for (const Case& c : cases) {
    const FormatRead r = Read(Replace(kBase, "FR 0 3 0 0 140 5\n", c.fr));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_FLOAT_EQ(r.design.FreqLow, c.low) << c.fr;
    EXPECT_FLOAT_EQ(r.design.FreqHigh, c.high) << c.fr;
  }
  FormatOptions asked;
  asked.band = Band{144.0f, 146.0f};
  const FormatRead r = Read(Replace(kBase, "FR 0 3 0 0 140 5\n", ""), asked);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.design.FreqLow, 144.0f);
  EXPECT_EQ(r.design.FreqHigh, 146.0f);
}

// The base deck's wires built otherwise: in millimetres scaled by GS, the
// elements along X on a boom along -Z in reverse tag order, the shorter two
// copied by GM from one wire; or half of each element reflected by GX.
TEST(NecReader, MovedCopiedScaledAndReflectedWiresGiveTheSameDesign) {
  // The base deck's own reading is the yardstick, so this test relies on ReadsTheBaseDeckAsBuilt
  // for the absolute values.
  const FormatRead base = Read(kBase);
  ASSERT_TRUE(base.ok());
  // GS multiplies coordinates and radius alike, so 550 becomes 0.55 m and the radius 5 becomes
  // 0.005 m. The tags and card order do not follow the boom: numbering has to come from position,
  // with the longest wire, listed second, as element 1.
  const std::string moved =
      "CM three elements\n"
      "GW 7 11 -450 0 -600 450 0 -600 5\n"
      "GW 5 11 -550 0 0 550 0 0 5\n"
      "GW 6 11 -500 0 -300 500 0 -300 5\n"
      "GS 0 0 0.001\n"
      "GE 0\n"
      "EX 0 6 6 0 1 0\n"
      "FR 0 3 0 0 140 5\n";
  // GX 10 010 mirrors the half wires in Y and adds 10 to their tags, giving 11, 12 and 13. The
  // source sits on tag 12, segment 1, the inner segment of the mirrored half. Its middle is 0.05 m
  // off the boom, half of a 0.1 m segment, and this still has to count as feeding the centre.
  const std::string reflected =
      "CM three elements\n"
      "GW 1 5 0 0 0 0 0.55 0 0.005\n"
      "GW 2 5 0.3 0 0 0.3 0.5 0 0.005\n"
      "GW 3 5 0.6 0 0 0.6 0.45 0 0.005\n"
      "GX 10 010\n"
      "GE 0\n"
      "EX 0 12 1 0 1 0\n"
      "FR 0 3 0 0 140 5\n";
  // The GM card goes in before GE, since geometry cards end there. Its tag field 0 takes in all
  // the wires and its repeat count 0 moves them instead of adding copies. Afterwards neither the
  // elements nor the boom lie along their old axes, and the boom no longer starts at the origin.
  const std::string turned =  // the base deck turned a quarter about Z and moved
      std::string(kBase).replace(std::string(kBase).find("GE 0"), 4, "GM 0 0 0 0 90 1 2 3 0\nGE 0");
  for (const std::string& deck : {moved, reflected, turned}) {
    const FormatRead r = Read(deck);
    ASSERT_TRUE(r.ok()) << r.error << "\n" << deck;
    EXPECT_EQ(r.design.Numel, 3);
    EXPECT_EQ(r.design.Feed.DrivenEl, 2);
    // Section 1 holding the full half length also shows that the two mirrored halves were joined
    // into one element of a single tube size.
    for (int i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(r.design.SegLen(i, 1), base.design.SegLen(i, 1)) << deck;
      EXPECT_FLOAT_EQ(r.design.SegDia(i, 1), base.design.SegDia(i, 1)) << deck;
      if (i < 3) {
        // A spacing is the difference of two positions, and the shift by 1, 2 and 3 m costs some
        // of its last digits. The fixed 0.00001 inch is a little wider than the float comparison
        // used for the lengths.
        EXPECT_NEAR(r.design.ElSpace(i), base.design.ElSpace(i), 1e-5) << deck;
      }
    }
  }
}

// A phased deck: the source on element 3 and the crossed line to element 2,
// whatever the tags and the side of the boom the reflector is on.
TEST(NecReader, PhasedDeckAndItsRefusals) {
  const std::string phased =
      "CM phased\n"
      "GW 9 11 0.7 -0.44 0 0.7 0.44 0 0.005\n"
      "GW 8 11 0.5 -0.48 0 0.5 0.48 0 0.005\n"
      "GW 7 11 0.4 -0.5 0 0.4 0.5 0 0.005\n"
      "GW 1 11 0 -0.53 0 0 0.53 0 0.005\n"
      "GE 0\n"
      "EX 0 8 6 0 1 0\n"
      "TL 8 6 7 6 -200 0 0 0 0 0\n"
      "FR 0 3 0 0 140 5\n";
  const FormatRead r = Read(phased);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.design.Feed.kind, FeedKind::kPhased);
  EXPECT_EQ(r.design.TransZo, 200.0f);
  EXPECT_EQ(r.design.Numel, 4);
  EXPECT_FLOAT_EQ(r.design.SegLen(1, 1), 0.53f / 0.0254f);  // the reflector at x = 0
  EXPECT_FLOAT_EQ(r.design.SegLen(2, 1), 0.5f / 0.0254f);   // the line's element
  EXPECT_FLOAT_EQ(r.design.SegLen(3, 1), 0.48f / 0.0254f);  // the source's
  const std::string tl = "TL 8 6 7 6 -200 0 0 0 0 0\n";
  struct Case {
    std::string deck;
    std::string error;
  } cases[] = {
      {Replace(phased, tl, "TL 8 6 7 6 200 0 0 0 0 0\n"),
       "line 8: TL card: an uncrossed line; QYX's phasing line is crossed, which NEC writes as a "
       "negative impedance"},
      {Replace(phased, tl, "TL 9 6 7 6 -200 0 0 0 0 0\n"),
       "line 8: TL card: the line does not start at the source's segment; QYX's phasing line "
       "joins the source to the element behind it"},
      {Replace(phased, tl, "TL 8 6 1 6 -200 0 0 0 0 0\n"),
       "line 8: TL card: the line joins two elements that are not neighbours; QYX's phasing line "
       "joins the driven pair"},
      {Replace(Replace(phased, "EX 0 8 6", "EX 0 9 6"), tl, "TL 9 6 8 6 -200 0 0 0 0 0\n"),
       "line 8: TL card: the line's element has 2 elements behind it; QYX's phased pair are "
       "elements 2 and 3 from the rear, behind one reflector"},
      {Replace(phased, tl, "TL 8 6 9 6 -200 0 0 0 0 0\n"),
       "line 8: TL card: the line's element has 0 elements behind it; QYX's phased pair are "
       "elements 2 and 3 from the rear, behind one reflector"},
      {Replace(phased, tl, "TL 8 6 7 6 -200 0.5 0 0 0 0\n"),
       "line 8: TL card: a line longer than the straight distance between its ends (0.1 m); "
       "QYX's phasing line runs straight, velocity factor 1"},
      {Replace(phased, tl, "TL 8 6 7 6 -200 0.05 0 0 0 0\n"),
       "line 8: TL card: a line shorter than the straight distance between its ends (0.1 m); "
       "QYX's phasing line runs straight, velocity factor 1"},
      {Replace(phased, tl, "TL 8 6 7 6 -200 0 0.01 0 0 0\n"),
       "line 8: TL card: shunt admittances at the line's ends; QYX's line has none"},
      {Replace(phased, tl, tl + "TL 8 6 7 6 -200 0 0 0 0 0\n"),
       "line 9: TL card: two lines; QYX has one phasing line"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.deck).error, c.error) << c.deck;
  // The line's length may be given as the spacing itself.
  EXPECT_TRUE(Read(Replace(phased, tl, "TL 8 6 7 6 -200 0.1 0 0 0 0\n")).ok());
}

// Tags of up to 1e9, raised by GM's copies and GX's doubling increments,
// and segments of up to 1e9 a wire, add up past an int: they are counted in
// full (the sanitizer build stops at any overflow).
TEST(NecReader, TagsAndSegmentsPastAnIntAreCountedInFull) {
  const NecGeometry copied = ReadNecGeometry(
      "GW 1000000000 21 0 -0.5 0 0 0.5 0 0.005\nGM 1000000000 2 0 0 0 3 0 0 0\nGE 0\n");
  ASSERT_TRUE(copied.error.empty()) << copied.error;
  ASSERT_EQ(copied.wires.size(), 3u);
  EXPECT_EQ(copied.wires[1].tag, 2000000000LL);
  EXPECT_EQ(copied.wires[2].tag, 3000000000LL);
  const NecGeometry moved = ReadNecGeometry(
      "GW 1000000000 21 0 -0.5 0 0 0.5 0 0.005\nGM 1000000000 0\nGM 1000000000 0\n"
      "GM 1000000000 0\nGE 0\n");
  ASSERT_TRUE(moved.error.empty()) << moved.error;
  EXPECT_EQ(moved.wires[0].tag, 4000000000LL);
  // Reflected in z, y and x: the increment 1e9, 2e9 and 4e9.
  const NecGeometry reflected =
      ReadNecGeometry("GW 1000000000 21 0 0.1 0 0 0.5 0 0.005\nGX 1000000000 111\nGE 0\n");
  ASSERT_TRUE(reflected.error.empty()) << reflected.error;
  ASSERT_EQ(reflected.wires.size(), 8u);
  EXPECT_EQ(reflected.wires[7].tag, 8000000000LL);
  // Three wires of 1e9 segments: no segment 0 in their 3e9.
  const std::string long_wires =
      "GW 1 1000000000 0 -0.5 0 0 0.5 0 0.005\nGW 2 1000000000 0.3 -0.5 0 0.3 0.5 0 0.005\n"
      "GW 3 1000000000 0.6 -0.5 0 0.6 0.5 0 0.005\nGE 0\nFR 0 1 0 0 140 0\n";
  EXPECT_EQ(Read(long_wires + "EX 0 0 0 0 1 0\n").error,
            "line 6: EX card: there is no segment 0 in the structure");
  const FormatRead last = Read(long_wires + "EX 0 3 500000000 0 1 0\n");
  EXPECT_TRUE(last.ok()) << last.error;
}

TEST(NecReader, TellsDecksFromOtherFilesByContent) {
  EXPECT_TRUE(LooksNecDeck("CM x\nGW 1 1 0 0 0 0 1 0 1\n"));
  EXPECT_TRUE(LooksNecDeck("\n  GW 1 1 0 0 0 0 1 0 1\n"));
  EXPECT_TRUE(LooksNecDeck("CE\n"));
  EXPECT_FALSE(LooksNecDeck("CMOS beam\n Numel =  3\n"));
  EXPECT_FALSE(LooksNecDeck("label = \"CM\"\n"));
  EXPECT_FALSE(LooksNecDeck(""));
  // As editors save them: lowercase, a byte-order mark, CR line ends,
  // UTF-16.
  EXPECT_TRUE(LooksNecDeck("cm x\ngw 1 1 0 0 0 0 1 0 1\n"));
  EXPECT_TRUE(LooksNecDeck("\xef\xbb\xbfGW 1 1 0 0 0 0 1 0 1\r\n"));
  EXPECT_TRUE(LooksNecDeck("\rCM x\rGW 1 1 0 0 0 0 1 0 1\r"));
  EXPECT_TRUE(
      LooksNecDeck(std::string("\xff\xfe"
                               "C\0M\0\n\0",
                               8)));
  EXPECT_FALSE(LooksNecDeck("cmos beam\n"));
}

}  // namespace
}  // namespace qyx
