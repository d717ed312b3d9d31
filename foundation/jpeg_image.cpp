#include "foundation/jpeg_image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "foundation/path_name.h"

#include <jpeglib.h>
// jpeglib.h needs <cstdio> before it; jerror.h names the message codes.
#include <jerror.h>

namespace {

// Limits that keep hostile pictures from taking unbounded memory or time.
constexpr long kJpegMemoryLimit = 512L << 20;
// What the codec holds beside a frame's coefficients at most: its tables
// and the buffers of a few rows of blocks, about 1 MiB for a frame 32767
// pixels wide.
constexpr u64 kJpegWorkingMemory = u64(4) << 20;
constexpr int kMaxJpegScans = 1000;
// The work of reading a picture's scans is held in proportion to its frame:
// the blocks its scans visit, together, at most this many times the blocks
// of its frame (the scans encoders write visit each block 4 to 8 times)
// and a few beside them. Reading stops there and the picture is drawn from
// what was read, as one whose data ends early.
constexpr u64 kScanVisitsPerBlock = 16;
constexpr u64 kScanVisitsAnyFrame = 65536;

thread_local u64 decodeWork = 0;
constexpr size_t kMaxCompressedBytes = size_t(1) << 30;

u32& DefaultQuality() {
  static u32 quality = 80;
  return quality;
}

// The codec's error manager: errors jump back to the caller's setjmp point
// instead of ending the process; messages are not printed. A premature end
// of the data is an error too, and so is a marker where a scan's data
// should go on (its data ends early): a truncated picture fails at once,
// rather than after the codec has filled the rest of its frame (which a
// few hundred bytes can make as large as the memory limit) with grey.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  bool damaged = false;  // the codec warned of damaged data
  bool stopped = false;  // the scans were cut short (ScanWork)
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings that tell of the picture's data, not of its labels: the picture
// is drawn as far as the codec could read it, and may show wrong.
void EmitMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  info->err->num_warnings++;
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  const int code = info->err->msg_code;
  if (code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM && code != JWRN_BOGUS_ICC) errors->damaged = true;
  if ((code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) && !errors->stopped) info->err->error_exit(info);
}

void OutputMessage(j_common_ptr) {}

void InstallErrors(JpegErrors* errors) {
  jpeg_std_error(&errors->manager);
  errors->manager.error_exit = ErrorExit;
  errors->manager.emit_message = EmitMessage;
  errors->manager.output_message = OutputMessage;
}

// The work of reading a picture of several scans, which the codec does
// before it gives the first row: the codec calls the monitor before each
// row of blocks of a scan it reads.
struct ScanWork {
  jpeg_progress_mgr manager;  // first, so that info->progress points here
  bool reading = false;       // within jpeg_start_decompress
  u64 visits = 0;
  u64 allowed = 0;
};

// The blocks a picture's frame holds, in whole groups of blocks.
u64 FrameBlocks(j_decompress_ptr info) {
  u64 blocks = 0;
  for (int c = 0; c < info->num_components; ++c) {
    const jpeg_component_info& component = info->comp_info[c];
    const u64 h = u64(std::max(1, component.h_samp_factor)), v = u64(std::max(1, component.v_samp_factor));
    blocks += (u64(component.width_in_blocks) + h - 1) / h * h * ((u64(component.height_in_blocks) + v - 1) / v * v);
  }
  return blocks;
}

// Hands the codec the end of the picture from now on.
boolean EndOfPicture(j_decompress_ptr info) {
  static const JOCTET end[2] = {0xFF, JPEG_EOI};
  info->src->next_input_byte = end;
  info->src->bytes_in_buffer = sizeof end;
  return TRUE;
}

// Stops pictures whose scans never end, and ends the reading of scans
// whose work passes what the frame allows.
void LimitScans(j_common_ptr common) {
  if (!common->is_decompressor) return;
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (info->input_scan_number > kMaxJpegScans) {
    info->err->msg_code = JERR_BAD_PROGRESSION;
    info->err->error_exit(common);
  }
  auto* work = reinterpret_cast<ScanWork*>(info->progress);
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  if (!work->reading || errors->stopped) return;
  u64 row = 0;
  for (int c = 0; c < info->comps_in_scan; ++c)
    row += u64(info->cur_comp_info[c]->width_in_blocks) * u64(std::max(1, info->cur_comp_info[c]->v_samp_factor));
  work->visits += row;
  decodeWork += row;
  if (work->visits <= work->allowed) return;
  errors->stopped = true;
  errors->damaged = true;
  info->src->bytes_in_buffer = 0;
  info->src->fill_input_buffer = EndOfPicture;
}

// A memory destination that grows (doubling) when it fills up.
struct GrowingDestination {
  jpeg_destination_mgr manager;  // first, so that cinfo->dest points here
  u8* buffer = nullptr;
  size_t size = 0;
  size_t written = 0;
};

void InitDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<GrowingDestination*>(info->dest);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = destination->size;
  destination->written = 0;
}

boolean GrowDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<GrowingDestination*>(info->dest);
  size_t newSize = destination->size * 2;
  u8* buffer = newSize <= kMaxCompressedBytes ? new (std::nothrow) u8[newSize] : nullptr;
  if (!buffer) ERREXIT(info, JERR_OUT_OF_MEMORY);
  std::memcpy(buffer, destination->buffer, destination->size);
  delete[] destination->buffer;
  destination->buffer = buffer;
  destination->manager.next_output_byte = buffer + destination->size;
  destination->manager.free_in_buffer = newSize - destination->size;
  destination->size = newSize;
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<GrowingDestination*>(info->dest);
  destination->written = destination->size - destination->manager.free_in_buffer;
}

// One compression run. Exactly one of `memory` and `file` is set.
struct CompressJob {
  u32 width = 0;
  u32 height = 0;
  u16 bitsPerPixel = 24;
  const u8* rgb = nullptr;
  int quality = 80;
  GrowingDestination* memory = nullptr;
  std::FILE* file = nullptr;
};

[[nodiscard]] bool CanCompress(const CompressJob* job) {
  return job->rgb && BitmapBufferSize(job->width, job->height, 3) != 0 &&
         (job->bitsPerPixel == 24 || job->bitsPerPixel == 32);
}

[[nodiscard]] bool Compress(const CompressJob* job) {
  if (!CanCompress(job)) return false;
  jpeg_compress_struct info;
  JpegErrors errors;
  InstallErrors(&errors);
  info.err = &errors.manager;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  if (job->memory) {
    job->memory->manager.init_destination = InitDestination;
    job->memory->manager.empty_output_buffer = GrowDestination;
    job->memory->manager.term_destination = TermDestination;
    info.dest = &job->memory->manager;
  } else {
    jpeg_stdio_dest(&info, job->file);
  }
  info.image_width = job->width;
  info.image_height = job->height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, job->quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t inputBytes = job->bitsPerPixel / 8;
  const size_t rowSize = size_t(job->width) * inputBytes;
  JSAMPARRAY converted =
      inputBytes == 3 ? nullptr
                      : (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                  JPOOL_IMAGE, job->width * 3, 1);
  for (u32 y = 0; y < job->height; ++y) {
    const u8* in = job->rgb + y * rowSize;
    JSAMPROW row = const_cast<JSAMPROW>(in);
    if (converted) {
      row = converted[0];
      for (u32 x = 0; x < job->width; ++x) std::memcpy(row + size_t(x) * 3, in + x * inputBytes, 3);
    }
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

// One decompression run from a memory block into a sink.
struct DecodeJob {
  const u8* data = nullptr;
  size_t length = 0;
  CPictureRowSink* sink = nullptr;
  CPictureMemory* memory = nullptr;
  u64 taken = 0;  // from the memory; the caller gives it back
  u32 boxWidth = 0;
  u32 boxHeight = 0;
  JpegErrors errors;
};

void CmykRowToRgb(const u8* in, u8* out, u32 width, bool inverted) {
  for (u32 x = 0; x < width; ++x, in += 4, out += 3) {
    // Pictures with an Adobe marker store the inks inverted.
    unsigned c = inverted ? in[0] : 255u - in[0];
    unsigned m = inverted ? in[1] : 255u - in[1];
    unsigned y = inverted ? in[2] : 255u - in[2];
    unsigned k = inverted ? in[3] : 255u - in[3];
    out[0] = u8((c * k + 127) / 255);
    out[1] = u8((m * k + 127) / 255);
    out[2] = u8((y * k + 127) / 255);
  }
}

// The size the picture is decoded at: with a box, the smallest eighth of
// its own size (1/8 to 8/8) that still has the box's width and height;
// its own size without one, or when a side of it is no larger than the
// box's (scaled, its few blocks of that side would average in what pads
// them). The codec scales while it decodes, averaging what it leaves out.
void ChooseScale(j_decompress_ptr info, u32 boxWidth, u32 boxHeight) {
  const bool own = boxWidth == 0 || boxHeight == 0 || info->image_width <= boxWidth || info->image_height <= boxHeight;
  const u32 neededWidth = std::min<u32>(info->image_width, boxWidth);
  const u32 neededHeight = std::min<u32>(info->image_height, boxHeight);
  for (unsigned eighths = own ? 8 : 1; eighths <= 8; ++eighths) {
    info->scale_num = eighths == 8 ? 1 : eighths;
    info->scale_denom = eighths == 8 ? 1 : 8;
    jpeg_calc_output_dimensions(info);
    if (info->output_width >= neededWidth && info->output_height >= neededHeight) return;
  }
}

// What the codec holds of a picture of several scans: the coefficients of
// every block of its frame (whole groups of blocks), with a pointer a row.
u64 CoefficientBytes(j_decompress_ptr info) {
  u64 bytes = 0;
  for (int c = 0; c < info->num_components; ++c) {
    const jpeg_component_info& component = info->comp_info[c];
    const u64 h = u64(std::max(1, component.h_samp_factor)), v = u64(std::max(1, component.v_samp_factor));
    const u64 columns = (u64(component.width_in_blocks) + h - 1) / h * h;
    const u64 rows = (u64(component.height_in_blocks) + v - 1) / v * v;
    bytes += rows * (columns * sizeof(JBLOCK) + sizeof(JBLOCKROW));
  }
  return bytes;
}

[[nodiscard]] bool Decompress(DecodeJob* job) {
  if (!job->data || job->length < 2 || !job->sink) return false;
  jpeg_decompress_struct info;
  JpegErrors& errors = job->errors;
  InstallErrors(&errors);
  info.err = &errors.manager;
  ScanWork work;
  work.manager.progress_monitor = LimitScans;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kJpegMemoryLimit;
  info.progress = &work.manager;
  jpeg_mem_src(&info, job->data, static_cast<unsigned long>(job->length));
  jpeg_read_header(&info, TRUE);
  bool cmyk = false;
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      info.out_color_space = JCS_RGB;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      info.out_color_space = JCS_CMYK;
      cmyk = true;
      break;
    default:
      ERREXIT(&info, JERR_CONVERSION_NOTIMPL);
  }
  // Decoded into a sink within a memory, the picture is held as the sink
  // holds it (a row at a time when it draws it smaller): its sides are
  // bounded, not its frame. Decoded whole, the frame must fit a bitmap.
  CPictureMemory* memory = job->memory;
  if (memory) memory->NotePictureSize(info.image_width, info.image_height);
  if (memory ? info.image_width > kMaxBitmapSide || info.image_height > kMaxBitmapSide
             : BitmapBufferSize(info.image_width, info.image_height, 3) == 0) {
    if (memory) memory->NoteTooLarge();
    ERREXIT(&info, JERR_IMAGE_TOO_BIG);
  }
  // A picture of several scans (progressive ones) holds the coefficients of
  // its whole frame (128 bytes a block) while it reads them, and a picture
  // in arithmetic codes whose data is cut short cannot be told (the codec
  // reads zeros after a marker). Such a frame must be in proportion to its
  // data: in Huffman codes each block takes a bit of it at least, so there
  // are no more than 8 blocks a byte, and arithmetic codes are held to the
  // same beyond a first million pixels. A frame out of proportion is
  // refused before its coefficients are made, however large it claims to be.
  if (jpeg_has_multiple_scans(&info) || info.arith_code) {
    constexpr u64 kBlocksAnyData = 16384;
    u64 blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
      blocks += u64(info.comp_info[c].width_in_blocks) * u64(info.comp_info[c].height_in_blocks);
    if (blocks > kBlocksAnyData + u64(job->length) * 8) ERREXIT(&info, JERR_IMAGE_TOO_BIG);
  }
  ChooseScale(&info, job->boxWidth, job->boxHeight);
  // Within a memory: the codec's working memory and the coefficients of a
  // frame of several scans, taken before they are made; the codec stops
  // where it would make more.
  if (memory) {
    const u64 needed = kJpegWorkingMemory + (jpeg_has_multiple_scans(&info) ? CoefficientBytes(&info) : 0);
    if (needed > u64(kJpegMemoryLimit)) memory->NoteTooLarge();
    if (needed > u64(kJpegMemoryLimit) || !memory->Take(needed)) ERREXIT(&info, JERR_OUT_OF_MEMORY);
    job->taken = needed;
    info.mem->max_memory_to_use = long(needed);
  }
  const u64 frameBlocks = FrameBlocks(&info);
  work.allowed = kScanVisitsAnyFrame + kScanVisitsPerBlock * frameBlocks;
  work.reading = true;
  jpeg_start_decompress(&info);
  work.reading = false;
  // The rows are drawn from every block once.
  decodeWork += frameBlocks;
  const u32 width = info.output_width;
  if (info.output_components != (cmyk ? 4 : 3) || width > kMaxBitmapSide || info.output_height > kMaxBitmapSide)
    ERREXIT(&info, JERR_CONVERSION_NOTIMPL);
  DecodedPictureSize size;
  size.width = width;
  size.height = info.output_height;
  size.fullWidth = info.image_width;
  size.fullHeight = info.image_height;
  if (!job->sink->Begin(size)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  auto rowOf = [&info](JDIMENSION bytes) {
    return (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, bytes, 1);
  };
  JSAMPARRAY row = rowOf(width * (cmyk ? 4 : 3));
  JSAMPARRAY rgb = cmyk ? rowOf(width * 3) : row;
  while (info.output_scanline < info.output_height) {
    const u32 y = info.output_scanline;
    if (jpeg_read_scanlines(&info, row, 1) != 1) ERREXIT(&info, JERR_INPUT_EOF);
    if (cmyk) CmykRowToRgb(row[0], rgb[0], width, info.saw_Adobe_marker);
    if (!job->sink->Pixels(y, 0, 1, width, rgb[0])) {
      jpeg_destroy_decompress(&info);
      return false;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// A picture decoded whole into a new buffer that grows (doubling) as its
// rows come, so that a picture whose data ends early costs the rows it
// gave, however large its frame claims to be.
class CGrowingRows : public CPictureRowSink {
 public:
  bool Begin(const DecodedPictureSize& size) override {
    if (BitmapBufferSize(size.width, size.height, 3) == 0) return false;
    width_ = size.width;
    height_ = size.height;
    rowBytes_ = size_t(width_) * 3;
    rowsHeld_ = std::min<size_t>(height_, std::max<size_t>(1, (size_t(1) << 20) / rowBytes_));
    pixels_.reset(new (std::nothrow) u8[rowsHeld_ * rowBytes_]);
    return pixels_ != nullptr;
  }
  bool Pixels(u32 y, u32, u32, u32, const u8* pixels) override {
    if (y >= rowsHeld_) {
      const size_t more = std::min<size_t>(height_, rowsHeld_ * 2);
      std::unique_ptr<u8[]> grown(new (std::nothrow) u8[more * rowBytes_]);
      if (!grown) return false;
      std::memcpy(grown.get(), pixels_.get(), rowsHeld_ * rowBytes_);
      pixels_ = std::move(grown);
      rowsHeld_ = more;
    }
    std::memcpy(pixels_.get() + size_t(y) * rowBytes_, pixels, rowBytes_);
    return true;
  }
  // The buffer (new[]), the caller's from now on.
  u8* Release() { return pixels_.release(); }
  u32 GetWidth() const { return width_; }
  u32 GetHeight() const { return height_; }

 private:
  std::unique_ptr<u8[]> pixels_;
  u32 width_ = 0;
  u32 height_ = 0;
  size_t rowBytes_ = 0;
  size_t rowsHeld_ = 0;
};

}  // namespace

CJpegImage::CJpegImage() : compressedLength(0), quality(80) {}

void CJpegImage::Free() {
  CBitmapImage::Free();
  compressedLength = 0;
}

void CJpegImage::SetQuality(int newQuality) {
  quality = u32(newQuality < 0 ? 0 : newQuality > 100 ? 100 : newQuality);
  DefaultQuality() = quality;
}

u32 CJpegImage::GetDefaultQuality() { return DefaultQuality(); }

u64 GetJpegDecodeWork() { return decodeWork; }

bool CJpegImage::DecodeFromMemory(const u8* data, size_t length) {
  CGrowingRows rows;
  if (!DecodeJpegRows(data, length, rows, nullptr)) return false;
  const u32 decodedWidth = rows.GetWidth(), decodedHeight = rows.GetHeight();
  Adopt(rows.Release(), decodedWidth * decodedHeight * 3, decodedWidth, decodedHeight, 24);
  compressedLength = 0;
  return true;
}

bool DecodeJpegRows(const u8* data, size_t length, CPictureRowSink& sink, CPictureMemory* memory, u32 boxWidth,
                    u32 boxHeight) {
  DecodeJob job;
  job.data = data;
  job.length = length;
  job.sink = &sink;
  job.memory = memory;
  job.boxWidth = boxWidth;
  job.boxHeight = boxHeight;
  const bool decoded = Decompress(&job);
  if (memory) {
    memory->GiveBack(job.taken);
    if (job.errors.damaged) memory->NoteDamaged();
  }
  return decoded;
}

bool CJpegImage::LoadFile(const CPathName& path) {
  std::vector<u8> bytes;
  return ReadImageFile(path, &bytes) && DecodeFromMemory(bytes.data(), bytes.size());
}

bool CJpegImage::SaveRgbAsJpegFile(u32 width, u32 height, u16 bitsPerPixel, const u8* rgb,
                                   const CPathName& path) {
  CompressJob job;
  job.width = width;
  job.height = height;
  job.bitsPerPixel = bitsPerPixel;
  job.rgb = rgb;
  job.quality = int(DefaultQuality());
  if (!CanCompress(&job)) return false;
  job.file = path.OpenStdioFile("wb");
  if (!job.file) return false;
  bool ok = Compress(&job);
  ok = std::fclose(job.file) == 0 && ok;
  return ok;
}

bool CJpegImage::EncodeRgbToMemory(u32 newWidth, u32 newHeight, u16 newBitsPerPixel,
                                   const u8* rgb) {
  size_t size = BitmapBufferSize(newWidth, newHeight, 3);
  if (size == 0) return false;
  GrowingDestination destination;
  destination.size = size + 1024;
  destination.buffer = new (std::nothrow) u8[destination.size];
  if (!destination.buffer) return false;
  CompressJob job;
  job.width = newWidth;
  job.height = newHeight;
  job.bitsPerPixel = newBitsPerPixel;
  job.rgb = rgb;
  job.quality = int(quality);
  job.memory = &destination;
  if (!Compress(&job)) {
    delete[] destination.buffer;
    return false;
  }
  Adopt(destination.buffer, u32(destination.size), newWidth, newHeight, 24);
  compressedLength = u32(destination.written);
  return true;
}
