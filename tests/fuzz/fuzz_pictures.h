// What the picture targets share: decoding a picture row by row for the
// installer's box, within the memory its bytes allow, as the builders do.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/bitmap_image.h"
#include "foundation/quicktime_media.h"
#include "tests/fuzz/fuzz_support.h"

namespace gbfuzz {

// Takes what a decoder hands over and checks that every pixel lies in the
// picture it announced; reads the first and the last byte of each span, so
// that the sanitizer sees a row cut short, at a cost that grows with the
// rows, not with the pixels (the reader's own work).
class CheckedRows : public CPictureRowSink {
 public:
  bool Begin(const DecodedPictureSize& size) override {
    Check(!begun_, "a decoder announces its picture twice");
    Check(size.width > 0 && size.height > 0 && size.width <= size.fullWidth && size.height <= size.fullHeight &&
              (size.bytesPerPixel == 3 || size.bytesPerPixel == 4),
          "a decoder announces a picture of no size");
    begun_ = true;
    size_ = size;
    return true;
  }
  bool Pixels(uint32_t y, uint32_t first, uint32_t step, uint32_t count, const uint8_t* pixels) override {
    Check(begun_ && y < size_.height && step > 0 && count > 0 &&
              uint64_t(first) + uint64_t(count - 1) * step < size_.width,
          "a decoder hands over pixels outside its picture");
    sum_ += pixels[0] + pixels[size_t(count) * size_.bytesPerPixel - 1];
    return true;
  }
  const DecodedPictureSize& GetSize() const { return size_; }

 private:
  bool begun_ = false;
  DecodedPictureSize size_;
  uint64_t sum_ = 0;
};

// Decodes the picture for the installer's box within the memory its bytes
// allow: the memory ends where it began, and a picture that decodes so
// has the size of the one decoded whole (`whole` null when that failed).
inline void DecodeForTheBox(const uint8_t* data, size_t size, const CBitmapImage* whole) {
  CPictureMemory memory(size);
  CheckedRows rows;
  const bool decoded = DecodePictureRows(data, size, rows, memory, 300, 200);
  Check(memory.GetHeld() == size, "decoding a picture keeps memory it took");
  if (!decoded) return;
  Check(whole && whole->GetWidth() == rows.GetSize().fullWidth && whole->GetHeight() == rows.GetSize().fullHeight,
        "a picture decoded for a box has another size than the picture decoded whole");
}

// Whether a decoded bitmap of `bitmapBytes` goes through the target's own
// round trip (our writer, then our reader): that holds the bitmap, what the
// writer makes of it and the bitmap read again at once, and takes time in
// proportion to them, so it runs only where the three together fit in what
// the input's own bytes allow. A picture of few bytes and many pixels,
// which the system reads by design (the reader's cost is its own), is not
// written again: the target's checks cost no more than the reader.
inline bool RoundTripFits(size_t inputSize, uint64_t bitmapBytes) {
  return bitmapBytes <= AmplificationLimit(inputSize) / 4;
}

}  // namespace gbfuzz
