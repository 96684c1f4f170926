// The optimiser of QYX Studio: qyx-opt's search, NEC polish and report in the
// WebAssembly module web/engine/qyx-opt.js, run in a Web Worker of the page
// (web/engine/opt-worker.js). The search on QYX's model runs at once, in one
// call; nec2c runs in workers of the page, so the NEC stage is run in rounds:
// each round is run from its beginning with every nec2c answer the page has
// given, and where it needs a run it has no answer for, it stops and hands
// back the one-frequency decks it wants. The page runs them side by side and
// calls again. The round that needs nothing new is the result, the same as
// qyx-opt's for the same design and options (see StagedOptimise).
//
// Every function returns JSON text, valid until the next call.
#include <emscripten.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chars/number_chars.h"
#include "design/toml_design.h"
#include "io/json_text.h"
#include "nec/nec_output.h"
#include "opt/candidate_score.h"
#include "opt/design_io.h"
#include "opt/layout.h"
#include "opt/nec_by_point.h"
#include "opt/opt_report.h"
#include "opt/option_checks.h"
#include "opt/optimise.h"
#include "opt/search_run.h"

// Tells the worker: progress, and every new best design of the search (what
// Cancel keeps while the search runs, as the worker cannot be reached then).
EM_JS(void, qyx_opt_tell, (const char* json), {
  if (Module.onTell) Module.onTell(UTF8ToString(json));
});

namespace qyx {
namespace {

std::string FiguresJson(const BandFigures& f) {
  if (!f.ok) return "null";
  return "{\"minGain\":" + JsonNumber(f.min_gain) + ",\"meanGain\":" + JsonNumber(f.mean_gain) +
         ",\"worstFb\":" + JsonNumber(f.worst_fb) + ",\"worstFr\":" + JsonNumber(f.worst_fr) +
         ",\"worstSwr\":" + JsonNumber(f.worst_swr) + ",\"line\":" + JsonString(FiguresLine(f)) +
         "}";
}

std::string ErrorJson(const std::string& message) {
  return "{\"error\":" + JsonString(message) + "}";
}

// A number of an option as qyx-opt's command line reads it.
bool Number(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto r = FromChars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end;
}
bool Whole(const std::string& text, long long& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end;
}

// The options as the page's panel gives them, one "name=value" a line, each
// name a long option of qyx-opt without its dashes (fb, swr, boom, step,
// keep-order, ...); flags are "name=1". The request then goes through the
// command's own checks, so the page refuses what qyx-opt refuses, in its
// words.
std::string ReadOptions(std::string_view text, OptimiseRequest& request) {
  OptimiseOptions& o = request.options;
  std::string boom = "keep";
  std::optional<std::string> boom_max;
  std::optional<double> r_low, r_high;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return "'" + line + "' is not name=value";
    const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    const std::string flag = "--" + name;
    double number = 0;
    long long whole = 0;
    auto need_number = [&](auto& field) -> std::string {
      if (!Number(value, number)) return flag + ": '" + value + "' is not a number";
      field = number;
      return "";
    };
    auto need_whole = [&](auto& field) -> std::string {
      if (!Whole(value, whole)) return flag + ": '" + value + "' is not a whole number";
      field = static_cast<std::remove_reference_t<decltype(field)>>(whole);
      return "";
    };
    std::string e;
    if (name == "gain") {
      request.gain = value;
    } else if (name == "fb") {
      double v = 0;
      e = need_number(v);
      o.goals.min_fb = v;
    } else if (name == "fr") {
      double v = 0;
      e = need_number(v);
      o.goals.min_fr = v;
    } else if (name == "swr") {
      double v = 0;
      e = need_number(v);
      o.goals.max_swr = v;
    } else if (name == "z0") {
      double v = 0;
      e = need_number(v);
      o.goals.Z0 = static_cast<float>(v);
    } else if (name == "matchable") {
      request.matchable = value == "1";
    } else if (name == "r-low") {
      double v = 0;
      e = need_number(v);
      r_low = v;
    } else if (name == "r-high") {
      double v = 0;
      e = need_number(v);
      r_high = v;
    } else if (name == "x-max") {
      e = need_number(o.goals.x_max);
    } else if (name == "boom") {
      boom = value;
    } else if (name == "boom-max") {
      boom_max = value;
    } else if (name == "min-spacing") {
      e = need_number(o.geometry.min_spacing_wl);
    } else if (name == "driven-range") {
      e = need_number(o.geometry.driven_range);
    } else if (name == "length-range") {
      e = need_number(o.geometry.length_range);
    } else if (name == "freeze") {
      std::string_view list = value;
      while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string item(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (!Whole(item, whole)) return flag + ": '" + item + "' is not an element's number";
        o.geometry.frozen.push_back(static_cast<int>(whole));
      }
    } else if (name == "step") {
      request.step_text = value;
    } else if (name == "starts") {
      e = need_whole(o.search.starts);
    } else if (name == "evaluations") {
      int v = 0;
      e = need_whole(v);
      request.evaluations = v;
    } else if (name == "local") {
      request.local = value;
    } else if (name == "seed") {
      std::uint64_t v = 0;
      const char* last = value.data() + value.size();
      const auto r = std::from_chars(value.data(), last, v);
      if (r.ec != std::errc() || r.ptr != last) return flag + ": '" + value + "' is not a seed";
      o.search.seed = v;
    } else if (name == "keep-order") {
      o.geometry.keep_order = value == "1";
    } else if (name == "taper-directors") {
      o.geometry.taper_directors = value == "1";
    } else if (name == "no-nec") {
      o.nec.enabled = value != "1";
    } else if (name == "nec-runs") {
      e = need_whole(o.nec.polish_runs);
    } else {
      return "no option " + flag;
    }
    if (!e.empty()) return e;
  }
  if (r_low || r_high) request.r_range = std::pair{r_low.value_or(10.0), r_high.value_or(40.0)};
  if (boom == "keep") {
    o.geometry.boom = BoomRule::kKeep;
  } else if (boom == "free") {
    o.geometry.boom = BoomRule::kFree;
  } else if (boom == "max" && boom_max) {
    o.geometry.boom = BoomRule::kMax;
    request.boom_max_text = *boom_max;
  } else {
    return "--boom takes keep, free, or max FEET";
  }
  return CheckOptimiseRequest(request, OptionSpelling::kCommandLine);
}

// nec2c's answer to a deck, as the page's worker gave it, and its run once
// read (each round asks for it again; reading nec2c's output each time would
// take longer than the round's own work).
struct Answer {
  bool failed = false;
  std::string output;  // nec2c's output file, or why it failed
  std::optional<NecRun> run;  // as read for `points` frequencies
  int points = 0;
};

// One optimisation in the page.
struct Session {
  OptimiseOptions options;
  DesignDetails details;
  std::string input;
  std::unique_ptr<StagedOptimise> staged;
  std::atomic<bool> stop{false};
  bool cancelled = false;
  std::map<std::string, Answer> answers;
  std::vector<std::string> pending;  // of the last round, in the order first asked
  std::set<std::string> pending_set;
  double last_told = -1;
};

std::unique_ptr<Session>& Current() {
  static std::unique_ptr<Session> session;
  return session;
}

const char* Return(std::string text) {
  static std::string result;
  result = std::move(text);
  return result.c_str();
}

// The run of a deck of `points` frequencies from its answer, as nec2c's
// process for it would end.
const NecRun& RunOf(Answer& a, int points) {
  if (a.run && a.points == points) return *a.run;
  a.points = points;
  if (a.failed) {
    a.run = NecFailure(NecFault::kFailed, a.output);
  } else {
    a.run = ParseNecOutput(a.output);
    if (a.run->ok() && static_cast<int>(a.run->points.size()) != points) {
      a.run = NecFailure(NecFault::kBadOutput,
                         "nec2c output: " + std::to_string(static_cast<int>(a.run->points.size())) +
                             " frequencies, not " + std::to_string(points));
    }
  }
  return *a.run;
}

// The NEC stage's nec2c: each frequency of the deck its own run (as
// qyx-opt runs them on more than one core), answered from what the page
// gave; a run with no answer yet is asked for, and the round ends there (its
// stop raised). After Cancel nothing more is asked: the round ends at the
// first run without an answer, with its best so far.
NecRun PageNec(Session& s, const std::string& deck, int points) {
  std::vector<std::string> decks = OnePointDecks(deck);
  const bool whole_deck = static_cast<int>(decks.size()) != points;
  if (whole_deck) decks = {deck};
  std::vector<Answer*> found;
  bool missing = false;
  for (const std::string& d : decks) {
    auto it = s.answers.find(d);
    if (it == s.answers.end()) {
      missing = true;
      if (!s.cancelled && s.pending_set.insert(d).second) s.pending.push_back(d);
    } else {
      found.push_back(&it->second);
    }
  }
  if (missing) {
    ++Awaited().missing;
    s.stop = true;
    return NecFailure(NecFault::kInterrupted, "nec2c was ended: the optimisation was cancelled");
  }
  if (whole_deck) return RunOf(*found[0], points);
  NecRun whole;
  for (Answer* a : found) {
    const NecRun& run = RunOf(*a, 1);
    if (!run.ok()) return run;
    whole.points.push_back(run.points.front());
  }
  return whole;
}

void Tell(const std::string& json) { qyx_opt_tell(json.c_str()); }

std::string ResultJson(Session& s, const OptimiseResult& r) {
  std::string why;
  const std::string toml = TomlDesignText(r.design, why, s.details);
  const std::string report = OptimiseReport(r, s.input, "the working design", *s.details.unit,
                                            s.details.boom);
  std::string j = "{\"done\":true,\"toml\":" + JsonString(toml) + ",\"report\":" +
                  JsonString(report) + ",\"goalsMet\":" + (r.goals_met() ? "true" : "false") +
                  ",\"interrupted\":" + (r.interrupted ? "true" : "false") +
                  ",\"necFailed\":" + (r.nec_failed ? "true" : "false") +
                  ",\"necNote\":" + JsonString(r.nec_note) +
                  ",\"evaluations\":" + std::to_string(r.evaluations) +
                  ",\"necRuns\":" + std::to_string(r.nec_runs) +
                  ",\"start\":" + FiguresJson(r.start_qyx) +
                  ",\"result\":" + FiguresJson(r.result_qyx) +
                  ",\"startNec\":" + (r.start_nec ? FiguresJson(*r.start_nec) : "null") +
                  ",\"resultNec\":" + (r.result_nec ? FiguresJson(*r.result_nec) : "null");
  if (toml.empty()) j += ",\"why\":" + JsonString(why);
  return j + "}";
}

// A double as the hex digits of its bits: a candidate handed from one
// worker's module to another's comes back as the very same numbers.
std::string Bits(double v) {
  std::uint64_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(u));
  return text;
}

bool FromBits(std::string_view word, double& v) {
  std::uint64_t u = 0;
  const auto r = std::from_chars(word.data(), word.data() + word.size(), u, 16);
  if (r.ec != std::errc() || r.ptr != word.data() + word.size()) return false;
  std::memcpy(&v, &u, sizeof v);
  return true;
}

// A start's answer as one line of words: its point, its score, its figures.
std::string CandidateText(const Candidate& c) {
  std::string t = std::to_string(c.x.size());
  for (double v : c.x) t += " " + Bits(v);
  for (double v : {c.score.excess, c.score.gain, c.score.order}) t += " " + Bits(v);
  const BandFigures& f = c.figures;
  t += f.ok ? " 1" : " 0";
  for (double v : {f.min_gain, f.mean_gain, f.worst_fb, f.worst_fr, f.worst_swr, f.r_min, f.r_max,
                   f.x_max}) {
    t += " " + Bits(v);
  }
  return t;
}

bool ReadCandidate(std::string_view line, Candidate& c) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const std::size_t space = line.find(' ');
    words.push_back(line.substr(0, space));
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  }
  std::size_t n = 0;
  if (words.empty() || std::from_chars(words[0].data(), words[0].data() + words[0].size(), n).ec !=
                           std::errc()) {
    return false;
  }
  if (words.size() != 1 + n + 3 + 1 + 8) return false;
  c = Candidate{};
  c.x.resize(n);
  std::size_t at = 1;
  for (double& v : c.x) {
    if (!FromBits(words[at++], v)) return false;
  }
  for (double* v : {&c.score.excess, &c.score.gain, &c.score.order}) {
    if (!FromBits(words[at++], *v)) return false;
  }
  c.figures.ok = words[at++] == "1";
  BandFigures& f = c.figures;
  for (double* v : {&f.min_gain, &f.mean_gain, &f.worst_fb, &f.worst_fr, &f.worst_swr, &f.r_min,
                    &f.r_max, &f.x_max}) {
    if (!FromBits(words[at++], *v)) return false;
  }
  return true;
}

std::string ScoreJson(const Score& s) {
  return "{\"excess\":" + JsonNumber(s.excess) + ",\"gain\":" + JsonNumber(s.gain) +
         ",\"order\":" + JsonNumber(s.order) + "}";
}

// A session for the design `toml` and `options`, ready to search; empty, or
// the fault as JSON.
std::string Prepare(Session& s, const char* toml, int size, const char* options,
                    int options_size, const char* name) {
  s.input = name;
  const TomlRead read =
      ReadTomlDesign(std::string_view(toml, static_cast<std::size_t>(size)), s.input);
  if (!read.ok()) return ErrorJson(read.fault->message);
  OptimiseRequest request;
  if (const std::string e = ReadOptions(
          std::string_view(options, static_cast<std::size_t>(options_size)), request);
      !e.empty()) {
    return ErrorJson(e);
  }
  s.details = read.details;
  s.options = request.options;
  OptimiseOptions& o = s.options;
  o.search.model = read.details.ModelOrDefault();
  // As qyx-opt -o BEST.toml: the result in the design's own unit, its match
  // the SWR's network.
  o.geometry.unit = ResultUnit("result.toml", read.details.unit);
  o.goals.network = read.details.match;
  if (const std::string e = CannotHold("result.toml", read.design, &o.geometry); !e.empty()) {
    return ErrorJson(e);
  }
  // One thread: each worker runs one module.
  o.search.threads = 1;
  o.stop = &s.stop;
  Awaited() = AwaitedAnswers{&s.stop, 0};
  o.progress_interval = 0;
  Session* session = &s;
  o.progress = [session](const Progress& p) {
    const double now = emscripten_get_now() / 1000;
    if (now - session->last_told < 0.1 && std::string_view(p.stage) == "search") return;
    session->last_told = now;
    Tell("{\"progress\":{\"stage\":" + JsonString(p.stage) +
         ",\"evaluations\":" + std::to_string(p.evaluations) +
         ",\"necRuns\":" + std::to_string(p.nec_runs) +
         ",\"best\":" + (p.have_best ? FiguresJson(p.best) : "null") + "}}");
  };
  o.best_found = [session](const YagiDesign& d, const BandFigures& f, const Score& score) {
    std::string why;
    Tell("{\"best\":{\"toml\":" + JsonString(TomlDesignText(d, why, session->details)) +
         ",\"figures\":" + FiguresJson(f) + ",\"score\":" + ScoreJson(score) + "}}");
  };
  o.nec_runner = [session](const std::string& deck, int points) {
    return PageNec(*session, deck, points);
  };
  // The search's sweeps, as qyx_search.cc budgets them, for the page's
  // progress bar: each start's, and the grid search's at most.
  if (Layout layout; MakeLayout(read.design, o.geometry, layout).empty()) {
    const long n = static_cast<long>(layout.vars.size());
    const long each = o.search.evaluations > 0 ? o.search.evaluations
                                               : std::clamp(250 * n, 2000L, 8000L);
    Tell("{\"plan\":{\"variables\":" + std::to_string(n) + ",\"starts\":" +
         std::to_string(o.search.starts) + ",\"each\":" + std::to_string(each) +
         ",\"sweeps\":" + std::to_string(o.search.starts * each + std::max(200L, 40 * n)) +
         "}}");
  }
  s.staged = std::make_unique<StagedOptimise>(read.design, s.options);
  return "";
}

}  // namespace
}  // namespace qyx

using namespace qyx;

extern "C" {

// Begins an optimisation of the design `toml` (its name for the report
// `name`) with `options` (see ReadOptions) and runs the search on QYX's
// model; progress and new bests are told as it goes. With `found` (the
// text qyx_opt_search_start gave for each start, in order, after a first
// line of their sweeps in all) the starts are taken as searched and the
// search ends with them. {searched, variables, nec} or {error}.
EMSCRIPTEN_KEEPALIVE const char* qyx_opt_search(const char* toml, int size, const char* options,
                                                int options_size, const char* name,
                                                const char* found, int found_size) {
  Current().reset();
  auto s = std::make_unique<Session>();
  if (const std::string e = Prepare(*s, toml, size, options, options_size, name); !e.empty()) {
    return Return(e);
  }
  const OptimiseResult* r = nullptr;
  if (found_size > 0) {
    std::string_view text(found, static_cast<std::size_t>(found_size));
    std::vector<Candidate> answers;
    long sweeps = -1;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      if (sweeps < 0) {
        if (std::from_chars(line.data(), line.data() + line.size(), sweeps).ec != std::errc()) {
          return Return(ErrorJson("the starts' answers are not readable"));
        }
        continue;
      }
      Candidate c;
      if (!ReadCandidate(line, c)) return Return(ErrorJson("the starts' answers are not readable"));
      answers.push_back(std::move(c));
    }
    if (static_cast<int>(answers.size()) != s->staged->StartCount()) {
      return Return(ErrorJson("the starts' answers are not one for each start"));
    }
    r = &s->staged->SearchWith(answers, sweeps);
  } else {
    r = &s->staged->Search();
  }
  if (!r->ok()) return Return(ErrorJson(r->error));
  const std::string reply = "{\"searched\":true,\"variables\":" + std::to_string(r->variables) +
                            ",\"nec\":" + (s->options.nec.enabled ? "true" : "false") +
                            ",\"best\":" + FiguresJson(r->start_qyx) + "}";
  Current() = std::move(s);
  return Return(reply);
}

// One start of the search (0: the start design) alone, for a worker of its
// own: {found: its answer as qyx_opt_search takes it, sweeps} or {error}.
EMSCRIPTEN_KEEPALIVE const char* qyx_opt_search_start(const char* toml, int size,
                                                      const char* options, int options_size,
                                                      const char* name, int start) {
  Current().reset();
  auto s = std::make_unique<Session>();
  if (const std::string e = Prepare(*s, toml, size, options, options_size, name); !e.empty()) {
    return Return(e);
  }
  Candidate c;
  long sweeps = 0;
  const OptimiseResult& r = s->staged->SearchStart(start, c, sweeps);
  if (!r.ok()) return Return(ErrorJson(r.error));
  return Return("{\"found\":" + JsonString(CandidateText(c)) +
                ",\"sweeps\":" + std::to_string(sweeps) + "}");
}

// A round of the NEC stage with the answers given so far: {pending: [decks]}
// (the one-frequency decks it asks nec2c to run) or the result {done, toml,
// report, goalsMet, interrupted, ...}.
EMSCRIPTEN_KEEPALIVE const char* qyx_opt_round() {
  Session* s = Current().get();
  if (s == nullptr) return Return(ErrorJson("no optimisation is under way"));
  s->pending.clear();
  s->pending_set.clear();
  s->stop = false;
  const OptimiseResult r = s->staged->Finish();
  if (!s->pending.empty()) {
    std::string j = "{\"pending\":[";
    for (std::size_t k = 0; k < s->pending.size(); ++k) {
      if (k > 0) j += ",";
      j += JsonString(s->pending[k]);
    }
    return Return(j + "]}");
  }
  return Return(ResultJson(*s, r));
}

// nec2c's answer to one of the decks asked for: its output file, or with
// `failed` why it failed.
EMSCRIPTEN_KEEPALIVE void qyx_opt_answer(const char* deck, int deck_size, const char* output,
                                         int output_size, int failed) {
  Session* s = Current().get();
  if (s == nullptr) return;
  Answer& a = s->answers[std::string(deck, static_cast<std::size_t>(deck_size))];
  a.failed = failed != 0;
  a.output.assign(output, static_cast<std::size_t>(output_size));
  a.run.reset();
}

// Cancel: the next round asks for nothing more and ends with the best so far.
EMSCRIPTEN_KEEPALIVE void qyx_opt_cancel() {
  if (Session* s = Current().get()) s->cancelled = true;
}

}  // extern "C"
