/*
 * Helpers for pixel buffers: a bounded size check, row conversion between the bitmap's pixel
 * layout and ARGB, reading a whole picture file within kMaxBitmapBytes, and CPictureMemory, a
 * budget that decoders draw from with Take and return to with GiveBack. CPictureMemory remembers
 * whether a request was refused or the data was damaged, and GetFault turns that into one
 * PictureFault. CBitmapImage owns its pixel buffer through delete[]: Create checks the size with
 * BitmapBufferSize and then either allocates, copies or adopts the caller's buffer, and Adopt
 * frees the old one.
 */
#include "foundation/bitmap_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/file_bytes.h"
#include "foundation/path_name.h"

// Any bad input gives 0, which Create treats as failure; for example, 100 x 50 at 3 bytes gives
// 15000.
size_t BitmapBufferSize(u64 width, u64 height, u64 bytesPerPixel) {
  if (width == 0 || height == 0 || bytesPerPixel == 0 || bytesPerPixel > 4) return 0;
  if (width > kMaxBitmapSide || height > kMaxBitmapSide) return 0;
  u64 size = width * height * bytesPerPixel;  // below 2^33: no overflow
  return size <= kMaxBitmapBytes ? size_t(size) : 0;
}

// With 3 bytes per pixel, {10,20,30} becomes {0xFF,10,20,30}.
void BitmapRowToArgb(const u8* in, u8* out, size_t count, u32 bytesPerPixel) {
  for (size_t i = 0; i < count; ++i, in += bytesPerPixel, out += 4) {
    out[0] = bytesPerPixel == 4 ? in[3] : 0xFF;
    out[1] = in[0];
    out[2] = in[1];
    out[3] = in[2];
  }
}

// With 3 bytes per pixel, the alpha byte in[0] is dropped.
void ArgbRowToBitmap(const u8* in, u8* out, size_t count, u32 bytesPerPixel) {
  for (size_t i = 0; i < count; ++i, in += 4, out += bytesPerPixel) {
    out[0] = in[1];
    out[1] = in[2];
    out[2] = in[3];
    if (bytesPerPixel == 4) out[3] = in[0];
  }
}

bool ReadImageFile(const CPathName& path, std::vector<u8>* bytes, bool* changed) {
  OSErr error = noErr;
  const bool read = ReadWholeFile(path, *bytes, kMaxBitmapBytes, &error);
  if (changed) *changed = error == fileChangedErr;
  return read;
}

// The budget starts holding the file's bytes; the limit is fileBytes*kFactor+kAllowance, at least
// kLeastLimit, and saturates to all ones where the product would overflow.
CPictureMemory::CPictureMemory(u64 fileBytes)
    : limit_(fileBytes > (~u64(0) - kAllowance) / kFactor ? ~u64(0)
                                                          : std::max(fileBytes * kFactor + kAllowance, kLeastLimit)),
      held_(fileBytes) {}

bool CPictureMemory::Take(u64 bytes) {
  if (bytes > GetLeft()) {
    refused_ = true;
    return false;
  }
  held_ += bytes;
  return true;
}

// GiveBack is clamped at zero, so returning more than is held never wraps.
void CPictureMemory::GiveBack(u64 bytes) { held_ -= bytes < held_ ? bytes : held_; }

PictureFault CPictureMemory::GetFault(bool decoded) const {
  // A refusal reads as kTooLarge only when decoding failed; otherwise damage comes first.
  if (!decoded && refused_) return PictureFault::kTooLarge;
  if (damaged_) return PictureFault::kDamaged;
  return decoded ? PictureFault::kNone : PictureFault::kNotOpened;
}

CBitmapImage::CBitmapImage() : byteSize(0), width(0), height(0), bitsPerPixel(0), pixels(nullptr) {}

CBitmapImage::~CBitmapImage() {
  delete[] pixels;
  pixels = nullptr;
  byteSize = 0;
}

void CBitmapImage::Free() {
  delete[] pixels;
  pixels = nullptr;
  byteSize = 0;
}

bool CBitmapImage::Load(const CPathName&) { return false; }

void CBitmapImage::Adopt(u8* newPixels, u32 newByteSize, u32 newWidth, u32 newHeight,
                         u16 newBitsPerPixel) {
  // Adopting the buffer already held does not free it.
  if (newPixels != pixels) delete[] pixels;
  pixels = newPixels;
  byteSize = newByteSize;
  width = newWidth;
  height = newHeight;
  bitsPerPixel = newBitsPerPixel;
}

bool CBitmapImage::Create(u32 newWidth, u32 newHeight, u16 newBitsPerPixel, u8* newPixels,
                          bool copy) {
  Free();
  width = height = 0;
  bitsPerPixel = 0;
  if (newBitsPerPixel % 8 != 0) return false;
  size_t size = BitmapBufferSize(newWidth, newHeight, newBitsPerPixel / 8);
  if (size == 0) return false;
  u8* buffer = newPixels;
  // Without copy, the caller's buffer is taken over and later freed with delete[]; a new buffer
  // without source pixels is left uninitialised.
  if (!newPixels || copy) {
    buffer = new (std::nothrow) u8[size];
    if (!buffer) return false;
    if (newPixels) std::memcpy(buffer, newPixels, size);
  }
  Adopt(buffer, u32(size), newWidth, newHeight, newBitsPerPixel);
  return true;
}

bool CBitmapImage::CopyFrom(const CBitmapImage& other) {
  if (&other == this) return true;
  if (!other.pixels || !Create(other.width, other.height, other.bitsPerPixel, nullptr, false))
    return false;
  // Only the smaller of the two sizes is copied.
  std::memcpy(pixels, other.pixels, other.byteSize < byteSize ? other.byteSize : byteSize);
  return true;
}
