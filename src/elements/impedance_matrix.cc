// Impedance-matrix assembly at one frequency: the N x N block of self and
// mutual impedances of the equivalent uniform elements, and the electrical
// length of the phasing line between the driven elements 2 and 3.
//
// Self impedance of an element of length EqLen and diameter StdDia:
//   R = 73,   X = (215.15 Lg - 160) (1/r - r),
// with Lg = log10 of the wavelength over the radius and r the resonant length
// k lambda/2, k = 1 - 1 / (10.7575 Lg - 8), divided by EqLen. Element 2 also
// carries the input reactance TransZo tan(PhaseLen) of the phasing line taken
// as a shorted lossless stub; the line is as long as the spacing of the
// driven pair, with a velocity factor of 1. Off the diagonal stands the
// induced-EMF mutual impedance of two half-wave elements at their spacing
// (elements/mutual_impedance.h).
//
// The upper triangle is computed row by row and every entry is mirrored, so
// the block is exactly symmetric. Rows and columns above N and the
// excitation column N + 1 are left alone. lambda, PhaseLen, Lg and its
// argument, r, X, tan(PhaseLen) and each spacing are rounded to float.
//
// The mutual impedance depends on nothing but the bits of the spacing d, and
// a boom of equal spacings meets the same d again and again (every pair the
// same number of elements apart, wherever the positions add up alike). Each
// distinct d is therefore evaluated once per call, by MutualZ, and its R + jX
// and integral arguments are kept for the pairs that follow; `mutual` ends
// holding the arguments of the last pair, as if every pair had been computed.
#include "elements/impedance_matrix.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qyx {
namespace {

constexpr int kPairs = kMaxElements * (kMaxElements - 1) / 2;

constexpr float kSelfResistance = 73.0f;  // ohms, every element
// 43.03 and 32 of the taper equivalence divided by 4 and multiplied by 5;
// here they multiply a common logarithm.
constexpr float kShorteningSlope = 10.7575f;
constexpr float kShorteningOffset = 8.0f;
constexpr float kReactanceSlope = 215.15f;
constexpr float kReactanceOffset = 160.0f;

// The distinct spacings of one call, found by their bits: open addressing
// with linear probing in a table well above the 595 distinct spacings 35
// elements can have, so that a probe ends quickly.
class SpacingTable {
  static constexpr int kSlotBits = 10;

 public:
  static constexpr std::uint32_t kSlots = 1u << kSlotBits;

  SpacingTable() { key_.fill(kEmpty); }

  // The slot of d, taken for it if it is new (`fresh`).
  int Slot(float d, bool& fresh) {
    // Copied rather than std::bit_cast, which Debian's emscripten lacks.
    std::uint32_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    std::uint32_t slot = (bits * kHashMultiplier) >> (32 - kSlotBits);
    while (key_[slot] != kEmpty) {
      if (key_[slot] == bits) {
        fresh = false;
        return static_cast<int>(slot);
      }
      slot = (slot + 1) & (kSlots - 1);
    }
    key_[slot] = bits;
    fresh = true;
    return static_cast<int>(slot);
  }

 private:
  static_assert(kSlots > kPairs + kPairs / 2);
  // Knuth's multiplicative hash: the golden ratio times 2^32.
  static constexpr std::uint32_t kHashMultiplier = 2654435761u;
  // A spacing is an absolute value, so its sign bit is clear: no spacing has
  // these bits.
  static constexpr std::uint32_t kEmpty = 0xffffffffu;

  std::array<std::uint32_t, kSlots> key_;
};

// The mutual impedance of every pair i < j, in the order of the loops:
// first the distinct spacings, found in that order, evaluated together
// (MutualZAcross), then each pair's R + jX and integral arguments read back.
class PairImpedances {
 public:
  PairImpedances(const ElementVec& ElPos, int Numel) {
    SpacingTable table;
    for (int i = 1; i <= Numel; ++i) {
      for (int j = i + 1; j <= Numel; ++j) {
        const float d = static_cast<float>(
            std::fabs(static_cast<double>(ElPos(i)) - ElPos(j)));
        bool fresh = false;
        const int slot = table.Slot(d, fresh);
        if (fresh) {
          distinct_of_slot_[slot] = distinct_;
          fresh_d_[distinct_++] = d;
        }
        pair_distinct_[pairs_++] = distinct_of_slot_[slot];
      }
    }
    MutualZAcross(fresh_d_, distinct_, result_);
  }

  // The next pair in the order of the loops.
  Complex Next(MutualArgs& mutual) {
    const MutualResult& r = result_[pair_distinct_[next_++]];
    mutual = {r.u0, r.u1, r.u2};
    return {r.R, r.X};
  }

 private:
  // Plain arrays without initialisers: each entry is written before it is
  // read.
  std::uint16_t distinct_of_slot_[SpacingTable::kSlots];
  std::uint16_t pair_distinct_[kPairs];
  float fresh_d_[kPairs];
  MutualResult result_[kPairs];
  int pairs_ = 0;
  int distinct_ = 0;
  int next_ = 0;
};

}  // namespace

void FillZMatrix(ImpedanceMatrix& Z, const ElementVec& EqLen,
                 const ElementVec& ElPos, float StdDia,
                 float Freq, int Numel, float TransZo,
                 float& PhaseLen, MutualArgs& mutual) {
  const float lambda =
      static_cast<float>(static_cast<double>(kInchesPerWavelength) / Freq);
  PhaseLen =
      static_cast<float>((static_cast<double>(ElPos(3)) - ElPos(2)) * kTwoPi);
  const float wavelength_over_radius =
      static_cast<float>(1.0 / (static_cast<double>(StdDia) / (2.0 * lambda)));
  const float Lg = static_cast<float>(
      std::log10(static_cast<double>(wavelength_over_radius)));
  const double resonant_fraction =
      1.0 -
      1.0 / (static_cast<double>(kShorteningSlope) * Lg - kShorteningOffset);
  const double reactance_slope =
      static_cast<double>(kReactanceSlope) * Lg - kReactanceOffset;

  PairImpedances pairs(ElPos, Numel);
  for (int i = 1; i <= Numel; ++i) {
    for (int j = i; j <= Numel; ++j) {
      float R;
      float X;
      if (i == j) {
        R = kSelfResistance;
        const float r = static_cast<float>(
            resonant_fraction /
            ((2.0 * EqLen(j)) / static_cast<double>(lambda)));
        X = static_cast<float>(reactance_slope * (1.0 / r - r));
        if (j == 2) {
          const float tan_phase =
              static_cast<float>(std::tan(static_cast<double>(PhaseLen)));
          X = static_cast<float>(static_cast<double>(tan_phase) * TransZo + X);
        }
      } else {
        const Complex z = pairs.Next(mutual);
        R = z.re;
        X = z.im;
        Z(i, j) = {R, X};
      }
      Z(j, i) = {R, X};
    }
  }
}

}  // namespace qyx
