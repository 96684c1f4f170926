#include "construction/cut_sheet.h"

#include <string>
#include <vector>

#include "construction/boom_correction.h"
#include "construction/builder_lengths.h"
#include "construction/match_text.h"
#include "design/length_units.h"
#include "io/float_text.h"
#include "io/label_text.h"
#include "io/shown_text.h"
#include "model/band_values.h"

namespace qyx {
namespace {

// Whether element `i` is driven: the single-fed design's one, or either of
// the phased pair 2 and 3.
bool IsFed(const YagiDesign& d, int i) {
  if (d.Feed.kind == FeedKind::kSingle) return i == d.Feed.DrivenEl;
  return i == 2 || i == 3;
}

// Which elements' boom correction is the formula's alone, their tube at the
// boom outside the diameters the published measurements covered: "element
// 3", "elements 1 to 7 and 9", "every element".
std::string UnmeasuredNote(const std::vector<int>& elements, int count, double wavelength,
                           const DesignDetails& details) {
  const LengthUnit& unit = *details.unit;
  const MeasuredElements range = MeasuredElementsAt(wavelength);
  const bool one = elements.size() == 1 || static_cast<int>(elements.size()) == count;
  std::vector<std::string> items;
  for (std::size_t k = 0; k < elements.size();) {
    std::size_t end = k;
    while (end + 1 < elements.size() && elements[end + 1] == elements[end] + 1) ++end;
    if (end - k >= 2) {
      items.push_back(std::to_string(elements[k]) + " to " + std::to_string(elements[end]));
    } else {
      for (std::size_t m = k; m <= end; ++m) items.push_back(std::to_string(elements[m]));
    }
    k = end + 1;
  }
  std::string t;
  if (count > 1 && static_cast<int>(elements.size()) == count) {
    t = "every element";
  } else {
    t = one ? "element " : "elements ";
    for (std::size_t k = 0; k < items.size(); ++k) {
      t += (k == 0 ? "" : k + 1 == items.size() ? " and " : ", ") + items[k];
    }
  }
  auto length = [&](double inches) { return BuilderLengthText(inches, unit); };
  return t + (one ? " lies" : " lie") + " outside the " + length(range.thinnest) + " to " +
         length(range.thickest) + " " + std::string(unit.key) +
         " (4 to 10 mm on 2 m) the boom-correction measurements covered: " +
         (one ? "its" : "their") + " correction is the formula's alone";
}

}  // namespace

CutSheet MakeCutSheet(const YagiDesign& d, const DesignDetails& details,
                      std::string_view cut_step) {
  CutSheet sheet;
  if (cut_step.empty()) {
    sheet.step = DefaultCutStep(*details.unit);
  } else if (const std::optional<CutStep> step = ParseCutStep(cut_step, *details.unit)) {
    sheet.step = *step;
  } else {
    sheet.error = CutStepFault(cut_step);
    return sheet;
  }
  const BandValues band = DeriveBandValues(d.FreqLow, d.FreqHigh);
  sheet.centre_mhz = band.FreqMid;
  const std::optional<BoomMount>& boom = details.boom;
  sheet.corrections = boom ? CorrectionsFor(boom->mounting) : 0;
  if (sheet.corrections > 0) {
    sheet.boom_wavelengths = double{boom->diameter} / band.WaveLen;
    const std::optional<double> c = BoomCorrectionOnce(boom->diameter, band.WaveLen);
    if (!c) {
      sheet.error = "the boom is " + FixedText(sheet.boom_wavelengths, 3) +
                    " wavelength across at the band centre; the published boom correction holds "
                    "below " + FixedText(kWidestCorrectedBoomWl, 3) +
                    " wavelength only: measure the correction for this boom";
      return sheet;
    }
    sheet.correction_once = *c;
  } else if (!boom) {
    sheet.notes.push_back(
        "no boom correction: the design does not say how its elements are mounted (a [boom] "
        "table in a TOML design)");
  } else {
    sheet.notes.push_back("no boom correction: the elements do not pass through a metal boom");
  }
  double position = 0;
  std::vector<int> unmeasured;  // elements thinner or thicker than the measurements covered
  for (int i = 1; i <= d.Numel; ++i) {
    CutElement e;
    e.number = i;
    e.position = position;
    double half = 0;
    for (int j = 1; j <= d.MaxSeg(i); ++j) half += d.SegLen(i, j);
    e.full_length = 2 * half;
    if (boom) e.mounting = boom->mounting;
    // A fed element is split at its centre for the feed, so it cannot pass
    // through the boom in contact with it: on a bonded boom it is cut for
    // passing through insulated.
    if (boom && boom->mounting == BoomMounting::kBonded && IsFed(d, i)) {
      e.mounting = BoomMounting::kInsulated;
      e.mounted_apart = true;
    }
    if (sheet.corrections > 0) {
      e.correction = CorrectionsFor(*e.mounting) * sheet.correction_once;
      e.full_length += *e.correction;
      if (!MeasurementsCover(d.SegDia(i, 1), band.WaveLen)) unmeasured.push_back(i);
    }
    sheet.elements.push_back(e);
    if (i < d.Numel) position += d.ElSpace(i);
  }
  sheet.boom_length = position;
  if (!unmeasured.empty()) {
    sheet.notes.push_back(UnmeasuredNote(unmeasured, d.Numel, band.WaveLen, details));
  }
  for (const CutElement& e : sheet.elements) {
    if (!e.mounted_apart || !e.correction) continue;
    sheet.notes.push_back("element " + std::to_string(e.number) +
                          " is fed at its centre and so split there: it cannot be bonded to the "
                          "boom; its row is cut for it insulated through the boom, the correction "
                          "taken once");
  }
  return sheet;
}

std::string CutSheetText(const CutSheet& sheet, const YagiDesign& d, const DesignDetails& details,
                         const std::string& name) {
  const LengthUnit& unit = *details.unit;
  auto length = [&](double inches) { return BuilderLengthText(inches, unit); };
  auto cut = [&](double inches) { return CutLengthText(inches, sheet.step, unit); };
  // A column's figure, one blank kept before it whatever its size: a length
  // to cut at the step, a diameter or correction at the builder's decimals.
  auto cell = [&](double inches, std::size_t width) {
    return FittedBuilderLength(inches, unit, width - 1);
  };
  auto cut_cell = [&](double inches, std::size_t width) {
    return FittedCutLength(inches, sheet.step, unit, width - 1);
  };
  const std::string key(unit.key);
  std::string t = ShownText(name) + ": " + ShownText(LabelOf(d)) + "\n";
  t += "Cut sheet, lengths in " + std::string(unit.plural) + ": " + std::to_string(d.Numel) +
       " elements on a boom of " + cut(sheet.boom_length) + " " + key + " (element 1 to " +
       std::to_string(d.Numel) + ")\n";
  if (sheet.corrections > 0) {
    t += "Boom " + length(details.boom->diameter) + " " + key + " across, elements " +
         (details.boom->mounting == BoomMounting::kBonded ? "bonded to it" : "insulated from it") +
         ": boom correction " + length(sheet.correction_once) + " " + key +
         (sheet.corrections == 2 ? " twice" : " once") + " per element (at " +
         FixedText(sheet.centre_mhz, 3) + " MHz, boom " + FixedText(sheet.boom_wavelengths, 4) +
         " wavelength)\n";
  }
  t += CutStepLine(sheet, details) + "\n";
  for (const std::string& note : sheet.notes) t += "Note: " + note + "\n";
  t += "\n";
  t += " element  position  full length  boom corr.  tube  diameter    length\n";
  for (const CutElement& e : sheet.elements) {
    for (int j = 1; j <= d.MaxSeg(e.number); ++j) {
      if (j == 1) {
        t += RightAligned(std::to_string(e.number), 8) + RightAligned(cut_cell(e.position, 10), 10) +
             RightAligned(cut_cell(e.full_length, 13), 13) +
             RightAligned(e.correction ? cell(*e.correction, 12) : "-", 12);
      } else {
        t += std::string(8 + 10 + 13 + 12, ' ');
      }
      t += RightAligned(std::to_string(j), 6) + RightAligned(cell(d.SegDia(e.number, j), 10), 10) +
           RightAligned(cut_cell(d.SegLen(e.number, j), 10), 10);
      // The element cut for another mounting than the boom's says so on its row.
      if (j == 1 && e.mounted_apart) t += "  " + std::string(BoomMountingName(*e.mounting));
      t += "\n";
    }
  }
  t += "\nFull length: tip to tip, the boom correction included. Tube lengths: one side of the\n";
  t += "boom, from its centre line outwards, as the design gives them.\n";
  const std::string match = CutSheetMatchLine(sheet, d, details);
  if (!match.empty()) t += match + "\n";
  return t;
}

std::string CutSheetTubeCsv(const CutSheet& sheet, const YagiDesign& d,
                            const DesignDetails& details) {
  const LengthUnit& unit = *details.unit;
  // A figure in the design's unit to a float's precision. Positions and full
  // lengths are sums of stored lengths, each taken as the decimal it was
  // written as (LengthSum), so that spacings of 137.8 mm put element 2 at
  // 137.8, not at the 137.79999 of the stored float's inches.
  auto figure = [](double value) { return ShortestFloatText(static_cast<float>(value)); };
  auto stored = [&](float inches) { return LengthText(inches, unit); };
  std::vector<float> spacings;
  std::string t = "element,position,full_length,boom_correction,tube,diameter,length,mounting\n";
  for (const CutElement& e : sheet.elements) {
    std::vector<float> half;
    for (int j = 1; j <= d.MaxSeg(e.number); ++j) half.push_back(d.SegLen(e.number, j));
    const double correction = e.correction ? *e.correction * unit.per_inch : 0.0;
    const std::string position = figure(LengthSum(spacings, unit));
    const std::string full_length = figure(2 * LengthSum(half, unit) + correction);
    for (int j = 1; j <= d.MaxSeg(e.number); ++j) {
      t += std::to_string(e.number) + "," + position + "," + full_length + "," +
           (e.correction ? figure(correction) : std::string()) + "," + std::to_string(j) + "," +
           stored(d.SegDia(e.number, j)) + "," + stored(d.SegLen(e.number, j)) + "," +
           (e.mounting ? BoomMountingName(*e.mounting) : "") + "\n";
    }
    if (e.number < d.Numel) spacings.push_back(d.ElSpace(e.number));
  }
  return t;
}

// The element whose feed the match is at: the single-fed design's driven
// one, or 3, where a phased pair's line joins.
static int FedElementOf(const YagiDesign& d) {
  return d.Feed.kind == FeedKind::kSingle ? d.Feed.DrivenEl : 3;
}

std::string CutStepLine(const CutSheet& sheet, const DesignDetails& details) {
  if (sheet.step.inches > 0) {
    return "Lengths to cut rounded to the nearest " + sheet.step.shown +
           "; diameters and the boom correction as worked";
  }
  return "Lengths to cut not rounded to a step: as worked, to a builder's decimals in " +
         std::string(details.unit->plural);
}

std::string CutSheetMatchLine(const CutSheet& sheet, const YagiDesign& d,
                              const DesignDetails& details) {
  if (!details.match) return {};
  const MatchNetwork& m = *details.match;
  const LengthUnit& unit = *details.unit;
  auto length = [&](double inches) { return BuilderLength(inches, unit); };
  auto cut = [&](double inches) {
    return CutLengthText(inches, sheet.step, unit) + " " + std::string(unit.key);
  };
  std::string t = "Match at element " + std::to_string(FedElementOf(d)) + "'s feed: ";
  if (m.kind == MatchKind::kBalun) {
    t += ShortestFloatText(m.ratio) + ":1 balun, the line seeing " + ShortestFloatText(m.ratio) +
         " times the feed";
  } else if (IsRodMatch(m.kind)) {
    const bool t_match = m.kind == MatchKind::kTMatch;
    t += std::string(t_match ? "T match, two rods of " : "gamma match, a rod of ") +
         length(m.rod_diameter) + " at " + cut(m.rod_spacing) + " centres from the element, " +
         "strapped " + cut(m.rod_length) + (t_match ? " each side of its centre, " : " from its centre, ") +
         PicofaradText(m.capacitance_pf) + (t_match ? " pF in each arm" : " pF in series");
  } else if (m.kind == MatchKind::kQuarterWave) {
    t += "quarter-wave transformer, " + cut(m.length) + " of " +
         (m.cable.empty() ? FixedText(m.cable_z0, 1) + " ohm cable" : m.cable) +
         " (velocity factor " + FixedText(m.velocity, 2) + ")";
  } else {
    t += "hairpin of " + length(m.wire_diameter) + " wire at " + cut(m.spacing) +
         " centres, " + cut(m.length) + " from the feed to the short";
  }
  return t + ", for a " + FixedText(m.z0, 1) + " ohm line";
}

std::string CutSheetMatchCsvRow(int design, const YagiDesign& d, const DesignDetails& details) {
  if (!details.match) return {};
  const MatchNetwork& m = *details.match;
  auto stored = [&](float inches) { return LengthText(inches, *details.unit); };
  const std::string head = std::to_string(design) + "," + MatchKindName(m.kind) + "," +
                           std::to_string(FedElementOf(d)) + "," + ShortestFloatText(m.z0) + ",";
  switch (m.kind) {
    case MatchKind::kHairpin:
      return head + stored(m.wire_diameter) + "," + stored(m.spacing) + "," + stored(m.length) +
             ",\n";
    case MatchKind::kBalun:
      return head + ",,," + ShortestFloatText(m.ratio) + "\n";
    case MatchKind::kGamma:
    case MatchKind::kTMatch:
      return head + stored(m.rod_diameter) + "," + stored(m.rod_spacing) + "," +
             stored(m.rod_length) + ",\n";
    case MatchKind::kQuarterWave:
      return head + ",," + stored(m.length) + ",\n";
  }
  return {};
}

std::string CutSheetCsv(const CutSheet& sheet, const YagiDesign& d,
                        const DesignDetails& details) {
  std::string t = CutSheetTubeCsv(sheet, d, details);
  const std::string row = CutSheetMatchCsvRow(1, d, details);
  if (!row.empty()) t += "\n" + std::string(kCutSheetMatchCsvHeader) + "\n" + row;
  return t;
}

}  // namespace qyx
