#include "foundation/png_image.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "foundation/file_layer.h"
#include "foundation/path_name.h"

namespace {

// The most libpng inflates a compressed chunk to. The one the decoder
// keeps, iCCP, has its profile's size checked against it before room is
// made for the profile. A chunk whose declared length passes it draws only
// a warning from libpng, which reads the chunk all the same: hence the walk
// of the chunks (ChunksFitTheData) and the chunks passed over unread
// (kUnusedChunks).
constexpr png_alloc_size_t kMaxPngChunk = 8 << 20;

// The ancillary chunks the decoder has no use for, which libpng passes over
// unread as it does chunks it does not know. Handled, the text chunks,
// pCAL, sCAL, sPLT and eXIf are each read into room of their declared size,
// and every zTXt and compressed iTXt before the image data is kept inflated
// (up to kMaxPngChunk each, a thousand times its own size). What changes
// the pixels is still handled: PLTE, tRNS, bKGD, gAMA, sBIT, and sRGB, cHRM
// and iCCP, which decide the file's gamma.
constexpr png_byte kUnusedChunks[] =
    "tEXt\0zTXt\0iTXt\0pCAL\0sCAL\0sPLT\0eXIf\0tIME\0pHYs\0oFFs\0hIST";
constexpr int kUnusedChunkCount = int(sizeof kUnusedChunks / 5);

[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngWarning(png_structp, png_const_charp) {}

// One decoding run from a memory block into a sink.
struct PngReadJob {
  const u8* data = nullptr;
  size_t length = 0;
  size_t position = 0;
  CPictureRowSink* sink = nullptr;
  CPictureMemory* memory = nullptr;
  png_bytep row = nullptr;  // libpng's, freed with the read structure
  u32 width = 0;
  u32 height = 0;
  int colorType = 0;
  int interlace = 0;
  int compression = 0;
  int filter = 0;
  int channels = 0;
  bool readingRows = false;  // a failure from here on is of damaged data
  bool hasBackground = false;
  u8 background[3] = {0, 0, 0};
};

// Within a memory, everything libpng holds (zlib's state too) is taken
// from it: each block carries its size in front of it.
constexpr size_t kBlockHeader = alignof(std::max_align_t);

png_voidp TakenMalloc(png_structp png, png_alloc_size_t size) {
  auto* memory = static_cast<CPictureMemory*>(png_get_mem_ptr(png));
  if (size > SIZE_MAX - kBlockHeader || !memory->Take(u64(size) + kBlockHeader)) return nullptr;
  auto* block = static_cast<u8*>(std::malloc(size + kBlockHeader));
  if (!block) {
    memory->GiveBack(u64(size) + kBlockHeader);
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  return block + kBlockHeader;
}

void TakenFree(png_structp png, png_voidp pointer) {
  if (!pointer) return;
  u8* block = static_cast<u8*>(pointer) - kBlockHeader;
  png_alloc_size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  static_cast<CPictureMemory*>(png_get_mem_ptr(png))->GiveBack(u64(size) + kBlockHeader);
  std::free(block);
}

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
  auto* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
  if (count > job->length - job->position) png_error(png, "truncated data");
  std::memcpy(out, job->data + job->position, count);
  job->position += count;
}

u64 Big32(const u8* bytes) {
  return u64(bytes[0]) << 24 | u64(bytes[1]) << 16 | u64(bytes[2]) << 8 | bytes[3];
}

// Whether every chunk of a picture in memory, from the first to IEND, lies
// whole (length, type, data and CRC) within the data. libpng reads every
// chunk up to IEND before a picture decodes, so one that runs past the end
// fails it anyway; refused here, no chunk's declared length can make libpng
// ask for more memory than the picture's own size.
bool ChunksFitTheData(const u8* data, size_t length) {
  for (size_t at = 8; length - at >= 12;) {
    const u64 declared = Big32(data + at);
    if (declared > length - at - 12) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += 12 + size_t(declared);
  }
  return false;
}

// The bytes a picture's image data inflates to: every row of every pass
// behind its filter byte, in the file's own bit depth and colour type.
u64 ImageDataSize(u32 width, u32 height, int bitDepth, int colorType, int interlace) {
  const int samples = colorType == PNG_COLOR_TYPE_RGB         ? 3
                      : colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                      : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                               : 1;
  const u64 bits = u64(bitDepth) * u64(samples);
  auto rowBytes = [bits](u64 columns) { return (columns * bits + 7) / 8 + 1; };
  if (interlace == PNG_INTERLACE_NONE) return u64(height) * rowBytes(width);
  u64 total = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const u64 columns = PNG_PASS_COLS(u64(width), pass);
    const u64 rows = PNG_PASS_ROWS(u64(height), pass);
    if (columns && rows) total += rows * rowBytes(columns);
  }
  return total;
}

// Whether the image data of a picture in memory (its first run of IDAT
// chunks, as the decoder reads them, a chunk cut short by the end of the
// data as far as it goes) inflates to `needed` bytes at least. Inflated
// into a scratch buffer, no further than needed: a frame whose data cannot
// fill it is refused before its bitmap is made, however large it claims to
// be (the decoder would fail at its first missing row).
bool ImageDataFills(const u8* data, size_t length, u64 needed) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  u8 scratch[16384];
  u64 produced = 0;
  bool inData = false;
  bool ended = false;
  for (size_t at = 8; !ended && produced < needed && length - at >= 8;) {
    const u64 declared = Big32(data + at);
    const bool isData = std::memcmp(data + at + 4, "IDAT", 4) == 0;
    const size_t size = size_t(std::min<u64>(declared, length - at - 8));
    if (!isData && inData) break;
    if (isData) {
      inData = true;
      stream.next_in = const_cast<Bytef*>(data + at + 8);
      stream.avail_in = uInt(size);
      while (produced < needed) {
        stream.next_out = scratch;
        stream.avail_out = sizeof scratch;
        const int result = inflate(&stream, Z_NO_FLUSH);
        produced += sizeof scratch - stream.avail_out;
        if (result == Z_BUF_ERROR) break;  // this chunk is used up
        if (result != Z_OK) {
          ended = true;
          break;
        }
      }
    }
    if (declared > length - at - 8 || length - at - 8 - size < 4) break;
    at += 8 + size + 4;
  }
  inflateEnd(&stream);
  return produced >= needed;
}

// A file's background value as an 8-bit channel.
u8 BackgroundChannel(png_uint_16 value, int bitDepth) {
  if (bitDepth == 16) return u8(value >> 8);
  if (bitDepth < 8) return u8(value * 255 / ((1u << bitDepth) - 1));
  return u8(value);
}

void KeepBackground(PngReadJob* job, const png_color_16& color, int bitDepth, int colorType) {
  job->hasBackground = true;
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    // The palette's colour, 8 bits per channel already.
    job->background[0] = u8(color.red);
    job->background[1] = u8(color.green);
    job->background[2] = u8(color.blue);
  } else if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
    job->background[0] = job->background[1] = job->background[2] =
        BackgroundChannel(color.gray, bitDepth);
  } else {
    job->background[0] = BackgroundChannel(color.red, bitDepth);
    job->background[1] = BackgroundChannel(color.green, bitDepth);
    job->background[2] = BackgroundChannel(color.blue, bitDepth);
  }
}

[[nodiscard]] bool DecodePng(PngReadJob* job) {
  if (!job->data || job->length < 8 || png_sig_cmp(job->data, 0, 8) != 0 || !job->sink) return false;
  if (!ChunksFitTheData(job->data, job->length)) return false;
  // The picture's size as its header gives it; sides beyond a bitmap's
  // make it too large before libpng refuses it.
  if (job->memory && job->length >= 24 && std::memcmp(job->data + 12, "IHDR", 4) == 0) {
    const u64 width = Big32(job->data + 16), height = Big32(job->data + 20);
    job->memory->NotePictureSize(u32(width), u32(height));
    if (width > kMaxBitmapSide || height > kMaxBitmapSide) {
      job->memory->NoteTooLarge();
      return false;
    }
  }
  png_structp png = job->memory ? png_create_read_struct_2(PNG_LIBPNG_VER_STRING, job, PngError, PngWarning,
                                                           job->memory, TakenMalloc, TakenFree)
                                : png_create_read_struct(PNG_LIBPNG_VER_STRING, job, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_free(png, job->row);
    job->row = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    if (job->memory && job->readingRows && !job->memory->WasRefused()) job->memory->NoteDamaged();
    return false;
  }
  png_set_user_limits(png, kMaxBitmapSide, kMaxBitmapSide);
  png_set_chunk_malloc_max(png, kMaxPngChunk);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks, kUnusedChunkCount);
  job->position = 8;
  png_set_read_fn(png, job, ReadFromMemory);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &job->interlace,
               &job->compression, &job->filter);
  // A sink without a memory may make room for the whole frame at once.
  if (!job->memory &&
      !ImageDataFills(job->data, job->length, ImageDataSize(width, height, bitDepth, colorType, job->interlace)))
    png_error(png, "not enough image data");
  if (bitDepth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
  if (bitDepth < 8) png_set_expand(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  png_color_16p background = nullptr;
  if (png_get_bKGD(png, info, &background) && background) {
    png_set_background(png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    KeepBackground(job, *background, bitDepth, colorType);
  }
  double fileGamma = 0;
  if (png_get_gAMA(png, info, &fileGamma) && fileGamma > 0) png_set_gamma(png, 2.2, fileGamma);
  // An interlaced picture's passes are read as they are, each a picture of
  // its own, and their pixels handed on where they belong.
  png_read_update_info(png, info);

  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
  size_t rowBytes = png_get_rowbytes(png, info);
  int channels = png_get_channels(png, info);
  // Decoded into a sink within a memory, the picture is held as the sink
  // holds it; decoded whole, its frame must fit a bitmap.
  if (bitDepth != 8 || (channels != 3 && channels != 4) ||
      (!job->memory && BitmapBufferSize(width, height, u64(channels)) == 0) ||
      rowBytes != size_t(width) * size_t(channels))
    png_error(png, "unsupported picture");
  job->width = width;
  job->height = height;
  job->colorType = colorType;
  job->channels = channels;
  job->row = static_cast<png_bytep>(png_malloc(png, rowBytes));
  DecodedPictureSize size;
  size.width = size.fullWidth = width;
  size.height = size.fullHeight = height;
  size.bytesPerPixel = u32(channels);
  bool going = job->sink->Begin(size);
  job->readingRows = true;
  const bool interlaced = job->interlace == PNG_INTERLACE_ADAM7;
  for (int pass = 0; going && pass < (interlaced ? 7 : 1); ++pass) {
    const u32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
    const u32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    const u32 first = interlaced ? PNG_PASS_START_COL(pass) : 0;
    const u32 step = interlaced ? 1u << PNG_PASS_COL_SHIFT(pass) : 1;
    const u32 top = interlaced ? PNG_PASS_START_ROW(pass) : 0;
    const u32 down = interlaced ? 1u << PNG_PASS_ROW_SHIFT(pass) : 1;
    // libpng passes over the passes that hold no pixels.
    for (u32 r = 0; going && columns > 0 && r < rows; ++r) {
      png_read_row(png, job->row, nullptr);
      going = job->sink->Pixels(top + r * down, first, step, columns, job->row);
    }
  }
  if (going) png_read_end(png, nullptr);
  png_free(png, job->row);
  job->row = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
  return going;
}

// A picture decoded whole into one new buffer of its rows.
class CWholeRows : public CPictureRowSink {
 public:
  bool Begin(const DecodedPictureSize& size) override {
    width_ = size.width;
    bytesPerPixel_ = size.bytesPerPixel;
    const size_t bytes = BitmapBufferSize(size.width, size.height, size.bytesPerPixel);
    pixels_.reset(bytes ? new (std::nothrow) u8[bytes] : nullptr);
    return pixels_ != nullptr;
  }
  bool Pixels(u32 y, u32 first, u32 step, u32 count, const u8* pixels) override {
    u8* out = pixels_.get() + (size_t(y) * width_ + first) * bytesPerPixel_;
    if (step == 1) {
      std::memcpy(out, pixels, size_t(count) * bytesPerPixel_);
      return true;
    }
    for (u32 i = 0; i < count; ++i, out += size_t(step) * bytesPerPixel_, pixels += bytesPerPixel_)
      std::memcpy(out, pixels, bytesPerPixel_);
    return true;
  }
  // The buffer (new[]), the caller's from now on.
  u8* Release() { return pixels_.release(); }

 private:
  std::unique_ptr<u8[]> pixels_;
  u32 width_ = 0;
  u32 bytesPerPixel_ = 3;
};

// One writing run: `height` rows of `width` pixels of the colour type, each
// produced by `row` into a buffer of the file's row size.
struct PngWriteJob {
  std::FILE* file = nullptr;
  u32 width = 0;
  u32 height = 0;
  int colorType = PNG_COLOR_TYPE_RGB;
  png_color palette[256];
  int paletteCount = 0;
  const u8* pixels = nullptr;
  size_t sourceRowBytes = 0;
  int sourceBytes = 3;    // bytes per source pixel
  bool argb = false;      // source pixels are A, R, G, B (an offscreen world)
  u8* rowBuffer = nullptr;  // new[], the caller's
};

void FillRow(const PngWriteJob* job, u32 y, u8* out) {
  const u8* in = job->pixels + size_t(y) * job->sourceRowBytes;
  if (job->argb)
    ArgbRowToBitmap(in, out, job->width, 3);
  else
    std::memcpy(out, in, size_t(job->width) * size_t(job->sourceBytes));
}

[[nodiscard]] bool WritePng(const PngWriteJob* job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, job->file);
  png_set_compression_level(png, 9);
  if (job->paletteCount > 0)
    png_set_PLTE(png, info, job->palette, job->paletteCount);
  else
    png_set_compression_mem_level(png, 9);
  png_set_IHDR(png, info, job->width, job->height, 8, job->colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (u32 y = 0; y < job->height; ++y) {
    FillRow(job, y, job->rowBuffer);
    png_write_row(png, job->rowBuffer);
    if (job->paletteCount > 0) png_write_flush(png);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Creates the file and runs the job; the file is closed in every case.
[[nodiscard]] bool WritePngFile(PngWriteJob* job, const CPathName& path) {
  size_t rowSize = BitmapBufferSize(job->width, 1, job->colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                                                   : job->colorType == PNG_COLOR_TYPE_PALETTE ? 1
                                                                                              : 3);
  if (rowSize == 0 || job->height == 0 || job->height > kMaxBitmapSide) return false;
  job->rowBuffer = new (std::nothrow) u8[rowSize];
  if (!job->rowBuffer) return false;
  // Made afresh (no type or creator), replacing an existing file but never a folder.
  if (CreateFileWithTypeCreator(path, nullptr, true))
    job->file = path.OpenStdioFile("wb");
  bool ok = job->file && WritePng(job);
  if (job->file) ok = std::fclose(job->file) == 0 && ok;
  delete[] job->rowBuffer;
  job->rowBuffer = nullptr;
  return ok;
}

}  // namespace

bool SaveRgbAsPngFile(u32 width, u32 height, u16 bitsPerPixel, const u8* pixels,
                      const CPathName& path, const u32* palette, int paletteCount) {
  if (!pixels) return false;
  PngWriteJob job;
  job.width = width;
  job.height = height;
  job.pixels = pixels;
  if (palette) {
    if (bitsPerPixel != 8 || paletteCount < 1 || paletteCount > 256) return false;
    job.colorType = PNG_COLOR_TYPE_PALETTE;
    job.paletteCount = paletteCount;
    for (int i = 0; i < paletteCount; ++i) {
      job.palette[i].red = png_byte(palette[i] >> 16);
      job.palette[i].green = png_byte(palette[i] >> 8);
      job.palette[i].blue = png_byte(palette[i]);
    }
    job.sourceBytes = 1;
  } else if (bitsPerPixel == 24 || bitsPerPixel == 32) {
    job.colorType = bitsPerPixel == 32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    job.sourceBytes = bitsPerPixel / 8;
  } else {
    return false;
  }
  job.sourceRowBytes = size_t(width) * size_t(job.sourceBytes);
  return WritePngFile(&job, path);
}

bool SaveGWorldAsPng(GWorldPtr world, const CPathName& path) {
  PixMapPtr map = GetGWorldPixMap(world);
  if (!map || map->pixelSize != 32) return false;
  Rect bounds;
  GetPortBounds(world, &bounds);
  PngWriteJob job;
  job.width = u32(bounds.right - bounds.left);
  job.height = u32(bounds.bottom - bounds.top);
  job.argb = true;
  LockPixels(map);
  job.pixels = GetPixBaseAddr(map);
  job.sourceRowBytes = size_t(GetPixRowBytes(map));
  bool ok = WritePngFile(&job, path);
  UnlockPixels(map);
  return ok;
}

CPngImage::CPngImage()
    : colorType(0),
      interlaceMethod(0),
      compressionMethod(0),
      filterMethod(0),
      channels(0),
      backgroundColor(nullptr),
      alpha(nullptr) {}

CPngImage::~CPngImage() { FreeExtras(); }

void CPngImage::FreeExtras() {
  delete[] backgroundColor;
  backgroundColor = nullptr;
  delete[] alpha;
  alpha = nullptr;
}

void CPngImage::Free() {
  FreeExtras();
  CBitmapImage::Free();
}

bool DecodePngRows(const u8* data, size_t length, CPictureRowSink& sink, CPictureMemory* memory) {
  PngReadJob job;
  job.data = data;
  job.length = length;
  job.sink = &sink;
  job.memory = memory;
  return DecodePng(&job);
}

bool CPngImage::DecodeFromMemory(const u8* data, size_t length) {
  CWholeRows rows;
  PngReadJob job;
  job.data = data;
  job.length = length;
  job.sink = &rows;
  bool decoded = DecodePng(&job);
  u8* decodedPixels = decoded ? rows.Release() : nullptr;
  u8* newAlpha = nullptr;
  u8* newBackground = nullptr;
  if (decoded && job.channels == 4) {
    size_t count = size_t(job.width) * job.height;
    newAlpha = new (std::nothrow) u8[count];
    if (newAlpha)
      for (size_t i = 0; i < count; ++i) newAlpha[i] = decodedPixels[i * 4 + 3];
    decoded = newAlpha != nullptr;
  }
  if (decoded && job.hasBackground) {
    newBackground = new (std::nothrow) u8[3];
    if (newBackground) std::memcpy(newBackground, job.background, 3);
    decoded = newBackground != nullptr;
  }
  if (!decoded) {
    delete[] decodedPixels;
    delete[] newAlpha;
    return false;
  }
  FreeExtras();
  Adopt(decodedPixels, u32(size_t(job.width) * job.height * u32(job.channels)), job.width,
        job.height, u16(job.channels * 8));
  alpha = newAlpha;
  backgroundColor = newBackground;
  colorType = u32(job.colorType);
  interlaceMethod = u32(job.interlace);
  compressionMethod = u32(job.compression);
  filterMethod = u32(job.filter);
  channels = u32(job.channels);
  return true;
}

bool CPngImage::LoadFile(const CPathName& path) {
  std::vector<u8> bytes;
  return ReadImageFile(path, &bytes) && DecodeFromMemory(bytes.data(), bytes.size());
}

bool CPngImage::SaveFile(const CPathName& path) const {
  return SaveRgbAsPngFile(width, height, bitsPerPixel, pixels, path, nullptr, 0);
}
