/*
 * Estimates how a design's gain, F/B, F/R and SWR spread when it is built with small random
 * errors. BuiltWithErrors draws a build's errors from the seed and the build's number, so QYX's
 * model in Tolerance and nec2c in ToleranceNec judge the same builds for the same seed. Worker
 * threads score the builds, each into its own slot. Once they are joined, SpreadOfBuilds sorts the
 * slots into good, failed and never made, and ToleranceReport puts the result into words.
 */
#include "opt/tolerance.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "array/angle_tables.h"
#include "array/sweep_point.h"
#include "nec/nec_deck.h"
#include "nec/nec_runner.h"
#include "opt/optimise.h"

namespace qyx {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kTwoPi = 6.283185307179586;

// The half keeps the deviate above 0 (2^-54 at the least), since Normal takes its logarithm.
double Uniform(std::mt19937_64& rng) { return (static_cast<double>(rng() >> 11) + 0.5) * 0x1.0p-53; }

// A standard normal deviate (Box-Muller), the same on every platform.
double Normal(std::mt19937_64& rng) {
  const double u = Uniform(rng), v = Uniform(rng);
  return std::sqrt(-2.0 * std::log(u)) * std::cos(kTwoPi * v);
}

Spread SpreadOf(std::vector<double> v, bool high_is_worse) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  double sum = 0, sq = 0;
  for (double x : v) sum += x;
  s.mean = sum / v.size();
  for (double x : v) sq += (x - s.mean) * (x - s.mean);
  // Divided by n - 1, as the mean comes from the same values; a single value gives 0.
  s.sd = v.size() > 1 ? std::sqrt(sq / (v.size() - 1)) : 0.0;
  auto at = [&](double share) {
    // The nearest rank, not interpolated: of 100 sorted values the 5 % point is index 5 (from
    // 4.95) and the 95 % point index 94 (from 94.05). With 5 values they are already the lowest
    // and the highest.
    return v[static_cast<std::size_t>(std::lround(share * (v.size() - 1)))];
  };
  s.low = at(0.05);
  s.high = at(0.95);
  s.worst = high_is_worse ? v.back() : v.front();
  return s;
}

}  // namespace

YagiDesign BuiltWithErrors(const YagiDesign& design, double sd_mm, std::uint64_t seed, int build) {
  const double sd = sd_mm / kMmPerInch;
  // A generator for each build, so build 7 comes out the same whichever thread makes it and
  // however many are asked for.
  std::mt19937_64 rng(seed * 0xD1B54A32D192ED03ULL + static_cast<unsigned>(build));
  YagiDesign d = design;
  std::vector<double> shift(d.Numel + 1, 0.0);
  for (int i = 1; i <= d.Numel; ++i) {
    const int m = d.MaxSeg(i);
    // Each element draws its length error first, then its position; another order would change the
    // builds of every seed. The floor of 0.01 inch keeps a large error from making a length zero
    // or negative.
    d.SegLen(i, m) = static_cast<float>(std::max(0.01, d.SegLen(i, m) + sd * Normal(rng)));
    shift[i] = sd * Normal(rng);
  }
  for (int i = 1; i < d.Numel; ++i) {
    // Each element errs about its own place: one moved by +0.04 inch lengthens the gap before it
    // and shortens the gap after it by as much. Errors drawn for each gap would instead add up
    // along the boom.
    d.ElSpace(i) = static_cast<float>(std::max(0.01, d.ElSpace(i) + shift[i + 1] - shift[i]));
  }
  return d;
}

namespace {

// The spread of the builds made (`made`), a failed one counted apart.
ToleranceResult SpreadOfBuilds(const std::vector<BandFigures>& figures,
                               const std::vector<char>& made, double sd_mm,
                               const std::atomic<bool>* stop) {
  ToleranceResult r;
  r.asked = static_cast<int>(figures.size());
  r.sd_mm = sd_mm;
  r.interrupted = stop != nullptr && stop->load();
  std::vector<double> gain, fb, fr, swr;
  for (std::size_t t = 0; t < figures.size(); ++t) {
    // Not made means never begun or cut short by a stop: neither a trial nor a failure.
    if (!made[t]) continue;
    const BandFigures& f = figures[t];
    if (!f.ok || !std::isfinite(f.min_gain) || !std::isfinite(f.worst_fb) ||
        !std::isfinite(f.worst_fr) || !std::isfinite(f.worst_swr)) {
      ++r.failed;
      continue;
    }
    gain.push_back(f.min_gain);
    fb.push_back(f.worst_fb);
    fr.push_back(f.worst_fr);
    swr.push_back(f.worst_swr);
  }
  r.trials = static_cast<int>(gain.size());
  r.min_gain = SpreadOf(gain, false);
  r.worst_fb = SpreadOf(fb, false);
  r.worst_fr = SpreadOf(fr, false);
  // SWR alone gets worse as it rises, so its bad tail is the 95 % column, where the other three
  // have theirs at 5 %.
  r.worst_swr = SpreadOf(swr, true);
  return r;
}

// fn(build) for every build, on up to `threads` threads.
template <typename Fn>
void ForEachBuild(int builds, int threads, Fn fn) {
  std::atomic<int> next{0};
  threads = std::max(1, std::min(threads, builds));
  std::vector<std::thread> pool;
  for (int w = 0; w < threads; ++w) {
    // fn runs once in each worker and is given the shared counter, not a build number: it takes
    // numbers with next++ until they run out, and can set up records of its own before that loop.
    pool.emplace_back([&] { fn(next); });
  }
  for (std::thread& t : pool) t.join();
}

}  // namespace

ToleranceResult Tolerance(const YagiDesign& design, double sd_mm, int trials, std::uint64_t seed,
                          float Z0, int threads, const std::atomic<bool>* stop) {
  std::vector<BandFigures> figures(trials);
  // A vector of char, not bool: packed bool flags share words, and threads setting neighbouring
  // ones would race.
  std::vector<char> made(trials, 0);
  ForEachBuild(trials, threads, [&](std::atomic<int>& next) {
    auto sweep = std::make_unique<SweepState>();
    BuildAngleTables(sweep->common.tables);
    for (int t = next++; t < trials; t = next++) {
      // Checked between builds, so a sweep in hand is finished and only the number just taken
      // stays unmade.
      if (stop != nullptr && stop->load()) return;
      figures[t] = SweepBandFigures(BuiltWithErrors(design, sd_mm, seed, t), Z0, *sweep);
      made[t] = 1;
    }
  });
  return SpreadOfBuilds(figures, made, sd_mm, stop);
}

ToleranceResult ToleranceNec(const YagiDesign& design, double sd_mm, int builds,
                             std::uint64_t seed, float Z0, int threads,
                             const std::atomic<bool>* stop) {
  std::vector<BandFigures> figures(builds);
  std::vector<char> made(builds, 0);
  const char* path = std::getenv("PATH");
  NecLimits limits;
  limits.stop = stop;
  ForEachBuild(builds, threads, [&](std::atomic<int>& next) {
    for (int t = next++; t < builds; t = next++) {
      if (stop != nullptr && stop->load()) return;
      const NecRun run =
          RunNec2c(NecDeck(BuiltWithErrors(design, sd_mm, seed, t), NecModel::kStepped,
                           NecPattern::kCuts),
                   path == nullptr ? "" : path, kSweepPoints, limits);
      // Returning before made is set keeps a run ended by the stop from counting as a failure.
      if (run.fault == NecFault::kInterrupted) return;
      if (run.ok()) figures[t] = NecBandFigures(run.points, Z0);
      // Set after a failed run as well, which tells it from a build never reached.
      made[t] = 1;
    }
  });
  ToleranceResult r = SpreadOfBuilds(figures, made, sd_mm, stop);
  r.nec = true;
  return r;
}

std::string ToleranceReport(const ToleranceResult& t) {
  char line[160];
  const char* where = t.nec ? "in nec2c" : "in QYX's model";
  const char* swept = t.nec ? "run" : "swept";
  // Builds finished, good or not: with 148 good and 2 failed of 200 asked, an interrupted report
  // says 150 of the 200 builds.
  const int made = t.trials + t.failed;
  auto builds = [](int n) { return std::to_string(n) + (n == 1 ? " build" : " builds"); };
  std::snprintf(line, sizeof line, " with errors of %.2f mm (standard deviation) on every outer "
                "tube and element position", t.sd_mm);
  const std::string errors = line;
  if (t.trials == 0) {
    if (made == 0) {
      return std::string("Tolerance ") + where + ": interrupted before a build was " + swept +
             "; no spread\n";
    }
    return "Tolerance: none of the " + builds(made) + errors + " could be " + swept + " " +
           where +
           (t.nec ? " (nec2c failed, or gave a feed resistance of 0 ohms or less)"
                  : " (a sweep point failed, or the model gave a feed resistance of 0 ohms or "
                    "less)") +
           (t.interrupted ? "; interrupted" : "") + "; no spread\n";
  }
  std::string s = "Tolerance: " + builds(t.trials) + errors + ", ";
  s += t.nec ? "in nec2c (the first builds of the same seed, all 19 points)" : "in QYX's model";
  if (t.failed > 0) {
    s += " (" + std::to_string(t.failed) + " more left out: " +
         (t.nec ? "nec2c failed on them, or gave" : "a sweep point failed, or the model gave") +
         " a feed resistance of 0 ohms or less)";
  }
  s += "\n";
  if (t.interrupted) {
    s += "Interrupted after " + std::to_string(made) + " of the " + builds(t.asked) +
         ": the spread is that of those " + swept + ".\n";
  }
  s += "                   mean     sd    5 %     95 %    worst\n";
  auto row = [&](const char* name, const Spread& sp) {
    std::snprintf(line, sizeof line, "%-15s %7.2f %6.2f %7.2f %7.2f %8.2f\n", name, sp.mean, sp.sd,
                  sp.low, sp.high, sp.worst);
    s += line;
  };
  row("min gain, dBi", t.min_gain);
  row("worst F/B, dB", t.worst_fb);
  row("worst F/R, dB", t.worst_fr);
  row("worst SWR", t.worst_swr);
  return s;
}

}  // namespace qyx
