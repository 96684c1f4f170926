#include "opt/design_io.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "design/design_reader.h"
#include "design/toml_design.h"
#include "io/output_files.h"
#include "io/shown_text.h"
#include "opt/layout.h"

namespace qyx {

std::string LoadDesign(const std::string& path, YagiDesign& design, DesignDetails* details,
                       const DesignReadOptions& options, std::vector<std::string>* warnings) {
  DesignRead read = ReadAnyDesign(path, options);
  // The outputs are filled even when the read failed, so a caller must look at the returned text
  // before using `design`.
  design = read.design;
  if (details != nullptr) *details = read.details;
  if (warnings != nullptr) *warnings = read.warnings;
  return read.error;
}

bool NamesToml(const std::string& path) {
  // The comparison is case-sensitive: best.TOML is treated as a fixed-column name.
  return std::filesystem::path(path).extension() == ".toml";
}

bool SameDesign(const YagiDesign& a, const YagiDesign& b) {
  // Values must match exactly, with no tolerance, so a number that the text format rounds makes
  // the designs differ.
  if (a.Label != b.Label || a.Numel != b.Numel || a.FreqLow != b.FreqLow ||
      a.FreqHigh != b.FreqHigh || a.TransZo != b.TransZo || a.Feed.kind != b.Feed.kind ||
      a.Feed.DrivenEl != b.Feed.DrivenEl) {
    return false;
  }
  // Elements count from 1, and spacing i lies between elements i and i+1, so the last element has
  // none. Segment counts are compared before they bound the inner loop.
  for (int i = 1; i <= a.Numel; ++i) {
    if (a.MaxSeg(i) != b.MaxSeg(i)) return false;
    if (i < a.Numel && a.ElSpace(i) != b.ElSpace(i)) return false;
    for (int j = 1; j <= a.MaxSeg(i); ++j) {
      if (a.SegDia(i, j) != b.SegDia(i, j) || a.SegLen(i, j) != b.SegLen(i, j)) return false;
    }
  }
  return true;
}

std::string SaveText(const std::string& path, const std::string& bytes) {
  if (const std::optional<std::string> why = WriteOutputFile(path, bytes)) {
    return ShownText(path) + ": " + *why;
  }
  return "";
}

const LengthUnit* ResultUnit(const std::string& path, const LengthUnit* unit) {
  return NamesToml(path) ? unit : &Inches();
}

namespace {

// Whether FixedColumnDesignBytes failed because its records would not read
// back (its words for it), not because a file could not be written.
bool NotReadBack(const std::string& why) { return why.rfind("it would not read back", 0) == 0; }

std::string Figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", value);
  return text;
}

// The first value of `a` that `b` holds otherwise, as "what a would read
// back as b"; empty when they are the same design.
std::string FirstDifference(const YagiDesign& a, const YagiDesign& b) {
  auto differs = [](const std::string& what, float x, float y, const char* unit) {
    return what + " " + Figure(x) + unit + " would read back as " + Figure(y) + unit;
  };
  if (a.Label != b.Label) {
    return "its label would not read back as it is";
  }
  if (a.FreqLow != b.FreqLow) return differs("the band's low edge", a.FreqLow, b.FreqLow, " MHz");
  if (a.FreqHigh != b.FreqHigh) {
    return differs("the band's high edge", a.FreqHigh, b.FreqHigh, " MHz");
  }
  if (a.TransZo != b.TransZo) {
    return differs("the phasing line's impedance", a.TransZo, b.TransZo, " ohms");
  }
  if (a.Numel != b.Numel) return "its elements would not read back as they are";
  for (int i = 1; i <= a.Numel; ++i) {
    if (a.MaxSeg(i) != b.MaxSeg(i)) return "its tubes would not read back as they are";
    const std::string element = "element " + std::to_string(i) + "'s";
    for (int j = 1; j <= a.MaxSeg(i); ++j) {
      const std::string tube = element + " tube " + std::to_string(j);
      if (a.SegDia(i, j) != b.SegDia(i, j)) {
        return differs(tube + " diameter", a.SegDia(i, j), b.SegDia(i, j), " in");
      }
      if (a.SegLen(i, j) != b.SegLen(i, j)) {
        return differs(tube + " length", a.SegLen(i, j), b.SegLen(i, j), " in");
      }
    }
    if (i < a.Numel && a.ElSpace(i) != b.ElSpace(i)) {
      return differs(element + " spacing to the next", a.ElSpace(i), b.ElSpace(i), " in");
    }
  }
  return "";
}

}  // namespace

std::string CannotOptimiseMatch(const std::optional<MatchNetwork>& match) {
  if (!match || !IsRodMatch(match->kind)) return {};
  return std::string("the design's ") + MatchKindName(match->kind) +
         " match is sized in nec2c for its driven element as it stands: optimise the design "
         "without the [match], then size the match again (qyx-batch --match)";
}

std::string CannotHold(const std::string& path, const YagiDesign& design,
                       const GeometryOptions* geometry) {
  if (NamesToml(path)) return {};
  std::filesystem::path toml(path);
  toml.replace_extension(".toml");
  const std::string use = "name it " + ShownText(toml.string()) + " to write it as TOML";
  const std::filesystem::path extension = std::filesystem::path(path).extension();
  if (extension == ".nec" || extension == ".maa") {
    return ShownText(path) + ": qyx-opt writes its result as a fixed-column design file, or as " +
           "TOML, never as a " + (extension == ".nec" ? "NEC-2 deck" : ".maa file") +
           ": name it " + ShownText(std::filesystem::path(path).replace_extension(".yag").string()) +
           " for the fixed-column file or " + ShownText(toml.string()) + " for TOML";
  }
  std::string why;
  if (!FixedColumnCanHold(design, why)) {
    return ShownText(path) + ": a fixed-column design file cannot hold this design (" + why +
           "); " + use;
  }
  if (geometry == nullptr) return {};
  // The start with every value the search moves put on the file's grid, as
  // every design it hands back has them: what stays must read back too.
  GeometryOptions on_file = *geometry;
  on_file.unit = &Inches();
  Layout layout;
  if (!MakeLayout(design, on_file, layout).empty()) return {};  // refused by the search itself
  const YagiDesign held = DesignAt(layout, OnGrid(layout, PointOf(layout, design)));
  YagiDesign back;
  if (FixedColumnDesignBytes(held, why, &back).empty()) {
    // Only a file that would not read back is the design's fault; a
    // temporary file that could not be written is the machine's, and is
    // told when the result is written (and kept in the report).
    if (!NotReadBack(why)) return {};
    return ShownText(path) + ": a fixed-column design file cannot hold this design (" + why +
           "); " + use;
  }
  if (const std::string difference = FirstDifference(held, back); !difference.empty()) {
    return ShownText(path) + ": a fixed-column design file cannot hold this design as it is, " +
           "its columns holding 0.001 inch (" + ShownText(difference) + "); " + use;
  }
  return {};
}

std::string SaveDesign(const std::string& path, const YagiDesign& design,
                       const DesignDetails& details) {
  if (NamesToml(path)) {
    std::string why;
    const std::string toml = TomlDesignText(design, why, details);
    if (toml.empty()) return path + ": the design cannot be written as TOML: " + why;
    const TomlRead back = ReadTomlDesign(toml, path);
    if (!back.ok() || !SameDesign(back.design, design)) {
      return path + ": the design's TOML text does not read back as the same design";
    }
    return SaveText(path, toml);
  }
  if (std::string e = CannotHold(path, design); !e.empty()) return e;

  // The fixed-column records, read back before they are written out as
  // every other output is (a device or pipe in place, a file through a
  // temporary file beside it, its permissions kept).
  std::string why;
  YagiDesign back;
  const std::string bytes = FixedColumnDesignBytes(design, why, &back);
  if (bytes.empty()) {
    return ShownText(path) + (NotReadBack(why) ? ": the written design does not read back: "
                                               : ": the design's records could not be made: ") +
           why;
  }
  if (!SameDesign(back, design)) {
    return ShownText(path) + ": the written design reads back with other values";
  }
  return SaveText(path, bytes);
}

}  // namespace qyx
