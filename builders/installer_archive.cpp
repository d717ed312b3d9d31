#include "builders/installer_archive.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

#include "foundation/file_bytes.h"
#include "foundation/path_name.h"

namespace {

int lastCompressResult = Z_OK;

CPathName UnpackPath(const std::string& name) {
  CPathName path(nullptr);
  return path.SetInWorkFolder(name.c_str(), true) ? path : CPathName(nullptr);
}

// Unpacks the bytes under `name` in the work subfolder; false with the
// reader's error set when they cannot be written.
[[nodiscard]] bool Unpack(CInstallerArchiveReader& reader, const std::string& name, const std::vector<u8>& bytes,
            CPathName& path) {
  path = UnpackPath(name);
  if (path.IsEmpty() || !WriteUnpackedFile(path, bytes)) {
    reader.SetError(kArchiveCannotUnpack);
    return false;
  }
  reader.NoteUnpacked(path);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// zlib buffers and line ends

bool CompressBuffer(const void* data, size_t size, std::vector<u8>& out) {
  out.clear();
  if (!data && size > 0) return false;
  static const u8 kNothing = 0;
  const Bytef* source = size > 0 ? static_cast<const Bytef*>(data) : &kNothing;
  if (size > 0xFFFFFFFFu) return false;
  // Room for the worst case, so that the one call succeeds: zlib's stream
  // does not depend on the room it is given, and the buffers the format
  // names (half the size, doubled at most twice) all fit in this one.
  const uLong capacity = compressBound(uLong(size));
  out.resize(capacity);
  uLongf length = capacity;
  lastCompressResult = compress(out.data(), &length, source, uLong(size));
  if (lastCompressResult == Z_OK) {
    out.resize(length);
    return true;
  }
  out.clear();
  return false;
}

int GetLastCompressResult() { return lastCompressResult; }

bool UncompressBuffer(const void* data, size_t size, std::vector<u8>& out, size_t limit) {
  out.clear();
  if (!data || size == 0 || size > 0xFFFFFFFFu || limit == 0) return false;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(data));
  stream.avail_in = uInt(size);
  size_t capacity = std::min(limit, std::max<size_t>(size * 8, 256));
  size_t produced = 0;
  int result = Z_OK;
  for (;;) {
    out.resize(capacity);
    stream.next_out = out.data() + produced;
    stream.avail_out = uInt(std::min<size_t>(capacity - produced, 0xFFFFFFFFu));
    result = inflate(&stream, Z_NO_FLUSH);
    produced = size_t(stream.next_out - out.data());
    if (result == Z_STREAM_END) break;
    if (result != Z_OK && result != Z_BUF_ERROR) break;
    if (stream.avail_out > 0) {
      // zlib stopped with room left: the input ended inside the stream.
      result = Z_DATA_ERROR;
      break;
    }
    if (capacity >= limit) {
      result = Z_MEM_ERROR;
      break;
    }
    capacity = capacity > limit / 2 ? limit : capacity * 2;
  }
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (!whole) {
    out.clear();
    out.shrink_to_fit();
    return false;
  }
  out.resize(produced);
  return true;
}

void ConvertLineEndsToCrLf(std::vector<u8>& text) {
  std::vector<u8> converted;
  converted.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    u8 byte = text[i];
    if (byte == '\r' || byte == '\n') {
      converted.push_back('\r');
      converted.push_back('\n');
      if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      converted.push_back(byte);
    }
  }
  text.swap(converted);
}

bool UncompressPieces(const CPieceReader& read, u64 limit, const std::function<bool(const u8*, size_t)>& put) {
  if (limit == 0) return false;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  // The pieces zlib hands on.
  std::vector<u8> out(size_t(64) * 1024);
  u64 consumed = 0;
  u64 produced = 0;
  bool ended = false;
  bool refused = false;
  const bool readAll = read(
      [&](const u8* piece, size_t size) {
    if (size == 0) return true;
    // Bytes past the end of the stream, or more than a buffer may hold.
    if (ended || size > 0xFFFFFFFFu - consumed) {
      refused = true;
      return false;
    }
    consumed += size;
    stream.next_in = const_cast<Bytef*>(piece);
    stream.avail_in = uInt(size);
    while (!ended) {
      stream.next_out = out.data();
      stream.avail_out = uInt(out.size());
      const int result = inflate(&stream, Z_NO_FLUSH);
      const size_t made = out.size() - stream.avail_out;
      ended = result == Z_STREAM_END;
      if ((!ended && result != Z_OK && result != Z_BUF_ERROR) || made > limit - produced) {
        refused = true;
        return false;
      }
      produced += made;
      if (made > 0 && !put(out.data(), made)) {
        refused = true;
        return false;
      }
      // Room left over: zlib has taken all it was given.
      if (stream.avail_out > 0) break;
    }
    if (stream.avail_in > 0) refused = true;
    return !refused;
      },
      // What `put` was handed cannot be taken back here.
      [] { return false; });
  inflateEnd(&stream);
  return readAll && !refused && ended;
}

namespace {

// The sink of the CCompressionProgress alive, if any.
std::function<void(u64)>& CompressionProgressSink() {
  static std::function<void(u64)> sink;
  return sink;
}

// The pieces a file is deflated in: what is read of it, converted, and
// what zlib hands on.
constexpr size_t kDeflatePiece = size_t(64) * 1024;

}  // namespace

CCompressionProgress::CCompressionProgress(std::function<void(u64 bytes)> read) {
  CompressionProgressSink() = std::move(read);
}

CCompressionProgress::~CCompressionProgress() { CompressionProgressSink() = nullptr; }

bool CompressFileInPieces(const CPathName& path, u64 limit, bool crLf,
                          const std::function<bool(const u8*, size_t)>& put, const std::function<bool()>& restart,
                          OSErr* readError, bool* zlibFailed) {
  OSErr error = noErr;
  bool grown = false;
  const bool compressed = CompressPieces(
      [&path, limit, &error](const std::function<bool(const u8*, size_t)>& take,
                             const std::function<bool()>& again) {
        return ReadFileInPieces(path, limit, take, &error, again);
      },
      limit, crLf, put, restart, &grown, zlibFailed);
  // Converted line ends may grow the file past the limit as it is read.
  if (readError) *readError = grown ? OSErr(fsDataTooBigErr) : error;
  return compressed;
}

bool CompressPieces(const CPieceReader& readPieces, u64 limit, bool crLf,
                    const std::function<bool(const u8*, size_t)>& put, const std::function<bool()>& restart,
                    bool* tooLarge, bool* zlibFailed) {
  if (tooLarge) *tooLarge = false;
  if (zlibFailed) *zlibFailed = false;
  z_stream stream{};
  // compress() is deflate at the default level with zlib's default window
  // and memory: the same stream, whatever pieces the input comes in.
  if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
    if (zlibFailed) *zlibFailed = true;
    return false;
  }
  std::vector<u8> out(kDeflatePiece), converted;
  if (crLf) converted.reserve(2 * kDeflatePiece);
  bool failed = false, stopped = false, grown = false, afterCr = false;
  u64 length = 0;
  auto deflatePiece = [&](const u8* bytes, size_t count, int flush) {
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = uInt(count);
    do {
      stream.next_out = out.data();
      stream.avail_out = uInt(out.size());
      const int result = deflate(&stream, flush);
      if (result == Z_STREAM_ERROR) {
        failed = true;
        return false;
      }
      const size_t made = out.size() - stream.avail_out;
      if (made > 0 && !put(out.data(), made)) {
        stopped = true;
        return false;
      }
    } while (stream.avail_out == 0);
    return true;
  };
  const bool read = readPieces(
      [&](const u8* bytes, size_t count) {
        if (const auto& progress = CompressionProgressSink()) progress(count);
        const u8* piece = bytes;
        size_t pieceLength = count;
        if (crLf) {
          // As ConvertLineEndsToCrLf: an LF right after a CR was written with it.
          converted.clear();
          for (size_t i = 0; i < count; ++i) {
            const u8 byte = bytes[i];
            if (byte == '\n' && afterCr) {
              afterCr = false;
              continue;
            }
            afterCr = byte == '\r';
            if (byte == '\r' || byte == '\n') {
              converted.push_back('\r');
              converted.push_back('\n');
            } else {
              converted.push_back(byte);
            }
          }
          piece = converted.data();
          pieceLength = converted.size();
        }
        length += pieceLength;
        if (length > limit) {
          grown = true;
          return false;
        }
        return deflatePiece(piece, pieceLength, Z_NO_FLUSH);
      },
      // The bytes are handed again from their start: the stream starts afresh.
      [&] {
        if (!restart || !restart() || deflateReset(&stream) != Z_OK) return false;
        length = 0;
        afterCr = false;
        return true;
      });
  bool finished = false;
  if (read && !failed && !stopped) {
    static const u8 kNothing = 0;
    deflatePiece(&kNothing, 0, Z_FINISH);
    finished = !failed && !stopped;
  }
  deflateEnd(&stream);
  if (grown && tooLarge) *tooLarge = true;
  lastCompressResult = failed ? Z_STREAM_ERROR : Z_OK;
  if (failed && zlibFailed) *zlibFailed = true;
  return finished;
}

// ---------------------------------------------------------------------------
// Items

u64 CInstallerScriptItem::Write(CInstallerArchiveWriter& writer) {
  if (!writer.ClaimName(name, path)) return 0;
  const u64 blob = writer.WriteFileBlob(path);
  return blob ? Finish(writer, blob, path) : 0;
}

u32 CInstallerScriptItem::Read(CInstallerArchiveReader& reader) {
  std::vector<u8> bytes;
  if (!reader.ReadBlobBackward(bytes) || !Unpack(reader, name, bytes, path)) return 0;
  size = u32(bytes.size());
  return size;
}

u64 CInstallerFileItem::Write(CInstallerArchiveWriter& writer) {
  name = GetItemName(path);
  if (!IsValidArchiveName(name)) {
    writer.Fail(bdNamErr, path);
    return 0;
  }
  if (!writer.ClaimName(defaultName_ ? std::string(defaultName_) : name, path)) return 0;
  // What the record holds besides its blob.
  const u64 otherFields = kArchiveByteField + ArchiveStringField(name.size());
  u64 blob = 0;
  if (compressed) {
    // A file that the readers would not unpack (more than they inflate) is
    // refused as too large, before it is read (or, converted, once it has
    // grown past it). The file is deflated a piece at a time straight into
    // the archive: the blob's count word comes after its bytes.
    bool zlibFailed = false;
    OSErr readError = noErr;
    u64 packedLength = 0;
    if (!writer.BeginBlob()) return 0;
    const bool packed = CompressFileInPieces(
        path, kMaxUncompressedBytes, ConvertsLineEnds(),
        [&writer, &packedLength](const u8* bytes, size_t count) {
          packedLength += count;
          return writer.WriteBlobPiece(bytes, count);
        },
        [&writer, &packedLength] {
          packedLength = 0;
          return writer.RestartBlob();
        },
        &readError, &zlibFailed);
    // A failed write of the archive is the archive's failure, kept already.
    if (writer.HasFailed()) return 0;
    if (!packed) {
      writer.Fail(zlibFailed ? OSErr(memFullErr) : SourceReadError(path, readError), path);
      return 0;
    }
    if (!ArchiveRecordFits(ArchiveBlobField(packedLength) + otherFields)) {
      writer.Fail(fsDataTooBigErr, path);
      return 0;
    }
    blob = writer.EndBlob(packedLength);
  } else {
    blob = writer.WriteFileBlob(path, otherFields);
  }
  const u64 flag = blob ? writer.WriteByte(compressed) : 0;
  const u64 text = flag ? writer.WriteString(name.c_str()) : 0;
  return text ? Finish(writer, blob + flag + text, path) : 0;
}

u32 CInstallerFileItem::Read(CInstallerArchiveReader& reader) {
  u8 flag = 0;
  std::vector<u8> bytes;
  if (!reader.ReadNameBackward(name) || !reader.ReadByteBackward(flag) || !reader.ReadBlobBackward(bytes))
    return 0;
  SetDefaultName();
  compressed = flag ? 1 : 0;
  const u32 stored = u32(bytes.size());
  if (compressed) {
    std::vector<u8> inflated;
    if (!UncompressBuffer(bytes.data(), bytes.size(), inflated)) {
      reader.SetError(kArchiveDamaged);
      return 0;
    }
    bytes.swap(inflated);
  }
  if (!Unpack(reader, name, bytes, path)) return 0;
  return stored;
}

u64 CInstallerPictureItem::Write(CInstallerArchiveWriter& writer) {
  if (!ArchiveRecordFits(PictureRecordFields(image.GetByteSize()))) {
    writer.Fail(fsDataTooBigErr);
    return 0;
  }
  const u64 blob = writer.WriteBlob(image.GetPixels(), image.GetByteSize());
  if (blob == 0) return 0;
  writer.WriteWord(image.GetBitsPerPixel());
  writer.WriteWord(image.GetHeight());
  writer.WriteWord(image.GetWidth());
  return writer.HasFailed() ? 0 : Finish(writer, blob + 3 * kArchiveWordField);
}

u32 CInstallerPictureItem::Read(CInstallerArchiveReader& reader) {
  u32 width = 0;
  u32 height = 0;
  u32 depth = 0;
  std::vector<u8> pixels;
  if (!reader.ReadWordBackward(width) || !reader.ReadWordBackward(height) || !reader.ReadWordBackward(depth) ||
      !reader.ReadBlobBackward(pixels))
    return 0;
  const bool wholeBytes = depth >= 8 && depth <= 32 && depth % 8 == 0;
  const size_t expected = wholeBytes ? BitmapBufferSize(width, height, depth / 8) : 0;
  if (expected == 0 || expected != pixels.size() ||
      !image.Create(width, height, u16(depth), pixels.data(), true)) {
    reader.SetError(kArchiveDamaged);
    return 0;
  }
  return u32(pixels.size());
}

// ---------------------------------------------------------------------------
// Writer and reader

namespace {

// The item a table row made, as the class the row made it of.
template <typename Item>
std::unique_ptr<CArchiveFileReader::Entry<Item>> EntryOf(u64 position, std::unique_ptr<CInstallerArchiveItem> item) {
  return std::make_unique<CArchiveFileReader::Entry<Item>>(
      CArchiveFileReader::Entry<Item>{position, std::unique_ptr<Item>(static_cast<Item*>(item.release()))});
}

template <typename Made>
std::unique_ptr<CInstallerArchiveItem> Make() {
  return MakeArchiveItem<CInstallerArchiveItem, Made>();
}

}  // namespace

// The last record of each single kind is kept.
void CInstallerArchiveReader::KeepScript(CInstallerArchiveReader& reader, u64 position,
                                         std::unique_ptr<CInstallerArchiveItem> item) {
  reader.script_ = EntryOf<CInstallerScriptItem>(position, std::move(item));
}

void CInstallerArchiveReader::KeepFile(CInstallerArchiveReader& reader, u64 position,
                                       std::unique_ptr<CInstallerArchiveItem> item) {
  reader.files_.push_back(std::move(*EntryOf<CInstallerFileItem>(position, std::move(item))));
}

void CInstallerArchiveReader::KeepReadMe(CInstallerArchiveReader& reader, u64 position,
                                         std::unique_ptr<CInstallerArchiveItem> item) {
  reader.readMe_ = EntryOf<CInstallerFileItem>(position, std::move(item));
}

void CInstallerArchiveReader::KeepLicense(CInstallerArchiveReader& reader, u64 position,
                                          std::unique_ptr<CInstallerArchiveItem> item) {
  reader.license_ = EntryOf<CInstallerFileItem>(position, std::move(item));
}

void CInstallerArchiveReader::KeepPicture(CInstallerArchiveReader& reader, u64 position,
                                          std::unique_ptr<CInstallerArchiveItem> item) {
  reader.picture_ = EntryOf<CInstallerPictureItem>(position, std::move(item));
}

bool CInstallerArchiveReader::Load() {
  // Every record down to an end marker or a type of no row; the settings
  // are unpacked, not kept.
  static const Kind kinds[] = {
      {CInstallerArchiveItem::kScript, Make<CInstallerScriptItem>, KeepScript, 0},
      {CInstallerArchiveItem::kFile, Make<CInstallerFileItem>, KeepFile, 0},
      {CInstallerArchiveItem::kReadMe, Make<CInstallerReadMeItem>, KeepReadMe, 0},
      {CInstallerArchiveItem::kLicense, Make<CInstallerLicenseItem>, KeepLicense, 0},
      {CInstallerArchiveItem::kSettings, Make<CInstallerSettingsItem>, nullptr, 0},
      {CInstallerArchiveItem::kPicture, Make<CInstallerPictureItem>, KeepPicture, 0},
  };
  return WalkRecords(kinds, false);
}

bool CInstallerArchiveReader::LoadTexts() {
  // The texts are unpacked, not kept; the walk ends at the first byte of
  // the first record of another kind.
  static const Kind kinds[] = {
      {CInstallerArchiveItem::kReadMe, Make<CInstallerReadMeItem>, nullptr, 0},
      {CInstallerArchiveItem::kLicense, Make<CInstallerLicenseItem>, nullptr, 0},
      {CInstallerArchiveItem::kSettings, Make<CInstallerSettingsItem>, nullptr, 0},
  };
  return WalkRecords(kinds, true);
}

bool CInstallerArchiveReader::LoadWithoutFiles() {
  // As Load, but file records are stepped over unread; the walk ends at the
  // first byte of the first record of no row.
  static const Kind kinds[] = {
      {CInstallerArchiveItem::kScript, Make<CInstallerScriptItem>, KeepScript, 0},
      {CInstallerArchiveItem::kFile, nullptr, nullptr, 0},
      {CInstallerArchiveItem::kReadMe, Make<CInstallerReadMeItem>, KeepReadMe, 0},
      {CInstallerArchiveItem::kLicense, Make<CInstallerLicenseItem>, KeepLicense, 0},
      {CInstallerArchiveItem::kSettings, Make<CInstallerSettingsItem>, nullptr, 0},
      {CInstallerArchiveItem::kPicture, Make<CInstallerPictureItem>, KeepPicture, 0},
  };
  return WalkRecords(kinds, true);
}

bool CInstallerArchiveReader::GetScriptPath(CPathName& path) const {
  if (!script_ || !script_->item->GetPath().Exists()) return false;
  path = script_->item->GetPath();
  return true;
}

void CInstallerArchiveReader::DeleteUnpackedFiles() {
  for (auto& entry : files_) entry.item->GetPath().Delete();
}

void CInstallerArchiveReader::Clear() {
  files_.clear();
  script_.reset();
  readMe_.reset();
  license_.reset();
  picture_.reset();
}
