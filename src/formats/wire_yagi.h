// A structure of straight wires, as another modeller's file describes it,
// recognised as a Yagi that QYX can model, and turned into a YagiDesign.
//
// What QYX can model: straight wires all parallel to one direction (the
// elements'); the wires on one line form an element; every element's middle
// lies on one boom line across the elements, all elements in one plane; an
// element's wires join end to end without gap or overlap and are symmetric
// about the boom (tubes of one or more radii, a tapered element); one source
// at an element's centre, alone (single-fed) or with a crossed line to the
// element behind it (phased: the line's element is element 2, the source's
// element 3).
//
// Elements are numbered from the rear: a phased design's rear is the side of
// the line's element; a single-fed design's is the end whose element is the
// longer one (a reflector behind, directors in front), the order of the
// coordinates when both are alike. Metres in, inches out: every length is
// value / 0.0254 rounded to float, as a TOML design in metres is.
#ifndef QYX_FORMATS_WIRE_YAGI_H_
#define QYX_FORMATS_WIRE_YAGI_H_

#include <optional>
#include <string>
#include <vector>

#include "model/model.h"

namespace qyx {

inline constexpr double kMetresPerInch = 0.0254;

struct Point3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

struct Wire {
  Point3 a;  // metres
  Point3 b;
  double radius = 0;  // metres
  std::string name;   // how a refusal names it, e.g. "wire 7 (tag 7)"
  int line = 0;       // of the file, where the wire is given
};

// A point on a wire: a + t (b - a), t from 0 to 1.
struct WirePoint {
  std::size_t wire = 0;  // index into the wires
  double t = 0.5;
  // How far from the element's centre the point may lie, metres (half a
  // segment where the point stands for a segment).
  double reach = 0;
};

struct WireStructure {
  std::vector<Wire> wires;
  WirePoint source;
  std::string source_name;  // e.g. "line 14: EX card"
  // The crossed line's far end, for a phased design.
  std::optional<WirePoint> line_end;
  std::string line_name;  // e.g. "line 15: TL card"
  float TransZo = 0;      // ohms, the line's impedance
};

// Positions and lengths that differ by less than this share of the
// structure's size are taken as equal: the files print five to seven
// significant digits.
inline constexpr double kWireTolerance = 2e-5;

// The design `structure` describes, with an empty label and band; or, with
// `why` set to one sentence naming the line and the wire or card
// ("line 12: wire 7 (tag 7) is not parallel to the elements"), nothing.
std::optional<YagiDesign> WiresToYagi(const WireStructure& structure, std::string& why);

// The label field of a design from outside text: cut to kLabelWidth bytes
// (whole UTF-8 characters), every byte that is not printable ASCII or part
// of valid UTF-8 written as \xHH, control characters and U+FEFF (a
// byte-order mark inside the text) as blanks. `cut` says
// whether anything was cut off.
LabelText LabelFromText(std::string_view text, bool& cut);

}  // namespace qyx

#endif  // QYX_FORMATS_WIRE_YAGI_H_
