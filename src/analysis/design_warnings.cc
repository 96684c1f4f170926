/*
 * Checks a design for probable typing errors and returns the findings as text, changing nothing in
 * the design. The band edges are compared first; the equivalent lengths are then computed at both
 * ends of the band, and one pass over the elements tests each length and the gap to the next
 * element. The tests are independent, so one element can give several warnings.
 */
#include "analysis/design_warnings.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "elements/taper_equiv.h"

namespace qyx {
namespace {

// A figure as a warning shows it: up to five significant digits.
std::string Shown(double value) {
  std::ostringstream text;
  // The classic locale keeps the decimal point a point whatever the program's global locale is.
  text.imbue(std::locale::classic());
  text.precision(5);
  text << value;
  return text.str();
}

std::string Element(int i) { return "element " + std::to_string(i); }

float LargestDiameter(const YagiDesign& d, int i) {
  float most = 0.0f;
  for (int j = 1; j <= d.MaxSeg(i); ++j) most = std::max(most, d.SegDia(i, j));
  return most;
}

// EqLen(i) over half a wavelength at `f`.
double HalfWaves(const ElectricalModel& m, int i, float f) {
  const double half_wave = double{kInchesPerWavelength} / f / 2.0;
  return double{m.EqLen(i)} / half_wave;
}

}  // namespace

std::vector<std::string> DesignWarnings(const YagiDesign& d) {
  std::vector<std::string> warnings;
  if (d.FreqLow > d.FreqHigh) {
    warnings.push_back("band: the low edge " + Shown(d.FreqLow) + " MHz lies above the high edge " +
                       Shown(d.FreqHigh) + " MHz; the sweep runs downwards (edges swapped?)");
  }

  // Sorted here so that the length test below still holds when the edges were entered the wrong
  // way round.
  const float bottom = std::min(d.FreqLow, d.FreqHigh);
  const float top = std::max(d.FreqLow, d.FreqHigh);
  ElectricalModel at_bottom{};
  ElectricalModel at_top{};
  TaperEquiv(d.Numel, d.SegLen, d.SegDia, bottom, at_bottom.EqLen, at_bottom.StdDia, d.MaxSeg,
             d.ElSpace, at_bottom.ElPos);
  TaperEquiv(d.Numel, d.SegLen, d.SegDia, top, at_top.EqLen, at_top.StdDia, d.MaxSeg, d.ElSpace,
             at_top.ElPos);

  for (int i = 1; i <= d.Numel; ++i) {
    // The electrical length grows with frequency: the band's top is its
    // longest, its bottom its shortest.
    const double longest = HalfWaves(at_top, i, top);
    const double shortest = HalfWaves(at_bottom, i, bottom);
    // The whole range must lie outside: 0.55 to 0.58 warns, 0.55 to 0.61 does not.
    if (longest < kShortOfResonance || shortest > kLongOfResonance) {
      warnings.push_back(Element(i) + ": equivalent length " + Shown(shortest) + " to " +
                         Shown(longest) +
                         " of a half wave across the band, far from "
                         "resonance (a length mistyped?)");
    }
    // ElSpace(i) is the gap from element i to i + 1, so the last element has none.
    if (i == d.Numel) continue;
    const float space = d.ElSpace(i);
    if (space < 0.0f) {
      warnings.push_back(Element(i + 1) + ": stands " + Shown(-space) + " in behind " + Element(i) +
                         " (spacing " + Shown(space) + " in); elements go from the rear forwards");
    }
    // Half the sum of the largest diameters: tubes of 1 in and 0.5 in touch at 0.75 in. The sign
    // of the spacing is ignored, so -0.5 in gives both this warning and the one above.
    const double touching = (double{LargestDiameter(d, i)} + LargestDiameter(d, i + 1)) / 2.0;
    if (std::fabs(double{space}) < touching) {
      warnings.push_back(Element(i) + ": spacing " + Shown(space) + " in to " + Element(i + 1) +
                         " is smaller than the tubes beside it (" + Shown(LargestDiameter(d, i)) +
                         " in and " + Shown(LargestDiameter(d, i + 1)) + " in across)");
    }
  }
  return warnings;
}

}  // namespace qyx
