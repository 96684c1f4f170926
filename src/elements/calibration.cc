#include "elements/calibration.h"

#include <algorithm>
#include <cmath>

namespace qyx {

const Calibration& NecCalibration() {
  // Printed by qyx-calibration-fit (bench/tools/calibration_fit.cc) from
  // nec2c 1.3.1.
  static const Calibration calibration{
      .lone_length = {{1.17326, 0.121838, 0.0292562, 0.00237404}},
      .pair_length = {{1.03309, 0.0161698, 0.00201622, 0.0}},
      .self_scale = {{1.63098, 0.252991, 0.0285953, 0.0}},
      .mutual_scale = {{1.63558, 0.271069, 0.0329622, 0.0}},
  };
  return calibration;
}

double CalibratedU(double radius_over_lambda) {
  return std::clamp(std::log10(radius_over_lambda), kCalibratedLeastU, kCalibratedMostU);
}

}  // namespace qyx
