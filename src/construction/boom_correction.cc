#include "construction/boom_correction.h"

namespace qyx {

std::optional<double> BoomCorrectionOnce(double boom_diameter, double wavelength) {
  const double b = boom_diameter / wavelength;
  if (!(b >= 0 && b < kWidestCorrectedBoomWl)) return std::nullopt;
  return boom_diameter * (12.5975 * b - 114.5 * b * b);
}

int CorrectionsFor(BoomMounting mounting) {
  switch (mounting) {
    case BoomMounting::kInsulated: return 1;
    case BoomMounting::kBonded: return 2;
    case BoomMounting::kNone: break;
  }
  return 0;
}

bool CorrectionCovers(double element_diameter) {
  // A diameter typed as 4 mm is stored as the float nearest 4 / 25.4 inch,
  // a few parts in 10^8 to either side.
  constexpr double kSlack = 1e-6;
  const double mm = element_diameter * 25.4;
  return mm >= kThinnestCorrectedElementMm * (1 - kSlack) &&
         mm <= kThickestCorrectedElementMm * (1 + kSlack);
}

}  // namespace qyx
