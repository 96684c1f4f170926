/*
 * Runs nec2c on a design, turns its points into band figures, and passes the progress of all
 * threads to the caller. Nec gets its points from NecPoints, which over a ground replaces each
 * point's figures with those of its lobe. Offer keeps the best score of all starts under one mutex
 * and hands improvements to Report, which thins them by time under another. ToUnit and FromUnit
 * carry points between layout variables and the unit cube.
 */
#include "opt/search_run.h"

#include <cstdlib>
#include <utility>

#include "array/angle_tables.h"
#include "nec/nec_check.h"
#include "nec/nec_deck.h"
#include "nec/nec_runner.h"

namespace qyx {

std::unique_ptr<SweepState> NewSweep() {
  auto sweep = std::make_unique<SweepState>();
  BuildAngleTables(sweep->common.tables);
  return sweep;
}

std::vector<double> ToUnit(const Layout& layout, const std::vector<double>& x) {
  std::vector<double> u(x.size());
  for (std::size_t k = 0; k < x.size(); ++k) {
    const Variable& v = layout.vars[k];
    // Needs v.hi above v.lo. In a range of 10 to 30, x = 15 gives 0.25; a point outside its range
    // is clamped only on the way back, in FromUnit.
    u[k] = (x[k] - v.lo) / (v.hi - v.lo);
  }
  return u;
}
std::vector<double> FromUnit(const Layout& layout, const double* u) {
  std::vector<double> x(layout.vars.size());
  for (std::size_t k = 0; k < x.size(); ++k) {
    const Variable& v = layout.vars[k];
    x[k] = v.lo + std::clamp(u[k], 0.0, 1.0) * (v.hi - v.lo);
  }
  return x;
}

std::optional<std::vector<NecPoint>> SearchRun::NecPoints(const YagiDesign& d,
                                                          std::string* message, int stride) {
  ++nec_runs_;
  const char* path = std::getenv("PATH");
  NecLimits limits;
  limits.stop = options_.stop;  // a stop ends the nec2c runs in hand too
  const Ground& ground = options_.search.ground;
  const std::string deck = NecDeck(d, NecModel::kStepped, NecPattern::kCuts, stride, nullptr,
                                   ground, options_.search.stack);
  // A runner from the options gets neither the path nor the limits, so the stop set above does not
  // reach it through this call.
  NecRun run = options_.nec_runner
                   ? options_.nec_runner(deck, NecDeckPoints(stride))
                   : nec_.Run(deck, path == nullptr ? "" : path, NecDeckPoints(stride), limits);
  if (!run.ok()) {
    if (message != nullptr) *message = run.message;
    return std::nullopt;
  }
  if (!ground.IsFree()) {
    // Over a ground the figures are the lobe's, as the search judges them:
    // its peak in the plane of the boom, F/B at its elevation, and the worst
    // of the rear of that plane.
    for (NecPoint& p : run.points) {
      const std::optional<NecLobe> lobe = NecLobeOverGround(p);
      if (!lobe) {
        if (message != nullptr) *message = "nec2c output: no elevation cut over the ground";
        return std::nullopt;
      }
      float rear = -1e30f;
      for (const NecLevel& l : p.CutH) {
        if (l.angle > 90.0f) rear = std::max(rear, l.gain_db);
      }
      p.GainDb = lobe->gain_db;
      p.FbDb = lobe->fb_db;
      // A gain of 12 dBi with an F/B of 20 dB puts the rear at -8 dBi.
      p.RearDb = static_cast<float>(double{lobe->gain_db} - lobe->fb_db);
      p.RearMaxDb = rear;
    }
  }
  return std::move(run.points);
}

std::optional<BandFigures> SearchRun::Nec(const YagiDesign& d, std::string* message,
                                          std::vector<NecPoint>* kept) {
  std::optional<std::vector<NecPoint>> points = NecPoints(d, message, 1);
  if (!points) return std::nullopt;
  BandFigures f = NecBandFigures(*points, options_.goals.Z0, network());
  if (kept != nullptr) *kept = std::move(*points);
  // Figures that are not ok are still returned, so a caller has to check f.ok besides the
  // optional.
  if (!f.ok && message != nullptr) *message = "nec2c gave no usable figures";
  return f;
}

void SearchRun::Report(const char* stage, const BandFigures* best, bool force) {
  if (!options_.progress) return;
  std::lock_guard<std::mutex> lock(progress_mutex_);
  const double now = seconds();
  // A report that comes too soon is dropped, not queued. The mutex stays held through the
  // callback, so calls never overlap and the callback must not call Report itself.
  if (!force && now - last_report_ < options_.progress_interval) return;
  last_report_ = now;
  Progress p;
  p.stage = stage;
  p.evaluations = evaluations_;
  p.nec_runs = nec_runs_;
  p.seconds = now;
  if (best != nullptr) {
    p.have_best = true;
    p.best = *best;
  }
  options_.progress(p);
}

void SearchRun::Offer(const std::vector<double>& x, const Score& score,
                      const BandFigures& figures) {
  if (!options_.progress && !options_.best_found) return;
  BandFigures best;
  {
    std::lock_guard<std::mutex> lock(best_mutex_);
    if (have_best_ && !Better(score, best_score_)) return;
    have_best_ = true;
    best_score_ = score;
    best_figures_ = figures;
    best = figures;
    // Called under the lock, so designs arrive one at a time, each better than the last. The
    // design is rounded to the grid; figures and score are those of x as searched.
    if (options_.best_found) {
      options_.best_found(DesignAt(layout_, OnGrid(layout_, x)), figures, score);
    }
  }
  // Reports the local copy, since another thread may replace best_figures_ once best_mutex_ is
  // released.
  Report("search", &best);
}

}  // namespace qyx
