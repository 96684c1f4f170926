/*
 * Derives the sweep and boom values from a design and uses them to find elements that coincide.
 * ElementsAtOnePlace takes the step from DeriveBandValues, the frequencies from SweepFrequenciesOf
 * and the positions from PlaceElements. Intermediate results are rounded to float at set points,
 * and changing where that happens can change the results.
 */
#include "model/band_values.h"

#include <cmath>

namespace qyx {

BandValues DeriveBandValues(float FreqLow, float FreqHigh) {
  BandValues band;
  // The division is done in double and rounded once: 14 to 14.36 MHz gives a step of about 0.02.
  band.FreqStep = static_cast<float>((static_cast<double>(FreqHigh) - FreqLow) / 18.0);
  // The centre is the geometric mean; the product is stored before the root.
  const float p = static_cast<float>(static_cast<double>(FreqHigh) * FreqLow);
  band.FreqMid = static_cast<float>(std::sqrt(static_cast<double>(p)));
  band.WaveLen = static_cast<float>(static_cast<double>(kInchesPerWavelength) / band.FreqMid);
  return band;
}

SweepFrequencies SweepFrequenciesOf(float FreqLow, float FreqStep) {
  SweepFrequencies freq;
  float f = FreqLow;
  for (int point = 1; point <= kSweepPoints; ++point) {
    freq(point) = f;
    f = f + FreqStep;
  }
  return freq;
}

float BoomFtOf(const YagiDesign& design) {
  float s = 0;
  for (int i = 1; i <= design.Numel; ++i) s = s + design.ElSpace(i);
  // Inches to feet: spacings adding up to 72 give 6.
  return static_cast<float>(static_cast<double>(s) / 12.0);
}

void PlaceElements(int Numel, const ElementVec& ElSpace, float f, ElementVec& ElPos) {
  if (Numel < 1) return;
  ElPos(1) = 0.0f;
  const float lambda = static_cast<float>(static_cast<double>(kInchesPerWavelength) / f);
  for (int i = 2; i <= Numel; ++i) {
    // ElSpace(i - 1) is the gap between element i - 1 and element i.
    ElPos(i) = static_cast<float>(static_cast<double>(ElSpace(i - 1)) / lambda + ElPos(i - 1));
  }
}

bool ElementsAtOnePlace(const YagiDesign& design, int& first, int& second) {
  const BandValues band = DeriveBandValues(design.FreqLow, design.FreqHigh);
  const SweepFrequencies freq = SweepFrequenciesOf(design.FreqLow, band.FreqStep);
  ElementVec pos{};
  // The wavelength changes with each point, so two positions may round together at one frequency
  // and stay apart at another.
  for (int point = 1; point <= kSweepPoints; ++point) {
    PlaceElements(design.Numel, design.ElSpace, freq(point), pos);
    for (int j = 2; j <= design.Numel; ++j) {
      for (int i = 1; i < j; ++i) {
        // Exact equality is meant: a gap of 1e-9 wavelengths after position 1.0 is lost in float,
        // and both elements land on 1.0.
        if (pos(i) == pos(j)) {
          first = i;
          second = j;
          return true;
        }
      }
    }
  }
  return false;
}

std::string AtOnePlaceText(int first, int second) {
  return "element " + std::to_string(second) + " stands at the same place on the boom as element " +
         std::to_string(first);
}

}  // namespace qyx
