#include "plot/text_measure.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <mutex>
#include <string>

namespace qyx {
namespace {

// Used only when cairo cannot measure: the widest advance of a Latin
// capital (W) and the descent, as shares of the font size.
constexpr double kWidestAdvance = 1.03;
constexpr double kDescentShare = 0.3;

// Cairo and fontconfig keep their font caches for the life of the process.
// Released at exit, after the last measurement, so that a leak checker sees
// a clean end (every worker that measures has been joined by then).
struct FontCachesAtExit {
  ~FontCachesAtExit() {
    cairo_debug_reset_static_data();
    FcFini();
  }
};

}  // namespace

void HoldFontCachesUntilExit() {
  static std::once_flag once;
  std::call_once(once, [] { static FontCachesAtExit release; });
}

TextExtent MeasureText(std::string_view utf8, double size, bool bold) {
  HoldFontCachesUntilExit();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, kPlotFontFamily, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  // Unhinted metrics: the advances a scalable renderer uses, not rounded to
  // whole pixels.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  const std::string text(utf8);  // cairo reads a terminated string
  cairo_text_extents_t glyphs;
  cairo_text_extents(cr, text.c_str(), &glyphs);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  TextExtent extent;
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
    extent.width = glyphs.x_advance;
    extent.ascent = font.ascent;
    extent.descent = font.descent;
  } else {
    // No font could be loaded: a width no Latin line of that size exceeds.
    std::size_t characters = 0;
    for (const char c : utf8) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    extent.width = kWidestAdvance * size * static_cast<double>(characters);
    extent.ascent = size;
    extent.descent = kDescentShare * size;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return extent;
}

}  // namespace qyx
