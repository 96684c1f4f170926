#include "design/design_file.h"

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

constexpr const char* kPositive = "above 0";

}  // namespace

DesignRefusal RefusalOf(const LimitViolation& v, const YagiDesign& d) {
  DesignRefusal r;
  switch (v.field) {
    case DesignField::kNone:
      return r;
    case DesignField::kNumel:
      r.field = "Numel";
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
    if (i != d.Numel) QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kElSpace, i));
  }
  return {};
}

IoStatus ReadDesign(Units& units, YagiDesign& d, DesignRefusal& refusal) {
  int line = 0;
  auto refuse = [&](std::string field, const char* allowed) {
    refusal.line = line;
    refusal.field = std::move(field);
    refusal.allowed = allowed;
  };

  QYX_RETURN_IF_ERROR(units.Read(kDesignUnit, kLabelRecord, {std::span<char>(d.Label)}));
  ++line;
  QYX_RETURN_IF_ERROR(units.Read(kDesignUnit, kNumelField, {d.Numel}));
  ++line;
  if (!NumelInLimits(d.Numel)) {
    refuse("Numel", RangeText(kMinElements, kMaxElements).c_str());
    return {};
  }
  QYX_RETURN_IF_ERROR(units.Read(kDesignUnit, kFreqLowField, {d.FreqLow}));
  ++line;
  if (!PositiveMeasure(d.FreqLow)) {
    refuse("FreqLow", kPositive);
    return {};
  }
  QYX_RETURN_IF_ERROR(units.Read(kDesignUnit, kFreqHighField, {d.FreqHigh}));
  ++line;
  if (!PositiveMeasure(d.FreqHigh)) {
    refuse("FreqHigh", kPositive);
    return {};
  }
  QYX_RETURN_IF_ERROR(units.Read(kDesignUnit, kTransZoField, {d.TransZo}));
  ++line;
  for (int i = 1; i <= d.Numel; ++i) {
    QYX_RETURN_IF_ERROR(units.Read(kDesignUnit, kMaxSegField, {d.MaxSeg(i)}));
    ++line;
    if (!MaxSegInLimits(d.MaxSeg(i))) {
      refuse(ElementField("MaxSeg", i), RangeText(kMinSegments, kMaxSegments).c_str());
      return {};
    }
    for (int j = 1; j <= d.MaxSeg(i); ++j) {
      QYX_RETURN_IF_ERROR(units.Read(kDesignUnit, kSegDiaRecord, {d.SegDia(i, j)}));
      ++line;
      if (!PositiveMeasure(d.SegDia(i, j))) {
        refuse(SegmentField("SegDia", i, j), kPositive);
        return {};
      }
      QYX_RETURN_IF_ERROR(units.Read(kDesignUnit, kSegLenRecord, {d.SegLen(i, j)}));
      ++line;
      if (!PositiveMeasure(d.SegLen(i, j))) {
        refuse(SegmentField("SegLen", i, j), kPositive);
        return {};
      }
    }
    if (i != d.Numel) {
      QYX_RETURN_IF_ERROR(units.Read(kDesignUnit, kElSpaceField, {d.ElSpace(i)}));
      ++line;
    }
  }
  return {};
}

}  // namespace qyx
