/*
 * Supplies the fitted cubics' coefficients and the clamped logarithm of the radius at which they
 * are evaluated.
 */
#include "elements/calibration.h"

#include <algorithm>
#include <cmath>

namespace qyx {

const Calibration& NecCalibration() {
  // As qyx-calibration-fit (bench/tools/calibration_fit.cc) prints them,
  // run with Debian's nec2c 1.3.
  static const Calibration calibration{
      .lone_length = {{1.17325, 0.121837, 0.029256, 0.00237401}},
      .pair_length = {{1.03279, 0.0159876, 0.00198892, 0.0}},
      .self_scale = {{1.62721, 0.249583, 0.0280139, 0.0}},
      .mutual_scale = {{1.63725, 0.272008, 0.0330917, 0.0}},
  };
  return calibration;
}

double CalibratedU(double radius_over_lambda) {
  // A radius of 0.01 gives -2, held at -2.09691; zero gives minus infinity, held at -4.30103.
  return std::clamp(std::log10(radius_over_lambda), kCalibratedLeastU, kCalibratedMostU);
}

}  // namespace qyx
