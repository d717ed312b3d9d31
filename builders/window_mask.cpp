#include "builders/window_mask.h"

#include <algorithm>
#include <limits>

#include "builders/archive_file.h"
#include "builders/region.h"
#include "foundation/bitmap_image.h"
#include "foundation/quicktime_media.h"

namespace {

// The most rectangles whose block size still fits the block's words.
constexpr u64 kMaxMaskRects = (u64(std::numeric_limits<u32>::max()) - kRegionDataHeaderSize) / 16;

// The shape made row by row from the top down. With a memory, the room the
// rectangles and the block take is taken from it.
class CMaskBuilder {
 public:
  CMaskBuilder(u8 keyRed, u8 keyGreen, u8 keyBlue, CPictureMemory* memory)
      : key_{keyRed, keyGreen, keyBlue}, memory_(memory) {}
  ~CMaskBuilder() {
    if (memory_) memory_->GiveBack(taken_);
  }
  CMaskBuilder(const CMaskBuilder&) = delete;
  CMaskBuilder& operator=(const CMaskBuilder&) = delete;

  bool IsKey(const u8* pixel) const { return pixel[0] == key_[0] && pixel[1] == key_[1] && pixel[2] == key_[2]; }

  // The next row, whose pixel x is inside the shape when inside(x) holds.
  // False when the rectangles would be more than a block counts
  // (TooMany), or than the memory has room for.
  template <typename Inside>
  [[nodiscard]] bool AddRow(u64 width, Inside inside) {
    const u64 y = rows_++;
    u64 x = 0;
    while (x < width) {
      while (x < width && !inside(x)) ++x;
      if (x == width) break;
      const u64 start = x;
      while (x < width && inside(x)) ++x;
      const MaskRect run = {s32(start), s32(y), s32(x), s32(y + 1)};
      // Only a rectangle that ends on this row grows: rows with nothing in
      // between stay out of the shape.
      if (!rects_.empty() && rects_.back().left == run.left && rects_.back().right == run.right &&
          rects_.back().bottom == run.top) {
        rects_.back().bottom = run.bottom;
        continue;
      }
      if (rects_.size() >= kMaxMaskRects) {
        tooMany_ = true;
        return false;
      }
      if (rects_.size() == rects_.capacity() && !Grow()) return false;
      rects_.push_back(run);
    }
    return true;
  }

  // The block of the rectangles so far, and the rectangles.
  [[nodiscard]] bool Finish(std::vector<MaskRect>& rects, std::vector<u8>& block) {
    const u32 count = u32(rects_.size());
    const size_t size = kRegionDataHeaderSize + size_t(count) * 16;
    if (memory_ && !memory_->Take(size)) return false;
    taken_ += memory_ ? size : 0;
    MaskRect bounds = {65535, 65535, 0, 0};
    for (const MaskRect& r : rects_) {
      bounds.left = std::min(bounds.left, r.left);
      bounds.top = std::min(bounds.top, r.top);
      bounds.right = std::max(bounds.right, r.right);
      bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    block.resize(size);
    const u32 header[] = {kRegionDataHeaderSize, 1,           count,            count * 16,
                          u32(bounds.left),      u32(bounds.top), u32(bounds.right), u32(bounds.bottom)};
    u8* out = block.data();
    for (u32 word : header) {
      PutArchiveWord(out, word);
      out += 4;
    }
    for (const MaskRect& r : rects_) {
      for (s32 edge : {r.left, r.top, r.right, r.bottom}) {
        PutArchiveWord(out, u32(edge));
        out += 4;
      }
    }
    rects.swap(rects_);
    return true;
  }

  bool TooMany() const { return tooMany_; }

 private:
  // Doubles the list's room; the old room and the new are held at once
  // while the rectangles move.
  bool Grow() {
    const size_t capacity = rects_.capacity();
    const size_t grown = capacity + std::max<size_t>(64, capacity);
    if (memory_ && !memory_->Take(u64(grown) * sizeof(MaskRect))) return false;
    rects_.reserve(grown);
    if (memory_) {
      memory_->GiveBack(u64(capacity) * sizeof(MaskRect));
      taken_ += u64(grown - capacity) * sizeof(MaskRect);
    }
    return true;
  }

  u8 key_[3];
  CPictureMemory* memory_;
  u64 taken_ = 0;
  u64 rows_ = 0;
  std::vector<MaskRect> rects_;
  bool tooMany_ = false;
};

// A decoded picture's rows into the builder as they come. The pixels of an
// interlaced picture come pass by pass: they are kept as a bit each
// (inside or not) until the last pass, and the rows made from those.
class CMaskSink : public CPictureRowSink {
 public:
  CMaskSink(CMaskBuilder& builder, CPictureMemory& memory) : builder_(builder), memory_(memory) {}
  ~CMaskSink() override { memory_.GiveBack(taken_); }
  CMaskSink(const CMaskSink&) = delete;
  CMaskSink& operator=(const CMaskSink&) = delete;

  bool Begin(const DecodedPictureSize& size) override {
    size_ = size;
    return true;
  }

  bool Pixels(u32 y, u32 first, u32 step, u32 count, const u8* pixels) override {
    const u32 bytes = size_.bytesPerPixel;
    if (plane_.empty() && step == 1 && count == size_.width && y == nextRow_) {
      ++nextRow_;
      return builder_.AddRow(count, [&](u64 x) { return !builder_.IsKey(pixels + x * bytes); });
    }
    if (plane_.empty()) {
      // Whole rows have gone to the builder already: the rest cannot follow them.
      if (nextRow_ > 0) return false;
      planeRowBytes_ = (size_t(size_.width) + 7) / 8;
      const u64 planeBytes = u64(planeRowBytes_) * size_.height;
      if (!memory_.Take(planeBytes)) return false;
      taken_ = planeBytes;
      plane_.assign(size_t(planeBytes), 0);
    }
    u8* row = plane_.data() + size_t(y) * planeRowBytes_;
    for (u32 i = 0; i < count; ++i) {
      const size_t x = size_t(first) + size_t(i) * step;
      if (!builder_.IsKey(pixels + size_t(i) * bytes)) row[x / 8] = u8(row[x / 8] | (0x80 >> (x % 8)));
    }
    return true;
  }

  // The rows kept as bits, once every pass is in.
  [[nodiscard]] bool Finish() {
    for (u32 y = 0; !plane_.empty() && y < size_.height; ++y) {
      const u8* row = plane_.data() + size_t(y) * planeRowBytes_;
      if (!builder_.AddRow(size_.width, [row](u64 x) { return (row[x / 8] & (0x80 >> (x % 8))) != 0; }))
        return false;
    }
    return true;
  }

 private:
  CMaskBuilder& builder_;
  CPictureMemory& memory_;
  DecodedPictureSize size_;
  u32 nextRow_ = 0;
  std::vector<u8> plane_;
  size_t planeRowBytes_ = 0;
  u64 taken_ = 0;
};

}  // namespace

void DeleteMaskRects(std::vector<MaskRect>& rects) { rects.clear(); }

bool BuildWindowMaskRegion(std::vector<MaskRect>& rects, const CBitmapImage& image, u8 keyRed, u8 keyGreen,
                           u8 keyBlue, std::vector<u8>& block) {
  rects.clear();
  block.clear();
  const u64 width = image.GetWidth();
  const u64 height = image.GetHeight();
  const u64 stride = image.GetBytesPerPixel();
  // Every pixel must lie inside the bitmap's buffer.
  if (stride < 3 || width * height * stride > image.GetByteSize() || width > u64(std::numeric_limits<s32>::max()) ||
      height > u64(std::numeric_limits<s32>::max()) || (width * height > 0 && !image.GetPixels()))
    return false;
  CMaskBuilder builder(keyRed, keyGreen, keyBlue, nullptr);
  const u8* row = image.GetPixels();
  for (u64 y = 0; y < height; ++y, row += width * stride)
    if (!builder.AddRow(width, [&](u64 x) { return !builder.IsKey(row + x * stride); })) return false;
  return builder.Finish(rects, block);
}

MaskFromFile BuildWindowMaskFromFile(const CPathName& path, u8 keyRed, u8 keyGreen, u8 keyBlue,
                                     std::vector<u8>& block, MaskPictureInfo* info) {
  block.clear();
  if (info) *info = MaskPictureInfo();
  std::vector<u8> bytes;
  bool changed = false;
  if (!ReadImageFile(path, &bytes, &changed)) {
    if (info && changed) info->fault = PictureFault::kChanged;
    return MaskFromFile::kNotRead;
  }
  CPictureMemory memory(bytes.size());
  bool made = false;
  bool tooMany = false;
  {
    CMaskBuilder builder(keyRed, keyGreen, keyBlue, &memory);
    CMaskSink sink(builder, memory);
    std::vector<MaskRect> rects;
    made = DecodePictureRows(bytes.data(), bytes.size(), sink, memory) && sink.Finish() && builder.Finish(rects, block);
    tooMany = builder.TooMany();
  }
  if (info) {
    info->fault = memory.GetFault(made);
    info->width = memory.GetPictureWidth();
    info->height = memory.GetPictureHeight();
  }
  if (made) return MaskFromFile::kMade;
  block.clear();
  return tooMany ? MaskFromFile::kTooLarge : MaskFromFile::kNotRead;
}
