// The calibration of the calibrated model to nec2c: smooth functions of
// u = log10(a / lambda), a = StdDia / 2 the radius of the equivalent
// elements, fitted by bench/tools/calibration_fit.cc on lone dipoles and
// two-element pairs only (never on a beam), and written here as it prints
// them.
//
// - LengthFactor: every half-length of the sinusoidal model is multiplied by
//   it, so that a lone element resonates at nec2c's resonant length and a
//   pair's input impedance follows nec2c's (the lone-dipole factor times the
//   pairs' correction to it).
// - self_scale: a real factor on the self resistance (the reactance is the
//   model's own), least squares of nec2c's lone-dipole resistance over 0.42
//   to 0.52 wavelengths.
// - mutual_scale: a real factor on the mutual impedance, least squares of
//   nec2c's mutual impedance of the pairs.
#ifndef QYX_ELEMENTS_CALIBRATION_H_
#define QYX_ELEMENTS_CALIBRATION_H_

#include <array>

namespace qyx {

// c0 + c1 u + c2 u^2 + c3 u^3.
struct CubicInU {
  std::array<double, 4> c{};

  double operator()(double u) const { return c[0] + u * (c[1] + u * (c[2] + u * c[3])); }
};

struct Calibration {
  CubicInU lone_length;   // sinusoidal model's over nec2c's resonant length, lone dipole
  CubicInU pair_length;   // the pairs' length factor over the lone dipole's
  CubicInU self_scale;    // on the self resistance
  CubicInU mutual_scale;  // on the mutual impedance

  double LengthFactor(double u) const { return lone_length(u) * pair_length(u); }
};

// The coefficients in use.
const Calibration& NecCalibration();

// The radii the fits span, as u: outside them the functions are held at
// their ends' values.
inline constexpr double kCalibratedLeastU = -4.30103;  // a = 5e-5 wavelengths
inline constexpr double kCalibratedMostU = -2.09691;   // a = 8e-3 wavelengths

// u of a radius, held within the fitted span.
double CalibratedU(double radius_over_lambda);

}  // namespace qyx

#endif  // QYX_ELEMENTS_CALIBRATION_H_
