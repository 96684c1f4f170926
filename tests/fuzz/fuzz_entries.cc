/*
 * Feeds one input at a time to the program's readers or to a whole run, and returns the first
 * broken rule as text. The field check reads the same line twice, through the console unit and
 * through the converter alone, and compares the results. The file readers are held to a round
 * trip: an accepted design must lie within the limits, and writing it, reading it back and writing
 * it again must give the same text. The whole runs prepare the design file or command line, go
 * through RunOnce, and are judged by CheckRun from the exit status, the screen and the printer
 * file. Files have fixed names in the working directory, so a leftover printer file would count
 * towards the next run.
 */
#include "fuzz_entries.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>

#include "design/design_file.h"
#include "design/toml_design.h"
#include "formats/file_text.h"
#include "formats/maa_file.h"
#include "formats/nec_reader.h"
#include "model/design_limits.h"
#include "nec/nec_output.h"
#include "driver/program.h"
#include "records/format.h"
#include "records/units.h"

namespace qyx::fuzz {

namespace {

bool SameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Every format the program reads a line with, at the keyboard and in the
// design file, with the one field it holds.
struct ReadFormat {
  const char* format;
  // Selects the member of Field that receives the value, and the error code expected when the
  // conversion fails.
  ReadItem::Kind kind;
  int skip;  // the columns before the field
  int width;
  // Used for real fields only; the rows of the other kinds hold 0.
  int decimals;
};

// Nothing derives skip, width and decimals from the format text, so each row must state them in
// agreement with it: "(11X,F7.3)" goes with 11, 7 and 3. The first byte of an input selects a row
// by its position, so adding, removing or reordering rows changes which format a stored input
// exercises.
constexpr ReadFormat kReadFormats[] = {
    {"(A1)", ReadItem::Kind::kText, 0, 1, 0},
    {"(A25)", ReadItem::Kind::kText, 0, 25, 0},
    {"(A50)", ReadItem::Kind::kText, 0, 50, 0},
    {"(I2)", ReadItem::Kind::kInt, 0, 2, 0},
    {"(I1)", ReadItem::Kind::kInt, 0, 1, 0},
    {"(F7.3)", ReadItem::Kind::kReal, 0, 7, 3},
    {"(F6.3)", ReadItem::Kind::kReal, 0, 6, 3},
    {"(F5.1)", ReadItem::Kind::kReal, 0, 5, 1},
    {"(9X,I2)", ReadItem::Kind::kInt, 9, 2, 0},
    {"(11X,F7.3)", ReadItem::Kind::kReal, 11, 7, 3},
    {"(12X,F7.3)", ReadItem::Kind::kReal, 12, 7, 3},
    {"(19X,F5.1)", ReadItem::Kind::kReal, 19, 5, 1},
    {"(26X,I1)", ReadItem::Kind::kInt, 26, 1, 0},
    {"(1X,F6.3)", ReadItem::Kind::kReal, 1, 6, 3},
    {"(1X,F7.3)", ReadItem::Kind::kReal, 1, 7, 3},
    {"(15X,F7.3)", ReadItem::Kind::kReal, 15, 7, 3},
};

// What one read left in its item.
struct Field {
  // The checks take 0 as a successful conversion, and the read loop of ConvertOneField goes on as
  // long as it stays 0.
  int code = 0;
  int status = 0;
  int i = 0;
  float f = 0;
  std::string text;

  // Members that the kind of the field does not use keep the same starting values in both reads,
  // so all of them can be compared without asking for the kind. The real value is compared by its
  // bits.
  bool SameAs(const Field& o) const {
    return code == o.code && status == o.status && i == o.i &&
           std::bit_cast<std::uint32_t>(f) == std::bit_cast<std::uint32_t>(o.f) && text == o.text;
  }
};

// Reads one field, with `read` given the item.
template <typename Read>
Field ReadField(const ReadFormat& rf, Read read) {
  Field field;
  // The item gets a span, which can be filled but not lengthened, so the text needs its full width
  // beforehand. Both reads of a line start from the same question marks, so a position that only
  // one of them fills shows up as a difference, unless it is filled with a question mark.
  field.text.assign(static_cast<std::size_t>(rf.width), '?');
  IoStatus s;
  // The item gives `read` access to a member of the local `field`, so the reading has to be
  // finished when the call returns.
  switch (rf.kind) {
    case ReadItem::Kind::kInt:
      s = read(ReadItem(field.i));
      break;
    case ReadItem::Kind::kReal:
      s = read(ReadItem(field.f));
      break;
    case ReadItem::Kind::kText:
      s = read(ReadItem(std::span<char>(field.text)));
      break;
  }
  field.code = s.code;
  field.status = s.status;
  return field;
}

// Converts a line without a Units object or a stream, as the yardstick for the console reading.
// The result of Checked is dereferenced at once, so the format of each table row has to be one
// that it accepts.
Field ConvertLine(const ReadFormat& rf, std::string_view line) {
  return ReadField(rf, [&](const ReadItem& item) {
    return ConvertFields(CompiledFormat(*FormatText::Checked(rf.format)), line, std::span<const ReadItem>(&item, 1));
  });
}

bool HasAsterisk(std::string_view text) { return text.find('*') != std::string_view::npos; }

// A number that its field shows reads back from that text to the same text.
std::string CheckShownNumberReadsBack(const ReadFormat& rf, const Field& read) {
  // Blanks fill the skipped columns: for "(11X,F7.3)" eleven of them go before the seven shown
  // characters, so that the field starts in column 12.
  const std::string margin(static_cast<std::size_t>(rf.skip), ' ');
  if (rf.kind == ReadItem::Kind::kInt) {
    const std::string shown = FormatInt(read.i, rf.width);
    // Asterisks stand for a number too wide for its field, which leaves no digits to read back.
    if (HasAsterisk(shown)) return {};
    const Field again = ConvertLine(rf, margin + shown);
    if (again.code != 0 || again.i != read.i) {
      return std::string(rf.format) + ": the integer shown as \"" + shown + "\" reads back as " +
             std::to_string(again.i);
    }
    return {};
  }
  // Text has no shown form of its own to compare, so only integers and reals are checked.
  if (rf.kind != ReadItem::Kind::kReal) return {};
  const std::string shown = FormatReal(read.f, rf.width, rf.decimals);
  // With three decimals 1000 needs eight columns, 1000.000, one more than F7.3 has.
  if (HasAsterisk(shown)) return {};
  const Field again = ConvertLine(rf, margin + shown);
  // Reals are compared as shown and not by value, since showing them rounds: 1.23456 in F7.3
  // appears as 1.235, and that text reads back as a different number which is again shown as
  // 1.235.
  const std::string shown_again = FormatReal(again.f, rf.width, rf.decimals);
  if (again.code != 0 || shown_again != shown) {
    return std::string(rf.format) + ": the value shown as \"" + shown + "\" reads back as \"" +
           shown_again + "\"";
  }
  return {};
}

std::string CheckConversionFailure(const ReadFormat& rf, const Field& read) {
  if (read.code == 0) return {};
  // A text field gets 0 here, a code that cannot occur past the test above, so any failure of a
  // text field is reported.
  const int expected = rf.kind == ReadItem::Kind::kInt    ? kCodeIntegerField
                       : rf.kind == ReadItem::Kind::kReal ? kCodeRealField
                                                          : 0;
  if (read.status != kStatusDataFormat || read.code != expected) {
    return std::string(rf.format) + ": a field fails with status " + std::to_string(read.status) +
           ", code " + std::to_string(read.code);
  }
  return {};
}

// The outcome of one whole run.
struct RunOutcome {
  int exit_status = 0;
  std::string screen;
};

// Runs the program with streams in memory in place of the terminal. The environment holds pointers
// to the local streams, which live until RunProgram has returned. What goes to the error output is
// collected but not judged.
RunOutcome RunOnce(const std::string& keyboard, const std::string& command_line) {
  std::istringstream in(keyboard);
  std::ostringstream out;
  std::ostringstream err;
  Environment env;
  env.keyboard = &in;
  env.screen = &out;
  env.error_output = &err;
  env.command_line = command_line;
  // A plain file name puts the printer output in the working directory, where CheckRun picks it
  // up.
  env.printer = kPrinterFile;
  env.line_device = "line.txt";
  RunOutcome outcome;
  outcome.exit_status = RunProgram(env);
  outcome.screen = out.str();
  return outcome;
}

// A file that cannot be opened gives an empty text, so a run that printed nothing simply adds
// nothing in CheckRun. Binary mode keeps the "\r\n" pairs that are searched for there.
std::string FileBytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes unchanged, replacing an older file. The stream closes on return, so the content
// is complete before a reader opens the file.
void PutFile(const char* name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int Count(std::string_view text, std::string_view what) {
  int n = 0;
  // The search goes on one character after each match, so overlapping matches count too: "aa"
  // occurs twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// A run ends normally after its 19 sweep lines (a label may show more), or
// with exit status 1 after an error report of four lines, the last thing on
// the screen, or after the refusal of its design.
std::string CheckRun(const RunOutcome& run) {
  if (run.exit_status == kExitOk) {
    // Sweep lines count wherever they appear, on the screen or in the printer file, so the two are
    // joined before counting.
    const std::string output = run.screen + FileBytes(kPrinterFile);
    if (Count(output, "\r\n    Freq.= ") < kSweepPoints) {
      return "a run that ends normally shows fewer than 19 sweep lines";
    }
    return {};
  }
  if (run.exit_status != kExitFailure) {
    return "exit status " + std::to_string(run.exit_status);
  }
  // The last report is the one that matters, because it has to reach to the end of the screen.
  const std::size_t report = run.screen.rfind("\r\n? Error: ");
  if (report == std::string::npos) {
    // A refused design also ends with exit status 1 but prints no error report, so its own wording
    // is accepted instead.
    if (run.screen.find(" refused: line ") != std::string::npos) return {};
    return "exit status 1 without an error report or a refusal";
  }
  // Skipping two characters drops the line end in front of "? Error: ". Three line ends must
  // remain, those of the error, "Error Code" and "In:" lines. A further line printed afterwards
  // would make it four, and an unfinished one would fail the ends_with test.
  const std::string_view tail = std::string_view(run.screen).substr(report + 2);
  if (Count(tail, "\r\n") != 3 || !tail.ends_with("\r\n") ||
      tail.find("\r\n  Error Code") == std::string_view::npos ||
      tail.find("\r\n  In: ") == std::string_view::npos) {
    return "the error report is not the last four lines of the screen";
  }
  return {};
}

}  // namespace

std::string ConvertOneField(std::string_view input) {
  // Without a first byte there is no format to choose.
  if (input.empty()) return {};
  // The cast keeps the index from going negative for bytes above 127. With the 16 rows of the
  // table, the byte 'A' (65) gives 65 % 16 = 1, the format "(A25)".
  const ReadFormat& rf = kReadFormats[static_cast<unsigned char>(input[0]) % std::size(kReadFormats)];
  const std::string typed(input.substr(1));

  // The first line, as the console unit hands it over: without its line end.
  std::string first = typed.substr(0, typed.find('\n'));
  // A line typed as "12\r\n" is compared as "12"; only one carriage return is dropped.
  if (first.ends_with('\r')) first.pop_back();

  std::istringstream keyboard(typed);
  std::ostringstream screen;
  Environment env;
  env.keyboard = &keyboard;
  env.screen = &screen;
  // One Units object serves all console reads below, so each read continues in the typed text
  // where the previous one stopped.
  Units units(env);
  auto console = [&](const ReadItem& item) {
    return units.Read(kConsoleUnit, *FormatText::Checked(rf.format), {item});
  };

  const Field at_console = ReadField(rf, console);
  if (first.size() <= static_cast<std::size_t>(kInputLineLength)) {
    const Field direct = ConvertLine(rf, first);
    // When nothing was typed the console has no line to read, while ConvertLine converts an empty
    // one, so the two results are not comparable.
    if (!typed.empty() && !direct.SameAs(at_console)) {
      return std::string(rf.format) + ": the console reads the line otherwise than its fields";
    }
    if (std::string problem = CheckConversionFailure(rf, direct); !problem.empty()) return problem;
    if (direct.code == 0) {
      if (rf.kind == ReadItem::Kind::kReal && !std::isfinite(direct.f)) {
        return std::string(rf.format) + ": a real field reads a value that is not finite";
      }
      if (std::string problem = CheckShownNumberReadsBack(rf, direct); !problem.empty()) {
        return problem;
      }
    }
  } else if (at_console.code != kCodeLineTooLong) {
    return "a line over 132 characters is not refused";
  }

  // Line after line until a field fails or the input ends; every line is
  // read at most once, so the reading ends.
  Field read = at_console;
  // The last line may lack its line end, hence the one added: "1\n2" has one line end and two
  // lines. The loop bound leaves some margin, since for this input it reports only at n = 3, after
  // four successful reads.
  const int lines = Count(typed, "\n") + 1;
  for (int n = 0; read.code == 0; ++n) {
    if (n > lines) return "the console reads more lines than were typed";
    read = ReadField(rf, console);
  }
  // The loop has ended with a code other than 0, so one of three endings must hold: the input ran
  // out, a line was too long, or the field failed with the code of its kind.
  const bool known = (read.status == kStatusOperation && read.code == kCodeEndOfInput) ||
                     (read.status == kStatusDataFormat && read.code == kCodeLineTooLong) ||
                     CheckConversionFailure(rf, read).empty();
  if (!known) {
    return std::string(rf.format) + ": reading ends with status " + std::to_string(read.status) +
           ", code " + std::to_string(read.code);
  }
  return {};
}

std::string ReadOneDesign(std::string_view input) {
  PutFile(kDesignFile, input);
  std::istringstream keyboard;
  std::ostringstream screen;
  Environment env;
  env.keyboard = &keyboard;
  env.screen = &screen;
  Units units(env);
  auto read = [&](const char* name, YagiDesign& design, DesignRefusal& refusal) {
    const IoStatus opened = units.Open(kDesignUnit, name, OpenStatus::kOpenExisting);
    if (!opened.ok()) return opened;
    const IoStatus s = ReadDesign(units, design, refusal);
    // Closed after a failed reading as well, because the later reads and saves open the same unit
    // under other names.
    units.Close(kDesignUnit);
    return s;
  };
  auto save = [&](const char* name, const YagiDesign& design) {
    units.Open(kDesignUnit, name, OpenStatus::kOpenWrite);
    const IoStatus s = WriteDesign(units, design);
    // The unit is closed before FileBytes opens the file by name, so that the whole of the written
    // text is there to be compared.
    units.Close(kDesignUnit);
    return s.ok() ? FileBytes(name) : "<not written>";
  };

  YagiDesign design{};
  DesignRefusal refusal;
  const IoStatus s = read(kDesignFile, design, refusal);
  // A failed reading must name the design file and carry one of the listed codes. A refusal is
  // something else: there the status is ok and the reason lies in `refusal`.
  if (!s.ok()) {
    const bool known = s.file == kDesignFile &&
                       ((s.status == kStatusDataFormat &&
                         (s.code == kCodeIntegerField || s.code == kCodeRealField ||
                          s.code == kCodeLineTooLong)) ||
                        (s.status == kStatusOperation && s.code == kCodeEndOfInput));
    return known ? "" : "the reader fails with code " + std::to_string(s.code);
  }
  if (refusal.refused()) {
    // The smallest line a refusal may name is 2. The largest is one more than the number of line
    // ends, as the last line may have none.
    if (refusal.line < 2 || refusal.line > Count(input, "\n") + 1 || refusal.field.empty() ||
        refusal.allowed.empty()) {
      return "a refusal names line " + std::to_string(refusal.line) + ", field \"" +
             refusal.field + "\"";
    }
    return {};
  }
  if (!CheckDesignLimits(design).ok()) return "the reader accepts a design outside the limits";

  // Saved again, the design reads back to the same file: the reader takes
  // no value that its field cannot show (asterisks) or shows as zero.
  const std::string saved = save("saved.yag", design);
  // The label at the head of the file may hold asterisks of its own, so it is left out together
  // with the two characters after it. The min keeps substr from throwing when the saved text is
  // shorter than that.
  const std::string values = saved.substr(std::min(saved.size(), std::size_t{kLabelWidth + 2}));
  if (HasAsterisk(values)) return "an accepted design is saved with asterisks";
  YagiDesign again{};
  DesignRefusal again_refusal;
  const IoStatus reread = read("saved.yag", again, again_refusal);
  if (!reread.ok()) return "a saved design does not read back: code " + std::to_string(reread.code);
  if (again_refusal.refused()) return "a saved design is refused when it is read back";
  // Comparing the bytes of two saves shows any difference that the file can express, without
  // comparing the designs member by member.
  if (save("again.yag", again) != saved) return "a saved design reads back otherwise";
  return {};
}

std::string ReadOneTomlDesign(std::string_view input) {
  const TomlRead read = ReadTomlDesign(input, "fuzz.toml");
  if (!read.ok()) {
    if (read.fault->message.empty()) return "a refusal without a message";
    // Lines count from 1 here, and a fault may lie on a last line that has no line end.
    if (read.fault->line < 1 || read.fault->line > Count(input, "\n") + 1) {
      return "a refusal names line " + std::to_string(read.fault->line);
    }
    if (read.fault->column < 1) {
      return "a refusal names column " + std::to_string(read.fault->column);
    }
    return {};
  }
  if (!CheckDesignLimits(read.design).ok()) return "the reader accepts a design outside the limits";
  std::string why;
  // Only a phased feed ties a TOML design to what the fixed-column file can hold; other designs go
  // straight on to the round trip.
  if (read.design.Feed.kind == FeedKind::kPhased && !FixedColumnCanHold(read.design, why)) {
    return "a phased design the fixed-column file cannot hold: " + why;
  }
  const std::string text = TomlDesignText(read.design, why);
  // An empty text is how the writer reports failure, with the reason left in `why`.
  if (text.empty()) return "an accepted design cannot be written: " + why;
  const TomlRead again = ReadTomlDesign(text, "again.toml");
  if (!again.ok()) return "a written design does not read back: " + again.fault->message;
  // Equal text stands for an equal design, so a value that changes on the way is noticed only if
  // it changes the text.
  if (TomlDesignText(again.design, why) != text) return "a written design reads back otherwise";
  return {};
}

namespace {

// What every reading of another modeller's file keeps to.
std::string CheckFormatRead(const FormatRead& read, std::string_view input) {
  // Lines as the readers take them: CR alone ends one in a file without LF,
  // and UTF-16 is read as UTF-8.
  const int lines = Count(ReaderText(input), "\n") + 1;
  auto line_of = [](const std::string& text) {
    return text.starts_with("line ") ? std::atoi(text.c_str() + 5) : 0;
  };
  for (const std::string& w : read.warnings) {
    // Each warning must name a line, whereas a refusal below may do without one and is checked
    // only when it starts with "line ".
    if (line_of(w) < 1 || line_of(w) > lines) return "a warning names no line of the input: " + w;
  }
  if (!read.ok()) {
    if (read.error.starts_with("line ") && (line_of(read.error) < 1 || line_of(read.error) > lines)) {
      return "a refusal names line " + std::to_string(line_of(read.error));
    }
    return {};
  }
  if (!CheckDesignLimits(read.design).ok()) return "the reader accepts a design outside the limits";
  std::string why;
  const std::string text = TomlDesignText(read.design, why);
  if (text.empty()) return "an accepted design cannot be written as TOML: " + why;
  const TomlRead again = ReadTomlDesign(text, "again.toml");
  if (!again.ok()) return "its TOML does not read back: " + again.fault->message;
  if (TomlDesignText(again.design, why) != text) return "its TOML reads back otherwise";
  return {};
}

}  // namespace

std::string ReadOneNecDeck(std::string_view input) {
  for (bool ignore : {false, true}) {
    FormatOptions options;
    options.ignore_ground = ignore;
    FormatRead read = ReadNecDeck(input, options);
    // ReadAnyDesign refuses a phased design the fixed-column file cannot
    // hold, as the TOML reader does.
    std::string why;
    if (read.ok() && read.design.Feed.kind == FeedKind::kPhased &&
        !FixedColumnCanHold(read.design, why)) {
      // Leaves out this ground setting only; the loop still tries the other one.
      continue;
    }
    const std::string fault = CheckFormatRead(read, input);
    if (!fault.empty()) return fault;
  }
  return {};
}

std::string ReadOneNecOutput(std::string_view input) {
  const NecRun whole = ParseNecOutput(input);
  // The braces matter: with parentheses this would declare a function named `in` that takes a
  // string, not a stream.
  std::istringstream in{std::string(input)};
  const NecRun streamed = ParseNecOutput(in);
  // The numbers of points are compared first, so the index into b.points stays in range. The
  // figures are compared by bits because the check for finite values comes later, and a NaN found
  // by both readings must not look like a disagreement. FbDb is not compared here but checked
  // against the two gains further down.
  auto same = [](const NecRun& a, const NecRun& b) {
    if (a.fault != b.fault || a.message != b.message || a.points.size() != b.points.size()) {
      return false;
    }
    for (std::size_t n = 0; n < a.points.size(); ++n) {
      const NecPoint& p = a.points[n];
      const NecPoint& q = b.points[n];
      if (!SameBits(p.Freq, q.Freq) || !SameBits(p.GainDb, q.GainDb) ||
          !SameBits(p.RearDb, q.RearDb) || !SameBits(p.RearMaxDb, q.RearMaxDb) ||
          !SameBits(p.Zin.re, q.Zin.re) || !SameBits(p.Zin.im, q.Zin.im)) {
        return false;
      }
    }
    return true;
  };
  if (!same(whole, streamed)) return "the text and the stream of it read otherwise";
  if (!whole.ok()) {
    // No other kind of fault is accepted from parsing text, whatever the input.
    if (whole.fault != NecFault::kBadOutput) return "a reading fault other than bad output";
    if (whole.message.empty() || whole.message.find('\n') != std::string::npos) {
      return "a bad-output message that is not one line";
    }
    if (!whole.points.empty()) return "a failed reading with points";
    return {};
  }
  if (whole.points.empty()) return "a reading without points that is not a fault";
  for (const NecPoint& p : whole.points) {
    for (const float v : {p.Freq, p.GainDb, p.RearDb, p.FbDb, p.RearMaxDb, p.Zin.re, p.Zin.im}) {
      if (!std::isfinite(v)) return "a point with a figure that is not finite";
    }
    // The subtraction is done in double, so that it adds no float rounding of its own to the
    // comparison.
    const double fb = double{p.GainDb} - p.RearDb;
    // The tolerance grows with the ratio but never falls below 1e-6. At 20 dB it is 2e-5, about
    // ten times the step between neighbouring floats there; at 0.5 dB it is 1e-6.
    if (std::fabs(p.FbDb - fb) > 1e-6 * std::max(1.0, std::fabs(fb))) {
      return "F/B is not the forward over the rear gain";
    }
  }
  return {};
}

std::string ReadOneMaaFile(std::string_view input) {
  FormatOptions options;
  options.ignore_ground = true;
  const FormatRead read = ReadMaaFile(input, options);
  std::string fault = CheckFormatRead(read, input);
  // A file refused in the proper way ends here too, with an empty text, since it has no design to
  // write.
  if (!fault.empty() || !read.ok()) return fault;
  std::string why;
  const std::string text = MaaText(read.design, why);
  if (text.empty()) return "an accepted .maa design cannot be written: " + why;
  // The written text is read with default options, not with the ones set above for the input.
  const FormatRead again = ReadMaaFile(text, {});
  if (!again.ok()) return "a written .maa file does not read back: " + again.error;
  // The two designs are compared through their TOML text, so the .maa text itself need not
  // resemble the input.
  std::string a = TomlDesignText(read.design, why), b = TomlDesignText(again.design, why);
  if (a != b) return "a written .maa file reads back as another design";
  return {};
}

std::string RunWithDesignFile(std::string_view input) {
  // The separator includes the line end before it, which therefore does not reach the design file.
  // The input "X\n==keyboard==\nN\n" stores "X" and types "N\n" after the file name. Without a
  // separator, substr takes the whole input as the design.
  const std::size_t cut = input.find(kKeyboardSeparator);
  PutFile(kDesignFile, input.substr(0, cut));
  std::string keyboard = std::string("D\n") + kDesignFile + "\n";
  keyboard += cut == std::string_view::npos
                  ? std::string("N\nS\n")
                  : std::string(input.substr(cut + kKeyboardSeparator.size()));
  return CheckRun(RunOnce(keyboard, ""));
}

std::string RunFromKeyboard(std::string_view input) {
  // The line end belongs to neither part, but a carriage return before it stays in the command
  // line. An input without a line end is all command line, and the keyboard is then empty.
  const std::size_t end = input.find('\n');
  const std::string command_line(input.substr(0, end));
  const std::string keyboard(end == std::string_view::npos ? std::string_view()
                                                            : input.substr(end + 1));
  return CheckRun(RunOnce(keyboard, command_line));
}

void ClearDirectory(const std::filesystem::path& dir) {
  // Errors are dropped: a directory that cannot be opened gives an empty iteration, and an entry
  // that cannot be removed stays behind. For a symbolic link, remove_all deletes the link and not
  // its target.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace qyx::fuzz
