// The sine integral Si(x) and the cosine integral Ci(x) in double precision,
// to within 1e-11, for the calibrated model
// (elements/sinusoidal_impedance.h). The specified model keeps its own
// single-precision integrals (elements/sine_cosine_integrals.h).
#ifndef QYX_ELEMENTS_EXACT_SINE_COSINE_H_
#define QYX_ELEMENTS_EXACT_SINE_COSINE_H_

namespace qyx {

struct SineCosine {
  double si = 0;
  double ci = 0;
};

// Si(x) and Ci(x) for x > 0: their power series up to x = 12, above it the
// continued fraction of the exponential integral E1(jx) = -Ci(x) + j(Si(x) -
// pi/2) (Abramowitz and Stegun 5.2.21 and 5.1.22).
SineCosine ExactSiCi(double x);

// ExactSiCi(x[m]) into out[m] for m < n, bit for bit, the series' and the
// fraction's steps across lanes where the core's lane path has them.
void ExactSiCiAcross(const double* x, int n, SineCosine* out);

}  // namespace qyx

#endif  // QYX_ELEMENTS_EXACT_SINE_COSINE_H_
