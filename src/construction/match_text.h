// The sizing of a match as the builder reads it: the feed before and after,
// the match's own figures, and another engine's view of the result beside.
// The same lines wherever a match is sized (qyx-batch --match, Python, the
// page).
#ifndef QYX_CONSTRUCTION_MATCH_TEXT_H_
#define QYX_CONSTRUCTION_MATCH_TEXT_H_

#include <optional>
#include <string>

#include "construction/hairpin_sizing.h"
#include "model/model.h"

namespace qyx {

// "28.42 - j14.01": ohms to two decimals.
std::string ImpedanceText(const Complex& z);

// A capacitance to buy or set: pF to one decimal, two below 10 pF.
std::string PicofaradText(double pf);

// The sizing's lines, ended by LF, headed "IN -> OUT"; `engine` follows
// the band centre's frequency (", in nec2c (stepped deck)"; empty for QYX's
// model).
std::string MatchSizingText(const MatchSizing& sizing, const std::string& in,
                            const std::string& out, const std::string& engine);

// Where a balun makes the line's SWR at the band centre worse than the
// feed's own on the line: why, one line without its end; else empty. A
// balun is a choice of ratio, not a sizing (the builder may know a step-up
// the model does not see), so it is written with this warning, not refused.
std::optional<std::string> BalunWorsensText(const MatchSizing& sizing);

// One line, ended by LF: another engine's sizing of the same hairpin
// ("QYX's own sizing: ..."), the outer tube and the hairpin it would give;
// or why it gives none. Nothing for a balun (it has nothing to size).
std::string QyxOwnSizingText(const MatchSizing& sizing);

// How another engine sees the matched design at its band centre.
struct BesideFigures {
  std::string engine;  // "nec2c (stepped deck)", or "QYX's model"
  double mhz = 0;
  Complex feed{};               // ohms, the feed's own
  std::optional<Complex> line;  // ohms, the line through the match; empty: none
  std::optional<float> swr;     // on the match's z0; empty: none
};

// The figures of `feed` and the `line` through the match, with the line's
// SWR on `z0`.
BesideFigures BesideFiguresOf(std::string engine, double mhz, const Complex& feed,
                              const std::optional<Complex>& line, float z0);

// One line: `figures` under the name `label` ("In nec2c (stepped deck)").
std::string BesideText(const std::string& label, const BesideFigures& figures);

}  // namespace qyx

#endif  // QYX_CONSTRUCTION_MATCH_TEXT_H_
