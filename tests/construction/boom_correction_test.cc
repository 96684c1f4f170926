// The boom correction, worked by hand from C = BD (12.5975 b - 114.5 b^2),
// b = BD / lambda, and the cut sheet that carries it: once for elements
// insulated from the boom, twice for elements bonded to it, none off a
// metal boom, no figure for a boom past the fit's peak, and every element
// corrected whatever its diameter, with a note where it lies beyond the
// measurements.
#include "construction/boom_correction.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "construction/builder_lengths.h"
#include "construction/cut_sheet.h"

namespace qyx {
namespace {

TEST(BoomCorrection, TheFitWorkedByHand) {
  const struct {
    double boom_mm, wavelength_mm, correction_mm;
  } cases[] = {
      // 20 mm boom on 2 m (lambda 2067.58 mm): b = 0.0096731,
      // C = 20 (0.121857 - 0.010714) = 2.2229 mm.
      {20, 2067.58, 2.2229},
      // 25 mm boom on 70 cm (lambda 689.65 mm at 434.7 MHz): b = 0.036250,
      // C = 25 (0.456660 - 0.150461) = 7.6550 mm.
      {25, 689.65, 7.6550},
      // 1 inch boom on 6 m (lambda 5958.7 mm): b = 0.0042627,
      // C = 25.4 (0.053699 - 0.0020806) = 1.3111 mm.
      {25.4, 5958.7, 1.3111},
  };
  for (const auto& c : cases) {
    const std::optional<double> inches = BoomCorrectionOnce(c.boom_mm / 25.4, c.wavelength_mm / 25.4);
    ASSERT_TRUE(inches.has_value()) << c.boom_mm;
    EXPECT_NEAR(*inches * 25.4, c.correction_mm, 5e-4) << c.boom_mm << " mm boom";
  }
}

TEST(BoomCorrection, NotExtrapolatedPastTheFit) {
  // 40 mm on 70 cm is 0.058 wavelength: past the fit's peak at 0.055.
  EXPECT_FALSE(BoomCorrectionOnce(40 / 25.4, 689.65 / 25.4).has_value());
  EXPECT_TRUE(BoomCorrectionOnce(37 / 25.4, 689.65 / 25.4).has_value());  // 0.0537
}

TEST(BoomCorrection, TheMeasuredElementsScaleWithTheWavelength) {
  const struct {
    double mhz, element_mm;
    bool covered;
  } cases[] = {
      // Anywhere on 2 m (144 to 148 MHz), 4 to 10 mm.
      {145, 4, true}, {145, 10, true}, {144, 4, true}, {148, 10, true},
      // 3.97 to 10.21 mm at 145 MHz, 3.89 to 10.0 at 148, 4.0 to 10.28 at 144.
      {145, 3.9, false}, {145, 10.3, false}, {148, 3.85, false}, {144, 10.3, false},
      // At 432 MHz, 4 mm times 144 / 432 to 10 mm times 148 / 432: 1.333 to 3.426 mm.
      {432, 6, false}, {432, 3, true}, {432, 1.3, false}, {432, 1.34, true},
      {432, 3.42, true}, {432, 3.43, false},
      // At 50.1 MHz, 11.50 to 29.54 mm: GM3SEK's 5/8 in elements lie inside.
      {50.1, 15.875, true}, {50.1, 11.4, false}, {50.1, 29.6, false},
  };
  for (const auto& c : cases) {
    const double wavelength = double{kInchesPerWavelength} / c.mhz;
    EXPECT_EQ(MeasurementsCover(c.element_mm / 25.4, wavelength), c.covered)
        << c.element_mm << " mm at " << c.mhz << " MHz";
  }
  const MeasuredElements at_432 = MeasuredElementsAt(double{kInchesPerWavelength} / 432);
  EXPECT_NEAR(at_432.thinnest * 25.4, 4 * 144 / 432.0, 1e-9);
  EXPECT_NEAR(at_432.thickest * 25.4, 10 * 148 / 432.0, 1e-9);
}

// Two elements of 6 mm rod 1000 mm and 900 mm tip to tip, 400 mm apart, on a
// 2 m band (144 to 146 MHz) in millimetres.
YagiDesign TwoRods() {
  YagiDesign d{};
  d.Label.fill(' ');
  d.Numel = 2;
  d.FreqLow = 144;
  d.FreqHigh = 146;
  d.Feed = {FeedKind::kSingle, 1};
  for (int i = 1; i <= 2; ++i) {
    d.MaxSeg(i) = 1;
    d.SegDia(i, 1) = InchesFrom(6, *LengthUnitNamed("mm"));
  }
  d.SegLen(1, 1) = InchesFrom(500, *LengthUnitNamed("mm"));
  d.SegLen(2, 1) = InchesFrom(450, *LengthUnitNamed("mm"));
  d.ElSpace(1) = InchesFrom(400, *LengthUnitNamed("mm"));
  return d;
}

TEST(CutSheet, TheCorrectionIsAddedOnceInsulatedTwiceBondedNeverOffTheBoom) {
  const YagiDesign d = TwoRods();
  // lambda at sqrt(144 * 146) = 144.997 MHz is 2067.58 mm; a 20 mm boom
  // gives C = 2.2229 mm.
  // Element 1 is the fed one: split at its centre, it is cut insulated on a
  // bonded boom, the correction once.
  const struct {
    BoomMounting mounting;
    double fed_added_mm, added_mm;
    const char* fed_mounting;
    const char* mounting_name;
  } cases[] = {{BoomMounting::kInsulated, 2.2229, 2.2229, "insulated", "insulated"},
               {BoomMounting::kBonded, 2.2229, 4.4457, "insulated", "bonded"},
               {BoomMounting::kNone, 0, 0, "none", "none"}};
  for (const auto& c : cases) {
    DesignDetails details;
    details.unit = LengthUnitNamed("mm");
    details.boom = BoomMount{InchesFrom(20, *details.unit), c.mounting};
    // Not rounded to a cut step, so that the text shows the correction added.
    const CutSheet sheet = MakeCutSheet(d, details, "none");
    ASSERT_TRUE(sheet.ok()) << sheet.error;
    ASSERT_EQ(sheet.elements.size(), 2u);
    EXPECT_NEAR(sheet.elements[0].full_length * 25.4, 1000 + c.fed_added_mm, 2e-3);
    EXPECT_NEAR(sheet.elements[1].full_length * 25.4, 900 + c.added_mm, 2e-3);
    EXPECT_NEAR(sheet.elements[1].position * 25.4, 400, 1e-3);
    EXPECT_NEAR(sheet.boom_length * 25.4, 400, 1e-3);
    const std::string csv = CutSheetCsv(sheet, d, details);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "element,position,full_length,boom_correction,tube,diameter,length,mounting,"
              "from_rear_end,centre_to_tip,exposed_length,half_length,gap,boom_length");
    EXPECT_NE(csv.find("\n2,400,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",1,6,450," + std::string(c.mounting_name) + ","), std::string::npos) << csv;
    // The fed element's own row holds what is cut, marked as it is mounted.
    EXPECT_NE(csv.find(",1,6,500," + std::string(c.fed_mounting) + ","), std::string::npos) << csv;
    const std::string split =
        "element 1 is fed at its centre and so split there: it cannot be bonded to the boom; its "
        "row is cut for it insulated through the boom, the correction taken once";
    int splits = 0;
    for (const std::string& note : sheet.notes) splits += note == split;
    EXPECT_EQ(splits, c.mounting == BoomMounting::kBonded ? 1 : 0);
    // In the text the row gives 1002.2 mm (bonded it would be 1004.4) and
    // says "insulated" where the boom's mounting is not the element's. It
    // is drilled twice the boom's diameter from the rear end, 40 mm; to each
    // tip 501.1 mm; its one tube is exposed from the gap's edge, the band's
    // default gap 0.005 of the 2067.58 mm wavelength, 10.338 mm to the
    // whole millimetre, 10 mm: 501.111 - 5 = 496.1 mm (495.0 without the
    // correction).
    const std::string text = CutSheetText(sheet, d, details, "two.toml");
    const std::string fed_row =
        std::string("       1       40.0  ") +
        (c.fed_added_mm > 0 ? "     1002.2         2.2   501.1     1       6.0     496.1"
                            : "     1000.0           -   500.0     1       6.0     495.0") +
        (c.mounting == BoomMounting::kBonded ? "  insulated" : "") + "\n";
    EXPECT_NE(text.find(fed_row), std::string::npos) << text;
  }
}

TEST(CutSheet, TheCsvGivesPositionsAndLengthsAsTheDesignWritesThem) {
  // 137.8 and 51.7 mm are stored as inches whose floats read back in mm as
  // 137.79999 and 51.69999; the builder wrote 137.8 and 189.5 is their sum.
  const LengthUnit& mm = *LengthUnitNamed("mm");
  YagiDesign d = TwoRods();
  d.Numel = 3;
  d.MaxSeg(3) = 1;
  d.SegDia(3, 1) = InchesFrom(4, mm);
  d.SegLen(3, 1) = InchesFrom(168.5, mm);
  d.ElSpace(1) = InchesFrom(137.8, mm);
  d.ElSpace(2) = InchesFrom(51.7, mm);
  DesignDetails details;
  details.unit = &mm;
  const std::string csv = CutSheetCsv(MakeCutSheet(d, details), d, details);
  EXPECT_NE(csv.find("\n2,137.8,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n3,189.5,337,,1,4,168.5,"), std::string::npos) << csv;
}

TEST(CutSheet, AMatchedDesignsSheetCarriesItsMatch) {
  // Element 1 of TwoRods is fed. The hairpin's figures as written, 2.5 mm
  // wire at 19.05 mm (3/4 in) centres, 45.25 mm long: the wire at the
  // sheet's tenth of a millimetre, the spacing and length cut to the
  // nearest 0.5 mm (38.1 steps, 19.0; 90.5 steps, half away from zero,
  // 45.5); the CSV keeps them as written.
  const LengthUnit& mm = *LengthUnitNamed("mm");
  MatchNetwork hairpin;
  hairpin.kind = MatchKind::kHairpin;
  hairpin.z0 = 50;
  hairpin.wire_diameter = InchesFrom(2.5, mm);
  hairpin.spacing = InchesFrom(19.05, mm);
  hairpin.length = InchesFrom(45.25, mm);
  MatchNetwork balun;
  balun.kind = MatchKind::kBalun;
  balun.z0 = 75;
  balun.ratio = 4;
  const struct {
    std::optional<MatchNetwork> match;
    const char* line;  // the sheet's last line; empty: none
    const char* csv;   // what follows the tube rows
  } cases[] = {
      {hairpin,
       "Match at element 1's feed: hairpin of 2.5 mm wire at 19.0 mm centres, 45.5 mm from the "
       "feed to the short, for a 50.0 ohm line\n",
       "\ndesign,match,fed_element,z0,wire_diameter,spacing,length,ratio\n"
       "1,hairpin,1,50,2.5,19.05,45.25,\n"},
      {balun, "Match at element 1's feed: 4:1 balun, the line seeing 4 times the feed, for a 75.0 "
              "ohm line\n",
       "\ndesign,match,fed_element,z0,wire_diameter,spacing,length,ratio\n"
       "1,balun,1,75,,,,4\n"},
      {std::nullopt, "", ""},
  };
  const YagiDesign d = TwoRods();
  for (const auto& c : cases) {
    DesignDetails details;
    details.unit = &mm;
    details.match = c.match;
    const CutSheet sheet = MakeCutSheet(d, details);
    const std::string text = CutSheetText(sheet, d, details, "two.toml");
    const std::string footer = "Cut each tube longer by what is to slide into the next larger one.\n";
    ASSERT_NE(text.find(footer), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find(footer) + footer.size()), c.line);
    // The tube rows are what they are without a match; the match follows.
    const std::string tubes = CutSheetTubeCsv(sheet, d, details);
    EXPECT_EQ(tubes.find("match"), std::string::npos) << tubes;
    EXPECT_EQ(CutSheetCsv(sheet, d, details), tubes + c.csv);
  }
}

TEST(BuilderLengths, TheDecimalWrittenIsRoundedHalfAwayFromZero) {
  const struct {
    const char* decimal;
    int decimals;
    const char* rounded;
  } cases[] = {
      {"6.35", 1, "6.4"},     {"6.349", 1, "6.3"},    {"0.125", 2, "0.13"},
      {"9.95", 1, "10.0"},    {"99.96", 1, "100.0"},  {"1000", 1, "1000.0"},
      {"2.5", 0, "3"},        {"-6.35", 1, "-6.4"},   {"-0.04", 1, "0.0"},
      {"0.0004", 3, "0.000"}, {"12", 4, "12.0000"},   {"1e-07", 3, ""},
      {"abc", 1, ""},         {".5", 1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundedDecimal(c.decimal, c.decimals), c.rounded) << c.decimal;
  }
}

TEST(BuilderLengths, ALengthShowsTheBuildersDecimalNotTheFloatsTail) {
  const LengthUnit& mm = *LengthUnitNamed("mm");
  const LengthUnit& in = Inches();
  const LengthUnit& m = *LengthUnitNamed("m");
  const struct {
    float inches;
    const LengthUnit* unit;
    const char* shown;
  } cases[] = {
      // 6.35 mm is 0.25 in exactly, and 6.3499999... mm in a double.
      {InchesFrom(6.35, mm), &mm, "6.4 mm"},
      {InchesFrom(170.15, mm), &mm, "170.2 mm"},
      {InchesFrom(3, mm), &mm, "3.0 mm"},
      {0.125f, &in, "0.125 in"},
      {InchesFrom(3, mm), &in, "0.118 in"},
      {InchesFrom(0.003, m), &m, "0.0030 m"},
      {InchesFrom(0.025, m), &m, "0.0250 m"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuilderLength(c.inches, *c.unit), c.shown) << c.shown;
}

TEST(CutSheet, ALengthTooLargeForItsColumnNeverRunsIntoTheNext) {
  // A single-fed design holds any float: elements a million kilometres
  // apart once printed their position as 13 digits against the element's
  // number. Element 2 is drilled the default rear overhang (a hundredth of
  // the 2067.58 mm wavelength, there being no boom diameter) beyond it.
  YagiDesign d = TwoRods();
  d.ElSpace(1) = InchesFrom(1e12, *LengthUnitNamed("mm"));
  DesignDetails details;
  details.unit = LengthUnitNamed("mm");
  const std::string text = CutSheetText(MakeCutSheet(d, details), d, details, "far.toml");
  EXPECT_NE(text.find("\n       2 1.0000e+12        900.0           -   450.0     1       6.0     450.0\n"),
            std::string::npos)
      << text;
}

// Rods of the given diameters (mm), each 1000 mm tip to tip, 400 mm apart.
YagiDesign Rods(float low, float high, const std::vector<double>& diameters_mm) {
  const LengthUnit& mm = *LengthUnitNamed("mm");
  YagiDesign d{};
  d.Label.fill(' ');
  d.Numel = static_cast<int>(diameters_mm.size());
  d.FreqLow = low;
  d.FreqHigh = high;
  d.Feed = {FeedKind::kSingle, 1};
  for (int i = 1; i <= d.Numel; ++i) {
    d.MaxSeg(i) = 1;
    d.SegDia(i, 1) = InchesFrom(diameters_mm[static_cast<std::size_t>(i - 1)], mm);
    d.SegLen(i, 1) = InchesFrom(500, mm);
    d.ElSpace(i) = InchesFrom(400, mm);
  }
  return d;
}

TEST(CutSheet, EveryElementIsCorrectedAndOnesBeyondTheMeasurementsAreNamed) {
  const std::string covered = " the boom-correction measurements covered: ";
  const struct {
    float low, high;
    std::vector<double> diameters_mm;
    std::string note;  // empty: none
  } cases[] = {
      // On 2 m (band centre 144.997 MHz) the measurements covered 4 x 144 / 144.997 to
      // 10 x 148 / 144.997 mm: a 12 mm reflector lies outside.
      {144, 146, {12, 6},
       "element 1 lies outside the 4.0 to 10.2 mm (4 to 10 mm on 2 m)" + covered +
           "its correction is the formula's alone"},
      {144, 146, {12, 12, 12, 6, 12, 3},
       "elements 1 to 3, 5 and 6 lie outside the 4.0 to 10.2 mm (4 to 10 mm on 2 m)" + covered +
           "their correction is the formula's alone"},
      {144, 146, {12, 12, 6, 6},
       "elements 1 and 2 lie outside the 4.0 to 10.2 mm (4 to 10 mm on 2 m)" + covered +
           "their correction is the formula's alone"},
      // At 432 MHz they cover 1.33 to 3.43 mm: 6 mm rod lies outside.
      {430, 434, {6, 6, 6},
       "every element lies outside the 1.3 to 3.4 mm (4 to 10 mm on 2 m)" + covered +
           "its correction is the formula's alone"},
      {144, 146, {4, 10}, ""},
  };
  for (const auto& c : cases) {
    const YagiDesign d = Rods(c.low, c.high, c.diameters_mm);
    DesignDetails details;
    details.unit = LengthUnitNamed("mm");
    details.boom = BoomMount{InchesFrom(20, *details.unit), BoomMounting::kInsulated};
    const CutSheet sheet = MakeCutSheet(d, details);
    ASSERT_TRUE(sheet.ok()) << sheet.error;
    // Every element takes the whole correction, whatever its diameter.
    for (const CutElement& e : sheet.elements) {
      ASSERT_TRUE(e.correction.has_value()) << e.number;
      EXPECT_NEAR(*e.correction, sheet.correction_once, 1e-12);
      EXPECT_NEAR(e.full_length * 25.4, 1000 + sheet.correction_once * 25.4, 2e-3);
    }
    if (c.note.empty()) {
      EXPECT_TRUE(sheet.notes.empty()) << sheet.notes[0];
    } else {
      ASSERT_EQ(sheet.notes.size(), 1u);
      EXPECT_EQ(sheet.notes[0], c.note);
    }
    const std::string text = CutSheetText(sheet, d, details, "rods.toml");
    EXPECT_EQ(text.find("n/a"), std::string::npos) << text;
  }
}

TEST(CutSheet, TheBoomsEndsAreWhatTheDesignGivesAndTheRestTakenAsABuilderWould) {
  // TwoRods: 400 mm from element 1 to 2. A 20 mm boom's default overhang is
  // twice its diameter, 40 mm; without a diameter, a hundredth of the
  // 2067.58 mm wavelength at the band centre, 20.676 mm, to the nearest
  // 5 mm, 20 mm.
  const LengthUnit& mm = *LengthUnitNamed("mm");
  auto in = [&](double v) { return std::optional<float>(InchesFrom(v, mm)); };
  const std::optional<float> none;
  const struct {
    bool boom;  // a 20 mm boom, insulated; else none through a metal boom, of no diameter
    std::optional<float> length, rear, front;
    double rear_mm, front_mm, total_mm;
    const char* chose;  // what the sheet says it chose; empty: nothing
  } cases[] = {
      {true, none, none, none, 40, 40, 480, "the overhangs twice the boom's diameter, none being given"},
      {false, none, none, none, 20, 20, 440,
       "the overhangs about a hundredth of the wavelength, none being given"},
      {true, in(500), none, none, 50, 50, 500, ""},  // the spare shared
      {true, in(500), in(30), none, 30, 70, 500, ""},
      {true, in(500), none, in(10), 90, 10, 500, ""},
      {true, in(400), none, none, 0, 0, 400, ""},  // the end elements at the ends
      {true, none, in(0), none, 0, 40, 440, "the front overhang twice the boom's diameter, none being given"},
      {false, none, none, in(25), 20, 25, 445,
       "the rear overhang about a hundredth of the wavelength, none being given"},
      {true, none, in(25), in(35), 25, 35, 460, ""},
  };
  const YagiDesign d = TwoRods();
  for (const auto& c : cases) {
    DesignDetails details;
    details.unit = &mm;
    details.boom = c.boom ? BoomMount{InchesFrom(20, mm), BoomMounting::kInsulated}
                          : BoomMount{0, BoomMounting::kNone};
    details.boom_ends = {c.length, c.rear, c.front};
    const CutSheet sheet = MakeCutSheet(d, details, "none");
    SCOPED_TRACE(std::to_string(c.rear_mm) + " " + std::to_string(c.front_mm));
    ASSERT_TRUE(sheet.ok()) << sheet.error;
    EXPECT_NEAR(sheet.rear_overhang * 25.4, c.rear_mm, 1e-3);
    EXPECT_NEAR(sheet.front_overhang * 25.4, c.front_mm, 1e-3);
    EXPECT_NEAR(sheet.boom_total * 25.4, c.total_mm, 1e-3);
    EXPECT_NEAR(sheet.elements[0].from_rear * 25.4, c.rear_mm, 1e-3);
    EXPECT_NEAR(sheet.elements[1].from_rear * 25.4, c.rear_mm + 400, 1e-3);
    EXPECT_EQ(sheet.overhang_default, c.chose);
  }
  // A length that cannot hold the elements (and the overhang given) is no
  // sheet.
  const struct {
    std::optional<float> length, rear;
    const char* error;
  } short_booms[] = {
      {in(390), none,
       "the boom's length of 390.0 mm is less than its elements' span of 400.0 mm (element 1 to 2): "
       "give a longer boom in [boom]"},
      {in(420), in(30),
       "the boom's length of 420.0 mm is less than its elements' span of 400.0 mm (element 1 to 2) "
       "and the overhang given: give a longer boom in [boom]"},
  };
  for (const auto& c : short_booms) {
    DesignDetails details;
    details.unit = &mm;
    details.boom = BoomMount{InchesFrom(20, mm), BoomMounting::kInsulated};
    details.boom_ends = {c.length, c.rear, none};
    const CutSheet sheet = MakeCutSheet(d, details);
    EXPECT_FALSE(sheet.ok());
    EXPECT_EQ(sheet.error, c.error);
  }
}

TEST(CutSheet, AFedElementIsCutInTwoHalvesAGapApart) {
  // The gap by default: 0.005 of the wavelength at the band centre, to the
  // whole millimetre and from 10 to 50 mm in a metric design, to 1/16 in and
  // from 3/8 to 2 in in an inch one: on 70 cm 3.4 mm by the rule (0.136 in),
  // 10 mm or 3/8 in; on 6 m, of 299792.458 / 50 = 5995.85 mm, 29.98 mm, 30;
  // on 2 m 10.338 mm (0.407 in), 10 mm or 7/16 in; on 20 m 105.8 mm, 50 mm
  // or 2 in. The overhangs, with no boom diameter given: 0.01 of it to the
  // nearest 5 mm or 1/4 in: 20 mm on 2 m (20.68), 8.25 in on 20 m (8.33 in
  // of the 832.96 in at 14.174 MHz).
  const struct {
    float low, high;
    const char* unit;
    double gap, overhang;  // in the unit
  } bands[] = {{430, 440, "mm", 10, 5},     {50, 50, "mm", 30, 60},
               {14, 14.35, "mm", 50, 210},  {144, 146, "mm", 10, 20},
               {430, 440, "in", 0.375, 0.25}, {144, 146, "in", 0.4375, 0.75},
               {14, 14.35, "in", 2, 8.25}};
  for (const auto& b : bands) {
    YagiDesign d = TwoRods();
    d.FreqLow = b.low;
    d.FreqHigh = b.high;
    DesignDetails details;
    details.unit = LengthUnitNamed(b.unit);
    const CutSheet sheet = MakeCutSheet(d, details);
    ASSERT_TRUE(sheet.ok()) << sheet.error;
    SCOPED_TRACE(std::to_string(b.low) + " MHz in " + b.unit);
    EXPECT_NEAR(sheet.gap * details.unit->per_inch, b.gap, 1e-5);
    EXPECT_NEAR(sheet.rear_overhang * details.unit->per_inch, b.overhang, 1e-5);
    EXPECT_TRUE(sheet.gap_default);
  }
  // A tapered fed element of a phased pair, on an insulated 20 mm boom at
  // 2 m (C = 2.2229 mm): each side of 300 + 150 + 80 mm, given a gap of
  // 12 mm. The halves are (1060 + 2.2229 - 12) / 2 = 525.111 mm: the
  // innermost tube exposed from the gap's edge, 294, then 150, and the
  // outermost with half the correction, 81.111.
  const LengthUnit& mm = *LengthUnitNamed("mm");
  YagiDesign d = TwoRods();
  d.Numel = 3;
  d.Feed = {FeedKind::kPhased, 3};
  d.TransZo = 50;
  for (int i = 1; i <= 3; ++i) {
    d.MaxSeg(i) = 3;
    const double lengths[] = {300, 150, 80}, diameters[] = {12, 10, 8};
    for (int j = 1; j <= 3; ++j) {
      d.SegDia(i, j) = InchesFrom(diameters[j - 1], mm);
      d.SegLen(i, j) = InchesFrom(lengths[j - 1], mm);
    }
    d.ElSpace(i) = InchesFrom(400, mm);
  }
  DesignDetails details;
  details.unit = &mm;
  details.boom = BoomMount{InchesFrom(20, mm), BoomMounting::kInsulated};
  details.feed_gap = InchesFrom(12, mm);
  const CutSheet sheet = MakeCutSheet(d, details, "none");
  ASSERT_TRUE(sheet.ok()) << sheet.error;
  EXPECT_FALSE(sheet.gap_default);
  for (const CutElement& e : sheet.elements) {
    SCOPED_TRACE(e.number);
    ASSERT_EQ(e.exposed.size(), 3u);
    EXPECT_NEAR(e.tip * 25.4, 531.111, 1e-3);
    EXPECT_NEAR(e.exposed[1] * 25.4, 150, 1e-3);
    EXPECT_NEAR(e.exposed[2] * 25.4, 81.111, 1e-3);
    const bool fed = e.number == 2 || e.number == 3;
    ASSERT_EQ(e.half.has_value(), fed);
    EXPECT_NEAR(e.exposed[0] * 25.4, fed ? 294 : 300, 1e-3);
    if (fed) {
      EXPECT_NEAR(*e.half * 25.4, 525.111, 1e-3);
    }
  }
  const std::string text = CutSheetText(sheet, d, details, "pair.toml");
  EXPECT_NE(text.find("\nFed at the centre: elements 2 and 3 are cut in two halves with a gap of "
                      "12.0 mm between them\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("     1      12.0     294.0\n" + std::string(52, ' ') +
                      "     2      10.0     150.0\n" + std::string(52, ' ') +
                      "     3       8.0      81.1\n         fed: two halves of 525.1 mm, each from "
                      "the gap to the tip, with 12.0 mm between them\n       3"),
            std::string::npos)
      << text;
  // A gap as wide as the innermost tubes of both sides leaves no half.
  details.feed_gap = InchesFrom(600, mm);
  const CutSheet wide = MakeCutSheet(d, details);
  EXPECT_FALSE(wide.ok());
  EXPECT_EQ(wide.error,
            "the feed gap of 600.0 mm is not narrower than element 2's innermost tube, both sides "
            "(600.0 mm): give a smaller gap in [feed]");
}

TEST(CutSheet, ABoomTooThickForTheFitIsRefused) {
  DesignDetails details;
  details.unit = LengthUnitNamed("mm");
  details.boom = BoomMount{InchesFrom(120, *details.unit), BoomMounting::kBonded};  // 0.058 wl
  const CutSheet sheet = MakeCutSheet(TwoRods(), details);
  EXPECT_FALSE(sheet.ok());
  EXPECT_NE(sheet.error.find("below 0.055 wavelength only"), std::string::npos) << sheet.error;
}

}  // namespace
}  // namespace qyx
