// The installer's picture: what "splash.png" and the picture record hold
// for ordinary pictures of every form, pinned, and what a picture of few
// bytes and many pixels costs the build tool.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "builders/installer_archive.h"
#include "builders/installer_builder.h"
#include "foundation/crc32.h"
#include "foundation/jpeg_image.h"
#include "foundation/png_image.h"
#include "foundation/quicktime_media.h"
#include "tests/builders/archive_test_support.h"
#include "tests/builders/saver_test_support.h"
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
  // record's fields.
  u32 splashCrc;
  u32 recordCrc;
};

// Pictures that need no reduction while they are decoded: every PNG, and
// JPEG pictures that fit the box or that an eighth less would make
// narrower or lower than the box. Their CRC-32s are the ones the installer
// has always drawn them with.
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
  return cases;
}

// Pixels that change slowly: channel c of (x, y) climbs and falls by half
// a level a pixel along x + y, each channel out of step with the others.
Bytes SmoothPixels(u32 width, u32 height, int bytes) {
  Bytes pixels(size_t(width) * height * size_t(bytes));
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x)
      for (int c = 0; c < bytes; ++c) {
        const u32 t = ((x + y) / 2 + u32(c) * 90) % 510;
        pixels[(size_t(y) * width + x) * size_t(bytes) + size_t(c)] = u8(t < 255 ? t : 510 - t);
      }
  return pixels;
}

// The box's pixels picked from the picture decoded whole: box pixel (x, y)
// is the picture's pixel (x * width / 300, y * height / 200).
Bytes NearestPixels(const Bytes& file) {
  const std::unique_ptr<CBitmapImage> whole = DecodePicture(file.data(), file.size());
  EXPECT_NE(whole, nullptr);
  if (!whole) return {};
  Bytes pixels(size_t(kBoxWidth) * kBoxHeight * 3);
  const u32 bytes = whole->GetBytesPerPixel();
  for (u32 y = 0; y < kBoxHeight; ++y)
    for (u32 x = 0; x < kBoxWidth; ++x) {
      const u64 sx = u64(x) * whole->GetWidth() / kBoxWidth, sy = u64(y) * whole->GetHeight() / kBoxHeight;
      const u8* in = whole->GetPixels() + (sy * whole->GetWidth() + sx) * bytes;
      std::copy(in, in + 3, &pixels[(size_t(y) * kBoxWidth + x) * 3]);
    }
  return pixels;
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

  // The splash and the record of the case's picture: the record holds the
  // splash's pixels, then the words 24, 200 and 300, and both have the
  // case's CRC-32s.
  void DrawnPicture(const PictureCase& c, Bytes* splash) {
    const std::string path = folder_ + "picture." + c.extension;
    ASSERT_TRUE(gbtest::WriteFile(path, c.file));
    *splash = Splash(path);
    ASSERT_EQ(splash->size(), size_t(kBoxWidth) * kBoxHeight * 3);
    const Bytes record = Record(path);
    ASSERT_EQ(record.size(), splash->size() + 4 + 12);
    EXPECT_EQ(Bytes(record.begin(), record.begin() + ptrdiff_t(splash->size())), *splash);
    EXPECT_EQ(gbtest::WordAt(record, splash->size() + 4), 24u);
    EXPECT_EQ(gbtest::WordAt(record, splash->size() + 8), kBoxHeight);
    EXPECT_EQ(gbtest::WordAt(record, splash->size() + 12), kBoxWidth);
    EXPECT_EQ(Crc(splash->data(), splash->size()), c.splashCrc);
    EXPECT_EQ(Crc(record.data(), record.size()), c.recordCrc);
  }

  std::string folder_;
};

// The splash of an ordinary picture is the picture scaled into the box to
// the nearest pixel: box pixel (x, y) is the picture's pixel
// (x * width / 300, y * height / 200); the record holds the same pixels.
TEST_F(InstallerPicture, OrdinaryPicturesGiveTheSplashAndRecordTheyAlwaysGave) {
  for (const PictureCase& c : OrdinaryPictures()) {
    SCOPED_TRACE(c.name);
    Bytes splash;
    ASSERT_NO_FATAL_FAILURE(DrawnPicture(c, &splash));
    EXPECT_EQ(splash, NearestPixels(c.file));
  }
}

// A JPEG picture larger than the box is decoded at the smallest eighth of
// its size that still has the box's pixels, and the box's pixels are
// picked from that: the codec averages what it leaves out, so the splash
// of a smooth picture is close to the nearest pixels of the whole picture,
// not the same.
TEST_F(InstallerPicture, JpegPicturesLargerThanTheBoxAreDecodedSmaller) {
  const PictureCase cases[] = {
      {"JPEG 1200 x 900 at 2/8", gbtest::MakeJpeg(1200, 900, 3, JCS_RGB, SmoothPixels(1200, 900, 3)), "jpg",
       0xF8D58AC1, 0x11161C9D},
      {"CMYK JPEG 640 x 480 at 4/8", gbtest::MakeJpeg(640, 480, 4, JCS_CMYK, SmoothPixels(640, 480, 4)), "jpg",
       0xD934B662, 0x0607251E},
      {"progressive JPEG 2400 x 1600 at 1/8",
       gbtest::MakeJpeg(2400, 1600, 3, JCS_RGB, SmoothPixels(2400, 1600, 3), 90, true), "jpg", 0x08E38E18,
       0x9B3F0421},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes splash;
    ASSERT_NO_FATAL_FAILURE(DrawnPicture(c, &splash));
    const Bytes nearest = NearestPixels(c.file);
    u64 total = 0;
    int most = 0;
    for (size_t i = 0; i < splash.size(); ++i) {
      const int difference = std::abs(int(splash[i]) - int(nearest[i]));
      total += u64(difference);
      most = std::max(most, difference);
    }
    // At 1/8 each pixel is the mean of its 8 x 8 block, whose centre lies
    // 3.5 pixels on from the pixel the whole picture gives: 3.5 levels here.
    EXPECT_LE(double(total) / double(splash.size()), 4.0);
    EXPECT_LE(most, 8);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers' own memory swamps what the tool holds.
constexpr bool kPeakMeasured = false;
#else
constexpr bool kPeakMeasured = true;
#endif

class PictureBuild : public savertest::SaverProjectTest {};

// Pictures of few bytes and many pixels as the installers' picture: each
// installer alone, built by the tool, holds no more for the picture than
// its bytes allow, 64 times them and 16 MiB beside them or 256 MiB (its
// peak above the same build's without a picture). The pictures that fit
// go in (drawn from a frame of the box's size): photos of a few thousand
// pixels a side, progressive ones of 6000 x 4000 among them, and a
// baseline JPEG of 13400 x 13400 pixels, read a row at a time. A
// progressive JPEG whose coefficients (which the codec holds whole) do not
// fit is left out, with a note that says it is too large to draw.
TEST_F(PictureBuild, APictureOfFewBytesAndManyPixelsCostsAnInstallerNoMoreThanItsBytesAllow) {
  struct Case {
    gbtest::LargePicture kind;
    u32 width, height;
    const char* name;
    bool goesIn;
    bool quadrants;
  };
  const Case cases[] = {
      {gbtest::LargePicture::kOneBitGreyPng, 11000, 11000, "grey.png", true, true},
      {gbtest::LargePicture::kProgressiveJpeg, 11000, 11000, "progressive.jpg", false, false},
      {gbtest::LargePicture::kRgbaPng, 8000, 8000, "rgba.png", true, true},
      {gbtest::LargePicture::kPhotoJpeg, 4000, 3000, "photo.jpg", true, false},
      {gbtest::LargePicture::kProgressiveJpeg, 6000, 4000, "camera.jpg", true, false},
      {gbtest::LargePicture::kBaselineJpeg, 13400, 13400, "baseline.jpg", true, false},
  };
  // Made in a process of their own: a child started from this one inherits
  // its peak, which writing them would raise (the JPEG encoder holds a
  // frame's coefficients).
  const pid_t maker = fork();
  ASSERT_GE(maker, 0);
  if (maker == 0) {
    for (const Case& c : cases)
      if (!gbtest::WriteLargePicture(c.kind, c.width, c.height, projectFolder + c.name)) _exit(1);
    _exit(0);
  }
  int made = -1;
  ASSERT_EQ(waitpid(maker, &made, 0), maker);
  ASSERT_TRUE(WIFEXITED(made) && WEXITSTATUS(made) == 0);
  list.SetMacUniversalInstallerFileName("Install_Aquarium.app");
  list.SetWinInstallerFileName("Install_Aquarium.exe");
  SelectOutputs(false, false);
  for (const bool mac : {true, false}) {
    list.SetOutputMacUniversalInstaller(mac);
    list.SetOutputWinInstaller(!mac);
    list.SetInstallerHasCustomPic(false);
    const savertest::ToolOutcome plain = savertest::RunBuildTool(list, projectFolder);
    ASSERT_EQ(plain.status, 0) << plain.output;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mac ? " in the Mac installer" : " in the Windows installer"));
      const std::string picture = projectFolder + c.name;
      list.SetInstallerHasCustomPic(true);
      ASSERT_TRUE(list.SetInstallerCustomPic(CPathName(picture)));
      const savertest::ToolOutcome run = savertest::RunBuildTool(list, projectFolder);
      ASSERT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(run.output.find("the installer is built without it") == std::string::npos, c.goesIn) << run.output;
      if (!c.goesIn) {
        const std::string note = "is too large to draw: " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                                 " pixels; the installer is built without it";
        EXPECT_NE(run.output.find(note), std::string::npos) << run.output;
      }
      const u64 bound = CPictureMemory(gbtest::ReadFile(picture).size()).GetLimit();
      if (kPeakMeasured) {
        EXPECT_LE(run.peak, plain.peak + bound) << "the build held " << run.peak << " bytes, " << plain.peak
                                                << " without the picture";
      }
      if (!c.goesIn) continue;
      // The picture went in, scaled into the box.
      Bytes pixels;
      if (mac) {
        CPngImage splash;
        ASSERT_TRUE(splash.LoadFile(CPathName(outputFolder + "Install_Aquarium.app/Contents/Resources/splash.png")));
        ASSERT_EQ(splash.GetWidth(), kBoxWidth);
        ASSERT_EQ(splash.GetHeight(), kBoxHeight);
        pixels.assign(splash.GetPixels(), splash.GetPixels() + splash.GetByteSize());
      } else {
        const Bytes file = gbtest::ReadFile(outputFolder + "Install_Aquarium.exe");
        std::vector<gbtest::ArchiveRecord> records;
        ASSERT_TRUE(gbtest::WalkArchive(file, records));
        const auto record = std::find_if(records.begin(), records.end(),
                                         [](const gbtest::ArchiveRecord& r) { return r.type == 7; });
        ASSERT_NE(record, records.end());
        ASSERT_EQ(record->size, kBoxWidth * kBoxHeight * 3 + 4 + 12);
        pixels.assign(file.begin() + ptrdiff_t(record->fieldsStart),
                      file.begin() + ptrdiff_t(record->fieldsStart + size_t(kBoxWidth) * kBoxHeight * 3));
      }
      if (!c.quadrants) continue;
      auto colour = [&pixels](u32 x, u32 y) {
        const u8* p = &pixels[(size_t(y) * kBoxWidth + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
      };
      const bool grey = c.kind == gbtest::LargePicture::kOneBitGreyPng;
      EXPECT_EQ(colour(10, 10), grey ? (std::vector<int>{0, 0, 0}) : (std::vector<int>{255, 0, 0}));
      EXPECT_EQ(colour(290, 10), grey ? (std::vector<int>{255, 255, 255}) : (std::vector<int>{0, 255, 0}));
      EXPECT_EQ(colour(10, 190), grey ? (std::vector<int>{255, 255, 255}) : (std::vector<int>{0, 0, 255}));
      EXPECT_EQ(colour(290, 190), (std::vector<int>{255, 255, 255}));
    }
  }
}

// What became of a picture is said in the build's status, for each
// installer: one too large to draw is left out, with its size; one whose
// data is damaged is drawn as far as it could be read and said to be
// damaged (or left out, saying so); one that is no picture cannot be
// opened.
TEST_F(PictureBuild, TheStatusSaysWhyAPictureIsLeftOutOrMayShowWrong) {
  const Bytes good = gbtest::MakeJpeg(256, 256, 3, JCS_RGB, SmoothPixels(256, 256, 3), 90);
  Bytes damaged = good;
  for (size_t i = 0; i < 16; ++i) damaged[good.size() / 3 + i] = u8(0x35 + i * 7);
  ASSERT_TRUE(gbtest::WriteFile(projectFolder + "damaged.jpg", damaged));
  // Stray bytes after the scan's data: the codec passes over them and
  // draws the picture whole, but says its data is corrupt.
  Bytes stray(good.begin(), good.end() - 2);
  for (u8 byte = 1; byte <= 16; ++byte) stray.push_back(byte);
  stray.insert(stray.end(), {0xFF, 0xD9});
  ASSERT_TRUE(gbtest::WriteFile(projectFolder + "stray.jpg", stray));
  ASSERT_TRUE(gbtest::WriteFile(projectFolder + "huge.jpg", gbtest::MakeLargeProgressiveJpegStart(13400, 13400, 360000)));
  ASSERT_TRUE(gbtest::WriteFile(projectFolder + "text.jpg", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}));
  list.SetMacUniversalInstallerFileName("Install_Aquarium.app");
  list.SetWinInstallerFileName("Install_Aquarium.exe");
  SelectOutputs(false, false);
  const struct {
    const char* name;
    const char* note;
  } cases[] = {
      {"stray.jpg", "/stray.jpg\" is damaged: it may show wrong."},
      {"huge.jpg", "/huge.jpg\" is too large to draw: 13400 x 13400 pixels; the installer is built without it."},
      {"damaged.jpg", "/damaged.jpg\" is damaged"},
      {"text.jpg", "/text.jpg\" cannot be opened: the installer is built without it."},
  };
  for (const bool mac : {true, false}) {
    list.SetOutputMacUniversalInstaller(mac);
    list.SetOutputWinInstaller(!mac);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mac ? " in the Mac installer" : " in the Windows installer"));
      list.SetInstallerHasCustomPic(true);
      ASSERT_TRUE(list.SetInstallerCustomPic(CPathName(projectFolder + c.name)));
      const savertest::ToolOutcome run = savertest::RunBuildTool(list, projectFolder);
      ASSERT_EQ(run.status, 0) << run.output;
      EXPECT_NE(run.output.find(c.note), std::string::npos) << run.output;
      // The picture drawn as far as it could be read goes in.
      if (std::string(c.name) == "stray.jpg") {
        EXPECT_EQ(run.output.find("built without it"), std::string::npos) << run.output;
      }
    }
  }
}

}  // namespace
