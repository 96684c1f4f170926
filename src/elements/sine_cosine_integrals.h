// The sine integral Si(x) and the cosine integral Ci(x) in single precision,
// for x >= 0: a power series below 1, and from 1 upwards the auxiliary
// functions f and g by the rational approximations 5.2.38 and 5.2.39 of
// Abramowitz and Stegun, Handbook of Mathematical Functions.
#ifndef QYX_ELEMENTS_SINE_COSINE_INTEGRALS_H_
#define QYX_ELEMENTS_SINE_COSINE_INTEGRALS_H_

namespace qyx {

float Si(float x);

// An argument of exactly zero is replaced by 0.0001 in the caller's variable
// before the evaluation; the mutual reactance reads the variable afterwards.
float Ci(float& x);

struct SiCiPair {
  float si = 0;
  float ci = 0;
};

// Ci(x) and then Si(x) on the same variable, in one evaluation: the zero
// replacement is written back first, as Ci does, and both integrals are taken
// of the replaced value, bit for bit what the two separate calls give.
SiCiPair SiCi(float& x);

}  // namespace qyx

#endif  // QYX_ELEMENTS_SINE_COSINE_INTEGRALS_H_
