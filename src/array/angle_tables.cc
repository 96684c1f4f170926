// Builds the three angle tables of the far-field computation, once at start.
//
// Angle step k = 1..180 stands for theta_k = (k - 0.5) degrees from the
// forward direction of the boom. CosTab(k) is cos theta_k, DipTab(k) the
// squared half-wave dipole factor (cos((pi/2) sin theta) / cos theta)^2, and
// WgtTab(k) the weight of step k in the gain average: the solid angle of the
// ring of directions the step stands for, times the element's own power
// pattern averaged around that ring. Every stored value (theta, each table
// entry and the dipole factor's intermediate s, c and q) is rounded to float
// where it is stored; each formula is carried in double.
#include "array/angle_tables.h"

#include <cmath>

namespace qyx {
namespace {

// Weights of the forward half, k = 1..90, before the 0.997 scaling. Each
// literal converts exactly to the stored single-precision value. Near the
// boom axis they follow (pi/2) sin theta_k; they peak at k = 52.
constexpr float kForwardWeights[kAngleSteps / 2] = {
    0.0137068508f, 0.0410981923f, 0.068422541f, 0.0956355259f, 0.122693218f,
    0.149552286f, 0.1761702f, 0.20250535f, 0.228517219f, 0.254166573f,
    0.279415518f, 0.30422771f, 0.328568488f, 0.352404892f, 0.375705868f,
    0.398442298f, 0.420587182f, 0.442115575f, 0.463004708f, 0.483234048f,
    0.502785325f, 0.521642566f, 0.53979212f, 0.557222545f, 0.57392472f,
    0.589891851f, 0.605119288f, 0.619604707f, 0.63334775f, 0.646350265f,
    0.658616066f, 0.670150876f, 0.680962443f, 0.691060007f, 0.700454772f,
    0.709159374f, 0.717187881f, 0.72455591f, 0.731280148f, 0.737378716f,
    0.74287051f, 0.747775614f, 0.752114832f, 0.755909681f, 0.759182453f,
    0.761955857f, 0.76425308f, 0.766097724f, 0.767513454f, 0.768524289f,
    0.769154191f, 0.76942724f, 0.769367218f, 0.768998027f, 0.768343151f,
    0.767425895f, 0.766269028f, 0.76489526f, 0.763326526f, 0.761584401f,
    0.759690046f, 0.757633865f, 0.755525768f, 0.753294945f, 0.750990152f,
    0.748629212f, 0.74622947f, 0.743807495f, 0.741379082f, 0.738959372f,
    0.736562908f, 0.734203279f, 0.731893539f, 0.729645848f, 0.727471769f,
    0.725382149f, 0.723387003f, 0.721495748f, 0.719717085f, 0.718058944f,
    0.716528594f, 0.715132713f, 0.713877141f, 0.712767065f, 0.711807191f,
    0.711001337f, 0.710352778f, 0.70986408f, 0.709537208f, 0.709373415f,
};

// Applied once to every weight; it raises every gain by 0.013 dB.
constexpr float kWeightScale = 0.997f;
constexpr float kHalfStep = 0.5f;            // step k is centred on k - 0.5 degrees
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kHalfPi = 1.57079637f;       // pi / 2 in single precision

}  // namespace

void BuildAngleTables(AngleTables& tables) {
  AngleVec& WgtTab = tables.WgtTab;
  AngleVec& CosTab = tables.CosTab;
  AngleVec& DipTab = tables.DipTab;

  for (int k = 1; k <= kAngleSteps / 2; ++k) WgtTab(k) = kForwardWeights[k - 1];

  for (int k = 1; k <= kAngleSteps; ++k) {
    // The rear half mirrors the forward half, so the scaled value is written
    // to both WgtTab(k) and WgtTab(181 - k) and the factor is applied once.
    if (k <= kAngleSteps / 2) {
      WgtTab(k) = static_cast<float>(double{kWeightScale} * WgtTab(k));
      WgtTab(kAngleSteps + 1 - k) = WgtTab(k);
    }
    const float theta = static_cast<float>(
        (static_cast<double>(k) - kHalfStep) / kDegreesPerRadian);
    CosTab(k) = static_cast<float>(std::cos(double{theta}));

    // theta never reaches 90 degrees, so CosTab(k) is never zero and the
    // quotient stays finite.
    const float s = static_cast<float>(std::sin(double{theta}) * kHalfPi);
    const float c = static_cast<float>(std::cos(double{s}));
    const float q = static_cast<float>(double{c} / CosTab(k));
    DipTab(k) = static_cast<float>(double{q} * q);
  }
}

}  // namespace qyx
