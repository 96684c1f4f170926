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

}  // namespace

IoStatus WriteDesign(Units& units, const YagiDesign& d) {
  QYX_RETURN_IF_ERROR(units.Write(kDesignUnit, kLabelRecord, {LabelView(d.Label)}));
  QYX_RETURN_IF_ERROR(units.Write(kDesignUnit, kNumelRecord, {d.Numel}));
  QYX_RETURN_IF_ERROR(units.Write(kDesignUnit, kFreqLowRecord, {d.FreqLow}));
  QYX_RETURN_IF_ERROR(units.Write(kDesignUnit, kFreqHighRecord, {d.FreqHigh}));
  QYX_RETURN_IF_ERROR(units.Write(kDesignUnit, kTransZoRecord, {d.TransZo}));
  for (int i = 1; i <= d.Numel; ++i) {
    QYX_RETURN_IF_ERROR(units.Write(kDesignUnit, kElementRecord, {i}));
    QYX_RETURN_IF_ERROR(units.Write(kDesignUnit, kMaxSegRecord, {i, d.MaxSeg(i)}));
    for (int j = 1; j <= d.MaxSeg(i); ++j) {
      QYX_RETURN_IF_ERROR(units.Write(kDesignUnit, kSegDiaRecord, {d.SegDia(i, j)}));
      QYX_RETURN_IF_ERROR(units.Write(kDesignUnit, kSegLenRecord, {d.SegLen(i, j)}));
    }
    if (i != d.Numel) {
      QYX_RETURN_IF_ERROR(units.Write(kDesignUnit, kElSpaceRecord, {i, d.ElSpace(i)}));
    }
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
  constexpr const char* kPositive = "above 0";

  QYX_RETURN_IF_ERROR(units.Read(kDesignUnit, kLabelRecord, {std::span<char>(d.Label)}));
  ++line;
  QYX_RETURN_IF_ERROR(units.Read(kDesignUnit, kNumelField, {d.Numel}));
  ++line;
  if (!NumelInLimits(d.Numel)) {
    refuse("Numel", "3 to 35");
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
      refuse(ElementField("MaxSeg", i), "1 to 7");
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
