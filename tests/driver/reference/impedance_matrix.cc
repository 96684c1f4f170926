// Impedance-matrix assembly at one frequency: the N x N block of self and
// mutual impedances of the equivalent uniform elements, and the electrical
// length of the phasing line between the driven elements 2 and 3.
//
// Self impedance of an element of length EqLen and diameter StdDia:
//   R = 73,   X = (215.15 Lg - 160) (1/r - r),
// with Lg = log10 of the wavelength over the radius and r the resonant length
// k lambda/2, k = 1 - 1 / (10.7575 Lg - 8), divided by EqLen. Element 2 also
// carries the input reactance TransZo tan(PhaseLen) of the phasing line taken
// as a shorted lossless stub; the line is as long as the spacing of the
// driven pair, with a velocity factor of 1. Off the diagonal stands the
// induced-EMF mutual impedance of two half-wave elements at their spacing
// (elements/mutual_impedance.h).
//
// The upper triangle is computed row by row and every entry is mirrored, so
// the block is exactly symmetric. Rows and columns above N and the
// excitation column N + 1 are left alone. lambda, PhaseLen, Lg and its
// argument, r, X, tan(PhaseLen) and each spacing are rounded to float.
#include "reference_sweep.h"

#include <cmath>

namespace qyx::reference {
namespace {

constexpr float kTwoPi = 6.28318548f;
constexpr float kSelfResistance = 73.0f;  // ohms, every element
// 43.03 and 32 of the taper equivalence divided by 4 and multiplied by 5;
// here they multiply a common logarithm.
constexpr float kShorteningSlope = 10.7575f;
constexpr float kShorteningOffset = 8.0f;
constexpr float kReactanceSlope = 215.15f;
constexpr float kReactanceOffset = 160.0f;

}  // namespace

void FillZMatrix(ImpedanceMatrix& Z, const ElementVec& EqLen,
                 const ElementVec& ElPos, const float& StdDia,
                 const float& Freq, const int& Numel, const float& TransZo,
                 float& PhaseLen, MutualArgs& mutual) {
  const float lambda =
      static_cast<float>(static_cast<double>(kInchesPerWavelength) / Freq);
  PhaseLen =
      static_cast<float>((static_cast<double>(ElPos(3)) - ElPos(2)) * kTwoPi);
  const float wavelength_over_radius =
      static_cast<float>(1.0 / (static_cast<double>(StdDia) / (2.0 * lambda)));
  const float Lg = static_cast<float>(
      std::log10(static_cast<double>(wavelength_over_radius)));
  const double resonant_fraction =
      1.0 -
      1.0 / (static_cast<double>(kShorteningSlope) * Lg - kShorteningOffset);
  const double reactance_slope =
      static_cast<double>(kReactanceSlope) * Lg - kReactanceOffset;

  for (int i = 1; i <= Numel; ++i) {
    for (int j = i; j <= Numel; ++j) {
      float R;
      float X;
      if (i == j) {
        R = kSelfResistance;
        const float r = static_cast<float>(
            resonant_fraction /
            ((2.0 * EqLen(j)) / static_cast<double>(lambda)));
        X = static_cast<float>(reactance_slope * (1.0 / r - r));
        if (j == 2) {
          const float tan_phase =
              static_cast<float>(std::tan(static_cast<double>(PhaseLen)));
          X = static_cast<float>(static_cast<double>(tan_phase) * TransZo + X);
        }
      } else {
        const float d = static_cast<float>(
            std::fabs(static_cast<double>(ElPos(i)) - ElPos(j)));
        R = MutualR(d, mutual);
        X = MutualX(d, mutual);
        Z(i, j) = {R, X};
      }
      Z(j, i) = {R, X};
    }
  }
}

}  // namespace qyx::reference
