/*
 * Analyses two design files and draws them in one SVG, adding for each a copy whose figures are
 * overwritten with nec2c's points. The analyses must both succeed before any copy is made.
 * DrawPlots then receives pointers to these local analyses, so they have to stay alive until it
 * returns.
 */
#include "opt/opt_plot.h"

#include "array/feed_impedance.h"
#include "model/model.h"
#include "plot/svg_plot.h"

namespace qyx {

DesignAnalysis WithNecFigures(const DesignAnalysis& qyx, const std::vector<NecPoint>& points,
                              float Z0) {
  DesignAnalysis nec = qyx;
  // The loop pairs points by index, so a longer list is turned away just like a shorter one.
  if (points.size() != nec.points.size()) return nec;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const NecPoint& n = points[k];
    PointFigures& p = nec.points[k];
    p.failed = false;
    p.GainDb = n.GainDb;
    p.GainDbd = n.GainDb - kDipoleGainDbi;
    // Both levels are in dB, so the ratio is a difference: 12 forward and -8 to the rear give 20
    // dB.
    p.FbDb = n.GainDb - n.RearDb;
    p.FrDb = n.GainDb - n.RearMaxDb;
    p.BeamwidthE.reset();
    p.BeamwidthH.reset();
    p.Zfeed = n.Zin;
    const std::optional<float> swr = StandingWaveRatio(n.Zin, Z0);
    if (swr) {
      p.Swr = *swr;
    } else {
      p.Swr.reset();
    }
    p.LevelE.clear();
    p.LevelH.clear();
  }
  return nec;
}

std::string StartAndResultSvg(const std::string& input, const std::string& output,
                              const OptimiseResult& result, std::string* error) {
  const float Z0 = result.goals.Z0;
  AnalysisOptions analysis;
  analysis.Z0 = Z0;
  analysis.keep_levels = true;
  const DesignAnalysis start = AnalyseDesign(input, analysis);
  const DesignAnalysis best = AnalyseDesign(output, analysis);
  // When both analyses fail, only the start's error is passed on.
  if (!start.ok() || !best.ok()) {
    *error = start.ok() ? best.error : start.error;
    return "";
  }
  const DesignAnalysis start_nec = WithNecFigures(start, result.start_nec_points, Z0);
  const DesignAnalysis best_nec = WithNecFigures(best, result.result_nec_points, Z0);
  std::vector<PlottedDesign> designs{{&start, "start, QYX"}};
  // Without a full set of NEC points start_nec is a plain copy of the model's figures, and must
  // not be drawn under NEC's name.
  if (result.start_nec_points.size() == kSweepPoints) designs.push_back({&start_nec, "start, NEC"});
  designs.push_back({&best, "result, QYX"});
  if (result.result_nec_points.size() == kSweepPoints) {
    designs.push_back({&best_nec, "result, NEC"});
  }
  PlotOptions plot;
  plot.Z0 = Z0;
  error->clear();
  return DrawPlots(designs, plot).svg;
}

}  // namespace qyx
