// The variables of a search: which values of a design move, their bounds,
// and the design that a vector of them stands for.
//
// A variable is the length of an element's outer tube or the spacing of two
// neighbouring elements, in inches. With the boom kept, the last spacing is
// not a variable: it is the kept boom less the others, and its bounds are a
// constraint of the search. Every bound lies on the build step's grid.
#ifndef QYX_OPT_LAYOUT_H_
#define QYX_OPT_LAYOUT_H_

#include <string>
#include <vector>

#include "model/model.h"
#include "opt/optimise.h"

namespace qyx {

struct Variable {
  enum class Kind { kOuterTube, kSpacing };
  Kind kind = Kind::kOuterTube;
  int element = 0;  // the element; for a spacing, the one behind it
  double lo = 0;    // inches
  double hi = 0;
};

struct Layout {
  YagiDesign start{};
  std::vector<Variable> vars;
  double step = 0.001;
  const LengthUnit* unit = &Inches();  // the design's own, which values are rounded in
  BoomRule boom = BoomRule::kKeep;
  bool keep_order = false;
  bool taper_directors = false;
  double boom_in = 0;          // kKeep: the kept boom; kMax: the cap; inches
  // The bounds of every spacing, also of one that is not a variable.
  std::vector<double> spacing_lo, spacing_hi;  // index: element behind it
  int derived_spacing = 0;     // kKeep: the spacing the boom decides (Numel - 1)
};

// The layout for `start`, or an error text when the options do not fit it.
std::string MakeLayout(const YagiDesign& start, const GeometryOptions& options, Layout& layout);

// The variables' values in `design` (of the same shape as the layout's),
// each clamped into its bounds.
std::vector<double> PointOf(const Layout& layout, const YagiDesign& design);

// The design `x` stands for, every changed value as the design file stores it.
YagiDesign DesignAt(const Layout& layout, const std::vector<double>& x);

// How far (inches) the design at `x` lies outside the bounds that are not
// variables' own: the derived spacing with the boom kept, the cap of a
// capped boom, with keep_order a director longer than the longest driven
// element or a reflector shorter than the shortest, and with
// taper_directors a director longer than the one before it. 0 when within
// them.
double GeometryExcess(const Layout& layout, const std::vector<double>& x);
// The spacing and boom part of it alone.
double SpacingExcess(const Layout& layout, const std::vector<double>& x);
// The order part of it alone (keep_order and taper_directors).
double ElementOrderExcess(const Layout& layout, const std::vector<double>& x);

// `x` on the step's grid and within the bounds.
std::vector<double> OnGrid(const Layout& layout, const std::vector<double>& x);

// The free-space wavelength at the band's centre, inches.
double CentreWaveLen(const YagiDesign& design);

}  // namespace qyx

#endif  // QYX_OPT_LAYOUT_H_
