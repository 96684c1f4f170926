// Which electrical model a sweep runs: the specified one of the console
// program, or the calibrated one (array/calibrated_point.h), the induced-EMF
// model of sinusoidal currents on elements of their own lengths, its lengths
// and magnitudes calibrated to nec2c on lone dipoles and two-element pairs.
// The specified model is every program's default: files and callers rely on
// its figures.
#ifndef QYX_MODEL_ANALYSIS_MODEL_H_
#define QYX_MODEL_ANALYSIS_MODEL_H_

#include <optional>
#include <string_view>

namespace qyx {

enum class AnalysisModel { kSpecified, kCalibrated };

inline constexpr AnalysisModel kDefaultAnalysisModel = AnalysisModel::kSpecified;

// What every output made with the calibrated model says of its figures.
inline constexpr std::string_view kCalibratedLabel = "calibrated to NEC-2";

// "specified" or "calibrated": the name an option, a design file and the
// Python module give the model by.
constexpr std::string_view AnalysisModelName(AnalysisModel model) {
  return model == AnalysisModel::kCalibrated ? "calibrated" : "specified";
}

// The model of that name; empty for any other text.
constexpr std::optional<AnalysisModel> AnalysisModelNamed(std::string_view name) {
  if (name == "specified") return AnalysisModel::kSpecified;
  if (name == "calibrated") return AnalysisModel::kCalibrated;
  return std::nullopt;
}

}  // namespace qyx

#endif  // QYX_MODEL_ANALYSIS_MODEL_H_
