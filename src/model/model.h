// The shared records of one QYX run: the design, the electrical model of one
// sweep point, the impedance matrix, the far-field common area and the output
// choices.
//
// Conventions that hold for every record here:
// - Reals are single-precision floats; a value stored into a field is rounded
//   to float at that moment, arithmetic inside one formula may be wider.
// - Indices are 1-based, as in the formulas: element 1 is the rear element,
//   elements 2 and 3 are the driven pair joined by the phasing line. The
//   pattern arrays also have an index 0 (a copy of index 1).
// - Every array is reached through the call operator with its formula index,
//   `EqLen(i)`, `SegDia(i, j)`, `Z(r, c)`; two-dimensional tables are stored
//   element index fastest, like the formulas' column-major tables. An index
//   outside the bound is a programming error caught by an assert.
// - Metal is in inches, frequencies in MHz, electrical distances in
//   wavelengths, impedances in ohms, gains in dB.
//
// Nothing here allocates: every bound is fixed.
#ifndef QYX_MODEL_MODEL_H_
#define QYX_MODEL_MODEL_H_

#include <array>
#include <cassert>

namespace qyx {

inline constexpr int kMaxElements = 35;
inline constexpr int kMaxSegments = 7;
inline constexpr int kAngleSteps = 180;
inline constexpr int kSweepPoints = 19;
inline constexpr int kLabelWidth = 50;
inline constexpr int kFileNameWidth = 25;

// Volts of the source at the centre of element 3 (of the driven element of
// a single-fed design): the solver's excitation, and what the feed impedance
// divides by the feed current.
inline constexpr float kDriveVolts = 10.0f;

// 2 pi rounded to float, as the phase formulas take it.
inline constexpr float kTwoPi = 6.28318548f;

// Inches per wavelength at 1 MHz: WaveLen = kInchesPerWavelength / f.
inline constexpr float kInchesPerWavelength = 11802.85f;

// A one-dimensional array indexed Lo..Hi.
template <typename T, int Lo, int Hi>
struct Vec {
  std::array<T, Hi - Lo + 1> slot{};

  T& operator()(int i) {
    assert(i >= Lo && i <= Hi);
    return slot[i - Lo];
  }
  const T& operator()(int i) const {
    assert(i >= Lo && i <= Hi);
    return slot[i - Lo];
  }
};

// A two-dimensional array indexed (1..Rows, 1..Cols), stored with the first
// (element) index varying fastest.
template <typename T, int Rows, int Cols>
struct Mat {
  std::array<T, Rows * Cols> slot{};

  T& operator()(int i, int j) {
    assert(i >= 1 && i <= Rows && j >= 1 && j <= Cols);
    return slot[(i - 1) + (j - 1) * Rows];
  }
  const T& operator()(int i, int j) const {
    assert(i >= 1 && i <= Rows && j >= 1 && j <= Cols);
    return slot[(i - 1) + (j - 1) * Rows];
  }
};

using ElementVec = Vec<float, 1, kMaxElements>;
using SegmentMat = Mat<float, kMaxElements, kMaxSegments>;
using LabelText = std::array<char, kLabelWidth>;  // blank-padded, no terminator
using FileName = std::array<char, kFileNameWidth>;

// How the source reaches the elements.
enum class FeedKind {
  // Elements 2 and 3 driven, joined by the crossed phasing line of TransZo:
  // the only feed the interactive program and the fixed-column file know.
  kPhased,
  // One element, DrivenEl, driven at its centre; every other element is
  // parasitic and there is no line (TransZo plays no part).
  kSingle,
};

struct FeedPoint {
  FeedKind kind = FeedKind::kPhased;
  int DrivenEl = 3;  // the driven element of a single-fed design, 1..Numel
};

// The design as typed or loaded. Entries above Numel, segments above
// MaxSeg(i) and ElSpace(Numel) stay zero.
struct YagiDesign {
  LabelText Label{};
  int Numel = 0;
  float FreqLow = 0;   // MHz, first sweep point
  float FreqHigh = 0;  // MHz, known to the dialogue only
  float TransZo = 0;   // ohms, phasing line between elements 2 and 3
  Vec<int, 1, kMaxElements> MaxSeg{};
  SegmentMat SegDia{};  // inches
  SegmentMat SegLen{};  // inches, one side of the boom, segment 1 at the boom
  ElementVec ElSpace{};  // inches, element i to element i+1
  FeedPoint Feed{};  // phased unless a design file of another kind says so
};

// The current point of the sweep.
struct SweepPoint {
  float Freq = 0;  // MHz
  int PointNo = 0;  // 1..19
};

// The design reduced to uniform elements at one frequency.
struct ElectricalModel {
  ElementVec EqLen{};  // inches, both sides of the boom
  ElementVec ElPos{};  // wavelengths from element 1
  float StdDia = 0;    // inches
  float PhaseLen = 0;  // radians, written by FillZMatrix
};

struct Complex {
  float re = 0;
  float im = 0;
};

// Z(35, 36): the N x N impedance block plus the excitation column N + 1,
// which the solver turns into the element currents.
using ImpedanceMatrix = Mat<Complex, kMaxElements, kMaxElements + 1>;

using AngleVec = Vec<float, 1, kAngleSteps>;

// Built once at start; angle step k stands for (k - 0.5) degrees from the
// forward direction.
struct AngleTables {
  AngleVec CosTab{};
  AngleVec DipTab{};
  AngleVec WgtTab{};
};

// The far-field common area of one run: the tables, the per-element field
// contributions, the two figures of the point and the power patterns. All of
// it keeps its values from one sweep point to the next until rewritten.
struct CommonArea {
  AngleTables tables{};
  Mat<float, kMaxElements, kAngleSteps> FieldRe{};
  Mat<float, kMaxElements, kAngleSteps> FieldIm{};
  float GainDb = 0;
  float FbDb = 0;
  Vec<float, 0, kAngleSteps> HPlane{};
  Vec<float, 0, kAngleSteps> EPlane{};
};

// The three answers to the output questions, decided once by the dialogue.
struct OutputChoice {
  bool FullPattern = false;
  bool PatternFile = false;
  bool ToPrinter = false;
};

}  // namespace qyx

#endif  // QYX_MODEL_MODEL_H_
