#include "array/current_solver.h"

#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>

namespace qyx {
namespace {

// Z.I - V for float currents of a few amperes against impedances of about a
// hundred ohms: three products, each good to about 6e-8 of 300 V, against a
// 10-V drive. A wrecked solution misses by many volts.
constexpr double kResidualVolts = 1.0e-4;

constexpr float kPi = 3.14159265f;

struct Entry {
  int r;
  int c;
  Complex z;
};

// Fills the N x N block from a list of entries; the rest stays zero.
ImpedanceMatrix Block(std::initializer_list<Entry> entries) {
  ImpedanceMatrix Z;
  for (const Entry& e : entries) Z(e.r, e.c) = e.z;
  return Z;
}

ImpedanceMatrix Symmetric3(Complex z11, Complex z12, Complex z13, Complex z22,
                           Complex z23, Complex z33) {
  return Block({{1, 1, z11}, {1, 2, z12}, {1, 3, z13}, {2, 1, z12}, {2, 2, z22},
                {2, 3, z23}, {3, 1, z13}, {3, 2, z23}, {3, 3, z33}});
}

// The largest |sum_c Z0(r,c) I(c) - V(r)| over rows 1..N, in double, from the
// unreduced block Z0 and the currents left in column N + 1 of `solved`.
double MaxResidualVolts(const ImpedanceMatrix& Z0, const ImpedanceMatrix& solved,
                        int N, float L) {
  double worst = 0;
  for (int r = 1; r <= N; ++r) {
    double vr = 0;
    if (r == 2) vr = -10.0 / std::cos(double{L});
    if (r == 3) vr = 10.0;
    double sr = -vr;
    double si = 0;
    for (int c = 1; c <= N; ++c) {
      const double a = Z0(r, c).re, b = Z0(r, c).im;
      const double x = solved(c, N + 1).re, y = solved(c, N + 1).im;
      sr += a * x - b * y;
      si += a * y + b * x;
    }
    worst = std::fmax(worst, std::hypot(sr, si));
  }
  return worst;
}

TEST(CurrentSolverTest, UncoupledElementsTakeDriveOverSelfImpedance) {
  const int N = 3;
  ImpedanceMatrix Z = Block({{1, 1, {50, 0}}, {2, 2, {50, 0}}, {3, 3, {50, 0}}});
  for (int r = 1; r <= N; ++r) Z(r, N + 1) = {99, 99};  // overwritten
  SolveCurrents(Z, N, 0.0f);

  EXPECT_EQ(Z(1, 4).re, 0.0f);
  EXPECT_EQ(Z(1, 4).im, 0.0f);
  EXPECT_FLOAT_EQ(Z(2, 4).re, -0.2f);
  EXPECT_EQ(Z(2, 4).im, 0.0f);
  EXPECT_FLOAT_EQ(Z(3, 4).re, 0.2f);
  EXPECT_EQ(Z(3, 4).im, 0.0f);
  for (int r = 1; r <= N; ++r) {
    for (int c = 1; c <= N; ++c) {
      SCOPED_TRACE(testing::Message() << "Z(" << r << "," << c << ")");
      EXPECT_FLOAT_EQ(Z(r, c).re, r == c ? 1.0f : 0.0f);
      EXPECT_EQ(Z(r, c).im, 0.0f);
    }
  }
}

TEST(CurrentSolverTest, PhasingLineLengthSetsDriveOfElementTwo) {
  // With unit self impedances and no coupling the currents are the drive
  // voltages themselves: 0, -10 / cos L, 10.
  struct Case {
    float L;
    float drive2;
  };
  const Case cases[] = {
      {0.0f, -10.0f},
      {kPi, 10.0f},            // cos pi = -1
      {kPi / 3.0f, -20.0f},    // cos 60 deg = 1/2
      // The float nearest pi/2 lies 4.371139e-8 above it, so cos L is
      // -4.371139e-8, never zero: a quarter-wave line gives a huge but
      // finite drive, 10 / 4.371139e-8 = 2.2877333e8.
      {1.57079637f, 2.2877333e8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.L);
    ImpedanceMatrix Z = Block({{1, 1, {1, 0}}, {2, 2, {1, 0}}, {3, 3, {1, 0}}});
    SolveCurrents(Z, 3, c.L);
    EXPECT_EQ(Z(1, 4).re, 0.0f);
    EXPECT_FLOAT_EQ(Z(2, 4).re, c.drive2);
    EXPECT_EQ(Z(2, 4).im, 0.0f);
    EXPECT_EQ(Z(3, 4).re, 10.0f);
  }
}

TEST(CurrentSolverTest, CurrentAtOrBelowThresholdReadsExactlyZero) {
  // Element 2 alone, current -10 / Z(2,2).
  struct Case {
    Complex z22;
    Complex current;  // expected; {0, 0} when cleaned
  };
  const Case cases[] = {
      // 10 / 1e6 rounds to the float threshold itself; equality cleans.
      {{1.0e6f, 0}, {0, 0}},
      {{2.0e6f, 0}, {0, 0}},
      // 10 / 999999 = 1.000001e-5, just above: kept.
      {{999999.0f, 0}, {-1.000001e-5f, 0}},
      // Real and imaginary part 8e-6 each, below the threshold, but the modulus is
      // 1.13e-5: kept.
      {{625000.0f, -625000.0f}, {-8.0e-6f, -8.0e-6f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.z22.re << " " << c.z22.im);
    ImpedanceMatrix Z = Block({{1, 1, {1, 0}}, {2, 2, c.z22}, {3, 3, {1, 0}}});
    SolveCurrents(Z, 3, 0.0f);
    if (c.current.re == 0 && c.current.im == 0) {
      EXPECT_EQ(Z(2, 4).re, 0.0f);
      EXPECT_EQ(Z(2, 4).im, 0.0f);
    } else {
      EXPECT_FLOAT_EQ(Z(2, 4).re, c.current.re);
      EXPECT_FLOAT_EQ(Z(2, 4).im, c.current.im);
    }
  }
}

TEST(CurrentSolverTest, DiagonalWithoutResistanceExchangesRowsWithExcitation) {
  // Z(1,1) has real part exactly zero, so rows 1 and 2 are exchanged over
  // all four columns at step 1 and the former Z(2,1) is the pivot. Had the
  // drive entries stayed behind, the solution would miss Z.I = V by volts.
  const int N = 3;
  const float L = 0.3f;
  const ImpedanceMatrix Z0 =
      Symmetric3({0, 50}, {30, 10}, {5, 2}, {60, 20}, {10, 5}, {70, 10});
  ImpedanceMatrix Z = Z0;
  SolveCurrents(Z, N, L);
  EXPECT_LT(MaxResidualVolts(Z0, Z, N, L), kResidualVolts);
}

TEST(CurrentSolverTest, PurelyReactiveRowsLeaveNoPivot) {
  // Step 1 exchanges rows 1 and 2 (Z(1,1) = j) and pivots on Z(2,1) = 1;
  // afterwards rows 2 and 3 have real part zero in every column, the drive
  // column included, so the solver stops at step 2 with this left behind.
  const int N = 3;
  ImpedanceMatrix Z = Block({{1, 1, {0, 1}}, {1, 2, {0, 2}}, {1, 3, {0, 3}},
                             {2, 1, {1, 0}},
                             {3, 1, {-1, 0}}, {3, 2, {0, 4}}, {3, 3, {0, 5}}});
  SolveCurrents(Z, N, 0.0f);
  const Complex expected[3][4] = {
      {{1, 0}, {0, 0}, {0, 0}, {-10, 0}},
      {{0, 0}, {0, 2}, {0, 3}, {0, 10}},
      {{0, 0}, {0, 4}, {0, 5}, {0, 0}},
  };
  for (int r = 1; r <= N; ++r) {
    for (int c = 1; c <= N + 1; ++c) {
      SCOPED_TRACE(testing::Message() << "Z(" << r << "," << c << ")");
      EXPECT_EQ(Z(r, c).re, expected[r - 1][c - 1].re);
      EXPECT_EQ(Z(r, c).im, expected[r - 1][c - 1].im);
    }
  }
}

// One complex product as the solver forms it: in double from the float
// parts, each part rounded to float once.
Complex RoundedProduct(Complex a, Complex b) {
  return {static_cast<float>(double{a.re} * b.re - double{a.im} * b.im),
          static_cast<float>(double{a.re} * b.im + double{a.im} * b.re)};
}

TEST(CurrentSolverTest, ResidualLeftOfDiagonalIsNotTakenAsPivot) {
  const int N = 3;
  const float L = 0.0f;
  const Complex z11{126, 78}, z21{117, 88}, z31{95, 82};
  const ImpedanceMatrix Z0 =
      Symmetric3(z11, z21, z31, {86, 95}, {122, 102}, {65, 64});

  // The situation: step 1 normalises row 1 to Z(1,1) R = 0.99999994 -
  // 8.4e-9j, and subtracting (117 + 88j) times that from Z(2,1) leaves one
  // unit in the last place in each part, 2^-17 = 7.63e-6, modulus 1.08e-5:
  // above the clean-up threshold, with a real part that is not zero. A
  // search from column 1 would pivot on it at step 2.
  const double R_norm = double{z11.re} * z11.re + double{z11.im} * z11.im;
  const Complex R{static_cast<float>(z11.re / R_norm),
                  static_cast<float>(-z11.im / R_norm)};
  const Complex one = RoundedProduct(z11, R);
  const Complex sf = RoundedProduct(one, z21);
  const float left_re = static_cast<float>(double{z21.re} - sf.re);
  const float left_im = static_cast<float>(double{z21.im} - sf.im);
  ASSERT_NE(left_re, 0.0f);
  ASSERT_GT(std::hypot(double{left_re}, double{left_im}), 1.0e-5);

  ImpedanceMatrix Z = Z0;
  SolveCurrents(Z, N, L);
  EXPECT_LT(MaxResidualVolts(Z0, Z, N, L), kResidualVolts);
}

TEST(CurrentSolverTest, ThreeElementBeamReducesToIdentity) {
  // The three-element beam at 28 MHz with a 50-ohm phasing line: each
  // elimination cancels its column to exact zeros, so a search from column 1
  // would meet the same diagonal pivots; plain Gauss-Jordan, reduced block
  // the identity.
  const int N = 3;
  const float L = 0.447170f;
  const ImpedanceMatrix Z0 =
      Symmetric3({73, 42.484f}, {61.643f, -5.011f}, {48.659f, -21.948f},
                 {73, 31.055f}, {70.163f, 16.965f}, {73, 9.425f});
  ImpedanceMatrix Z = Z0;
  SolveCurrents(Z, N, L);
  EXPECT_LT(MaxResidualVolts(Z0, Z, N, L), kResidualVolts);
  for (int r = 1; r <= N; ++r) {
    for (int c = 1; c <= N; ++c) {
      if (r == c) continue;
      SCOPED_TRACE(testing::Message() << "Z(" << r << "," << c << ")");
      EXPECT_EQ(Z(r, c).re, 0.0f);
      EXPECT_EQ(Z(r, c).im, 0.0f);
    }
  }
}

TEST(CurrentSolverTest, NothingWrittenOutsideTheAugmentedBlock) {
  const Complex kUntouched{7, -7};
  for (int N : {3, 5}) {
    SCOPED_TRACE(N);
    ImpedanceMatrix Z;
    for (int r = 1; r <= kMaxElements; ++r) {
      for (int c = 1; c <= kMaxElements + 1; ++c) Z(r, c) = kUntouched;
    }
    for (int r = 1; r <= N; ++r) {
      for (int c = 1; c <= N; ++c) Z(r, c) = r == c ? Complex{60, 10} : Complex{20, -5};
    }
    SolveCurrents(Z, N, 0.2f);
    for (int r = 1; r <= kMaxElements; ++r) {
      for (int c = 1; c <= kMaxElements + 1; ++c) {
        if (r <= N && c <= N + 1) continue;
        SCOPED_TRACE(testing::Message() << "Z(" << r << "," << c << ")");
        EXPECT_EQ(Z(r, c).re, kUntouched.re);
        EXPECT_EQ(Z(r, c).im, kUntouched.im);
      }
    }
  }
}

}  // namespace
}  // namespace qyx
