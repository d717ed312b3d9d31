// Fuzz target of a user's picture through the system's own paths: the
// installers' picture, drawn into its 300 x 200 box as every installer
// draws it (a frame that holds no more of the picture than the box shows),
// and a projector window's shape made from it row by row. Any bytes are
// drawn or refused without a crash, a hang or memory beyond what the
// system allows a picture: 64 times its bytes plus 16 MiB, and never less
// than 256 MiB (the picture allowance), which the target states as the
// input's expanded size.
//
// Seeds: small pictures our writers make (PNG in each form, JPEG), and one
// with a white corner, which becomes a window's shape.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "builders/installer_builder.h"
#include "builders/window_mask.h"
#include "foundation/drawing.h"
#include "foundation/jpeg_image.h"
#include "foundation/png_image.h"
#include "foundation/quicktime_media.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// What the system lets a picture hold whatever its size.
constexpr size_t kPictureAllowance = size_t(256) << 20;

void MakeSeeds(gbfuzz::SeedWriter& seeds) {
  const std::string folder = gbfuzz::SandboxFolder("seeds");
  std::vector<u8> pixels(size_t(9) * 7 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = u8(i * 29);
  // A white corner: the key colour of a window's shape.
  for (size_t i = 0; i < 4 * 4; ++i) pixels[i] = 0xFF;
  const u32 palette[] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x000000};
  std::vector<u8> indexes(size_t(9) * 7);
  for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = u8(i % 4);
  const CPathName path(folder + "picture.png");
  for (int depth : {24, 32}) {
    gbfuzz::Check(SaveRgbAsPngFile(9, 7, depth, pixels.data(), path, nullptr, 0), "a sample picture cannot be saved");
    seeds.AddFile(folder + "picture.png");
  }
  gbfuzz::Check(SaveRgbAsPngFile(9, 7, 8, indexes.data(), path, palette, 4), "a sample picture cannot be saved");
  seeds.AddFile(folder + "picture.png");
  CJpegImage jpeg;
  std::vector<u8> rgb(size_t(9) * 7 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = u8(i * 13);
  gbfuzz::Check(jpeg.EncodeRgbToMemory(9, 7, 24, rgb.data()), "a sample picture cannot be encoded");
  seeds.Add(jpeg.GetPixels(), jpeg.GetCompressedLength());
}

}  // namespace

FUZZ_SEEDS(MakeSeeds);

int gbfuzz::TestOneInput(const uint8_t* data, size_t size) {
  gbfuzz::SetExpandedSize(
      std::max(size, (kPictureAllowance - gbfuzz::kAmplificationAllowance) / gbfuzz::kAmplificationFactor));
  static const std::string folder = gbfuzz::SandboxFolder("work");
  const CPathName path(folder + "picture");
  gbfuzz::Check(gbfuzz::WriteHostFile(folder + "picture", data, size), "the picture cannot be written");

  // The installers' picture.
  {
    const int width = int(CInstallerBuilder::kPictureWidth), height = int(CInstallerBuilder::kPictureHeight);
    CQuickTimeMedia media;
    if (media.OpenFileForBox(path, width, height)) {
      GWorldPtr world = nullptr;
      gbfuzz::Check(NewOffscreenGWorld(&world, width, height, 32), "the installer's box cannot be made");
      Rect box{};
      box.right = SInt16(width);
      box.bottom = SInt16(height);
      // A picture that cannot be drawn is left out of the installer.
      static_cast<void>(media.DrawFrameToGWorld(world, &box));
      static_cast<void>(DisposeOffscreenGWorld(&world));
    }
  }
  // A window's shape: white is the key colour.
  std::vector<u8> block;
  const MaskFromFile made = BuildWindowMaskFromFile(path, 0xFF, 0xFF, 0xFF, block);
  gbfuzz::Check(made == MaskFromFile::kMade || block.empty(), "a window shape that was refused keeps its region");
  gbfuzz::CheckSandbox();
  return 0;
}
