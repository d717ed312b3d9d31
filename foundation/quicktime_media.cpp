/*
 * Opens PNG and JPEG files as one-frame movies and copies their frame out as pixels or draws it
 * into worlds. OpenPicture reads the file, lets CFrameSink decode its rows into a 32-bit world
 * within a memory budget set by the file's size, then passes that world to
 * NewStillPictureMovieFromWorld. Each frame read goes through RenderFrame, which draws the movie
 * into a new world under a MovieStateSaver. ReadFrame, CopyFrameToArgbBuffer and GetFrameImage
 * then convert its rows into caller buffers. The movie field is the shared state: Dispose clears
 * it along with the open fault and picture size, and every frame operation fails or returns 0
 * without it.
 */
#include "foundation/quicktime_media.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "foundation/jpeg_image.h"
#include "foundation/path_name.h"
#include "foundation/png_image.h"
#include "platform/gestalt.h"

namespace {

int Width(const Rect& r) { return int(r.right) - int(r.left); }
int Height(const Rect& r) { return int(r.bottom) - int(r.top); }

Rect AtOrigin(const Rect& r) { return MakeRect(0, 0, SInt16(Width(r)), SInt16(Height(r))); }

// snprintf always terminates a nonzero buffer, so the text is cut to fit; the result is true only
// when the whole name fit, e.g. "N/A" into 3 bytes leaves "N/" and returns false.
[[nodiscard]] bool CopyName(const char* name, char* out, size_t capacity) {
  if (!out || capacity == 0) return false;
  std::snprintf(out, capacity, "%s", name);
  return std::strlen(name) < capacity;
}

// A picture decoded into a new 32-bit world, its frame: of the decoded
// picture's size, or within a box at most the box's width and height, each
// pixel the one that drawing the whole picture into the box picks to the
// nearest pixel (frame pixel (i, j) is the decoded pixel (i * width /
// frameWidth, j * height / frameHeight)). The world and the table of its
// columns are taken from the memory.
class CFrameSink : public CPictureRowSink {
 public:
  CFrameSink(CPictureMemory& memory, u32 boxWidth, u32 boxHeight)
      : memory_(memory), boxWidth_(boxWidth), boxHeight_(boxHeight) {}
  ~CFrameSink() override {
    DisposeGWorld(world_);
    memory_.GiveBack(taken_);
  }
  CFrameSink(const CFrameSink&) = delete;
  CFrameSink& operator=(const CFrameSink&) = delete;

  // A box counts only when both sides are positive; each frame side is the smaller of picture and
  // box, e.g. a 1000x400 picture in a 300x300 box gives a 300x300 frame. Sides above 32767 fail
  // because the world's bounds are SInt16.
  bool Begin(const DecodedPictureSize& size) override {
    size_ = size;
    const bool box = boxWidth_ > 0 && boxHeight_ > 0;
    frameWidth_ = box ? std::min(size.width, boxWidth_) : size.width;
    frameHeight_ = box ? std::min(size.height, boxHeight_) : size.height;
    if (frameWidth_ == 0 || frameHeight_ == 0 || frameWidth_ > 32767 || frameHeight_ > 32767) return false;
    // The world's rows are padded to 16 bytes.
    const u64 bytes = (u64(frameWidth_) * 4 + 15) / 16 * 16 * frameHeight_ + u64(frameWidth_) * sizeof(u32);
    // taken_ is set only after Take succeeds, so the destructor gives back exactly what was
    // reserved, or 0. The count holds the 16-byte-padded rows plus the column table, e.g. width
    // 300 and height 300: 1200 * 300 + 1200 = 361200.
    if (!memory_.Take(bytes)) return false;
    taken_ = bytes;
    columns_.resize(frameWidth_);
    // Computed in 64 bits so i * width cannot overflow; width 1000 and frameWidth 300 map column 1
    // to 3 and column 299 to 996.
    for (u32 i = 0; i < frameWidth_; ++i) columns_[i] = u32(u64(i) * size.width / frameWidth_);
    const Rect bounds = MakeRect(0, 0, SInt16(frameWidth_), SInt16(frameHeight_));
    return NewGWorld(&world_, 32, &bounds) == noErr;
  }

  bool Pixels(u32 y, u32 first, u32 step, u32 count, const u8* pixels) override {
    // The frame rows that show row y: those whose j * height / frameHeight is y.
    const u64 height = size_.height;
    // top and bottom are ceilings of y * frameHeight / height, so each frame row lands in exactly
    // one source row. With height 400 and frameHeight 300: y 0, 1 and 2 fill rows 0, 1 and 2, and
    // y 3 fills none, since top and bottom are both 3.
    const u64 top = (u64(y) * frameHeight_ + height - 1) / height;
    const u64 bottom = std::min<u64>(frameHeight_, ((u64(y) + 1) * frameHeight_ + height - 1) / height);
    PixMapPtr map = GetGWorldPixMap(world_);
    const u32 bytes = size_.bytesPerPixel;
    for (u64 j = top; j < bottom; ++j) {
      u8* row = GetPixBaseAddr(map) + size_t(j) * size_t(GetPixRowBytes(map));
      // Without horizontal scaling and with contiguous pixels, the row goes straight to column
      // `first` in one conversion.
      if (frameWidth_ == size_.width && step == 1) {
        BitmapRowToArgb(pixels, row + size_t(first) * 4, count, bytes);
        continue;
      }
      for (u32 i = 0; i < frameWidth_; ++i) {
        const u32 x = columns_[i];
        // A frame column is filled only when its source x is among the pixels this call delivers,
        // first + k * step for k below count; other columns wait for a later pass.
        if (x < first || (x - first) % step != 0 || (x - first) / step >= count) continue;
        BitmapRowToArgb(pixels + size_t((x - first) / step) * bytes, row + size_t(i) * 4, 1, bytes);
      }
    }
    return true;
  }

  const DecodedPictureSize& GetSize() const { return size_; }
  // The world, the caller's from now on.
  GWorldPtr Release() { return std::exchange(world_, nullptr); }

 private:
  CPictureMemory& memory_;
  u32 boxWidth_;
  u32 boxHeight_;
  // Bytes reserved from the memory, returned by the destructor; 0 until Begin's Take succeeds.
  u64 taken_ = 0;
  DecodedPictureSize size_;
  u32 frameWidth_ = 0;
  u32 frameHeight_ = 0;
  // The source x that each frame column picks, filled by Begin.
  std::vector<u32> columns_;
  GWorldPtr world_ = nullptr;
};

// The fixed 8-byte PNG file signature; shorter data is never PNG.
bool IsPng(const u8* data, size_t length) {
  static const u8 pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return data && length >= 8 && std::memcmp(data, pngSignature, 8) == 0;
}

// A JPEG starts with the start-of-image marker, whose next byte opens the following marker.
bool IsJpeg(const u8* data, size_t length) {
  return data && length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// The codec of a PNG or a JPEG picture and its name, each when asked for.
void NameCodec(bool png, OSType* codec, const char** codecName) {
  if (codec) *codec = FourCC(png ? "png " : "jpeg");
  if (codecName) *codecName = png ? "PNG" : "Photo - JPEG";
}

// Restores the current port and the movie's port and box when it goes.
class MovieStateSaver {
 public:
  // Captures the current port, the movie's port and its box; the destructor sets the movie's box
  // and port back before the current port.
  explicit MovieStateSaver(Movie movie) : movie_(movie) {
    GetGWorld(&port_);
    GetMovieGWorld(movie, &moviePort_);
    GetMovieBox(movie, &box_);
  }
  ~MovieStateSaver() {
    SetMovieBox(movie_, &box_);
    SetMovieGWorld(movie_, moviePort_);
    SetGWorld(port_);
  }

 private:
  Movie movie_;
  CGrafPtr port_ = nullptr;
  CGrafPtr moviePort_ = nullptr;
  Rect box_;
};

// Switches the current port to the world, which callers get back only through a MovieStateSaver;
// MoviesTask with 0 lets the movie draw once. The movie is left active.
void DrawMovieInto(Movie movie, GWorldPtr world) {
  SetGWorld(world);
  SetMovieActive(movie, true);
  SetMovieGWorld(movie, world);
  UpdateMovie(movie);
  MoviesTask(movie, 0);
}

}  // namespace

bool IsQuickTimeInstalled() {
  SInt32 response = 0;
  return plat::Gestalt(FourCC("qtim"), &response) == noErr;
}

u32 GetQuickTimeVersion() {
  SInt32 response = 0;
  if (plat::Gestalt(FourCC("qtim"), &response) != noErr) return 0;
  // The packed version sits in the high 16 bits, e.g. a response of 0x07608000 gives 0x0760.
  return u32(response) >> 16;
}

bool HasQuickTimeFeatures() {
  SInt32 response = 0;
  return plat::Gestalt(FourCC("qtrs"), &response) == noErr;
}

// A null spec fails without asking the path.
bool GetFsSpecForPath(const CPathName& path, FSSpec* spec) { return spec && path.GetFsSpec(spec); }

// PNG is tested first; the codec outputs are written only after a successful decode.
std::unique_ptr<CBitmapImage> DecodePicture(const u8* data, size_t length, OSType* codec,
                                            const char** codecName) {
  if (IsPng(data, length)) {
    auto png = std::make_unique<CPngImage>();
    if (!png->DecodeFromMemory(data, length)) return nullptr;
    NameCodec(true, codec, codecName);
    return png;
  }
  if (IsJpeg(data, length)) {
    auto jpeg = std::make_unique<CJpegImage>();
    if (!jpeg->DecodeFromMemory(data, length)) return nullptr;
    NameCodec(false, codec, codecName);
    return jpeg;
  }
  return nullptr;
}

// The box reaches only the JPEG decoder; data that is neither signature fails without decoding,
// and the codec outputs are set only on success.
bool DecodePictureRows(const u8* data, size_t length, CPictureRowSink& sink, CPictureMemory& memory, u32 boxWidth,
                       u32 boxHeight, OSType* codec, const char** codecName) {
  const bool png = IsPng(data, length);
  if (png ? !DecodePngRows(data, length, sink, &memory)
          : !IsJpeg(data, length) || !DecodeJpegRows(data, length, sink, &memory, boxWidth, boxHeight))
    return false;
  NameCodec(png, codec, codecName);
  return true;
}

bool FormatMovieDuration(s64 duration, s32 timeScale, char* out, size_t capacity) {
  if (!out || capacity == 0) return false;
  // A non-positive time scale formats as zero, and the clamp turns negative durations into 0 and
  // caps at 2^32 - 1 ms.
  double seconds = timeScale > 0 ? double(duration) / double(timeScale) : 0;
  double clamped = std::clamp(seconds * 1000.0, 0.0, 4294967295.0);
  u64 milliseconds = u64(clamped);
  // Rounding to hundredths may carry into the seconds and beyond.
  u64 hundredths = (milliseconds + 5) / 10;
  // Hours are not reduced modulo anything, so the cap of 4294967295 ms prints 1193 hours.
  u64 hours = hundredths / 360000, minutes = hundredths / 6000 % 60, secs = hundredths / 100 % 60;
  int written = std::snprintf(out, capacity, "%02" PRIu64 ":%02" PRIu64 ":%02" PRIu64 ".%02" PRIu64,
                              hours, minutes, secs, hundredths % 100);
  // A negative or cut snprintf result is false.
  return written > 0 && size_t(written) < capacity;
}

CQuickTimeMedia::CQuickTimeMedia()
    : movie(nullptr),
      currentTime(0),
      progressTarget(nullptr),
      fault(PictureFault::kNotOpened),
      pictureWidth(0),
      pictureHeight(0) {
  // Paired with ExitMovies in the destructor.
  EnterMovies();
}

CQuickTimeMedia::~CQuickTimeMedia() {
  Dispose();
  ExitMovies();
}

void CQuickTimeMedia::Dispose() {
  DisposeMovie(movie);
  movie = nullptr;
  fault = PictureFault::kNotOpened;
  pictureWidth = pictureHeight = 0;
  currentTime = 0;
  progressTarget = nullptr;
}

bool CQuickTimeMedia::OpenFile(const CPathName& path) { return OpenPicture(path, 0, 0); }

// A non-positive side also drops any open movie and fails, rather than falling through to 0, 0,
// which OpenPicture reads as no box.
bool CQuickTimeMedia::OpenFileForBox(const CPathName& path, int width, int height) {
  if (width <= 0 || height <= 0) {
    Dispose();
    return false;
  }
  return OpenPicture(path, u32(width), u32(height));
}

// Dispose comes first, so every failure leaves no movie and a kNotOpened fault unless set below.
bool CQuickTimeMedia::OpenPicture(const CPathName& path, u32 boxWidth, u32 boxHeight) {
  Dispose();
  std::vector<u8> bytes;
  bool changed = false;
  // A file that changed while being read is marked kChanged; other read failures keep kNotOpened.
  if (!ReadImageFile(path, &bytes, &changed)) {
    if (changed) fault = PictureFault::kChanged;
    return false;
  }
  CPictureMemory memory(bytes.size());
  // Declared after the memory, so it is destroyed first and gives its bytes back into a memory
  // still alive.
  CFrameSink frame(memory, boxWidth, boxHeight);
  OSType codec = 0;
  const char* codecName = "";
  const bool decoded =
      DecodePictureRows(bytes.data(), bytes.size(), frame, memory, boxWidth, boxHeight, &codec, &codecName);
  // The picture's size and fault are kept even when decoding fails.
  pictureWidth = memory.GetPictureWidth();
  pictureHeight = memory.GetPictureHeight();
  fault = memory.GetFault(decoded);
  if (!decoded) return false;
  const DecodedPictureSize& size = frame.GetSize();
  // The world leaves the sink, so the sink's destructor no longer holds it; the full size makes
  // the movie's natural size the picture's, not the frame's.
  movie = NewStillPictureMovieFromWorld(frame.Release(), int(size.fullWidth), int(size.fullHeight), codec, codecName);
  if (!movie) fault = PictureFault::kNotOpened;
  return movie != nullptr;
}

bool CQuickTimeMedia::OpenFromResource(int, const char*) {
  Dispose();
  return false;
}

// Read from the movie box, so it reflects SetSize and GetFrameImage's move to the origin.
void CQuickTimeMedia::GetNaturalSize(int* width, int* height) const {
  Rect box;
  GetMovieBox(movie, &box);
  if (width) *width = Width(box);
  if (height) *height = Height(box);
}

void CQuickTimeMedia::SetSize(int width, int height) {
  if (!movie) return;
  Rect box;
  GetMovieBox(movie, &box);
  // The top-left stays; right and bottom are clamped to SInt16, e.g. left 100 with width 32767
  // gives 32767.
  box.right = SInt16(std::clamp(box.left + width, -32768, 32767));
  box.bottom = SInt16(std::clamp(box.top + height, -32768, 32767));
  SetMovieBox(movie, &box);
}

// The world is made before the saver, so box and ports are restored when this returns; the box is
// moved to the world's bounds only while drawing, so the frame lands at its origin.
GWorldPtr CQuickTimeMedia::RenderFrame(TimeValue time) {
  if (!movie) return nullptr;
  Rect box;
  GetMovieBox(movie, &box);
  Rect bounds = AtOrigin(box);
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds) != noErr) return nullptr;
  MovieStateSaver saver(movie);
  SetMovieBox(movie, &bounds);
  SetMovieTimeValue(movie, time);
  DrawMovieInto(movie, world);
  return world;
}

// width and height must not be null; they are written before the size check.
u32 CQuickTimeMedia::FrameBytes(const Rect* area, u32 bytesPerPixel, int* width, int* height) const {
  if (!movie) return 0;
  Rect box;
  GetMovieBox(movie, &box);
  const Rect& frame = area ? *area : box;
  *width = Width(frame);
  *height = Height(frame);
  if (*width <= 0 || *height <= 0) return 0;
  return u32(BitmapBufferSize(u32(*width), u32(*height), bytesPerPixel));
}

u32 CQuickTimeMedia::ReadFrame(TimeValue time, u8* buffer, const Rect* outputRect,
                               const Rect* sourceRect, PixelForm form) {
  // Bytes per pixel: 3 for RGB, 4 for RGBA, 1 for alpha.
  const u32 bytes = form == PixelForm::kRgb ? 3 : form == PixelForm::kRgba ? 4 : 1;
  int width = 0, height = 0;
  u32 size = FrameBytes(outputRect, bytes, &width, &height);
  // A null buffer makes this a size query: the needed byte count comes back and nothing is drawn.
  if (!buffer || size == 0) return size;
  Rect box;
  GetMovieBox(movie, &box);

  GWorldPtr frame = RenderFrame(time);
  if (!frame) return 0;
  GWorldPtr scaled = nullptr;
  // Only with a rectangle is the frame scaled: CopyBits maps the source rectangle, or whole frame,
  // onto a world of the output size, or the frame's.
  if (outputRect || sourceRect) {
    Rect frameBounds = AtOrigin(box);
    Rect scaledBounds = outputRect ? *outputRect : frameBounds;
    if (NewGWorld(&scaled, 32, &scaledBounds) != noErr) {
      DisposeGWorld(frame);
      return 0;
    }
    if (CopyBits(GetPortBitMapForCopyBits(frame), GetPortBitMapForCopyBits(scaled),
                 sourceRect ? sourceRect : &frameBounds, &scaledBounds, srcCopy, nullptr) != noErr) {
      DisposeGWorld(scaled);
      DisposeGWorld(frame);
      return 0;
    }
  }
  PixMapPtr map = GetGWorldPixMap(scaled ? scaled : frame);
  LockPixels(map);
  for (int y = 0; y < height; ++y) {
    const u8* in = GetPixBaseAddr(map) + size_t(y) * size_t(GetPixRowBytes(map));
    // Output rows are packed, width * bytes each.
    u8* out = buffer + size_t(y) * size_t(width) * bytes;
    if (form != PixelForm::kAlpha) {
      ArgbRowToBitmap(in, out, size_t(width), bytes);
      continue;
    }
    // Byte 0 of each A, R, G, B pixel is its alpha.
    for (int x = 0; x < width; ++x, in += 4) out[x] = in[0];
  }
  UnlockPixels(map);
  DisposeGWorld(scaled);
  DisposeGWorld(frame);
  return size;
}

u32 CQuickTimeMedia::CopyFrameToBuffer(TimeValue time, u8* buffer, const Rect* outputRect,
                                       const Rect* sourceRect, int bitsPerPixel) {
  // Other depths return 0 without asking for a size.
  if (bitsPerPixel != 24 && bitsPerPixel != 32) return 0;
  return ReadFrame(time, buffer, outputRect, sourceRect,
                   bitsPerPixel == 24 ? PixelForm::kRgb : PixelForm::kRgba);
}

u32 CQuickTimeMedia::CopyFrameAlphaToBuffer(TimeValue time, u8* buffer, const Rect* outputRect,
                                            const Rect* sourceRect) {
  return ReadFrame(time, buffer, outputRect, sourceRect, PixelForm::kAlpha);
}

u32 CQuickTimeMedia::CopyFrameToArgbBuffer(TimeValue time, u8* buffer, const Rect* rect) {
  int width = 0, height = 0;
  u32 size = FrameBytes(rect, 4, &width, &height);
  if (!buffer || size == 0) return size;
  GWorldPtr frame = RenderFrame(time);
  if (!frame) return 0;
  // The frame's top-left part; what lies beyond the frame is transparent black.
  std::memset(buffer, 0, size);
  PixMapPtr map = GetGWorldPixMap(frame);
  // Only the overlap of the rectangle and the frame is copied; the rest stays zero.
  int columns = std::min(width, Width(map->bounds)), rows = std::min(height, Height(map->bounds));
  for (int y = 0; y < rows; ++y) {
    const u8* in = GetPixBaseAddr(map) + size_t(y) * size_t(GetPixRowBytes(map));
    ArgbRowToBitmap(in, buffer + size_t(y) * size_t(width) * 4, size_t(columns), 4);
  }
  DisposeGWorld(frame);
  return size;
}

bool CQuickTimeMedia::GetFrameImage(TimeValue time, CBitmapImage* bitmap, const Rect* cropRect,
                                    int bitsPerPixel) {
  if (!movie || !bitmap) return false;
  Rect box;
  GetMovieBox(movie, &box);
  // The box is moved to the origin and kept there, so crops are frame-relative.
  box = AtOrigin(box);
  SetMovieBox(movie, &box);
  Rect crop = cropRect ? *cropRect : box;
  // The crop is clipped to the frame; a crop entirely outside leaves width or height 0, and the
  // size check fails.
  crop.left = std::max(crop.left, box.left);
  crop.top = std::max(crop.top, box.top);
  crop.right = std::min(crop.right, box.right);
  crop.bottom = std::min(crop.bottom, box.bottom);
  const u32 bytes = bitsPerPixel == 32 ? 4 : 3;
  size_t size = BitmapBufferSize(u32(std::max(0, Width(crop))), u32(std::max(0, Height(crop))), bytes);
  if (size == 0) return false;
  u8* pixels = new (std::nothrow) u8[size];
  // The frame is rendered only once the pixel buffer exists.
  GWorldPtr frame = pixels ? RenderFrame(time) : nullptr;
  if (!frame) {
    delete[] pixels;
    return false;
  }
  PixMapPtr map = GetGWorldPixMap(frame);
  for (int y = 0; y < Height(crop); ++y) {
    const u8* in = GetPixBaseAddr(map) + size_t(crop.top + y) * size_t(GetPixRowBytes(map)) +
                   size_t(crop.left) * 4;
    ArgbRowToBitmap(in, pixels + size_t(y) * size_t(Width(crop)) * bytes, size_t(Width(crop)), bytes);
  }
  DisposeGWorld(frame);
  // When Create fails the buffer is freed here; on success it is not.
  if (bitmap->Create(u32(Width(crop)), u32(Height(crop)), u16(bytes * 8), pixels, false)) return true;
  delete[] pixels;
  return false;
}

bool CQuickTimeMedia::DrawToGWorld(GWorldPtr world, const Rect* box, GWorldPtr mask) {
  if (!movie || !GetGWorldPixMap(world)) return false;
  {
    MovieStateSaver saver(movie);
    if (box) SetMovieBox(movie, box);
    DrawMovieInto(movie, world);
  }
  PixMapPtr maskMap = GetGWorldPixMap(mask);
  PixMapPtr target = GetGWorldPixMap(world);
  // Without an 8-bit mask over a 32-bit world the drawing alone counts as success.
  if (!maskMap || maskMap->pixelSize != 8 || target->pixelSize != 32) return true;
  int columns = std::min(Width(target->bounds), Width(maskMap->bounds));
  int rows = std::min(Height(target->bounds), Height(maskMap->bounds));
  for (int y = 0; y < rows; ++y) {
    const u8* in = GetPixBaseAddr(target) + size_t(y) * size_t(GetPixRowBytes(target));
    u8* out = GetPixBaseAddr(maskMap) + size_t(y) * size_t(GetPixRowBytes(maskMap));
    for (int x = 0; x < columns; ++x, in += 4) {
      // All four bytes must be 0xFF, so a transparent white pixel still gets 255.
      bool white = in[0] == 0xFF && in[1] == 0xFF && in[2] == 0xFF && in[3] == 0xFF;
      out[x] = white ? 0 : 255;
    }
  }
  return true;
}

bool CQuickTimeMedia::DrawToWindow(WindowRef window, const Rect* box) {
  CGrafPtr port = GetWindowPort(window);
  // A window without a port fails before any drawing.
  return port && DrawToGWorld(port, box, nullptr);
}

bool CQuickTimeMedia::Start(bool rewind) {
  if (!movie) return false;
  // Rewinding happens before the movie is started.
  if (rewind) GoToBeginningOfMovie(movie);
  SetMovieActive(movie, true);
  StartMovie(movie);
  return true;
}

// False without a movie.
bool CQuickTimeMedia::IsDone() const { return movie && IsMovieDone(movie); }

TimeValue CQuickTimeMedia::GetTime() const { return GetMovieTime(movie); }

bool CQuickTimeMedia::GetImageDescription(ImageDescription* out) const {
  if (!movie || !out) return false;
  // Zeroing leaves every field not set below at 0.
  std::memset(out, 0, sizeof *out);
  int width = 0, height = 0;
  GetStillPictureSize(movie, &width, &height);
  out->idSize = s32(sizeof *out);
  out->cType = GetStillPictureCodec(movie);
  out->width = s16(width);
  out->height = s16(height);
  // 72 dots per inch in 16.16 fixed point.
  out->hRes = out->vRes = 72 << 16;
  out->frameCount = 1;
  // Cut to 31 bytes so the length byte and text fit the 32-byte Pascal name.
  std::string name = GetStillPictureCodecName(movie).substr(0, 31);
  out->name[0] = u8(name.size());
  std::memcpy(out->name + 1, name.data(), name.size());
  // 32 bits when the picture has alpha, else 24.
  out->depth = StillPictureHasAlpha(movie) ? 32 : 24;
  out->clutID = -1;
  return true;
}

bool CQuickTimeMedia::GetSoundDescription(void*) const { return false; }

bool CQuickTimeMedia::GetVideoCodecName(char* out, size_t capacity) const {
  if (!movie) {
    // The stand-in text goes out as far as it fits; the result says there is no name.
    static_cast<void>(CopyName("N/A", out, capacity));
    return false;
  }
  return CopyName(GetStillPictureCodecName(movie).c_str(), out, capacity);
}

bool CQuickTimeMedia::GetSoundCompressionName(char* out, size_t capacity) const {
  // The stand-in text goes out as far as it fits; the result says there is no name.
  static_cast<void>(CopyName("N/A", out, capacity));
  return false;
}

bool CQuickTimeMedia::FormatDuration(char* out, size_t capacity) const {
  // False without a movie; otherwise the movie's duration and time scale are formatted.
  if (!movie) return false;
  return FormatMovieDuration(GetMovieDuration(movie), GetMovieTimeScale(movie), out, capacity);
}

bool CQuickTimeMedia::SetupSoundExporter(const CSoundFormatRequest&) { return false; }

bool CQuickTimeMedia::ExportSound(const CPathName&, OSType, u32, CProgressTarget*) { return false; }

u8* CQuickTimeMedia::ExportSoundChunk(TimeValue, TimeValue, u32* sizeOut, TimeValue*) {
  if (sizeOut) *sizeOut = 0;
  return nullptr;
}

u8* CQuickTimeMedia::ExportNextSoundChunk(TimeValue length, u32* sizeOut) {
  // Forwards from currentTime, which the code shown here sets only to 0; ExportSoundChunk sets
  // *sizeOut to 0 and returns null.
  return ExportSoundChunk(currentTime, length, sizeOut, nullptr);
}
