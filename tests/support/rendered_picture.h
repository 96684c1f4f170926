// An SVG picture rendered by a real renderer (rsvg-convert) and read back
// with libpng, so that a test can look at its pixels as a person would.
#ifndef QYX_TESTS_SUPPORT_RENDERED_PICTURE_H_
#define QYX_TESTS_SUPPORT_RENDERED_PICTURE_H_

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "program_run.h"

namespace qyx::testing {

struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<unsigned char> rgb;  // row by row, three bytes a pixel
};

inline Picture ReadPng(const std::string& path) {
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
inline constexpr int kColourTolerance = 40;

struct Rgb {
  int r, g, b;
};

inline Rgb ColourOf(const std::string& hex) {
  const long v = std::strtol(hex.c_str() + 1, nullptr, 16);
  return {static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF)};
}

inline bool Near(const Picture& p, std::size_t i, Rgb c) {
  return std::abs(p.rgb[i] - c.r) <= kColourTolerance && std::abs(p.rgb[i + 1] - c.g) <= kColourTolerance &&
         std::abs(p.rgb[i + 2] - c.b) <= kColourTolerance;
}

// Renders `svg` to PNG (in the current directory, with plot.svg beside it);
// false when the renderer refuses it, which it then says in renderer.txt.
inline bool Render(const std::string& svg, const std::string& png) {
  WriteFileBytes("plot.svg", svg);
  const std::string command =
      std::string(RSVG_CONVERT) + " plot.svg -o '" + png + "' 2>renderer.txt";
  return std::system(command.c_str()) == 0;
}

}  // namespace qyx::testing

#endif  // QYX_TESTS_SUPPORT_RENDERED_PICTURE_H_
