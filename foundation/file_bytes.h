// Whole-file reads and writes of the foundation's binary formats.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/mac_types.h"

class CPathName;

// True for an existing regular file: only those are opened for reading, as
// opening a pipe would wait for a writer.
[[nodiscard]] bool IsRegularFile(const CPathName& path);

// The length of the regular file that `path` leads to (links followed);
// false when it leads to none.
[[nodiscard]] bool GetFileLength(const CPathName& path, u64& length);

// Reads of a file hand on one version of it, as it was at one moment
// (plat::ReadRegularFile): a file that changes while it is read is read
// again, and one that does not hold still fails the read. Why a read
// failed goes to `*error`, when given: fsDataTooBigErr for a file larger
// than the limit (nothing of it is read), fileChangedErr for one that did
// not hold still, fnfErr for one that is not there, ioErr for any other
// (also for a read that its taker stopped).

// Reads the whole regular file (no folder, device or pipe) into `bytes`;
// false when it cannot be opened or read, or is larger than `limit` bytes.
// `bytes` is left empty on failure.
[[nodiscard]] bool ReadWholeFile(const CPathName& path, std::vector<u8>& bytes, u64 limit = 0xFFFFFFFFu,
                                 OSErr* error = nullptr);

// Reads the same file in pieces, each handed to `take` in order (which
// returns false to stop the read), so that a file of any length is read in
// little memory. False when it cannot be opened or read, is larger than
// `limit` bytes, or `take` stopped. A file that changed is read again from
// its start after `restart` threw away what `take` was handed (false, or
// none given: the read fails as changed).
[[nodiscard]] bool ReadFileInPieces(const CPathName& path, u64 limit,
                                    const std::function<bool(const u8*, size_t)>& take, OSErr* error = nullptr,
                                    const std::function<bool()>& restart = nullptr);

// Creates the file (no type or creator; an existing file is replaced only
// with `replace`, a folder never) and writes n bytes to it; false when it
// cannot be created or written whole.
[[nodiscard]] bool WriteWholeFile(const CPathName& path, const void* data, size_t n, bool replace = true);

// Writes `length` bytes into a file opened for writing and closes it; false,
// with the host's error kept as the last path error (the disk full, the
// file past the file-size limit...) for the message that reports it, when
// they cannot be written whole or the file cannot be closed.
[[nodiscard]] bool WriteAndClose(std::FILE* file, const void* data, size_t length);
