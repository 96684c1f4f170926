#include "opt/nec_by_point.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <thread>
#include <utility>

#include "chars/number_chars.h"

namespace qyx {
namespace {

// The FR card of a linear sweep: "FR 0 N 0 0 F0 STEP".
struct Sweep {
  std::size_t begin = 0, end = 0;  // the card's line in the deck, without its LF
  int points = 0;
  double first = 0, step = 0;      // MHz, as nec2c reads them
};

bool FindSweep(const std::string& deck, Sweep& sweep) {
  for (std::size_t at = 0; at < deck.size();) {
    std::size_t end = deck.find('\n', at);
    if (end == std::string::npos) end = deck.size();
    if (deck.compare(at, 3, "FR ") == 0) {
      std::istringstream card(deck.substr(at + 3, end - at - 3));
      int kind = -1, n = 0, unused1 = 0, unused2 = 0;
      std::string first, step, rest;
      if (!(card >> kind >> n >> unused1 >> unused2 >> first >> step) || (card >> rest) ||
          kind != 0 || n < 1) {
        return false;
      }
      // As nec2c reads them, whatever the process's locale.
      for (const auto& [text, value] : {std::pair{&first, &sweep.first}, {&step, &sweep.step}}) {
        const char* end_of = text->data() + text->size();
        const auto [ptr, error] = FromChars(text->data(), end_of, *value);
        if (error != std::errc() || ptr != end_of) return false;
      }
      sweep.begin = at;
      sweep.end = end;
      sweep.points = n;
      return true;
    }
    at = end + 1;
  }
  return false;
}

}  // namespace

std::vector<std::string> OnePointDecks(const std::string& deck) {
  Sweep sweep;
  if (!FindSweep(deck, sweep)) return {};
  std::vector<std::string> decks;
  double frequency = sweep.first;
  for (int k = 0; k < sweep.points; ++k) {
    // The shortest text that reads back as the same double.
    char number[64];
    const auto written = ToChars(number, number + sizeof number, frequency);
    decks.push_back(deck.substr(0, sweep.begin) + "FR 0 1 0 0 " +
                    std::string(number, written.ptr) + " 0" + deck.substr(sweep.end));
    frequency += sweep.step;  // as nec2c steps, one addition per point
  }
  return decks;
}

NecByPoint::NecByPoint(int processes)
    : slots_(std::max(1, processes)), split_(processes > 1) {}

NecRun NecByPoint::Run(const std::string& deck, std::string_view path_value, int points,
                       const NecLimits& limits) {
  std::vector<std::string> decks = split_ ? OnePointDecks(deck) : std::vector<std::string>{};
  if (static_cast<int>(decks.size()) != points) {
    // One process at a time, or not a deck of that linear sweep: run whole.
    slots_.acquire();
    NecRun run = RunNec2c(deck, path_value, points, limits);
    slots_.release();
    return run;
  }
  std::vector<NecRun> runs(decks.size());
  {
    std::vector<std::thread> pool;
    for (std::size_t k = 0; k < decks.size(); ++k) {
      pool.emplace_back([&, k] {
        slots_.acquire();
        runs[k] = RunNec2c(decks[k], path_value, 1, limits);
        slots_.release();
      });
    }
    for (std::thread& t : pool) t.join();
  }
  NecRun whole;
  for (NecRun& run : runs) {
    if (!run.ok()) return std::move(run);
    whole.points.push_back(std::move(run.points.front()));
  }
  return whole;
}

}  // namespace qyx
