/*
 * Writes a YagiDesign as fixed-column records and reads it back, checking each number as it
 * arrives. Writing goes through WriteDesignRecord, which pairs a record with its format and
 * values; WriteDesign calls it in file order. ReadDesign follows the same order with the formats
 * that skip the labels. Trouble comes out in two ways: an IoStatus for a failed transfer, a
 * DesignRefusal for a value that was read but is not allowed.
 */
#include "design/design_file.h"

#include <cmath>
#include <span>
#include <string_view>

#include "model/design_limits.h"

namespace qyx {

namespace {

std::string_view LabelView(const LabelText& label) {
  return std::string_view(label.data(), label.size());
}

std::string ElementField(const char* name, int i) {
  std::string field = name;
  field += '(';
  field += std::to_string(i);
  field += ')';
  return field;
}

std::string SegmentField(const char* name, int i, int j) {
  return std::string(name) + '(' + std::to_string(i) + ',' + std::to_string(j) + ')';
}

// What a measure must be: a frequency, a diameter or a length.
constexpr const char* kPositive = "above 0";

// The Fw.d field a real is read from: the last descriptor of its format.
const Descriptor& RealField(FormatText format) {
  // A format such as (11X,F7.3) starts with the skip over the label, so the real stands last.
  return CompiledFormat(format).descriptors.back();
}

// The largest value a field shows, "999.999" for F7.3, and the most
// negative, "-99.999", one column going to the sign.
std::string LargestShown(const Descriptor& field) {
  // F7.3 gives 7 - 3 - 1 = 3 nines before the point and 3 after; F5.1 gives 999.9. The width must
  // exceed the decimals, or the cast turns a negative count into a huge one.
  return std::string(static_cast<std::size_t>(field.width - field.decimals - 1), '9') + '.' +
         std::string(static_cast<std::size_t>(field.decimals), '9');
}
std::string MostNegativeShown(const Descriptor& field) {
  // Dropping one nine makes room for the sign, so F5.1 yields -99.9.
  return '-' + LargestShown(field).substr(1);
}

// What is wrong with a real read from `field`, as the refusal names it, or
// an empty text. The file holds only values the keyboard dialogue takes: a
// finite value that its own field shows without asterisks, so that the
// design saved again reads back the same; a measure (a frequency, a
// diameter, a length) also above 0 as the field shows it.
std::string RealOutsideField(float value, const Descriptor& field, bool measure) {
  const std::string shown = FormatReal(value, field.width, field.decimals);
  const bool fits = std::isfinite(value) && shown.find('*') == std::string::npos;
  if (measure) {
    // A measure of 0.0004 is above 0 but F7.3 shows only zeros, so it is refused too. Testing this
    // first gives a negative length the answer "above 0" and not an upper limit.
    if (!PositiveMeasure(value) || (fits && shown.find_first_of("123456789") == std::string::npos)) {
      return kPositive;
    }
    // The value is above 0 by now, so only the upper bound is left to name: 1000 in F7.3 gets "at
    // most 999.999".
    return fits ? std::string() : "at most " + LargestShown(field);
  }
  return fits ? std::string() : MostNegativeShown(field) + " to " + LargestShown(field);
}

}  // namespace

DesignRefusal RefusalOf(const LimitViolation& v, const YagiDesign& d) {
  DesignRefusal r;
  switch (v.field) {
    case DesignField::kNone:
      // Nothing is violated and the field stays empty. Callers tell by the field, since refused()
      // is false for every result of this function.
      return r;
    case DesignField::kNumel:
      r.field = "Numel";
      // The feed kind is known in memory, so the minimum follows it; ReadDesign has no record for
      // it and uses kMinElements.
      r.allowed = RangeText(MinElementsOf(d.Feed.kind), kMaxElements);
      break;
    case DesignField::kDrivenEl:
      r.field = "DrivenEl";
      r.allowed = RangeText(1, d.Numel);
      break;
    case DesignField::kFreqLow:
      r.field = "FreqLow";
      r.allowed = kPositive;
      break;
    case DesignField::kFreqHigh:
      r.field = "FreqHigh";
      r.allowed = kPositive;
      break;
    case DesignField::kMaxSeg:
      r.field = ElementField("MaxSeg", v.element);
      r.allowed = RangeText(kMinSegments, kMaxSegments);
      break;
    case DesignField::kSegDia:
      r.field = SegmentField("SegDia", v.element, v.segment);
      r.allowed = kPositive;
      break;
    case DesignField::kSegLen:
      r.field = SegmentField("SegLen", v.element, v.segment);
      r.allowed = kPositive;
      break;
  }
  return r;
}

IoStatus WriteDesignRecord(Units& units, const YagiDesign& d, DesignRecord record, int i, int j) {
  switch (record) {
    case DesignRecord::kLabel:
      return units.Write(kDesignUnit, kLabelRecord, {LabelView(d.Label)});
    case DesignRecord::kNumel:
      return units.Write(kDesignUnit, kNumelRecord, {d.Numel});
    case DesignRecord::kFreqLow:
      return units.Write(kDesignUnit, kFreqLowRecord, {d.FreqLow});
    case DesignRecord::kFreqHigh:
      return units.Write(kDesignUnit, kFreqHighRecord, {d.FreqHigh});
    case DesignRecord::kTransZo:
      return units.Write(kDesignUnit, kTransZoRecord, {d.TransZo});
    case DesignRecord::kElement:
      // Leaves the line open, so kMaxSeg must be the next record written to the unit.
      return units.Write(kDesignUnit, kElementRecord, {i});
    case DesignRecord::kMaxSeg:
      return units.Write(kDesignUnit, kMaxSegRecord, {i, d.MaxSeg(i)});
    case DesignRecord::kSegDia:
      return units.Write(kDesignUnit, kSegDiaRecord, {d.SegDia(i, j)});
    case DesignRecord::kSegLen:
      return units.Write(kDesignUnit, kSegLenRecord, {d.SegLen(i, j)});
    case DesignRecord::kElSpace:
      return units.Write(kDesignUnit, kElSpaceRecord, {i, d.ElSpace(i)});
  }
  return {};
}

IoStatus WriteDesign(Units& units, const YagiDesign& d) {
  for (const DesignRecord r : {DesignRecord::kLabel, DesignRecord::kNumel, DesignRecord::kFreqLow,
                               DesignRecord::kFreqHigh, DesignRecord::kTransZo}) {
    QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, r));
  }
  for (int i = 1; i <= d.Numel; ++i) {
    QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kElement, i));
    QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kMaxSeg, i));
    for (int j = 1; j <= d.MaxSeg(i); ++j) {
      QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kSegDia, i, j));
      QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kSegLen, i, j));
    }
    // A spacing lies between neighbours: 3 elements give 2 records, and ReadDesign expects none
    // after the last element.
    if (i != d.Numel) QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kElSpace, i));
  }
  return {};
}

IoStatus ReadDesign(Units& units, YagiDesign& d, DesignRefusal& refusal) {
  int line = 0;
  auto refuse = [&](std::string field, std::string allowed) {
    refusal.line = line;
    refusal.field = std::move(field);
    refusal.allowed = std::move(allowed);
  };
  // Reads the real of `format` and checks it; false when it is refused.
  auto read_real = [&](FormatText format, float& value, std::string field, bool measure,
                       IoStatus& status) {
    // The value goes straight into the design, so after a refusal d holds the rejected number and
    // what was read before it.
    status = units.Read(kDesignUnit, format, {value});
    if (!status.ok()) return false;
    ++line;
    const std::string wrong = RealOutsideField(value, RealField(format), measure);
    if (wrong.empty()) return true;
    refuse(std::move(field), wrong);
    return false;
  };
  IoStatus status;

  QYX_RETURN_IF_ERROR(units.Read(kDesignUnit, kLabelRecord, {std::span<char>(d.Label)}));
  ++line;
  QYX_RETURN_IF_ERROR(units.Read(kDesignUnit, kNumelField, {d.Numel}));
  ++line;
  // Must come before the element loop, where Numel is the bound and sets the largest index used.
  if (!NumelInLimits(d.Numel)) {
    refuse("Numel", RangeText(kMinElements, kMaxElements));
    return {};
  }
  // False covers both outcomes: status carries the read error, or is OK when the refusal was set,
  // so callers must check both.
  if (!read_real(kFreqLowField, d.FreqLow, "FreqLow", true, status)) return status;
  if (!read_real(kFreqHighField, d.FreqHigh, "FreqHigh", true, status)) return status;
  if (!read_real(kTransZoField, d.TransZo, "TransZo", false, status)) return status;
  for (int i = 1; i <= d.Numel; ++i) {
    QYX_RETURN_IF_ERROR(units.Read(kDesignUnit, kMaxSegField, {d.MaxSeg(i)}));
    ++line;
    if (!MaxSegInLimits(d.MaxSeg(i))) {
      refuse(ElementField("MaxSeg", i), RangeText(kMinSegments, kMaxSegments));
      return {};
    }
    for (int j = 1; j <= d.MaxSeg(i); ++j) {
      if (!read_real(kSegDiaRecord, d.SegDia(i, j), SegmentField("SegDia", i, j), true, status)) {
        return status;
      }
      if (!read_real(kSegLenRecord, d.SegLen(i, j), SegmentField("SegLen", i, j), true, status)) {
        return status;
      }
    }
    // A spacing is not checked as a measure: zero and negative values pass if F7.3 can show them,
    // from -99.999 to 999.999.
    if (i != d.Numel &&
        !read_real(kElSpaceField, d.ElSpace(i), ElementField("ElSpace", i), false, status)) {
      return status;
    }
  }
  return {};
}

}  // namespace qyx
