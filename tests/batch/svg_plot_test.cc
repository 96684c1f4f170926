// The plot rendered by a real SVG renderer (rsvg-convert) and the picture
// read back with libpng: the size it declares, and ink of every curve's
// colour on a white page.
#include "batch/svg_plot.h"

#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/program_run.h"

namespace qyx::testing {
namespace {

struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<unsigned char> rgb;  // row by row, three bytes a pixel
};

Picture ReadPng(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    return Picture{};
  }
  picture.width = image.width;
  picture.height = image.height;
  return picture;
}

// Antialiased edges blend a colour with the white page; a line two pixels
// wide still has pixels within this distance of its own colour.
constexpr int kColourTolerance = 40;
// Text, grid and six curves cover well over this share of the page.
constexpr double kLeastInkShare = 0.03;

int CountNear(const Picture& p, int r, int g, int b) {
  int n = 0;
  for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
    if (std::abs(p.rgb[i] - r) <= kColourTolerance && std::abs(p.rgb[i + 1] - g) <= kColourTolerance &&
        std::abs(p.rgb[i + 2] - b) <= kColourTolerance) {
      ++n;
    }
  }
  return n;
}

// Renders `svg` to PNG; false when the renderer refuses it.
bool Render(const std::string& svg, const std::string& png) {
  WriteFileBytes("plot.svg", svg);
  const std::string command =
      std::string(RSVG_CONVERT) + " plot.svg -o '" + png + "' 2>renderer.txt";
  return std::system(command.c_str()) == 0;
}

using SvgPlotTest = InTempDir;

DesignAnalysis Example(const char* name) {
  AnalysisOptions options;
  options.keep_levels = true;
  return AnalyseDesign((SourceDir() / "examples" / name).string(), options);
}

TEST_F(SvgPlotTest, RendersToAPictureOfItsSizeWithEveryCurve) {
  const DesignAnalysis a = Example("5el-20m.yag");
  ASSERT_TRUE(a.ok()) << a.error;
  ASSERT_TRUE(Render(SvgPlot(a), "plot.png")) << File("renderer.txt");
  const Picture p = ReadPng("plot.png");
  EXPECT_EQ(p.width, static_cast<unsigned>(kSvgWidth));
  EXPECT_EQ(p.height, static_cast<unsigned>(kSvgHeight));
  const int pixels = static_cast<int>(p.width * p.height);
  ASSERT_GT(pixels, 0);
  const int white = CountNear(p, 255, 255, 255);
  EXPECT_GT(pixels - white, kLeastInkShare * pixels);
  EXPECT_GT(CountNear(p, 0x1f, 0x5f, 0xbf), 0) << "first point's blue";
  EXPECT_GT(CountNear(p, 0x2a, 0x9d, 0x3a), 0) << "middle point's green";
  EXPECT_GT(CountNear(p, 0xc8, 0x32, 0x2a), 0) << "last point's red";
}

TEST_F(SvgPlotTest, ContentsNameThePointsRingsAndAxes) {
  const std::string svg = SvgPlot(Example("5el-20m.yag"));
  for (const char* text : {">E plane<", ">H plane<", ">0\u00B0 forward<", ">-3 dB<", ">-10 dB<",
                           ">-20 dB<", ">-30 dB<", ">0 dB<", "point 1, 14.000 MHz",
                           "point 10, 14.175 MHz", "point 19, 14.350 MHz", ">Frequency (MHz)<",
                           ">Forward gain (dBi)<", ">F/B (dB)<"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

TEST_F(SvgPlotTest, LabelIsEscapedAndAFailedPointIsNamed) {
  DesignAnalysis a = Example("3el-20m.yag");
  ASSERT_TRUE(a.ok()) << a.error;
  const std::string label = "<3 el> & \"test\"";
  std::fill(a.design.Label.begin(), a.design.Label.end(), ' ');
  std::copy(label.begin(), label.end(), a.design.Label.begin());
  a.points[kSweepPoints - 1].failed = true;
  const std::string svg = SvgPlot(a);
  EXPECT_NE(svg.find("&lt;3 el&gt; &amp; &quot;test&quot;"), std::string::npos);
  EXPECT_NE(svg.find("point 19, 14.350 MHz (failed, not drawn)"), std::string::npos);
  EXPECT_TRUE(Render(svg, "escaped.png")) << File("renderer.txt");
}

}  // namespace
}  // namespace qyx::testing
