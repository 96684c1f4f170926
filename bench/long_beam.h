// The benchmarks' beam: a long 2 m Yagi of N elements (a reflector, the
// driven pair, directors shortening gently along a boom of about 0.2
// wavelength spacings, each element three telescoping tubes), 144 to 146 MHz.
#ifndef QYX_BENCH_LONG_BEAM_H_
#define QYX_BENCH_LONG_BEAM_H_

#include "model/model.h"

namespace qyx {

inline YagiDesign BeamOf(int n) {
  YagiDesign d;
  d.Numel = n;
  d.FreqLow = 144.0f;
  d.FreqHigh = 146.0f;
  d.TransZo = 200.0f;
  for (int i = 1; i <= n; ++i) {
    const float half = i == 1 ? 20.5f : i <= 3 ? 19.6f - 0.4f * (i - 2) : 18.8f - 0.06f * (i - 4);
    d.MaxSeg(i) = 3;
    d.SegDia(i, 1) = 0.375f;
    d.SegDia(i, 2) = 0.3125f;
    d.SegDia(i, 3) = 0.25f;
    d.SegLen(i, 1) = 6.0f;
    d.SegLen(i, 2) = 6.0f;
    d.SegLen(i, 3) = half - 12.0f;
    if (i < n) d.ElSpace(i) = i == 1 ? 16.0f : i == 2 ? 8.0f : 16.5f;
  }
  return d;
}

}  // namespace qyx

#endif  // QYX_BENCH_LONG_BEAM_H_
