/*
 * Turns a design's dimensions into plain-text warnings, without running the sweep. DesignWarnings
 * has TaperEquiv reduce the tapered elements to equivalent lengths and diameters at both band
 * edges and at the centre, then sets these against a half wave, the spacings and the tubes.
 * BackwardsBeamWarning needs F/B figures already computed, so its caller runs it after a sweep.
 * Neither changes its input or stops a run, and a design with nothing to report gives an empty
 * result.
 */
#include "analysis/design_warnings.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "elements/taper_equiv.h"
#include "io/float_text.h"
#include "model/band_values.h"

namespace qyx {
namespace {

// A figure as a warning shows it: up to five significant digits.
std::string Shown(double value) {
  std::ostringstream text;
  // The classic locale keeps the decimal sign a point and adds no digit grouping, whatever global
  // locale the program runs in.
  text.imbue(std::locale::classic());
  text.precision(5);
  text << value;
  return text.str();
}

std::string Element(int i) { return "element " + std::to_string(i); }

// Segments count from 1. The widest tube is taken wherever it sits along the element, so the
// spacing check errs towards warning.
float LargestDiameter(const YagiDesign& d, int i) {
  float most = 0.0f;
  for (int j = 1; j <= d.MaxSeg(i); ++j) most = std::max(most, d.SegDia(i, j));
  return most;
}

// EqLen(i) over half a wavelength at `f`.
double HalfWaves(const ElectricalModel& m, int i, float f) {
  // Dividing the constant by a frequency in MHz gives the wavelength in inches, the unit of EqLen.
  // The result is a plain ratio: 1.0 is exactly a half wave.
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

  // Sorted again here, because swapped edges only draw a warning above and the checks below still
  // need the true bottom and top.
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
    // The whole band has to miss: an element running from 0.50 to 0.58 is reported, one from 0.55
    // to 0.62 is not, since it passes 0.6 at the top.
    if (longest < kShortOfResonance || shortest > kLongOfResonance) {
      warnings.push_back(Element(i) + ": equivalent length " + Shown(shortest) + " to " +
                         Shown(longest) +
                         " of a half wave across the band, far from "
                         "resonance (a length mistyped?)");
    }
    // ElSpace(i) is the gap from element i to i + 1, so the last element has none and the checks
    // below would read past it.
    if (i == d.Numel) continue;
    const float space = d.ElSpace(i);
    if (space < 0.0f) {
      warnings.push_back(Element(i + 1) + ": stands " + Shown(-space) + " in behind " + Element(i) +
                         " (spacing " + Shown(space) + " in); elements go from the rear forwards");
    }
    // Half the sum of two diameters is the centre distance at which the tubes touch: 1.0 in and
    // 0.5 in give 0.75 in. The spacing is compared without its sign, so -0.5 in draws this warning
    // as well as the one above.
    const double touching = (double{LargestDiameter(d, i)} + LargestDiameter(d, i + 1)) / 2.0;
    if (std::fabs(double{space}) < touching) {
      warnings.push_back(Element(i) + ": spacing " + Shown(space) + " in to " + Element(i + 1) +
                         " is smaller than the tubes beside it (" + Shown(LargestDiameter(d, i)) +
                         " in and " + Shown(LargestDiameter(d, i + 1)) + " in across)");
    }
  }

  // The elements too thick for the model, at the band centre.
  const BandValues band = DeriveBandValues(d.FreqLow, d.FreqHigh);
  ElectricalModel centre{};
  TaperEquiv(d.Numel, d.SegLen, d.SegDia, band.FreqMid, centre.EqLen, centre.StdDia, d.MaxSeg,
             d.ElSpace, centre.ElPos);
  std::vector<int> thick;
  double fewest = 0, most = 0;
  for (int i = 1; i <= d.Numel; ++i) {
    const double diameters = double{centre.EqLen(i)} / centre.StdDia;
    // Written as a negation so that a ratio that is not a number is passed over instead of being
    // reported as thick.
    if (!(diameters < kFewestDiametersLong)) continue;
    if (thick.empty() || diameters < fewest) fewest = diameters;
    if (thick.empty() || diameters > most) most = diameters;
    thick.push_back(i);
  }
  if (!thick.empty()) {
    // "element 4", "elements 1 to 11" (a run), "elements 2, 5 and 7".
    const bool one = thick.size() == 1;
    // The indices were collected in ascending order without repeats, so they are consecutive
    // exactly when the span equals the count: 2, 5, 7 span 6 but are 3.
    const bool run = thick.back() - thick.front() + 1 == static_cast<int>(thick.size());
    std::string which = one ? Element(thick.front()) : "elements ";
    if (!one && run) {
      which += std::to_string(thick.front()) + " to " + std::to_string(thick.back());
    } else if (!one) {
      for (std::size_t k = 0; k < thick.size(); ++k) {
        which += (k == 0 ? "" : k + 1 == thick.size() ? " and " : ", ") + std::to_string(thick[k]);
      }
    }
    warnings.push_back(
        which + ": only " + FixedText(fewest, 1) +
        (one ? "" : " to " + FixedText(most, 1)) +
        " diameters long at the band centre (equivalent length over diameter); the model's "
        "sinusoidal current holds for thinner elements, " +
        Shown(kFewestDiametersLong) +
        " diameters long and more, so its figures (F/B most of all) are far from a moment "
        "method's here: check them in nec2c (--check-nec)");
  }
  return warnings;
}

std::optional<std::string> BackwardsBeamWarning(const std::vector<PointFb>& points) {
  int below = 0;
  const PointFb* lowest = nullptr;
  for (const PointFb& p : points) {
    // Exactly 0 dB does not count, nor does a value that is not a number. Of equal lowest points
    // the first is the one named.
    if (!(p.fb_db < 0)) continue;
    ++below;
    if (!lowest || p.fb_db < lowest->fb_db) lowest = &p;
  }
  if (lowest == nullptr) return std::nullopt;
  return "F/B is below 0 dB at " + std::to_string(below) + " of the " +
         std::to_string(points.size()) + " points (" + FixedText(lowest->fb_db, 2) + " dB at " +
         FixedText(lowest->mhz, 3) +
         " MHz at its lowest): the beam fires backwards or elsewhere there, so the forward gain is "
         "not the beam's; check the design in nec2c (--check-nec)";
}

}  // namespace qyx
