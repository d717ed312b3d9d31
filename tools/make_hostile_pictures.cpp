// gb_make_hostile_pictures <folder>: writes pictures of few bytes and many
// pixels into the folder (tests/foundation/image_fixtures.h), and a photo
// of a few thousand pixels a side that every build must take:
//
//   grey.png         11000 x 11000, 1-bit grey
//   progressive.jpg  11000 x 11000, progressive
//   rgba.png         8000 x 8000, RGBA
//   photo.jpg        4000 x 3000, progressive
//
// scripts/bench-hostile builds installers with each of them.
#include <cstdio>
#include <string>

#include "tests/foundation/image_fixtures.h"
#include "tools/tool_options.h"

constexpr const char* kUsage = "gb_make_hostile_pictures <folder>";

int main(int argumentCount, char** arguments) {
  gbtool::Operands operands;
  if (const int status = gbtool::TakeOptions(argumentCount, arguments, kUsage, 1, 1, &operands); status >= 0)
    return status;
  char** argv = operands.argv();
  std::string folder = argv[1];
  if (folder.empty() || folder.back() != '/') folder += '/';
  const struct {
    gbtest::LargePicture kind;
    uint32_t width, height;
    const char* name;
  } pictures[] = {
      {gbtest::LargePicture::kOneBitGreyPng, 11000, 11000, "grey.png"},
      {gbtest::LargePicture::kProgressiveJpeg, 11000, 11000, "progressive.jpg"},
      {gbtest::LargePicture::kRgbaPng, 8000, 8000, "rgba.png"},
      {gbtest::LargePicture::kPhotoJpeg, 4000, 3000, "photo.jpg"},
  };
  for (const auto& picture : pictures) {
    if (!gbtest::WriteLargePicture(picture.kind, picture.width, picture.height, folder + picture.name)) {
      std::fprintf(stderr, "gb_make_hostile_pictures: cannot write %s%s\n", folder.c_str(), picture.name);
      return 1;
    }
  }
  return 0;
}
