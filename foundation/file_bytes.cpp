/*
 * Turns a CPathName into its host path and hands length checks, whole-file reads and writes to the
 * platform layer, mapping host error numbers to result codes. An empty absolute path counts as
 * missing: a read then fails as fnfErr, from the preset ENOENT, without touching the host.
 */
#include "foundation/file_bytes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "foundation/file_layer.h"
#include "foundation/path_name.h"
#include "platform/file_ops.h"
#include "platform/file_refs.h"
#include "platform/text_encoding.h"

bool IsRegularFile(const CPathName& path) {
  const std::string absolute = path.GetAbsolutePath(0);
  struct stat info;
  // stat follows links, so a link to a regular file counts as one.
  return !absolute.empty() && stat(plat::ToHostPath(absolute).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool GetFileLength(const CPathName& path, u64& length) {
  const std::string absolute = path.GetAbsolutePath(0);
  struct stat info;
  if (absolute.empty() || stat(plat::ToHostPath(absolute).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  length = u64(info.st_size);
  return true;
}

namespace {

// The result code of a failed read, from its error number.
OSErr ReadError(int error) {
  switch (error) {
    case EFBIG: return fsDataTooBigErr;
    case plat::kFileChangedError: return fileChangedErr;
    case ENOENT:
    case ENOTDIR: return fnfErr;
    default: return ioErr;
  }
}

}  // namespace

bool ReadWholeFile(const CPathName& path, std::vector<u8>& bytes, u64 limit, OSErr* error) {
  bytes.clear();
  const std::string absolute = path.GetAbsolutePath(0);
  // A limit beyond size_t's range becomes SIZE_MAX instead of being cut to a small value by the
  // cast.
  const size_t maxBytes = limit < u64(SIZE_MAX) ? size_t(limit) : SIZE_MAX;
  int fileError = ENOENT;
  const bool read =
      !absolute.empty() && plat::ReadRegularFile(plat::ToHostPath(absolute), maxBytes, &bytes, &fileError);
  if (error) *error = read ? OSErr(noErr) : ReadError(fileError);
  return read;
}

bool ReadFileInPieces(const CPathName& path, u64 limit, const std::function<bool(const u8*, size_t)>& take,
                      OSErr* error, const std::function<bool()>& restart) {
  const std::string absolute = path.GetAbsolutePath(0);
  int fileError = ENOENT;
  const bool read = !absolute.empty() &&
                    plat::ReadRegularFileInPieces(plat::ToHostPath(absolute), limit, take, &fileError, restart);
  if (error) *error = read ? OSErr(noErr) : ReadError(fileError);
  return read;
}

bool WriteWholeFile(const CPathName& path, const void* data, size_t n, bool replace) {
  if (!data && n > 0) return false;
  // The file is created or replaced first, and opening it with "wb" then truncates it.
  if (!CreateFileWithTypeCreator(path, nullptr, replace)) return false;
  FILE* file = path.OpenStdioFile("wb");
  return file && WriteAndClose(file, data, n);
}

bool WriteAndClose(std::FILE* file, const void* data, size_t length) {
  errno = 0;
  // Zero bytes skip fwrite, so null data with n = 0 passes; errno is cleared first so that a short
  // write that sets no errno falls back to EIO.
  bool written = length == 0 || std::fwrite(data, 1, length, file) == length;
  int error = written ? 0 : errno;
  // fclose always runs, but its failure counts only when the write itself succeeded, so the first
  // error is the one kept.
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) SetLastPathError(plat::ErrnoToOSErr(error != 0 ? error : EIO));
  return written;
}
