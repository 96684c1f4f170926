// The .maa reader on sample files written by hand from the layout (a
// tapered reflector from the $$$ table, an element of three wires, a wire
// switched off, CR LF; a Shift_JIS name, a combined wire laid out from its
// start, LF), each refusal on a one-line change of a sample, and the writer:
// a single-fed design there and back is the same design, bit for bit.
#include "formats/maa_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "design/design_reader.h"

namespace qyx {
namespace {

// Binary mode keeps the CR LF ends and the Shift_JIS bytes as they are on disk, which the reader
// is being tested on. A sample that cannot be opened comes back as an empty string, so the test
// fails at its first check of the text or the read.
std::string Sample(const std::string& name) {
  std::ifstream in(std::string(QYX_SOURCE_DIR) + "/tests/formats/samples/" + name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Label is padded with blanks to a fixed width. For a label of blanks alone the search gives npos,
// and npos + 1 wraps to 0, so the whole string is erased.
std::string LabelOf(const YagiDesign& d) {
  std::string s(d.Label.begin(), d.Label.end());
  return s.erase(s.find_last_not_of(' ') + 1);
}

// Changes the first occurrence only, so from must be long enough to pick out the right line. When
// it is absent the expectation names it, then replace throws for a position past the end, and no
// case runs on an unchanged sample.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(MaaFile, ReadsTheTaperedSample) {
  const std::string text = Sample("3el-20m-tapered.maa");
  ASSERT_TRUE(LooksMaaFile(text));
  const FormatRead r = ReadMaaFile(text, {});
  ASSERT_TRUE(r.ok()) << r.error;
  // Comparing the whole list also shows that nothing else in the sample draws a warning.
  EXPECT_EQ(r.warnings,
            std::vector<std::string>{"line 11: wire 6 is switched off (radius 0) and left out"});
  const YagiDesign& d = r.design;
  // The file gives one frequency, and the band is built round it: 14.15 * 0.99 = 14.0085 and 14.15
  // * 1.01 = 14.2915.
  EXPECT_EQ(LabelOf(d), "3-el 20 m, tapered reflector");
  // 14.15 MHz, 1 % either side.
  EXPECT_FLOAT_EQ(d.FreqLow, 14.0085f);
  EXPECT_FLOAT_EQ(d.FreqHigh, 14.2915f);
  EXPECT_EQ(d.Feed.kind, FeedKind::kSingle);
  EXPECT_EQ(d.Feed.DrivenEl, 2);
  ASSERT_EQ(d.Numel, 3);
  // Reflector: 4 m across the centre (2 m a side) of radius 12.7 mm, 3 m of
  // 9.5 mm, the 0.5 m left of 6.4 mm.
  ASSERT_EQ(d.MaxSeg(1), 3);
  // Radius in metres becomes diameter in inches: 2 * 12.7 mm = 25.4 mm = 1 inch.
  EXPECT_FLOAT_EQ(d.SegDia(1, 1), 1.0f);
  // Lengths are held for one side of the boom, from the centre outwards, so the 4 m centre tube
  // counts as 2 m. The three sections add up to 2 + 3 + 0.5 = 5.5 m, half of the 11 m wire.
  EXPECT_FLOAT_EQ(d.SegLen(1, 1), 2.0f / 0.0254f);
  EXPECT_FLOAT_EQ(d.SegDia(1, 2), 0.019f / 0.0254f);
  EXPECT_FLOAT_EQ(d.SegLen(1, 2), 3.0f / 0.0254f);
  EXPECT_FLOAT_EQ(d.SegDia(1, 3), 0.0128f / 0.0254f);
  EXPECT_FLOAT_EQ(d.SegLen(1, 3), 0.5f / 0.0254f);
  ASSERT_EQ(d.MaxSeg(2), 1);
  EXPECT_FLOAT_EQ(d.SegLen(2, 1), 5.2f / 0.0254f);
  // Element 3 is the one made of three wires: a centre wire giving 2 m a side, and an outer pair
  // of 3 m that folds into one section.
  ASSERT_EQ(d.MaxSeg(3), 2);
  EXPECT_FLOAT_EQ(d.SegLen(3, 1), 2.0f / 0.0254f);
  EXPECT_FLOAT_EQ(d.SegLen(3, 2), 3.0f / 0.0254f);
  // ElSpace(i) is the distance from element i to element i + 1, so three elements have two
  // spacings.
  EXPECT_FLOAT_EQ(d.ElSpace(1), 2.5f / 0.0254f);
  EXPECT_FLOAT_EQ(d.ElSpace(2), 2.5f / 0.0254f);
}

TEST(MaaFile, TellsMaaFilesFromOtherFilesByContent) {
  EXPECT_TRUE(LooksMaaFile("name\n*\n14.15\n"));
  EXPECT_TRUE(LooksMaaFile("name\r\n* \t\r\n14.15\r\n"));
  EXPECT_TRUE(LooksMaaFile("name\r*\r14.15\r"));
  EXPECT_TRUE(LooksMaaFile("\xef\xbb\xbfname\n*\n"));
  EXPECT_TRUE(LooksMaaFile(std::string("\xfe\xff\0n\0\n\0*\0\n", 10)));
  EXPECT_FALSE(LooksMaaFile("name\n** Wires\n"));
  EXPECT_FALSE(LooksMaaFile("name\n"));
}

// A byte-order mark inside the name (after blanks or control characters)
// is invisible: it is no part of the label, so that the label a written file
// starts with reads back as itself.
TEST(MaaFile, AByteOrderMarkInsideTheNameIsNoPartOfTheLabel) {
  const std::string s = Sample("3el-20m-tapered.maa");
  const FormatRead r = ReadMaaFile(
      Replace(s, "3-el 20 m", std::string("\0\0 ", 3) + "\xef\xbb\xbf" + "3-el\xef\xbb\xbf" "20 m"), {});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(LabelOf(r.design), "3-el 20 m, tapered reflector");
}

TEST(MaaFile, ReadsTheShiftJisSampleFromItsRearElement) {
  const FormatRead r = ReadMaaFile(Sample("2el-10m-sjis.maa"), {});
  ASSERT_TRUE(r.ok()) << r.error;
  const YagiDesign& d = r.design;
  // The backslashes are real characters in the label: each byte outside ASCII is spelt as four
  // characters, while the plain " 2el" passes through unchanged.
  EXPECT_EQ(LabelOf(d), "\\x94\\xAA\\x96\\xD8 2el");
  ASSERT_EQ(d.Numel, 2);
  // The reflector (wire 2, 5.2 m) is behind the driven wire 1 (5 m): element 1.
  EXPECT_EQ(d.Feed.DrivenEl, 2);
  // The combined wire is 5.2 m long, so a side is 2.6 m: 1.6 m of the thick tube and the 1.0 m
  // that remains.
  ASSERT_EQ(d.MaxSeg(1), 2);
  EXPECT_FLOAT_EQ(d.SegLen(1, 1), 1.6f / 0.0254f);  // 3.2 m across the centre
  EXPECT_FLOAT_EQ(d.SegDia(1, 1), 0.016f / 0.0254f);
  EXPECT_FLOAT_EQ(d.SegLen(1, 2), 1.0f / 0.0254f);
  EXPECT_FLOAT_EQ(d.SegDia(1, 2), 0.008f / 0.0254f);
  EXPECT_FLOAT_EQ(d.SegLen(2, 1), 2.5f / 0.0254f);
  EXPECT_FLOAT_EQ(d.ElSpace(1), 2.0f / 0.0254f);
}

TEST(MaaFile, RefusesWhatQyxCannotModelNamingTheLine) {
  const std::string s = Sample("3el-20m-tapered.maa");
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {Replace(s, "2.5,\t-5.2,", "2.5,\t-5.2*1,"),
       "line 7, column 6: not a plain number; QYX reads numbers, not expressions"},
      {Replace(s, "14.15", "14.15+0"),
       "line 3, column 1: not a plain number; QYX reads numbers, not expressions"},
      {Replace(s, "\r\n6\r\n", "\r\n6,\t2,\t1,\t3.0,\t0.0,\t0\r\n"),
       "line 5: a stack of 2 by 1 antennas; QYX models one Yagi"},
      {Replace(s, "1,\t1\r\nw2c,\t0.0,\t1.0\r\n", "2,\t1\r\nw2c,\t0.0,\t1.0\r\nw1c,\t0.0,\t1.0\r\n"),
       "line 13: 2 sources; QYX drives one element (the layout has no phasing line)"},
      {Replace(s, "w2c,", "7,"),
       "line 14, column 1: a source given by its pulse number; QYX needs the wire and its centre "
       "(wNc)"},
      {Replace(s, "w2c,", "w2c0.5,"),
       "line 14: the source lies off the wire's centre; QYX feeds an element at its centre"},
      {Replace(s, "w2c,", "w3c,"),
       "line 14: the source is 3.5 m from the centre of its element (wire 3); QYX feeds an "
       "element at its centre"},
      {Replace(s, "0,\t1\r\n*** Segm", "1,\t1\r\nw1c,\t0,\t1.0,\t0.0,\t0.0\r\n*** Segm"),
       "line 16: 1 load; QYX models elements without loads"},
      {Replace(s, "0,\t10.0,\t0,\t50.0", "2,\t10.0,\t0,\t50.0"),
       "line 20: a real ground; QYX models free space only (--ignore-ground reads it as free "
       "space)"},
      {Replace(s, "5.0,\t5.0,\t10.0,\t0.0095", "5.0,\t5.0,\t10.0,\t0.009"),
       "line 8: wire 3 has no twin of its length and radius on the other side of the boom: its "
       "element is not symmetric"},
      {Replace(s, "\r\n1,\t0,\t4.0", "\r\n2,\t0,\t4.0"),
       "line 6: wire 1: no combined wire 1 in the $$$ table"},
      {Replace(s, "0.0,\t-5.5,\t10.0,\t0.0,\t5.5,\t10.0", "0.0,\t-5.5,\t10.0,\t0.3,\t5.5,\t10.0"),
       "line 6: wire 1 is not parallel to the elements"},
      {s.substr(0, s.find("*** Source")), "line 11: the file ends before the source count"},
      // The limits named: a frequency past a float's largest, a whole number
      // past 1e9 (and one that is not whole).
      {Replace(s, "w2c,", "w99999999999c,"),
       "line 14, column 1: the source's wire must be 1 to 10000, the most wires a file has"},
      {Replace(s, "14.15", "4e38"),
       "line 3: the frequency must be at most 1.8446743e19 MHz, the most whose band centre "
       "single precision holds"},
      {Replace(s, "14.15", "1.83e19"),
       "line 3: the frequency must be at most 1.8446743e19 MHz, the most whose band centre "
       "single precision holds"},
      // A band noted in the file is held to the same limit.
      {Replace(s, "###\r\n", "###\r\nQYX band: 14 to 2e19 MHz\r\n"),
       "the band's frequencies must be at most 1.8446743e19 MHz, the most whose band centre "
       "single precision holds"},
      {Replace(s, "14.15", "3.4e38"),
       "line 3: the frequency must be at most 1.8446743e19 MHz, the most whose band centre "
       "single precision holds"},
      {Replace(s, "\r\n6\r\n", "\r\n6e9\r\n"),
       "line 5, column 1: must be a whole number from -1000000000 to 1000000000"},
      {Replace(s, "\r\n6\r\n", "\r\n6.5\r\n"), "line 5, column 1: must be a whole number"},
      {Replace(s, "\r\n1,\t0,\t4.0", "\r\n3e9,\t0,\t4.0"),
       "line 23: the key of a combined wire must be a whole number from -1000000000 to "
       "1000000000"},
  };
  // A combined wire of more sections than a file may have wires: refused
  // before its wires are made, whatever the sections' lengths.
  std::string sections;
  for (int k = 0; k < 10001; ++k) sections += ",\t0.0001,\t0.0127";
  EXPECT_EQ(ReadMaaFile(Replace(s, "\r\n1,\t0,\t4.0,\t0.0127,\t3.0,\t0.0095,\t0.0,\t0.0064",
                                "\r\n1,\t0" + sections),
                        {})
                .error,
            "line 6: wire 1: with the sections of combined wire 1, the wires come to more than "
            "10000, more than any Yagi has");
  for (const Case& c : cases) EXPECT_EQ(ReadMaaFile(c.text, {}).error, c.error) << c.text;

  // Asked to, a ground is read as free space with a warning; a material
  // is left out with one.
  FormatOptions ignore;
  ignore.ignore_ground = true;
  const FormatRead ground =
      ReadMaaFile(Replace(s, "0,\t10.0,\t0,\t50.0", "1,\t10.0,\t2,\t50.0"), ignore);
  ASSERT_TRUE(ground.ok()) << ground.error;
  EXPECT_EQ(ground.warnings.size(), 3u);
  EXPECT_EQ(ground.warnings[1], "line 20: a perfect ground is ignored; the design is in free space");
  EXPECT_EQ(ground.warnings[2],
            "line 20: the wires' material is left out; QYX models lossless metal");
}

TEST(MaaFile, SingleFedDesignThereAndBackIsTheSameDesign) {
  for (const char* name : {"3el-20m-single.toml", "20el-70cm-single.toml"}) {
    SCOPED_TRACE(name);
    const DesignRead in = ReadAnyDesign(std::string(QYX_SOURCE_DIR) + "/examples/" + name);
    ASSERT_TRUE(in.ok()) << in.error;
    std::string why;
    // MaaText reports failure through why and returns the text; an empty why means the text is
    // complete.
    const std::string text = MaaText(in.design, why);
    ASSERT_EQ(why, "");
    ASSERT_TRUE(LooksMaaFile(text));
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    const FormatRead back = ReadMaaFile(text, {});
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_TRUE(back.warnings.empty());
    // From here plain equality is used, not a float tolerance: inches go out as metres in decimal
    // text and must come back as the very same float.
    const YagiDesign& a = in.design;
    const YagiDesign& b = back.design;
    EXPECT_EQ(a.Label, b.Label);
    EXPECT_EQ(a.FreqLow, b.FreqLow);
    EXPECT_EQ(a.FreqHigh, b.FreqHigh);
    EXPECT_EQ(a.Feed.kind, b.Feed.kind);
    EXPECT_EQ(a.Feed.DrivenEl, b.Feed.DrivenEl);
    ASSERT_EQ(a.Numel, b.Numel);
    for (int i = 1; i <= a.Numel; ++i) {
      // Section counts have to agree before the loop below indexes both designs by them.
      ASSERT_EQ(a.MaxSeg(i), b.MaxSeg(i));
      for (int j = 1; j <= a.MaxSeg(i); ++j) {
        EXPECT_EQ(a.SegDia(i, j), b.SegDia(i, j)) << i << "," << j;
        EXPECT_EQ(a.SegLen(i, j), b.SegLen(i, j)) << i << "," << j;
      }
      if (i < a.Numel) {
        EXPECT_EQ(a.ElSpace(i), b.ElSpace(i)) << i;
      }
    }
  }
  // A phased design is refused whole: no partial file, just the reason in why.
  const DesignRead phased = ReadAnyDesign(std::string(QYX_SOURCE_DIR) + "/examples/5el-20m.yag");
  std::string why;
  EXPECT_EQ(MaaText(phased.design, why), "");
  EXPECT_EQ(why, "a phased design: the .maa layout has no phasing line (a single-fed design "
                 "converts)");
}

}  // namespace
}  // namespace qyx
