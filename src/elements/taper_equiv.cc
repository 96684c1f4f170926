// Tapered-element equivalence: each element of up to seven tube segments is
// replaced by a uniform element of the standard diameter StdDia whose
// reactance matches it, and the elements are placed along the boom in
// wavelengths.
//
// The thickness of a tube of diameter d at f MHz enters through
//   H(d) = 43.03 ln(23606 / (f d)) - 32,
// 23606 / (f d) being the wavelength over the radius. Segment j of an element
// covers the angles theta0 <= phi <= theta, where phi runs in proportion to
// the length from the boom, from 0 to pi/2 at the tip. With K = H(d_j) /
// H(StdDia) the segment counts with the weight
//   W = mean of K cos^2 phi + sin^2 phi / K over its angle range,
// so its thickness matters fully at the boom (current maximum) and inversely
// at the tip. EqLen is the sum of W times the segment lengths, both sides of
// the boom.
//
// Lengths in inches, f in MHz, positions in wavelengths. T, L, theta, each
// quotient 23606 / (f d), each logarithm, K, M, W and every stored output are
// rounded to float; the rest of each formula is carried in double.
#include "elements/taper_equiv.h"

#include "model/band_values.h"

#include <cmath>

namespace qyx {
namespace {

// Twice the inches-per-wavelength constant, as a whole number.
constexpr float kTwiceInchesPerWavelength = 23606.0f;
constexpr float kThicknessSlope = 43.03f;
constexpr float kThicknessOffset = 32.0f;
// Half of pi to six decimals: the angle at the tip of the element.
constexpr float kTipAngle = 1.570796f;
constexpr float kBothSides = 2.0f;

// H(d) at f, the quotient and the logarithm rounded to float.
double ThicknessTerm(float f, float d) {
  const float ratio = static_cast<float>(kTwiceInchesPerWavelength /
                                         (static_cast<double>(f) * d));
  const float ln_ratio =
      static_cast<float>(std::log(static_cast<double>(ratio)));
  return static_cast<double>(kThicknessSlope) * ln_ratio - kThicknessOffset;
}

// The geometric mean of the innermost and outermost diameter of element e,
// or its only diameter.
float MeanDiameter(const SegmentMat& SegDia,
                   const Vec<int, 1, kMaxElements>& MaxSeg, int e) {
  if (MaxSeg(e) > 1) {
    const float product = static_cast<float>(static_cast<double>(SegDia(e, 1)) *
                                             SegDia(e, MaxSeg(e)));
    return static_cast<float>(std::sqrt(static_cast<double>(product)));
  }
  return SegDia(e, 1);
}

}  // namespace

void TaperEquiv(int Numel, const SegmentMat& SegLen,
                const SegmentMat& SegDia, float f, ElementVec& EqLen,
                float& StdDia, const Vec<int, 1, kMaxElements>& MaxSeg,
                const ElementVec& ElSpace, ElementVec& ElPos) {
  // Element 3 is one of the driven pair; element 1 stands in for it when it
  // has no segments.
  StdDia = MeanDiameter(SegDia, MaxSeg, MaxSeg(3) != 0 ? 3 : 1);
  const double h_std = ThicknessTerm(f, StdDia);

  for (int i = 1; i <= Numel; ++i) {
    float T = 0.0f;
    for (int j = 1; j <= MaxSeg(i); ++j) {
      T = static_cast<float>(static_cast<double>(T) + SegLen(i, j));
    }

    float L = 0.0f;
    float theta = 0.0f;
    // sin 2 theta at the inner end of the segment in hand: the outer end's
    // value of the segment before, or sin 0 at the boom.
    double sin_two_theta0 = 0.0;
    EqLen(i) = 0.0f;
    for (int j = 1; j <= MaxSeg(i); ++j) {
      const float K =
          static_cast<float>(ThicknessTerm(f, SegDia(i, j)) / h_std);
      const float theta0 = theta;
      L = static_cast<float>(static_cast<double>(L) + SegLen(i, j));
      theta = static_cast<float>(static_cast<double>(kTipAngle) * L / T);

      // M: the mean of cos 2 phi over the segment's angle range.
      const float two_theta = static_cast<float>(2.0 * theta);
      const float two_theta0 = static_cast<float>(2.0 * theta0);
      const double sin_two_theta = std::sin(static_cast<double>(two_theta));
      const float M = static_cast<float>(
          (sin_two_theta - sin_two_theta0) /
          (static_cast<double>(two_theta) - two_theta0));
      sin_two_theta0 = sin_two_theta;

      const double k = K;
      const float W =
          static_cast<float>((1.0 / k + k) / 2.0 + ((k - 1.0 / k) * M) / 2.0);
      EqLen(i) =
          static_cast<float>(static_cast<double>(W) * SegLen(i, j) + EqLen(i));
    }
    EqLen(i) = static_cast<float>(static_cast<double>(kBothSides) * EqLen(i));
  }

  PlaceElements(Numel, ElSpace, f, ElPos);
}

}  // namespace qyx
