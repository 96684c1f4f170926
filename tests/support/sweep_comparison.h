// Comparing the records two sweeps leave, float by float and bit for bit,
// for the tests that hold one computation of the sweep against another.
#ifndef QYX_TESTS_SUPPORT_SWEEP_COMPARISON_H_
#define QYX_TESTS_SUPPORT_SWEEP_COMPARISON_H_

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "array/far_field.h"
#include "model/model.h"

namespace qyx {

inline std::string Hex(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", __builtin_bit_cast(std::uint32_t, value));
  return text;
}

// Where a float stands: a name and up to two indices, put into words only
// for a float that differs.
struct Place {
  const char* name;
  int i = 0;
  int j = 0;
  int indices = 0;

  Place(const char* n) : name(n) {}  // NOLINT: a bare name is a place
  Place(const char* n, int first) : name(n), i(first), indices(1) {}
  Place(const char* n, int first, int second) : name(n), i(first), j(second), indices(2) {}

  std::string Text() const {
    std::string text = name;
    if (indices >= 1) text += "(" + std::to_string(i);
    if (indices == 2) text += "," + std::to_string(j);
    if (indices >= 1) text += ")";
    return text;
  }
};

// Collects the first few differing floats of a comparison, with both bit
// patterns, so that one wrong routine does not flood the log.
class BitDiff {
 public:
  void Check(const Place& where, float tuned, float reference) {
    if (__builtin_bit_cast(std::uint32_t, tuned) == __builtin_bit_cast(std::uint32_t, reference)) return;
    if (++count_ <= kShown) {
      text_ << "  " << where.Text() << ": tuned " << Hex(tuned) << " (" << tuned << "), reference "
            << Hex(reference) << " (" << reference << ")\n";
    }
  }
  // A figure that may be undefined: both defined with the same bits, or
  // both undefined.
  void Check(const Place& where, const std::optional<float>& tuned,
             const std::optional<float>& reference) {
    if (tuned && reference) return Check(where, *tuned, *reference);
    if (tuned.has_value() == reference.has_value()) return;
    if (++count_ <= kShown) {
      text_ << "  " << where.Text() << ": tuned " << (tuned ? Hex(*tuned) : "none")
            << ", reference " << (reference ? Hex(*reference) : "none") << "\n";
    }
  }
  // An impedance that may be undefined, its resistance and reactance named.
  void Check(const Place& resistance, const Place& reactance, const std::optional<Complex>& tuned,
             const std::optional<Complex>& reference) {
    auto part = [](const std::optional<Complex>& z, float Complex::*p) {
      return z ? std::optional<float>((*z).*p) : std::nullopt;
    };
    Check(resistance, part(tuned, &Complex::re), part(reference, &Complex::re));
    Check(reactance, part(tuned, &Complex::im), part(reference, &Complex::im));
  }
  ::testing::AssertionResult Result() const {
    if (count_ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count_ << " floats differ, first:\n" << text_.str();
  }

 private:
  static constexpr int kShown = 8;
  int count_ = 0;
  std::ostringstream text_;
};

inline Place At(const char* name, int i) { return {name, i}; }
inline Place At(const char* name, int i, int j) { return {name, i, j}; }

inline void CompareMatrix(BitDiff& diff, const ImpedanceMatrix& tuned,
                          const ImpedanceMatrix& reference) {
  for (int c = 1; c <= kMaxElements + 1; ++c) {
    for (int r = 1; r <= kMaxElements; ++r) {
      diff.Check(At("Z.re", r, c), tuned(r, c).re, reference(r, c).re);
      diff.Check(At("Z.im", r, c), tuned(r, c).im, reference(r, c).im);
    }
  }
}

// Everything a sweep point leaves behind, over the whole bound of each array;
// `Level` is the reference side's RelativeLevel.
template <typename TunedState, typename ReferenceState>
void CompareState(BitDiff& diff, const TunedState& tuned, const ReferenceState& reference,
                  float (*Level)(float, float)) {
  for (int i = 1; i <= kMaxElements; ++i) {
    diff.Check(At("EqLen", i), tuned.model.EqLen(i), reference.model.EqLen(i));
    diff.Check(At("ElPos", i), tuned.model.ElPos(i), reference.model.ElPos(i));
  }
  diff.Check("StdDia", tuned.model.StdDia, reference.model.StdDia);
  diff.Check("PhaseLen", tuned.model.PhaseLen, reference.model.PhaseLen);
  CompareMatrix(diff, tuned.Z, reference.Z);
  diff.Check("u0", tuned.mutual.u0, reference.mutual.u0);
  diff.Check("u1", tuned.mutual.u1, reference.mutual.u1);
  diff.Check("u2", tuned.mutual.u2, reference.mutual.u2);

  const CommonArea& t = tuned.common;
  const CommonArea& r = reference.common;
  for (int k = 1; k <= kAngleSteps; ++k) {
    for (int i = 1; i <= kMaxElements; ++i) {
      diff.Check(At("FieldRe", i, k), t.FieldRe(i, k), r.FieldRe(i, k));
      diff.Check(At("FieldIm", i, k), t.FieldIm(i, k), r.FieldIm(i, k));
    }
  }
  diff.Check("GainDb", t.GainDb, r.GainDb);
  diff.Check("FbDb", t.FbDb, r.FbDb);
  for (int k = 0; k <= kAngleSteps; ++k) {
    diff.Check(At("HPlane", k), t.HPlane(k), r.HPlane(k));
    diff.Check(At("EPlane", k), t.EPlane(k), r.EPlane(k));
    // The printed levels follow from these; compared as well so that the
    // report's own rounding step is covered.
    diff.Check(At("H level", k), RelativeLevel(t.HPlane(1), t.HPlane(k)),
               Level(r.HPlane(1), r.HPlane(k)));
    diff.Check(At("E level", k), RelativeLevel(t.EPlane(1), t.EPlane(k)),
               Level(r.EPlane(1), r.EPlane(k)));
  }
}

}  // namespace qyx

#endif  // QYX_TESTS_SUPPORT_SWEEP_COMPARISON_H_
