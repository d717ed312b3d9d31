// The installer's picture: what "splash.png" and the picture record hold
// for ordinary pictures of every form, pinned.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <string>
#include <vector>

#include "builders/installer_archive.h"
#include "builders/installer_builder.h"
#include "foundation/crc32.h"
#include "foundation/jpeg_image.h"
#include "foundation/png_image.h"
#include "tests/builders/archive_test_support.h"
#include "tests/foundation/image_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using gbtest::Bytes;

constexpr u32 kBoxWidth = CInstallerBuilder::kPictureWidth;
constexpr u32 kBoxHeight = CInstallerBuilder::kPictureHeight;

// Pixels whose every neighbour differs, so that a picture drawn from other
// pixels than before shows: channel c of (x, y) mixes x, y and x * y.
Bytes BusyPixels(u32 width, u32 height, int bytes) {
  Bytes pixels(size_t(width) * height * size_t(bytes));
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x)
      for (int c = 0; c < bytes; ++c)
        pixels[(size_t(y) * width + x) * size_t(bytes) + size_t(c)] =
            u8(x * 31 + y * 17 + u32(c) * 85 + ((x * y) >> 3));
  return pixels;
}

// The same in the file's own samples for the PNG forms below 8 bits or
// above: 1-bit grey packed, 16-bit grey and alpha big-endian.
Bytes OneBitRows(u32 width, u32 height) {
  const size_t rowBytes = (width + 7) / 8;
  Bytes rows(rowBytes * height);
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x)
      if (((x * 31 + y * 17 + ((x * y) >> 3)) & 0x40) != 0) rows[y * rowBytes + x / 8] |= u8(0x80 >> (x % 8));
  return rows;
}

Bytes GreyAlpha16Rows(u32 width, u32 height) {
  Bytes rows(size_t(width) * height * 4);
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      u8* p = &rows[(size_t(y) * width + x) * 4];
      p[0] = u8(x * 7 + y * 3);
      p[1] = u8(x * y);
      p[2] = u8(255 - ((x + y) & 0x7F));  // alpha: partly transparent
      p[3] = u8(x ^ y);
    }
  return rows;
}

struct PictureCase {
  const char* name;
  Bytes file;
  const char* extension;
  // CRC-32s of the splash's pixels (rows of R, G, B) and of the picture
  // record's fields, as the installer has always drawn them.
  u32 splashCrc;
  u32 recordCrc;
};

std::vector<PictureCase> OrdinaryPictures() {
  std::vector<PictureCase> cases;
  auto png = [](u32 width, u32 height, int colorType, int bitDepth, Bytes rows) {
    gbtest::PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = colorType;
    spec.bitDepth = bitDepth;
    spec.rows = std::move(rows);
    return spec;
  };
  cases.push_back({"RGB PNG 600 x 600", gbtest::MakePng(png(600, 600, PNG_COLOR_TYPE_RGB, 8, BusyPixels(600, 600, 3))),
                   "png", 0x09F1D1AF, 0x4B7852A8});
  {
    gbtest::PngSpec spec = png(1000, 150, PNG_COLOR_TYPE_RGB_ALPHA, 8, BusyPixels(1000, 150, 4));
    spec.interlaced = true;
    cases.push_back({"interlaced RGBA PNG 1000 x 150", gbtest::MakePng(spec), "png", 0x17D43F1A, 0x7A28365B});
  }
  {
    gbtest::PngSpec spec = png(123, 77, PNG_COLOR_TYPE_PALETTE, 8, {});
    for (u32 i = 0; i < 16; ++i) spec.palette.push_back(png_color{u8(i * 16), u8(255 - i * 9), u8(i * i)});
    spec.paletteAlpha = {0, 64, 128, 255, 30};
    Bytes indices = BusyPixels(123, 77, 1);
    for (u8& index : indices) index &= 15;
    spec.rows = indices;
    cases.push_back({"palette PNG 123 x 77 with transparency", gbtest::MakePng(spec), "png", 0x19EDDA6C, 0x36875031});
  }
  cases.push_back({"1-bit grey PNG 2000 x 3000",
                   gbtest::MakePng(png(2000, 3000, PNG_COLOR_TYPE_GRAY, 1, OneBitRows(2000, 3000))), "png", 0xACEC0F17,
                   0x6790F8CA});
  {
    gbtest::PngSpec spec = png(321, 201, PNG_COLOR_TYPE_GRAY_ALPHA, 16, GreyAlpha16Rows(321, 201));
    spec.background = png_color_16{0, 0, 0, 0, 0x8000};
    spec.gamma = 0.45455;
    cases.push_back({"16-bit grey and alpha PNG 321 x 201 with background and gamma", gbtest::MakePng(spec), "png",
                     0x493D489B, 0x47743BC2});
  }
  cases.push_back({"RGB PNG 301 x 1", gbtest::MakePng(png(301, 1, PNG_COLOR_TYPE_RGB, 8, BusyPixels(301, 1, 3))), "png",
                   0x2661570B, 0xC939E1A1});
  cases.push_back({"JPEG 200 x 100", gbtest::MakeJpeg(200, 100, 3, JCS_RGB, BusyPixels(200, 100, 3)), "jpg", 0x13FC672F,
                   0x8EFD8A63});
  cases.push_back({"progressive JPEG 1000 x 150",
                   gbtest::MakeJpeg(1000, 150, 3, JCS_RGB, BusyPixels(1000, 150, 3), 90, true), "jpg", 0xBE5F9FD7,
                   0x9F69112C});
  cases.push_back({"grey JPEG 300 x 200", gbtest::MakeJpeg(300, 200, 1, JCS_GRAYSCALE, BusyPixels(300, 200, 1)), "jpg",
                   0xE5B57398, 0x456BAED2});
  cases.push_back({"JPEG 333 x 777", gbtest::MakeJpeg(333, 777, 3, JCS_RGB, BusyPixels(333, 777, 3)), "jpg", 0x838AC07D,
                   0x9A87DD65});
  cases.push_back({"JPEG 1200 x 900", gbtest::MakeJpeg(1200, 900, 3, JCS_RGB, BusyPixels(1200, 900, 3)), "jpg",
                   0xF4366F5F, 0x5D05CE64});
  cases.push_back({"CMYK JPEG 640 x 480", gbtest::MakeJpeg(640, 480, 4, JCS_CMYK, BusyPixels(640, 480, 4)), "jpg",
                   0x98441DA6, 0x3277E127});
  cases.push_back({"progressive JPEG 2400 x 1600",
                   gbtest::MakeJpeg(2400, 1600, 3, JCS_RGB, BusyPixels(2400, 1600, 3), 80, true), "jpg", 0x0726B2EE,
                   0xA37E9856});
  return cases;
}

u32 Crc(const u8* bytes, size_t size) {
  u32 crc = 0;
  EXPECT_TRUE(ComputeCrc32(bytes, size, crc));
  return crc;
}

class InstallerPicture : public testing::Test {
 protected:
  void SetUp() override {
    static int runs = 0;
    folder_ = gbtest::MakeTempFolder("installer_picture/" + std::to_string(++runs));
  }

  // The splash the builder writes for the picture file: its pixels (R, G, B rows); empty when none is written.
  Bytes Splash(const std::string& picture) {
    CInstallerBuilder builder;
    builder.GetSettings().picturePath = CPathName(picture);
    const std::string splash = folder_ + "splash.png";
    static_cast<void>(std::remove(splash.c_str()));
    if (!builder.WriteSplash(CPathName(folder_))) return {};
    CPngImage image;
    EXPECT_TRUE(image.LoadFile(CPathName(splash)));
    EXPECT_EQ(image.GetWidth(), kBoxWidth);
    EXPECT_EQ(image.GetHeight(), kBoxHeight);
    EXPECT_EQ(image.GetBitsPerPixel(), 24);
    return Bytes(image.GetPixels(), image.GetPixels() + image.GetByteSize());
  }

  // The fields of the picture record the builder adds for the picture file; empty when it adds none.
  Bytes Record(const std::string& picture) {
    CInstallerBuilder builder;
    builder.GetSettings().picturePath = CPathName(picture);
    const std::string archive = folder_ + "archive.dat";
    EXPECT_TRUE(gbtest::WriteFile(archive, Bytes()));
    CInstallerArchiveWriter writer;
    EXPECT_TRUE(writer.Open(CPathName(archive)));
    const bool added = builder.AddPictureRecord(writer);
    EXPECT_TRUE(writer.Close());
    if (!added) return {};
    const Bytes file = gbtest::ReadFile(archive);
    std::vector<gbtest::ArchiveRecord> records;
    static_cast<void>(gbtest::WalkArchive(file, records));
    EXPECT_FALSE(records.empty());
    if (records.empty()) return {};
    return Bytes(file.begin() + ptrdiff_t(records[0].fieldsStart),
                 file.begin() + ptrdiff_t(records[0].fieldsStart + records[0].size));
  }

  std::string folder_;
};

// The splash of an ordinary picture is the picture scaled into the box to
// the nearest pixel: box pixel (x, y) is the picture's pixel
// (x * width / 300, y * height / 200). The record holds the same pixels,
// then the words 24, 200 and 300.
TEST_F(InstallerPicture, OrdinaryPicturesGiveTheSplashAndRecordTheyAlwaysGave) {
  for (const PictureCase& c : OrdinaryPictures()) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_ + "picture." + c.extension;
    ASSERT_TRUE(gbtest::WriteFile(path, c.file));
    const Bytes splash = Splash(path);
    ASSERT_EQ(splash.size(), size_t(kBoxWidth) * kBoxHeight * 3);
    const Bytes record = Record(path);
    ASSERT_EQ(record.size(), splash.size() + 4 + 12);
    EXPECT_EQ(Bytes(record.begin(), record.begin() + ptrdiff_t(splash.size())), splash);
    EXPECT_EQ(gbtest::WordAt(record, splash.size() + 4), 24u);
    EXPECT_EQ(gbtest::WordAt(record, splash.size() + 8), kBoxHeight);
    EXPECT_EQ(gbtest::WordAt(record, splash.size() + 12), kBoxWidth);
    EXPECT_EQ(Crc(splash.data(), splash.size()), c.splashCrc);
    EXPECT_EQ(Crc(record.data(), record.size()), c.recordCrc);

    // Today's rule from the picture decoded whole.
    std::unique_ptr<CBitmapImage> whole;
    if (std::string(c.extension) == "png") {
      auto image = std::make_unique<CPngImage>();
      ASSERT_TRUE(image->DecodeFromMemory(c.file.data(), c.file.size()));
      whole = std::move(image);
    } else {
      auto image = std::make_unique<CJpegImage>();
      ASSERT_TRUE(image->DecodeFromMemory(c.file.data(), c.file.size()));
      whole = std::move(image);
    }
    Bytes expected(splash.size());
    const u32 bytes = whole->GetBytesPerPixel();
    for (u32 y = 0; y < kBoxHeight; ++y)
      for (u32 x = 0; x < kBoxWidth; ++x) {
        const u64 sx = u64(x) * whole->GetWidth() / kBoxWidth, sy = u64(y) * whole->GetHeight() / kBoxHeight;
        const u8* in = whole->GetPixels() + (sy * whole->GetWidth() + sx) * bytes;
        std::copy(in, in + 3, &expected[(size_t(y) * kBoxWidth + x) * 3]);
      }
    EXPECT_EQ(splash, expected);
  }
}

}  // namespace
