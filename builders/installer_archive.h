// The installer data archive behind the single-file installer, the zlib
// buffers of the installers' data, and the line ends of their texts.
//
// Record types (layout in archive_file.h):
//   0  end marker
//   1  script: blob of the whole "installer.dat"
//   2  file: blob of the bytes (zlib-compressed when the flag is set), byte
//      with the flag (1 or 0), string with the file's name
//   4  ReadMe, 5 licence: as type 2, the bytes the text with CR LF line
//      ends; they unpack as "ReadMe.txt" and "License.txt" whatever their name
//   6  settings: blob of the whole "icd0.dat"
//   7  picture: blob of the pixels, then words bits per pixel, height, width
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builders/archive_file.h"
#include "foundation/bitmap_image.h"
#include "foundation/path_name.h"

// Inflated data is never larger than this, whatever the data claims: the
// readers unpack no compressed record, and the install no data file, that
// inflates past it, so no writer stores a file larger than this compressed.
constexpr size_t kMaxUncompressedBytes = size_t(1) << 30;

// The bytes of the fields of a file (or ReadMe, licence) record, which its
// size word counts (kMaxArchiveRecordFields): the stored bytes, the flag
// and the name of `nameLength` bytes; and of a picture record with
// `pixelBytes` of pixels.
constexpr u64 InstallerFileRecordFields(u64 storedLength, u64 nameLength) {
  return ArchiveBlobField(storedLength) + kArchiveByteField + ArchiveStringField(nameLength);
}
constexpr u64 PictureRecordFields(u64 pixelBytes) { return ArchiveBlobField(pixelBytes) + 3 * kArchiveWordField; }

// zlib's compress() at the default level into `out`, in one call into room
// for the worst case (compressBound): the stream a buffer of size / 2 + 12
// bytes, doubled when too small at most twice, would hold, which always
// fits in that. False, `out` empty, when zlib fails.
[[nodiscard]] bool CompressBuffer(const void* data, size_t size, std::vector<u8>& out);
// The result zlib gave the last CompressBuffer.
int GetLastCompressResult();
// Inflates one whole zlib stream into `out`, growing the buffer as the data
// comes (it starts at eight times the input). False, `out` empty, for data
// that is not one whole stream, or that would inflate past `limit` bytes.
[[nodiscard]] bool UncompressBuffer(const void* data, size_t size, std::vector<u8>& out,
                      size_t limit = kMaxUncompressedBytes);
// CR LF, a lone CR and a lone LF each become CR LF; other bytes stay.
void ConvertLineEndsToCrLf(std::vector<u8>& text);

// What CompressBuffer makes of a file's bytes (with `crLf`, of the bytes
// ConvertLineEndsToCrLf makes of them), made from the file read in pieces
// and handed to `put` a piece at a time, so that a file of any length is
// compressed in a little memory of fixed size: zlib's deflate over the
// pieces, finished at the end, writes the stream compress() writes. The
// stream is of one version of the file: when the file changed while it was
// read, `restart` throws away what `put` was handed, and the file is read
// and compressed again (false, or none given: it fails). False when the
// file cannot be read, changed each time it was read or holds (converted)
// more than `limit` bytes (`*readError` then says which, as
// ReadFileInPieces says it, when given), when zlib fails (`*zlibFailed`
// set, when given), or when `put` stops.
[[nodiscard]] bool CompressFileInPieces(const CPathName& path, u64 limit, bool crLf,
                                        const std::function<bool(const u8*, size_t)>& put,
                                        const std::function<bool()>& restart, OSErr* readError = nullptr,
                                        bool* zlibFailed = nullptr);

// The same of bytes that `read` hands, in order, to the function it is
// given (which returns false to stop it), and, before it hands them again
// from their start, to the function it is given to restart with; `read`
// returns whether it read them all, and sets `*tooLarge` itself when it
// refuses them as too many.
using CPieceReader = std::function<bool(const std::function<bool(const u8*, size_t)>& take,
                                        const std::function<bool()>& restart)>;
[[nodiscard]] bool CompressPieces(const CPieceReader& read, u64 limit, bool crLf,
                                  const std::function<bool(const u8*, size_t)>& put,
                                  const std::function<bool()>& restart, bool* tooLarge = nullptr,
                                  bool* zlibFailed = nullptr);
// Inflates one whole zlib stream from the bytes `read` hands, in order,
// handing what it inflates to `put` a piece at a time, so that a stream of
// any length is inflated in a little memory of fixed size. It accepts what
// UncompressBuffer accepts: false for bytes that are not one whole stream
// (also when bytes follow its end, or there are none), that come to more
// than 0xFFFFFFFF bytes, or that would inflate past `limit` bytes; false
// too when `read` fails or restarts, or `put` stops. What `put` was
// handed before a failure is the start of what the stream held, to be
// thrown away.
[[nodiscard]] bool UncompressPieces(const CPieceReader& read, u64 limit,
                                    const std::function<bool(const u8*, size_t)>& put);

// While one lives, every CompressFileInPieces tells its `read` of the bytes
// of the files it has read, as they are read: the progress of a build's
// long compressing step. One at a time.
class CCompressionProgress {
 public:
  explicit CCompressionProgress(std::function<void(u64 bytes)> read);
  ~CCompressionProgress();
  CCompressionProgress(const CCompressionProgress&) = delete;
  CCompressionProgress& operator=(const CCompressionProgress&) = delete;
};

class CInstallerArchiveWriter;
class CInstallerArchiveReader;

// The base of this family's items (Write, Read and the size in
// archive_file.h); on its own the end marker.
class CInstallerArchiveItem : public CArchiveItem<CInstallerArchiveWriter, CInstallerArchiveReader> {
 public:
  enum : u32 { kEndMarker = 0, kScript = 1, kFile = 2, kReadMe = 4, kLicense = 5, kSettings = 6, kPicture = 7 };

  explicit CInstallerArchiveItem(u32 itemType = kEndMarker) : CArchiveItem(itemType) {}
};

// The install script: unpacks as "installer.dat" in the work subfolder.
class CInstallerScriptItem : public CInstallerArchiveItem {
 public:
  CInstallerScriptItem() : CInstallerScriptItem(kScript, "installer.dat") {}
  void SetPath(const CPathName& source) { path = source; }
  const CPathName& GetPath() const { return path; }
  const std::string& GetName() const { return name; }

  u64 Write(CInstallerArchiveWriter& writer) override;
  u32 Read(CInstallerArchiveReader& reader) override;

 protected:
  CInstallerScriptItem(u32 itemType, const char* fixedName) : CInstallerArchiveItem(itemType), name(fixedName) {}

 private:
  std::string name;
  CPathName path{nullptr};
};

// The installer settings file: unpacks as "icd0.dat".
class CInstallerSettingsItem : public CInstallerScriptItem {
 public:
  CInstallerSettingsItem() : CInstallerScriptItem(kSettings, "icd0.dat") {}
};

class CInstallerFileItem : public CInstallerArchiveItem {
 public:
  CInstallerFileItem() : CInstallerArchiveItem(kFile) {}
  void SetPath(const CPathName& source) { path = source; }
  void SetCompressed(bool on) { compressed = on ? 1 : 0; }
  const CPathName& GetPath() const { return path; }
  const std::string& GetName() const { return name; }
  [[nodiscard]] bool IsCompressed() const { return compressed != 0; }

  // Stores the source's bytes under its name; a source that cannot be read
  // or compressed fails the archive.
  u64 Write(CInstallerArchiveWriter& writer) override;
  // Unpacks into the work subfolder, inflated when the record is compressed.
  u32 Read(CInstallerArchiveReader& reader) override;

 protected:
  CInstallerFileItem(u32 itemType, const char* defaultName)
      : CInstallerArchiveItem(itemType), defaultName_(defaultName) {}
  // Whether the bytes stored are the source's with CR LF line ends (the
  // file record keeps them as they are).
  [[nodiscard]] virtual bool ConvertsLineEnds() const { return false; }
  // The ReadMe and licence records unpack under their own names, whatever
  // name they were stored with.
  void SetDefaultName() {
    if (defaultName_) name = defaultName_;
  }

  u8 compressed = 1;
  CPathName path{nullptr};
  std::string name;

 private:
  const char* defaultName_ = nullptr;
};

class CInstallerReadMeItem : public CInstallerFileItem {
 public:
  CInstallerReadMeItem() : CInstallerFileItem(kReadMe, "ReadMe.txt") {}

 protected:
  [[nodiscard]] bool ConvertsLineEnds() const override { return true; }
};

class CInstallerLicenseItem : public CInstallerFileItem {
 public:
  CInstallerLicenseItem() : CInstallerFileItem(kLicense, "License.txt") {}

 protected:
  [[nodiscard]] bool ConvertsLineEnds() const override { return true; }
};

class CInstallerPictureItem : public CInstallerArchiveItem {
 public:
  CInstallerPictureItem() : CInstallerArchiveItem(kPicture) {}
  [[nodiscard]] bool SetImage(const CBitmapImage& bitmap) { return image.CopyFrom(bitmap); }
  const CBitmapImage& GetImage() const { return image; }

  u64 Write(CInstallerArchiveWriter& writer) override;
  // A picture whose pixels do not match its width, height and depth is damage.
  u32 Read(CInstallerArchiveReader& reader) override;

 private:
  CBitmapImage image;
};

// Add(item, deleteItem) writes an item's record (archive_file.h).
class CInstallerArchiveWriter : public CArchiveItemWriter<CInstallerArchiveWriter, CInstallerArchiveItem> {};

class CInstallerArchiveReader : public CArchiveFileReader {
 public:
  // Every record down to an end marker (or a type it does not know): the
  // script, ReadMe, licence and picture are kept (the last of each), the
  // files listed, the settings unpacked.
  [[nodiscard]] bool Load();
  // Only the ReadMe, licence and settings records, from the end down to the
  // first record of another type.
  [[nodiscard]] bool LoadTexts();
  // Everything but the files, whose records are stepped over unread.
  [[nodiscard]] bool LoadWithoutFiles();

  [[nodiscard]] bool GetScriptPath(CPathName& path) const;
  const std::vector<Entry<CInstallerFileItem>>& GetFiles() const { return files_; }
  const CInstallerFileItem* GetReadMe() const { return readMe_ ? readMe_->item.get() : nullptr; }
  const CInstallerFileItem* GetLicense() const { return license_ ? license_->item.get() : nullptr; }
  const CInstallerPictureItem* GetPicture() const { return picture_ ? picture_->item.get() : nullptr; }
  // Deletes the files of the file records read.
  void DeleteUnpackedFiles();
  void Clear() override;

 private:
  using Kind = RecordKind<CInstallerArchiveReader, CInstallerArchiveItem>;
  static void KeepScript(CInstallerArchiveReader& reader, u64 position, std::unique_ptr<CInstallerArchiveItem> item);
  static void KeepFile(CInstallerArchiveReader& reader, u64 position, std::unique_ptr<CInstallerArchiveItem> item);
  static void KeepReadMe(CInstallerArchiveReader& reader, u64 position, std::unique_ptr<CInstallerArchiveItem> item);
  static void KeepLicense(CInstallerArchiveReader& reader, u64 position, std::unique_ptr<CInstallerArchiveItem> item);
  static void KeepPicture(CInstallerArchiveReader& reader, u64 position, std::unique_ptr<CInstallerArchiveItem> item);

  std::vector<Entry<CInstallerFileItem>> files_;
  std::unique_ptr<Entry<CInstallerScriptItem>> script_;
  std::unique_ptr<Entry<CInstallerFileItem>> readMe_;
  std::unique_ptr<Entry<CInstallerFileItem>> license_;
  std::unique_ptr<Entry<CInstallerPictureItem>> picture_;
};
