// The impedance the source sees at element 3, where it sits, and the
// standing-wave ratio that impedance makes on a feeder of a given impedance.
// A single-fed design has no line: the source sees its element alone,
// Zfeed = V / I of the driven element.
//
// The source drives element 3 and, in parallel, the crossed phasing line
// (impedance TransZo, electrical length L = PhaseLen) that runs to element 2.
// For a lossless line whose input end, at element 3, carries Vin and Iin
// and whose output end carries Vout and Iout (the current leaving the line):
//
//   Vin = Vout cos L + j TransZo Iout sin L
//   Iin = Iout cos L + j (Vout / TransZo) sin L
//
// The line is crossed at element 2, so Vout = -V2 and Iout = -I2. The first
// equation is row 2 of the impedance matrix, V2 = -V3 / cos L - j TransZo
// tan L I2 (the drive -V3 / cos L and the reactance TransZo tan L on Z(2,2)).
// Eliminating Vout from the second gives the current entering the line:
//
//   Iline = -I2 / cos L + j (V3 / TransZo) tan L
//
// and the source delivers Ifeed = I3 + Iline at V3, the 10-volt drive of
// the current solver: Zfeed = V3 / Ifeed. A matched line (element 2 alone
// presenting TransZo) has Iline = V3 / TransZo at every length.
//
// The impedance is not defined without a line (TransZo = 0: the line's
// input current has no finite value), when cos L is zero, or when the feed
// current is zero. Each formula is carried in double; the results are
// rounded to float. Nothing here allocates.
#ifndef QYX_ARRAY_FEED_IMPEDANCE_H_
#define QYX_ARRAY_FEED_IMPEDANCE_H_

#include <optional>

#include "model/model.h"

namespace qyx {

// From the currents in column N + 1 of the reduced matrix, after
// SolveCurrents. Ohms, resistance first.
std::optional<Complex> FeedImpedance(const ImpedanceMatrix& Z, int N,
                                     float PhaseLen, float TransZo);

// The single-fed element's V / I, kDriveVolts over the current of element
// `Driven`; not defined where that current is zero.
std::optional<Complex> SingleFeedImpedance(const ImpedanceMatrix& Z, int N, int Driven);

// The feed impedance of `design` by its feed: FeedImpedance for a phased
// design, SingleFeedImpedance for a single-fed one.
std::optional<Complex> DesignFeedImpedance(const YagiDesign& design, const ImpedanceMatrix& Z,
                                           float PhaseLen);

// (1 + |G|) / (1 - |G|) with G = (Zfeed - Z0) / (Zfeed + Z0). Not defined
// for a reference Z0 that is not above zero, nor where |G| reaches 1 (a feed
// resistance of zero or below).
std::optional<float> StandingWaveRatio(const Complex& Zfeed, float Z0);

}  // namespace qyx

#endif  // QYX_ARRAY_FEED_IMPEDANCE_H_
