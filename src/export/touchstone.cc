/*
 * Converts the impedance at each sweep point to a reflection coefficient and lists the results as
 * Touchstone text. TouchstoneOnePort splits the points into data lines and omission comments,
 * sorts the data by frequency and writes the comments ahead of the option line. When no point
 * gives a coefficient the whole text is empty, omission comments included.
 */
#include "export/touchstone.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "io/float_text.h"
#include "io/label_text.h"

namespace qyx {
namespace {

// A comment holds no line end or other control character.
std::string CommentText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Compared as unsigned, bytes from 0x80 up, as in UTF-8 text, pass through instead of counting
    // as negative and so below 0x20.
    out += u < 0x20 || u == 0x7F ? '?' : c;
  }
  return out;
}

}  // namespace

// Multiplies through by the conjugate of the denominator, in double. Z = 50 + j50 on 50 ohms gives
// den 12500, re 2500 / 12500 = 0.2 and im 5000 / 12500 = 0.4.
std::optional<Complex> ReflectionCoefficient(const Complex& Z, float Z0) {
  const double r = Z.re;
  const double x = Z.im;
  const double z0 = Z0;
  // (r - z0 + jx) / (r + z0 + jx)
  const double den = (r + z0) * (r + z0) + x * x;
  // Written as a negation so that a NaN denominator is refused too.
  if (!(den > 0) || !std::isfinite(den)) return std::nullopt;
  const double re = ((r - z0) * (r + z0) + x * x) / den;
  const double im = (x * (r + z0) - (r - z0) * x) / den;
  if (!std::isfinite(re) || !std::isfinite(im)) return std::nullopt;
  return Complex{static_cast<float>(re), static_cast<float>(im)};
}

std::string TouchstoneOnePort(const DesignAnalysis& a, float Z0) {
  struct Line {
    float f;
    Complex s;
  };
  std::vector<Line> lines;
  std::string omitted;
  for (const PointFigures& p : a.points) {
    std::optional<Complex> s;
    if (!p.failed && p.Zline && std::isfinite(p.Freq)) s = ReflectionCoefficient(*p.Zline, Z0);
    if (s) {
      lines.push_back({p.Freq, *s});
    } else {
      omitted += "! point " + std::to_string(p.PointNo) + " at " + FloatText(p.Freq) +
                 " MHz omitted: no feed impedance\n";
    }
  }
  if (lines.empty()) return {};
  // Stable, so of several points at one frequency the first in sweep order is the one written.
  std::stable_sort(lines.begin(), lines.end(), [](const Line& x, const Line& y) { return x.f < y.f; });
  std::string text = "! QYX feed reflection coefficient at element " +
                     std::to_string(FeedElementOf(a.design)) + ": " +
                     CommentText(LabelOf(a.design)) + "\n! design file " +
                     CommentText(a.path) + "\n" + omitted + "# MHz S RI R " + FloatText(Z0) + "\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    // Frequencies must increase; a band of zero width sweeps one frequency.
    if (i > 0 && !(l.f > lines[i - 1].f)) continue;
    text += FloatText(l.f) + " " + FloatText(l.s.re) + " " + FloatText(l.s.im) + "\n";
  }
  return text;
}

}  // namespace qyx
