// The [ground] and [stack] tables of a TOML design: read, written back in
// the design's unit, and refused where they do not describe a beam over a
// ground or a stack of beams.
#include <gtest/gtest.h>

#include <string>

#include "design/design_details.h"
#include "design/toml_design.h"

namespace qyx {
namespace {

// The cases append their tables straight onto this text, so its final newline must stay: without
// it "[ground]" would land on the tubes line. It is nine lines long, and the expected fault lines
// below count from that; a line added here shifts all of them.
constexpr const char* kDipole = R"(units = "m"
[band]
low = 14.0
high = 14.35
[feed]
kind = "single"
element = 1
[[element]]
tubes = [ { diameter = 0.025, length = 5 } ]
)";

// The read details hold lengths in inches while this design is in metres, so a height of 12 is
// expected as about 472.44 and a spacing of 6.3 as about 248.03.
constexpr double kInchesPerMetre = 1.0 / 0.0254;

TEST(TomlGround, ReadsTheGroundAndTheStackAndWritesThemBack) {
  struct Case {
    std::string tables;
    GroundKind kind;
    float permittivity, conductivity;
    int beams;
    StackDirection direction;
  };
  // A named ground must come out as numbers: "average", "poor" and "sea" all expect kReal with
  // their own constants, the same kind that bare permittivity and conductivity give. Without a
  // [stack] table, one vertical beam is expected.
  const Case cases[] = {
      {"", GroundKind::kFree, 0, 0, 1, StackDirection::kVertical},
      {"[ground]\nkind = \"free\"\n", GroundKind::kFree, 0, 0, 1, StackDirection::kVertical},
      {"[ground]\nkind = \"perfect\"\nheight = 12\n", GroundKind::kPerfect, 0, 0, 1,
       StackDirection::kVertical},
      {"[ground]\nkind = \"average\"\nheight = 12\n", GroundKind::kReal, 13, 0.005f, 1,
       StackDirection::kVertical},
      {"[ground]\nkind = \"sea\"\nheight = 12\n", GroundKind::kReal, 81, 5, 1,
       StackDirection::kVertical},
      {"[ground]\npermittivity = 7\nconductivity = 0.002\nheight = 12\n", GroundKind::kReal, 7,
       0.002f, 1, StackDirection::kVertical},
      {"[stack]\ncount = 2\nspacing = 6.3\n", GroundKind::kFree, 0, 0, 2,
       StackDirection::kVertical},
      {"[ground]\nkind = \"poor\"\nheight = 12\n[stack]\ncount = 3\nspacing = 6.3\n"
       "direction = \"horizontal\"\n",
       GroundKind::kReal, 5, 0.001f, 3, StackDirection::kHorizontal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tables);
    const TomlRead read = ReadTomlDesign(kDipole + c.tables, "d.toml");
    ASSERT_TRUE(read.ok()) << read.fault->message;
    std::string why;
    // Ground and stack travel in the details, apart from the design, so they have to be passed
    // here to be written. Empty text means failure, with the reason in why.
    const std::string text = TomlDesignText(read.design, why, read.details);
    ASSERT_FALSE(text.empty()) << why;
    // The same checks run on the first read and on a read of the written text, so a value lost or
    // altered in writing fails on the second pass.
    for (const TomlRead& r : {read, ReadTomlDesign(text, "again.toml")}) {
      ASSERT_TRUE(r.ok()) << text;
      const Ground& g = r.details.ground;
      EXPECT_EQ(g.kind, c.kind);
      EXPECT_FLOAT_EQ(g.permittivity, c.permittivity);
      EXPECT_FLOAT_EQ(g.conductivity, c.conductivity);
      if (c.kind != GroundKind::kFree) {
        EXPECT_FLOAT_EQ(g.height, static_cast<float>(12 * kInchesPerMetre));
      }
      EXPECT_EQ(r.details.stack.count, c.beams);
      EXPECT_EQ(r.details.stack.direction, c.direction);
      if (c.beams > 1) {
        EXPECT_FLOAT_EQ(r.details.stack.spacing, static_cast<float>(6.3 * kInchesPerMetre));
      }
    }
    // Lengths go back in the design's own unit, without float noise.
    if (c.kind != GroundKind::kFree) {
      // The needle runs through the remark to the line end, which pins the whole number: "height =
      // 12" alone would also match 12.00001.
      EXPECT_NE(text.find("height = 12  # the boom above the ground\n"), std::string::npos) << text;
    }
    if (c.beams > 1) {
      EXPECT_NE(text.find("spacing = 6.3  # boom to boom\n"), std::string::npos);
    }
    // A beam in free space is written as before, with neither table.
    EXPECT_EQ(text.find("[ground]") != std::string::npos, c.kind != GroundKind::kFree);
    // Comparing two truth values tests both directions: the table must be there for two or more
    // beams and absent for one.
    EXPECT_EQ(text.find("[stack]") != std::string::npos, c.beams > 1);
  }
}

TEST(TomlGround, RefusesWhatIsNoGroundOrStack) {
  struct Case {
    std::string tables;
    int line;
    std::string message;
  };
  const Case cases[] = {
      {"[ground]\nkind = \"perfect\"\n", 10,
       "the ground has no height: give the boom's height above it"},
      {"[ground]\nkind = \"clay\"\nheight = 3\n", 11,
       "kind must be one of \"free\", \"perfect\", \"very-good\", \"average\", \"poor\", \"sea\", "
       "\"fresh-water\""},
      {"[ground]\nheight = 3\n", 10,
       "the ground has no kind: give kind = \"free\", \"perfect\", \"very-good\", \"average\", "
       "\"poor\", \"sea\", \"fresh-water\", or permittivity and conductivity"},
      {"[ground]\nkind = \"average\"\nheight = 3\npermittivity = 10\n", 13,
       "a ground of kind \"average\" takes no permittivity or conductivity: leave out kind to give "
       "them"},
      {"[ground]\npermittivity = 10\nheight = 3\n", 11,
       "a real ground needs both permittivity and conductivity"},
      {"[ground]\npermittivity = 0.5\nconductivity = 0.01\nheight = 3\n", 11,
       "permittivity must be a number from 1 to 100"},
      {"[ground]\nkind = \"perfect\"\nheight = -3\n", 12,
       "height must be a number of metres above 0"},
      {"[ground]\nkind = \"perfect\"\nheight = 5000\n", 12, "height must be at most 1000 metres"},
      {"[ground]\nkind = \"free\"\nheight = 3\n", 12,
       "a beam in free space has no height: leave it out, or name a ground"},
      {"[stack]\ncount = 2\n", 10, "the stack has no spacing: give the distance from boom to boom"},
      {"[stack]\ncount = 9\nspacing = 3\n", 11,
       "count must be a whole number of beams from 1 to 8"},
      {"[stack]\ncount = 2.5\nspacing = 3\n", 11,
       "count must be a whole number of beams from 1 to 8"},
      {"[stack]\ncount = 2\nspacing = 3\ndirection = \"diagonal\"\n", 13,
       "direction must be \"vertical\" or \"horizontal\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tables);
    const TomlRead read = ReadTomlDesign(kDipole + c.tables, "d.toml");
    // This must be an ASSERT: a design that was accepted would have no fault for the next lines to
    // dereference.
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.fault->message, c.message);
    EXPECT_EQ(read.fault->line, c.line);
  }
}

}  // namespace
}  // namespace qyx
