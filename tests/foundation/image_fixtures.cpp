#include "tests/foundation/image_fixtures.h"

#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include <jpeglib.h>

namespace gbtest {
namespace {

void AppendToVector(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// The colour of a quadrant: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
const uint8_t kQuadrants[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

int QuadrantOf(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  return (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
}

bool WriteLargePng(LargePicture kind, uint32_t width, uint32_t height, std::FILE* file) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  const bool interlaced = kind == LargePicture::kInterlacedGreyPng;
  const bool grey = kind == LargePicture::kOneBitGreyPng || interlaced;
  png_set_IHDR(png, info, width, height, grey ? 1 : 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB_ALPHA,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // libpng takes every row once a pass and keeps the pixels of the pass.
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  std::vector<uint8_t> row(png_get_rowbytes(png, info));
  for (uint32_t y = 0; y < height * uint32_t(passes); ++y) {
    // A row is the one above it but where the quadrants change.
    if (y % height == 0 || y % height == height / 2)
      for (uint32_t x = 0; x < width; ++x) {
        const int quadrant = QuadrantOf(x, y % height, width, height);
        if (grey) {
          const uint8_t bit = uint8_t(0x80 >> (x % 8));
          row[x / 8] = uint8_t(quadrant == 0 ? row[x / 8] & ~bit : row[x / 8] | bit);
        } else {
          std::copy(kQuadrants[quadrant], kQuadrants[quadrant] + 3, &row[size_t(x) * 4]);
          row[size_t(x) * 4 + 3] = 255;
        }
      }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

bool WriteLargeJpeg(LargePicture kind, uint32_t width, uint32_t height, std::FILE* file) {
  jpeg_compress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFailed;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  const bool photo = kind == LargePicture::kPhotoJpeg;
  jpeg_set_quality(&info, photo ? 85 : 75, TRUE);
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(width) * 3);
  uint32_t noise = 1;
  for (uint32_t y = 0; y < height; ++y) {
    // A row of quadrants is the one above it but where they change.
    const bool changes = photo || y == 0 || y == height / 2;
    for (uint32_t x = 0; changes && x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        uint8_t& sample = row[size_t(x) * 3 + size_t(c)];
        if (!photo) {
          sample = kQuadrants[QuadrantOf(x, y, width, height)][c];
          continue;
        }
        noise = noise * 1103515245u + 12345u;
        const double wave = std::sin(x / 300.0 + c) * std::cos(y / 200.0 - c);
        sample = uint8_t(std::clamp(int(128 + 90 * wave) + int(noise >> 16) % 21 - 10, 0, 255));
      }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool WriteLargePicture(LargePicture kind, uint32_t width, uint32_t height, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool png = kind != LargePicture::kProgressiveJpeg && kind != LargePicture::kPhotoJpeg;
  const bool written = png ? WriteLargePng(kind, width, height, file) : WriteLargeJpeg(kind, width, height, file);
  return std::fclose(file) == 0 && written;
}

std::vector<uint8_t> MakePng(const PngSpec& spec) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendToVector, NoFlush);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty())
    png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
  if (!spec.paletteAlpha.empty())
    png_set_tRNS(png, info, spec.paletteAlpha.data(), int(spec.paletteAlpha.size()), nullptr);
  if (spec.transparent) {
    png_color_16 color = *spec.transparent;
    png_set_tRNS(png, info, nullptr, 0, &color);
  }
  if (spec.background) {
    png_color_16 color = *spec.background;
    png_set_bKGD(png, info, &color);
  }
  if (spec.gamma > 0) png_set_gAMA(png, info, spec.gamma);
  png_write_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  // Rows the fixture leaves out are zero.
  std::vector<uint8_t> samples = spec.rows;
  samples.resize(std::max(samples.size(), rowBytes * spec.height));
  std::vector<png_bytep> rows(spec.height);
  for (uint32_t y = 0; y < spec.height; ++y) rows[y] = samples.data() + y * rowBytes;
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> MakeJpeg(uint32_t width, uint32_t height, int components, int colorSpace,
                              const std::vector<uint8_t>& samples, int quality, bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = J_COLOR_SPACE(colorSpace);
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  for (uint32_t y = 0; y < height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(y) * width * components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::vector<uint8_t> SmoothPixels(uint32_t width, uint32_t height, int bytes) {
  std::vector<uint8_t> pixels(size_t(width) * height * bytes);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < bytes; ++c)
        pixels[(size_t(y) * width + x) * bytes + c] = uint8_t(std::min(255u, 30 * unsigned(c) + 4 * x + 3 * y));
  return pixels;
}

}  // namespace gbtest
