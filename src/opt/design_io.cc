/*
 * Reads design files, and writes a design only once its text has been shown to give the same
 * design back. SaveDesign picks the format from the file name, builds the text in memory, has it
 * read back, compares the two with SameDesign and only then passes the bytes to SaveText. Errors
 * travel as strings, an empty one meaning success.
 */
#include "opt/design_io.h"

#include <filesystem>
#include <optional>

#include "design/design_reader.h"
#include "design/toml_design.h"
#include "io/output_files.h"
#include "io/shown_text.h"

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

std::string CannotHold(const std::string& path, const YagiDesign& design) {
  std::string why;
  if (NamesToml(path) || FixedColumnCanHold(design, why)) return {};
  return path + ": a fixed-column design file cannot hold this design (" + why +
         "); name it with .toml to write it as TOML";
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
  if (bytes.empty()) return ShownText(path) + ": the written design does not read back: " + why;
  if (!SameDesign(back, design)) {
    return ShownText(path) + ": the written design reads back with other values";
  }
  return SaveText(path, bytes);
}

}  // namespace qyx
