// Pictures made in memory for the image tests, written directly with libpng
// and libjpeg so that every colour type and option can be produced.
#pragma once

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gbtest {

struct PngSpec {
  uint32_t width = 1;
  uint32_t height = 1;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  // Rows in the file's own sample layout (16-bit samples big-endian, bit
  // depths below 8 packed), without filter bytes; missing rows are zero.
  std::vector<uint8_t> rows;
  std::vector<png_color> palette;
  std::vector<uint8_t> paletteAlpha;        // tRNS of a palette picture
  std::optional<png_color_16> transparent;  // tRNS of a grey or RGB picture
  std::optional<png_color_16> background;   // bKGD
  double gamma = 0;                         // gAMA when non-zero
  bool interlaced = false;
};

std::vector<uint8_t> MakePng(const PngSpec& spec);

// A JPEG of `components` samples per pixel in `colorSpace` (JCS_RGB,
// JCS_GRAYSCALE, JCS_CMYK); CMYK pictures get the Adobe marker and must be
// given inverted ink values, as Adobe's programs store them. Progressive
// pictures have libjpeg's usual scans.
std::vector<uint8_t> MakeJpeg(uint32_t width, uint32_t height, int components, int colorSpace,
                              const std::vector<uint8_t>& samples, int quality = 95, bool progressive = false);

// width x height pixels of `bytes` channels whose values vary smoothly with
// the position (channel c of pixel (x, y) is 30 c + 4 x + 3 y, up to 255).
std::vector<uint8_t> SmoothPixels(uint32_t width, uint32_t height, int bytes);

// Pictures of many pixels written row by row straight to a file, never
// held whole: what a user may pick as an installer's picture or a
// window's shape. Each but the photo shows four quadrants of solid colour
// (red, green above, blue, white below; the grey one black where the red
// is and white elsewhere), so that a picture drawn into a box shows where
// each went.
enum class LargePicture {
  kOneBitGreyPng,    // 1-bit grey, few bytes: every row after the first
                     // filtered by the one above it
  kInterlacedGreyPng,  // the same, interlaced
  kRgbaPng,          // 8-bit RGBA, opaque, filtered the same way
  kProgressiveJpeg,  // progressive JPEG, 4:2:0, quality 75
  kPhotoJpeg,        // progressive JPEG, 4:2:0, quality 85, of smooth
                     // colours with noise, as a photo is
  kBaselineJpeg,     // baseline JPEG, 4:2:0, quality 75, of the quadrants
};

// Writes the picture; false when it cannot be written.
bool WriteLargePicture(LargePicture kind, uint32_t width, uint32_t height, const std::string& path);

// The start of a progressive grey JPEG of the size: its tables, frame and
// first scan, whose data is `dataBytes` zero bytes (each block's DC the
// same) and which ends there, unfinished. Enough to show a frame that is
// too large for its coefficients, at few bytes.
std::vector<uint8_t> MakeLargeProgressiveJpegStart(uint32_t width, uint32_t height, size_t dataBytes);

// A progressive JPEG of one grey component (id 1) of `blocks` blocks,
// with `count` scans added before its end that change nothing: each a
// first pass of bands 1 to 63 in which every block is at its bands' end.
// Empty for data that does not end with an end marker.
std::vector<uint8_t> AddEmptyScans(const std::vector<uint8_t>& jpeg, int count, uint32_t blocks);

}  // namespace gbtest
