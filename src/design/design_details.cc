#include "design/design_details.h"

namespace qyx {

const char* BoomMountingName(BoomMounting mounting) {
  switch (mounting) {
    case BoomMounting::kInsulated: return "insulated";
    case BoomMounting::kBonded: return "bonded";
    case BoomMounting::kNone: break;
  }
  return "none";
}

std::optional<BoomMounting> BoomMountingNamed(std::string_view name) {
  for (BoomMounting m : {BoomMounting::kInsulated, BoomMounting::kBonded, BoomMounting::kNone}) {
    if (name == BoomMountingName(m)) return m;
  }
  return std::nullopt;
}

}  // namespace qyx
