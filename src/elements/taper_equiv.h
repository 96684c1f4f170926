// Reduces every tapered element, at frequency f, to the length of a uniform
// element of the standard diameter StdDia, and places the elements along the
// boom in wavelengths.
#ifndef QYX_ELEMENTS_TAPER_EQUIV_H_
#define QYX_ELEMENTS_TAPER_EQUIV_H_

#include "model/model.h"

namespace qyx {

void TaperEquiv(int Numel, const SegmentMat& SegLen,
                const SegmentMat& SegDia, float f, ElementVec& EqLen,
                float& StdDia, const Vec<int, 1, kMaxElements>& MaxSeg,
                const ElementVec& ElSpace, ElementVec& ElPos);

}  // namespace qyx

#endif  // QYX_ELEMENTS_TAPER_EQUIV_H_
