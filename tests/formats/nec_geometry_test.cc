// The deck reader's geometry held to nec2c's own: decks that build wires by
// GM, GX, GS and GC, with tags out of order and tags of 0, are run through
// nec2c, and every segment of its SEGMENTATION DATA (centre, length, radius,
// tag, in its order) must be a segment of the wires the reader builds. A
// deck nec2c refuses for its geometry, the reader refuses too.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../support/nec2c.h"
#include "../support/program_run.h"
#include "formats/nec_reader.h"

namespace qyx {
namespace {

// nec2c prints metres to 4 decimals.
constexpr double kPrinted = 0.5e-4 + 1e-9;

struct Segment {
  double x = 0, y = 0, z = 0, length = 0, radius = 0;
  long long tag = 0;
};

// The rows of nec2c's SEGMENTATION DATA table.
std::vector<Segment> Nec2cSegments(const std::string& output) {
  std::vector<Segment> segments;
  const std::size_t table = output.find("SEG    COORDINATES OF SEGM CENTER");
  if (table == std::string::npos) return segments;
  std::istringstream in(output.substr(table));
  std::string line;
  std::getline(in, line);  // the heading
  std::getline(in, line);  // "No: X Y Z ..."
  while (std::getline(in, line)) {
    std::istringstream row(line);
    int number = 0;
    double alpha = 0, beta = 0;
    int before = 0, self = 0, after = 0;
    Segment s;
    if (!(row >> number >> s.x >> s.y >> s.z >> s.length >> alpha >> beta >> s.radius >> before >>
          self >> after >> s.tag)) {
      break;
    }
    segments.push_back(s);
  }
  return segments;
}

// The segments of the reader's wires, NEC-2's way: each wire cut into equal
// segments from its first end.
std::vector<Segment> ReaderSegments(const NecGeometry& g) {
  std::vector<Segment> segments;
  for (const NecGeometryWire& w : g.wires) {
    const double dx = w.b.x - w.a.x, dy = w.b.y - w.a.y, dz = w.b.z - w.a.z;
    const double n = static_cast<double>(w.segments);
    for (long long k = 1; k <= w.segments; ++k) {
      const double t = (static_cast<double>(k) - 0.5) / n;
      segments.push_back({w.a.x + dx * t, w.a.y + dy * t, w.a.z + dz * t,
                          std::sqrt(dx * dx + dy * dy + dz * dz) / n, w.radius, w.tag});
    }
  }
  return segments;
}

// The end every deck shares: a source on the structure's first segment
// and one frequency, so that nec2c runs.
constexpr const char* kProgram = "EX 0 0 1 0 1 0\nFR 0 1 0 0 100 0\nEN\n";

struct Deck {
  const char* what;
  const char* geometry;  // up to and with GE
};

const Deck kDecks[] = {
    {"tags out of order; GM copies from the first wire of tag 2 through the end, the tag-0 "
     "wire and the lower tag after it included, the higher tag before it left",
     "GW 5 3 0 -0.5 0 0 0.5 0 0.005\n"
     "GW 2 3 0.3 -0.5 0 0.3 0.5 0 0.005\n"
     "GW 0 3 0.6 -0.5 0 0.6 0.5 0 0.005\n"
     "GW 1 3 0.9 -0.5 0 0.9 0.5 0 0.005\n"
     "GM 10 1 0 0 0 0 0 1 2\n"
     "GE 0\n"},
    {"GM moves (no copies) and turns the wires from tag 7 on, raising their tags but not 0",
     "GW 9 5 0 -0.4 0 0 0.4 0 0.004\n"
     "GW 7 5 0.2 -0.4 0 0.2 0.4 0 0.004\n"
     "GW 0 5 0.4 -0.4 0 0.4 0.4 0 0.004\n"
     "GW 3 5 0.6 -0.4 0 0.6 0.4 0 0.004\n"
     "GM 100 0 0 0 30 0.1 0.2 0.3 7\n"
     "GE 0\n"},
    {"GM of the whole structure (first tag 0): two copies turned about X and shifted",
     "GW 4 3 0 -0.5 0 0 0.5 0 0.006\n"
     "GW 0 4 0.25 -0.45 0 0.25 0.45 0 0.006\n"
     "GM 3 2 45 0 0 0 0 0.5 0\n"
     "GE 0\n"},
    {"the first tag given twice: GM starts at its first wire",
     "GW 6 3 0 -0.5 0 0 0.5 0 0.005\n"
     "GW 8 3 0.3 -0.5 0 0.3 0.5 0 0.005\n"
     "GW 6 3 0.6 -0.5 0 0.6 0.5 0 0.005\n"
     "GM 1 1 0 0 0 0.05 0 0 6\n"
     "GE 0\n"},
    {"GX in all three planes: z first, then y, then x, the increment doubling, tag 0 kept",
     "GW 5 2 0.1 0 0.2 0.1 0.5 0.2 0.005\n"
     "GW 0 2 0.3 0 0.4 0.3 0.5 0.4 0.005\n"
     "GX 10 111\n"
     "GE 0\n"},
    {"GX in y alone after tags out of order, then GM from a reflected tag",
     "GW 3 4 0 0 0 0 0.5 0 0.005\n"
     "GW 1 4 0.3 0 0 0.3 0.45 0 0.005\n"
     "GX 20 010\n"
     "GM 0 1 0 0 0 0.6 0 0 21\n"
     "GE 0\n"},
    {"GS scales wires given in millimetres, GC gives a radius, GM then copies from tag 2",
     "GW 2 3 0 -500 0 0 500 0 0\n"
     "GC 0 0 1 4 4\n"
     "GW 1 3 300 -480 0 300 480 0 5\n"
     "GS 0 0 0.001\n"
     "GM 5 1 0 0 90 0 0 0 2\n"
     "GE 0\n"},
};

class NecGeometry2c : public testing::InTempDir {};

TEST_F(NecGeometry2c, TheReaderBuildsTheSegmentsNec2cBuilds) {
  SKIP_WITHOUT_NEC2C();
  for (const Deck& d : kDecks) {
    SCOPED_TRACE(d.what);
    const std::string deck = std::string("CM geometry\nCE\n") + d.geometry + kProgram;
    PutFile("deck.nec", deck);
    const testing::Ran ran = testing::RunCommand(*testing::Nec2cPath() + " -ideck.nec -oout.txt");
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::vector<Segment> nec = Nec2cSegments(File("out.txt"));
    ASSERT_FALSE(nec.empty()) << File("out.txt");
    const NecGeometry g = ReadNecGeometry(deck);
    ASSERT_TRUE(g.error.empty()) << g.error;
    const std::vector<Segment> ours = ReaderSegments(g);
    ASSERT_EQ(ours.size(), nec.size());
    for (std::size_t i = 0; i < nec.size(); ++i) {
      SCOPED_TRACE("segment " + std::to_string(i + 1));
      EXPECT_NEAR(ours[i].x, nec[i].x, kPrinted);
      EXPECT_NEAR(ours[i].y, nec[i].y, kPrinted);
      EXPECT_NEAR(ours[i].z, nec[i].z, kPrinted);
      EXPECT_NEAR(ours[i].length, nec[i].length, kPrinted);
      EXPECT_NEAR(ours[i].radius, nec[i].radius, kPrinted);
      EXPECT_EQ(ours[i].tag, nec[i].tag);
    }
  }
}

TEST_F(NecGeometry2c, AFirstTagNoWireHasIsRefusedAsNec2cRefusesIt) {
  SKIP_WITHOUT_NEC2C();
  const std::string deck = std::string("CM geometry\nCE\n") +
                           "GW 5 3 0 -0.5 0 0 0.5 0 0.005\n"
                           "GW 2 3 0.3 -0.5 0 0.3 0.5 0 0.005\n"
                           "GM 10 1 0 0 0 0 0 1 4\n"
                           "GE 0\n" +
                           kProgram;
  PutFile("deck.nec", deck);
  const testing::Ran ran = testing::RunCommand(*testing::Nec2cPath() + " -ideck.nec -oout.txt");
  EXPECT_NE(ran.status, 0);
  EXPECT_NE(File("out.txt").find("NO SEGMENT HAS AN ITAG OF 4"), std::string::npos);
  EXPECT_EQ(ReadNecGeometry(deck).error,
            "line 5: GM card: no wire has tag 4, the first tag it moves (0 moves the whole "
            "structure)");
  EXPECT_EQ(ReadNecDeck(deck, {}).error, ReadNecGeometry(deck).error);
}

}  // namespace
}  // namespace qyx
