// The TOML design: what it reads in each unit and feed, the faults it
// refuses with their line, column and text, numbers that come back as the
// same floats, and the twins of the examples against qyx's own files.
#include "design/toml_design.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string>

#include "../support/millimetre_beam.h"
#include "../support/program_run.h"
#include "design/design_reader.h"

namespace qyx::testing {
namespace {

// Three elements, one tube each, in inches, with spacings.
constexpr const char* kPhasedHead = R"(label = "test"
[band]
low = 14.0
high = 14.35
[feed]
kind = "phased"
zo = 50
)";

// The same band, single-fed on element 1, without a label: six lines.
constexpr const char* kSingleHead = R"([band]
low = 14.0
high = 14.35
[feed]
kind = "single"
element = 1
)";

// Takes the whole array, padding included, and looks for no terminator, so an expected label has
// to be written out with its trailing blanks.
std::string Label(const YagiDesign& d) { return std::string(d.Label.begin(), d.Label.end()); }

// Gives each text the same file name; tests that need another name call ReadTomlDesign themselves.
// The line and column in a fault count from the start of this text, so whatever is put in front of
// a faulty line moves the expected place.
TomlRead Read(const std::string& text) { return ReadTomlDesign(text, "test.toml"); }

TEST(TomlDesign, ReadsAPhasedDesignInInches) {
  const TomlRead r = Read(std::string(kPhasedHead) + R"(
[[element]]
spacing = 120
tubes = [ { diameter = 1.25, length = 48 }, { diameter = 0.875, length = 84.5 } ]
[[element]]
spacing = 80
tubes = [ { diameter = 1, length = 200 } ]
[[element]]
tubes = [ { diameter = 1, length = 190 } ]
)");
  ASSERT_TRUE(r.ok()) << r.fault->message;
  const YagiDesign& d = r.design;
  // The label has four characters, so kLabelWidth - 4 blanks must follow it.
  EXPECT_EQ(Label(d), "test" + std::string(kLabelWidth - 4, ' '));
  EXPECT_EQ(d.Numel, 3);
  EXPECT_EQ(d.FreqLow, 14.0f);
  EXPECT_EQ(d.FreqHigh, 14.35f);
  EXPECT_EQ(d.TransZo, 50.0f);
  EXPECT_EQ(d.Feed.kind, FeedKind::kPhased);
  EXPECT_EQ(d.MaxSeg(1), 2);
  EXPECT_EQ(d.SegDia(1, 2), 0.875f);
  EXPECT_EQ(d.SegLen(1, 2), 84.5f);
  EXPECT_EQ(d.ElSpace(1), 120.0f);
  EXPECT_EQ(d.ElSpace(2), 80.0f);
  EXPECT_EQ(d.ElSpace(3), 0.0f);  // the last element has no spacing
  EXPECT_EQ(d.SegLen(3, 1), 190.0f);
}

// One foot in every unit the file takes, as tube length and as the step
// between two positions: 12 inches each time.
TEST(TomlDesign, ConvertsEveryUnitToInches) {
  // The foot is kept as text and spliced into the design as it stands, so the reader meets the
  // digits a person would type, once as the integer 1 and once as 0.3048.
  struct Case {
    const char* units;
    const char* foot;
  };
  for (const Case c : {Case{"in", "12"}, Case{"mm", "304.8"}, Case{"cm", "30.48"},
                       Case{"m", "0.3048"}, Case{"ft", "1"}}) {
    SCOPED_TRACE(c.units);
    // One text serves as diameter and as length, so every case should store 12 inches for both,
    // whatever the unit.
    const std::string tube =
        std::string("tubes = [ { diameter = ") + c.foot + ", length = " + c.foot + " } ]\n";
    const TomlRead r = Read(std::string("units = \"") + c.units + "\"\n" +
                            R"([band]
low = 144
high = 146
[feed]
kind = "single"
element = 1
[[element]]
position = 0
)" + tube +
                            "[[element]]\nposition = " + c.foot + "\n" + tube);
    // The checks below allow the few last-place steps of EXPECT_FLOAT_EQ, since 304.8 / 25.4 need
    // not come out as exactly 12. Between them they cover a length, a diameter and a position
    // step: positions 0 and 304.8 mm must become ElSpace(1) = 12 inches.
    ASSERT_TRUE(r.ok()) << r.fault->message;
    EXPECT_FLOAT_EQ(r.design.SegLen(1, 1), 12.0f);
    EXPECT_FLOAT_EQ(r.design.SegDia(2, 1), 12.0f);
    EXPECT_FLOAT_EQ(r.design.ElSpace(1), 12.0f);
  }
}

// One element needs neither position nor spacing, since there is no next element to measure to.
// What the text leaves out has a fixed result: a missing label is read as all blanks, and a single
// feed, which has no phasing line, leaves TransZo at 0.
TEST(TomlDesign, ReadsASingleFedDipoleWithoutLabelOrPlace) {
  const TomlRead r = Read(R"(# a lone half-wave element
[band]
low = 14
high = 14.35
[feed]
kind = "single"
element = 1
[[element]]
tubes = [ { diameter = 1, length = 198 } ]
)");
  ASSERT_TRUE(r.ok()) << r.fault->message;
  EXPECT_EQ(r.design.Numel, 1);
  EXPECT_EQ(r.design.Feed.kind, FeedKind::kSingle);
  EXPECT_EQ(r.design.Feed.DrivenEl, 1);
  EXPECT_EQ(r.design.TransZo, 0.0f);
  EXPECT_EQ(Label(r.design), std::string(kLabelWidth, ' '));
}

// Each fault with the place it names and the whole message.
TEST(TomlDesign, RefusesFaultsNamingLineAndColumn) {
  // In this line the diameter's value starts in column 24 and, after a value of one digit, the
  // next key in column 27. The expected columns below are counted from that layout, so respacing
  // the text changes them.
  const std::string one_tube = "tubes = [ { diameter = 1, length = 100 } ]\n";
  // For designs in metres: 0.025 m is about 0.98 inches and 2.5 m about 98.4 inches, which a
  // phased design can hold. The 100 of one_tube would be about 3937 inches if read as metres, and
  // the fault under test would no longer be the only one.
  const std::string metre_tube = "tubes = [ { diameter = 0.025, length = 2.5 } ]\n";
  // Builds a key of the given number of parts, so that dotted(3) is a.a.a. The tests use it on
  // both sides of the limit: 65 parts are refused by the count itself, 64 are passed on.
  auto dotted = [](int parts) {
    std::string key = "a";
    for (int n = 1; n < parts; ++n) key += ".a";
    return key;
  };
  // Three sound elements, spaced as the format asks: the first two give a spacing and the last
  // gives none. It completes the cases whose fault lies elsewhere, so that nothing in the elements
  // can be refused first.
  const std::string three = "[[element]]\nspacing = 100\n" + one_tube +
                            "[[element]]\nspacing = 100\n" + one_tube + "[[element]]\n" + one_tube;
  struct Case {
    std::string text;
    int line;
    int column;
    std::string message;
  };
  const Case cases[] = {
      // Line 10 of the design, the diameter's value in column 24.
      {std::string(kPhasedHead) +
           "[[element]]\nspacing = 100\n"
           "tubes = [ { diameter = 0, length = 100 } ]\n" +
           "[[element]]\nspacing = 100\n" + one_tube + "[[element]]\n" + one_tube,
       10, 24, "diameter must be a number of inches above 0"},
      {std::string(kPhasedHead) +
           "[[element]]\nspacing = 100\n"
           "tubes = [ { diameter = \"1\", length = 100 } ]\n" +
           "[[element]]\nspacing = 100\n" + one_tube + "[[element]]\n" + one_tube,
       10, 24, "diameter must be a number of inches above 0"},
      {std::string(kPhasedHead) +
           "[[element]]\nspacing = 100\n"
           "tubes = [ { diameter = inf, length = 100 } ]\n" +
           "[[element]]\nspacing = 100\n" + one_tube + "[[element]]\n" + one_tube,
       10, 24, "diameter must be a number of inches above 0"},
      {"units = \"mm\"\n" + std::string(kPhasedHead) + "[[element]]\nspacing = 100\n" +
           "tubes = [ { diameter = 10, length = -5 } ]\n" + "[[element]]\nspacing = 100\n" +
           one_tube + "[[element]]\n" + one_tube,
       11, 37, "length must be a number of millimetres above 0"},
      {std::string(kPhasedHead) +
           "[[element]]\nspacing = 100\n"
           "tubes = [ { diameter = 1, lenght = 100 } ]\n" +
           "[[element]]\nspacing = 100\n" + one_tube + "[[element]]\n" + one_tube,
       10, 27, "unknown key 'lenght' in tube 1 of element 1 (expected diameter or length)"},
      // A tube's key written in the element itself, beside its tubes.
      {std::string(kPhasedHead) + "[[element]]\nspacing = 100\n" + one_tube +
           "[[element]]\nspacing = 100\ndiameter = 1.25\n" + one_tube + "[[element]]\n" +
           one_tube,
       13, 1, "unknown key 'diameter' in element 2 (expected position, spacing or tubes)"},
      {std::string(kPhasedHead) + "colour = \"red\"\n" + three, 8, 1,
       "unknown key 'colour' in a phased feed (expected kind, zo or gap)"},
      {"units = \"yd\"\n" + std::string(kPhasedHead) + three, 1, 9,
       "units must be one of \"in\", \"mm\", \"cm\", \"m\" or \"ft\""},
      {std::string(kPhasedHead) + "[[element]]\nspacing = 100\n" + one_tube + "[[element]]\n" +
           one_tube,
       8, 1, "a phased design has 3 to 35 elements, this one has 2"},
      {R"([band]
low = 14
high = 14.35
[feed]
kind = "single"
element = 4
)" + three,
       6, 11, "element must be the number of the driven element, 1 to 3"},
      {R"([band]
low = 14
high = 14.35
[feed]
kind = "single"
element = 2
zo = 50
)" + three,
       7, 1,
       "unknown key 'zo' in a single feed (it has no phasing line) (expected kind, element or gap)"},
      {std::string(kPhasedHead) + "[[element]]\nspacing = 100\n" + one_tube +
           "[[element]]\nspacing = 100\n" + one_tube + "[[element]]\nspacing = 100\n" + one_tube,
       15, 11, "the last element has no spacing: it has no next element"},
      {std::string(kPhasedHead) + "[[element]]\nspacing = 100\n" + one_tube +
           "[[element]]\nposition = 100\n" + one_tube + "[[element]]\n" + one_tube,
       12, 12,
       "one design gives either the position of every element or the spacing of every element "
       "but the last, not both"},
      {std::string(kPhasedHead) + "[[element]]\nposition = 0\n" + one_tube +
           "[[element]]\nposition = 50\n" + one_tube + "[[element]]\nposition = 0\n" + one_tube,
       15, 12, "element 3 stands at the same place on the boom as element 1"},
      {std::string(kPhasedHead) + "[[element]]\nspacing = 100\n" +
           "tubes = [ { diameter = 100, length = 100 } ]\n" + "[[element]]\nspacing = 100\n" +
           one_tube + "[[element]]\n" + one_tube,
       10, 24,
       "diameter must be at most 99.999 inches in a phased design, so that the fixed-column "
       "design file can hold it"},
      // 0.0004 inches prints as .000 in F6.3, which the fixed-column reader
      // refuses as not above 0.
      {std::string(kPhasedHead) + "[[element]]\nspacing = 100\n" +
           "tubes = [ { diameter = 0.0004, length = 100 } ]\n" + "[[element]]\nspacing = 100\n" +
           one_tube + "[[element]]\n" + one_tube,
       10, 24,
       "diameter must be at least 0.0005 inches in a phased design, so that the fixed-column "
       "design file does not show it as 0"},
      // 25.4 m is 1000 inches, one more column than the file has.
      {"units = \"m\"\n" + std::string(kPhasedHead) + "[[element]]\nspacing = 25.4\n" + metre_tube +
           "[[element]]\nspacing = 1\n" + metre_tube + "[[element]]\n" + metre_tube,
       10, 11,
       "spacing must be at most 999.999 inches (25.4 metres) in a phased design, so that the "
       "fixed-column design file can hold it"},
      {std::string(kPhasedHead)
               .replace(std::string(kPhasedHead).find("high = 14.35"), 12, "high = 1296") +
           three,
       4, 8,
       "high must be at most 999.999 MHz in a phased design, so that the fixed-column design "
       "file can hold it"},
      // A spacing or a line impedance above 0 that its column shows as 0:
      // the file would put two elements at one place, or have no line.
      {std::string(kPhasedHead) + "[[element]]\nspacing = 100\n" + one_tube +
           "[[element]]\nspacing = 0.0004\n" + one_tube + "[[element]]\n" + one_tube,
       12, 11,
       "spacing must be at least 0.0005 inches in a phased design, so that the fixed-column "
       "design file does not show it as 0"},
      {std::string(kPhasedHead) + "[[element]]\nspacing = 100\n" + one_tube +
           "[[element]]\nspacing = -0.0004\n" + one_tube + "[[element]]\n" + one_tube,
       12, 11,
       "spacing must be at most -0.0005 inches in a phased design, so that the fixed-column "
       "design file does not show it as 0"},
      {std::string(kPhasedHead).replace(std::string(kPhasedHead).find("zo = 50"), 7,
                                        "zo = 0.04") +
           three,
       7, 6,
       "zo must be 0 or at least 0.05 ohms in a phased design, so that the fixed-column design "
       "file does not show it as 0"},
      // 1e8 inches is 118,600 wavelengths, where a float steps by 1/128 of
      // one: the model puts 0.001 inches further at the same place.
      {std::string(kSingleHead) + "[[element]]\nposition = 0\n" + one_tube +
           "[[element]]\nposition = 100000000\n" + one_tube +
           "[[element]]\nposition = 100000000.001\n" + one_tube,
       14, 12, "element 3 stands at the same place on the boom as element 2"},
      // Keys and nesting deeper than any design, measured before the parser
      // (whose recursion a key of 40,000 parts overflowed).
      {dotted(65) + " = 1\n", 1, 1,
       "a key or table name of more than 64 dotted parts: no design needs that"},
      {"[" + dotted(65) + "]\n", 1, 1,
       "a key or table name of more than 64 dotted parts: no design needs that"},
      {"x = " + std::string(65, '[') + std::string(65, ']') + "\n", 1, 69,
       "arrays and inline tables nested more than 64 deep: no design needs that"},
      {std::string("label = \"") + std::string(51, 'x') + "\"\n" + kSingleHead + three, 1, 9,
       "label must be at most 50 characters (bytes), this one has 51"},
  };
  // The trace prints the whole design text with a failure, since the cases have no names.
  // ASSERT_FALSE comes before the fault is used: a design that was wrongly accepted has no fault
  // to look into, and the test stops there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TomlRead r = Read(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.fault->message, c.message);
    EXPECT_EQ(r.fault->line, c.line);
    EXPECT_EQ(r.fault->column, c.column);
  }
  // A key of 64 parts is left to the parser (and then refused as a key no
  // design has).
  const TomlRead at_limit = Read(dotted(64) + " = 1\n");
  // The limit itself is allowed: 64 parts must not bring up the message about dotted parts. The
  // design is still refused, but for its first part, the unknown key a, which shows that the text
  // got past the count and was parsed.
  ASSERT_FALSE(at_limit.ok());
  EXPECT_EQ(at_limit.fault->message.find("dotted parts"), std::string::npos);
  EXPECT_NE(at_limit.fault->message.find("unknown key 'a'"), std::string::npos);
}

// A refusal the reader must give: the place it names and the whole message.
struct Refusal {
  // The complete design text, not just the faulty line, because line and column are counted from
  // its start.
  std::string text;
  int line;
  int column;
  std::string message;
  // Comes last and has a default so that most cases can leave it out. ExpectRefused compares it
  // every time, so a case without it also states that the text was valid TOML and was refused as a
  // design.
  bool not_toml = false;  // refused as no TOML at all
};

// The array is taken by reference so that its size N is deduced and a table of any length can be
// passed. A case that is wrongly accepted ends this function, because ASSERT_FALSE returns from
// it, and the remaining cases of that table are not run; the calling test goes on after the call.
// A wrong message or place is only recorded, and the loop continues.
template <std::size_t N>
void ExpectRefused(const Refusal (&cases)[N]) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.text);
    const TomlRead r = Read(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.not_toml, c.not_toml);
    EXPECT_EQ(r.fault->message, c.message);
    EXPECT_EQ(r.fault->line, c.line);
    EXPECT_EQ(r.fault->column, c.column);
  }
}

// A key that is missing is named at the table that lacks it (its header,
// or the opening brace of an inline table), and a table that has no place
// in the text, the design itself, at line 1, column 1.
TEST(TomlDesign, RefusesAMissingKeyAtTheTableThatLacksIt) {
  const std::string band = "[band]\nlow = 14\nhigh = 14.35\n";
  const std::string single = "[feed]\nkind = \"single\"\nelement = 1\n";
  const std::string dipole = "[[element]]\ntubes = [ { diameter = 1, length = 198 } ]\n";
  // A dipole with a spacing, for every place but the last. Two of these and a plain dipole make
  // the three elements a phased design needs, so that the missing zo is all that is wrong with it.
  const std::string spaced = "[[element]]\nspacing = 100\ntubes = [ { diameter = 1, length = 198 } ]\n";
  const Refusal cases[] = {
      {"# no band\n" + single + dipole, 1, 1,
       "the design has no band: give [band] with low and high, in MHz"},
      {band + dipole, 1, 1,
       "the design has no feed: give [feed] with kind = \"phased\" and zo, or kind = \"single\" "
       "and element"},
      {band + single, 1, 1,
       "the design has no element: give each element as [[element]] with its tubes"},
      {band + "[feed]\nelement = 1\n" + dipole, 4, 1,
       "the feed has no kind: give kind = \"phased\" or \"single\""},
      {band + "[feed]\nkind = \"single\"\n" + dipole, 4, 1,
       "the single feed has no element: give element, the number of the driven element"},
      {band + "[feed]\nkind = \"phased\"\n" + spaced + spaced + dipole, 4, 1,
       "the phased feed has no zo: give zo, the phasing line's impedance in ohms"},
      {single + "[band]\nhigh = 14.35\n" + dipole, 4, 1,
       "the band has no low: give low, the lower edge in MHz"},
      {single + "[band]\nlow = 14\n" + dipole, 4, 1,
       "the band has no high: give high, the upper edge in MHz"},
      {band + single + "[[element]]\nspacing = 10\n" + dipole, 7, 1,
       "element 1 has no tubes: give tubes = [ { diameter = ..., length = ... }, ... ]"},
      {band + single + "[[element]]\ntubes = [ { length = 198 } ]\n", 8, 11,
       "tube 1 of element 1 has no diameter: give its diameter"},
      {band + single + "[[element]]\ntubes = [ { diameter = 1 } ]\n", 8, 11,
       "tube 1 of element 1 has no length: give its length (one side of the boom)"},
  };
  ExpectRefused(cases);
}

// The refusals of values that are there but cannot be taken.
TEST(TomlDesign, RefusesValuesThatCannotBeTaken) {
  const std::string tube = "tubes = [ { diameter = 1, length = 100 } ]\n";
  // A single-fed design holds any measure above 0: only the float's own
  // range limits it (3.4e38 inches).
  const std::string single = std::string(kSingleHead);
  const Refusal cases[] = {
      {"label = \"two\\nlines\"\n" + single + "[[element]]\n" + tube, 1, 9,
       "label must be one line"},
      {"label = \"\"\"first line\nsecond line\"\"\"\n" + single + "[[element]]\n" + tube, 1, 9,
       "label must be one line"},
      {std::string(kSingleHead).replace(std::string(kSingleHead).find("\"single\""), 8,
                                        "\"dual\"") +
           "[[element]]\n" + tube,
       5, 8,
       "kind must be \"phased\" (elements 2 and 3 joined by the phasing line) or \"single\" (one "
       "element driven)"},
      {std::string(kPhasedHead).replace(std::string(kPhasedHead).find("zo = 50"), 7, "zo = -1") +
           "[[element]]\nspacing = 100\n" + tube + "[[element]]\nspacing = 100\n" + tube +
           "[[element]]\n" + tube,
       7, 6, "zo must be a number of ohms, 0 or above"},
      {"element = 3\n" + single, 1, 11,
       "element must be a list of tables, one [[element]] per element"},
      {"element = [ 1, 2 ]\n" + single, 1, 11,
       "element must be a list of tables, one [[element]] per element"},
      {single + "[[element]]\nposition = 0\nspacing = 100\n" + tube + "[[element]]\n" + tube, 9,
       11, "element 1 has both position and spacing: give one"},
      {single + "[[element]]\nspacing = 100\n" + tube + "[[element]]\n" + tube + "[[element]]\n" +
           tube,
       10, 1,
       "element 2 has no spacing: give every element a position, or every element but the last "
       "its spacing to the next"},
      {single + "[[element]]\nposition = 0\n" + tube + "[[element]]\n" + tube, 10, 1,
       "element 2 has no position: give every element a position, or every element but the last "
       "its spacing to the next"},
      {single + "[[element]]\nspacing = 1e39\n" + tube + "[[element]]\n" + tube, 8, 11,
       "spacing is too large"},
      {single + "[match]\nkind = \"omega\"\nz0 = 50\n[[element]]\n" + tube, 8, 8,
       "kind must be \"hairpin\", \"balun\", \"gamma\", \"t-match\" or \"quarter-wave\""},
      {single + "[[element]]\nposition = -1e39\n" + tube + "[[element]]\nposition = 1e39\n" +
           tube,
       11, 12, "position is too large"},
  };
  ExpectRefused(cases);
}

// A match no network can be: each value at its place, with the words the
// same check gives a match however it was made.
TEST(TomlDesign, RefusesAMatchNoNetworkCanBe) {
  // Placed after the match, so its length does not affect the expected lines.
  const std::string element = "[[element]]\ntubes = [ { diameter = 1, length = 100 } ]\n";
  auto hairpin = [&](const std::string& z0, const std::string& wire, const std::string& spacing,
                     const std::string& length) {
    return std::string(kSingleHead) + "[match]\nkind = \"hairpin\"\nz0 = " + z0 + "\nwire = " +
           wire + "\nspacing = " + spacing + "\nlength = " + length + "\n" + element;
  };
  auto balun = [&](const std::string& ratio) {
    return std::string(kSingleHead) + "[match]\nkind = \"balun\"\nz0 = 50\nratio = " + ratio +
           "\n" + element;
  };
  const std::string ohms = "z0 must be a number of ohms above 0";
  // Each inch case changes one value of the sound hairpin 50, 0.1, 1, 10, which is read at the end
  // of this test and must be accepted. So a refusal here comes from the changed value alone. A
  // spacing equal to the wire's diameter is refused too: the two wires would touch.
  const Refusal cases[] = {
      {hairpin("nan", "0.1", "1", "10"), 9, 6, ohms},
      {hairpin("1e-50", "0.1", "1", "10"), 9, 6, ohms},  // 0 as a float
      {hairpin("\"50\"", "0.1", "1", "10"), 9, 6, ohms},
      {hairpin("50", "0", "1", "10"), 10, 8, "wire must be a number of inches above 0"},
      {hairpin("50", "0.1", "inf", "10"), 11, 11, "spacing must be a number of inches above 0"},
      {hairpin("50", "0.1", "1", "-1"), 12, 10, "length must be a number of inches above 0"},
      {hairpin("50", "0.1", "0.1", "10"), 11, 11, "spacing must be more than the wire's diameter"},
      {"units = \"mm\"\n" + hairpin("50", "3", "25", "-1"), 13, 10,
       "length must be a number of millimetres above 0"},
      {balun("0"), 10, 9, "ratio must be a number above 0"},
      {balun("inf"), 10, 9, "ratio must be a number above 0"},
  };
  ExpectRefused(cases);
  // The gamma's and T's rod, capacitor and equivalent circuit, the
  // quarter-wave's cable, each at its line.
  auto rods = [&](const char* kind, const std::string& spacing, const std::string& pf,
                  const std::string& step_up, const std::string& nh) {
    return std::string(kSingleHead) + "[match]\nkind = \"" + kind +
           "\"\nz0 = 50\nrod_diameter = 0.5\nrod_spacing = " + spacing +
           "\nrod_length = 30\ncapacitance = " + pf + "\nstep_up = " + step_up +
           "\nshunt_nh = " + nh + "\n" + element;
  };
  auto quarter = [&](const std::string& cable, const std::string& z0, const std::string& velocity) {
    return std::string(kSingleHead) + "[match]\nkind = \"quarter-wave\"\nz0 = 50\ncable = " +
           cable + "\ncable_z0 = " + z0 + "\nvelocity = " + velocity + "\nlength = 137\n" +
           element;
  };
  // The first case has a rod spacing of 0.5, equal to the rod's diameter, so the bound itself is
  // refused. The shunt inductance may be negative and is limited in size either way; only 0 is
  // ruled out within that range.
  const Refusal more[] = {
      {rods("gamma", "0.5", "120", "8", "1300"), 11, 15,
       "rod_spacing must be more than the rod's diameter"},
      {rods("t-match", "6", "0", "8", "1300"), 13, 15, "capacitance must be from above 0 to 1e+06 pF"},
      {rods("gamma", "6", "120", "-1", "1300"), 14, 11, "step_up must be from above 0 to 1000"},
      {rods("gamma", "6", "120", "8", "0"), 15, 12,
       "shunt_nh must be a number of nanohenries, not 0, at most 1e+09 either way"},
      {quarter("\"RG-59\"", "75", "1.5"), 12, 12, "velocity must be a velocity factor above 0, at most 1"},
      {quarter("\"RG-59\"", "0", "0.66"), 11, 12,
       "cable_z0 must be from 1 to 1000 ohms, a real cable's impedance"},
      {quarter("59", "75", "0.66"), 10, 9, "cable must be a string, the cable's name"},
  };
  ExpectRefused(more);
  // On the design it is for: the element (kSingleHead's element 1) is 1 in
  // across and 100 in on one side.
  const Refusal placed[] = {
      {rods("gamma", "6", "120", "8", "1300").replace(
           std::string(kSingleHead).size() + std::string("[match]\nkind = \"gamma\"\nz0 = 50\nrod_diameter = 0.5\nrod_spacing = 6\nrod_length = ").size(),
           2, "101"),
       12, 14, "rod_length must be less than the driven element's one side, 100 inches, so that "
               "the strap is on it"},
      {rods("t-match", "0.7", "120", "8", "1300"), 11, 15,
       "rod_spacing must be more than the rod's and the driven element's radii together, 0.75 "
       "inches"},
      // kPhasedHead's seven lines: the kind on line 9.
      {std::string(kPhasedHead) + "[match]\nkind = \"gamma\"\nz0 = 50\nrod_diameter = 0.5\n"
           "rod_spacing = 6\nrod_length = 30\ncapacitance = 120\nstep_up = 8\nshunt_nh = 1300\n" +
           "[[element]]\nspacing = 100\ntubes = [ { diameter = 1, length = 100 } ]\n"
           "[[element]]\nspacing = 100\ntubes = [ { diameter = 1, length = 100 } ]\n" +
           element,
       9, 8, "a gamma match feeds a single-fed design's driven element; a phased pair's fed "
             "element joins its phasing line at a gap"},
  };
  ExpectRefused(placed);
  // The base values of the hairpin cases, unchanged. Without this read, a reader that refused
  // every match could pass the cases above that share its message.
  const TomlRead sound = Read(hairpin("50", "0.1", "1", "10"));
  ASSERT_TRUE(sound.ok()) << sound.fault->message;
  ASSERT_TRUE(sound.details.match.has_value());
  EXPECT_EQ(sound.details.match->spacing, 1.0f);
}

// A [match] no real beam has is refused at the value, by the one check
// every way in shares; a real one within its bounds is taken.
TEST(TomlDesign, RefusesAMatchNoRealBeamHas) {
  const std::string tube = "[[element]]\ntubes = [ { diameter = 1, length = 100 } ]\n";
  const std::string single = std::string(kSingleHead);
  // Laid out like the previous test's hairpin, so the lines are the same: z0 on 9, wire on 10,
  // spacing on 11 and length on 12.
  auto hairpin = [&](const std::string& z0, const std::string& wire, const std::string& spacing,
                     const std::string& length) {
    return single + "[match]\nkind = \"hairpin\"\nz0 = " + z0 + "\nwire = " + wire +
           "\nspacing = " + spacing + "\nlength = " + length + "\n" + tube;
  };
  auto balun = [&](const std::string& ratio) {
    return single + "[match]\nkind = \"balun\"\nz0 = 50\nratio = " + ratio + "\n" + tube;
  };
  const std::string line = "z0 must be from 1 to 1000 ohms, a real line's impedance";
  const std::string ratio = "ratio must be from 1/64 to 64, a real balun's (4 for 4:1)";
  // Every value here is a finite number above 0, so it is refused for its size and not for its
  // kind. The limits are fixed lengths, shown in the design's unit: the wire's limit reads 3.93701
  // inches in one case and 100 millimetres in another. The spacing limit depends on the wire, so
  // its message carries the product, 1000 x 0.125 = 125 inches.
  const Refusal cases[] = {
      {hairpin("5000", "0.125", "1", "20"), 9, 6, line},
      {hairpin("0.5", "0.125", "1", "20"), 9, 6, line},
      {balun("1e30"), 10, 9, ratio},  // once 8.19e33 ohms in the table
      {balun("0.01"), 10, 9, ratio},
      // 100 mm is 3.93701 in; 1000 wires of 0.125 in are 125 in; 30 m is
      // 1181.1 in.
      {hairpin("50", "5", "10", "20"), 10, 8, "wire must be at most 3.93701 inches in a real match"},
      {hairpin("50", "0.125", "200", "20"), 11, 11,
       "spacing must be at most 1000 times the wire's diameter (125 inches) in a real hairpin"},
      {hairpin("50", "0.125", "0.1", "20"), 11, 11, "spacing must be more than the wire's diameter"},
      {hairpin("50", "0.125", "1", "1200"), 12, 10,
       "length must be at most 1181.1 inches in a real match"},
      {"units = \"mm\"\n" + hairpin("50", "150", "200", "500"), 11, 8,
       "wire must be at most 100 millimetres in a real match"},
  };
  ExpectRefused(cases);
  // The bounds belong to the accepted range. Impedances of 1 and 1000 ohms, a spacing of exactly
  // 1000 wires (125 inches for 0.125) and ratios of 64 and 0.015625, which is 1/64, must all be
  // taken. 0.125 and 1/64 are exact in binary, so rounding cannot push them over. The length of
  // 1181 and the wire of 3.9 inches lie just inside their limits.
  for (const std::string& taken : {hairpin("1", "0.125", "125", "1181"), hairpin("1000", "3.9", "4", "1"),
                                   balun("64"), balun("0.015625"), balun("4")}) {
    const TomlRead r = Read(taken);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.fault->message) << "\n" << taken;
  }
}

// Calls the check directly on a MatchNetwork, without any text, so it also covers values the
// reader would already have turned away.
TEST(MatchNetworkFault, NamesTheFieldOfAnyNumberNoMatchCanHold) {
  // What a pickled design could hold that no file can: NaN, a negative
  // length, a ratio of 0 or infinity.
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  // Only the three dimensions are set. The kind and z0 keep the struct's defaults, and the first
  // case below requires the check to take them as they are.
  MatchNetwork hairpin;
  hairpin.wire_diameter = 0.125f;
  hairpin.spacing = 1;
  hairpin.length = 20;
  // Its z0 and ratio stay at their defaults, which must also be taken. The wire, spacing and
  // length are not set here, so a balun must not be judged by a hairpin's dimensions.
  MatchNetwork balun;
  balun.kind = MatchKind::kBalun;
  // Each faulty case is a lambda called on the spot: it copies a sound match, spoils one field and
  // returns the copy, so the two originals stay sound for the other cases. The expected field is
  // the key as a design file spells it, so a bad wire_diameter is reported as wire.
  const struct {
    MatchNetwork match;
    const char* field;  // empty: taken
  } cases[] = {
      {hairpin, ""},
      {[&] { MatchNetwork m = hairpin; m.z0 = nan; return m; }(), "z0"},
      {[&] { MatchNetwork m = hairpin; m.length = -1; return m; }(), "length"},
      {[&] { MatchNetwork m = hairpin; m.wire_diameter = nan; return m; }(), "wire"},
      {[&] { MatchNetwork m = hairpin; m.spacing = inf; return m; }(), "spacing"},
      {balun, ""},
      {[&] { MatchNetwork m = balun; m.ratio = 0; return m; }(), "ratio"},
      {[&] { MatchNetwork m = balun; m.ratio = inf; return m; }(), "ratio"},
      {[&] { MatchNetwork m = balun; m.z0 = -50; return m; }(), "z0"},
  };
  for (const auto& c : cases) {
    // The unit passed is the one the message is worded in. An absent fault is turned into an empty
    // field name, so one comparison covers both the accepted and the refused cases.
    const std::optional<MatchFault> fault = MatchNetworkFault(c.match, Inches());
    EXPECT_EQ(fault ? fault->field : "", c.field) << (fault ? fault->message : "");
  }
}

// Characters beyond ASCII: kept in a label and allowed in comments, in
// every kind of string; refused anywhere else, at their own place, before
// the TOML library meets them. The ones here (U+00A1, U+00C6, U+00F8,
// U+0416, U+3007, U+FB01) are those the library's whitespace test cannot
// take.
TEST(TomlDesign, TakesCharactersBeyondAsciiOnlyInStringsAndComments) {
  // Carries characters beyond ASCII in a comment of its own, so every accepted case tests a
  // comment as well as its label.
  const std::string rest = std::string(kSingleHead) +
                           "[[element]]  # \u00A1 \u0416 \u3007\n"
                           "tubes = [ { diameter = 1, length = 198 } ]\n";
  struct Taken {
    std::string label_line;
    std::string label;
  };
  // One case for each way TOML can quote a string, and one after a byte order mark. In a
  // single-quoted string the backslash is an ordinary character, so the quote after it ends the
  // string. In a double-quoted one the backslash escapes the quote, and the string goes on. A
  // scanner that mixed up the two would misjudge where the text outside begins.
  const Taken taken[] = {
      {"label = \"\u00C6r\u00F8 \u00A1 \u0416 \u3007 \uFB01\"  # \u0416\n",
       "\u00C6r\u00F8 \u00A1 \u0416 \u3007 \uFB01"},
      {"label = '\u0416 \\'\n", "\u0416 \\"},
      {"label=\"\u0416\"\n", "\u0416"},
      {"label = \"\"\"\u0416\"\"\"\n", "\u0416"},
      {"label = '''\u0416'''\n", "\u0416"},
      {"\xEF\xBB\xBF# a byte order mark, then \u3007\nlabel = \"\\\"\u0416\"\n", "\"\u0416"},
  };
  for (const Taken& t : taken) {
    SCOPED_TRACE(t.label_line);
    const TomlRead r = Read(t.label_line + rest);
    ASSERT_TRUE(r.ok()) << r.fault->message;
    // The padding is counted in bytes, since size() gives bytes: U+0416 takes two in UTF-8, so
    // kLabelWidth - 2 blanks follow it.
    EXPECT_EQ(Label(r.design), t.label + std::string(kLabelWidth - t.label.size(), ' '));
  }
  const std::string outside = "not TOML: a character beyond ASCII outside a string or a comment";
  // Columns count characters, not bytes: in the case with U+3007 after a closed string, the
  // two-byte letter before it is one column, which makes the place 12 and not 13. A byte order
  // mark takes no column. Four quotes at the end of a multi-line string are one quote of text and
  // the closing three, so the letter after them is outside, in column 17. The last case is valid
  // TOML that is refused all the same, so its flag stays false.
  const Refusal refused[] = {
      {"\u00A1 = 1\n" + rest, 1, 1, outside, true},
      {"\xEF\xBB\xBF\x86\n" + rest, 1, 1, outside, true},  // a stray continuation byte
      {"label = 1 \xFF\xFF\n" + rest, 1, 11, outside, true},
      // A quote that goes on a word starts no string for the library.
      {"label =+\"\"\"\u0416\"\"\"\n" + rest, 1, 12, outside, true},
      {"label = 1.'\u0416'\n" + rest, 1, 12, outside, true},
      {"label = 2\"\"\u0416\"\n" + rest, 1, 12, outside, true},
      {std::string("label = -") + '\0' + "\"\u0416\"\n" + rest, 1, 12, outside, true},
      {"label = 1=\"\u0416\"\n" + rest, 1, 12, outside, true},
      // A comment sign inside a quoted key starts no comment.
      {"\"a#\" = 1 \u0416\n" + rest, 1, 10, outside, true},
      {"label = \"x\" \u0416\n" + rest, 1, 13, outside, true},
      {"label = \"\u0416\"\u3007\n" + rest, 1, 12, outside, true},
      {"label = \"\"\"a\"\"\"\"\u00F8\n" + rest, 1, 17, outside, true},
      {"label = 'a\"'\u00F8\n" + rest, 1, 13, outside, true},
      {"label = \"\"\"\u0416\\\u0416\"\"\"\n" + rest, 1, 14,
       "not TOML: a backslash before a character beyond ASCII", true},
      {"label = \"\"\"\u0416\\\n  \u00A1\"\"\"\n" + rest, 2, 3,
       "a character beyond ASCII right after a line-ending backslash cannot be read; put it "
       "before the backslash"},
  };
  ExpectRefused(refused);
}

// Beside the design in inches, the reader returns the numbers as doubles in the file's own unit.
// An editor can then show 212.7 again and need not work it out from the stored float.
TEST(TomlDesign, KeepsTheNumbersAsWrittenForAnEditor) {
  const TomlRead read = ReadTomlDesign(R"(units = "mm"
[band]
low = 144
high = 146.5
[feed]
kind = "phased"
zo = 37.5
[[element]]
position = 100
tubes = [ { diameter = 10, length = 300 }, { diameter = 8, length = 212.7 } ]
[[element]]
position = 500
tubes = [ { diameter = 10, length = 480 } ]
[[element]]
position = 580.25
tubes = [ { diameter = 10, length = 470 } ]
)", "metric.toml");
  ASSERT_TRUE(read.ok()) << read.fault->message;
  // Compared for equality, which a value converted to a float in inches and back could miss. When
  // positions is true, place holds the positions themselves, 100, 500 and 580.25, and not the
  // steps between them. The outer vectors have one entry per element and the inner ones one per
  // tube, in the file's order.
  const TomlGiven& g = read.given;
  EXPECT_EQ(read.details.unit->key, "mm");
  EXPECT_EQ(g.low, 144.0);
  EXPECT_EQ(g.high, 146.5);
  EXPECT_EQ(g.zo, 37.5);
  EXPECT_TRUE(g.positions);
  EXPECT_EQ(g.place, (std::vector<double>{100, 500, 580.25}));
  EXPECT_EQ(g.diameter, (std::vector<std::vector<double>>{{10, 8}, {10}, {10}}));
  EXPECT_EQ(g.length, (std::vector<std::vector<double>>{{300, 212.7}, {480}, {470}}));
  // Stored as ever: 400 mm is 15.748... inches.
  EXPECT_EQ(read.design.ElSpace(1), static_cast<float>(400 / 25.4));
}

TEST(TomlDesign, NamesTheElementAndTubeOfARefusal) {
  // Everything before the -4 is sound, and it stands in the second tube of the second element. The
  // two numbers differ from the defaults and from the first element and tube, so a reader that
  // always named the first would fail.
  const std::string bad = std::string(kPhasedHead) + R"([[element]]
spacing = 120
tubes = [ { diameter = 1, length = 200 } ]
[[element]]
spacing = 80
tubes = [ { diameter = 1, length = 190 }, { diameter = 0.5, length = -4 } ]
[[element]]
tubes = [ { diameter = 1, length = 180 } ]
)";
  const TomlRead read = ReadTomlDesign(bad, "bad.toml");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.fault->message, "length must be a number of inches above 0");
  // Both numbers count from 1, as in YagiDesign, which leaves 0 free to mean that the fault lies
  // in no element or no tube.
  EXPECT_EQ(read.fault_element, 2);
  EXPECT_EQ(read.fault_tube, 2);

  // A band fault belongs to no element.
  const TomlRead band = ReadTomlDesign("[band]\nlow = -1\nhigh = 2\n[feed]\nkind = \"phased\"\nzo = 50\n", "b.toml");
  ASSERT_FALSE(band.ok());
  EXPECT_EQ(band.fault_element, 0);
  EXPECT_EQ(band.fault_tube, 0);
}

TEST(TomlDesign, RefusesEightTubesAndBrokenToml) {
  // The loop leaves a comma after the last tube, which TOML allows in an array. The text is
  // therefore valid, and the refusal is for the count of tubes alone.
  std::string tubes = "tubes = [";
  for (int j = 0; j < 8; ++j) tubes += " { diameter = 1, length = 10 },";
  tubes += " ]\n";
  const TomlRead eight = Read(std::string(kSingleHead) + "[[element]]\n" + tubes);
  ASSERT_FALSE(eight.ok());
  EXPECT_EQ(eight.fault->message, "element 1 has 8 tubes; an element has 1 to 7");
  EXPECT_EQ(eight.fault->line, 8);
  EXPECT_EQ(eight.fault->column, 9);

  // The header lacks its second closing bracket. What follows the prefix in the message comes from
  // the parser, so only the prefix is checked; rfind with position 0 finds it at the very start or
  // not at all.
  const TomlRead broken = Read(std::string(kPhasedHead) + "[[element]\n");
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(broken.not_toml);
  EXPECT_EQ(broken.fault->line, 8);
  EXPECT_EQ(broken.fault->message.rfind("not TOML: ", 0), 0u) << broken.fault->message;
}

// Compares the stored bits, which is stricter than ==: it tells 0 from -0 and accepts no rounding
// in the last place.
bool SameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Floats of every kind of digit string (short decimals, long binary
// fractions) written and read back: each must be the same float.
TEST(TomlDesign, WritesNumbersThatReadBackAsTheSameFloats) {
  // A fixed seed makes each run draw the same numbers, so a failure can be repeated.
  std::mt19937 random(12);
  std::uniform_real_distribution<float> lengths(0.001f, 999.0f);
  for (int round = 0; round < 40; ++round) {
    YagiDesign d;
    d.Label.fill(' ');
    d.Numel = kMaxElements;
    // A single feed, because a phased design is held to the fixed columns. The diameters drawn
    // below go down to 0.001 / 10 = 0.0001 inches, and a phased design is refused below 0.0005.
    // The driven element is 7 so that a reader falling back to the first element would be noticed.
    d.Feed = {FeedKind::kSingle, 7};
    d.FreqLow = lengths(random);
    d.FreqHigh = lengths(random);
    for (int i = 1; i <= d.Numel; ++i) {
      d.MaxSeg(i) = kMaxSegments;
      // The last element gets no spacing, since a design that gives it one is refused when read.
      // The comparison below still includes it and expects the value to be unchanged.
      if (i < d.Numel) d.ElSpace(i) = lengths(random);
      for (int j = 1; j <= kMaxSegments; ++j) {
        d.SegDia(i, j) = lengths(random) / 10.0f;
        d.SegLen(i, j) = lengths(random);
      }
    }
    std::string why;
    const std::string text = TomlDesignText(d, why);
    // An empty text is how the writer reports failure, with the reason in why, so this has to be
    // checked before the text is read back.
    ASSERT_FALSE(text.empty()) << why;
    const TomlRead back = Read(text);
    ASSERT_TRUE(back.ok()) << back.fault->message;
    for (int i = 1; i <= d.Numel; ++i) {
      ASSERT_TRUE(SameBits(back.design.ElSpace(i), d.ElSpace(i))) << i;
      for (int j = 1; j <= kMaxSegments; ++j) {
        ASSERT_TRUE(SameBits(back.design.SegDia(i, j), d.SegDia(i, j))) << i << "," << j;
        ASSERT_TRUE(SameBits(back.design.SegLen(i, j), d.SegLen(i, j))) << i << "," << j;
      }
    }
    EXPECT_TRUE(SameBits(back.design.FreqLow, d.FreqLow));
    EXPECT_EQ(back.design.Feed.DrivenEl, 7);
  }
}

TEST(TomlDesign, RefusesALabelThatIsNotUtf8) {
  YagiDesign d;
  d.Label.fill(' ');
  // The byte 0xff occurs nowhere in UTF-8, while a TOML file has to be UTF-8. The rest of the
  // design is a sound dipole, so the label is the only reason to refuse. The writer must return no
  // text at all, and say why, rather than write a file that cannot be read.
  d.Label[0] = static_cast<char>(0xff);
  d.Numel = 1;
  d.Feed = {FeedKind::kSingle, 1};
  d.FreqLow = 14;
  d.FreqHigh = 14.35f;
  d.MaxSeg(1) = 1;
  d.SegDia(1, 1) = 1;
  d.SegLen(1, 1) = 198;
  std::string why;
  EXPECT_EQ(TomlDesignText(d, why), "");
  EXPECT_NE(why, "");
}

TEST(TomlDesign, TheFixedColumnFileHoldsNoSingleFedDesign) {
  const TomlRead r = Read(R"([band]
low = 14
high = 14.35
[feed]
kind = "single"
element = 2
[[element]]
spacing = 100
tubes = [ { diameter = 1, length = 100 } ]
[[element]]
spacing = 100
tubes = [ { diameter = 1, length = 100 } ]
[[element]]
tubes = [ { diameter = 1, length = 100 } ]
)");
  ASSERT_TRUE(r.ok());
  std::string why;
  // The design has three elements and ordinary sizes, so the feed is the only thing the fixed
  // columns cannot express.
  EXPECT_FALSE(FixedColumnCanHold(r.design, why));
  EXPECT_EQ(why,
            "a single-fed design cannot be stored in the fixed-column design file, which knows "
            "only the phased pair of elements 2 and 3");

  // The same design phased, with a tube too thin for its column: it would be
  // written as .000 and then refused by the fixed-column reader.
  YagiDesign thin = r.design;
  // A default FeedPoint is the phased pair, which takes away the first reason for refusal and lets
  // the check go on to the sizes. With three decimals 0.0004 rounds to .000, and 0.0005 is the
  // smallest value that still shows.
  thin.Feed = FeedPoint{};
  thin.SegDia(2, 1) = 0.0004f;
  EXPECT_FALSE(FixedColumnCanHold(thin, why));
  EXPECT_EQ(why, "SegDia(2,1) 0.0004 shows as 0 in the fixed-column design file (at least 0.0005)");
}

// The TOML twin of every example reads as the same design as qyx's own
// file, written back to the fixed columns gives the same bytes, and the
// converter's text of qyx's file reads as that design again.
using TomlTwins = InTempDir;

TEST_F(TomlTwins, EveryExampleTwinIsTheSameDesignAsItsFixedColumnFile) {
  int twins = 0;
  for (const auto& e : std::filesystem::directory_iterator(SourceDir() / "examples")) {
    // The fixed-column file leads and its twin is looked up by name, so an example without a twin
    // fails the test, while a TOML file that has no .yag beside it is passed over.
    if (e.path().extension() != ".yag") continue;
    std::filesystem::path twin = e.path();
    twin.replace_extension(".toml");
    SCOPED_TRACE(twin.string());
    ASSERT_TRUE(std::filesystem::exists(twin));
    ++twins;
    const DesignRead fixed = ReadAnyDesign(e.path().string());
    const DesignRead toml = ReadAnyDesign(twin.string());
    ASSERT_TRUE(fixed.ok()) << fixed.error;
    ASSERT_TRUE(toml.ok()) << toml.error;
    // Makes sure the two reads really went through different formats; otherwise the comparison
    // below could be one of a format with itself.
    EXPECT_EQ(fixed.format, DesignFormat::kFixedColumn);
    EXPECT_EQ(toml.format, DesignFormat::kToml);

    std::string why;
    ASSERT_TRUE(FixedColumnCanHold(toml.design, why)) << why;
    // Written to the test's temporary directory under the example's own name, so the example
    // itself is not touched. Comparing bytes covers what a comparison of fields could miss, such
    // as column widths and line ends.
    const std::string written = (dir_ / e.path().filename()).string();
    ASSERT_TRUE(WriteFixedColumnDesign(toml.design, written, why)) << why;
    EXPECT_EQ(FileBytes(written), FileBytes(e.path()));

    // The other direction: from the fixed-column file to TOML text, read again and written to
    // fixed columns. If the bytes match, the converter lost nothing that the file can show.
    const std::string text = TomlDesignText(fixed.design, why);
    ASSERT_FALSE(text.empty()) << why;
    const TomlRead again = ReadTomlDesign(text, "again");
    ASSERT_TRUE(again.ok());
    const std::string rewritten = (dir_ / "again.yag").string();
    ASSERT_TRUE(WriteFixedColumnDesign(again.design, rewritten, why)) << why;
    EXPECT_EQ(FileBytes(rewritten), FileBytes(e.path()));
    // The name again.yag is used for every example. Removing the file means the next round cannot
    // find this one's output in place of its own.
    std::filesystem::remove(rewritten);
  }
  // Without this, a directory with no examples in it would pass, as the loop would check nothing.
  EXPECT_GE(twins, 5);
}

}  // namespace
}  // namespace qyx::testing

namespace qyx::testing {
namespace {

TEST(TomlDesign, ADesignInMillimetresIsWrittenInMillimetresWithItsBoom) {
  const TomlRead read = Read(kMillimetreBeam);
  ASSERT_TRUE(read.ok()) << read.fault->message;
  EXPECT_EQ(read.details.unit->key, "mm");
  ASSERT_TRUE(read.details.boom.has_value());
  EXPECT_EQ(read.details.boom->mounting, BoomMounting::kInsulated);
  // The division is done in double and rounded once to float; a test that divided two floats could
  // expect a neighbouring value.
  EXPECT_TRUE(SameBits(read.details.boom->diameter, static_cast<float>(20 / 25.4)));
  std::string why;
  const std::string text = TomlDesignText(read.design, why, read.details);
  ASSERT_FALSE(text.empty()) << why;
  // The numbers as the builder typed them, the positions become spacings.
  for (const char* line : {"units = \"mm\"", "[boom]", "diameter = 20", "mounting = \"insulated\"",
                           "spacing = 420", "spacing = 410", "{ diameter = 6, length = 470 }"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  const TomlRead back = Read(text);
  ASSERT_TRUE(back.ok()) << back.fault->message;
  // The units are held by pointer, so this checks that both reads point to the same unit and not
  // just to one with the same key.
  EXPECT_EQ(back.details.unit, read.details.unit);
  // Writing what was just read must give the same text, so a design does not drift when it is
  // opened and saved repeatedly. This also covers every line that the list above does not look
  // for.
  EXPECT_EQ(TomlDesignText(back.design, why, back.details), text);
  // Asked for inches, the same design in inches and without losing the boom.
  DesignDetails inches = read.details;
  // Only the unit in the copied details changes; the design itself is in inches already. The
  // writer must therefore find decimals in inches that read back as floats first made from
  // millimetres, which the bit comparison below checks for each length and spacing.
  inches.unit = &Inches();
  const std::string in_inches = TomlDesignText(read.design, why, inches);
  EXPECT_NE(in_inches.find("units = \"in\""), std::string::npos);
  EXPECT_NE(in_inches.find("[boom]"), std::string::npos);
  const YagiDesign again = Read(in_inches).design;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(SameBits(again.SegLen(i, 1), read.design.SegLen(i, 1))) << i;
    // The third element is the last one and has no spacing to compare.
    if (i < 3) {
      EXPECT_TRUE(SameBits(again.ElSpace(i), read.design.ElSpace(i))) << i;
    }
  }
}

TEST(TomlDesign, RefusesABoomItCannotUse) {
  const std::string head = R"(units = "mm"
[band]
low = 144
high = 146
[feed]
kind = "single"
element = 1
[[element]]
tubes = [ { diameter = 6, length = 500 } ]
)";
  const struct {
    std::string boom;
    int line;
    std::string message;
  } cases[] = {
      {"[boom]\ndiameter = 25\nmounting = \"glued\"\n", 12,
       "mounting must be \"insulated\", \"bonded\" or \"none\""},
      {"[boom]\nmounting = \"bonded\"\n", 10,
       "the boom has no diameter: give it, in millimetres, for elements mounted through it"},
      {"[boom]\ndiameter = -25\nmounting = \"bonded\"\n", 11,
       "diameter must be a number of millimetres above 0"},
      {"[boom]\ndiameter = 25\n", 10,
       "the boom has no mounting: give mounting = \"insulated\", \"bonded\" or \"none\""},
      {"[boom]\ndiameter = 25\nmounting = \"none\"\nwall = 2\n", 13,
       "unknown key 'wall' in the boom (expected diameter, mounting, length, rear_overhang or "
       "front_overhang)"},
      // The boom's ends: refused at the key that cannot be.
      {"[boom]\nmounting = \"none\"\nlength = 0\n", 12,
       "length must be a number of millimetres above 0"},
      {"[boom]\nmounting = \"none\"\nlength = \"2 m\"\n", 12,
       "length must be a number of millimetres above 0"},
      {"[boom]\nmounting = \"none\"\nrear_overhang = -5\n", 12,
       "rear_overhang must be a number of millimetres, 0 or above"},
      {"[boom]\nmounting = \"none\"\nfront_overhang = nan\n", 12,
       "front_overhang must be a number of millimetres, 0 or above"},
      {"[boom]\nmounting = \"none\"\nlength = 900\nrear_overhang = 20\nfront_overhang = 20\n", 14,
       "give the boom's length or its two overhangs, not all three: the length is the overhangs "
       "and the elements' span"},
  };
  for (const auto& c : cases) {
    const TomlRead read = Read(head + c.boom);
    ASSERT_FALSE(read.ok()) << c.boom;
    EXPECT_EQ(read.fault->message, c.message) << c.boom;
    EXPECT_EQ(read.fault->line, c.line) << c.boom;
  }
  // Put in front of the head, where it is still a key of the design itself; after it, the key
  // would belong to the last element.
  const TomlRead not_table = Read("boom = 25\n" + head);
  ASSERT_FALSE(not_table.ok());
  EXPECT_EQ(not_table.fault->message, "boom must be a table");
  EXPECT_EQ(not_table.fault->line, 1);
  // Not through a metal boom, no diameter is needed.
  EXPECT_TRUE(Read(head + "[boom]\nmounting = \"none\"\n").ok());
  // An overhang of 0 is an element at the boom's very end.
  EXPECT_TRUE(Read(head + "[boom]\nmounting = \"none\"\nrear_overhang = 0\n").ok());
}

TEST(TomlDesign, RefusesAFeedGapThatIsNone) {
  const std::string head = "units = \"mm\"\n[band]\nlow = 144\nhigh = 146\n[feed]\n";
  const std::string element = "\n[[element]]\ntubes = [ { diameter = 6, length = 500 } ]\n";
  // Line 8: the gap, after the feed's two keys.
  for (const char* gap : {"gap = 0", "gap = -10", "gap = \"10 mm\"", "gap = inf"}) {
    // Both kinds of feed take a gap and must refuse a bad one in the same words. A length with its
    // unit in quotes is refused here too, unlike the feedline's length, which may be written that
    // way.
    for (const char* feed : {"kind = \"single\"\nelement = 1\n", "kind = \"phased\"\nzo = 50\n"}) {
      std::string body = element;
      // A phased design has three elements at least.
      if (std::string(feed).find("phased") != std::string::npos) {
        // All but the last element are spaced, so that nothing but the gap is wrong.
        body = "\n[[element]]\nspacing = 100\ntubes = [ { diameter = 6, length = 500 } ]\n"
               "[[element]]\nspacing = 100\ntubes = [ { diameter = 6, length = 500 } ]\n"
               "[[element]]\ntubes = [ { diameter = 6, length = 500 } ]\n";
      }
      const TomlRead read = Read(head + feed + gap + "\n" + body);
      ASSERT_FALSE(read.ok()) << gap;
      EXPECT_EQ(read.fault->message, "gap must be a number of millimetres above 0") << gap;
      EXPECT_EQ(read.fault->line, 8) << gap << " " << feed;
    }
  }
}

TEST(TomlDesign, TheBoomsEndsAndTheFeedGapAreWrittenBackAsGiven) {
  // What a builder writes of the boom's ends and the feed gap comes back in
  // the written file in its unit, read back as the same floats; a design
  // without them is written as it always was, with none of the keys.
  const std::string head = R"(units = "mm"
[band]
low = 430
high = 440
[feed]
kind = "single"
element = 1
)";
  // Added after the boom because the head ends inside [feed]: the gap has to follow it directly to
  // belong to the feed. Lengths such as 137.8 mm have no exact float in inches, so writing them
  // back as typed is a real test of the conversion.
  const std::string elements = R"(
[[element]]
spacing = 137.8
tubes = [ { diameter = 6, length = 165.3 } ]
[[element]]
tubes = [ { diameter = 6, length = 160 } ]
)";
  // The last case gives the length and one overhang, which is allowed; only all three together are
  // refused. The second has an overhang of 0, which must be written and not taken for a missing
  // one. The expected lines include the writer's own comments.
  const struct {
    std::string gap, boom;
    std::vector<std::string> written;  // lines the written file holds
  } cases[] = {
      {"gap = 12.7\n", "[boom]\ndiameter = 20\nmounting = \"bonded\"\nlength = 1003.3\n",
       {"gap = 12.7  # between the fed element's halves\n",
        "length = 1003.3  # rear end to front end\n"}},
      {"", "[boom]\nmounting = \"none\"\nrear_overhang = 0\nfront_overhang = 25.4\n",
       {"rear_overhang = 0  # behind element 1\n", "front_overhang = 25.4  # beyond the last element\n"}},
      {"", "[boom]\nmounting = \"none\"\nlength = 500\nfront_overhang = 30\n",
       {"length = 500  # rear end to front end\n", "front_overhang = 30  # beyond the last element\n"}},
  };
  for (const auto& c : cases) {
    const TomlRead read = Read(head + c.gap + c.boom + elements);
    ASSERT_TRUE(read.ok()) << read.fault->message;
    std::string why;
    const std::string text = TomlDesignText(read.design, why, read.details);
    ASSERT_TRUE(why.empty()) << why;
    for (const std::string& line : c.written) EXPECT_NE(text.find(line), std::string::npos) << text;
    const TomlRead back = Read(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(TomlDesignText(back.design, why, back.details), text);
    // The gap is checked only for being there; its value is covered by the comparison of the two
    // texts and by the expected line.
    EXPECT_EQ(back.details.feed_gap.has_value(), !c.gap.empty());
    const BoomEnds& a = read.details.boom_ends;
    const BoomEnds& b = back.details.boom_ends;
    // Each pair holds the same optional from the first and the second read. Both must be set or
    // both empty before the values are compared, so a key that was not given may not come back as
    // 0.
    for (const auto& [x, y] : {std::pair{a.length, b.length}, std::pair{a.rear_overhang, b.rear_overhang},
                               std::pair{a.front_overhang, b.front_overhang}}) {
      ASSERT_EQ(x.has_value(), y.has_value());
      if (x) {
        EXPECT_TRUE(SameBits(*x, *y));
      }
    }
  }
  // Without them: no key of them is written.
  const TomlRead plain = Read(head + "[boom]\ndiameter = 20\nmounting = \"insulated\"\n" + elements);
  ASSERT_TRUE(plain.ok());
  std::string why;
  const std::string text = TomlDesignText(plain.design, why, plain.details);
  // The boom's length is looked for by its trailing comment, because "length =" occurs in every
  // tube and would always be found.
  for (const char* key : {"gap =", "# rear end to front end", "overhang"}) {
    EXPECT_EQ(text.find(key), std::string::npos) << key << "\n" << text;
  }
}

}  // namespace
}  // namespace qyx::testing

namespace qyx::testing {
namespace {

// The line to the shack: its cable named as a builder writes it, its length
// in the design's unit or with a unit of its own, each written back as it
// was given.
TEST(TomlDesign, ReadsAndWritesTheFeedlineAsGiven) {
  const std::string tube = "[[element]]\ntubes = [ { diameter = 1, length = 100 } ]\n";
  // The expected name is the cable table's spelling, which is also what gets written, whatever the
  // spelling in the design.
  struct Case {
    std::string feedline;
    const char* cable;
    double metres;
    const char* written;
  };
  // Case, a missing hyphen and a blank in place of one make no difference to which cable is found.
  // A length given with its unit is stored in inches but written with that unit again, without the
  // blank: "100 ft" becomes "100ft". A bare number stays bare.
  const Case cases[] = {
      {"cable = \"rg213\"\nlength = \"30m\"\n", "RG-213", 30, "cable = \"RG-213\"\nlength = \"30m\"\n"},
      {"cable = \"LMR 400\"\nlength = \"100 ft\"\n", "LMR-400", 30.48,
       "cable = \"LMR-400\"\nlength = \"100ft\"\n"},
      // A bare number is in the design's unit: 1200 in is 30.48 m.
      {"cable = \"Aircell 7\"\nlength = 1200\n", "Aircell 7", 30.48,
       "cable = \"Aircell 7\"\nlength = 1200\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feedline);
    const TomlRead read = Read(std::string(kSingleHead) + "[feedline]\n" + c.feedline + tube);
    ASSERT_TRUE(read.ok()) << read.fault->message;
    ASSERT_TRUE(read.details.feedline.has_value());
    EXPECT_EQ(read.details.feedline->cable->name, c.cable);
    // The stored length is in inches, so times 0.0254 gives metres. The tolerance of 1e-4 m leaves
    // room for a float's rounding, as with 30 m, which is about 1181.1 inches.
    EXPECT_NEAR(read.details.feedline->length * 0.0254, c.metres, 1e-4);
    std::string why;
    const std::string text = TomlDesignText(read.design, why, read.details);
    ASSERT_FALSE(text.empty()) << why;
    EXPECT_NE(text.find(std::string("[feedline]  # the coaxial line from the feed to the shack\n") +
                        c.written),
              std::string::npos)
        << text;
    const TomlRead back = Read(text);
    ASSERT_TRUE(back.ok()) << back.fault->message;
    EXPECT_EQ(TomlDesignText(back.design, why, back.details), text);
  }
  // A design without a line has no [feedline] written.
  const TomlRead bare = Read(std::string(kSingleHead) + tube);
  std::string why;
  EXPECT_EQ(TomlDesignText(bare.design, why, bare.details).find("feedline"), std::string::npos);
}

TEST(TomlDesign, RefusesAFeedlineNoBuilderCouldRun) {
  const std::string tube = "[[element]]\ntubes = [ { diameter = 1, length = 100 } ]\n";
  auto line = [&](const std::string& body) {
    return std::string(kSingleHead) + "[feedline]\n" + body + tube;
  };
  const std::string cables =
      "cable must be one of RG-58, RG-8X, RG-213, LMR-400, Aircell 7, Ecoflex 10, LDF4-50A";
  const std::string length_rule =
      "length must be a number of inches above 0, or a length with its unit such as \"30m\" or "
      "\"100ft\"";
  // A text that is no length at all gets the full rule, while one that is understood but out of
  // range gets only the limit. That limit is worded in the unit typed: "-3m" is answered in metres
  // although the design is in inches.
  const Refusal cases[] = {
      {line("cable = \"RG-999\"\nlength = 100\n"), 8, 9, cables},
      {line("cable = 213\nlength = 100\n"), 8, 9, cables},
      {line("cable = \"RG-213\"\nlength = \"thirty metres\"\n"), 9, 10, length_rule},
      {line("cable = \"RG-213\"\nlength = true\n"), 9, 10, length_rule},
      {line("cable = \"RG-213\"\nlength = 0\n"), 9, 10, "length must be a number of inches above 0"},
      {line("cable = \"RG-213\"\nlength = \"-3m\"\n"), 9, 10, "length must be a number of metres above 0"},
      {line("cable = \"RG-213\"\nlength = \"1001m\"\n"), 9, 10,
       "length must be at most 1000 metres in a real feedline"},
      {line("cable = \"RG-213\"\n"), 7, 1,
       "the feedline has no length: give length, from the feed to the shack"},
  };
  ExpectRefused(cases);
  // The limit itself is accepted: 1000 m passes where 1001 m was refused.
  const TomlRead longest = Read(line("cable = \"RG-213\"\nlength = \"1000m\"\n"));
  EXPECT_TRUE(longest.ok()) << longest.fault->message;
  const TomlRead extra = Read(line("cable = \"RG-213\"\nlength = 100\nloss = 3\n"));
  ASSERT_FALSE(extra.ok());
  // Only the name of the unknown key is looked for, so the wording around it and the list of
  // expected keys can change without breaking this test.
  EXPECT_NE(extra.fault->message.find("loss"), std::string::npos) << extra.fault->message;
}

}  // namespace
}  // namespace qyx::testing
