#include "elements/impedance_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "elements/taper_equiv.h"
#include "figure_match.h"
#include "worked_design.h"

namespace qyx {
namespace {

constexpr Complex kUntouched = {-1.0f, -1.0f};

// The impedance matrix of a design at one frequency, reduced by TaperEquiv
// first, as at every sweep point.
struct Assembly {
  ElectricalModel model;
  ImpedanceMatrix Z;
  MutualArgs mutual;
};

void Assemble(const YagiDesign& design, float freq, float trans_zo,
              Assembly& a) {
  TaperEquiv(design.Numel, design.SegLen, design.SegDia, freq, a.model.EqLen,
             a.model.StdDia, design.MaxSeg, design.ElSpace, a.model.ElPos);
  for (Complex& z : a.Z.slot) z = kUntouched;
  FillZMatrix(a.Z, a.model.EqLen, a.model.ElPos, a.model.StdDia, freq,
              design.Numel, trans_zo, a.model.PhaseLen, a.mutual);
}

struct Entry {
  int row;
  int col;
  std::string re;
  std::string im;
};

// The published matrix of the worked design at 28 MHz with a 50 ohm line,
// three decimals (the diagonal real part is the whole number 73).
const Entry kWorkedEntries[] = {
    {1, 1, "73", "42.484"},      {1, 2, "61.643", "-5.011"},
    {1, 3, "48.659", "-21.948"}, {2, 1, "61.643", "-5.011"},
    {2, 2, "73", "31.055"},      {2, 3, "70.163", "16.965"},
    {3, 1, "48.659", "-21.948"}, {3, 2, "70.163", "16.965"},
    {3, 3, "73", "9.425"},
};

TEST(FillZMatrix, WorkedThreeElementDesignAt28MHz) {
  Assembly a;
  Assemble(WorkedDesign(), kWorkedFreq, 50.0f, a);
  EXPECT_TRUE(MatchesFigure(a.model.PhaseLen, "0.447170"));
  for (const Entry& e : kWorkedEntries) {
    SCOPED_TRACE(testing::Message() << "Z(" << e.row << "," << e.col << ")");
    EXPECT_TRUE(MatchesFigure(a.Z(e.row, e.col).re, e.re));
    EXPECT_TRUE(MatchesFigure(a.Z(e.row, e.col).im, e.im));
  }
}

// Without the line, Z(2,2) is 73 + j7.076; the 50 ohm line adds
// 50 tan(0.447170) = 23.978 to it and to nothing else.
TEST(FillZMatrix, OnlyElementTwoCarriesThePhasingLine) {
  Assembly with_line;
  Assemble(WorkedDesign(), kWorkedFreq, 50.0f, with_line);
  Assembly without_line;
  Assemble(WorkedDesign(), kWorkedFreq, 0.0f, without_line);

  EXPECT_TRUE(MatchesFigure(without_line.Z(2, 2).im, "7.076"));
  // Two rounded figures differ: the bound is the sum of their half units.
  EXPECT_NEAR(with_line.Z(2, 2).im - without_line.Z(2, 2).im, 23.978,
              2 * 0.0005);
  EXPECT_EQ(with_line.model.PhaseLen, without_line.model.PhaseLen);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      if (i == 2 && j == 2) continue;
      SCOPED_TRACE(testing::Message() << "Z(" << i << "," << j << ")");
      EXPECT_EQ(with_line.Z(i, j).re, without_line.Z(i, j).re);
      EXPECT_EQ(with_line.Z(i, j).im, without_line.Z(i, j).im);
    }
  }
}

TEST(FillZMatrix, LeavesRowsAndColumnsAboveNAndTheExcitationColumn) {
  Assembly a;
  Assemble(WorkedDesign(), kWorkedFreq, 50.0f, a);
  for (int r = 1; r <= kMaxElements; ++r) {
    for (int c = 1; c <= kMaxElements + 1; ++c) {
      if (r <= 3 && c <= 3) continue;
      SCOPED_TRACE(testing::Message() << "Z(" << r << "," << c << ")");
      EXPECT_EQ(a.Z(r, c).re, kUntouched.re);
      EXPECT_EQ(a.Z(r, c).im, kUntouched.im);
    }
  }
}

// Six uniform elements of assorted lengths at assorted positions, entered
// directly: elements 4 and 5 stand a quarter wavelength apart.
struct SixElements {
  ElementVec EqLen;
  ElementVec ElPos;
  float StdDia = 0.75f;
  float Freq = 21.0f;
  int Numel = 6;
  float TransZo = 75.0f;
  float PhaseLen = 0;
  ImpedanceMatrix Z;
  MutualArgs mutual;

  SixElements() {
    const float lengths[] = {280.0f, 262.5f, 270.0f, 240.0f, 236.0f, 300.0f};
    const float positions[] = {0.0f, 0.15f, 0.23f, 1.0f, 1.25f, 1.6f};
    for (int i = 1; i <= Numel; ++i) {
      EqLen(i) = lengths[i - 1];
      ElPos(i) = positions[i - 1];
    }
    FillZMatrix(Z, EqLen, ElPos, StdDia, Freq, Numel, TransZo, PhaseLen,
                mutual);
  }
};

TEST(FillZMatrix, BlockIsExactlySymmetric) {
  const SixElements s;
  for (int i = 1; i <= s.Numel; ++i) {
    for (int j = i + 1; j <= s.Numel; ++j) {
      SCOPED_TRACE(testing::Message() << "Z(" << i << "," << j << ")");
      EXPECT_EQ(s.Z(i, j).re, s.Z(j, i).re);
      EXPECT_EQ(s.Z(i, j).im, s.Z(j, i).im);
    }
  }
}

TEST(FillZMatrix, EveryDiagonalResistanceIs73) {
  const SixElements s;
  for (int i = 1; i <= s.Numel; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.Z(i, i).re, 73.0f);
  }
}

// The mutual terms know only the spacing, not the element lengths.
TEST(FillZMatrix, QuarterWaveSpacingGivesPublishedMutualImpedance) {
  const SixElements s;
  EXPECT_TRUE(MatchesFigure(s.Z(4, 5).re, "40.79"));
  EXPECT_TRUE(MatchesFigure(s.Z(4, 5).im, "-28.35"));
}

// An element of the resonant length k lambda / 2, k = 1 - 1 / (10.7575 Lg - 8),
// has no reactance; a longer one is inductive, a shorter one capacitive.
// lambda = 421.5303 and Lg = 2.939873 are the published wavelength and
// thickness logarithm at 28 MHz for StdDia = 0.968246.
TEST(FillZMatrix, ResonantElementHasNoReactance) {
  const double lambda = 421.5303;
  const double Lg = 2.939873;
  const double resonant = (1.0 - 1.0 / (10.7575 * Lg - 8.0)) * lambda / 2.0;
  // The figures' last digits and the float roundings of the length and of r
  // leave r about 3e-7 off; X = (215.15 Lg - 160)(1/r - r), about
  // 945 ohms per unit error of r, so 1e-3 ohm.
  constexpr double kResonanceTolerance = 1e-3;

  struct Case {
    const char* situation;
    double scale;  // of the resonant length
  };
  for (const Case& c : {Case{"Resonant", 1.0}, Case{"OnePercentLonger", 1.01},
                        Case{"OnePercentShorter", 0.99}}) {
    SCOPED_TRACE(c.situation);
    ElementVec EqLen;
    ElementVec ElPos;
    for (int i = 1; i <= 3; ++i) {
      EqLen(i) = static_cast<float>(resonant * c.scale);
      ElPos(i) = 0.1f * static_cast<float>(i);
    }
    ImpedanceMatrix Z;
    MutualArgs mutual;
    float PhaseLen = 0;
    FillZMatrix(Z, EqLen, ElPos, 0.968246f, kWorkedFreq, 3, 0.0f, PhaseLen,
                mutual);
    if (c.scale == 1.0) {
      EXPECT_NEAR(Z(1, 1).im, 0.0, kResonanceTolerance);
    } else if (c.scale > 1.0) {
      EXPECT_GT(Z(1, 1).im, 1.0f);
    } else {
      EXPECT_LT(Z(1, 1).im, -1.0f);
    }
  }
}

// Designs are validated before the sweep; an element of length zero that
// reaches the matrix anyway gets a non-finite reactance and the rest of the
// block stays finite.
TEST(FillZMatrix, ZeroLengthElementIsCarriedAsNonFinite) {
  Assembly a;
  YagiDesign design = WorkedDesign();
  TaperEquiv(design.Numel, design.SegLen, design.SegDia, kWorkedFreq,
             a.model.EqLen, a.model.StdDia, design.MaxSeg, design.ElSpace,
             a.model.ElPos);
  a.model.EqLen(1) = 0.0f;
  FillZMatrix(a.Z, a.model.EqLen, a.model.ElPos, a.model.StdDia, kWorkedFreq,
              design.Numel, design.TransZo, a.model.PhaseLen, a.mutual);
  EXPECT_EQ(a.Z(1, 1).re, 73.0f);
  EXPECT_FALSE(std::isfinite(a.Z(1, 1).im));
  EXPECT_TRUE(MatchesFigure(a.Z(3, 3).im, "9.425"));
}

}  // namespace
}  // namespace qyx
