// A 3-element 2 m beam written in millimetres, as a builder of VHF beams
// writes one: 6 mm rods at 0, 420 and 830 mm along a 20 mm boom that they
// pass through, insulated from it; the driven element fed alone.
#ifndef QYX_TESTS_SUPPORT_MILLIMETRE_BEAM_H_
#define QYX_TESTS_SUPPORT_MILLIMETRE_BEAM_H_

namespace qyx::testing {

inline constexpr const char* kMillimetreBeam = R"(label = "3-element 2 m, mm"
units = "mm"
[band]
low = 144
high = 146
[feed]
kind = "single"
element = 2
[boom]
diameter = 20
mounting = "insulated"
[[element]]
position = 0
tubes = [ { diameter = 6, length = 520 } ]
[[element]]
position = 420
tubes = [ { diameter = 6, length = 495 } ]
[[element]]
position = 830
tubes = [ { diameter = 6, length = 470 } ]
)";

}  // namespace qyx::testing

#endif  // QYX_TESTS_SUPPORT_MILLIMETRE_BEAM_H_
