// The constants of the double-precision sine and cosine integrals
// (elements/exact_sine_cosine.h), shared by their scalar code and the lanes
// that run the same steps across arguments (elements/lane_kernels_body.h).
#ifndef QYX_ELEMENTS_EXACT_SINE_COSINE_TERMS_H_
#define QYX_ELEMENTS_EXACT_SINE_COSINE_TERMS_H_

#include <array>

namespace qyx::exact_terms {

// Where the series hands over to the continued fraction. Below it the
// series' alternating terms stay under 2e4, so at most four or five digits
// of the sum are lost (an absolute error below 1e-11, a millionth of a
// milliohm in an impedance), and a term costs a few real operations; above
// it the fraction, a complex division a step, converges in under 20 steps.
inline constexpr double kSeriesLimit = 12.0;
inline constexpr double kTolerance = 1e-16;
inline constexpr int kMostTerms = 200;
// The continued fraction's start for its c, 1 / tiny.
inline constexpr double kTiny = 1e-300;

// 1 / m for the series' orders, so that a term costs multiplications only.
struct Reciprocals {
  std::array<double, kMostTerms + 2> of{};
  constexpr Reciprocals() {
    for (int m = 1; m < kMostTerms + 2; ++m) of[m] = 1.0 / m;
  }
};
inline constexpr Reciprocals kReciprocals;

}  // namespace qyx::exact_terms

#endif  // QYX_ELEMENTS_EXACT_SINE_COSINE_TERMS_H_
