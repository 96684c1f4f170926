/*
 * Translates the design's enumerations and ground types to and from the names used in text.
 * Parsing mostly runs through the naming functions, so a spelling is held in one place, and an
 * unknown name gives an empty result rather than a default.
 */
#include "design/design_details.h"

namespace qyx {

// The switch has no default, so a compiler can warn of an unhandled new mounting; such a value
// would read "none".
const char* BoomMountingName(BoomMounting mounting) {
  switch (mounting) {
    case BoomMounting::kInsulated: return "insulated";
    case BoomMounting::kBonded: return "bonded";
    case BoomMounting::kNone: break;
  }
  return "none";
}

std::optional<BoomMounting> BoomMountingNamed(std::string_view name) {
  // A new mounting must join this list as well, or its name is written but not read back. Case
  // counts.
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
  // Hairpin is also the fallback for a value the switch does not list.
  return "hairpin";
}

std::optional<MatchKind> MatchKindNamed(std::string_view name) {
  // Holds each kind the switch above names; extend both together.
  for (MatchKind k : {MatchKind::kHairpin, MatchKind::kBalun, MatchKind::kGamma, MatchKind::kTMatch,
                      MatchKind::kQuarterWave}) {
    if (name == MatchKindName(k)) return k;
  }
  return std::nullopt;
}

namespace {

constexpr NamedGround kNamedGrounds[] = {
    {"very-good", 20.0f, 0.0303f, "pastoral, low hills, rich soil"},
    {"average", 13.0f, 0.005f, "pastoral, medium hills and forest"},
    {"poor", 5.0f, 0.001f, "rocky, sandy or built-up country"},
    {"sea", 81.0f, 5.0f, "salt water"},
    {"fresh-water", 80.0f, 0.001f, "a lake or river"},
};

}  // namespace

std::span<const NamedGround> NamedGrounds() { return kNamedGrounds; }

// Matches the exact spelling and returns a pointer into the static table.
const NamedGround* NamedGroundCalled(std::string_view name) {
  for (const NamedGround& g : kNamedGrounds) {
    if (name == g.name) return &g;
  }
  return nullptr;
}

std::string GroundKindText(const Ground& ground) {
  switch (ground.kind) {
    case GroundKind::kFree:
      return "free";
    case GroundKind::kPerfect:
      return "perfect";
    case GroundKind::kReal:
      // Only a real ground shows its name; one without a name reads "real".
      return ground.name.empty() ? "real" : ground.name;
  }
  return "free";
}

const char* StackDirectionName(StackDirection direction) {
  return direction == StackDirection::kHorizontal ? "horizontal" : "vertical";
}

std::optional<StackDirection> StackDirectionNamed(std::string_view name) {
  if (name == "vertical") return StackDirection::kVertical;
  if (name == "horizontal") return StackDirection::kHorizontal;
  return std::nullopt;
}

}  // namespace qyx
