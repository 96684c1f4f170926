/*
 * Works out what to cut and drill for a Yagi and prints it as text or CSV. MakeCutSheet settles
 * the rounding step, the boom correction, the boom's ends and the feed gap, then walks the
 * elements from the rear, whose rows need those figures. The sheet holds inches not yet rounded to
 * the step: the text functions round as they print, while the CSV goes back to the design's stored
 * lengths. The printing functions must be given the design and details the sheet was made from,
 * and they do not look at its error, so ok() has to be checked first.
 */
#include "construction/cut_sheet.h"

#include <algorithm>
#include <cmath>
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
  // The singular wording serves both a single element and the whole set, which reads "every
  // element". In a design of one element the count test below fails and the text is "element 1".
  const bool one = elements.size() == 1 || static_cast<int>(elements.size()) == count;
  std::vector<std::string> items;
  for (std::size_t k = 0; k < elements.size();) {
    std::size_t end = k;
    while (end + 1 < elements.size() && elements[end + 1] == elements[end] + 1) ++end;
    // A run is shortened from three numbers on: 1 to 7 and 9 become the items "1 to 7" and "9",
    // while 1 and 2 stay two items and read "elements 1 and 2".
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

// `value` (in `unit`) a round figure a builder marks: the nearest whole
// number of `metric_mm` in a metric design or of `imperial_in` in an inch
// or foot one, and at least one of them.
double RoundFigure(double value, const LengthUnit& unit, double metric_mm, double imperial_in) {
  const bool imperial = unit.key == "in" || unit.key == "ft";
  // The step is put in the design's unit because `value` is in it. With a 5 mm step, 20.55 mm is
  // 4.11 steps and becomes 20 mm; 2 mm would round to no step at all and is raised to one, 5 mm.
  const double step = imperial ? imperial_in * unit.per_inch : metric_mm / 25.4 * unit.per_inch;
  return ShortestFloatValue(static_cast<float>(std::max(1.0, std::round(value / step)) * step));
}

// The boom's ends from what [boom] gives, in the design's unit so that the
// figures read as written (a 20 mm boom's default overhang is 40 mm, not
// the 39.99999 of its stored float twice); false, with the sheet's error
// set, when the given length cannot hold the elements.
bool PlaceBoomEnds(const YagiDesign& d, const DesignDetails& details, double wavelength,
                   CutSheet& sheet) {
  const LengthUnit& unit = *details.unit;
  const double span = BoomLength(d, unit);
  const std::optional<BoomMount>& boom = details.boom;
  auto given = [&](const std::optional<float>& inches) -> std::optional<double> {
    if (!inches) return std::nullopt;
    return LengthValue(*inches, unit);
  };
  const BoomEnds& ends = details.boom_ends;
  // Without a [boom] the lengths in boom_ends are not used: all three stay empty, and both
  // overhangs take the default below.
  const std::optional<double> length = boom ? given(ends.length) : std::nullopt;
  std::optional<double> rear = boom ? given(ends.rear_overhang) : std::nullopt;
  std::optional<double> front = boom ? given(ends.front_overhang) : std::nullopt;
  if (length) {
    // An overhang not given counts as 0, so this is what the boom has left beyond the span and the
    // overhang given. A 1000 mm boom over a 900 mm span leaves 100 mm, 50 at each end; with 30 mm
    // given at the rear it leaves 70, all of it for the front.
    const double spare = *length - span - rear.value_or(0) - front.value_or(0);
    if (spare < 0) {
      sheet.error = "the boom's length of " + BuilderLength(*length / unit.per_inch, unit) +
                    " is less than its elements' span of " +
                    BuilderLength(span / unit.per_inch, unit) + " (element 1 to " +
                    std::to_string(d.Numel) + ")" +
                    (rear || front ? " and the overhang given" : std::string()) +
                    ": give a longer boom in [boom]";
      return false;
    }
    if (!rear && !front) {
      rear = front = spare / 2;
    } else if (!rear) {
      rear = spare;
    } else {
      front = spare;
    }
  } else if (!rear || !front) {
    // A [boom] can be there with a diameter of 0. Twice that would put the end elements at the
    // very ends of the boom, so such a design takes the overhang worked from the wavelength.
    const bool diameter = boom && boom->diameter > 0;
    const double overhang =
        diameter ? kDefaultOverhangBooms * LengthValue(boom->diameter, unit)
                 : RoundFigure(kDefaultOverhangWl * wavelength * unit.per_inch, unit,
                               kDefaultOverhangRoundMm, kDefaultOverhangRoundIn);
    // This wording has to be made before the defaults are filled in, as it tells from the empty
    // values which overhang was missing.
    sheet.overhang_default =
        std::string(!rear && !front ? "the overhangs" : !rear ? "the rear overhang"
                                                                : "the front overhang") +
        (diameter ? " twice the boom's diameter" : " about a hundredth of the wavelength") +
        ", none being given";
    rear = rear.value_or(overhang);
    front = front.value_or(overhang);
  }
  // The sum is worked in the design's unit and each figure is then divided back, as the sheet
  // holds inches. CutSheetTubeCsv multiplies by per_inch again to get the figures as written.
  sheet.rear_overhang = *rear / unit.per_inch;
  sheet.front_overhang = *front / unit.per_inch;
  sheet.boom_total = (*rear + span + *front) / unit.per_inch;
  return true;
}

}  // namespace

// A failure returns at once with the error set and whatever was filled in so far. A gap too wide
// for element 3 leaves elements 1 and 2 in the list, so a sheet with an error must not be read as
// a shorter design.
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
  // Zero covers both a design without a [boom] and one whose elements do not pass through the
  // metal; the notes below tell the two apart. Above zero, details.boom is known to be there,
  // which CutSheetHead relies on too.
  sheet.corrections = boom ? CorrectionsFor(boom->mounting) : 0;
  if (sheet.corrections > 0) {
    // The ratio is stored before the fit is asked, so that the message can give it when
    // BoomCorrectionOnce returns nothing.
    sheet.boom_wavelengths = double{boom->diameter} / band.WaveLen;
    const std::optional<double> c = BoomCorrectionOnce(boom->diameter, band.WaveLen);
    if (!c) {
      sheet.error = "the boom is " + FixedText(sheet.boom_wavelengths, 3) +
                    " wavelength across at the band centre; the published boom correction holds "
                    "below " + FixedText(kWidestCorrectedBoomWl, 3) +
                    " wavelength only: measure the correction for this boom";
      return sheet;
    }
    // A 20 mm boom at a wavelength of 2000 mm has b = 0.01, so C is 20 * (0.125975 - 0.01145),
    // about 2.29 mm.
    sheet.correction_once = *c;
  } else if (!boom) {
    sheet.notes.push_back(
        "no boom correction: the design does not say how its elements are mounted (a [boom] "
        "table in a TOML design)");
  } else {
    sheet.notes.push_back("no boom correction: the elements do not pass through a metal boom");
  }
  // The ends come before the elements because from_rear starts from the rear overhang. The error
  // is already in the sheet when this fails.
  if (!PlaceBoomEnds(d, details, band.WaveLen, sheet)) return sheet;
  if (details.feed_gap) {
    sheet.gap = *details.feed_gap;
  } else {
    const LengthUnit& unit = *details.unit;
    const bool imperial = unit.key == "in" || unit.key == "ft";
    const double least = imperial ? kLeastDefaultGapIn : kLeastDefaultGapMm / 25.4;
    const double most = imperial ? kMostDefaultGapIn : kMostDefaultGapMm / 25.4;
    const double rounded = RoundFigure(kDefaultGapWl * band.WaveLen * unit.per_inch, unit,
                                       kDefaultGapRoundMm, kDefaultGapRoundIn);
    // The limits are applied after the rounding and in inches. At a wavelength of 600 mm the
    // default is 3 mm and is raised to 10; at 20 m it is 100 mm and is cut to 50.
    sheet.gap = std::clamp(rounded / unit.per_inch, least, most);
    sheet.gap_default = true;
  }
  // The running sum of the spacings passed so far. It grows only after an element's row is stored,
  // and the last element adds nothing, so after the loop it is the distance from element 1 to the
  // last.
  double position = 0;
  std::vector<int> unmeasured;  // elements thinner or thicker than the measurements covered
  for (int i = 1; i <= d.Numel; ++i) {
    CutElement e;
    e.number = i;
    e.position = position;
    e.from_rear = sheet.rear_overhang + position;
    double half = 0;
    for (int j = 1; j <= d.MaxSeg(i); ++j) half += d.SegLen(i, j);
    // The design gives the tubes of one side, so their sum is doubled for tip to tip.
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
      // The count is asked for the element's own mounting, not taken from sheet.corrections. On a
      // bonded boom with C at 2.29 mm a bonded element gains 4.58 mm, and a fed one, changed to
      // insulated above, gains 2.29. The mounting is set here because corrections above zero need
      // a [boom].
      e.correction = CorrectionsFor(*e.mounting) * sheet.correction_once;
      e.full_length += *e.correction;
      // Tube 1 is the one at the boom, so its diameter decides, whatever the outer tubes measure.
      if (!MeasurementsCover(d.SegDia(i, 1), band.WaveLen)) unmeasured.push_back(i);
    }
    e.tip = e.full_length / 2;
    for (int j = 1; j <= d.MaxSeg(i); ++j) e.exposed.push_back(d.SegLen(i, j));
    // Half the correction goes to this side's tip. Tubes of 300 and 200 mm with a correction of 4
    // mm give a full length of 1004, a tip at 502 and exposed lengths of 300 and 202.
    if (e.correction) e.exposed.back() += *e.correction / 2;
    if (IsFed(d, i)) {
      // Split at its centre: each half starts at the gap's edge.
      if (!(sheet.gap / 2 < d.SegLen(i, 1))) {
        // Half the gap must leave some of tube 1, or its exposed length would fall to zero or
        // below. A gap exactly as wide as both sides of the tube is refused as well.
        sheet.error = "the feed gap of " + BuilderLength(sheet.gap, *details.unit) +
                      " is not narrower than element " + std::to_string(i) +
                      "'s innermost tube, both sides (" +
                      BuilderLength(2 * double{d.SegLen(i, 1)}, *details.unit) +
                      "): give a smaller gap in [feed]";
        return sheet;
      }
      // With a gap of 10 mm the 300 and 202 mm tubes become 295 and 202, and the half is 502 - 5 =
      // 497, their sum. In an element of one tube front() and back() are the same entry, which
      // takes both changes.
      e.exposed.front() -= sheet.gap / 2;
      e.half = e.tip - sheet.gap / 2;
    }
    sheet.elements.push_back(e);
    if (i < d.Numel) position += d.ElSpace(i);
  }
  sheet.boom_length = position;
  // The elements were gathered during the loop so that they share one note instead of having one
  // each.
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

std::string CutSheetHead(const CutSheet& sheet, const YagiDesign& d, const DesignDetails& details,
                         const std::string& name) {
  const LengthUnit& unit = *details.unit;
  // Two roundings are used side by side: `length` gives diameters and the correction at the
  // builder's decimals, `cut` gives what is sawn or drilled at the sheet's step.
  auto length = [&](double inches) { return BuilderLengthText(inches, unit); };
  auto cut = [&](double inches) { return CutLengthText(inches, sheet.step, unit); };
  const std::string key(unit.key);
  const std::string last = std::to_string(d.Numel);
  std::string t = ShownText(name) + ": " + ShownText(LabelOf(d)) + "\n";
  t += "Cut sheet, lengths in " + std::string(unit.plural) + ": " + std::to_string(d.Numel) +
       " elements on a boom of " + cut(sheet.boom_total) + " " + key + ", rear end to front end\n";
  t += "Element 1 " + cut(sheet.rear_overhang) + " " + key + " from the rear end, element " + last +
       " " + cut(sheet.front_overhang) + " " + key + " from the front end, " + cut(sheet.boom_length) +
       " " + key + " apart" +
       (sheet.overhang_default.empty() ? "" : " (" + sheet.overhang_default + ")") + "\n";
  // This test also guards the use of details.boom inside, which is empty for a design without a
  // [boom].
  if (sheet.corrections > 0) {
    t += "Boom " + length(details.boom->diameter) + " " + key + " across, elements " +
         (details.boom->mounting == BoomMounting::kBonded ? "bonded to it" : "insulated from it") +
         ": boom correction " + length(sheet.correction_once) + " " + key +
         (sheet.corrections == 2 ? " twice" : " once") + " per element (at " +
         FixedText(sheet.centre_mhz, 3) + " MHz, boom " + FixedText(sheet.boom_wavelengths, 4) +
         " wavelength)\n";
  }
  t += FeedGapLine(sheet, d, details) + "\n";
  t += CutStepLine(sheet, details) + "\n";
  for (const std::string& note : sheet.notes) t += "Note: " + note + "\n";
  return t;
}

std::string CutSheetTable(const CutSheet& sheet, const YagiDesign& d, const DesignDetails& details,
                          CutTableForm form) {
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
  const bool per_tube = form == CutTableForm::kPerTube;
  // The labels are spaced to the widths used below: 8, 11, 13, 12 and 8 for the element, then 6,
  // 10 and 10 for each tube. A width changed in one place has to be changed in the other.
  std::string t = std::string(" element  from rear  full length  boom corr.  to tip") +
                  (per_tube ? "  tube  diameter   exposed\n" : "  tubes: exposed of diameter\n");
  for (const CutElement& e : sheet.elements) {
    const std::string element =
        RightAligned(std::to_string(e.number), 8) + RightAligned(cut_cell(e.from_rear, 11), 11) +
        RightAligned(cut_cell(e.full_length, 13), 13) +
        RightAligned(e.correction ? cell(*e.correction, 12) : "-", 12) +
        RightAligned(cut_cell(e.tip, 8), 8);
    // The element cut for another mounting than the boom's says so on its row.
    const std::string apart =
        e.mounted_apart ? "  " + std::string(BoomMountingName(*e.mounting)) : std::string();
    if (per_tube) {
      for (int j = 1; j <= d.MaxSeg(e.number); ++j) {
        // The element's own figures stand on its first tube's row; the further rows get blanks of
        // the same length, so that the tube columns stay in line.
        t += j == 1 ? element : std::string(element.size(), ' ');
        t += RightAligned(std::to_string(j), 6) +
             RightAligned(cell(d.SegDia(e.number, j), 10), 10) +
             RightAligned(cut_cell(e.exposed[static_cast<std::size_t>(j - 1)], 10), 10);
        if (j == 1) t += apart;
        t += "\n";
      }
    } else {
      // The tubes run along the line with no column after them, so their figures are written at
      // full width and not fitted to a room.
      t += element + " ";
      for (int j = 1; j <= d.MaxSeg(e.number); ++j) {
        t += std::string(j > 1 ? ", " : " ") + cut(e.exposed[static_cast<std::size_t>(j - 1)]) +
             " of " + length(d.SegDia(e.number, j));
      }
      t += apart + "\n";
    }
    if (e.half) {
      t += std::string(8, ' ') + " fed: two halves of " + cut(*e.half) + " " + key +
           ", each from the gap to the tip, with " + cut(sheet.gap) + " " + key +
           " between them\n";
    }
  }
  return t;
}

std::string CutSheetFoot(const CutSheet& sheet, const YagiDesign& d, const DesignDetails& details) {
  std::string t;
  t += "From rear: where to drill, from the boom's rear end. Full length: tip to tip, the boom\n";
  t += "correction included. To tip: from the boom's centre line to each tip. Exposed: each tube\n";
  t += "on one side, outside the next larger one; tube 1 from the boom's centre line, or a fed\n";
  t += "element's from the gap. The boom correction is on the outermost tube, half each side.\n";
  t += "Cut each tube longer by what is to slide into the next larger one.\n";
  const std::string match = CutSheetMatchLine(sheet, d, details);
  if (!match.empty()) t += match + "\n";
  return t;
}

std::string CutSheetText(const CutSheet& sheet, const YagiDesign& d, const DesignDetails& details,
                         const std::string& name) {
  return CutSheetHead(sheet, d, details, name) + "\n" +
         CutSheetTable(sheet, d, details, CutTableForm::kPerTube) + "\n" +
         CutSheetFoot(sheet, d, details);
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
  // The sheet's own figures, worked in the design's unit from the decimals
  // written, converted back: to a float's precision they read as written.
  auto worked = [&](double inches) { return figure(inches * unit.per_inch); };
  const double rear = sheet.rear_overhang * unit.per_inch;
  const double gap = sheet.gap * unit.per_inch;
  const std::string boom_total = worked(sheet.boom_total);
  // Gains one spacing after each element's rows, so LengthSum covers just those behind the current
  // element. The sheet's own position is not used, being a sum of the stored inches.
  std::vector<float> spacings;
  std::string t = std::string(kCutSheetCsvHeader) + "\n";
  for (const CutElement& e : sheet.elements) {
    std::vector<float> half;
    for (int j = 1; j <= d.MaxSeg(e.number); ++j) half.push_back(d.SegLen(e.number, j));
    // Zero lets the sums below run without a test; whether the column is filled is decided by
    // e.correction itself.
    const double correction = e.correction ? *e.correction * unit.per_inch : 0.0;
    const double from_element_1 = LengthSum(spacings, unit);
    const std::string position = figure(from_element_1);
    // The lengths are rebuilt here from the stored tubes instead of being read from the sheet's
    // element. A change to how MakeCutSheet shares out the correction or the gap has to be made
    // here too, or the text and the CSV will disagree.
    const double tip = LengthSum(half, unit) + correction / 2;
    const std::string full_length = figure(2 * LengthSum(half, unit) + correction);
    const std::string from_rear = figure(rear + from_element_1);
    for (int j = 1; j <= d.MaxSeg(e.number); ++j) {
      double exposed = LengthValue(d.SegLen(e.number, j), unit);
      if (j == d.MaxSeg(e.number)) exposed += correction / 2;
      if (j == 1 && e.half) exposed -= gap / 2;
      // The fields follow the order of kCutSheetCsvHeader and are not rounded to the sheet's step.
      // For an element that is not fed, the lone comma keeps the places of the empty half_length
      // and gap, so that boom_length stays in its column.
      t += std::to_string(e.number) + "," + position + "," + full_length + "," +
           (e.correction ? figure(correction) : std::string()) + "," + std::to_string(j) + "," +
           stored(d.SegDia(e.number, j)) + "," + stored(d.SegLen(e.number, j)) + "," +
           (e.mounting ? BoomMountingName(*e.mounting) : "") + "," + from_rear + "," +
           figure(tip) + "," + figure(exposed) + "," +
           (e.half ? figure(tip - gap / 2) + "," + figure(gap) : std::string(",")) + "," +
           boom_total + "\n";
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

std::string FeedGapLine(const CutSheet& sheet, const YagiDesign& d, const DesignDetails& details) {
  const std::string fed = d.Feed.kind == FeedKind::kSingle
                              ? "element " + std::to_string(d.Feed.DrivenEl) + " is"
                              : "elements 2 and 3 are";
  return "Fed at the centre: " + fed + " cut in two halves with a gap of " +
         CutLengthText(sheet.gap, sheet.step, *details.unit) + " " +
         std::string(details.unit->key) + " between them" +
         (sheet.gap_default ? " (the band's default; gap in [feed] sets another)" : "");
}

std::string CutStepLine(const CutSheet& sheet, const DesignDetails& details) {
  // A step of 0 inches stands for no rounding to a step.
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
    // Gamma and T matches use the same fields and differ in the wording: a T has two rods, a strap
    // on each side of the centre and a capacitor in each arm.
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
    // The hairpin is the plain else, so a kind not tested above would be described as one. A new
    // kind needs its own branch before this.
    t += "hairpin of " + length(m.wire_diameter) + " wire at " + cut(m.spacing) +
         " centres, " + cut(m.length) + " from the feed to the short";
  }
  return t + ", for a " + FixedText(m.z0, 1) + " ohm line";
}

std::string CutSheetMatchCsvRow(int design, const YagiDesign& d, const DesignDetails& details) {
  if (!details.match) return {};
  const MatchNetwork& m = *details.match;
  auto stored = [&](float inches) { return LengthText(inches, *details.unit); };
  // This fills the first four columns. Each case below adds wire_diameter, spacing, length and
  // ratio, an empty one as a bare comma, so a balun's part opens with three commas before its
  // ratio.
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
  // The switch has no default: a kind without a case ends here, and CutSheetCsv takes the empty
  // row as no match and leaves the section out.
  return {};
}

std::string CutSheetCsv(const CutSheet& sheet, const YagiDesign& d,
                        const DesignDetails& details) {
  std::string t = CutSheetTubeCsv(sheet, d, details);
  const std::string row = CutSheetMatchCsvRow(1, d, details);
  // The tube rows already end in a newline, so the one put first here makes the empty line between
  // the two sections. The row brings its own ending.
  if (!row.empty()) t += "\n" + std::string(kCutSheetMatchCsvHeader) + "\n" + row;
  return t;
}

}  // namespace qyx
