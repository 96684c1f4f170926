// qyx-batch over ground and in stacks: the options and the design's own
// [ground] and [stack] give the same figures, free space keeps every byte it
// had, the refusals say what is missing, and the deck puts nec2c over the
// same ground.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../support/nec2c.h"
#include "../support/program_run.h"

namespace qyx::testing {
namespace {

Ran Batch(const std::string& arguments) {
  return RunCommand(std::string(QYX_BATCH_BINARY) + " " + arguments);
}

std::string Example(const std::string& name) {
  return "'" + (SourceDir() / "examples" / name).string() + "'";
}

using GroundBatch = InTempDir;

// The 20 m beam of the examples at 20 m over average ground, from the
// command line and from its own [ground] table: the same points; and with
// --ground free the free-space table it always had, byte for byte.
TEST_F(GroundBatch, OptionsAndTheDesignsOwnGroundAgree) {
  const std::string source = FileBytes(SourceDir() / "examples" / "3el-20m-single.toml");
  PutFile("grounded.toml", source + "\n[ground]\nkind = \"average\"\nheight = 787.4\n");
  const Ran by_option =
      Batch(Example("3el-20m-single.toml") + " --json --ground average --height 787.4in");
  const Ran by_file = Batch("grounded.toml --json");
  ASSERT_EQ(by_option.status, 0) << by_option.err;
  ASSERT_EQ(by_file.status, 0) << by_file.err;
  const auto points = [](const Ran& ran) {
    return nlohmann::json::parse(ran.out)["designs"][0]["points"];
  };
  EXPECT_EQ(points(by_option), points(by_file));
  const nlohmann::json centre = points(by_file)[9];
  // Over ground the lobe rises off the horizon and gains the ground's
  // reflection: some 5 to 6 dB over free space at a wavelength up.
  EXPECT_GT(centre["takeoff_deg"].get<double>(), 10.0);
  EXPECT_LT(centre["takeoff_deg"].get<double>(), 20.0);
  EXPECT_GT(centre["peak_gain_dbi"].get<double>() - centre["gain_dbi"].get<double>(), 4.5);
  // F/B over ground is flagged as the weakest figure.
  EXPECT_NE(by_file.err.find("F/B over ground is the model's weakest figure"), std::string::npos);

  const Ran free = Batch(Example("3el-20m-single.toml") + " --table --ground free");
  const Ran plain = Batch(Example("3el-20m-single.toml") + " --table");
  EXPECT_EQ(free.out, plain.out);
  EXPECT_EQ(free.err, plain.err);
  const Ran csv = Batch(Example("3el-20m-single.toml") + " --csv");
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
            "design,point,freq_mhz,gain_dbi,gain_dbd,fb_db,fr_db,beamwidth_e_deg,beamwidth_h_deg,"
            "feed_r_ohm,feed_x_ohm,swr,failed");
}

// A stack of two: its gain over one beam in every point, and the gain
// column the stack's.
TEST_F(GroundBatch, AStackGivesItsGainOverOneBeam) {
  const Ran one = Batch(Example("20el-70cm-single.toml") + " --csv");
  const Ran two = Batch(Example("20el-70cm-single.toml") + " --csv --stack 2 --stack-spacing 1.2m");
  ASSERT_EQ(two.status, 0) << two.err;
  std::istringstream a(one.out), b(two.out);
  std::string row_a, row_b;
  std::getline(a, row_a);
  std::getline(b, row_b);
  EXPECT_NE(row_b.find(",peak_gain_dbi,takeoff_deg,"), std::string::npos);
  int rows = 0;
  while (std::getline(a, row_a) && std::getline(b, row_b)) {
    std::vector<std::string> fa, fb;
    std::istringstream sa(row_a), sb(row_b);
    for (std::string f; std::getline(sa, f, ',');) fa.push_back(f);
    for (std::string f; std::getline(sb, f, ',');) fb.push_back(f);
    ASSERT_EQ(fb.size(), 22u) << row_b;
    const double stack_gain = std::stod(fb[21]);
    EXPECT_GT(stack_gain, 1.5);
    EXPECT_LT(stack_gain, 3.1);
    EXPECT_GT(std::stod(fb[3]), std::stod(fa[3]) + 1.5);
    ++rows;
  }
  EXPECT_EQ(rows, 19);
}

TEST_F(GroundBatch, RefusesWhatMakesNoGround) {
  struct Case {
    std::string arguments;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"--table --height 12m", 1, "a height needs a ground: give --ground"},
      {"--table --ground perfect", 1, "a beam over ground needs its height: give --height"},
      {"--table --stack 2", 1, "a stack needs the spacing of its beams: give --stack-spacing"},
      {"--table --ground clay --height 3m", 2, "'clay' is not a ground"},
      {"--table --ground perfect --height 0", 2, "'0' is not a height"},
      {"--table --ground perfect --height 1001m", 2, "'1001m' is too high: at most 1000 m"},
      {"--table --stack 9 --stack-spacing 3m", 2, "--stack"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Ran ran = Batch(Example("5el-20m.toml") + " " + c.arguments);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
  }
  // Low over real ground the model departs from NEC-2's: it says so.
  const Ran low = Batch(Example("5el-20m.toml") + " --table --ground average --height 5m");
  EXPECT_EQ(low.status, 0);
  EXPECT_NE(low.err.find("below 0.35 wavelength the model's figures over real ground depart"),
            std::string::npos)
      << low.err;
}

// The deck stands the beam at its height over the ground asked for.
TEST_F(GroundBatch, TheDeckIsOverTheSameGround) {
  const Ran ran = Batch(Example("5el-20m.toml") + " --nec deck.nec --ground average --height 20m");
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::string deck = File("deck.nec");
  // 20 m as the float of inches it is stored in holds it, to 0.1 micrometre.
  EXPECT_NE(deck.find("\nGM 0 0 0 0 0 0 0 19.9999994 0\n"), std::string::npos) << deck;
  EXPECT_NE(deck.find("\nGE 1\nGN 2 0 0 0 13 0.005\n"), std::string::npos) << deck;
  EXPECT_NE(deck.find("\nRP 0 91 2 1000 0 0 1 180\n"), std::string::npos) << deck;
}

// --check-nec over a ground runs nec2c over the same ground and compares
// the lobes: at the band's centre the 5-element beam a wavelength up over
// perfect ground within 0.2 dB and half a degree of nec2c (the limits the
// model is held to in tests/nec/ground_nec_test.cc).
TEST_F(GroundBatch, CheckNecComparesTheLobesOverTheSameGround) {
  SKIP_WITHOUT_NEC2C();
  const Ran ran = Batch(Example("5el-20m.toml") +
                        " --check-nec --nec-model equivalent --ground perfect --height 831in");
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(
      ran.out.find("Both over perfect ground at 831.0 in (nec2c: GN 1): the peak of the lobe"),
      std::string::npos)
      << ran.out;
  std::istringstream lines(ran.out);
  std::string line;
  bool seen = false;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int point = 0;
    double mhz, qyx, nec, diff, qyx_fb, nec_fb, fb_diff, r, x, nec_r, nec_x, qyx_elev, nec_elev;
    std::string j1, j2;
    if (!(fields >> point) || point != 10) continue;
    fields >> mhz >> qyx >> nec >> diff >> qyx_fb >> nec_fb >> fb_diff >> r >> j1 >> x >> nec_r >>
        j2 >> nec_x >> qyx_elev >> nec_elev;
    ASSERT_TRUE(fields) << line;
    EXPECT_NEAR(qyx, nec, 0.2) << line;
    EXPECT_NEAR(qyx_elev, nec_elev, 0.5) << line;
    EXPECT_GT(qyx_elev, 10.0);
    seen = true;
  }
  EXPECT_TRUE(seen) << ran.out;
}

}  // namespace
}  // namespace qyx::testing
