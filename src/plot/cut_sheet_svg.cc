/*
 * Lays the cut sheet out on one canvas from top to bottom and then turns that canvas into the SVG
 * text. A single scale, worked out from the boom and the longest element, places and sizes the
 * drawing. The figures below it are rows of text that share a running height, so their order in
 * the code is their order on the page. That height also fixes the page's length, which is why the
 * document is made last.
 */
#include "plot/cut_sheet_svg.h"

#include <algorithm>

#include "construction/builder_lengths.h"
#include "construction/cut_step.h"
#include "io/float_text.h"
#include "io/label_text.h"

namespace qyx {
namespace {

constexpr int kWidth = 1100;
constexpr double kMargin = 40;
constexpr double kDrawingTop = 90;
constexpr double kDrawingHeight = 420;
constexpr double kLineHeight = 16;
constexpr double kThinnest = 1.5;  // pixels: a tube is never drawn thinner
const TextStyle kTitle{17, Anchor::kStart, true};
const TextStyle kSmall{11, Anchor::kMiddle};
const TextStyle kTableText{12, Anchor::kStart};
const Stroke kBoom{"#808080", 6};
const char* kElementColour = "#1f4e9a";

}  // namespace

CutSheetDrawing DrawCutSheet(const CutSheet& sheet, const YagiDesign& d,
                             const DesignDetails& details, const std::string& name) {
  CutSheetDrawing out;
  // A reference, so that everything drawn lands in the canvas handed back beside the SVG.
  PlotCanvas& canvas = out.canvas;
  // details.unit is followed without a test, so it must be set.
  const LengthUnit& unit = *details.unit;
  const std::string key(unit.key);
  // Diameters and the boom correction are worded by this one, which knows no cutting step; lengths
  // to saw and places on the boom go through cut, which is given sheet.step.
  auto length = [&](double inches) { return BuilderLengthText(inches, unit); };
  auto cut = [&](double inches) { return CutLengthText(inches, sheet.step, unit); };

  canvas.Text(kMargin, 34, canvas.Fitted(LabelOf(d), kTitle, kWidth - 2 * kMargin), kTitle);
  TextStyle caption = kTableText;
  canvas.Text(kMargin, 56,
              canvas.FittedPath(name + ": cut sheet, lengths in " + unit.plural + ", drawn to scale",
                                name.size(), caption, kWidth - 2 * kMargin),
              caption);

  // One scale for the boom and the elements, so that the picture is the beam.
  double longest = 0;
  for (const CutElement& e : sheet.elements) longest = std::max(longest, e.full_length);
  // The tiny floor keeps the division below finite for a boom of no length; the elements then set
  // the scale.
  const double boom = std::max(sheet.boom_total, 1e-9);
  const double room_x = kWidth - 2 * kMargin - 40;
  const double room_y = kDrawingHeight - 2 * kLineHeight - 20;
  // The tighter direction wins. The room is 980 by 368 pixels, so a 196 inch boom allows 5 pixels
  // per inch and a 92 inch element 4: the scale is 4, the boom takes 784 pixels and starts at x =
  // 158.
  out.scale = std::min(room_x / boom, room_y / std::max(longest, 1e-9));
  const double left = kMargin + 20 + (room_x - boom * out.scale) / 2;
  // This comes to 300, so the longest element reaches at most from 116 to 484, leaving space for a
  // label beyond each tip.
  const double centre_y = kDrawingTop + kLineHeight + 10 + room_y / 2;
  // The boom from its rear end to its front end, as long as it is.
  canvas.Line({left, centre_y}, {left + boom * out.scale, centre_y}, kBoom);

  for (const CutElement& e : sheet.elements) {
    const double x = left + e.from_rear * out.scale;
    // Each tube from the boom outwards, both sides, as thick as it is and
    // as long as it is cut; a fed element's halves apart by the gap.
    double from = e.half ? sheet.gap / 2 : 0;
    // Tubes count from 1 but exposed from 0. With a gap of 1 and exposed lengths of 20 and 15, a
    // fed element's tubes run from 0.5 to 20.5 and on to 35.5.
    for (int j = 1; j <= d.MaxSeg(e.number); ++j) {
      const double to = from + e.exposed[static_cast<std::size_t>(j - 1)];
      const Stroke tube{kElementColour, std::max(kThinnest, d.SegDia(e.number, j) * out.scale)};
      canvas.Line({x, centre_y - from * out.scale}, {x, centre_y - to * out.scale}, tube);
      canvas.Line({x, centre_y + from * out.scale}, {x, centre_y + to * out.scale}, tube);
      from = to;
    }
    // Its number over its tip and its full length under the other, where
    // they do not cover a neighbour's.
    const double half = e.full_length / 2 * out.scale;
    const std::string number = std::to_string(e.number);
    const Box top = canvas.TextBox(x, centre_y - half - 6, number, kSmall);
    // A label without free space is dropped, not moved; its figure still stands in the element's
    // row below.
    if (canvas.Free(top)) canvas.Text(x, centre_y - half - 6, number, kSmall);
    const std::string full = cut(e.full_length);
    const Box bottom = canvas.TextBox(x, centre_y + half + 14, full, kSmall);
    if (canvas.Free(bottom)) canvas.Text(x, centre_y + half + 14, full, kSmall);
  }

  // The figures, as the text sheet has them.
  double y = kDrawingTop + kDrawingHeight + 10;
  // Each call moves y down one line, so a row added anywhere pushes down all that follow.
  auto row = [&](const std::string& text, double indent = 0) {
    canvas.Text(kMargin + indent, y, text, kTableText);
    y += kLineHeight;
  };
  row("Boom " + cut(sheet.boom_total) + " " + key + ", rear end to front end: element 1 " +
      cut(sheet.rear_overhang) + " " + key + " from the rear end, element " +
      std::to_string(d.Numel) + " " + cut(sheet.front_overhang) + " " + key +
      " from the front end" +
      (sheet.overhang_default.empty() ? "" : " (" + sheet.overhang_default + ")"));
  row(std::string(sheet.corrections > 0 ? "Boom" : "No") +
      (sheet.corrections > 0
           ? " correction " + length(sheet.correction_once) + " " + key +
                 (sheet.corrections == 2 ? " twice" : " once") +
                 " per element, included below, on each outermost tube half each side"
           : " boom correction"));
  row(FeedGapLine(sheet, d, details));
  row(CutStepLine(sheet, details));
  for (const std::string& note : sheet.notes) row("Note: " + note);
  if (const std::string match = CutSheetMatchLine(sheet, d, details); !match.empty()) row(match);
  y += kLineHeight / 2;
  for (const CutElement& e : sheet.elements) {
    std::string text = "Element " + std::to_string(e.number) + " at " + cut(e.from_rear) + " " +
                       key + " from the rear end: " + cut(e.full_length) + " " + key +
                       " tip to tip, " + cut(e.tip) + " " + key + " centre to each tip";
    // The correction is optional and is read only when present; mounting is read on the word of
    // mounted_apart alone, so the two must be set together.
    if (e.correction) text += " (boom correction " + length(*e.correction) + ")";
    if (e.mounted_apart) {
      text += std::string(", ") + BoomMountingName(*e.mounting) + " from the boom: it is fed";
    }
    row(text);
    std::string tubes = "tubes from the boom, one side, exposed length of diameter:";
    for (int j = 1; j <= d.MaxSeg(e.number); ++j) {
      tubes += std::string(j > 1 ? "," : "") + " " +
               cut(e.exposed[static_cast<std::size_t>(j - 1)]) + " of " +
               length(d.SegDia(e.number, j));
    }
    if (e.half) {
      tubes += "; fed: two halves of " + cut(*e.half) + " " + key + ", " + cut(sheet.gap) + " " +
               key + " apart";
    }
    row(tubes, 24);
  }
  // y is already one line past the last row here, so the page grows with the number of elements
  // and notes.
  out.svg = canvas.Document(kWidth, static_cast<int>(y + kMargin));
  return out;
}

}  // namespace qyx
