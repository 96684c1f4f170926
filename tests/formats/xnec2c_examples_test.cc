// The example decks Debian's xnec2c package ships (scripts/setup installs
// it; the decks are read where the package puts them): every Yagi QYX can
// model converts with the elements, places, radii and feed read off the
// deck by hand, and its gain is held to nec2c's on the deck itself; every
// other deck is refused with the card or wire that stands in the way, by
// the real qyx-batch on the real files, and none crashes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "analysis/design_analysis.h"
#include "design/design_reader.h"
#include "io/float_text.h"
#include "model/band_values.h"
#include "nec/nec_runner.h"

namespace qyx {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = "/usr/share/doc/xnec2c/examples";

// The deck reads to 5 significant digits: positions and lengths agree to
// well under a micrometre, the float's own rounding included.
constexpr double kMetres = 1e-6;
// The accuracy guide's mid-band gain differences from nec2c on VHF designs
// reach 3 dB (the 12-element 2 m example: QYX's elements resonate 1 to 1.5 %
// higher than nec2c's, which long VHF beams feel most); these decks are all
// VHF or UHF.
constexpr float kVhfGainDb = 3.0f;

struct Yagi {
  const char* deck;
  int driven;  // from the rear
  double radius;  // metres, every element
  // From the rear: the place along the boom (from element 1) and the half
  // length, metres, read off the GW cards.
  std::vector<std::pair<double, double>> elements;
  // A GM card that turns the deck so that its boom runs along +X from the
  // rear and its elements along Y, where nec2c's figures are read; empty
  // when it lies so already.
  const char* turn;
  bool in_model;  // elements near a half wave: the accuracy guide applies
  // Where the accuracy guide knows the model fails, QYX says so at run
  // time: elements too thick for it (13 cm: 15 to 19 diameters), an F/B
  // below 0 dB (the broadside deck fires elsewhere).
  bool thick = false;
  bool backwards = false;
};

const Yagi kYagis[] = {
    {"13cm_Yagi.nec", 2, 0.0015,
     {{0, 0.02875}, {0.013, 0.02625}, {0.025, 0.0248}, {0.0448, 0.0244}, {0.0723, 0.0239},
      {0.1023, 0.0235}, {0.137, 0.02325}, {0.174, 0.0231}, {0.213, 0.02285}, {0.253, 0.02285},
      {0.293, 0.02285}},
     "GM 0 0 90 0 0 0 0 0 0", true, true, true},
    {"2m_yagi.nec", 2, 0.005,
     {{0, 0.509}, {0.4, 0.484}, {0.7, 0.459}, {1.1, 0.45}, {1.5, 0.44}, {1.9, 0.43}}, "", true},
    // Both parasitic elements longer than the driven one: the longer end is
    // taken as the rear.
    {"137MHz_broadside_Yagi.nec", 2, 0.005, {{0, 0.64}, {0.5, 0.48}, {0.9, 0.58}},
     "GM 0 0 -90 0 90 0 0 0 0", true, false, true},
    // Extended double Zepps: elements of about 1.3 wavelengths, far from what
    // the induced-EMF model is made for; QYX says so.
    {"2m_extended_yagi.nec", 2, 0.0075, {{0, 1.525}, {0.26, 1.395}, {0.49, 0.42}},
     "GM 0 0 0 0 -90 0 0 0 0", false},
    {"2m_extended_yagi-optimized.nec", 2, 0.0075, {{0, 1.5137}, {0.4511, 1.2656}, {0.8605, 0.4386}},
     "GM 0 0 0 0 -90 0 0 0 0", false},
};

std::string Text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The deck as its author wrote it, turned by `turn`, with its own
// frequencies and output requests replaced by QYX's sweep and the far field
// nec2c's reader takes.
std::string CheckDeck(const std::string& original, const std::string& turn,
                      const YagiDesign& d) {
  const BandValues band = DeriveBandValues(d.FreqLow, d.FreqHigh);
  std::string deck;
  for (std::size_t at = 0; at < original.size();) {
    const std::size_t end = std::min(original.find('\n', at), original.size());
    const std::string line = original.substr(at, end - at);
    at = end + 1;
    const std::string card = line.substr(0, 2);
    if (card == "FR" || card == "RP" || card == "EN" || card == "NE" || card == "NH" ||
        card == "ZO") {
      continue;
    }
    if (card == "GE" && !turn.empty()) deck += turn + "\n";
    deck += line + "\n";
  }
  deck += "FR 0 19 0 0 " + FloatText(d.FreqLow) + " " + FloatText(band.FreqStep) + "\n";
  deck += "RP 0 10 19 1000 0 0 10 10\nEN\n";
  return deck;
}

TEST(Xnec2cExamples, YagisConvertAndAgreeWithNec2cOnTheDeck) {
  ASSERT_TRUE(fs::is_directory(kExamples)) << "install xnec2c (scripts/setup does)";
  for (const Yagi& y : kYagis) {
    SCOPED_TRACE(y.deck);
    const DesignRead r = ReadAnyDesign((kExamples / y.deck).string());
    ASSERT_TRUE(r.ok()) << r.error;
    const YagiDesign& d = r.design;
    EXPECT_EQ(r.format, DesignFormat::kNec);
    EXPECT_EQ(d.Feed.kind, FeedKind::kSingle);
    EXPECT_EQ(d.Feed.DrivenEl, y.driven);
    ASSERT_EQ(d.Numel, static_cast<int>(y.elements.size()));
    double place = 0;
    for (int i = 1; i <= d.Numel; ++i) {
      const auto [where, half] = y.elements[i - 1];
      EXPECT_NEAR(place, where, kMetres) << "element " << i;
      ASSERT_EQ(d.MaxSeg(i), 1);
      EXPECT_NEAR(d.SegLen(i, 1) * 0.0254, half, kMetres) << "element " << i;
      EXPECT_NEAR(d.SegDia(i, 1) * 0.0254 / 2, y.radius, kMetres) << "element " << i;
      if (i < d.Numel) place += d.ElSpace(i) * 0.0254;
    }

    const DesignAnalysis qyx = AnalyseDesign(d, y.deck, {});
    ASSERT_TRUE(qyx.ok()) << qyx.error;
    const NecRun nec = RunNec2c(CheckDeck(Text(kExamples / y.deck), y.turn, d));
    ASSERT_TRUE(nec.ok()) << nec.message;
    constexpr int kMid = 9;  // point 10
    const float diff = qyx.points[kMid].GainDb - nec.points[kMid].GainDb;
    RecordProperty(std::string(y.deck) + " mid-band gain QYX - NEC", FloatText(diff));
    if (y.in_model) {
      EXPECT_LE(std::fabs(diff), kVhfGainDb)
          << "QYX " << qyx.points[kMid].GainDb << " dBi, nec2c " << nec.points[kMid].GainDb;
      auto warned = [&](const std::string& start) {
        return std::any_of(qyx.warnings.begin(), qyx.warnings.end(),
                           [&](const std::string& w) { return w.find(start) != std::string::npos; });
      };
      // The deck's uniform 3 mm elements, 2 x 22.85 to 2 x 28.75 mm long:
      // 15.23 to 19.17 diameters.
      EXPECT_EQ(warned("elements 1 to 11: only 15.2 to 19.2 diameters long at the band centre"),
                y.thick);
      EXPECT_EQ(warned("diameters long"), y.thick);
      EXPECT_EQ(warned("F/B is below 0 dB at "), y.backwards);
      if (y.thick) {
        // Why: nec2c's F/B at mid band is some 7 dB above QYX's on the deck.
        EXPECT_GT(nec.points[kMid].FbDb - qyx.points[kMid].FbDb, 3.0f)
            << "QYX " << qyx.points[kMid].FbDb << " dB, nec2c " << nec.points[kMid].FbDb;
      }
    } else {
      // Out of the model's reach, it warns of the elements' lengths.
      ASSERT_FALSE(qyx.warnings.empty());
      EXPECT_NE(qyx.warnings[0].find("far from resonance"), std::string::npos);
    }
  }
}

using Xnec2cPrograms = testing::InTempDir;

TEST_F(Xnec2cPrograms, FiguresOutsideTheModelsReachAreSaidAtRunTime) {
  ASSERT_TRUE(fs::is_directory(kExamples)) << "install xnec2c (scripts/setup does)";
  const struct {
    const char* deck;
    std::vector<std::string> said;  // each warning's start, after "warning: "
  } cases[] = {
      {"13cm_Yagi.nec", {"elements 1 to 11: only 15.2 to 19.2 diameters long", "F/B is below 0 dB"}},
      {"137MHz_broadside_Yagi.nec", {"F/B is below 0 dB at 19 of the 19 points"}},
      {"2m_yagi.nec", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck);
    const testing::Ran ran = testing::RunCommand(std::string(QYX_BATCH_BINARY) + " --table '" +
                              (kExamples / c.deck).string() + "'");
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::string prefix = "qyx-batch: " + (kExamples / c.deck).string() + ": warning: ";
    for (const std::string& said : c.said) {
      EXPECT_NE(ran.err.find(prefix + said), std::string::npos) << ran.err;
    }
    EXPECT_EQ(ran.err.find("diameters long") != std::string::npos, c.deck == std::string("13cm_Yagi.nec"));
    EXPECT_EQ(ran.err.find("F/B is below 0 dB") != std::string::npos, !c.said.empty());
  }
}

TEST_F(Xnec2cPrograms, EveryOtherDeckIsRefusedWithItsReasonAndNoneCrashes) {
  ASSERT_TRUE(fs::is_directory(kExamples)) << "install xnec2c (scripts/setup does)";
  std::vector<std::string> others;
  for (const fs::directory_entry& e : fs::directory_iterator(kExamples)) {
    if (e.path().extension() != ".nec") continue;
    bool yagi = false;
    for (const Yagi& y : kYagis) yagi = yagi || e.path().filename() == y.deck;
    if (!yagi) others.push_back(e.path().string());
  }
  std::sort(others.begin(), others.end());
  ASSERT_GE(others.size(), 60u);
  std::string command = std::string(QYX_BATCH_BINARY) + " --csv";
  for (const std::string& p : others) command += " '" + p + "'";
  const testing::Ran ran = testing::RunCommand(command);
  EXPECT_EQ(ran.status, 1);  // every design refused, and no signal
  EXPECT_EQ(ran.out.find('\n'), ran.out.rfind('\n')) << "only the CSV heading";
  for (const std::string& p : others) {
    const std::string head = "qyx-batch: " + p + ": line ";
    const std::size_t at = ran.err.find(head);
    ASSERT_NE(at, std::string::npos) << p << "\n" << ran.err;
    const std::string why = ran.err.substr(at, ran.err.find('\n', at) - at);
    EXPECT_TRUE(why.find(" card") != std::string::npos || why.find(" wire ") != std::string::npos)
        << why;
  }
  // A reason of each kind, word for word.
  const std::pair<const char*, const char*> kinds[] = {
      {"2m_yagi_stack.nec", "line 14: EX card: two sources (lines 13 and 14); QYX drives one "
                            "element, or two joined by a line"},
      {"35-55MHz_logper.nec", "line 24: TL card: two lines; QYX has one phasing line"},
      {"13cm_helix+screen.nec", "line 4: GH card: a helix; QYX models straight parallel "
                                "elements only"},
      {"20m_quad.nec", "line 13: wire 4 (tag 1, made by the GM card) is not parallel to the "
                       "elements"},
      {"80m_zepp.nec", "line 10: TL card: an uncrossed line; QYX's phasing line is crossed, which "
                       "NEC writes as a negative impedance"},
      {"13cm_corner_reflector.nec", "line 5: wire 2 (tag 1, made by the GM card) is not in the "
                                    "plane of the other elements"},
  };
  for (const auto& [deck, why] : kinds) {
    EXPECT_NE(ran.err.find((kExamples / deck).string() + ": " + why), std::string::npos)
        << deck << "\n" << ran.err;
  }
}

}  // namespace
}  // namespace qyx
