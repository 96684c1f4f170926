// A NEC-2 card deck read as a design, when it describes a Yagi QYX can
// model (formats/wire_yagi.h).
//
// The cards are those of NEC-2's user guide, free-field: a two-letter name,
// then numbers separated by blanks, tabs or commas; missing numbers at the
// end of a card are zero; card names in either case; the text as
// formats/file_text.h reads it. Metres throughout.
//
//   CM, CE      comments; the first one that is not a banner of dashes is
//               the label ("CM QYX design: LABEL", as --nec writes it, gives
//               LABEL)
//   GW          a straight wire; GC gives the radius of a GW of radius 0
//               (one radius along the wire only)
//   GM          moves, turns and copies wires; GX reflects them; GS scales
//               everything built so far
//   GE          the end of the geometry; a ground flag puts the beam over
//               NEC-2's perfect ground until a GN card says otherwise
//   GN          the ground: 1 perfect, 0 or 2 a real ground of the card's
//               permittivity and conductivity, -1 free space; a radial
//               screen is refused. Over a ground the beam must lie level,
//               and its height is the elements' (z)
//   GD          a second ground medium: refused
//               With --ignore-ground every ground is read as free space,
//               with a warning
//   EX          the source: one voltage source (type 0 or 5)
//   TL          the phasing line: from the source to the centre of the
//               element behind it, crossed (negative impedance), straight
//               (length 0 or the spacing), without shunt admittances
//   LD          loads are refused; a wire conductivity (type 5) is left out
//               with a warning
//   FR          the band: the first and last frequency of the sweep (one
//               frequency: kDefaultBandShare around it)
//   RP, XQ, NE, NH, PQ, PT, KH, NX, EK, WG, CP, PL and ZO ask for output
//               or change NEC's computation only, and are passed over
//   EN          the end; anything after it is not read
//
// Other cards (arcs, helices, patches, networks) are refused by name.
#ifndef QYX_FORMATS_NEC_READER_H_
#define QYX_FORMATS_NEC_READER_H_

#include <string>
#include <string_view>
#include <vector>

#include "formats/format_read.h"
#include "formats/wire_yagi.h"

namespace qyx {

// Whether `text` is a NEC-2 deck by its content (formats/file_text.h): its
// first line that is not blank starts with a CM, CE or GW card, in either
// case.
bool LooksNecDeck(std::string_view text);

FormatRead ReadNecDeck(std::string_view text, const FormatOptions& options);

// A wire as the deck's geometry cards leave it.
struct NecGeometryWire {
  Point3 a, b;  // metres
  double radius = 0;
  long long tag = 0;
  long long segments = 1;
};

// The wires the geometry cards of `text` build (GW, GC, GM, GX, GS, up to
// GE or the first card after the geometry), in the order NEC-2 numbers
// their segments; or, with `error` set, the refusal of the first card that
// cannot be read, as ReadNecDeck words it.
struct NecGeometry {
  std::vector<NecGeometryWire> wires;
  std::string error;
};
NecGeometry ReadNecGeometry(std::string_view text);

}  // namespace qyx

#endif  // QYX_FORMATS_NEC_READER_H_
