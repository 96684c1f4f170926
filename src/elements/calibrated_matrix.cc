#include "elements/calibrated_matrix.h"

#include <cmath>

#include "elements/calibration.h"
#include "elements/sinusoidal_impedance.h"

namespace qyx {

void FillCalibratedZMatrix(ImpedanceMatrix& Z, const ElementVec& EqLen, const ElementVec& ElPos,
                           float StdDia, float Freq, int Numel, float TransZo, float& PhaseLen,
                           CalibratedElements& elements) {
  // lambda and PhaseLen as the specified model forms them, so that the line
  // is the one its solver and feed impedance take.
  const float lambda = static_cast<float>(static_cast<double>(kInchesPerWavelength) / Freq);
  PhaseLen = static_cast<float>((static_cast<double>(ElPos(3)) - ElPos(2)) * kTwoPi);
  const double radius = double{StdDia} / (2.0 * lambda);
  const Calibration& cal = NecCalibration();
  const double u = CalibratedU(radius);
  const double length_factor = cal.LengthFactor(u);
  const double self_scale = cal.self_scale(u);
  const double mutual_scale = cal.mutual_scale(u);

  for (int i = 1; i <= Numel; ++i) {
    elements.h[i - 1] = length_factor * double{EqLen(i)} / (2.0 * lambda);
  }
  // Entry (i, j) and (j, i) from the pair's integrals.
  const auto store = [&](int i, int j, const SineCosine (&integrals)[kMutualArguments]) {
    const double hi = elements.h[i - 1];
    const double hj = elements.h[j - 1];
    Impedance z;
    double r_scale, x_scale;
    if (i == j) {
      z = CentreSelfZFrom(hi, integrals);
      r_scale = self_scale;
      x_scale = 1.0;
    } else {
      z = CentreMutualZFrom(hi, hj, integrals);
      r_scale = x_scale = mutual_scale;
    }
    elements.R[i - 1][j - 1] = elements.R[j - 1][i - 1] = z.real();
    float R = static_cast<float>(r_scale * z.real());
    float X = static_cast<float>(x_scale * z.imag());
    if (i == j && j == 2) {
      const float tan_phase = static_cast<float>(std::tan(static_cast<double>(PhaseLen)));
      X = static_cast<float>(static_cast<double>(tan_phase) * TransZo + X);
    }
    Z(i, j) = {R, X};
    Z(j, i) = {R, X};
  };

  // The pairs i <= j row by row, a batch at a time: the nine arguments of
  // each, their integrals together (across lanes where the core has them),
  // then each pair's impedance from its own.
  constexpr int kBatch = 28;
  int pair_i[kBatch], pair_j[kBatch];
  double x[kBatch][kMutualArguments];
  SineCosine e[kBatch][kMutualArguments];
  int batched = 0;
  const auto flush = [&] {
    ExactSiCiAcross(&x[0][0], batched * kMutualArguments, &e[0][0]);
    for (int p = 0; p < batched; ++p) store(pair_i[p], pair_j[p], e[p]);
    batched = 0;
  };
  for (int i = 1; i <= Numel; ++i) {
    for (int j = i; j <= Numel; ++j) {
      const double hi = elements.h[i - 1];
      const double hj = elements.h[j - 1];
      MutualArguments(hi, hj, i == j ? radius : std::fabs(double{ElPos(i)} - ElPos(j)), x[batched]);
      pair_i[batched] = i;
      pair_j[batched++] = j;
      if (batched == kBatch) flush();
    }
  }
  if (batched > 0) flush();
}

}  // namespace qyx
