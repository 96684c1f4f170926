// Comparison of a computed value with a published figure.
//
// A figure printed with n decimals stands for every value that rounds to it,
// so the value must lie within half a unit of its last decimal: "0.946083"
// accepts 0.9460825 .. 0.9460835, "-258.32" accepts -258.325 .. -258.315. The
// figure is written as text so that its own digits set the tolerance.
#ifndef QYX_TESTS_ELEMENTS_FIGURE_MATCH_H_
#define QYX_TESTS_ELEMENTS_FIGURE_MATCH_H_

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace qyx {

// Widens the half-unit bound by one part in 1e9 of the figure, so that the
// binary conversion of the decimal figure cannot decide a boundary case.
inline constexpr double kFigureConversionSlack = 1e-9;

inline ::testing::AssertionResult MatchesFigure(double actual,
                                                const std::string& figure) {
  const double expected = std::strtod(figure.c_str(), nullptr);
  const std::string::size_type point = figure.find('.');
  const int decimals = point == std::string::npos
                           ? 0
                           : static_cast<int>(figure.size() - point - 1);
  const double half_unit = 0.5 * std::pow(10.0, -decimals);
  const double bound = half_unit + std::fabs(expected) * kFigureConversionSlack;
  if (std::fabs(actual - expected) <= bound) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << std::to_string(actual) << " (" << std::hexfloat << actual
         << std::defaultfloat << ") does not round to the figure " << figure
         << " (off by " << std::fabs(actual - expected) << ", allowed " << bound
         << ")";
}

}  // namespace qyx

#endif  // QYX_TESTS_ELEMENTS_FIGURE_MATCH_H_
