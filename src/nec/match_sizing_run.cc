#include "nec/match_sizing.h"

#include <cstdlib>
#include <optional>

#include "construction/feed_match.h"
#include "construction/match_text.h"
#include "io/shown_text.h"
#include "model/analysis_model.h"
#include "model/band_values.h"
#include "nec/nec_check.h"

namespace qyx {

std::string NecEngineName(NecModel model) {
  return std::string("nec2c (") + NecModelName(model) + " deck)";
}

bool NecInstalled() {
  const char* path = std::getenv("PATH");
  return FindOnPath(kNec2cName, path == nullptr ? "" : path).has_value();
}

std::string SizedMatch::Report(const std::string& in, const std::string& out) const {
  std::string t = MatchSizingText(sizing, in, out, engine) + sized_note;
  if (qyx_sizing) t += QyxOwnSizingText(*qyx_sizing);
  return t + beside;
}

SizedMatch SizeMatch(const YagiDesign& design, const DesignDetails& details, const MatchAsked& asked) {
  SizedMatch sized;
  FeedProbe nec_probe;
  nec_probe.mhz = NecCentreMhz(design);
  nec_probe.at = [&](const YagiDesign& d, std::string& why) -> std::optional<Complex> {
    const NecCentreFeed feed = NecFeedAtCentre(d, asked.nec_model, nullptr, asked.limits);
    if (!feed.ok()) {
      why = "nec2c: " + feed.error;
      return std::nullopt;
    }
    return feed.z;
  };
  const bool installed = NecInstalled();
  sized.in_nec = asked.size_in == SizeIn::kNec || (asked.size_in == SizeIn::kAuto && installed);
  const FeedProbe* probe = sized.in_nec ? &nec_probe : nullptr;
  sized.sizing =
      SizeMatchOfKind(asked.kind, design, details, asked.z0, asked.wire, asked.spacing, probe);
  if (!sized.ok()) return sized;
  const AnalysisModel model = details.ModelOrDefault();
  const std::string qyx_model = model == AnalysisModel::kCalibrated
                                    ? "QYX's model, " + std::string(kCalibratedLabel)
                                    : std::string("QYX's model");
  if (!sized.in_nec && model == AnalysisModel::kCalibrated) {
    sized.engine = ", " + std::string(kCalibratedLabel);
  }

  // The other engine's view of the matched design, beside the sizing's.
  const YagiDesign& matched = sized.sizing.design;
  const MatchNetwork& match = *sized.sizing.details.match;
  if (sized.in_nec) {
    sized.engine = ", in " + NecEngineName(asked.nec_model);
    sized.sized_note = "Sized in " + NecEngineName(asked.nec_model) + "; beside it, " +
                       (match.kind == MatchKind::kHairpin ? "QYX's own sizing and " : "") +
                       qyx_model + "'s figures" +
                       (asked.qyx_hint.empty() ? std::string()
                                               : " (" + asked.qyx_hint + " sizes it on QYX's model)") +
                       "\n";
    if (match.kind == MatchKind::kHairpin) {
      sized.qyx_sizing =
          SizeMatchOfKind(asked.kind, design, details, asked.z0, asked.wire, asked.spacing);
    }
    const std::optional<Complex> feed = FeedAtCentre(matched, model);
    const double mhz = DeriveBandValues(matched.FreqLow, matched.FreqHigh).FreqMid;
    if (!feed) {
      sized.beside = qyx_model + " has no feed impedance at the band centre\n";
      return sized;
    }
    sized.figures =
        BesideFiguresOf(qyx_model, mhz, *feed, AtTheLine(*feed, match, mhz), match.z0);
    sized.beside = BesideText(sized.figures->engine, *sized.figures);
    return sized;
  }
  sized.sized_note = asked.size_in == SizeIn::kQyx
                         ? "Sized on " + qyx_model + ", as asked; nec2c sizes it where it runs\n"
                         : "Sized on " + qyx_model +
                               ", nec2c not being installed (where it is, it sizes the match)\n";
  const NecCentreFeed feed = NecFeedAtCentre(matched, asked.nec_model, nullptr, asked.limits);
  const NecCentreFeed line =
      feed.ok() ? NecFeedAtCentre(matched, asked.nec_model, &match, asked.limits) : feed;
  if (line.ok()) {
    sized.figures =
        BesideFiguresOf(NecEngineName(asked.nec_model), line.mhz, feed.z, line.z, match.z0);
    sized.beside = BesideText("In " + sized.figures->engine, *sized.figures);
  } else {
    sized.beside = "No nec2c figures beside: " + ShownText(line.error) + "\n";
  }
  return sized;
}

}  // namespace qyx
