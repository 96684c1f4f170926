// The angle tables, built once at start: CosTab(k) = cos theta_k, DipTab(k)
// the squared half-wave dipole factor (cos((pi/2) sin theta_k) / cos
// theta_k)^2 and WgtTab(k) the weights of the gain average, for theta_k =
// (k - 0.5) degrees, k = 1..180.
//
// WgtTab(1..90) starts from the 90 stored weights below; at each k <= 90 the
// weight is multiplied by 0.997 and the product also written to
// WgtTab(181 - k). theta, each table entry and the dipole factor's s, c and
// q are rounded to float where they are stored; each formula is carried in
// double. Kept apart from the program's tables, so that a sweep held against
// this one does not share its weights.
#include "reference_sweep.h"

#include <cmath>

namespace qyx::reference {
namespace {

// The stored weights of k = 1..90 as the weight table prints them, ten to
// a row, the row's first k before it.
constexpr float kStoredWeights[90] = {
    /*  1 */ 0.0137068508f, 0.0410981923f, 0.068422541f, 0.0956355259f, 0.122693218f,
             0.149552286f, 0.1761702f, 0.20250535f, 0.228517219f, 0.254166573f,
    /* 11 */ 0.279415518f, 0.30422771f, 0.328568488f, 0.352404892f, 0.375705868f,
             0.398442298f, 0.420587182f, 0.442115575f, 0.463004708f, 0.483234048f,
    /* 21 */ 0.502785325f, 0.521642566f, 0.53979212f, 0.557222545f, 0.57392472f,
             0.589891851f, 0.605119288f, 0.619604707f, 0.63334775f, 0.646350265f,
    /* 31 */ 0.658616066f, 0.670150876f, 0.680962443f, 0.691060007f, 0.700454772f,
             0.709159374f, 0.717187881f, 0.72455591f, 0.731280148f, 0.737378716f,
    /* 41 */ 0.74287051f, 0.747775614f, 0.752114832f, 0.755909681f, 0.759182453f,
             0.761955857f, 0.76425308f, 0.766097724f, 0.767513454f, 0.768524289f,
    /* 51 */ 0.769154191f, 0.76942724f, 0.769367218f, 0.768998027f, 0.768343151f,
             0.767425895f, 0.766269028f, 0.76489526f, 0.763326526f, 0.761584401f,
    /* 61 */ 0.759690046f, 0.757633865f, 0.755525768f, 0.753294945f, 0.750990152f,
             0.748629212f, 0.74622947f, 0.743807495f, 0.741379082f, 0.738959372f,
    /* 71 */ 0.736562908f, 0.734203279f, 0.731893539f, 0.729645848f, 0.727471769f,
             0.725382149f, 0.723387003f, 0.721495748f, 0.719717085f, 0.718058944f,
    /* 81 */ 0.716528594f, 0.715132713f, 0.713877141f, 0.712767065f, 0.711807191f,
             0.711001337f, 0.710352778f, 0.70986408f, 0.709537208f, 0.709373415f,
};

constexpr float kScale = 0.997f;
constexpr float kHalf = 0.5f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kHalfPi = 1.57079637f;

}  // namespace

void BuildAngleTables(AngleTables& tables) {
  for (int k = 1; k <= 90; ++k) tables.WgtTab(k) = kStoredWeights[k - 1];
  for (int k = 1; k <= kAngleSteps; ++k) {
    if (k <= 90) {
      tables.WgtTab(k) = static_cast<float>(double{kScale} * tables.WgtTab(k));
      tables.WgtTab(181 - k) = tables.WgtTab(k);
    }
    const float theta = static_cast<float>((double(k) - kHalf) / kDegreesPerRadian);
    tables.CosTab(k) = static_cast<float>(std::cos(double{theta}));
    const float s = static_cast<float>(std::sin(double{theta}) * kHalfPi);
    const float c = static_cast<float>(std::cos(double{s}));
    const float q = static_cast<float>(double{c} / tables.CosTab(k));
    tables.DipTab(k) = static_cast<float>(double{q} * q);
  }
}

}  // namespace qyx::reference
