#include "foundation/quicktime_media.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <vector>

#include "foundation/jpeg_image.h"
#include "foundation/path_name.h"
#include "foundation/png_image.h"
#include "platform/gestalt.h"
#include "tests/foundation/image_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// 3 x 2 RGBA: opaque white, off-white, transparent white / red, green, blue.
const std::vector<u8> kPicture = {
    255, 255, 255, 255, 254, 255, 255, 255, 255, 255, 255, 0,
    255, 0,   0,   255, 0,   255, 0,   255, 0,   0,   255, 128,
};

CPathName WritePng(const std::string& name, const std::vector<u8>& rgba, u32 width, u32 height) {
  CPathName path(gbtest::MakeTempFolder("media") + name);
  EXPECT_TRUE(SaveRgbAsPngFile(width, height, 32, rgba.data(), path, nullptr, 0));
  return path;
}

CPathName WriteJpeg(const std::string& name, const std::vector<u8>& rgb, u32 width, u32 height) {
  std::string path = gbtest::MakeTempFolder("media") + name;
  EXPECT_TRUE(gbtest::WriteFile(path, gbtest::MakeJpeg(width, height, 3, JCS_RGB, rgb, 100)));
  return CPathName(path);
}

struct World {
  GWorldPtr world = nullptr;
  World(int width, int height, SInt16 depth) {
    Rect bounds = MakeRect(0, 0, SInt16(width), SInt16(height));
    EXPECT_EQ(NewGWorld(&world, depth, &bounds), noErr);
  }
  ~World() { DisposeGWorld(world); }
  u8* at(int x, int y) const {
    PixMapPtr map = GetGWorldPixMap(world);
    return GetPixBaseAddr(map) + size_t(y) * size_t(GetPixRowBytes(map)) +
           size_t(x) * (map->pixelSize == 32 ? 4 : 1);
  }
};

TEST(QuickTimeMedia, PngPicturesOpenWithTheirAlpha) {
  CQuickTimeMedia media;
  ASSERT_TRUE(media.OpenFile(WritePng("alpha.png", kPicture, 3, 2)));
  int width = 0, height = 0;
  media.GetNaturalSize(&width, &height);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(media.CopyFrameToBuffer(0, nullptr, nullptr, nullptr, 32), 24u);
  EXPECT_EQ(media.CopyFrameToBuffer(0, nullptr, nullptr, nullptr, 24), 18u);
  EXPECT_EQ(media.CopyFrameToBuffer(0, nullptr, nullptr, nullptr, 16), 0u);
  std::vector<u8> rgba(24);
  ASSERT_EQ(media.CopyFrameToBuffer(0, rgba.data(), nullptr, nullptr, 32), 24u);
  EXPECT_EQ(rgba, kPicture);
  std::vector<u8> rgb(18);
  ASSERT_EQ(media.CopyFrameToBuffer(0, rgb.data(), nullptr, nullptr, 24), 18u);
  EXPECT_EQ(rgb[3], 254);
  EXPECT_EQ(rgb[15], 0);
  std::vector<u8> alpha(6);
  ASSERT_EQ(media.CopyFrameAlphaToBuffer(0, alpha.data(), nullptr, nullptr), 6u);
  EXPECT_EQ(alpha, (std::vector<u8>{255, 255, 0, 255, 255, 128}));

  EXPECT_TRUE(media.HasVideo());
  EXPECT_FALSE(media.HasSound());
  ImageDescription description;
  ASSERT_TRUE(media.GetImageDescription(&description));
  EXPECT_EQ(description.idSize, 86);
  EXPECT_EQ(description.cType, FourCC("png "));
  EXPECT_EQ(description.width, 3);
  EXPECT_EQ(description.depth, 32);
  char name[32];
  EXPECT_TRUE(media.GetVideoCodecName(name, sizeof name));
  EXPECT_STREQ(name, "PNG");
  EXPECT_FALSE(media.GetSoundCompressionName(name, sizeof name));
  EXPECT_STREQ(name, "N/A");
}

TEST(QuickTimeMedia, JpegPicturesAreOpaque) {
  // Black above, white below, the edge between two blocks of the codec.
  std::vector<u8> rgb(size_t{16} * 32 * 3, 255);
  for (size_t i = 0; i < rgb.size() / 2; ++i) rgb[i] = 0;
  CQuickTimeMedia media;
  ASSERT_TRUE(media.OpenFile(WriteJpeg("half.jpg", rgb, 16, 32)));
  std::vector<u8> alpha(size_t{16} * 32);
  ASSERT_EQ(media.CopyFrameAlphaToBuffer(0, alpha.data(), nullptr, nullptr), alpha.size());
  for (u8 a : alpha) ASSERT_EQ(a, 0xFF);
  ImageDescription description;
  ASSERT_TRUE(media.GetImageDescription(&description));
  EXPECT_EQ(description.cType, FourCC("jpeg"));
  EXPECT_EQ(description.depth, 24);

  // The white mask rule: 0 on pure white, 255 elsewhere.
  World world(16, 32, 32), mask(16, 32, 8);
  ASSERT_TRUE(media.DrawToGWorld(world.world, nullptr, mask.world));
  EXPECT_EQ(*mask.at(3, 1), 255);
  EXPECT_EQ(*mask.at(3, 31), 0);
  EXPECT_EQ(world.at(3, 31)[0], 0xFF);
}

TEST(QuickTimeMedia, WhiteMaskOfAPngPicture) {
  CQuickTimeMedia media;
  ASSERT_TRUE(media.OpenFile(WritePng("mask.png", kPicture, 3, 2)));
  World world(3, 2, 32), mask(3, 2, 8);
  std::fill(mask.at(0, 0), mask.at(0, 0) + 3, 77);
  ASSERT_TRUE(media.DrawToGWorld(world.world, nullptr, mask.world));
  // Opaque white, off-white, transparent white; red, green, blue.
  const u8 expected[2][3] = {{0, 255, 255}, {255, 255, 255}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(*mask.at(x, y), expected[y][x]) << x << "," << y;
}

TEST(QuickTimeMedia, FramesScaleIntoRectanglesAndBoxes) {
  CQuickTimeMedia media;
  ASSERT_TRUE(media.OpenFile(WritePng("scale.png", kPicture, 3, 2)));
  // Twice the size: every pixel doubled.
  Rect output = MakeRect(0, 0, 6, 4);
  std::vector<u8> big(size_t{6} * 4 * 4);
  ASSERT_EQ(media.CopyFrameToBuffer(0, big.data(), &output, nullptr, 32), big.size());
  EXPECT_EQ(std::vector<u8>(big.begin() + long{3 * 6 + 5} * 4, big.begin() + long{3 * 6 + 6} * 4),
            (std::vector<u8>{0, 0, 255, 128}));
  // Only a source rectangle: that part fills the movie box.
  Rect source = MakeRect(0, 1, 1, 2);  // the red pixel
  std::vector<u8> red(size_t{3} * 2 * 3);
  ASSERT_EQ(media.CopyFrameToBuffer(0, red.data(), nullptr, &source, 24), red.size());
  for (size_t i = 0; i < red.size(); i += 3) EXPECT_EQ(red[i], 255);

  // Drawing at a box of a world; the movie box is restored afterwards.
  World world(8, 8, 32);
  Rect box = MakeRect(4, 4, 7, 6);
  ASSERT_TRUE(media.DrawFrameToGWorld(world.world, &box));
  EXPECT_EQ(world.at(3, 4)[0], 0);
  EXPECT_EQ(world.at(4, 5)[1], 255);  // the red pixel
  EXPECT_EQ(world.at(6, 5)[0], 128);
  int width = 0, height = 0;
  media.GetNaturalSize(&width, &height);
  EXPECT_EQ(width, 3);

  // A bigger movie box scales the frame.
  media.SetSize(6, 4);
  std::vector<u8> scaled(size_t{6} * 4 * 3);
  ASSERT_EQ(media.CopyFrameToBuffer(0, scaled.data(), nullptr, nullptr, 24), scaled.size());
  EXPECT_EQ(scaled[size_t{3 * 6 + 0} * 3], 255);  // red in the bottom-left corner
}

TEST(QuickTimeMedia, DrawsIntoAWindowsPortClippedToIt) {
  CQuickTimeMedia media;
  ASSERT_TRUE(media.OpenFile(WritePng("window.png", kPicture, 3, 2)));
  Rect content = MakeRect(100, 100, 104, 103);  // 4 x 3 pixels
  WindowRef window = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &content, &window), noErr);
  CGrafPtr port = GetWindowPort(window);
  PixMapPtr map = GetGWorldPixMap(port);
  ASSERT_NE(map, nullptr);
  auto pixel = [&](int x, int y) {
    const u8* at = GetPixBaseAddr(map) + size_t(y) * size_t(GetPixRowBytes(map)) + size_t(x) * 4;
    return std::vector<u8>(at, at + 4);
  };
  const std::vector<u8> untouched = {0, 0, 0, 0};

  // Window-local at (2, 1): only the frame's top-left 2 x 2 fits.
  GWorldPtr other = nullptr;
  Rect otherBounds = MakeRect(0, 0, 1, 1);
  ASSERT_EQ(NewGWorld(&other, 32, &otherBounds), noErr);
  SetGWorld(other);
  Rect box = MakeRect(2, 1, 5, 3);
  ASSERT_TRUE(media.DrawToWindow(window, &box));
  EXPECT_EQ(pixel(2, 1), (std::vector<u8>{255, 255, 255, 255}));  // opaque white
  EXPECT_EQ(pixel(3, 1), (std::vector<u8>{255, 254, 255, 255}));  // off-white
  EXPECT_EQ(pixel(2, 2), (std::vector<u8>{255, 255, 0, 0}));      // red
  EXPECT_EQ(pixel(3, 2), (std::vector<u8>{255, 0, 255, 0}));      // green
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(pixel(x, y), untouched) << x << "," << y;
  EXPECT_EQ(pixel(2, 0), untouched);
  // The current port, the movie box and the movie's port are as they were.
  CGrafPtr current = nullptr;
  GetGWorld(&current);
  EXPECT_EQ(current, other);
  int width = 0, height = 0;
  media.GetNaturalSize(&width, &height);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  World world(3, 2, 32);
  ASSERT_TRUE(media.DrawFrameToGWorld(world.world, nullptr));
  EXPECT_EQ(world.at(0, 1)[1], 255);  // the movie still draws where it is told
  EXPECT_EQ(pixel(0, 1), untouched);

  // Without a box the frame lands at the movie box, the window's top-left.
  ASSERT_TRUE(media.DrawToWindow(window, nullptr));
  EXPECT_EQ(pixel(0, 1), (std::vector<u8>{255, 255, 0, 0}));

  SetGWorld(nullptr);
  DisposeGWorld(other);
  DisposeWindow(window);
  EXPECT_FALSE(media.DrawToWindow(window, nullptr));
  CQuickTimeMedia empty;
  WindowRef live = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &content, &live), noErr);
  EXPECT_FALSE(empty.DrawToWindow(live, nullptr));
  DisposeWindow(live);
}

TEST(QuickTimeMedia, FrameImagesAreCropped) {
  CQuickTimeMedia media;
  ASSERT_TRUE(media.OpenFile(WritePng("crop.png", kPicture, 3, 2)));
  CBitmapImage bitmap;
  Rect crop = MakeRect(1, 1, 3, 2);
  ASSERT_TRUE(media.GetFrameImage(0, &bitmap, &crop, 32));
  EXPECT_EQ(bitmap.GetWidth(), 2u);
  EXPECT_EQ(bitmap.GetHeight(), 1u);
  EXPECT_EQ(std::vector<u8>(bitmap.GetPixels(), bitmap.GetPixels() + 8),
            (std::vector<u8>{0, 255, 0, 255, 0, 0, 255, 128}));
  ASSERT_TRUE(media.GetFrameImage(0, &bitmap, nullptr, 24));
  EXPECT_EQ(bitmap.GetByteSize(), 18u);
  // A crop reaching past the frame keeps to the frame; one outside it fails.
  Rect wide = MakeRect(2, 0, 10, 10);
  ASSERT_TRUE(media.GetFrameImage(0, &bitmap, &wide, 24));
  EXPECT_EQ(bitmap.GetWidth(), 1u);
  EXPECT_EQ(bitmap.GetHeight(), 2u);
  Rect outside = MakeRect(5, 5, 9, 9);
  EXPECT_FALSE(media.GetFrameImage(0, &bitmap, &outside, 24));
}

TEST(QuickTimeMedia, WhatIsNotAPictureFails) {
  std::string folder = gbtest::MakeTempFolder("media-bad");
  ASSERT_TRUE(gbtest::WriteFile(folder + "text.png", "not a picture at all"));
  std::vector<u8> damaged = gbtest::MakePng(gbtest::PngSpec{});
  damaged.resize(damaged.size() / 2);
  ASSERT_TRUE(gbtest::WriteFile(folder + "damaged.png", damaged));
  std::vector<u8> movie = {0, 0, 0, 0x14, 'f', 't', 'y', 'p', 'q', 't', ' ', ' '};
  ASSERT_TRUE(gbtest::WriteFile(folder + "movie.mov", movie));

  CQuickTimeMedia media;
  ASSERT_TRUE(media.OpenFile(WritePng("good.png", kPicture, 3, 2)));
  for (const char* name : {"text.png", "damaged.png", "movie.mov", "missing.png"}) {
    EXPECT_FALSE(media.OpenFile(CPathName(folder + name))) << name;
    EXPECT_FALSE(media.HasMovie()) << name;
  }
  EXPECT_EQ(media.CopyFrameToBuffer(0, nullptr, nullptr, nullptr, 32), 0u);
  CBitmapImage bitmap;
  EXPECT_FALSE(media.GetFrameImage(0, &bitmap, nullptr, 32));
  World world(2, 2, 32);
  EXPECT_FALSE(media.DrawToGWorld(world.world, nullptr, nullptr));
  EXPECT_FALSE(media.Start(true));
  EXPECT_FALSE(media.IsDone());
  char name[8];
  EXPECT_FALSE(media.GetVideoCodecName(name, sizeof name));
  EXPECT_STREQ(name, "N/A");
  EXPECT_FALSE(media.FormatDuration(name, sizeof name));
  EXPECT_FALSE(media.OpenFromResource(0, "mov"));

  // Sound and export are not there.
  CSoundFormatRequest request;
  EXPECT_FALSE(media.SetupSoundExporter(request));
  EXPECT_FALSE(media.ExportSound(CPathName(folder + "out.aif"), FourCC("AIFF"), 0, nullptr));
  EXPECT_FALSE(gbtest::FileExists(folder + "out.aif"));
  u32 size = 7;
  EXPECT_EQ(media.ExportSoundChunk(0, 100, &size, nullptr), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(media.GetSoundDescription(name));
}

TEST(QuickTimeMedia, AStillPictureHasNoDuration) {
  CQuickTimeMedia media;
  ASSERT_TRUE(media.OpenFile(WritePng("still.png", kPicture, 3, 2)));
  EXPECT_TRUE(media.Start(true));
  EXPECT_TRUE(media.IsDone());
  EXPECT_EQ(media.GetTime(), 0);
  EXPECT_EQ(media.GetVideoFrameRate(), 0);
  char text[32];
  ASSERT_TRUE(media.FormatDuration(text, sizeof text));
  EXPECT_STREQ(text, "00:00:00.00");
}

TEST(QuickTimeMedia, DurationsAsText) {
  struct Case {
    s64 duration;
    s32 scale;
    const char* text;
  } cases[] = {
      {0, 600, "00:00:00.00"},
      {36900, 600, "00:01:01.50"},       // 61.5 seconds
      {999, 1000, "00:00:01.00"},        // hundredths carried into the seconds
      {59999, 1000, "00:01:00.00"},      // and into the minutes
      {3661250, 1000, "01:01:01.25"},    // hours are filled in
      {1234, 1000, "00:00:01.23"},
      {-5, 600, "00:00:00.00"},
      {600, 0, "00:00:00.00"},
      {s64(1) << 40, 1, "1193:02:47.30"},  // clamped to 4294967295 ms
  };
  for (const Case& c : cases) {
    char text[32];
    ASSERT_TRUE(FormatMovieDuration(c.duration, c.scale, text, sizeof text)) << c.text;
    EXPECT_STREQ(text, c.text);
  }
  char small[8];
  EXPECT_FALSE(FormatMovieDuration(0, 600, small, sizeof small));
}

TEST(QuickTimeMedia, VersionComesFromGestalt) {
  plat::SetGestaltValue(FourCC("qtim"), 0x07008000);
  EXPECT_TRUE(IsQuickTimeInstalled());
  EXPECT_EQ(GetQuickTimeVersion(), 0x0700u);
  plat::RemoveGestaltValue(FourCC("qtim"));
  EXPECT_FALSE(IsQuickTimeInstalled());
  EXPECT_EQ(GetQuickTimeVersion(), 0u);
  plat::SetGestaltValue(FourCC("qtrs"), 1);
  EXPECT_TRUE(HasQuickTimeFeatures());
  plat::ResetGestaltTable();

  int before = MoviesClientCount();
  {
    CQuickTimeMedia media;
    EXPECT_EQ(MoviesClientCount(), before + 1);
  }
  EXPECT_EQ(MoviesClientCount(), before);
}


// The pixels of a picture drawn into a world of the box's size.
std::vector<u8> DrawnInto(CQuickTimeMedia& media, int width, int height) {
  World target(width, height, 32);
  Rect box = MakeRect(0, 0, SInt16(width), SInt16(height));
  EXPECT_TRUE(media.DrawFrameToGWorld(target.world, &box));
  std::vector<u8> pixels;
  for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), target.at(0, y), target.at(0, y) + size_t(width) * 4);
  return pixels;
}

// A picture opened for a box keeps only the pixels the box shows: drawn
// into a box of that size (or one it fits), it gives the pixels of the
// picture opened whole, for every form of PNG and for JPEG pictures that
// need no reduction; its natural size is the picture's own.
TEST(QuickTimeMedia, APictureOpenedForABoxDrawsIntoItAsTheWholePictureDoes) {
  gbtest::PngSpec interlaced;
  interlaced.width = 1000;
  interlaced.height = 150;
  interlaced.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  interlaced.rows = gbtest::SmoothPixels(1000, 150, 4);
  for (size_t i = 0; i < interlaced.rows.size(); i += 7) interlaced.rows[i] ^= 0x5A;
  interlaced.interlaced = true;
  gbtest::PngSpec grey;
  grey.width = 301;
  grey.height = 203;
  grey.colorType = PNG_COLOR_TYPE_GRAY;
  grey.bitDepth = 2;
  grey.rows = gbtest::SmoothPixels(76, 203, 1);
  const std::string folder = gbtest::MakeTempFolder("media-box");
  struct Case {
    const char* name;
    std::vector<u8> file;
    int boxWidth, boxHeight;
  };
  const Case cases[] = {
      {"interlaced.png", gbtest::MakePng(interlaced), 300, 200},
      {"interlaced-tall.png", gbtest::MakePng(interlaced), 7, 500},
      {"grey.png", gbtest::MakePng(grey), 300, 200},
      {"grey-small.png", gbtest::MakePng(grey), 13, 11},
      {"small.jpg", gbtest::MakeJpeg(120, 90, 3, JCS_RGB, gbtest::SmoothPixels(120, 90, 3)), 300, 200},
      {"narrow.jpg", gbtest::MakeJpeg(333, 777, 3, JCS_RGB, gbtest::SmoothPixels(333, 777, 3)), 300, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(gbtest::WriteFile(folder + c.name, c.file));
    CQuickTimeMedia whole, boxed;
    ASSERT_TRUE(whole.OpenFile(CPathName(folder + c.name)));
    ASSERT_TRUE(boxed.OpenFileForBox(CPathName(folder + c.name), c.boxWidth, c.boxHeight));
    int width = 0, height = 0, naturalWidth = 0, naturalHeight = 0;
    whole.GetNaturalSize(&width, &height);
    boxed.GetNaturalSize(&naturalWidth, &naturalHeight);
    EXPECT_EQ(naturalWidth, width);
    EXPECT_EQ(naturalHeight, height);
    EXPECT_EQ(DrawnInto(boxed, c.boxWidth, c.boxHeight), DrawnInto(whole, c.boxWidth, c.boxHeight));
  }
  CQuickTimeMedia media;
  EXPECT_FALSE(media.OpenFileForBox(CPathName(folder + "grey.png"), 0, 200));
  EXPECT_FALSE(media.HasMovie());
}

// A JPEG picture larger than the box is decoded at the smallest eighth of
// its size that has the box's pixels, where the picture has them.
TEST(JpegRows, ALargerPictureIsDecodedAtTheLeastEighthThatFillsTheBox) {
  struct Sizes : CPictureRowSink {
    DecodedPictureSize size;
    u32 rows = 0;
    bool Begin(const DecodedPictureSize& decoded) override {
      size = decoded;
      return true;
    }
    bool Pixels(u32 y, u32 first, u32 step, u32 count, const u8*) override {
      rows += y == rows && first == 0 && step == 1 && count == size.width;
      return true;
    }
  };
  struct Case {
    u32 width, height, boxWidth, boxHeight, decodedWidth, decodedHeight;
  };
  const Case cases[] = {
      {2400, 1600, 300, 200, 300, 200},  // 1/8
      {2401, 1600, 300, 200, 301, 200},  // 1/8, rounded up
      {600, 600, 300, 200, 300, 300},    // 4/8
      {1200, 900, 300, 200, 300, 225},   // 2/8
      {1000, 150, 300, 200, 1000, 150},  // lower than the box: whole
      {333, 777, 300, 200, 333, 777},    // 7/8 would be narrower than the box
      {2400, 1600, 0, 0, 2400, 1600},    // no box
      {200, 100, 300, 200, 200, 100},    // fits the box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::vector<u8> file = gbtest::MakeJpeg(c.width, c.height, 1, JCS_GRAYSCALE,
                                                  gbtest::SmoothPixels(c.width, c.height, 1), 50);
    Sizes sizes;
    ASSERT_TRUE(DecodeJpegRows(file.data(), file.size(), sizes, nullptr, c.boxWidth, c.boxHeight));
    EXPECT_EQ(sizes.size.width, c.decodedWidth);
    EXPECT_EQ(sizes.size.height, c.decodedHeight);
    EXPECT_EQ(sizes.size.fullWidth, c.width);
    EXPECT_EQ(sizes.size.fullHeight, c.height);
    EXPECT_EQ(sizes.rows, c.decodedHeight);
  }
}

// A picture's rows as they are decoded, whole rows from the top down.
struct CollectedRows : CPictureRowSink {
  DecodedPictureSize size;
  std::vector<u8> pixels;
  bool Begin(const DecodedPictureSize& decoded) override {
    size = decoded;
    pixels.assign(size_t(decoded.width) * decoded.height * decoded.bytesPerPixel, 0);
    return true;
  }
  bool Pixels(u32 y, u32 first, u32, u32 count, const u8* row) override {
    std::copy(row, row + size_t(count) * size.bytesPerPixel,
              pixels.begin() + ptrdiff_t((size_t(y) * size.width + first) * size.bytesPerPixel));
    return true;
  }
};

// Pictures with a side no larger than the box's are decoded at their own
// size, to the pixels they give decoded whole: scaled down, their few
// blocks of that side would average in what pads them.
TEST(JpegRows, APictureWithASideThatFitsTheBoxIsDecodedAtItsOwnSize) {
  const u8 colours[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 240}};
  const struct {
    u32 width, height;
  } sizes[] = {{2, 2}, {4, 4}, {7, 7}, {3, 6}, {640, 7}, {7, 640}, {300, 5}, {299, 199}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::vector<u8> rgb(size_t(c.width) * c.height * 3);
    for (u32 y = 0; y < c.height; ++y)
      for (u32 x = 0; x < c.width; ++x) {
        const u8* colour = colours[(y * 2 >= c.height ? 2 : 0) + (x * 2 >= c.width ? 1 : 0)];
        std::copy(colour, colour + 3, rgb.begin() + ptrdiff_t((size_t(y) * c.width + x) * 3));
      }
    const std::vector<u8> file = gbtest::MakeJpeg(c.width, c.height, 3, JCS_RGB, rgb, 90);
    CollectedRows whole, boxed;
    ASSERT_TRUE(DecodeJpegRows(file.data(), file.size(), whole, nullptr));
    ASSERT_TRUE(DecodeJpegRows(file.data(), file.size(), boxed, nullptr, 300, 200));
    EXPECT_EQ(boxed.size.width, c.width);
    EXPECT_EQ(boxed.size.height, c.height);
    EXPECT_EQ(boxed.pixels, whole.pixels);
  }
}

// A picture whose scan data is damaged (16 bytes changed a third of the
// way in) is told as damaged, whether it is drawn as far as it could be
// read or not at all; the same picture undamaged is not.
TEST(JpegRows, APictureWithDamagedDataIsToldAsDamaged) {
  const u32 width = 256, height = 256;
  const std::vector<u8> file = gbtest::MakeJpeg(width, height, 3, JCS_RGB, gbtest::SmoothPixels(width, height, 3), 90);
  // The scan data: after the start-of-scan segment, up to the end marker.
  size_t scan = 0;
  for (size_t i = 2; i + 3 < file.size(); i += 2 + (size_t(file[i + 2]) << 8 | file[i + 3])) {
    ASSERT_EQ(file[i], 0xFF);
    if (file[i + 1] == 0xDA) {
      scan = i + 2 + (size_t(file[i + 2]) << 8 | file[i + 3]);
      break;
    }
  }
  ASSERT_GT(scan, 0u);
  std::vector<u8> damaged = file;
  const size_t at = scan + (file.size() - 2 - scan) / 3;
  for (size_t i = 0; i < 16; ++i) damaged[at + i] = u8(0x35 + i * 7);
  for (const bool isDamaged : {false, true}) {
    SCOPED_TRACE(isDamaged ? "damaged" : "whole");
    const std::vector<u8>& bytes = isDamaged ? damaged : file;
    CPictureMemory memory(bytes.size());
    CollectedRows rows;
    const bool decoded = DecodeJpegRows(bytes.data(), bytes.size(), rows, &memory, 300, 200);
    EXPECT_EQ(memory.WasDamaged(), isDamaged);
    EXPECT_EQ(memory.GetFault(decoded), isDamaged ? PictureFault::kDamaged : PictureFault::kNone);
    const CPathName path(gbtest::MakeTempFolder("media-damaged") + "picture.jpg");
    ASSERT_TRUE(gbtest::WriteFile(path.GetString(), bytes));
    CQuickTimeMedia media;
    EXPECT_EQ(media.OpenFileForBox(path, 300, 200), decoded);
    EXPECT_EQ(media.GetOpenFault(), isDamaged ? PictureFault::kDamaged : PictureFault::kNone);
  }
}

// Scans that change nothing do not multiply the work of reading a
// picture: with 990 of them after its own, a progressive picture costs at
// most three times what it costs without them (the blocks its scans visit
// and its rows are drawn from), and gives the same pixels.
TEST(JpegRows, EmptyScansCostAtMostAFewTimesThePicture) {
  const u32 side = 2048;
  const std::vector<u8> plain =
      gbtest::MakeJpeg(side, side, 1, JCS_GRAYSCALE, gbtest::SmoothPixels(side, side, 1), 75, true);
  const std::vector<u8> padded = gbtest::AddEmptyScans(plain, 990, (side / 8) * (side / 8));
  ASSERT_FALSE(padded.empty());
  CollectedRows plainRows, paddedRows;
  u64 before = GetJpegDecodeWork();
  ASSERT_TRUE(DecodeJpegRows(plain.data(), plain.size(), plainRows, nullptr));
  const u64 plainWork = GetJpegDecodeWork() - before;
  before = GetJpegDecodeWork();
  ASSERT_TRUE(DecodeJpegRows(padded.data(), padded.size(), paddedRows, nullptr));
  const u64 paddedWork = GetJpegDecodeWork() - before;
  EXPECT_GT(plainWork, 0u);
  EXPECT_LE(paddedWork, 3 * plainWork);
  EXPECT_EQ(paddedRows.pixels, plainRows.pixels);
}

TEST(PictureMemory, HoldsTheFileAndAllows64TimesItAnd16MiBOr256MiB) {
  CPictureMemory memory(1000);
  EXPECT_EQ(memory.GetLimit(), u64(256) << 20);
  EXPECT_EQ(memory.GetHeld(), 1000u);
  EXPECT_TRUE(memory.Take(memory.GetLeft()));
  EXPECT_FALSE(memory.WasRefused());
  EXPECT_FALSE(memory.Take(1));
  EXPECT_TRUE(memory.WasRefused());
  memory.GiveBack(500);
  EXPECT_FALSE(memory.Take(501));
  EXPECT_TRUE(memory.Take(500));
  EXPECT_EQ(memory.GetLeft(), 0u);
  // Past 256 MiB, 64 times the file and 16 MiB.
  EXPECT_EQ(CPictureMemory(u64(3) << 20).GetLimit(), u64(256) << 20);
  EXPECT_EQ(CPictureMemory(u64(8) << 20).GetLimit(), (u64(8) << 26) + (u64(16) << 20));
  // A limit that would pass what 64 bits hold stays at the most they hold.
  EXPECT_EQ(CPictureMemory(~u64(0) / 2).GetLimit(), ~u64(0));
}

// Pictures of few bytes and many pixels: opened for a box, a picture holds
// no more than its bytes allow (64 times them and 16 MiB beside them, or
// 256 MiB: the heap the process holds, counted by its allocator); a frame
// of the whole picture, or the coefficients of a progressive JPEG, that do
// not fit that keep it from opening, before they are made, and the picture
// is told as too large, with its size. Photos of a few thousand pixels a
// side open, progressive ones too; a baseline JPEG is read a row at a
// time, so that one of 13400 x 13400 pixels opens for a box.
TEST(QuickTimeMedia, PicturesOfManyPixelsOpenWithinWhatTheirBytesAllow) {
  const std::string folder = gbtest::MakeTempFolder("media-large");
  struct Case {
    gbtest::LargePicture kind;
    u32 width, height;
    const char* name;
    bool opensForABox;
    bool opensWhole;
  };
  const Case cases[] = {
      {gbtest::LargePicture::kOneBitGreyPng, 11000, 11000, "grey.png", true, false},
      {gbtest::LargePicture::kInterlacedGreyPng, 11000, 11000, "interlaced.png", true, false},
      {gbtest::LargePicture::kRgbaPng, 4000, 4000, "rgba.png", true, true},
      {gbtest::LargePicture::kRgbaPng, 9000, 9000, "larger.png", true, false},
      {gbtest::LargePicture::kProgressiveJpeg, 6000, 4000, "progressive.jpg", true, true},
      {gbtest::LargePicture::kPhotoJpeg, 3000, 2000, "photo.jpg", true, true},
      {gbtest::LargePicture::kProgressiveJpeg, 32767, 16, "wide.jpg", true, true},
      {gbtest::LargePicture::kBaselineJpeg, 13400, 13400, "baseline.jpg", true, false},
      {gbtest::LargePicture::kProgressiveJpeg, 0, 0, "huge.jpg", false, false},  // 13400 x 13400, made below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + c.name;
    if (c.width == 0)
      ASSERT_TRUE(gbtest::WriteFile(path, gbtest::MakeLargeProgressiveJpegStart(13400, 13400, 360000)));
    else
      ASSERT_TRUE(gbtest::WriteLargePicture(c.kind, c.width, c.height, path));
    const u32 ownWidth = c.width ? c.width : 13400, ownHeight = c.height ? c.height : 13400;
    const u64 limit = CPictureMemory(gbtest::ReadFile(path).size()).GetLimit();
    for (const bool box : {true, false}) {
      CQuickTimeMedia media;
      gbtest::HeapPeak peak;
      const bool opened = box ? media.OpenFileForBox(CPathName(path), 300, 200) : media.OpenFile(CPathName(path));
      EXPECT_EQ(opened, box ? c.opensForABox : c.opensWhole) << (box ? "for a box" : "whole");
      EXPECT_LE(peak.GetPeak(), limit) << (box ? "for a box" : "whole");
      EXPECT_EQ(media.GetOpenFault(), opened ? PictureFault::kNone : PictureFault::kTooLarge);
      EXPECT_EQ(media.GetPictureWidth(), ownWidth);
      EXPECT_EQ(media.GetPictureHeight(), ownHeight);
      if (!opened) continue;
      int width = 0, height = 0;
      media.GetNaturalSize(&width, &height);
      EXPECT_EQ(width, int(c.width));
      EXPECT_EQ(height, int(c.height));
    }
  }
  if (!gbtest::HeapPeak::IsAvailable()) GTEST_SKIP() << "this build cannot measure its heap";
}

}  // namespace
