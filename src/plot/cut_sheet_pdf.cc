#include "plot/cut_sheet_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "construction/builder_lengths.h"
#include "construction/cut_step.h"
#include "io/float_text.h"
#include "io/label_text.h"
#include "plot/plot_canvas.h"
#include "plot/text_measure.h"

namespace qyx {
namespace {

// Points. The page is A4; what is drawn keeps within the width of A4 and
// the height of Letter, half an inch in from every edge of either.
constexpr double kPageWidth = 595.276;
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 36;
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
constexpr double kContentBottom = 792 - kMargin;
constexpr double kDrawingHeight = 250;
constexpr double kLargestTextSize = 8.5;
constexpr double kSmallestTextSize = 3.5;
constexpr double kReadableTextSize = 6.5;
constexpr double kPointsPerInch = 72;
const char* kMonospace = "DejaVu Sans Mono";

// The drawing's scales, 1:N, the largest that fits being taken.
constexpr double kScales[] = {1,   2,   2.5,  5,    10,   20,   25,    50,    100,   200,
                              250, 500, 1000, 2000, 2500, 5000, 10000, 20000, 50000, 100000};

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void Colour(cairo_t* cr, double r, double g, double b) { cairo_set_source_rgb(cr, r, g, b); }

void Line(cairo_t* cr, double x0, double y0, double x1, double y1, double width) {
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

double Width(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return e.x_advance;
}

// `text` with its baseline at y: from x, centred on it or ending at it.
void Text(cairo_t* cr, double x, double y, const std::string& text, Anchor anchor = Anchor::kStart) {
  const double w = Width(cr, text);
  cairo_move_to(cr, anchor == Anchor::kStart ? x : anchor == Anchor::kMiddle ? x - w / 2 : x - w, y);
  cairo_show_text(cr, text.c_str());
}

void Font(cairo_t* cr, const char* family, double size, bool bold = false) {
  cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// `text` cut with an ellipsis until it is no wider than `width`: at its end,
// or at its start (a path, whose file name is at the end).
std::string Fitted(cairo_t* cr, std::string text, double width, bool from_start) {
  if (Width(cr, text) <= width) return text;
  const std::string ellipsis = "\u2026";
  auto boundary = [&](std::size_t i) {
    return i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  };
  while (!text.empty()) {
    if (from_start) {
      std::size_t cut = 1;
      while (!boundary(cut)) ++cut;
      text.erase(0, cut);
      if (Width(cr, ellipsis + text) <= width) return ellipsis + text;
    } else {
      std::size_t cut = text.size() - 1;
      while (cut > 0 && !boundary(cut)) --cut;
      text.erase(cut);
      if (Width(cr, text + ellipsis) <= width) return text + ellipsis;
    }
  }
  return ellipsis;
}

// The sheet's lines broken at blanks to at most `columns` characters, the
// continuation of a broken line indented by two.
std::vector<std::string> Wrapped(const std::string& text, std::size_t columns) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() && start > text.size()) break;
    std::string indent;
    while (line.size() + indent.size() > columns) {
      const std::size_t room = columns - indent.size();
      std::size_t cut = line.rfind(' ', room);
      if (cut == std::string::npos || cut == 0) cut = room;
      lines.push_back(indent + line.substr(0, cut));
      line = line.substr(cut);
      while (!line.empty() && line.front() == ' ') line.erase(0, 1);
      indent = "  ";
    }
    lines.push_back(indent + line);
  }
  return lines;
}

// A round length for the scale bar in `unit`: 1, 2 or 5 times a power of
// ten of it, the longest no longer than `most` (in the unit).
double RoundBar(double most) {
  double bar = std::pow(10.0, std::floor(std::log10(most)));
  if (5 * bar <= most) return 5 * bar;
  if (2 * bar <= most) return 2 * bar;
  return bar;
}

}  // namespace

CutSheetPage CutSheetPdf(const CutSheet& sheet, const YagiDesign& d, const DesignDetails& details,
                         const std::string& name) {
  HoldFontCachesUntilExit();
  CutSheetPage page;
  const LengthUnit& unit = *details.unit;
  const std::string key(unit.key);
  auto cut = [&](double inches) { return CutLengthText(inches, sheet.step, unit); };

  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(AppendBytes, &page.pdf, kPageWidth, kPageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE,
                                 PlotText("Cut sheet: " + LabelOf(d)).c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "qyx-batch");
  cairo_t* cr = cairo_create(surface);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);

  // The heading: the design's label, then its file and the scale.
  double longest = 0;
  for (const CutElement& e : sheet.elements) longest = std::max(longest, e.full_length);
  const double boom = std::max(sheet.boom_total, 1e-9);
  const double room_x = kContentWidth - 20;
  const double room_y = kDrawingHeight - 50;
  page.scale = kScales[std::size(kScales) - 1];
  for (const double n : kScales) {
    if (boom / n * kPointsPerInch <= room_x && longest / n * kPointsPerInch <= room_y) {
      page.scale = n;
      break;
    }
  }
  // Past the coarsest round scale, the scale that fits, whatever it is.
  double points = kPointsPerInch / page.scale;  // per inch of the beam
  if (boom * points > room_x || longest * points > room_y) {
    points = std::min(room_x / boom, room_y / std::max(longest, 1e-9));
    page.scale = kPointsPerInch / points;
  }
  const std::string scale_text =
      page.scale == std::floor(page.scale) && page.scale < 1e9
          ? "1:" + std::to_string(static_cast<long long>(page.scale))
          : "1:" + FixedText(page.scale, 1);
  Colour(cr, 0, 0, 0);
  Font(cr, kPlotFontFamily, 13, true);
  double y = kMargin + 13;
  Text(cr, kMargin, y, Fitted(cr, PlotText(LabelOf(d)), kContentWidth, false));
  Font(cr, kPlotFontFamily, 8.5);
  y += 14;
  // The file's name whole where it fits, else its path cut from the left.
  Text(cr, kMargin, y, Fitted(cr, PlotText(name), kContentWidth, true));
  y += 11;
  Text(cr, kMargin, y,
       "Cut sheet, lengths in " + std::string(unit.plural) + ", drawn to scale " + scale_text +
           ": printed at actual size (A4 or Letter), a rule on the drawing reads the beam");

  // The beam: the boom from end to end, each element at its hole, each tube
  // as long and as thick as it is cut (never thinner than a hairline).
  // As tall as the elements are drawn, no taller: a long boom's short
  // elements leave the room to the figures.
  const double drawn_y = std::max(longest * points, 40.0);
  const double top = y + 10;
  const double centre_y = top + 18 + drawn_y / 2;
  const double left = kMargin + 10 + (room_x - boom * points) / 2;
  Colour(cr, 0.5, 0.5, 0.5);
  const double boom_width =
      std::max(1.5, details.boom && details.boom->diameter > 0 ? details.boom->diameter * points : 2.0);
  Line(cr, left, centre_y, left + boom * points, centre_y, boom_width);
  Font(cr, kPlotFontFamily, 6.5);
  double last_number = -1e9, last_length = -1e9;
  for (const CutElement& e : sheet.elements) {
    const double x = left + e.from_rear * points;
    Colour(cr, 0.12, 0.31, 0.60);
    double from = e.half ? sheet.gap / 2 : 0;
    for (int j = 1; j <= d.MaxSeg(e.number); ++j) {
      const double to = from + e.exposed[static_cast<std::size_t>(j - 1)];
      const double width = std::max(0.4, d.SegDia(e.number, j) * points);
      Line(cr, x, centre_y - from * points, x, centre_y - to * points, width);
      Line(cr, x, centre_y + from * points, x, centre_y + to * points, width);
      from = to;
    }
    // Its number over its tip and its full length under the other, where
    // they clear the last ones set.
    Colour(cr, 0, 0, 0);
    const std::string number = std::to_string(e.number);
    const std::string full = cut(e.full_length);
    const double half = e.full_length / 2 * points;
    if (x - Width(cr, number) / 2 > last_number + 2) {
      Text(cr, x, centre_y - half - 3, number, Anchor::kMiddle);
      last_number = x + Width(cr, number) / 2;
    }
    if (x - Width(cr, full) / 2 > last_length + 2) {
      Text(cr, x, centre_y + half + 8, full, Anchor::kMiddle);
      last_length = x + Width(cr, full) / 2;
    }
  }
  // The boom's ends, and a bar to read the scale by.
  const double ends_y = centre_y + drawn_y / 2 + 18;
  // Faint and dashed, so that a figure they pass reads through them.
  Colour(cr, 0.7, 0.7, 0.7);
  const double dash[] = {1.5, 1.5};
  cairo_set_dash(cr, dash, 2, 0);
  Line(cr, left, centre_y, left, ends_y - 7, 0.3);
  Line(cr, left + boom * points, centre_y, left + boom * points, ends_y - 7, 0.3);
  cairo_set_dash(cr, nullptr, 0, 0);
  Colour(cr, 0, 0, 0);
  Text(cr, left, ends_y, "rear end", Anchor::kMiddle);
  Text(cr, left + boom * points, ends_y, "front end, " + cut(sheet.boom_total) + " " + key,
       Anchor::kMiddle);
  const double bar = RoundBar(kContentWidth / 3 / points * unit.per_inch);
  const double bar_points = bar / unit.per_inch * points;
  const double bar_y = ends_y + 14;
  Line(cr, kMargin, bar_y, kMargin + bar_points, bar_y, 1.2);
  Line(cr, kMargin, bar_y - 3, kMargin, bar_y + 3, 0.6);
  Line(cr, kMargin + bar_points, bar_y - 3, kMargin + bar_points, bar_y + 3, 0.6);
  Text(cr, kMargin + bar_points + 4, bar_y + 2.5, ShortestFloatText(static_cast<float>(bar)) + " " + key);

  // The sheet's lines, in a size that fits them all on the page.
  // The sheet's lines as a plot shows text; the head's first, the file's
  // name and the label, is the heading's already. One row per tube where
  // that fits in a readable size, else one row per element.
  auto shown = [](const std::string& lines, bool skip_first) {
    std::string text;
    std::size_t start = 0;
    if (skip_first) {
      start = lines.find('\n');
      start = start == std::string::npos ? lines.size() : start + 1;
    }
    while (start < lines.size()) {
      std::size_t end = lines.find('\n', start);
      if (end == std::string::npos) end = lines.size();
      text += PlotText(lines.substr(start, end - start)) + "\n";
      start = end + 1;
    }
    return text;
  };
  const std::string head = shown(CutSheetHead(sheet, d, details, name), true);
  const std::string foot = shown(CutSheetFoot(sheet, d, details), false);
  const double text_top = bar_y + 18;
  std::vector<std::string> lines;
  double size = kLargestTextSize;
  for (const CutTableForm form : {CutTableForm::kPerTube, CutTableForm::kPerElement}) {
    const std::string text =
        head + "\n" + shown(CutSheetTable(sheet, d, details, form), false) + "\n" + foot;
    size = kLargestTextSize;
    for (int tries = 0; tries < 12; ++tries) {
      Font(cr, kMonospace, size);
      const double advance = std::max(Width(cr, "0"), 1e-3);
      lines = Wrapped(text, static_cast<std::size_t>(std::max(20.0, std::floor(kContentWidth / advance))));
      const double height = static_cast<double>(lines.size()) * size * 1.2;
      if (text_top + height <= kContentBottom || size <= kSmallestTextSize) break;
      size = std::max(kSmallestTextSize, size * std::min(0.95, (kContentBottom - text_top) / height));
    }
    if (size >= kReadableTextSize) break;
  }
  page.font_size = size;
  Font(cr, kMonospace, size);
  double line_y = text_top + size;
  for (const std::string& line : lines) {
    Text(cr, kMargin, line_y, line);
    line_y += size * 1.2;
  }

  cairo_show_page(cr);
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t finished = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (drawn != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS) {
    page.error = std::string("cairo could not make the page: ") +
                 cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished);
    page.pdf.clear();
  }
  return page;
}

}  // namespace qyx
