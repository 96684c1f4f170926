// qyx-batch and qyx-opt on NEC-2 decks and .maa files, run as programs: a
// deck qyx-batch writes converts back to the same fixed-column file byte for
// byte, a .maa file there and back gives the same TOML, --band and
// --ignore-ground do what they say, and what cannot be is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../support/program_run.h"

namespace qyx::testing {
namespace {

Ran Batch(const std::string& arguments) {
  return RunCommand(std::string(QYX_BATCH_BINARY) + " " + arguments);
}

Ran Opt(const std::string& arguments) {
  return RunCommand(std::string(QYX_OPT_BINARY) + " " + arguments);
}

std::string Example(const std::string& name) { return (SourceDir() / "examples" / name).string(); }

// Three elements along Y on a boom along X, fed at the middle one, and a
// ground the reader refuses unless told to ignore it.
constexpr const char* kGroundDeck =
    "CM three elements over ground\n"
    "GW 1 11 0 -0.55 0 0 0.55 0 0.005\n"
    "GW 2 11 0.3 -0.5 0 0.3 0.5 0 0.005\n"
    "GW 3 11 0.6 -0.45 0 0.6 0.45 0 0.005\n"
    "GE 0\n"
    "GN 1\n"
    "EX 0 2 6 0 1 0\n"
    "FR 0 3 0 0 140 5\n"
    "EN\n";

using ForeignDesigns = InTempDir;

TEST_F(ForeignDesigns, ADeckQyxWroteConvertsBackToTheSameDesignFile) {
  for (const char* name : {"3el-20m.yag", "5el-20m.yag", "6el-10m.yag", "12el-2m.yag", "35el-2m.yag"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Batch("--nec deck.nec '" + Example(name) + "'").status, 0);
    const Ran back = Batch("--convert back.yag deck.nec");
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(File("back.yag"), FileBytes(Example(name)));
    std::filesystem::remove("deck.nec");
    std::filesystem::remove("back.yag");
  }
}

TEST_F(ForeignDesigns, MaaThereAndBackGivesTheSameFiguresAndMetres) {
  const std::string single = Example("3el-20m-single.toml");
  const Ran to_maa = Batch("--convert a.maa '" + single + "'");
  ASSERT_EQ(to_maa.status, 0) << to_maa.err;
  // Every figure at full float precision: the same design, bit for bit.
  const Ran original = Batch("--csv '" + single + "'");
  const Ran maa = Batch("--csv a.maa");
  ASSERT_EQ(maa.status, 0) << maa.err;
  EXPECT_EQ(CsvFigures(maa.out), CsvFigures(original.out));
  // Converted to TOML, a .maa file (or a deck) keeps its metres.
  const Ran back = Batch("--convert b.toml a.maa");
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_NE(File("b.toml").find("units = \"m\"\n"), std::string::npos) << File("b.toml");
  EXPECT_NE(File("b.toml").find("{ diameter = 0.0254, length = 5.266944 }"), std::string::npos);

  const Ran phased = Batch("--convert p.maa '" + Example("5el-20m.yag") + "'");
  EXPECT_EQ(phased.status, 1);
  EXPECT_EQ(phased.err, "qyx-batch: " + Example("5el-20m.yag") +
                            ": cannot be converted to p.maa: a phased design: the .maa layout has "
                            "no phasing line (a single-fed design converts)\n");
  EXPECT_EQ(File("p.maa"), "<missing>");
}

TEST_F(ForeignDesigns, BandAndGroundOptions) {
  PutFile("ground.nec", kGroundDeck);
  const Ran refused = Batch("--csv ground.nec");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "qyx-batch: ground.nec: line 6: the beam must stand above the ground (z above 0)\n");

  const Ran ignored = Batch("--csv --ignore-ground --band 144,146 ground.nec");
  ASSERT_EQ(ignored.status, 0) << ignored.err;
  EXPECT_EQ(ignored.err, "qyx-batch: ground.nec: warning: line 6: GN card: the ground is "
                         "ignored; the design is in free space\n");
  // The sweep runs over the band asked for: 144 MHz first, 146 MHz last (as
  // the sweep sums its float steps).
  EXPECT_NE(ignored.out.find("\nground.nec,1,144,"), std::string::npos) << ignored.out;
  EXPECT_NE(ignored.out.find("\nground.nec,19,146.0"), std::string::npos) << ignored.out;

  for (const char* bad : {"146,144", "144", "0,10", "1e40,2e40", "a,b", "144,146,148"}) {
    const Ran ran = Batch(std::string("--csv --band ") + bad + " ground.nec");
    EXPECT_EQ(ran.status, 2) << bad;
    EXPECT_NE(ran.err.find("--band"), std::string::npos) << ran.err;
  }
  // A band of frequencies so small that every spacing, in wavelengths,
  // rounds to nothing in single precision: the elements would meet.
  const Ran vanishing = Batch("--csv --ignore-ground --band 1e-44,2e-44 ground.nec");
  EXPECT_EQ(vanishing.status, 1);
  EXPECT_NE(vanishing.err.find("ground.nec: element 2 stands at the same place on the boom as "
                               "element 1\n"),
            std::string::npos)
      << vanishing.err;
  for (const char* design : {"3el-20m.toml", "3el-20m.yag"}) {
    const Ran own = Batch("--csv --band 1e-44,2e-44 '" + Example(design) + "'");
    EXPECT_EQ(own.status, 1) << design;
    EXPECT_NE(own.err.find(": in the band asked for, element 2 stands at the same place on the "
                           "boom as element 1\n"),
              std::string::npos)
        << own.err;
  }
  // A band whose centre (the root of the edges' product, in single
  // precision) no float holds, for any kind of design.
  for (const std::string& design : {std::string("ground.nec"), Example("3el-20m-single.toml")}) {
    const Ran beyond = Batch("--csv --ignore-ground --band 1e19,2e19 '" + design + "'");
    EXPECT_EQ(beyond.status, 1) << design;
    EXPECT_NE(beyond.err.find(design + ": the band's frequencies must be at most 1.8446743e19 MHz, "
                                       "the most whose band centre single precision holds\n"),
              std::string::npos)
        << beyond.err;
  }
  const Ran opt = Opt("ground.nec -o best.toml --no-nec --band 146,144");
  EXPECT_EQ(opt.status, 2);
  EXPECT_EQ(opt.err, "qyx-opt: --band: '146,144' must be LOW,HIGH with 0 < LOW < HIGH (MHz)\n");
  const Ran opt_ground = Opt("ground.nec -o best.toml --no-nec");
  EXPECT_EQ(opt_ground.status, 2);
  EXPECT_EQ(opt_ground.err,
            "qyx-opt: ground.nec: line 6: the beam must stand above the ground (z above 0)\n");
}

// The bytes of `text` as another editor saves them.
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}
std::string CrOnly(std::string text) {
  for (char& c : text) c = c == '\n' ? '\r' : c;
  return text;
}
std::string Lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}
// ASCII text as UTF-16 with its byte-order mark.
std::string Utf16(const std::string& text, bool big_endian) {
  std::string out = big_endian ? "\xfe\xff" : "\xff\xfe";
  for (char c : text) out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

// Every way an editor may save a deck or a .maa file that nec2c or the
// modeller reads: the same design, converted to the same TOML text, with
// the same warnings, by qyx-batch (and by the page, which reads through the
// same reader).
TEST_F(ForeignDesigns, DecksAndMaaFilesAsOtherEditorsSaveThemReadAsTheSameDesign) {
  const std::string deck = std::string(kGroundDeck).replace(std::string(kGroundDeck).find("GN 1\n"), 5, "");
  const std::string maa = FileBytes(SourceDir() / "tests" / "formats" / "samples" /
                                    "2el-10m-sjis.maa");
  ASSERT_EQ(maa.find('\r'), std::string::npos) << "the sample's lines end in LF";
  ASSERT_NE(maa.find("\n*\n"), std::string::npos);
  std::string star = maa;
  star.replace(star.find("\n*\n"), 3, "\n* \n");
  // The sample's name is Shift_JIS: UTF-16 of ASCII text only here.
  const std::string ascii_maa = "2el\n" + maa.substr(maa.find("\n*\n") + 1);
  struct Variant {
    std::string name;
    std::string bytes;
    std::string same_as;  // the file it must read as
  } variants[] = {
      {"lower.nec", Lower(deck), "deck.nec"},
      {"cr.nec", CrOnly(deck), "deck.nec"},
      {"bom.nec", "\xef\xbb\xbf" + Crlf(deck), "deck.nec"},
      {"utf16.nec", Utf16(Crlf(deck), false), "deck.nec"},
      {"star.maa", star, "plain.maa"},
      {"cr.maa", CrOnly(maa), "plain.maa"},
      {"bom.maa", "\xef\xbb\xbf" + Crlf(maa), "plain.maa"},
      {"utf16le.maa", Utf16(Crlf(ascii_maa), false), "ascii.maa"},
      {"utf16be.maa", Utf16(ascii_maa, true), "ascii.maa"},
  };
  PutFile("deck.nec", deck);
  PutFile("plain.maa", maa);
  PutFile("ascii.maa", ascii_maa);
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    PutFile(v.name, v.bytes);
    const Ran want = Batch("--convert want.toml " + v.same_as);
    ASSERT_EQ(want.status, 0) << want.err;
    const Ran got = Batch("--convert got.toml " + v.name);
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(File("got.toml"), File("want.toml"));
    std::string warnings = want.err;
    for (std::size_t at; (at = warnings.find(v.same_as)) != std::string::npos;) {
      warnings.replace(at, v.same_as.size(), v.name);
    }
    EXPECT_EQ(got.err, warnings);
    std::filesystem::remove("want.toml");
    std::filesystem::remove("got.toml");
  }
  // A file that is none of them says what it was tried as, after the
  // fixed-column reader's own message.
  PutFile("notes.txt", "my beam\r\nthree elements\r\n");
  const Ran refused = Batch("--csv notes.txt");
  EXPECT_EQ(refused.status, 1);
  const std::string tried =
      " (read as a fixed-column design file: it is not TOML, a NEC-2 deck, whose first card is "
      "CM, CE or GW, or a .maa file, whose line 2 is \"*\")\n";
  EXPECT_TRUE(refused.err.starts_with("qyx-batch: notes.txt: ")) << refused.err;
  EXPECT_TRUE(refused.err.ends_with(tried)) << refused.err;
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
  // A fixed-column file told by its content keeps the reader's message alone.
  PutFile("bad.yag", "my beam\r\n Numel = 40\r\n");
  const Ran fixed = Batch("--csv bad.yag");
  EXPECT_EQ(fixed.status, 1);
  EXPECT_EQ(fixed.err, "qyx-batch: bad.yag: line 2: Numel must be 3 to 35\n");
}

TEST_F(ForeignDesigns, OptImprovesADeckAndWritesToml) {
  PutFile("ground.nec", kGroundDeck);
  const Ran ran = Opt("ground.nec -o best.toml --ignore-ground --no-nec --evaluations 60 --starts 1");
  ASSERT_LE(ran.status, 1) << ran.err;
  EXPECT_NE(ran.err.find("qyx-opt: ground.nec: warning: line 6: GN card: the ground is ignored"),
            std::string::npos)
      << ran.err;
  EXPECT_NE(File("best.toml").find("kind = \"single\""), std::string::npos);
}

}  // namespace
}  // namespace qyx::testing
