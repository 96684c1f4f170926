// qyx-model-accuracy: both models against nec2c on plausible working beams
// across the bands (bench/tools/plausible_beams.h), as the accuracy guide
// and bench/NOTES.md report them.
//
//   qyx-model-accuracy [BEAMS] [FIRST_SEED] [THREADS]   (defaults 72, 1, 4)
//
// Each beam is drawn, swept in the specified and the calibrated model, and
// run through nec2c on the equivalent deck (qyx-batch --nec-model
// equivalent: the uniform elements of the model at the band centre). A beam
// is kept as working when nec2c gives it at least 4 dBi at every point and
// 6 dB of F/B at mid band; the others are counted and set aside. Per point,
// |model - nec2c| of the gain, the F/B (also capped at 30 dB, where deep
// nulls make the raw figure meaningless), the feed R and X; per beam, the
// shift of the model's F/B curve in frequency that best matches nec2c's
// (each model swept again at the 19 frequencies times 1 + s, s from -4 to
// +4 % in steps of 0.01 %, least squares of the capped F/B): positive when
// the model's response lies higher in frequency. The table gives the
// median, the 90th percentile and the largest of each, and the time of a
// sweep of each model.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/design_analysis.h"
#include "array/angle_tables.h"
#include "array/sweep_point.h"
#include "model/band_values.h"
#include "model/design_limits.h"
#include "nec/nec_check.h"
#include "plausible_beams.h"

namespace qyx {
namespace {

constexpr double kFbCap = 30.0;
constexpr AnalysisModel kModels[] = {AnalysisModel::kSpecified, AnalysisModel::kCalibrated};

struct Samples {
  std::vector<double> gain, fb, fb_capped, r, x, shift;
  double sweep_seconds = 0;
  int sweeps = 0;
};

struct BeamResult {
  std::string name;
  std::string group;  // the rows the beam also counts in
  bool kept = false;
  std::string why;
  Samples model[2];
};

double Capped(double fb) { return std::min(fb, kFbCap); }

// The model's F/B at the sweep's frequencies times 1 + s.
std::vector<double> ShiftedFb(const YagiDesign& d, AnalysisModel model, const SweepFrequencies& f,
                              double s, SweepState& sweep) {
  std::vector<double> fb;
  for (int p = 1; p <= kSweepPoints; ++p) {
    const float freq = static_cast<float>(f(p) * (1.0 + s));
    RunSweepPoint(d, freq, sweep, model);
    fb.push_back(Capped(sweep.common.FbDb));
  }
  return fb;
}

double CurveShift(const YagiDesign& d, AnalysisModel model, const SweepFrequencies& f,
                  const std::vector<double>& nec_fb) {
  auto sweep = std::make_unique<SweepState>();
  BuildAngleTables(sweep->common.tables);
  const auto misfit = [&](double s) {
    const std::vector<double> fb = ShiftedFb(d, model, f, s, *sweep);
    double sum = 0;
    for (int p = 0; p < kSweepPoints; ++p) sum += (fb[p] - nec_fb[p]) * (fb[p] - nec_fb[p]);
    return sum;
  };
  double best = 0, best_misfit = misfit(0);
  for (double s = -0.04; s <= 0.04 + 1e-12; s += 0.002) {
    const double m = misfit(s);
    if (m < best_misfit) best = s, best_misfit = m;
  }
  const double centre = best;
  for (double s = centre - 0.002; s <= centre + 0.002 + 1e-12; s += 0.0001) {
    const double m = misfit(s);
    if (m < best_misfit) best = s, best_misfit = m;
  }
  return 100.0 * best;
}

BeamResult Measure(std::uint64_t seed) {
  const PlausibleBeam beam = DrawBeam(seed);
  BeamResult result;
  result.name = beam.name;
  const bool single = beam.design.Feed.kind == FeedKind::kSingle;
  const float mhz = beam.design.FreqLow;
  result.group = std::string(single ? "single-fed" : "phased") +
                 (mhz < 100 ? ", 40 m to 6 m" : mhz < 300 ? ", 2 m" : ", 70 cm");
  if (!CheckDesignLimits(beam.design).ok()) {
    result.why = "outside the design limits";
    return result;
  }
  DesignAnalysis analysis[2];
  for (int m = 0; m < 2; ++m) {
    AnalysisOptions options;
    options.model = kModels[m];
    const auto start = std::chrono::steady_clock::now();
    analysis[m] = AnalyseDesign(beam.design, beam.name, options);
    result.model[m].sweep_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.model[m].sweeps = 1;
  }
  const NecCheck check = CheckAgainstNec(analysis[0], NecModel::kEquivalent);
  if (!check.ok()) {
    result.why = "nec2c: " + check.run.message;
    return result;
  }
  const std::vector<NecPoint>& nec = check.run.points;
  for (const NecPoint& p : nec) {
    if (p.GainDb < 4.0f) result.why = "not a working beam (nec2c under 4 dBi)";
  }
  if (nec[9].FbDb < 6.0f) result.why = "not a working beam (nec2c's mid-band F/B under 6 dB)";
  if (!result.why.empty()) return result;
  result.kept = true;

  const BandValues band = DeriveBandValues(beam.design.FreqLow, beam.design.FreqHigh);
  const SweepFrequencies f = SweepFrequenciesOf(beam.design.FreqLow, band.FreqStep);
  std::vector<double> nec_fb;
  for (const NecPoint& p : nec) nec_fb.push_back(Capped(p.FbDb));
  for (int m = 0; m < 2; ++m) {
    Samples& s = result.model[m];
    for (int p = 0; p < kSweepPoints; ++p) {
      const PointFigures& q = analysis[m].points[p];
      if (q.failed || !q.Zfeed) continue;
      s.gain.push_back(std::fabs(q.GainDb - nec[p].GainDb));
      s.fb.push_back(std::fabs(q.FbDb - nec[p].FbDb));
      s.fb_capped.push_back(std::fabs(Capped(q.FbDb) - Capped(nec[p].FbDb)));
      s.r.push_back(std::fabs(q.Zfeed->re - nec[p].Zin.re));
      s.x.push_back(std::fabs(q.Zfeed->im - nec[p].Zin.im));
    }
    s.shift.push_back(CurveShift(beam.design, kModels[m], f, nec_fb));
  }
  return result;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const double at = q * (v.size() - 1);
  const std::size_t i = static_cast<std::size_t>(at);
  if (i + 1 >= v.size()) return v.back();
  return v[i] + (at - i) * (v[i + 1] - v[i]);
}

std::string Cell(const std::vector<double>& v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f / %.*f / %.*f", decimals, Quantile(v, 0.5), decimals,
                Quantile(v, 0.9), decimals, *std::max_element(v.begin(), v.end()));
  return text;
}

std::string ShiftCell(const std::vector<double>& v) {
  std::vector<double> size;
  for (double s : v) size.push_back(std::fabs(s));
  char text[64];
  std::snprintf(text, sizeof text, "%+.2f / %.2f / %.2f", Quantile(v, 0.5), Quantile(size, 0.5),
                Quantile(size, 0.9));
  return text;
}

int Run(int beams, std::uint64_t first_seed, int threads) {
  // Seeds are measured a batch at a time, in parallel, and the beams taken
  // in the order of their seeds: the same beams whatever the threads.
  std::vector<BeamResult> results;
  int kept = 0;
  for (std::uint64_t batch = first_seed; kept < beams && batch < first_seed + 20ull * beams;
       batch += static_cast<std::uint64_t>(beams)) {
    std::vector<BeamResult> measured(static_cast<std::size_t>(beams));
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      for (std::size_t i = next++; i < measured.size(); i = next++) {
        measured[i] = Measure(batch + i);
        if (std::getenv("QYX_ACCURACY_VERBOSE")) {
          std::fprintf(stderr, "%s: %s\n", measured[i].name.c_str(),
                       measured[i].kept ? "kept" : measured[i].why.c_str());
        }
      }
    };
    {
      std::vector<std::jthread> pool;
      for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    }
    for (BeamResult& r : measured) {
      if (kept == beams) break;
      if (r.kept) ++kept;
      results.push_back(std::move(r));
    }
  }
  Samples all[2];
  std::map<std::string, std::array<Samples, 2>> by_group;
  std::map<std::string, int> group_beams;
  int set_aside = 0;
  const auto add = [](const Samples& s, Samples& a) {
    a.gain.insert(a.gain.end(), s.gain.begin(), s.gain.end());
    a.fb.insert(a.fb.end(), s.fb.begin(), s.fb.end());
    a.fb_capped.insert(a.fb_capped.end(), s.fb_capped.begin(), s.fb_capped.end());
    a.r.insert(a.r.end(), s.r.begin(), s.r.end());
    a.x.insert(a.x.end(), s.x.begin(), s.x.end());
    a.shift.insert(a.shift.end(), s.shift.begin(), s.shift.end());
    a.sweep_seconds += s.sweep_seconds;
    a.sweeps += s.sweeps;
  };
  for (const BeamResult& r : results) {
    if (!r.kept) {
      ++set_aside;
      continue;
    }
    ++group_beams[r.group];
    for (int m = 0; m < 2; ++m) add(r.model[m], by_group[r.group][m]);
    for (int m = 0; m < 2; ++m) add(r.model[m], all[m]);
  }
  const int used = static_cast<int>(results.size()) - set_aside;
  std::printf("%d working beams (%d drawn, %d set aside), %zu points, nec2c on the equivalent deck\n",
              used, static_cast<int>(results.size()), set_aside, all[0].gain.size());
  std::printf("|model - nec2c|: median / 90th percentile / largest; F/B shift: signed median / "
              "median size / 90th percentile size\n\n");
  std::printf("| model | gain dB | F/B dB | F/B capped 30 dB | feed R ohm | feed X ohm | F/B shift %% | sweep ms |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (int m = 0; m < 2; ++m) {
    const Samples& a = all[m];
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %.2f |\n",
                m == 0 ? "specified" : "calibrated to NEC-2", Cell(a.gain, 2).c_str(),
                Cell(a.fb, 1).c_str(), Cell(a.fb_capped, 1).c_str(), Cell(a.r, 1).c_str(),
                Cell(a.x, 1).c_str(), ShiftCell(a.shift).c_str(),
                1000.0 * a.sweep_seconds / std::max(1, a.sweeps));
  }
  std::printf("\nBy feed and band, median / 90th percentile / largest:\n\n");
  std::printf("| beams | model | gain dB | F/B capped 30 dB | feed R ohm | feed X ohm | F/B shift %% |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const auto& [group, samples] : by_group) {
    for (int m = 0; m < 2; ++m) {
      const Samples& a = samples[m];
      std::printf("| %s (%d) | %s | %s | %s | %s | %s | %s |\n", group.c_str(), group_beams[group],
                  m == 0 ? "specified" : "calibrated", Cell(a.gain, 2).c_str(),
                  Cell(a.fb_capped, 1).c_str(), Cell(a.r, 1).c_str(), Cell(a.x, 1).c_str(),
                  ShiftCell(a.shift).c_str());
    }
  }
  return used >= beams ? 0 : 1;
}

}  // namespace
}  // namespace qyx

int main(int argc, char** argv) {
  const int beams = argc > 1 ? std::atoi(argv[1]) : 72;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  const int threads = argc > 3 ? std::atoi(argv[3]) : 4;
  if (beams < 1 || threads < 1) {
    std::fprintf(stderr, "usage: qyx-model-accuracy [BEAMS] [FIRST_SEED] [THREADS]\n");
    return 2;
  }
  return qyx::Run(beams, seed, threads);
}
