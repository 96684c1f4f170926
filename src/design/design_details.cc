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

const char* MatchKindName(MatchKind kind) {
  switch (kind) {
    case MatchKind::kBalun: return "balun";
    case MatchKind::kGamma: return "gamma";
    case MatchKind::kTMatch: return "t-match";
    case MatchKind::kQuarterWave: return "quarter-wave";
    case MatchKind::kHairpin: break;
  }
  return "hairpin";
}

std::optional<MatchKind> MatchKindNamed(std::string_view name) {
  for (MatchKind k : {MatchKind::kHairpin, MatchKind::kBalun, MatchKind::kGamma, MatchKind::kTMatch,
                      MatchKind::kQuarterWave}) {
    if (name == MatchKindName(k)) return k;
  }
  return std::nullopt;
}

}  // namespace qyx
