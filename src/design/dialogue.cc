#include "design/dialogue.h"

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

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

// The note written after a refused answer: its format and the one item it
// names, if any.
struct Note {
  const FormatText* format = nullptr;  // nullptr: the answer is taken
  std::string text;              // the item of an A descriptor
  int number = 0;                // the item of an I descriptor
  bool has_number = false;

  static Note Plain(const FormatText* format) {
    Note note;
    note.format = format;
    return note;
  }
  static Note With(const FormatText* format, std::string text) {
    Note note = Plain(format);
    note.text = std::move(text);
    return note;
  }
  static Note With(const FormatText* format, int number) {
    Note note = Plain(format);
    note.number = number;
    note.has_number = true;
    return note;
  }
};

IoStatus WriteNote(Units& units, const Note& note) {
  if (note.has_number) return units.Write(kConsoleUnit, *note.format, {note.number});
  if (!note.text.empty()) {
    return units.Write(kConsoleUnit, *note.format, {std::string_view(note.text)});
  }
  return units.Write(kConsoleUnit, *note.format);
}

// Asks with `ask` (which writes the question and reads its answer) until
// `refusal()` finds nothing to say, writing its note of what is allowed
// after each refused answer. Every pass reads a line, so the end of the
// input ends the loop with its error.
template <typename Ask, typename Refusal>
IoStatus AskUntilAccepted(Units& units, Ask ask, Refusal refusal) {
  for (;;) {
    QYX_RETURN_IF_ERROR(ask());
    const Note note = refusal();
    if (note.format == nullptr) return {};
    QYX_RETURN_IF_ERROR(WriteNote(units, note));
  }
}

constexpr FormatText kNumelAllowed = "(1X,'The number of elements must be ',A,'.')";
constexpr FormatText kFreqAllowed = "(1X,'The frequency must be above 0 MHz.')";
constexpr FormatText kMaxSegAllowed = "(1X,'The number of segments must be ',A,'.')";
constexpr FormatText kDiaAllowed = "(1X,'The diameter must be above 0 inches.')";
constexpr FormatText kLenAllowed = "(1X,'The length must be above 0 inches.')";

constexpr FormatText kFieldAllowed = "(1X,'The value must fit its field in the design file.')";
constexpr FormatText kNumberAllowed = "(1X,'The answer must be a number.')";
constexpr FormatText kColumnsAllowed = "(1X,'The answer must fit in ',I1,' columns.')";
constexpr FormatText kNameAllowed = "(1X,'The file name must be at most ',I2,' characters.')";
constexpr FormatText kNotDesignAllowed = "(1X,'The pattern file must not be the design file ',A,'.')";

// Whether the typed line holds anything but blanks after column `end`.
bool HoldsMore(std::string_view line, std::size_t end) {
  return end < line.size() && line.find_first_not_of(" \t", end) != std::string_view::npos;
}

// A typed number: the line converted with the first of `fields` that takes
// all of it. At the keyboard an answer that is no number, or that holds
// more than its field (a digit that would be dropped without a word), is
// refused; a design file keeps the exact reading rules.
Note ConvertTyped(std::string_view line, std::initializer_list<FormatText> fields,
                  ReadItem item) {
  Note note;
  for (const FormatText field : fields) {
    const Format& format = CompiledFormat(field);
    std::size_t end = 0;
    if (!ConvertFields(format, line, std::span<const ReadItem>(&item, 1), end).ok()) {
      note = Note::Plain(&kNumberAllowed);
    } else if (HoldsMore(line, end)) {
      note = Note::With(&kColumnsAllowed, format.descriptors.back().width);
    } else {
      return {};
    }
  }
  return note;
}

// Asks for a count until it is typed as a number of its field and `valid()`;
// the note after an answer out of the limits names them.
template <typename Prompt, typename Valid>
IoStatus AskCount(Units& units, Prompt prompt, std::initializer_list<FormatText> fields,
                  int& value, Valid valid, const FormatText* allowed, int least, int most) {
  std::string line;
  return AskUntilAccepted(
      units,
      [&]() -> IoStatus {
        QYX_RETURN_IF_ERROR(prompt());
        return units.ReadLine(kConsoleUnit, line);
      },
      [&]() -> Note {
        const Note typed = ConvertTyped(line, fields, value);
        if (typed.format != nullptr) return typed;
        if (!valid()) return Note::With(allowed, RangeText(least, most));
        return {};
      });
}

// Asks for a real until the answer is one the design file can hold: its
// field (the same Fw.d it is typed in) shows it without asterisks, so that
// the saved file reads back. A measure that must be above 0 (`allowed`
// names the rule; nullptr for any value) must also not show as zero there.
IoStatus AskReal(Units& units, FormatText prompt, std::initializer_list<WriteItem> items,
                 FormatText field, float& value, const FormatText* allowed) {
  const Descriptor& shown_in = CompiledFormat(field).descriptors.front();
  std::string line;
  return AskUntilAccepted(
      units,
      [&]() -> IoStatus {
        QYX_RETURN_IF_ERROR(units.Write(kConsoleUnit, prompt, items));
        return units.ReadLine(kConsoleUnit, line);
      },
      [&]() -> Note {
        const Note typed = ConvertTyped(line, {field}, value);
        if (typed.format != nullptr) return typed;
        if (allowed != nullptr && !PositiveMeasure(value)) return Note::Plain(allowed);
        const std::string shown = FormatReal(value, shown_in.width, shown_in.decimals);
        if (shown.find('*') != std::string::npos) return Note::Plain(&kFieldAllowed);
        if (allowed != nullptr && shown.find_first_of("123456789") == std::string::npos) {
          return Note::Plain(allowed);
        }
        return {};
      });
}

// Asks for a file name until it fits its field: a longer name is refused,
// never cut (cut, it would name another file).
IoStatus AskName(Units& units, FormatText prompt, FileName& name) {
  constexpr FormatText kField = "(A25)";
  std::string line;
  return AskUntilAccepted(
      units,
      [&]() -> IoStatus {
        QYX_RETURN_IF_ERROR(units.Write(kConsoleUnit, prompt));
        return units.ReadLine(kConsoleUnit, line);
      },
      [&]() -> Note {
        std::size_t end = 0;
        const ReadItem item{std::span<char>(name)};
        ConvertFields(CompiledFormat(kField), line, std::span<const ReadItem>(&item, 1), end);
        if (HoldsMore(line, end)) return Note::With(&kNameAllowed, static_cast<int>(name.size()));
        return {};
      });
}

// Asks for the pattern file's name until it names another file than the
// design file of this run, which opening it for writing would empty.
IoStatus AskPatternName(Units& units, const std::string& design, std::string& chosen) {
  for (;;) {
    FileName name{};
    QYX_RETURN_IF_ERROR(
        AskName(units, "(5X,'Filename in which to save 5 deg. pattern:  '\\)", name));
    QYX_RETURN_IF_ERROR(
        units.ResolveName(kPatternUnit, std::string_view(name.data(), name.size()), chosen));
    if (!units.SameFile(chosen, design)) return {};
    QYX_RETURN_IF_ERROR(WriteNote(units, Note::With(&kNotDesignAllowed, design)));
  }
}

// The keyboard path: every accepted answer is echoed at once to the new
// design file, so that the file always holds a readable prefix of the design.
// `design` gets the name of the design file.
IoStatus EnterFromKeyboard(Units& units, YagiDesign& d, BandValues& band, std::string& design) {
  FileName name{};
  QYX_RETURN_IF_ERROR(
      AskName(units, "(4X,'Enter new disk filename in which to save data:  '\\)", name));
  QYX_RETURN_IF_ERROR(units.Open(kDesignUnit, std::string_view(name.data(), name.size()),
                                 OpenStatus::kOpenWrite));

  QYX_RETURN_IF_ERROR(units.Write(
      kConsoleUnit, "(1X,'Enter a Label for identification of the Yagi:  '\\)"));
  QYX_RETURN_IF_ERROR(units.Read(kConsoleUnit, "(A50)", {std::span<char>(d.Label)}));
  QYX_RETURN_IF_ERROR(WriteDesignRecord(units, d, DesignRecord::kLabel));

  QYX_RETURN_IF_ERROR(AskCount(
      units,
      [&] { return units.Write(kConsoleUnit, "(1X,'Number of Elements, XX =  '\\)"); },
      {"(I2)"}, d.Numel, [&] { return NumelInLimits(d.Numel); }, &kNumelAllowed, kMinElements,
      kMaxElements));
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
    // The count is stored in one column, but its question shows two: a
    // count typed in those two columns (" 2", "02") reads as typed.
    QYX_RETURN_IF_ERROR(AskCount(
        units,
        [&]() -> IoStatus {
          // The element number and the question share one console line.
          QYX_RETURN_IF_ERROR(units.Write(kConsoleUnit, kElementRecord, {i}));
          return units.Write(kConsoleUnit, "(5X,'How many tapered segments, XX -- max.7 = '\\)");
        },
        {"(I1)", "(I2)"}, d.MaxSeg(i), [&] { return MaxSegInLimits(d.MaxSeg(i)); },
        &kMaxSegAllowed, kMinSegments, kMaxSegments));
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
  design = units.NameOf(kDesignUnit);
  return units.Close(kDesignUnit);
}

// The disk path: the design file is read and checked before anything is
// computed; a design outside the limits is refused with the file's name,
// the line and the field.
IoStatus LoadFromDisk(Units& units, YagiDesign& d, BandValues& band, std::string& design,
                      EntryOutcome& outcome) {
  FileName name{};
  QYX_RETURN_IF_ERROR(
      AskName(units, "(4X,'Enter existing disk filename for yagi data:  '\\)", name));
  QYX_RETURN_IF_ERROR(units.Open(kDesignUnit, std::string_view(name.data(), name.size()),
                                 OpenStatus::kOpenExisting));
  DesignRefusal refusal;
  QYX_RETURN_IF_ERROR(ReadDesign(units, d, refusal));
  design = units.NameOf(kDesignUnit);
  const std::string& file = design;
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

// `design` is the name of the design file of this run.
IoStatus AskOutputChoice(Units& units, const std::string& design, OutputChoice& choice) {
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
    std::string name;
    QYX_RETURN_IF_ERROR(AskPatternName(units, design, name));
    QYX_RETURN_IF_ERROR(units.Open(kPatternUnit, name, OpenStatus::kOpenWrite));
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

  std::string design_file;
  if (Is(source, 'K')) {
    QYX_RETURN_IF_ERROR(EnterFromKeyboard(units, design, band, design_file));
  } else {
    QYX_RETURN_IF_ERROR(LoadFromDisk(units, design, band, design_file, outcome));
    if (outcome == EntryOutcome::kRefused) return {};
  }

  QYX_RETURN_IF_ERROR(AskOutputChoice(units, design_file, choice));
  if (choice.ToPrinter) {
    QYX_RETURN_IF_ERROR(units.Open(kPrinterUnit, "LPT1:", OpenStatus::kOpenExisting));
  }
  return {};
}

}  // namespace qyx
