// The size of a line of text as the plots set it, measured by cairo with the
// font the SVG names first (DejaVu Sans, regular or bold) through the same
// font configuration a renderer on this machine uses, so that labels are
// placed from their real extents rather than from a guess per character.
#ifndef QYX_PLOT_TEXT_MEASURE_H_
#define QYX_PLOT_TEXT_MEASURE_H_

#include <string_view>

namespace qyx {

// The family the plots ask for, first in their font-family list.
inline constexpr const char* kPlotFontFamily = "DejaVu Sans";

struct TextExtent {
  double width = 0;    // advance of the whole line, pixels
  double ascent = 0;   // above the baseline: the font's, not the glyphs'
  double descent = 0;  // below the baseline
};

// Cairo and fontconfig keep their font caches for the life of the process;
// once this has been called, they are released at exit, so that a leak
// checker sees a clean end. Whatever draws text with cairo calls it first.
void HoldFontCachesUntilExit();

// `utf8` must be valid UTF-8 (XmlText's output is). Safe to call from
// several threads at once.
TextExtent MeasureText(std::string_view utf8, double size, bool bold);

}  // namespace qyx

#endif  // QYX_PLOT_TEXT_MEASURE_H_
