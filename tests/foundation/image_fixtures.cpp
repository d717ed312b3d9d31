/*
 * Produces the pictures the image tests read, using libpng and libjpeg directly. One part streams
 * large PNG or JPEG pictures to an open file one row at a time. Another part builds PNG or JPEG
 * bytes in memory from a spec or a sample buffer. A third part assembles JPEG marker sequences by
 * hand for progressive-decoding edge cases. The libpng and libjpeg writers catch library errors by
 * jumping back to a setjmp point, which frees the library state and reports failure. The streaming
 * writers keep one row buffer and refill it only on the rows where the quadrant colours change.
 */
#include "tests/foundation/image_fixtures.h"

#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include <jpeglib.h>

namespace gbtest {
namespace {

// Receives libpng's output through the io pointer that MakePng sets with png_set_write_fn,
// appending each chunk to the caller's vector.
void AppendToVector(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Output goes to memory, so there is nothing to flush.
void NoFlush(png_structp) {}

// The colour of a quadrant: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
const uint8_t kQuadrants[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// The halves round down: for width 5, width / 2 is 2, so columns 2 to 4 count as right and the
// right half is one column wider.
int QuadrantOf(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  return (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
}

bool WriteLargePng(LargePicture kind, uint32_t width, uint32_t height, std::FILE* file) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A failure to create either libpng struct ends the write with false before any output.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng jumps back here on any later error; the structs are destroyed and the caller gets
  // false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  // The UP filter turns a row equal to the one above into zeros, so most rows compress to almost
  // nothing.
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
          // Pixels are packed most significant bit first: x = 9 lands in byte 1 under mask 0x40.
          // Quadrant 0 clears its bit to black, and the other quadrants set it to white.
          const uint8_t bit = uint8_t(0x80 >> (x % 8));
          row[x / 8] = uint8_t(quadrant == 0 ? row[x / 8] & ~bit : row[x / 8] | bit);
        } else {
          // Each RGBA pixel takes 4 bytes: the quadrant's colour, then an opaque alpha of 255.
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

// manager is the first member, so the err pointer libjpeg hands back can be cast to this struct to
// reach jump.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces libjpeg's error exit with a jump back to the setjmp in WriteLargeJpeg.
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
  // The progressive and photo kinds use libjpeg's standard progressive scan script; the baseline
  // kind keeps a single sequential scan.
  if (kind != LargePicture::kBaselineJpeg) jpeg_simple_progression(&info);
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
        // A linear congruential step. Bits 16 and up, taken modulo 21 and less 10, add noise from
        // -10 to 10. Where the wave is 0, samples fall between 118 and 138.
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
  // Any kind not listed as a JPEG is written as a PNG.
  const bool png = kind != LargePicture::kProgressiveJpeg && kind != LargePicture::kPhotoJpeg &&
                   kind != LargePicture::kBaselineJpeg;
  const bool written = png ? WriteLargePng(kind, width, height, file) : WriteLargeJpeg(kind, width, height, file);
  // The file is closed whether or not writing succeeded, and the result is true only when both the
  // write and the close succeed.
  return std::fclose(file) == 0 && written;
}

std::vector<uint8_t> MakePng(const PngSpec& spec) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // On a libpng error, the bytes gathered so far are dropped and an empty vector is returned.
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
  // Short data is padded with zeros, and longer data is kept. A 3 x 2 RGB 8-bit picture has 9
  // bytes per row and so needs 18 bytes.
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
  // jpeg_mem_dest allocates the output buffer and grows it as needed; it is copied into a vector,
  // then released with free.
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
    // samples must hold width x height x components bytes. The const_cast exists because libjpeg
    // takes rows as non-const pointers.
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

// Each segment's length field counts its own two bytes: a 65-byte body is written as 0x00 0x43.
std::vector<uint8_t> MakeLargeProgressiveJpegStart(uint32_t width, uint32_t height, size_t dataBytes) {
  std::vector<uint8_t> file = {0xFF, 0xD8};
  auto segment = [&file](uint8_t marker, const std::vector<uint8_t>& body) {
    file.insert(file.end(), {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)});
    file.insert(file.end(), body.begin(), body.end());
  };
  std::vector<uint8_t> table = {0};  // 8-bit table 0, every step 1
  table.resize(65, 1);
  segment(0xDB, table);
  // Progressive, 8 bits, one grey component (id 1, 1 x 1, table 0).
  segment(0xC2, {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11, 0});
  // DC table 0: the one code "0", for the difference category 0.
  std::vector<uint8_t> dc = {0x00, 1};
  // The Huffman table's class and id byte is followed by 16 counts of codes by length, one code of
  // length 1 here, and then its single symbol 0.
  dc.resize(17, 0);
  dc.push_back(0);
  segment(0xC4, dc);
  // One component with id 1, DC table 0, spectral band 0 to 0, and approximation bits 0.
  segment(0xDA, {1, 1, 0x00, 0, 0, 0x00});  // the DC scan, first pass
  // With the single one-bit code "0", every zero bit decodes as DC difference category 0.
  file.resize(file.size() + dataBytes, 0);
  return file;
}

std::vector<uint8_t> AddEmptyScans(const std::vector<uint8_t>& jpeg, int count, uint32_t blocks) {
  // The end marker is removed here and written again after the added scans.
  if (jpeg.size() < 4 || jpeg[jpeg.size() - 2] != 0xFF || jpeg[jpeg.size() - 1] != 0xD9) return {};
  std::vector<uint8_t> file(jpeg.begin(), jpeg.end() - 2);
  // AC table 1: the one code "0", for a run of 2^14 and more blocks at
  // the end of their bands (EOB14, its 14 bits following).
  std::vector<uint8_t> table = {0xFF, 0xC4, 0, 20, 0x11, 1};
  table.resize(table.size() + 15, 0);
  table.push_back(0xE0);
  file.insert(file.end(), table.begin(), table.end());
  // Bands 1 to 63 of component 1, first pass (Ah 0, Al 0), every block at
  // its band's end: a run of 2^14 (the code and 14 bits of 0) for each
  // 2^14 blocks, padded with ones.
  std::vector<uint8_t> scan = {0xFF, 0xDA, 0, 8, 1, 1, 0x01, 1, 63, 0x00};
  // Each 16384 blocks take 15 bits. For example, 20000 blocks need 2 runs, which is 30 bits in 4
  // bytes. The last byte's low 2 bits are then padded with ones, giving (1 << 2) - 1 = 3.
  const size_t bits = size_t((blocks + 16383) / 16384) * 15;
  scan.resize(scan.size() + (bits + 7) / 8, 0);
  if (bits % 8 != 0) scan.back() = uint8_t((1u << (8 - bits % 8)) - 1);
  for (int i = 0; i < count; ++i) file.insert(file.end(), scan.begin(), scan.end());
  file.insert(file.end(), {0xFF, 0xD9});
  return file;
}

}  // namespace gbtest
