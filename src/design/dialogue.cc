#include "design/dialogue.h"

#include <span>
#include <string>
#include <string_view>

#include "model/band_values.h"
#include "design/design_file.h"
#include "model/design_limits.h"

namespace qyx {

namespace {

// A one-character answer as typed; an empty line reads as a blank.
using Answer = std::array<char, 1>;

bool Is(const Answer& answer, char upper) {
  return answer[0] == upper || answer[0] == upper - 'A' + 'a';
}

// Asks with `ask` until `refusal()` finds nothing to say, writing its note
// of what is allowed after each refused answer. Every pass reads a line, so
// the end of the input ends the loop with its error.
template <typename Ask, typename Refusal>
IoStatus AskUntilAccepted(Units& units, Ask ask, Refusal refusal) {
  for (;;) {
    QYX_RETURN_IF_ERROR(ask());
    const FormatText* note = refusal();
    if (note == nullptr) return {};
    QYX_RETURN_IF_ERROR(units.Write(kConsoleUnit, *note));
  }
}

// Asks for a count until `valid()`; the note after each refused answer
// names the count's limits.
template <typename Ask, typename Valid>
IoStatus AskCountUntilValid(Units& units, Ask ask, Valid valid, FormatText allowed,
                            int least, int most) {
  for (;;) {
    QYX_RETURN_IF_ERROR(ask());
    if (valid()) return {};
    const std::string limits = RangeText(least, most);
    QYX_RETURN_IF_ERROR(units.Write(kConsoleUnit, allowed, {std::string_view(limits)}));
  }
}

constexpr FormatText kNumelAllowed = "(1X,'The number of elements must be ',A,'.')";
constexpr FormatText kFreqAllowed = "(1X,'The frequency must be above 0 MHz.')";
constexpr FormatText kMaxSegAllowed = "(1X,'The number of segments must be ',A,'.')";
constexpr FormatText kDiaAllowed = "(1X,'The diameter must be above 0 inches.')";
constexpr FormatText kLenAllowed = "(1X,'The length must be above 0 inches.')";

constexpr FormatText kFieldAllowed = "(1X,'The value must fit its field in the design file.')";

// Asks for a real until the answer is one the design file can hold: its
// field (the same Fw.d it is typed in) shows it without asterisks, so that
// the saved file reads back. A measure that must be above 0 (`allowed`
// names the rule; nullptr for any value) must also not show as zero there.
IoStatus AskReal(Units& units, FormatText prompt, std::initializer_list<WriteItem> items,
                 FormatText field, float& value, const FormatText* allowed) {
  const Descriptor& shown_in = CompiledFormat(field).descriptors.front();
  return AskUntilAccepted(
      units,
      [&]() -> IoStatus {
        QYX_RETURN_IF_ERROR(units.Write(kConsoleUnit, prompt, items));
        return units.Read(kConsoleUnit, field, {value});
      },
      [&]() -> const FormatText* {
        if (allowed != nullptr && !PositiveMeasure(value)) return allowed;
        const std::string shown = FormatReal(value, shown_in.width, shown_in.decimals);
        if (shown.find('*') != std::string::npos) return &kFieldAllowed;
        if (allowed != nullptr && shown.find_first_of("123456789") == std::string::npos) {
          return allowed;
        }
        return nullptr;
      });
}

// The keyboard path: every accepted answer is echoed at once to the new
// design file, so that the file always holds a readable prefix of the design.
IoStatus EnterFromKeyboard(Units& units, YagiDesign& d, BandValues& band) {
  FileName name{};
  QYX_RETURN_IF_ERROR(units.Write(
      kConsoleUnit, "(4X,'Enter new disk filename in which to save data:  '\\)"));
  QYX_RETURN_IF_ERROR(units.Read(kConsoleUnit, "(A25)", {std::span<char>(name)}));
  QYX_RETURN_IF_ERROR(units.Open(kDesignUnit, std::string_view(name.data(), name.size()),
                                 OpenStatus::kOpenWrite));

  QYX_RETURN_IF_ERROR(units.Write(
      kConsoleUnit, "(1X,'Enter a Label for identification of the Yagi:  '\\)"));
  QYX_RETURN_IF_ERROR(units.Read(kConsoleUnit, "(A50)", {std::span<char>(d.Label)}));
  QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kLabel));

  QYX_RETURN_IF_ERROR(AskCountUntilValid(
      units,
      [&]() -> IoStatus {
        QYX_RETURN_IF_ERROR(units.Write(kConsoleUnit, "(1X,'Number of Elements, XX =  '\\)"));
        return units.Read(kConsoleUnit, "(I2)", {d.Numel});
      },
      [&] { return NumelInLimits(d.Numel); }, kNumelAllowed, kMinElements, kMaxElements));
  QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kNumel));

  QYX_RETURN_IF_ERROR(AskReal(units, "(1X,'Lowest Frequency in band, in XXX.XXX MHz =  '\\)",
                              {}, "(F7.3)", d.FreqLow, &kFreqAllowed));
  QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kFreqLow));
  QYX_RETURN_IF_ERROR(AskReal(units, "(1X,'Highest Frequency in band, in XXX.XXX MHz = '\\)",
                              {}, "(F7.3)", d.FreqHigh, &kFreqAllowed));
  QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kFreqHigh));
  band = DeriveBandValues(d.FreqLow, d.FreqHigh);

  QYX_RETURN_IF_ERROR(AskReal(
      units, "(1X,'Impedance of transmission line between driven elements XXX.X = '\\)", {},
      "(F5.1)", d.TransZo, nullptr));
  QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kTransZo));

  QYX_RETURN_IF_ERROR(units.Write(
      kConsoleUnit,
      "(1X,/15X,'Use inches for measurements. ',"
      "/5X,'NOTE: this program utilizes segments of tapered elements.',"
      "/5X,'The first segment is measured from boom outwards.',"
      "/5X,'If one segment is used, length would be 1/2 total length.',/1X)"));

  for (int i = 1; i <= d.Numel; ++i) {
    QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kElement, i));
    QYX_RETURN_IF_ERROR(AskCountUntilValid(
        units,
        [&]() -> IoStatus {
          // The element number and the question share one console line.
          QYX_RETURN_IF_ERROR(units.Write(kConsoleUnit, kElementRecord, {i}));
          QYX_RETURN_IF_ERROR(units.Write(
              kConsoleUnit, "(5X,'How many tapered segments, XX -- max.7 = '\\)"));
          return units.Read(kConsoleUnit, "(I1)", {d.MaxSeg(i)});
        },
        [&] { return MaxSegInLimits(d.MaxSeg(i)); }, kMaxSegAllowed, kMinSegments,
        kMaxSegments));
    QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kMaxSeg, i));

    for (int j = 1; j <= d.MaxSeg(i); ++j) {
      QYX_RETURN_IF_ERROR(AskReal(units, "(5X,'Diameter of segment(',I1,'), X.XXX = '\\)", {j},
                                  "(F6.3)", d.SegDia(i, j), &kDiaAllowed));
      QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kSegDia, i, j));
      QYX_RETURN_IF_ERROR(AskReal(units, "(5X,'Length of segment(',I1,'), XXX.XXX = '\\)", {j},
                                  "(F7.3)", d.SegLen(i, j), &kLenAllowed));
      QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kSegLen, i, j));
    }
    if (i != d.Numel) {
      QYX_RETURN_IF_ERROR(AskReal(units,
                                  "(5X,'Spacing, Ele.(',I2,') to Ele.(',I2,'), XXX.XXX = '\\)",
                                  {i, i + 1}, "(F7.3)", d.ElSpace(i), nullptr));
      QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kElSpace, i));
    }
  }
  return units.Close(kDesignUnit);
}

// The disk path: the design file is read and checked before anything is
// computed; a design outside the limits is refused with the file's name,
// the line and the field.
IoStatus LoadFromDisk(Units& units, YagiDesign& d, BandValues& band, EntryOutcome& outcome) {
  FileName name{};
  QYX_RETURN_IF_ERROR(
      units.Write(kConsoleUnit, "(4X,'Enter existing disk filename for yagi data:  '\\)"));
  QYX_RETURN_IF_ERROR(units.Read(kConsoleUnit, "(A25)", {std::span<char>(name)}));
  QYX_RETURN_IF_ERROR(units.Open(kDesignUnit, std::string_view(name.data(), name.size()),
                                 OpenStatus::kOpenExisting));
  DesignRefusal refusal;
  QYX_RETURN_IF_ERROR(ReadDesign(units, d, refusal));
  const std::string file = units.NameOf(kDesignUnit);
  QYX_RETURN_IF_ERROR(units.Close(kDesignUnit));
  if (refusal.refused()) {
    outcome = EntryOutcome::kRefused;
    return units.Write(kConsoleUnit,
                       "(1X,'Design file ',A,' refused: line ',I3,', ',A,' must be ',A,'.')",
                       {std::string_view(file), refusal.line, std::string_view(refusal.field),
                        std::string_view(refusal.allowed)});
  }
  band = DeriveBandValues(d.FreqLow, d.FreqHigh);
  return {};
}

IoStatus AskOutputChoice(Units& units, OutputChoice& choice) {
  Answer answer{};
  QYX_RETURN_IF_ERROR(
      units.Write(kConsoleUnit, "(1X,'Show entire pattern in 5 deg. steps ([N]/Y) ?'\\)"));
  QYX_RETURN_IF_ERROR(units.Read(kConsoleUnit, "(A1)", {std::span<char>(answer)}));
  choice.FullPattern = Is(answer, 'Y');

  choice.PatternFile = false;
  if (choice.FullPattern) {
    QYX_RETURN_IF_ERROR(
        units.Write(kConsoleUnit, "(3X,'Save full pattern to Disk ([Y]/N) ?'\\)"));
    QYX_RETURN_IF_ERROR(units.Read(kConsoleUnit, "(A1)", {std::span<char>(answer)}));
    choice.PatternFile = Is(answer, 'Y') || answer[0] == ' ';
  }
  if (choice.PatternFile) {
    FileName name{};
    QYX_RETURN_IF_ERROR(
        units.Write(kConsoleUnit, "(5X,'Filename in which to save 5 deg. pattern:  '\\)"));
    QYX_RETURN_IF_ERROR(units.Read(kConsoleUnit, "(A25)", {std::span<char>(name)}));
    QYX_RETURN_IF_ERROR(units.Open(kPatternUnit, std::string_view(name.data(), name.size()),
                                   OpenStatus::kOpenWrite));
  }

  QYX_RETURN_IF_ERROR(units.Write(
      kConsoleUnit, "(1X,'Do you want output on screen or printer ([S]/P)?  '\\)"));
  QYX_RETURN_IF_ERROR(units.Read(kConsoleUnit, "(A1)", {std::span<char>(answer)}));
  choice.ToPrinter = Is(answer, 'P');
  return {};
}

}  // namespace

IoStatus EnterDesign(Units& units, YagiDesign& design, OutputChoice& choice, BandValues& band,
                     EntryOutcome& outcome) {
  outcome = EntryOutcome::kReady;
  QYX_RETURN_IF_ERROR(units.Write(
      kConsoleUnit, "(1X,'QYX  Yagi-Uda analysis of tapered-element beams across the band')"));
  Answer source{};
  QYX_RETURN_IF_ERROR(
      units.Write(kConsoleUnit, "(1X,'Design from Disk file or Keyboard ([D]/K) ?'\\)"));
  QYX_RETURN_IF_ERROR(units.Read(kConsoleUnit, "(A1)", {std::span<char>(source)}));

  if (Is(source, 'K')) {
    QYX_RETURN_IF_ERROR(EnterFromKeyboard(units, design, band));
  } else {
    QYX_RETURN_IF_ERROR(LoadFromDisk(units, design, band, outcome));
    if (outcome == EntryOutcome::kRefused) return {};
  }

  QYX_RETURN_IF_ERROR(AskOutputChoice(units, choice));
  if (choice.ToPrinter) {
    QYX_RETURN_IF_ERROR(units.Open(kPrinterUnit, "LPT1:", OpenStatus::kOpenExisting));
  }
  return {};
}

}  // namespace qyx
