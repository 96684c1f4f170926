#include "construction/boom_correction.h"

#include "model/model.h"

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

MeasuredElements MeasuredElementsAt(double wavelength) {
  // The measurements' range is a fraction of a wavelength on 2 m.
  auto at = [&](double mm, double mhz) {
    return mm / 25.4 * wavelength / (double{kInchesPerWavelength} / mhz);
  };
  return {at(kThinnestMeasuredElementMm, kMeasuredBandLowMhz),
          at(kThickestMeasuredElementMm, kMeasuredBandHighMhz)};
}

bool MeasurementsCover(double element_diameter, double wavelength) {
  // A diameter typed as 4 mm is stored as the float nearest 4 / 25.4 inch,
  // and the band centre's wavelength as a float too: a few parts in 10^7
  // to either side.
  constexpr double kSlack = 1e-6;
  const MeasuredElements range = MeasuredElementsAt(wavelength);
  return element_diameter >= range.thinnest * (1 - kSlack) &&
         element_diameter <= range.thickest * (1 + kSlack);
}

}  // namespace qyx
