// The NEC-2 deck of a design, card by card: the geometry checked against
// the tapered-element worked example (EqLen and StdDia at 28 MHz) and
// against tube lengths added by hand, the segment counts worked out by hand
// from 21 segments per half wave, the source, the phasing line and the sweep.
#include "nec/nec_deck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace qyx {
namespace {

constexpr double kMetresPerInch = 0.0254;
// The deck prints metres to 7 decimals: half a unit of the last one.
constexpr double kPrintTolerance = 0.5e-7;
// EqLen of the worked example is given to 0.001 inch: half of that digit,
// halved again for the half element, plus the printing.
constexpr double kHalfEqLenTolerance = 0.0005 * kMetresPerInch / 2.0 + kPrintTolerance;
// StdDia of the worked example is given to 0.000001 inch.
constexpr double kStdDiaTolerance = 0.0000005;
constexpr double kStdDiaRadiusTolerance = kStdDiaTolerance * kMetresPerInch / 2.0 + kPrintTolerance;

struct Tube {
  float length;    // inches, one side
  float diameter;  // inches
};
struct ElementSpec {
  std::vector<Tube> tubes;
  float space;  // inches to the next element
};

YagiDesign MakeDesign(const std::vector<ElementSpec>& elements, float FreqLow, float FreqHigh,
                      float TransZo, const std::string& label = "test beam") {
  YagiDesign d;
  d.Label.fill(' ');
  for (std::size_t c = 0; c < label.size() && c < d.Label.size(); ++c) d.Label[c] = label[c];
  d.Numel = static_cast<int>(elements.size());
  d.FreqLow = FreqLow;
  d.FreqHigh = FreqHigh;
  d.TransZo = TransZo;
  for (int i = 1; i <= d.Numel; ++i) {
    const ElementSpec& e = elements[static_cast<std::size_t>(i - 1)];
    d.MaxSeg(i) = static_cast<int>(e.tubes.size());
    for (int j = 1; j <= d.MaxSeg(i); ++j) {
      d.SegLen(i, j) = e.tubes[static_cast<std::size_t>(j - 1)].length;
      d.SegDia(i, j) = e.tubes[static_cast<std::size_t>(j - 1)].diameter;
    }
    if (i < d.Numel) d.ElSpace(i) = e.space;
  }
  return d;
}

// The tapered-element worked example: at 28 MHz StdDia = 0.968246 and
// EqLen = 211.122, 203.361, 203.867 inches; spacings 60 and 30 inches.
// FreqLow = FreqHigh = 28 puts the band's centre at exactly 28 MHz.
YagiDesign WorkedExample(float TransZo = 50.0f) {
  return MakeDesign({{{{60, 1.0f}, {48, 0.625f}}, 60},
                     {{{60, 1.0f}, {44, 0.625f}}, 30},
                     {{{48, 1.25f}, {36, 1.0f}, {20, 0.75f}}, 0}},
                    28.0f, 28.0f, TransZo);
}

// Three elements of one 1-inch tube each, 220, 210 and 200 inches a side,
// 100 and 60 inches apart; with one diameter EqLen is twice the tube.
YagiDesign UniformBeam(float FreqLow, float FreqHigh, float TransZo) {
  return MakeDesign({{{{220, 1.0f}}, 100}, {{{210, 1.0f}}, 60}, {{{200, 1.0f}}, 0}}, FreqLow,
                    FreqHigh, TransZo);
}

using Card = std::vector<std::string>;

std::vector<Card> Cards(const std::string& deck) {
  std::vector<Card> cards;
  std::istringstream lines(deck);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    Card card;
    std::string word;
    while (words >> word) card.push_back(word);
    cards.push_back(card);
  }
  return cards;
}

std::vector<Card> CardsNamed(const std::string& deck, const std::string& name) {
  std::vector<Card> named;
  for (const Card& card : Cards(deck)) {
    if (!card.empty() && card[0] == name) named.push_back(card);
  }
  return named;
}

std::string Line(const Card& card) {
  std::string text;
  for (const std::string& word : card) text += (text.empty() ? "" : " ") + word;
  return text;
}

double Num(const std::string& field) { return std::strtod(field.c_str(), nullptr); }

struct Wire {
  int tag;
  int segments;
  double x;   // metres
  double y1;  // metres, y1 < y2
  double y2;
  double radius;
};

std::vector<Wire> WiresOf(const std::string& deck) {
  std::vector<Wire> wires;
  for (const Card& gw : CardsNamed(deck, "GW")) {
    EXPECT_EQ(gw.size(), 10u) << Line(gw);
    if (gw.size() != 10u) continue;
    EXPECT_EQ(gw[3], gw[6]) << "a wire across the boom has x1 = x2: " << Line(gw);
    EXPECT_EQ(gw[5], "0") << Line(gw);
    EXPECT_EQ(gw[8], "0") << Line(gw);
    wires.push_back({std::atoi(gw[1].c_str()), std::atoi(gw[2].c_str()), Num(gw[3]), Num(gw[4]),
                     Num(gw[7]), Num(gw[9])});
  }
  return wires;
}

void ExpectWire(const Wire& got, const Wire& want, double length_tolerance,
                double radius_tolerance) {
  EXPECT_EQ(got.tag, want.tag);
  EXPECT_EQ(got.segments, want.segments) << "tag " << want.tag;
  EXPECT_NEAR(got.x, want.x, kPrintTolerance) << "tag " << want.tag;
  EXPECT_NEAR(got.y1, want.y1, length_tolerance) << "tag " << want.tag;
  EXPECT_NEAR(got.y2, want.y2, length_tolerance) << "tag " << want.tag;
  EXPECT_NEAR(got.radius, want.radius, radius_tolerance) << "tag " << want.tag;
}

std::vector<std::string> CardNames(const std::string& deck) {
  std::vector<std::string> names;
  for (const Card& card : Cards(deck)) names.push_back(card.empty() ? "" : card[0]);
  return names;
}

TEST(NecDeckTest, EquivalentModelOfTheWorkedExampleHasItsEqLenAndStdDia) {
  const std::string deck = NecDeck(WorkedExample(), NecModel::kEquivalent);
  const double r = 0.968246 * kMetresPerInch / 2.0;
  // Segments: 21 per half wave at 28 MHz (10.706873 m), 0.2549256 m each;
  // 5.36250 m / 0.2549256 = 21.04 -> 22 -> odd 23; 5.16537 m -> 20.26 -> 21;
  // 5.17822 m -> 20.31 -> 21.
  const std::vector<Wire> want = {
      {1, 23, 0.0, -211.122 * kMetresPerInch / 2, 211.122 * kMetresPerInch / 2, r},
      {2, 21, 60 * kMetresPerInch, -203.361 * kMetresPerInch / 2, 203.361 * kMetresPerInch / 2, r},
      {3, 21, 90 * kMetresPerInch, -203.867 * kMetresPerInch / 2, 203.867 * kMetresPerInch / 2, r},
  };
  const std::vector<Wire> got = WiresOf(deck);
  ASSERT_EQ(got.size(), want.size()) << deck;
  for (std::size_t w = 0; w < want.size(); ++w) {
    ExpectWire(got[w], want[w], kHalfEqLenTolerance, kStdDiaRadiusTolerance);
  }

  // The source and the line's two ends sit on the centre segments (11 of
  // 21); the line is crossed (negative impedance) and its length left to
  // NEC-2 (0).
  EXPECT_EQ(Line(CardsNamed(deck, "GE").at(0)), "GE 0");
  EXPECT_EQ(Line(CardsNamed(deck, "EX").at(0)), "EX 0 3 11 0 1 0");
  EXPECT_EQ(Line(CardsNamed(deck, "TL").at(0)), "TL 3 11 2 11 -50 0 0 0 0 0");
  EXPECT_EQ(Line(CardsNamed(deck, "FR").at(0)), "FR 0 19 0 0 28 0");
  EXPECT_EQ(Line(CardsNamed(deck, "RP").at(0)), "RP 0 37 72 1000 0 0 5 5");
  EXPECT_EQ(CardNames(deck),
            (std::vector<std::string>{"CM", "CM", "CM", "CM", "CM", "CE", "GW", "GW", "GW", "GE",
                                      "EX", "TL", "FR", "RP", "EN"}))
      << deck;
}

TEST(NecDeckTest, SteppedModelHasOneWirePerTubeJoinedEndToEnd) {
  const std::string deck = NecDeck(WorkedExample(), NecModel::kStepped);
  constexpr double in = kMetresPerInch;
  // Target segment 0.2549256 m (21 per half wave at 28 MHz). Centre tubes:
  // 120 in = 3.048 m -> 11.96 -> 12 -> odd 13; 96 in = 2.4384 m -> 9.57 -> 10
  // -> odd 11. Outer tubes: 48 in -> 4.78 -> 5; 44 in -> 4.38 -> 5; 36 in
  // -> 3.59 -> 4; 20 in -> 1.99 -> 2.
  const std::vector<Wire> want = {
      {112, 5, 0.0, -108 * in, -60 * in, 0.3125 * in},
      {1, 13, 0.0, -60 * in, 60 * in, 0.5 * in},
      {102, 5, 0.0, 60 * in, 108 * in, 0.3125 * in},
      {212, 5, 60 * in, -104 * in, -60 * in, 0.3125 * in},
      {2, 13, 60 * in, -60 * in, 60 * in, 0.5 * in},
      {202, 5, 60 * in, 60 * in, 104 * in, 0.3125 * in},
      {313, 2, 90 * in, -104 * in, -84 * in, 0.375 * in},
      {312, 4, 90 * in, -84 * in, -48 * in, 0.5 * in},
      {3, 11, 90 * in, -48 * in, 48 * in, 0.625 * in},
      {302, 4, 90 * in, 48 * in, 84 * in, 0.5 * in},
      {303, 2, 90 * in, 84 * in, 104 * in, 0.375 * in},
  };
  const std::vector<Wire> got = WiresOf(deck);
  ASSERT_EQ(got.size(), want.size()) << deck;
  for (std::size_t w = 0; w < want.size(); ++w) {
    ExpectWire(got[w], want[w], kPrintTolerance, kPrintTolerance);
  }
  // NEC-2 joins wires whose ends coincide: the printed coordinates of one
  // wire's end and the next one's start are the same text.
  const std::vector<Card> gw = CardsNamed(deck, "GW");
  for (std::size_t w = 0; w + 1 < gw.size(); ++w) {
    if (gw[w][3] == gw[w + 1][3]) {
      EXPECT_EQ(gw[w][7], gw[w + 1][4]) << Line(gw[w]);
    }
  }
  EXPECT_EQ(Line(CardsNamed(deck, "EX").at(0)), "EX 0 3 6 0 1 0");
  EXPECT_EQ(Line(CardsNamed(deck, "TL").at(0)), "TL 3 6 2 7 -50 0 0 0 0 0");
}

TEST(NecDeckTest, ElementsSitAtTheSummedSpacingsWithTwiceTheirTubeAsLength) {
  const std::string deck = NecDeck(UniformBeam(14.0f, 14.5625f, 50.0f), NecModel::kEquivalent);
  constexpr double in = kMetresPerInch;
  // 21 per half wave at 14.5625 MHz: 0.4901569 m. 440 in = 11.176 m -> 22.80
  // -> 23; 420 in -> 21.77 -> 22 -> odd 23; 400 in -> 20.73 -> 21.
  const std::vector<Wire> want = {
      {1, 23, 0.0, -220 * in, 220 * in, 0.5 * in},
      {2, 23, 100 * in, -210 * in, 210 * in, 0.5 * in},
      {3, 21, 160 * in, -200 * in, 200 * in, 0.5 * in},
  };
  const std::vector<Wire> got = WiresOf(deck);
  ASSERT_EQ(got.size(), want.size()) << deck;
  for (std::size_t w = 0; w < want.size(); ++w) {
    ExpectWire(got[w], want[w], kPrintTolerance, kPrintTolerance);
  }
  EXPECT_EQ(Line(CardsNamed(deck, "TL").at(0)), "TL 3 11 2 12 -50 0 0 0 0 0");
}

TEST(NecDeckTest, FatTubesKeepEverySegmentAtLeastEightRadiiLong) {
  // 2-inch tubes at 146 MHz: 21 per half wave would want 19 segments on a
  // 36-inch element (0.9144 m / 0.0488897 m = 18.7), but 8 radii are
  // 0.2032 m, so at most 4 fit, and the odd count below that is 3.
  const YagiDesign fat = MakeDesign(
      {{{{18, 2.0f}}, 16}, {{{18, 2.0f}}, 8}, {{{18, 2.0f}}, 0}}, 146.0f, 146.0f, 50.0f);
  for (NecModel model : {NecModel::kEquivalent, NecModel::kStepped}) {
    const std::vector<Wire> got = WiresOf(NecDeck(fat, model));
    ASSERT_EQ(got.size(), 3u);
    for (const Wire& w : got) {
      EXPECT_EQ(w.segments, 3) << NecModelName(model) << " tag " << w.tag;
      EXPECT_GE((w.y2 - w.y1) / w.segments, 8.0 * w.radius) << NecModelName(model);
    }
  }
}

TEST(NecDeckTest, SweepCardAndPhasingLineFollowTheBandAndTheLine) {
  struct Case {
    const char* situation;
    float FreqLow;
    float FreqHigh;
    float TransZo;
    const char* fr;
    const char* tl;  // empty: no TL card
  };
  // (14.5625 - 14) / 18 = 0.03125 exactly, so the step prints exactly.
  const Case cases[] = {
      {"upward band", 14.0f, 14.5625f, 50.0f, "FR 0 19 0 0 14 0.03125", "TL 3 11 2 12 -50 0 0 0 0 0"},
      {"downward band", 14.5625f, 14.0f, 50.0f, "FR 0 19 0 0 14.5625 -0.03125",
       "TL 3 11 2 12 -50 0 0 0 0 0"},
      {"single frequency", 14.25f, 14.25f, 450.0f, "FR 0 19 0 0 14.25 0",
       "TL 3 11 2 12 -450 0 0 0 0 0"},
      {"line of zero impedance", 14.0f, 14.5625f, 0.0f, "FR 0 19 0 0 14 0.03125", ""},
      {"line of negative impedance", 14.0f, 14.5625f, -50.0f, "FR 0 19 0 0 14 0.03125", ""},
  };
  for (const Case& c : cases) {
    const std::string deck = NecDeck(UniformBeam(c.FreqLow, c.FreqHigh, c.TransZo),
                                     NecModel::kEquivalent);
    EXPECT_EQ(Line(CardsNamed(deck, "FR").at(0)), c.fr) << c.situation;
    const std::vector<Card> tl = CardsNamed(deck, "TL");
    if (*c.tl == '\0') {
      EXPECT_TRUE(tl.empty()) << c.situation;
      EXPECT_NE(deck.find("CM source at element 3's centre; no phasing line"), std::string::npos)
          << c.situation << "\n" << deck;
    } else {
      ASSERT_EQ(tl.size(), 1u) << c.situation;
      EXPECT_EQ(Line(tl[0]), c.tl) << c.situation;
    }
    EXPECT_EQ(Line(CardsNamed(deck, "EX").at(0)), "EX 0 3 11 0 1 0") << c.situation;
  }
}

TEST(NecDeckTest, CommentsNameTheDesignAndTheModelWithinEightyColumns) {
  YagiDesign d = WorkedExample();
  const std::string label = "Beam\twith a tab, 50 characters in all, to the end!";
  ASSERT_EQ(label.size(), 50u);
  std::copy(label.begin(), label.end(), d.Label.begin());
  const std::string equivalent = NecDeck(d, NecModel::kEquivalent);
  const std::string stepped = NecDeck(d, NecModel::kStepped);

  const std::string first = "CM QYX design: Beam with a tab, 50 characters in all, to the end!\n";
  EXPECT_EQ(equivalent.substr(0, first.size()), first);
  EXPECT_EQ(stepped.substr(0, first.size()), first);
  const std::string model_line = "\nCM equivalent model: uniform elements of EqLen, diameter StdDia ";
  const std::size_t at = equivalent.find(model_line);
  ASSERT_NE(at, std::string::npos) << equivalent;
  EXPECT_NEAR(Num(equivalent.substr(at + model_line.size())), 0.968246, kStdDiaTolerance);
  EXPECT_NE(equivalent.find("\nCM   reduced at FreqMid 28 MHz\n"), std::string::npos);
  EXPECT_NE(stepped.find("\nCM stepped model: one wire per tube;"), std::string::npos) << stepped;
  EXPECT_NE(stepped.find("\nCE sweep of 19 points from 28 MHz in steps of 0 MHz\n"),
            std::string::npos)
      << stepped;
  for (const std::string& deck : {equivalent, stepped}) {
    std::istringstream lines(deck);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 80u) << line;
  }
}

TEST(NecDeckTest, ModelNamesReadBack) {
  for (NecModel model : {NecModel::kEquivalent, NecModel::kStepped}) {
    EXPECT_EQ(NecModelNamed(NecModelName(model)), model);
  }
  EXPECT_EQ(NecModelNamed("Stepped"), std::nullopt);
  EXPECT_EQ(NecModelNamed(""), std::nullopt);
}

}  // namespace
}  // namespace qyx
