// The constants of the sine and cosine integrals' rational branch (x >= 1),
// shared by the scalar routines and their vector form: the rational
// approximations 5.2.38 (x f) and 5.2.39 (x^2 g) of Abramowitz and Stegun,
// Handbook of Mathematical Functions, and the half pi of
//   Si(x) = pi/2 - (f cos x + g sin x),   Ci(x) = f sin x - g cos x.
#ifndef QYX_ELEMENTS_AUXILIARY_COEFFICIENTS_H_
#define QYX_ELEMENTS_AUXILIARY_COEFFICIENTS_H_

namespace qyx::auxiliary {

// Half of pi to six decimals, as the routine has always used it (three units
// in the last place below the float nearest pi/2).
inline constexpr float kHalfPi = 1.570796f;

// Numerator and denominator coefficients of y^3, y^2, y, 1 (y = x^2); the
// leading coefficient of y^4 is 1.
inline constexpr float kFNum[] = {38.027264f, 265.187033f, 335.677320f, 38.102495f};
inline constexpr float kFDen[] = {40.021433f, 322.624911f, 570.236280f, 157.105423f};
inline constexpr float kGNum[] = {42.242855f, 302.757865f, 352.018498f, 21.821899f};
inline constexpr float kGDen[] = {48.196927f, 482.485984f, 1114.978885f, 449.690326f};

}  // namespace qyx::auxiliary

#endif  // QYX_ELEMENTS_AUXILIARY_COEFFICIENTS_H_
