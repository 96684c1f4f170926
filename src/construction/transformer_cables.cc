/*
 * Holds a fixed table of cables and searches it by name or by impedance, handing back copies of
 * the entries.
 */
#include "construction/transformer_cables.h"

#include <array>
#include <cmath>

namespace qyx {
namespace {

// A pair has half the impedance of its single cable and the same velocity factor: 93 / 2 = 46.5.
constexpr std::array<TransformerCable, 9> kCables{{
    {"RG-58", 50, 0.66f},
    {"RG-213", 50, 0.66f},
    {"LMR-400", 50, 0.85f},
    {"RG-59", 75, 0.66f},
    {"RG-11", 75, 0.66f},
    {"RG-62", 93, 0.84f},
    {"2 x RG-58 in parallel", 25, 0.66f},
    {"2 x RG-59 in parallel", 37.5f, 0.66f},
    {"2 x RG-62 in parallel", 46.5f, 0.84f},
}};

// Folds ASCII letters only; hyphens and blanks must match.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const TransformerCable> TransformerCables() { return kCables; }

std::optional<TransformerCable> TransformerCableNamed(std::string_view name) {
  for (const TransformerCable& c : kCables) {
    if (SameName(c.name, name)) return c;
  }
  return std::nullopt;
}

TransformerCable NearestTransformerCable(double z0) {
  const TransformerCable* best = &kCables[0];
  for (const TransformerCable& c : kCables) {
    // The logarithm compares ratios: 62 ohms picks 75 (1.21 times) over 50 (1.24 times), though 50
    // is closer in ohms. z0 must be above zero.
    if (std::fabs(std::log(c.z0 / z0)) < std::fabs(std::log(best->z0 / z0))) best = &c;
  }
  return *best;
}

}  // namespace qyx
