// The analysis as JSON (nlohmann::json), one document for the whole run:
//
//   {"program": "qyx-batch", "version": ..., "z0_ohm": 50,
//    "pattern_angles_deg": [0.5, ..., 179.5],          with --patterns only
//    "designs": [ {...}, {...} ]}
//
// Each design, in the order given: "file"; "design", the design as read
// (the YagiDesign field names, inches and MHz, the label without its
// padding blanks, ElSpace on every element but the last); "band" (FreqStep,
// FreqMid, WaveLen at FreqMid, BoomFt); "centre_model", the equivalent model
// at FreqMid (Freq, StdDia in inches, EqLen in inches, ElPos in
// wavelengths); "z0_ohm", the reference of its SWR (the head's, or the
// line of its own [match] when --z0 was not given); "points", the figures of the CSV under its column names,
// "failed" a boolean, and with --patterns "e_plane_db" and "h_plane_db", the
// levels of the 180 angle steps. A figure that is not defined is null. A
// design that could not be read is {"file": ..., "error": ...}.
//
// After "design", "lengths": the lengths a builder reads in the design's own
// unit, named by its "units" ("in", "mm", "cm", "m" or "ft"): "elements"
// (each tube's "diameter" and "length", the "spacing" to the next element),
// "wave_len", "boom_length" (the spacings as given, added), "std_dia" and
// "eq_len", each the shortest decimal in that unit that reads back as the
// stored float. The record's keys keep their inches.
//
// Floats are written as the shortest decimal that reads back as the same
// float, in the C locale.
#ifndef QYX_EXPORT_JSON_REPORT_H_
#define QYX_EXPORT_JSON_REPORT_H_

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/design_analysis.h"
#include "nec/nec_check.h"

namespace qyx {

// Keys stay in the order written here.
using Json = nlohmann::ordered_json;

Json DesignJson(const DesignAnalysis& analysis, bool with_patterns);

// The side-by-side check against nec2c (--check-nec), added to a design as
// "nec_check": {"model": ..., "points": [...]}, each point under the names of
// the check's CSV columns.
Json NecCheckJson(NecModel model, const std::vector<NecCheckRow>& rows);
// The same for a whole check of `design`, with "same_drive" after "model"
// and, when it is false, a "note" that says why the figures compare two
// different antennas.
Json NecCheckJson(const NecCheck& check, const YagiDesign& design);

// The document is written piece by piece, so that each design can go out as
// soon as it is ready: the head, the designs (each on one line, JsonText)
// joined by kJsonSeparator, then kJsonTail.
std::string JsonHead(const std::string& version, float Z0, bool with_patterns);
// Compact; bytes that are not UTF-8 (a label typed in an old code page)
// become U+FFFD instead of failing the dump.
std::string JsonText(const Json& value);
inline constexpr const char* kJsonSeparator = ",\n";
inline constexpr const char* kJsonTail = "\n]}\n";

}  // namespace qyx

#endif  // QYX_EXPORT_JSON_REPORT_H_
