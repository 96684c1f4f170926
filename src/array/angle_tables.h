// The angle tables built once at start: CosTab, DipTab (the squared
// half-wave dipole factor) and WgtTab (the weights of the gain average).
#ifndef QYX_ARRAY_ANGLE_TABLES_H_
#define QYX_ARRAY_ANGLE_TABLES_H_

#include "model/model.h"

namespace qyx {

void BuildAngleTables(AngleTables& tables);

}  // namespace qyx

#endif  // QYX_ARRAY_ANGLE_TABLES_H_
