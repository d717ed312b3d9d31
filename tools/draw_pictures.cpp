// Draws the bundle's pictures: the splash picture "splash.png" (420 x 260),
// the application icon "app.icns" (one 128 x 128 PNG member) and the
// installers' default picture "installer_splash.png" (300 x 200), into a
// folder.
//
//   gb_draw_pictures <output folder>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tool_options.h"

namespace {

// Channels are floats meant to lie in 0..1; EncodePng clamps each one before scaling it to a byte.
struct Color {
  float r, g, b, a;
};

// Pixels are stored row by row, so (x, y) sits at y * width + x; At does no bounds check, so
// callers keep x and y inside the canvas.
struct Canvas {
  int width, height;
  std::vector<Color> pixels;
  Canvas(int w, int h, Color fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  Color& At(int x, int y) { return pixels[size_t(y) * width + x]; }
};

// Linear blend per channel: t = 0 gives a, t = 1 gives b, and t = 0.55 moves a pixel 55% of the
// way towards b.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Adds light of a colour with a strength 0..1 (alpha grows with it).
void AddLight(Color& pixel, Color light, float strength) {
  // Sparkle passes core + 0.8 * rays, which reaches 1 + 0.8 * 2 = 2.6 at a sparkle's centre, so
  // the strength is clamped to 1.
  strength = std::clamp(strength, 0.0f, 1.0f);
  pixel.r = std::min(1.0f, pixel.r + light.r * strength);
  pixel.g = std::min(1.0f, pixel.g + light.g * strength);
  pixel.b = std::min(1.0f, pixel.b + light.b * strength);
  // Alpha keeps the strongest light a pixel received; on a transparent canvas such as the icon's
  // glow layer it records the light's strength.
  pixel.a = std::max(pixel.a, strength);
}

// A four-pointed sparkle: a bright core with two thin rays.
void Sparkle(Canvas& canvas, float cx, float cy, float size, Color light) {
  // Only a square of 2 * reach pixels around the centre is visited (size 7 gives reach 22),
  // clipped to the canvas so At stays in range.
  const int reach = int(size * 3) + 1;
  for (int y = std::max(0, int(cy) - reach); y < std::min(canvas.height, int(cy) + reach); ++y) {
    for (int x = std::max(0, int(cx) - reach); x < std::min(canvas.width, int(cx) + reach); ++x) {
      // Distances are measured from the pixel's centre, hence the 0.5.
      const float dx = std::fabs(float(x) + 0.5f - cx), dy = std::fabs(float(y) + 0.5f - cy);
      const float core = std::exp(-(dx * dx + dy * dy) / (size * size * 0.5f));
      // Each term is a ray along one axis: it fades over 0.9 * size along that axis, and its
      // thickness across the axis is fixed and does not grow with size.
      const float rays = std::exp(-dx / (size * 0.9f)) * std::exp(-dy * dy / 0.8f) +
                         std::exp(-dy / (size * 0.9f)) * std::exp(-dx * dx / 0.8f);
      AddLight(canvas.At(x, y), light, core + 0.8f * rays);
    }
  }
}

// A small fixed generator so that every build draws the same pictures.
struct Random {
  uint32_t state;
  float Next() {
    // Linear congruential step modulo 2^32 by unsigned wraparound; Next keeps the top 24 bits and
    // divides by 2^24, giving a value in [0, 1).
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
  }
};

// The night sky of the splash pictures, laid out for 420 x 260 and scaled
// to the canvas.
Canvas DrawSplash(int width, int height) {
  const Color top{0.05f, 0.07f, 0.20f, 1}, bottom{0.27f, 0.14f, 0.43f, 1};
  // Positions are given for 420 x 260 and scaled; for the 300 x 200 installer picture sx is about
  // 0.714 and sy about 0.769.
  const float sx = float(width) / 420.0f, sy = float(height) / 260.0f;
  Canvas canvas(width, height, top);
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) {
      Color& pixel = canvas.At(x, y);
      pixel = Mix(top, bottom, float(y) / float(canvas.height - 1));
      // An elliptical haze centred on the bright star at (300, 70) in layout units.
      const float dx = (float(x) - 300.0f * sx) / (160.0f * sx), dy = (float(y) - 70.0f * sy) / (110.0f * sy);
      AddLight(pixel, {0.30f, 0.25f, 0.45f, 1}, 0.6f * std::exp(-(dx * dx + dy * dy)));
    }
  Random random{20061};
  for (int i = 0; i < 60; ++i) {
    // Stars fall only in the top 170 layout units, above the dark band that starts at 190.
    const float x = random.Next() * float(canvas.width), y = random.Next() * 170.0f * sy;
    // The product of two uniform values favours small stars; sizes range from 0.6 to 3.8.
    const float size = 0.6f + random.Next() * random.Next() * 3.2f;
    Sparkle(canvas, x, y, size, {0.9f, 0.85f, 1.0f, 1});
  }
  Sparkle(canvas, 300 * sx, 70 * sy, 7, {1.0f, 0.95f, 0.8f, 1});
  // A calm band at the foot for the version and notice lines.
  for (int y = int(190 * sy); y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) canvas.At(x, y) = Mix(canvas.At(x, y), {0.03f, 0.03f, 0.08f, 1}, 0.55f);
  return canvas;
}

Canvas DrawIcon() {
  const int size = 128;
  Canvas canvas(size, size, {0, 0, 0, 0});
  // The tile's straight edges lie 64 - 6 - 24 = 34 pixels from the centre before the corner radius
  // is added.
  const float radius = 24, inset = 6;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Signed distance to a rounded square, for a soft edge.
      const float qx = std::fabs(float(x) + 0.5f - size / 2.0f) - (size / 2.0f - inset - radius);
      const float qy = std::fabs(float(y) + 0.5f - size / 2.0f) - (size / 2.0f - inset - radius);
      // Signed distance to the rounded square: for the pixel at x = 6 in the middle row, qx = 57.5
      // - 34 = 23.5, which gives -0.5 (inside); at x = 5 it gives 0.5 (outside).
      const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) - radius;
      // Coverage ramps over about one pixel, so at x = 6 it is 1 and at x = 5 it is 0.
      const float coverage = std::clamp(0.5f - outside, 0.0f, 1.0f);
      Color pixel = Mix({0.10f, 0.12f, 0.35f, 1}, {0.40f, 0.18f, 0.55f, 1}, float(y) / size);
      pixel.a = coverage;
      canvas.At(x, y) = pixel;
    }
  // The glow is drawn on its own transparent canvas so that its alpha holds each pixel's light
  // strength for the blend below.
  Canvas glow(size, size, {0, 0, 0, 0});
  Sparkle(glow, 64, 62, 9, {1.0f, 0.95f, 0.8f, 1});
  Sparkle(glow, 36, 34, 2.5f, {0.9f, 0.9f, 1.0f, 1});
  Sparkle(glow, 92, 96, 3, {0.9f, 0.9f, 1.0f, 1});
  for (size_t i = 0; i < canvas.pixels.size(); ++i) {
    Color& pixel = canvas.pixels[i];
    const float alpha = pixel.a;
    AddLight(pixel, glow.pixels[i], glow.pixels[i].a);
    pixel.a = alpha;  // the light stays inside the tile
  }
  return canvas;
}

// libpng write callback; the I/O pointer is the output vector that EncodePng hands to
// png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

bool EncodePng(const Canvas& canvas, bool alpha, std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> row(size_t(canvas.width) * channels);
  // libpng jumps back here when a later call fails; the structures are then destroyed and false is
  // returned.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  // The PNG is written into memory; main adds the icon's container header before writing it to
  // disk.
  png_set_write_fn(png, &out, AppendBytes, nullptr);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, canvas.width, canvas.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const Color& c = canvas.pixels[size_t(y) * canvas.width + x];
      uint8_t* p = &row[size_t(x) * channels];
      p[0] = uint8_t(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
      p[1] = uint8_t(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
      p[2] = uint8_t(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
      if (alpha) p[3] = uint8_t(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Lengths in an icon family are big-endian, so the most significant byte is written first.
void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing can fail while flushing buffered data, so its result counts as well as fwrite's.
  return std::fclose(file) == 0 && written;
}

}  // namespace

constexpr const char* kUsage = "gb_draw_pictures <output folder>";

int main(int argumentCount, char** arguments) {
  gbtool::Operands operands;
  if (const int status = gbtool::TakeOptions(argumentCount, arguments, kUsage, 1, 1, &operands); status >= 0)
    return status;
  char** argv = operands.argv();
  // The folder is not created here; it must already exist.
  const std::string folder = std::string(argv[1]) + "/";
  std::vector<uint8_t> splash, icon, installerSplash;
  if (!EncodePng(DrawSplash(420, 260), false, splash) || !EncodePng(DrawIcon(), true, icon) ||
      !EncodePng(DrawSplash(300, 200), false, installerSplash)) {
    std::fprintf(stderr, "%s: could not encode the pictures\n", argv[0]);
    return 1;
  }
  // An icon family: "icns", its length, then one member "ic07" (128 x 128 PNG).
  std::vector<uint8_t> family = {'i', 'c', 'n', 's'};
  // The family length covers its own 8-byte header, the member's 8-byte header and the PNG: a
  // 10000-byte PNG gives 10016, and the member itself 10008.
  PutBig32(family, uint32_t(8 + 8 + icon.size()));
  family.insert(family.end(), {'i', 'c', '0', '7'});
  PutBig32(family, uint32_t(8 + icon.size()));
  family.insert(family.end(), icon.begin(), icon.end());
  if (!WriteFile(folder + "splash.png", splash) || !WriteFile(folder + "app.icns", family) ||
      !WriteFile(folder + "installer_splash.png", installerSplash)) {
    std::fprintf(stderr, "%s: could not write into %s\n", argv[0], folder.c_str());
    return 1;
  }
  return 0;
}
