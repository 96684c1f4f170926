// The lane layer of the core's vector paths: W double lanes (4 with AVX2, 8
// with AVX-512, 4 with WebAssembly's SIMD128, each a pair of its two-lane
// registers) and the few operations the kernels need, each one IEEE
// operation per lane, so that a lane computes what the scalar code computes
// in the same order: +, -, *, / and the square root correctly rounded in
// double, float to double exact, double to float rounded to nearest.
//
// The lanes are GCC's vector types, which clang (emscripten's compiler) has
// too; the kernels are templates over the width W and are instantiated only
// by the files compiled for one instruction set (the *_avx2.cc, *_avx512.cc
// and *_simd128.cc files, built with their own flags and with FMA
// contraction off like the rest; SIMD128 has no fused operation at all).
// Everything here has internal linkage, so that no function compiled for one
// instruction set can stand in for another's at link time.
//
// This header is included only where __AVX2__ or __wasm_simd128__ is defined.
#ifndef QYX_ELEMENTS_LANES_H_
#define QYX_ELEMENTS_LANES_H_

#if defined(__AVX2__)
#define QYX_LANES_X86 1
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#define QYX_LANES_WASM 1
#include <wasm_simd128.h>
#else
#error "elements/lanes.h is for the files built for AVX2, AVX-512 or WebAssembly SIMD128"
#endif

#include <cstdint>
#include <cstring>
#include <utility>

namespace qyx::lanes {
namespace {

// The lane types of each width (GCC takes vector_size only from a constant
// known where the type is written, hence one specialisation per width).
template <int W>
struct Lanes;

template <>
struct Lanes<4> {
  using D = double __attribute__((vector_size(32)));
  using F = float __attribute__((vector_size(16)));
  // Integers of the lanes' bits; a comparison gives all ones or all zeros.
  using I = std::int64_t __attribute__((vector_size(32)));
  using FI = std::int32_t __attribute__((vector_size(16)));  // the same for float lanes
};

template <>
struct Lanes<8> {
  using D = double __attribute__((vector_size(64)));
  using F = float __attribute__((vector_size(32)));
  using I = std::int64_t __attribute__((vector_size(64)));
  using FI = std::int32_t __attribute__((vector_size(32)));
};

template <int W>
using Doubles = typename Lanes<W>::D;
template <int W>
using Floats = typename Lanes<W>::F;
template <int W>
using Words = typename Lanes<W>::I;
template <int W>
using FloatWords = typename Lanes<W>::FI;

// Every lane x. Written as the lanes' list: clang keeps a loop over the
// lanes as stores through memory, one lane at a time.
template <typename V, typename T>
[[gnu::always_inline]] inline V SplatOf(T x) {
  if constexpr (sizeof(V) == 4 * sizeof(T)) {
    return V{x, x, x, x};
  } else {
    static_assert(sizeof(V) == 8 * sizeof(T));
    return V{x, x, x, x, x, x, x, x};
  }
}

template <int W>
[[gnu::always_inline]] inline Doubles<W> Splat(double x) {
  return SplatOf<Doubles<W>>(x);
}

template <int W>
[[gnu::always_inline]] inline Words<W> SplatBits(std::int64_t x) {
  return SplatOf<Words<W>>(x);
}

template <int W>
[[gnu::always_inline]] inline Floats<W> SplatFloats(float x) {
  return SplatOf<Floats<W>>(x);
}

// Float lanes to double lanes (exact) and back (rounded to nearest). For
// four lanes the instructions are named: GCC 12 builds the generic
// conversion of four floats from two halves passed through memory, and
// SIMD128 converts two lanes at a time (the low two floats of a register).
#if QYX_LANES_WASM
using TwoDoubles = double __attribute__((vector_size(16)));

[[gnu::always_inline]] inline TwoDoubles LowHalf(Lanes<4>::D v) {
  return __builtin_shufflevector(v, v, 0, 1);
}
[[gnu::always_inline]] inline TwoDoubles HighHalf(Lanes<4>::D v) {
  return __builtin_shufflevector(v, v, 2, 3);
}
[[gnu::always_inline]] inline Lanes<4>::D Joined(TwoDoubles low, TwoDoubles high) {
  return __builtin_shufflevector(low, high, 0, 1, 2, 3);
}
#endif

template <int W>
[[gnu::always_inline]] inline Doubles<W> ToDoubles(Floats<W> f) {
#if QYX_LANES_X86
  if constexpr (W == 4) {
    return _mm256_cvtps_pd(__builtin_bit_cast(__m128, f));
  } else {
    return __builtin_convertvector(f, Doubles<W>);
  }
#else
  static_assert(W == 4);
  const v128_t x = __builtin_bit_cast(v128_t, f);
  return Joined(__builtin_bit_cast(TwoDoubles, wasm_f64x2_promote_low_f32x4(x)),
                __builtin_bit_cast(TwoDoubles,
                                   wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(x, x, 2, 3, 2, 3))));
#endif
}

// Each lane rounded to float.
template <int W>
[[gnu::always_inline]] inline Floats<W> ToFloats(Doubles<W> v) {
#if QYX_LANES_X86
  if constexpr (W == 4) {
    return __builtin_bit_cast(Floats<W>, _mm256_cvtpd_ps(v));
  } else {
    return __builtin_convertvector(v, Floats<W>);
  }
#else
  static_assert(W == 4);
  const v128_t low = wasm_f32x4_demote_f64x2_zero(__builtin_bit_cast(v128_t, LowHalf(v)));
  const v128_t high = wasm_f32x4_demote_f64x2_zero(__builtin_bit_cast(v128_t, HighHalf(v)));
  return __builtin_bit_cast(Floats<W>, wasm_i32x4_shuffle(low, high, 0, 1, 4, 5));
#endif
}

// W floats from p, and W floats stored at p, as they are.
template <int W>
[[gnu::always_inline]] inline Floats<W> LoadFloats(const float* p) {
  Floats<W> f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

template <int W>
[[gnu::always_inline]] inline void StoreFloats(float* p, Floats<W> f) {
  std::memcpy(p, &f, sizeof f);
}

// W floats from p, each widened to double (exact).
template <int W>
[[gnu::always_inline]] inline Doubles<W> Widen(const float* p) {
  return ToDoubles<W>(LoadFloats<W>(p));
}

// Each lane rounded to float, stored at p.
template <int W>
[[gnu::always_inline]] inline void Narrow(float* p, Doubles<W> v) {
  StoreFloats<W>(p, ToFloats<W>(v));
}

// Each lane rounded to float and widened again: a value stored as a float.
template <int W>
[[gnu::always_inline]] inline Doubles<W> AsFloat(Doubles<W> v) {
  return ToDoubles<W>(ToFloats<W>(v));
}

template <int W>
[[gnu::always_inline]] inline Words<W> BitsOf(Doubles<W> v) {
  return __builtin_bit_cast(Words<W>, v);
}

template <int W>
[[gnu::always_inline]] inline Doubles<W> FromBits(Words<W> v) {
  return __builtin_bit_cast(Doubles<W>, v);
}

template <int W>
[[gnu::always_inline]] inline Doubles<W> Abs(Doubles<W> v) {
  return FromBits<W>(BitsOf<W>(v) & SplatBits<W>(INT64_MAX));
}

template <int W>
[[gnu::always_inline]] inline Doubles<W> Sqrt(Doubles<W> v) {
#if QYX_LANES_X86
  if constexpr (W == 4) {
    return _mm256_sqrt_pd(v);
  } else {
    static_assert(W == 8);
    // The masked form, every lane taken: GCC 12's plain form warns of an
    // undefined source operand.
    return _mm512_mask_sqrt_pd(v, 0xff, v);
  }
#else
  static_assert(W == 4);
  const auto root = [](TwoDoubles half) {
    return __builtin_bit_cast(TwoDoubles, wasm_f64x2_sqrt(__builtin_bit_cast(v128_t, half)));
  };
  return Joined(root(LowHalf(v)), root(HighHalf(v)));
#endif
}

// One bit per lane, lane 0 lowest, of a comparison's result: each lane's
// sign bit (all a comparison sets, or a word whose sign bit alone tells).
template <int W>
[[gnu::always_inline]] inline unsigned LaneBits(Words<W> mask) {
#if QYX_LANES_X86
  if constexpr (W == 4) {
    return static_cast<unsigned>(_mm256_movemask_pd(__builtin_bit_cast(__m256d, mask)));
  } else {
    static_assert(W == 8);
    return _mm512_cmplt_epi64_mask(__builtin_bit_cast(__m512i, mask), _mm512_setzero_si512());
  }
#else
  static_assert(W == 4);
  const Doubles<W> signs = __builtin_bit_cast(Doubles<W>, mask);
  return static_cast<unsigned>(wasm_i64x2_bitmask(__builtin_bit_cast(v128_t, LowHalf(signs)))) |
         static_cast<unsigned>(wasm_i64x2_bitmask(__builtin_bit_cast(v128_t, HighHalf(signs)))) << 2;
#endif
}

// One bit per lane of a comparison of float lanes.
template <int W>
[[gnu::always_inline]] inline unsigned LaneBits(FloatWords<W> mask) {
#if QYX_LANES_X86
  if constexpr (W == 4) {
    return static_cast<unsigned>(_mm_movemask_ps(__builtin_bit_cast(__m128, mask)));
  } else {
    static_assert(W == 8);
    return static_cast<unsigned>(_mm256_movemask_ps(__builtin_bit_cast(__m256, mask)));
  }
#else
  static_assert(W == 4);
  return static_cast<unsigned>(wasm_i32x4_bitmask(__builtin_bit_cast(v128_t, mask)));
#endif
}

// Where `mask` is set, b; elsewhere a.
template <int W>
[[gnu::always_inline]] inline Doubles<W> Select(Words<W> mask, Doubles<W> a, Doubles<W> b) {
  return FromBits<W>((BitsOf<W>(a) & ~mask) | (BitsOf<W>(b) & mask));
}

// Where the sign bit of `mask` is set, b; elsewhere a (the rest of its bits
// do not matter).
template <int W>
[[gnu::always_inline]] inline Doubles<W> SelectBySign(Words<W> mask, Doubles<W> a, Doubles<W> b) {
#if QYX_LANES_X86
  if constexpr (W == 4) {
    return _mm256_blendv_pd(a, b, __builtin_bit_cast(__m256d, mask));
  } else {
    static_assert(W == 8);
    return _mm512_mask_blend_pd(LaneBits<W>(mask), a, b);
  }
#else
  // The sign spread over the whole word (an arithmetic shift), then a
  // bitwise select.
  return Select<W>(mask >> 63, a, b);
#endif
}

// All ones where a is not below b, a NaN among them.
template <int W>
[[gnu::always_inline]] inline Words<W> NotBelow(Doubles<W> a, Doubles<W> b) {
#if QYX_LANES_X86
  if constexpr (W == 4) {
    return __builtin_bit_cast(Words<W>, _mm256_cmp_pd(a, b, _CMP_NLT_UQ));
  }
#endif
  return ~(a < b);
}

// --- Sine and cosine ---------------------------------------------------------
//
// sin x and cos x in double of arguments that are floats, |x| < 512, to within
// a few units in the last place of a double. The argument is reduced by the
// nearest multiple k of pi/2, r = x - k pi/2 with pi/2 in three parts (the
// first two of 33 bits, so that k times them is exact for |k| < 2^20 and the
// first difference is exact), and sin r, cos r come from their Taylor series
// up to r^15 and r^16, whose remainders stay below 2^-60 relative on
// |r| <= pi/4.
//
// Rounded to float, such a result is the float of the C library's result,
// which lies within one unit of the true value, unless the double lies close
// to a point halfway between two floats. The lanes that cannot be trusted are
// reported, and the caller takes their sine and cosine from the C library:
// an argument of 512 or more in size, below 2^-126 in size, or not a number,
// and a result within kTieWindow double units of a halfway point.

inline constexpr double kLanesArgumentLimit = 512.0;
// Below the smallest normal float the sine is a subnormal float, whose
// rounding the tie test below does not describe.
inline constexpr double kLanesTinyArgument = 0x1.0p-126;

// Halfway points lie where the 29 bits a double has beyond a float's
// significand read 2^28; a result within this many units of one is redone.
inline constexpr std::int64_t kTieWindow = std::int64_t{1} << 12;

inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
inline constexpr double kHalfPi1 = 0x1.921fb54400000p+0;
inline constexpr double kHalfPi2 = 0x1.0b4611a600000p-34;
inline constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;

// Added to x 2/pi, it rounds the sum to an integer k held in the low bits.
inline constexpr double kRoundShift = 0x1.8p52;

// (-1)^n / (2n + 1)! for n = 1..7 and (-1)^n / (2n)! for n = 2..8; the
// factorials are exact in double.
inline constexpr double kSinTerms[] = {
    -1.0 / 6.0,        1.0 / 120.0,        -1.0 / 5040.0,         1.0 / 362880.0,
    -1.0 / 39916800.0, 1.0 / 6227020800.0, -1.0 / 1307674368000.0};
inline constexpr double kCosTerms[] = {
    1.0 / 24.0,        -1.0 / 720.0,         1.0 / 40320.0,         -1.0 / 3628800.0,
    1.0 / 479001600.0, -1.0 / 87178291200.0, 1.0 / 20922789888000.0};

// Written out term by term (a fold over the indices), so that each
// coefficient is a constant of the code: left as a loop, GCC keeps it rolled
// for four lanes and fills a lane from the table on every pass.
template <int W, std::size_t n, std::size_t... m>
[[gnu::always_inline]] inline Doubles<W> HornerTerms(const double (&c)[n], Doubles<W> z,
                                                     std::index_sequence<m...>) {
  Doubles<W> p = Splat<W>(c[n - 1]);
  ((p = p * z + Splat<W>(c[n - 2 - m])), ...);
  return p;
}

template <int W, std::size_t n>
[[gnu::always_inline]] inline Doubles<W> Horner(const double (&c)[n], Doubles<W> z) {
  return HornerTerms<W>(c, z, std::make_index_sequence<n - 1>{});
}

// The sign bit set in the lanes whose double y lies within kTieWindow units
// of a point halfway between two floats, and clear in the others.
template <int W>
[[gnu::always_inline]] inline Words<W> NearFloatTie(Doubles<W> y) {
  constexpr std::int64_t kBeyondFloat = (std::int64_t{1} << 29) - 1;
  constexpr std::int64_t kHalfway = std::int64_t{1} << 28;
  const Words<W> offset =
      (BitsOf<W>(y) - SplatBits<W>(kHalfway - kTieWindow)) & SplatBits<W>(kBeyondFloat);
  // offset lies in [0, 2^29), so it is at most 2 kTieWindow exactly where
  // this difference is negative.
  return offset - SplatBits<W>(2 * kTieWindow + 1);
}

template <int W>
struct SinCosLanes {
  Doubles<W> sin;
  Doubles<W> cos;
  Words<W> redo;  // the sign bit set where the C library must give both
};

template <int W>
[[gnu::always_inline]] inline SinCosLanes<W> SinCos(Doubles<W> x) {
  const Doubles<W> shifted = x * Splat<W>(kTwoOverPi) + Splat<W>(kRoundShift);
  const Doubles<W> k = shifted - Splat<W>(kRoundShift);
  const Words<W> quadrant = BitsOf<W>(shifted);  // k modulo 4 in the low two bits

  const Doubles<W> r =
      ((x - k * Splat<W>(kHalfPi1)) - k * Splat<W>(kHalfPi2)) - k * Splat<W>(kHalfPi3);
  const Doubles<W> z = r * r;
  const Doubles<W> sin_r = r + (r * z) * Horner<W>(kSinTerms, z);
  const Doubles<W> cos_r = (Splat<W>(1.0) - Splat<W>(0.5) * z) + (z * z) * Horner<W>(kCosTerms, z);

  const Words<W> one = SplatBits<W>(1);
  const Words<W> swap = quadrant << 63;  // k odd, in the sign bit
  const Words<W> sin_sign = (quadrant & SplatBits<W>(2)) << 62;
  const Words<W> cos_sign = ((quadrant + one) & SplatBits<W>(2)) << 62;
  SinCosLanes<W> out;
  out.sin = FromBits<W>(BitsOf<W>(SelectBySign<W>(swap, sin_r, cos_r)) ^ sin_sign);
  out.cos = FromBits<W>(BitsOf<W>(SelectBySign<W>(swap, cos_r, sin_r)) ^ cos_sign);

  const Doubles<W> size = Abs<W>(x);
  // Written so that a NaN argument fails the first comparison.
  const Words<W> outside =
      NotBelow<W>(size, Splat<W>(kLanesArgumentLimit)) | (size < Splat<W>(kLanesTinyArgument));
  out.redo = outside | NearFloatTie<W>(out.sin) | NearFloatTie<W>(out.cos);
  return out;
}

// Runs block(start) over start = 0, W, 2W, ... covering indices 0..n-1
// (n >= W), the last block moved back to end at n where W does not divide n;
// block returns the lane bits of its lanes to redo. Those indices are written
// to `redo` in increasing order, each once, and their number is returned.
template <int W, typename Block>
int ForBlocks(int n, int* redo, Block block) {
  int redone = 0;
  int done = 0;  // indices below this are finished
  for (int start = 0; done < n; start += W) {
    if (start + W > n) start = n - W;
    // Lanes below `done` were reported by the block before.
    const unsigned fresh = ~0u << (done - start);
    for (unsigned bits = block(start) & fresh; bits != 0; bits &= bits - 1) {
      redo[redone++] = start + __builtin_ctz(bits);
    }
    done = start + W;
  }
  return redone;
}

// sin x and cos x of n >= W floats, each rounded to float; returns the
// indices whose pair the caller must take from the C library, as ForBlocks.
template <int W>
int SinCosRow(const float* x, int n, float* sin_x, float* cos_x, int* redo) {
  return ForBlocks<W>(n, redo, [&](int start) {
    const SinCosLanes<W> sc = SinCos<W>(Widen<W>(x + start));
    Narrow<W>(sin_x + start, sc.sin);
    Narrow<W>(cos_x + start, sc.cos);
    return LaneBits<W>(sc.redo);
  });
}

}  // namespace
}  // namespace qyx::lanes

#endif  // QYX_ELEMENTS_LANES_H_
