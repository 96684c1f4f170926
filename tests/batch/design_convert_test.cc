// qyx-batch with TOML designs, run as a program: conversion both ways and
// its refusals, a design told by its content whatever its name, the
// warnings of likely typing errors, and the error that names the place.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/program_run.h"
#include "../support/nec2c.h"

namespace qyx::testing {
namespace {

namespace fs = std::filesystem;

// qyx-batch with `arguments`, in the working directory.
Ran Batch(const std::string& arguments) {
  return RunCommand(std::string(QYX_BATCH_BINARY) + " " + arguments);
}

std::string Example(const std::string& name) { return (SourceDir() / "examples" / name).string(); }

using TomlBatch = InTempDir;

TEST_F(TomlBatch, PhasedDesignThereAndBackIsByteIdenticalWithTheSameFigures) {
  const std::string original = Example("5el-20m.yag");
  ASSERT_EQ(Batch("--convert 5el.toml '" + original + "'").status, 0);
  const Ran back = Batch("--convert 5el.yag 5el.toml");
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.err, "");
  EXPECT_EQ(File("5el.yag"), FileBytes(original));

  // Every figure printed at full float precision, the design column apart.
  const Ran fixed = Batch("--csv '" + original + "'");
  const Ran toml = Batch("--csv 5el.toml");
  ASSERT_EQ(fixed.status, 0);
  ASSERT_EQ(toml.status, 0);
  EXPECT_EQ(CsvFigures(toml.out), CsvFigures(fixed.out));
}

TEST_F(TomlBatch, RefusesWhatCannotOrMustNotBeWritten) {
  const std::string single = Example("3el-20m-single.toml");
  const Ran to_yag = Batch("--convert single.yag '" + single + "'");
  EXPECT_EQ(to_yag.status, 1);
  EXPECT_EQ(to_yag.err, "qyx-batch: " + single +
                            ": cannot be converted to single.yag: a single-fed design cannot be "
                            "stored in the fixed-column design file, which knows only the phased "
                            "pair of elements 2 and 3\n");
  EXPECT_FALSE(fs::exists("single.yag"));

  // An existing file, the input itself included, is never written over.
  PutFile("mine.toml", "# my own design\n");
  const Ran over = Batch("--convert mine.toml '" + Example("3el-20m.yag") + "'");
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err,
            "qyx-batch: mine.toml: already exists; a conversion never writes over a file\n");
  EXPECT_EQ(File("mine.toml"), "# my own design\n");
  PutFile("in.yag", FileBytes(Example("3el-20m.yag")));
  EXPECT_EQ(Batch("--convert in.yag in.yag").status, 1);
  EXPECT_EQ(File("in.yag"), FileBytes(Example("3el-20m.yag")));

  const Ran suffix = Batch("--convert out.txt '" + Example("3el-20m.yag") + "'");
  EXPECT_EQ(suffix.status, 2);
  EXPECT_EQ(suffix.err,
            "qyx-batch: out.txt: the converted design's name must end in .toml (a "
            "TOML design), .yag (the fixed-column file) or .maa (a .maa file)\n");
  EXPECT_EQ(Batch("--convert two.toml in.yag in.yag").status, 2);
  EXPECT_EQ(Batch("--convert csv.toml --csv in.yag").status, 2);
  // Nothing but the files the test made.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_))
    files += e.path().filename() != "stdout.txt" && e.path().filename() != "stderr.txt";
  EXPECT_EQ(files, 2);
}

TEST_F(TomlBatch, TellsTheKindByContentAndNamesTheFaultsPlace) {
  // A TOML design under a name of the fixed-column kind, and the reverse.
  PutFile("beam.yag", FileBytes(Example("3el-20m-single.toml")));
  PutFile("beam.design", FileBytes(Example("3el-20m.yag")));
  const Ran toml = Batch("--csv beam.yag");
  EXPECT_EQ(toml.status, 0) << toml.err;
  EXPECT_NE(toml.out.find("beam.yag,1,14,"), std::string::npos) << toml.out;
  const Ran fixed = Batch("beam.design");
  EXPECT_EQ(fixed.status, 0) << fixed.err;

  std::string text = FileBytes(Example("3el-20m-single.toml"));
  const std::string tube = "diameter = 1.0, length = 198.0";
  ASSERT_NE(text.find(tube), std::string::npos);
  text.replace(text.find(tube), tube.size(), "diameter = 1.0, length = 0");
  PutFile("bad.toml", text);
  const Ran bad = Batch("bad.toml");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "qyx-batch: bad.toml: line 22, column 38: length must be a number of inches "
            "above 0\n");
  EXPECT_EQ(bad.out, "");
}

// Each likely typing error in a design that is otherwise fine: the run goes
// on, and standard error names the element and the figure.
TEST_F(TomlBatch, WarnsOfLikelyTypingErrorsAndStillRuns) {
  struct Case {
    const char* situation;
    const char* from;
    const char* to;
    const char* warning;
  };
  const Case cases[] = {
      {"a length typed in feet where inches are meant", "length = 186.3", "length = 15.525",
       // A uniform tube is its own equivalent: 2 x 15.525 in over half of
       // 11802.85 / 14 and of 11802.85 / 14.35 inches.
       "element 3: equivalent length 0.07366 to 0.075502 of a half wave across the band, far from "
       "resonance (a length mistyped?)"},
      {"positions out of order", "position = 270.528", "position = 100",
       "element 3: stands 25.46 in behind element 2 (spacing -25.46 in); elements go from the "
       "rear forwards"},
      {"elements closer than their tubes", "position = 125.46", "position = 0.5",
       "element 1: spacing 0.5 in to element 2 is smaller than the tubes beside it (1 in and 1 "
       "in across)"},
      {"band edges swapped", "low = 14.0\nhigh = 14.35", "low = 14.35\nhigh = 14.0",
       "band: the low edge 14.35 MHz lies above the high edge 14 MHz; the sweep runs downwards "
       "(edges swapped?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    std::string text = FileBytes(Example("3el-20m-single.toml"));
    ASSERT_NE(text.find(c.from), std::string::npos);
    text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    PutFile("typo.toml", text);
    const Ran ran = Batch("typo.toml");
    EXPECT_EQ(ran.status, 0);
    EXPECT_NE(ran.out.find("Forward Gain"), std::string::npos);
    EXPECT_NE(ran.err.find("qyx-batch: typo.toml: warning: " + std::string(c.warning) + "\n"),
              std::string::npos)
        << ran.err;
  }
  // The examples themselves are warned of nothing.
  for (const auto& e : fs::directory_iterator(SourceDir() / "examples")) {
    if (e.path().extension() != ".toml" && e.path().extension() != ".yag") continue;
    const Ran ran = Batch("'" + e.path().string() + "'");
    EXPECT_EQ(ran.status, 0) << e.path();
    EXPECT_EQ(ran.err, "") << e.path();
  }
}

TEST_F(TomlBatch, SingleFedDesignChecksAgainstNec2c) {
  SKIP_WITHOUT_NEC2C();
  const Ran ran = Batch("--check-nec '" + Example("3el-20m-single.toml") + "'");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find("QYX beside nec2c"), std::string::npos);
  // A feed impedance on every line: the single feed has one everywhere.
  EXPECT_EQ(ran.out.find(" -\n"), std::string::npos) << ran.out;
}

}  // namespace
}  // namespace qyx::testing
