// Radii that GC cards give to wires of radius 0, read by the deck reader
// and held against nec2c's own reading of the same deck: the wire radius of
// every segment in its SEGMENTATION DATA.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "../support/nec2c.h"
#include "../support/program_run.h"
#include "formats/nec_reader.h"

namespace qyx::testing {
namespace {

constexpr double kMetresPerInch = 0.0254;
// nec2c prints the radius to 0.1 mm.
constexpr double kPrintedRadius = 0.5e-4;

// Three elements: a reflector of one tube whose radius a GC card gives, the
// driven element of a centre tube of radius 8 mm and two outer tubes of
// radius 0 each given 4 mm by a GC card that also tapers the segment lengths
// (each segment 0.8 times the one before towards -Y, 1.25 towards +Y, so
// that both shrink towards the tips), and a plain director.
constexpr const char* kDeck =
    "CM three elements, the driven one of two tubes, radii by GC cards\n"
    "CE\n"
    "GW 1 11 0 -0.55 0 0 0.55 0 0\n"
    "GC 0 0 1 0.006 0.006\n"
    "GW 21 5 0.3 -0.5 0 0.3 -0.2 0 0\n"
    "GC 0 0 0.8 0.004 0.004\n"
    "GW 2 5 0.3 -0.2 0 0.3 0.2 0 0.008\n"
    "GW 22 5 0.3 0.2 0 0.3 0.5 0 0\n"
    "GC 0 0 1.25 0.004 0.004\n"
    "GW 3 11 0.6 -0.45 0 0.6 0.45 0 0.005\n"
    "GE 0\n"
    "EX 0 2 3 0 1 0\n"
    "FR 0 3 0 0 140 5\n"
    "EN\n";

// The radius nec2c gives each tag's segments, metres, from the rows of its
// SEGMENTATION DATA: segment, X, Y, Z, length, alpha, beta, radius, I-, I,
// I+, tag. A tag whose segments disagree maps to -1.
std::map<int, double> SegmentRadii(const std::string& output) {
  std::map<int, double> radius;
  const std::size_t at = output.find("SEGMENTATION DATA");
  if (at == std::string::npos) return radius;
  std::istringstream lines(output.substr(at));
  std::string line;
  bool rows = false;
  while (std::getline(lines, line)) {
    std::istringstream row(line);
    int segment = 0;
    double x, y, z, length, alpha, beta, r;
    int before, self, after, tag;
    if (row >> segment >> x >> y >> z >> length >> alpha >> beta >> r >> before >> self >> after >>
        tag) {
      rows = true;
      const auto [it, fresh] = radius.emplace(tag, r);
      if (!fresh && it->second != r) it->second = -1;
    } else if (rows) {
      break;  // the first line after the table
    }
  }
  return radius;
}

using NecReaderGc = InTempDir;

TEST_F(NecReaderGc, TheRadiusOfAGcCardIsTheOneNec2cGivesItsSegments) {
  SKIP_WITHOUT_NEC2C();
  WriteFileBytes("gc.nec", kDeck);
  const Ran ran = RunCommand("'" + *Nec2cPath() + "' -i gc.nec -o gc.out");
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  const std::map<int, double> nec = SegmentRadii(FileBytes("gc.out"));

  const FormatRead read = ReadNecDeck(kDeck, {});
  ASSERT_TRUE(read.ok()) << read.error;
  const YagiDesign& d = read.design;
  ASSERT_EQ(d.Numel, 3);
  ASSERT_EQ(d.MaxSeg(1), 1);
  ASSERT_EQ(d.MaxSeg(2), 2);
  struct Wire {
    int tag;
    int element;
    int tube;  // 1 at the boom
  };
  for (const Wire w : {Wire{1, 1, 1}, Wire{21, 2, 2}, Wire{2, 2, 1}, Wire{22, 2, 2}, Wire{3, 3, 1}}) {
    SCOPED_TRACE("tag " + std::to_string(w.tag));
    ASSERT_EQ(nec.count(w.tag), 1u);
    ASSERT_GT(nec.at(w.tag), 0.0);
    const double radius = d.SegDia(w.element, w.tube) / 2 * kMetresPerInch;
    EXPECT_NEAR(radius, nec.at(w.tag), kPrintedRadius);
  }
}

}  // namespace
}  // namespace qyx::testing
