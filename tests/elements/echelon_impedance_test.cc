#include "elements/echelon_impedance.h"

#include <gtest/gtest.h>

#include "elements/mutual_impedance.h"

namespace qyx {
namespace {

// The quadrature of the induced EMF against the closed form of two half-wave
// elements side by side, which it must reproduce wherever the elements are
// apart. The echelon cases proper are held against nec2c through stacks of
// beams side by side (tests/nec/ground_nec_test.cc).
TEST(EchelonMutualZ, SideBySideIsTheClosedForm) {
  for (const float d : {0.02f, 0.1f, 0.25f, 0.5f, 1.0f, 2.5f}) {
    SCOPED_TRACE(d);
    MutualArgs args;
    const Complex closed = MutualZ(d, args);
    const std::complex<double> z = EchelonMutualZ(d, 0.0);
    // The closed form is carried in float: a few milliohms of its own.
    EXPECT_NEAR(z.real(), closed.re, 0.01);
    EXPECT_NEAR(z.imag(), closed.im, 0.01);
  }
}

}  // namespace
}  // namespace qyx
