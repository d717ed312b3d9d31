#include "platform/forks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "platform/byte_order.h"
#include "platform/file_ops.h"
#include "platform/finder_info.h"
#include "platform/host_paths.h"
#include "platform/file_refs.h"

namespace plat {
namespace {

// AppleDouble: magic, version, 16 filler bytes, entry count, then entries of
// {id, offset, length}; all words big-endian.
constexpr UInt32 kAppleDoubleMagic = 0x00051607;
constexpr UInt32 kAppleDoubleVersion = 0x00020000;
constexpr UInt32 kResourceForkEntry = 2;
constexpr UInt32 kFinderInfoEntry = 9;
// The Macintosh file information entry: a word whose bit 0 is the lock.
constexpr UInt32 kFileInfoEntry = 10;
constexpr UInt32 kLockedBit = 1;
constexpr UInt64 kHeaderSize = 26;
constexpr UInt64 kEntrySize = 12;
constexpr UInt16 kMaxEntries = 64;

struct Entry {
  UInt32 id = 0, offset = 0, length = 0;
};

struct OpenForkRecord {
  int fd = -1;  // -1 for a resource fork without a sidecar, opened to read
  ForkKind kind = ForkKind::data;
  bool canRead = false, canWrite = false;
  UInt64 base = 0;         // where the fork's bytes start in the file
  UInt64 lengthField = 0;  // resource forks: offset of the entry's length word
  UInt64 length = 0;       // resource forks: the fork's length
  size_t entryCount = 0;   // resource forks: entries of the sidecar
  UInt64 mark = 0;
  std::string readPath;  // forks opened to read: the file their bytes are read from
  std::string sidecar;
  dev_t device = 0;  // the file the fork belongs to
  ino_t inode = 0;
};

struct ForkTable {
  std::map<SInt16, OpenForkRecord> forks;
  SInt16 next = 1;
};

ForkTable& Table() {
  static ForkTable table;
  return table;
}

[[nodiscard]] OpenForkRecord* Find(SInt16 refNum) {
  auto found = Table().forks.find(refNum);
  return found == Table().forks.end() ? nullptr : &found->second;
}

[[nodiscard]] bool ReadAll(int fd, void* buffer, UInt64 count, UInt64 offset) {
  UInt8* bytes = static_cast<UInt8*>(buffer);
  while (count > 0) {
    ssize_t got = pread(fd, bytes, count, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    count -= UInt64(got);
    offset += UInt64(got);
  }
  return true;
}

[[nodiscard]] bool WriteAll(int fd, const void* buffer, UInt64 count, UInt64 offset) {
  const UInt8* bytes = static_cast<const UInt8*>(buffer);
  while (count > 0) {
    ssize_t put = pwrite(fd, bytes, count, off_t(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put == 0) errno = EIO;  // a write that moves nothing would repeat for ever
    if (put <= 0) return false;
    bytes += put;
    count -= UInt64(put);
    offset += UInt64(put);
  }
  return true;
}

// Reads and checks the entry table of a sidecar: every entry must lie inside
// the file and after the table.
[[nodiscard]] bool ParseSidecar(int fd, std::vector<Entry>* entries) {
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  UInt64 size = UInt64(info.st_size);
  UInt8 header[kHeaderSize];
  if (size < kHeaderSize || !ReadAll(fd, header, kHeaderSize, 0)) return false;
  UInt32 version = GetBig32(header + 4);
  if (GetBig32(header) != kAppleDoubleMagic || (version != kAppleDoubleVersion && version != 0x00010000))
    return false;
  UInt16 count = UInt16(GetBig16(header + 24));
  UInt64 tableEnd = kHeaderSize + UInt64(count) * kEntrySize;
  if (count > kMaxEntries || tableEnd > size) return false;
  std::vector<UInt8> table(count * kEntrySize);
  if (count > 0 && !ReadAll(fd, table.data(), table.size(), kHeaderSize)) return false;
  entries->clear();
  for (UInt16 i = 0; i < count; ++i) {
    Entry entry{GetBig32(&table[i * kEntrySize]), GetBig32(&table[i * kEntrySize + 4]),
                GetBig32(&table[i * kEntrySize + 8])};
    if (entry.offset < tableEnd || UInt64(entry.offset) + entry.length > size) return false;
    entries->push_back(entry);
  }
  return true;
}

// Rewrites a sidecar so that its resource fork (when it has one) is the last
// entry and may grow; the other entries keep their bytes. An entry `add`
// that is missing is added with `addLength` zero bytes.
[[nodiscard]] bool RewriteSidecar(int fd, std::vector<Entry>* entries, UInt32 add, UInt32 addLength) {
  std::vector<Entry> others;
  std::vector<std::vector<UInt8>> data;
  std::vector<UInt8> resource;
  bool hasResource = false, hasAdded = false;
  for (const Entry& entry : *entries) {
    // The first resource entry is the fork, as readers find it; a second
    // one is dropped, so that it cannot take the fork's place.
    if (entry.id == kResourceForkEntry && hasResource) continue;
    std::vector<UInt8> bytes(entry.length);
    if (entry.length > 0 && !ReadAll(fd, bytes.data(), entry.length, entry.offset)) return false;
    if (entry.id == add && bytes.size() < addLength) bytes.resize(addLength, 0);
    hasAdded |= entry.id == add;
    if (entry.id == kResourceForkEntry) {
      hasResource = true;
      resource = std::move(bytes);
    } else {
      others.push_back(entry);
      data.push_back(std::move(bytes));
    }
  }
  if (!hasAdded && add == kResourceForkEntry) {
    hasResource = true;
  } else if (!hasAdded) {
    others.push_back(Entry{add, 0, addLength});
    data.emplace_back(addLength, 0);
  }
  std::vector<Entry> layout = others;
  if (hasResource) layout.push_back(Entry{kResourceForkEntry, 0, UInt32(resource.size())});
  if (layout.size() > kMaxEntries) return false;
  UInt64 offset = kHeaderSize + layout.size() * kEntrySize;
  std::vector<UInt8> file(offset, 0);
  PutBig32(&file[0], kAppleDoubleMagic);
  PutBig32(&file[4], kAppleDoubleVersion);
  PutBig16(&file[24], UInt32(layout.size()));
  for (size_t i = 0; i < layout.size(); ++i) {
    const std::vector<UInt8>& bytes = i < others.size() ? data[i] : resource;
    layout[i].offset = UInt32(offset);
    layout[i].length = UInt32(bytes.size());
    PutBig32(&file[kHeaderSize + i * kEntrySize], layout[i].id);
    PutBig32(&file[kHeaderSize + i * kEntrySize + 4], layout[i].offset);
    PutBig32(&file[kHeaderSize + i * kEntrySize + 8], layout[i].length);
    file.insert(file.end(), bytes.begin(), bytes.end());
    offset += bytes.size();
  }
  if (!WriteAll(fd, file.data(), file.size(), 0) || ftruncate(fd, off_t(file.size())) != 0)
    return false;
  *entries = layout;
  return true;
}

// The resource entry of a sidecar opened for writing, made the last entry:
// one that may grow and shrink without touching the bytes of any other
// entry, so every other entry must end before it starts (entries of a
// foreign sidecar may overlap).
[[nodiscard]] bool PrepareForWriting(int fd, std::vector<Entry>* entries, size_t* index) {
  auto isResource = [](const Entry& entry) { return entry.id == kResourceForkEntry; };
  auto found = std::find_if(entries->begin(), entries->end(), isResource);
  bool last = found != entries->end();
  if (last) {
    for (const Entry& entry : *entries)
      if (&entry != &*found && UInt64(entry.offset) + entry.length > found->offset) last = false;
  }
  if (!last && !RewriteSidecar(fd, entries, kResourceForkEntry, 0)) return false;
  found = std::find_if(entries->begin(), entries->end(), isResource);
  *index = size_t(found - entries->begin());
  return true;
}

// A sidecar holding one empty entry of `length` bytes.
[[nodiscard]] bool WriteNewSidecar(int fd, UInt32 id, UInt32 length) {
  std::vector<UInt8> file(kHeaderSize + kEntrySize + length, 0);
  PutBig32(&file[0], kAppleDoubleMagic);
  PutBig32(&file[4], kAppleDoubleVersion);
  file[25] = 1;
  PutBig32(&file[kHeaderSize], id);
  PutBig32(&file[kHeaderSize + 4], UInt32(kHeaderSize + kEntrySize));
  PutBig32(&file[kHeaderSize + 8], length);
  return WriteAll(fd, file.data(), file.size(), 0);
}

[[nodiscard]] OSErr LastError() { return ErrnoToOSErr(errno); }

// The one test of what a "._name" file is: a sidecar when it is a regular
// file (not a link) whose AppleDouble header and entry table hold together.
// Anything else of that name is the user's own file, never read, carried,
// replaced or deleted as a fork.
[[nodiscard]] bool IsAppleDoubleFile(const std::string& path) {
  if (path.empty()) return false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  std::vector<Entry> entries;
  struct stat info;
  bool sidecar = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ParseSidecar(fd, &entries);
  close(fd);
  return sidecar;
}

// Whether a sidecar that must go to `to` would land on the user's own file
// of that name.
[[nodiscard]] bool SidecarPlaceTaken(const std::string& from, const std::string& to) {
  struct stat info;
  return IsAppleDoubleFile(from) && !to.empty() && lstat(to.c_str(), &info) == 0 && !IsAppleDoubleFile(to);
}

// The test seams (see forks.h).
bool exchangeRefused = false;
void (*beforeRename)() = nullptr;
void (*beforeDelete)() = nullptr;

void BeforeRename() {
  if (beforeRename) beforeRename();
}

// Every unlink and rmdir that deletes an item, its sidecar or a note goes
// through these two.
int UnlinkItem(const std::string& path) {
  if (beforeDelete) beforeDelete();
  return unlink(path.c_str());
}

int RemoveFolder(const std::string& path) {
  if (beforeDelete) beforeDelete();
  return rmdir(path.c_str());
}

// Removes what stands at a sidecar's place only when it is a sidecar.
void RemoveSidecarAt(const std::string& sidecar) {
  if (IsAppleDoubleFile(sidecar)) static_cast<void>(UnlinkItem(sidecar));
}

SInt16 Register(OpenForkRecord record) {
  ForkTable& table = Table();
  while (table.forks.count(table.next) || table.next <= 0)
    table.next = table.next <= 0 ? SInt16(1) : SInt16(table.next + 1);
  SInt16 refNum = table.next;
  table.next = refNum == 0x7FFF ? SInt16(1) : SInt16(refNum + 1);
  table.forks[refNum] = std::move(record);
  return refNum;
}

[[nodiscard]] OSErr OpenDataFork(const std::string& hostPath, OpenForkRecord* record) {
  // Non-blocking, so that a FIFO is refused instead of waiting for a writer.
  int flags = (record->canWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
  int fd = open(hostPath.c_str(), flags);
  if (fd < 0) return LastError();
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return notAFileErr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  record->fd = fd;
  return noErr;
}

[[nodiscard]] OSErr OpenResourceFork(const std::string& hostPath, OpenForkRecord* record) {
  struct stat item;
  if (stat(hostPath.c_str(), &item) != 0) return LastError();
  if (!S_ISREG(item.st_mode)) return notAFileErr;
  record->sidecar = SidecarPath(hostPath);
  int flags = (record->canWrite ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW;
  int fd = open(record->sidecar.c_str(), flags, item.st_mode & 0666);
  if (fd < 0) {
    if (errno == ENOENT && !record->canWrite) return noErr;  // an empty resource fork
    return ErrnoToOSErrAt(errno, record->sidecar);
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return ioErr;
  }
  if (info.st_size == 0 && record->canWrite && !WriteNewSidecar(fd, kResourceForkEntry, 0)) {
    close(fd);
    return ioErr;
  }
  std::vector<Entry> entries;
  size_t index = 0;
  bool ready = ParseSidecar(fd, &entries);
  if (ready && record->canWrite) {
    ready = PrepareForWriting(fd, &entries, &index);
  } else if (ready) {
    auto found = std::find_if(entries.begin(), entries.end(),
                              [](const Entry& entry) { return entry.id == kResourceForkEntry; });
    index = size_t(found - entries.begin());
  }
  if (!ready) {
    close(fd);
    // A "._name" that is no AppleDouble file is the user's own file: the
    // fork reads as empty, and is never written over it.
    return record->canWrite ? OSErr(ioErr) : OSErr(noErr);
  }
  record->fd = fd;
  record->entryCount = entries.size();
  if (index < entries.size()) {
    record->base = entries[index].offset;
    record->length = entries[index].length;
    record->lengthField = kHeaderSize + index * kEntrySize + 8;
  }
  return noErr;
}

UInt64 ForkLength(const OpenForkRecord& fork) {
  if (fork.kind == ForkKind::resource) return fork.length;
  struct stat info;
  return fstat(fork.fd, &info) == 0 ? UInt64(info.st_size) : 0;
}

[[nodiscard]] bool StoreResourceLength(OpenForkRecord& fork, UInt64 length) {
  UInt8 word[4];
  PutBig32(word, UInt32(length));
  if (!WriteAll(fork.fd, word, 4, fork.lengthField)) return false;
  fork.length = length;
  return true;
}

}  // namespace

std::string SidecarPath(const std::string& hostPath) {
  if (hostPath.empty() || hostPath.back() == '/') return std::string();
  std::string parent, name;
  SplitHostPath(hostPath, &parent, &name);
  if (name.empty()) return std::string();
  return JoinHostPath(parent, "._" + name);
}

bool IsHiddenSidecar(const std::string& hostFolder, const std::string& name) {
  if (name.size() <= 2 || name.compare(0, 2, "._") != 0) return false;
  struct stat info;
  return lstat(JoinHostPath(hostFolder, name.substr(2)).c_str(), &info) == 0 &&
         IsAppleDoubleFile(JoinHostPath(hostFolder, name));
}

bool IsSidecarPlaceTaken(const std::string& hostPath) {
  const std::string sidecar = SidecarPath(hostPath);
  struct stat info;
  return !sidecar.empty() && lstat(sidecar.c_str(), &info) == 0 && !IsAppleDoubleFile(sidecar);
}

OSErr OpenFork(const std::string& hostPath, ForkKind kind, SInt8 permission, SInt16* refNum) {
  if (!refNum || permission < fsCurPerm || permission > fsRdWrPerm) return paramErr;
  OpenForkRecord record;
  record.kind = kind;
  record.canRead = permission != fsWrPerm;
  record.canWrite = permission == fsWrPerm || permission == fsRdWrPerm;
  struct stat item;
  if (lstat(hostPath.c_str(), &item) != 0) return LastError();
  if (record.canWrite) {
    if (OSErr locked = RefuseIfLocked(hostPath); locked != noErr) return locked;
  } else {
    record.readPath = kind == ForkKind::data ? hostPath : SidecarPath(hostPath);
    BeforeFileRead(record.readPath, FileReadStep::opening, 0);
  }
  OSErr result = kind == ForkKind::data ? OpenDataFork(hostPath, &record)
                                        : OpenResourceFork(hostPath, &record);
  if (result != noErr) return result;
  if (stat(hostPath.c_str(), &item) == 0) {
    record.device = item.st_dev;
    record.inode = item.st_ino;
  }
  *refNum = Register(std::move(record));
  return noErr;
}

OSErr CloseFork(SInt16 refNum) {
  OpenForkRecord* fork = Find(refNum);
  if (!fork) return rfNumErr;
  OSErr result = noErr;
  if (fork->fd >= 0) {
    bool removeSidecar = fork->kind == ForkKind::resource && fork->canWrite && fork->length == 0 &&
                         fork->entryCount == 1;
    if (close(fork->fd) != 0) result = ioErr;
    if (removeSidecar) unlink(fork->sidecar.c_str());
  }
  Table().forks.erase(refNum);
  return result;
}

OSErr ReadFork(SInt16 refNum, UInt64 count, void* buffer, UInt64* actual) {
  if (actual) *actual = 0;
  OpenForkRecord* fork = Find(refNum);
  if (!fork) return rfNumErr;
  if (!fork->canRead) return permErr;
  if (count > 0 && !buffer) return paramErr;
  UInt64 moved = 0;
  OSErr result = noErr;
  if (fork->fd >= 0) {
    UInt8* bytes = static_cast<UInt8*>(buffer);
    UInt64 limit = count;
    if (fork->kind == ForkKind::resource)
      limit = fork->mark >= fork->length ? 0 : std::min(count, fork->length - fork->mark);
    if (!fork->readPath.empty()) BeforeFileRead(fork->readPath, FileReadStep::reading, fork->mark);
    while (moved < limit) {
      ssize_t got = pread(fork->fd, bytes + moved, limit - moved, off_t(fork->base + fork->mark + moved));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) result = ioErr;
      if (got <= 0) break;
      moved += UInt64(got);
    }
  }
  fork->mark += moved;
  if (actual) *actual = moved;
  if (result == noErr && moved < count) result = eofErr;
  return result;
}

OSErr WriteFork(SInt16 refNum, UInt64 count, const void* buffer, UInt64* actual) {
  if (actual) *actual = 0;
  OpenForkRecord* fork = Find(refNum);
  if (!fork) return rfNumErr;
  if (!fork->canWrite) return wrPermErr;
  if (count == 0) return noErr;
  if (!buffer) return paramErr;
  UInt64 end = fork->mark + count;
  if (fork->kind == ForkKind::resource && (end < count || fork->base + end > 0xFFFFFFFFu))
    return dskFulErr;  // an AppleDouble entry holds at most 4 GB
  if (!WriteAll(fork->fd, buffer, count, fork->base + fork->mark)) return LastError();
  fork->mark = end;
  if (fork->kind == ForkKind::resource && end > fork->length && !StoreResourceLength(*fork, end))
    return ioErr;
  if (actual) *actual = count;
  return noErr;
}

OSErr SetForkPosition(SInt16 refNum, UInt16 mode, SInt64 offset) {
  OpenForkRecord* fork = Find(refNum);
  if (!fork) return rfNumErr;
  SInt64 size = SInt64(ForkLength(*fork));
  SInt64 mark = SInt64(fork->mark);
  switch (mode) {
    case fsAtMark: return noErr;
    case fsFromStart: mark = offset; break;
    case fsFromLEOF: mark = size + offset; break;
    case fsFromMark: mark += offset; break;
    default: return paramErr;
  }
  if (mark < 0) return posErr;
  if (mark > size) {
    fork->mark = UInt64(size);
    return eofErr;
  }
  fork->mark = UInt64(mark);
  return noErr;
}

OSErr GetForkPosition(SInt16 refNum, SInt64* position) {
  OpenForkRecord* fork = Find(refNum);
  if (!fork) return rfNumErr;
  if (position) *position = SInt64(fork->mark);
  return noErr;
}

OSErr GetForkSize(SInt16 refNum, SInt64* size) {
  OpenForkRecord* fork = Find(refNum);
  if (!fork) return rfNumErr;
  if (size) *size = SInt64(ForkLength(*fork));
  return noErr;
}

OSErr SetForkSize(SInt16 refNum, SInt64 size) {
  OpenForkRecord* fork = Find(refNum);
  if (!fork) return rfNumErr;
  if (!fork->canWrite) return wrPermErr;
  if (size < 0) return paramErr;
  if (fork->kind == ForkKind::resource && fork->base + UInt64(size) > 0xFFFFFFFFu) return dskFulErr;
  if (ftruncate(fork->fd, off_t(fork->base + UInt64(size))) != 0) return LastError();
  if (fork->kind == ForkKind::resource && !StoreResourceLength(*fork, UInt64(size))) return ioErr;
  fork->mark = std::min(fork->mark, UInt64(size));
  return noErr;
}

OSErr GetForkState(SInt16 refNum, FileState* state) {
  OpenForkRecord* fork = Find(refNum);
  if (!fork) return rfNumErr;
  if (!state) return paramErr;
  *state = FileState();
  // A resource fork without a sidecar is empty, and has no file to tell of.
  if (fork->fd >= 0 && !GetFileState(fork->fd, state)) return LastError();
  return noErr;
}

bool ForkHeldStill(SInt16 refNum, const FileState& before, UInt64 length) {
  OpenForkRecord* fork = Find(refNum);
  if (!fork) return false;
  if (fork->kind == ForkKind::data) return FileHeldStill(fork->fd, before, length);
  // A resource fork is an entry of its sidecar, whose table was read when
  // it was opened: the sidecar must hold still.
  if (length != fork->length) return false;
  FileState after;
  return fork->fd < 0 || (GetFileState(fork->fd, &after) && SameFileState(before, after));
}

bool IsForkOpen(SInt16 refNum) { return Find(refNum) != nullptr; }

bool IsResourceForkOpen(dev_t device, ino_t inode) {
  for (const auto& [refNum, fork] : Table().forks)
    if (fork.kind == ForkKind::resource && fork.device == device && fork.inode == inode) return true;
  return false;
}

UInt64 ResourceForkSize(const std::string& hostPath) {
  struct stat item;
  if (stat(hostPath.c_str(), &item) != 0 || !S_ISREG(item.st_mode)) return 0;
  int fd = open(SidecarPath(hostPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return 0;
  std::vector<Entry> entries;
  UInt64 size = 0;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ParseSidecar(fd, &entries)) {
    // The first resource entry is the fork, as for every other reader of it.
    auto found = std::find_if(entries.begin(), entries.end(),
                              [](const Entry& entry) { return entry.id == kResourceForkEntry; });
    if (found != entries.end()) size = found->length;
  }
  close(fd);
  return size;
}

namespace {

// Reads the entry `id` of an item's sidecar into `bytes` (`size` bytes, the
// rest zeros when the entry is shorter); false when the sidecar or the
// entry is missing or the sidecar is corrupt.
[[nodiscard]] bool ReadSidecarEntry(const std::string& hostPath, UInt32 id, UInt8* bytes, size_t size) {
  std::string sidecar = SidecarPath(hostPath);
  int fd = sidecar.empty() ? -1 : open(sidecar.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  std::vector<Entry> entries;
  bool found = false;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ParseSidecar(fd, &entries)) {
    for (const Entry& entry : entries) {
      if (entry.id != id) continue;
      UInt64 length = std::min<UInt64>(entry.length, size);
      std::fill(bytes, bytes + size, 0);
      found = ReadAll(fd, bytes, length, entry.offset);
      break;
    }
  }
  close(fd);
  return found;
}

// Writes `size` bytes as the entry `id` of an item's sidecar, keeping its
// other entries; writing zeros where there is no sidecar makes none.
[[nodiscard]] OSErr WriteSidecarEntry(const std::string& hostPath, UInt32 id, const UInt8* bytes, size_t size) {
  std::string sidecar = SidecarPath(hostPath);
  if (sidecar.empty()) return paramErr;
  bool empty = std::all_of(bytes, bytes + size, [](UInt8 b) { return b == 0; });
  struct stat existing;
  if (empty && lstat(sidecar.c_str(), &existing) != 0 && errno == ENOENT) return noErr;
  if (empty && !IsAppleDoubleFile(sidecar)) return noErr;  // the user's own "._name"
  int fd = open(sidecar.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) return ErrnoToOSErrAt(errno, sidecar);
  OSErr result = ioErr;
  std::vector<Entry> entries;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    bool ready = info.st_size == 0 ? WriteNewSidecar(fd, id, UInt32(size)) && ParseSidecar(fd, &entries)
                                   : ParseSidecar(fd, &entries);
    auto isEntry = [id, size](const Entry& entry) { return entry.id == id && entry.length >= size; };
    if (ready && std::none_of(entries.begin(), entries.end(), isEntry))
      ready = RewriteSidecar(fd, &entries, id, UInt32(size));
    auto found = std::find_if(entries.begin(), entries.end(), isEntry);
    if (ready && found != entries.end() && WriteAll(fd, bytes, size, found->offset)) result = noErr;
    // A write the volume refused tells why.
    if (result != noErr && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) result = LastError();
  }
  if (close(fd) != 0 && result == noErr) result = ioErr;
  return result;
}

}  // namespace

bool ReadSidecarFinderInfo(const std::string& hostPath, UInt8* bytes) {
  return ReadSidecarEntry(hostPath, kFinderInfoEntry, bytes, kFinderInfoSize);
}

OSErr WriteSidecarFinderInfo(const std::string& hostPath, const UInt8* bytes) {
  return WriteSidecarEntry(hostPath, kFinderInfoEntry, bytes, kFinderInfoSize);
}

bool ReadSidecarLocked(const std::string& hostPath) {
  UInt8 word[4] = {};
  return ReadSidecarEntry(hostPath, kFileInfoEntry, word, sizeof word) && (GetBig32(word) & kLockedBit) != 0;
}

OSErr WriteSidecarLocked(const std::string& hostPath, bool locked) {
  UInt8 word[4] = {};
  if (ReadSidecarEntry(hostPath, kFileInfoEntry, word, sizeof word) && ((GetBig32(word) & kLockedBit) != 0) == locked)
    return noErr;
  PutBig32(word, (GetBig32(word) & ~kLockedBit) | (locked ? kLockedBit : 0));
  return WriteSidecarEntry(hostPath, kFileInfoEntry, word, sizeof word);
}

OSErr DeleteItem(const std::string& hostPath) {
  struct stat info;
  if (lstat(hostPath.c_str(), &info) != 0) return LastError();
  if (OSErr locked = RefuseIfLocked(hostPath); locked != noErr) return locked;
  if ((S_ISDIR(info.st_mode) ? RemoveFolder(hostPath) : UnlinkItem(hostPath)) != 0) return LastError();
  RemoveSidecarAt(SidecarPath(hostPath));
  return noErr;
}

namespace {

// Why a rename of the item at `from` to `to` failed with `error`. A volume
// that does not accept the new name answers EINVAL or EILSEQ (FAT and
// exFAT volumes), or even ENOENT (exFAT through FUSE): while the item and
// the folder it goes into are both there, that is what those answers mean.
// EINVAL for a folder moved into itself is badMovErr.
[[nodiscard]] OSErr RenameError(int error, const std::string& from, const std::string& to) {
  if (error == ENOENT || error == EINVAL || error == EILSEQ) {
    std::string item = from;
    while (item.size() > 1 && item.back() == '/') item.pop_back();
    const bool intoItself = to.size() > item.size() && to.compare(0, item.size(), item) == 0 && to[item.size()] == '/';
    if (error == EINVAL && intoItself) return badMovErr;
    struct stat moved, folder;
    if (!intoItself && lstat(from.c_str(), &moved) == 0 && stat(HostParentFolder(to).c_str(), &folder) == 0 &&
        S_ISDIR(folder.st_mode))
      return nameRefusedErr;
  }
  return ErrnoToOSErrAt(error, to);
}

// Moves an item to a path that must not exist, then carries its sidecar
// along (or clears a stale one at the destination). Rolls back the move when
// the sidecar cannot follow.
[[nodiscard]] OSErr MoveWithSidecar(const std::string& from, const std::string& to) {
  struct stat info;
  if (lstat(from.c_str(), &info) != 0) return LastError();
  if (SidecarPlaceTaken(SidecarPath(from), SidecarPath(to))) return dupFNErr;
  BeforeRename();
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return RenameError(errno, from, to);
    // A file system without no-replace renames (or a folder moved into
    // itself, which the plain rename reports): check, then rename.
    struct stat existing;
    if (lstat(to.c_str(), &existing) == 0) return dupFNErr;
    if (rename(from.c_str(), to.c_str()) != 0) return RenameError(errno, from, to);
  }
  std::string fromSidecar = SidecarPath(from), toSidecar = SidecarPath(to);
  if (!IsAppleDoubleFile(fromSidecar)) {
    // A folder has a sidecar only on a file system without extended
    // attributes; a name beside it that it does not own is left alone.
    if (!S_ISDIR(info.st_mode)) RemoveSidecarAt(toSidecar);
    return noErr;
  }
  BeforeRename();
  if (rename(fromSidecar.c_str(), toSidecar.c_str()) == 0) return noErr;
  OSErr result = RenameError(errno, fromSidecar, toSidecar);
  BeforeRename();
  rename(to.c_str(), from.c_str());
  return result;
}

[[nodiscard]] bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// After an exchange of a folder and a file (or link), the file's sidecar
// follows it: from `from`'s sidecar name to `to`'s.
void CarrySidecar(const std::string& from, const std::string& to) {
  const std::string fromSidecar = SidecarPath(from), toSidecar = SidecarPath(to);
  if (fromSidecar.empty() || toSidecar.empty() || !IsAppleDoubleFile(fromSidecar)) return;
  static_cast<void>(renameat2(AT_FDCWD, fromSidecar.c_str(), AT_FDCWD, toSidecar.c_str(), RENAME_NOREPLACE));
}

}  // namespace

namespace {

// What PutInPlace sets aside where it cannot exchange, and the note beside
// it that names the item it was.
constexpr char kEarlierSuffix[] = ".earlier";
constexpr char kEarlierNoteSuffix[] = ".earlier-of";

std::string EarlierNotePath(const std::string& earlierPath) {
  const size_t suffix = sizeof kEarlierSuffix - 1;
  if (earlierPath.size() <= suffix || earlierPath.compare(earlierPath.size() - suffix, suffix, kEarlierSuffix) != 0)
    return std::string();
  return earlierPath.substr(0, earlierPath.size() - suffix) + kEarlierNoteSuffix;
}

// Writes the note that names `target` beside the item set aside from it;
// the note is whole before the earlier item is moved.
[[nodiscard]] OSErr WriteEarlierNote(const std::string& notePath, const std::string& target) {
  const std::string name = HostItemName(target);
  unlink(notePath.c_str());
  const int fd = open(notePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return LastError();
  const bool written = WriteAll(fd, name.data(), name.size(), 0) && fsync(fd) == 0;
  const int writeError = errno;
  if (close(fd) != 0 || !written) {
    const OSErr result = written ? LastError() : ErrnoToOSErr(writeError);
    unlink(notePath.c_str());
    return result == noErr ? OSErr(ioErr) : result;
  }
  return noErr;
}

// The item name a note holds; false when it holds none.
[[nodiscard]] bool ReadEarlierNote(const std::string& notePath, std::string* name) {
  const int fd = open(notePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  char buffer[256];
  struct stat info;
  const bool whole = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                     info.st_size < off_t(sizeof buffer) && ReadAll(fd, buffer, UInt64(info.st_size), 0);
  close(fd);
  if (!whole) return false;
  name->assign(buffer, size_t(info.st_size));
  return IsSingleName(*name);
}

}  // namespace

OSErr PutInPlace(const std::string& newPath, const std::string& target, std::string* earlierPath) {
  if (earlierPath) earlierPath->clear();
  struct stat fresh, earlier;
  if (lstat(newPath.c_str(), &fresh) != 0) return LastError();
  if (lstat(target.c_str(), &earlier) != 0) {
    if (errno != ENOENT) return LastError();
    return MoveWithSidecar(newPath, target);
  }
  if (OSErr locked = RefuseIfLocked(target); locked != noErr) return locked;
  if (!S_ISDIR(fresh.st_mode) && !S_ISDIR(earlier.st_mode)) {
    // A file over a file: rename replaces it in one step.
    if (SidecarPlaceTaken(SidecarPath(newPath), SidecarPath(target))) return dupFNErr;
    BeforeRename();
    if (rename(newPath.c_str(), target.c_str()) != 0) return RenameError(errno, newPath, target);
    const std::string freshSidecar = SidecarPath(newPath), targetSidecar = SidecarPath(target);
    if (IsAppleDoubleFile(freshSidecar)) {
      BeforeRename();
      static_cast<void>(rename(freshSidecar.c_str(), targetSidecar.c_str()));
    } else {
      RemoveSidecarAt(targetSidecar);
    }
    return noErr;
  }
  BeforeRename();
  if (!exchangeRefused &&
      renameat2(AT_FDCWD, newPath.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    if (!S_ISDIR(fresh.st_mode)) CarrySidecar(newPath, target);
    if (!S_ISDIR(earlier.st_mode)) CarrySidecar(target, newPath);
    if (earlierPath) *earlierPath = newPath;
    return noErr;
  }
  if (!exchangeRefused && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return LastError();
  // No exchange on this file system: the earlier item steps aside first,
  // with a note of whose it is, so that a process stopped before the new
  // item takes its place leaves the earlier one for the next to put back
  // (PutBackEarlierItems).
  const std::string aside = newPath + kEarlierSuffix, note = EarlierNotePath(aside);
  if (OSErr result = WriteEarlierNote(note, target); result != noErr) return result;
  if (OSErr result = MoveWithSidecar(target, aside); result != noErr) {
    unlink(note.c_str());
    return result;
  }
  if (OSErr result = MoveWithSidecar(newPath, target); result != noErr) {
    if (MoveWithSidecar(aside, target) == noErr) unlink(note.c_str());
    return result;
  }
  if (earlierPath) *earlierPath = aside;
  return noErr;
}

OSErr DeleteEarlierItem(const std::string& earlierPath) {
  struct stat info;
  OSErr result = noErr;
  if (lstat(earlierPath.c_str(), &info) == 0) result = DeleteTree(earlierPath);
  // The note goes only with the item: an earlier item without its note is
  // never taken for one that may be deleted. A deletion that stops short
  // leaves what remains with its note, for the next to finish: the new
  // item has left its own name, so nothing puts the remains back.
  if (result == noErr) {
    const std::string note = EarlierNotePath(earlierPath);
    if (!note.empty()) static_cast<void>(UnlinkItem(note));
  }
  return result;
}

bool IsEarlierItemAside(const std::string& newPath) {
  const std::string aside = newPath + kEarlierSuffix;
  std::string name;
  return Exists(aside) && ReadEarlierNote(EarlierNotePath(aside), &name);
}

bool IsEarlierItemName(const std::string& name) {
  const size_t a = sizeof kEarlierSuffix - 1, b = sizeof kEarlierNoteSuffix - 1;
  return (name.size() > a && name.compare(name.size() - a, a, kEarlierSuffix) == 0) ||
         (name.size() > b && name.compare(name.size() - b, b, kEarlierNoteSuffix) == 0);
}

int PutBackEarlierItems(const std::string& hostFolder, const std::function<bool(const std::string& name)>& abandoned) {
  std::vector<std::string> names;
  if (DIR* folder = opendir(hostFolder.c_str())) {
    while (const dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      const size_t suffix = sizeof kEarlierSuffix - 1;
      if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kEarlierSuffix) == 0 &&
          abandoned(name))
        names.push_back(name);
    }
    closedir(folder);
  }
  int handled = 0;
  for (const std::string& name : names) {
    const std::string aside = JoinHostPath(hostFolder, name), note = EarlierNotePath(aside);
    std::string targetName;
    // Without its note nobody knows whose it is: it stays as it is.
    if (!ReadEarlierNote(note, &targetName)) continue;
    const std::string target = JoinHostPath(hostFolder, targetName);
    const std::string fresh = aside.substr(0, aside.size() - (sizeof kEarlierSuffix - 1));
    const std::string asideSidecar = SidecarPath(aside), freshSidecar = SidecarPath(fresh),
                      targetSidecar = SidecarPath(target);
    OSErr result = noErr;
    if (Exists(fresh) && !Exists(target)) {
      // Stopped between the two renames: the new item never left its own
      // name, and the earlier one, set aside whole, goes back.
      if (renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0 &&
          ((errno != EINVAL && errno != ENOSYS) || Exists(target) || rename(aside.c_str(), target.c_str()) != 0)) {
        result = LastError();
      } else if (IsAppleDoubleFile(asideSidecar)) {
        // The sidecar goes back with its item; one that had not gone aside
        // yet is still in its place.
        if (rename(asideSidecar.c_str(), targetSidecar.c_str()) != 0) result = LastError();
      }
    } else {
      // Once the new item has been put in place (in one rename, whole), the
      // earlier one is no longer the item's, whatever became of the new one
      // since (the user may have renamed or deleted it); it may be partly
      // deleted. Its deletion is finished, never undone. The new item's
      // sidecar follows it when the process was stopped before it did. An
      // item the user put under the name meanwhile stays.
      if (!Exists(fresh) && IsAppleDoubleFile(freshSidecar)) {
        if (Exists(target))
          static_cast<void>(rename(freshSidecar.c_str(), targetSidecar.c_str()));
        else
          RemoveSidecarAt(freshSidecar);
      }
      result = DeleteTree(aside);
    }
    if (result == noErr) {
      static_cast<void>(UnlinkItem(note));
      ++handled;
    }
  }
  // Notes whose items are gone, and the sidecar of an item whose deletion
  // stopped just after the item.
  if (DIR* folder = opendir(hostFolder.c_str())) {
    std::vector<std::string> notes;
    while (const dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      const size_t suffix = sizeof kEarlierNoteSuffix - 1;
      if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kEarlierNoteSuffix) == 0 &&
          abandoned(name))
        notes.push_back(name);
    }
    closedir(folder);
    for (const std::string& name : notes) {
      const std::string note = JoinHostPath(hostFolder, name);
      const std::string aside = note.substr(0, note.size() - (sizeof kEarlierNoteSuffix - 1)) + kEarlierSuffix;
      if (Exists(aside)) continue;
      RemoveSidecarAt(SidecarPath(aside));
      static_cast<void>(UnlinkItem(note));
    }
  }
  return handled;
}

void SetExchangeRefusedForTesting(bool refused) { exchangeRefused = refused; }
void SetBeforeRenameHookForTesting(void (*hook)()) { beforeRename = hook; }
void SetBeforeDeleteHookForTesting(void (*hook)()) { beforeDelete = hook; }

OSErr RenameItem(const std::string& hostPath, const std::string& newName) {
  if (!IsSingleName(newName)) return bdNamErr;
  std::string parent, name;
  SplitHostPath(hostPath, &parent, &name);
  struct stat info;
  if (lstat(hostPath.c_str(), &info) != 0) return LastError();
  if (newName == name) return noErr;
  if (OSErr locked = RefuseIfLocked(hostPath); locked != noErr) return locked;
  return MoveWithSidecar(hostPath, JoinHostPath(parent, newName));
}

OSErr MoveItemToFolder(const std::string& hostPath, const std::string& hostFolder) {
  struct stat item, folder, parentInfo;
  if (lstat(hostPath.c_str(), &item) != 0) return LastError();
  if (stat(hostFolder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return dirNFErr;
  std::string parent, name;
  SplitHostPath(hostPath, &parent, &name);
  if (stat(parent.c_str(), &parentInfo) == 0 && parentInfo.st_dev == folder.st_dev &&
      parentInfo.st_ino == folder.st_ino)
    return noErr;  // already there
  if (OSErr locked = RefuseIfLocked(hostPath); locked != noErr) return locked;
  if (item.st_dev != folder.st_dev) return diffVolErr;
  return MoveWithSidecar(hostPath, JoinHostPath(hostFolder, name));
}

OSErr CopySidecar(const std::string& from, const std::string& to) {
  std::string fromSidecar = SidecarPath(from), toSidecar = SidecarPath(to);
  if (fromSidecar.empty() || toSidecar.empty()) return paramErr;
  if (!IsAppleDoubleFile(fromSidecar)) {
    RemoveSidecarAt(toSidecar);
    return noErr;
  }
  int source = open(fromSidecar.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (source < 0) return LastError();
  struct stat info;
  if (fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(source);
    return ioErr;
  }
  // The user's own file of the sidecar's name is never written over.
  struct stat existing;
  if (lstat(toSidecar.c_str(), &existing) == 0 && !IsAppleDoubleFile(toSidecar)) {
    close(source);
    return dupFNErr;
  }
  unlink(toSidecar.c_str());
  int target = open(toSidecar.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                    info.st_mode & 0666);
  if (target < 0) {
    OSErr result = ErrnoToOSErrAt(errno, toSidecar);
    close(source);
    return result;
  }
  std::vector<UInt8> buffer(size_t(64) * 1024);
  OSErr result = noErr;
  for (UInt64 offset = 0;;) {
    ssize_t got = pread(source, buffer.data(), buffer.size(), off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) result = ioErr;
    if (got <= 0) break;
    if (!WriteAll(target, buffer.data(), UInt64(got), offset)) {
      result = LastError();
      break;
    }
    offset += UInt64(got);
  }
  close(source);
  if (close(target) != 0 && result == noErr) result = ioErr;
  if (result != noErr) unlink(toSidecar.c_str());
  return result;
}

namespace {

// The modes that a deletion changed, given back to what it could not
// delete when it stops short (the last changed first: the deepest).
class ModeChanges {
 public:
  ModeChanges() = default;
  ModeChanges(const ModeChanges&) = delete;
  ModeChanges& operator=(const ModeChanges&) = delete;
  ~ModeChanges() {
    if (!kept_) return;
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change)
      static_cast<void>(chmod(change->first.c_str(), change->second));
  }

  // Gives an item that is to be deleted the rights its owner needs to
  // delete it (`rights`: for a folder, to list it and to remove and search
  // the items in it; for a locked file, to unlock it), where it lacks them.
  // Only an item of this process's user is changed: one it made, or the
  // user's that the user deletes.
  void Grant(const std::string& path, mode_t rights) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & rights) == rights)
      return;
    const mode_t mode = info.st_mode & 07777;
    if (chmod(path.c_str(), mode | rights) == 0) changes_.emplace_back(path, mode);
  }
  // What remains after a failure keeps its modes.
  [[nodiscard]] OSErr Failed(OSErr result) {
    kept_ = true;
    return result;
  }

 private:
  std::vector<std::pair<std::string, mode_t>> changes_;
  bool kept_ = false;
};

// Unlocks an item that is to be deleted; a locked file that is read-only
// is first given the right to be unlocked.
[[nodiscard]] OSErr UnlockForDeletion(const std::string& path, ModeChanges& modes) {
  if (!IsLocked(path)) return noErr;
  OSErr result = SetLocked(path, false);
  if (result != noErr) {
    modes.Grant(path, S_IWUSR);
    result = SetLocked(path, false);
  }
  return result;
}

// Deletes everything inside a folder and, with `removeFolder`, the folder.
// Depth first without recursion: a folder is deleted once its listing is
// used up. Links are deleted as links, never entered; locked items are
// unlocked on the way, and folders of this process's user that are
// deleted are given the rights that takes (what a build made of a
// read-only folder keeps its modes). A folder that is kept keeps its mode
// and its lock; where it may not be changed, the deletion stops.
[[nodiscard]] OSErr DeleteBelow(const std::string& hostFolder, bool removeFolder) {
  struct Level {
    std::string path;
    std::vector<std::string> names;
    size_t next = 0;
  };
  std::vector<Level> levels;
  ModeChanges modes;
  auto enter = [&levels, &modes](const std::string& folder, bool removed) -> OSErr {
    if (removed) {
      modes.Grant(folder, S_IRWXU);
      if (OSErr result = UnlockForDeletion(folder, modes); result != noErr) return result;
    }
    DIR* listing = opendir(folder.c_str());
    if (!listing) return LastError();
    Level level{folder, {}, 0};
    while (const dirent* entry = readdir(listing)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") level.names.push_back(name);
    }
    closedir(listing);
    std::sort(level.names.begin(), level.names.end());
    levels.push_back(std::move(level));
    return noErr;
  };
  if (OSErr result = enter(hostFolder, removeFolder); result != noErr) return modes.Failed(result);
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.names.size()) {
      std::string folder = level.path;
      levels.pop_back();
      if (removeFolder || !levels.empty()) {
        if (RemoveFolder(folder) != 0) return modes.Failed(LastError());
        // The folder's sidecar, on a file system without extended attributes.
        std::string item = folder;
        while (item.size() > 1 && item.back() == '/') item.pop_back();
        RemoveSidecarAt(SidecarPath(item));
      }
      continue;
    }
    std::string item = JoinHostPath(level.path, level.names[level.next++]);
    struct stat child;
    if (lstat(item.c_str(), &child) != 0) {
      if (errno == ENOENT) continue;  // a sidecar that went with its file
      return modes.Failed(LastError());
    }
    if (S_ISDIR(child.st_mode)) {
      if (OSErr result = enter(item, true); result != noErr) return modes.Failed(result);
      continue;
    }
    if (OSErr result = UnlockForDeletion(item, modes); result != noErr) return modes.Failed(result);
    if (OSErr result = DeleteItem(item); result != noErr) return modes.Failed(result);
  }
  return noErr;
}

}  // namespace

OSErr DeleteTree(const std::string& hostPath) {
  struct stat info;
  if (lstat(hostPath.c_str(), &info) != 0) return LastError();
  if (!S_ISDIR(info.st_mode)) {
    ModeChanges modes;
    if (OSErr result = UnlockForDeletion(hostPath, modes); result != noErr) return modes.Failed(result);
    if (OSErr result = DeleteItem(hostPath); result != noErr) return modes.Failed(result);
    return noErr;
  }
  return DeleteBelow(hostPath, true);
}

OSErr DeleteFolderContents(const std::string& hostFolder) {
  struct stat info;
  if (lstat(hostFolder.c_str(), &info) != 0) return LastError();
  if (!S_ISDIR(info.st_mode)) return dirNFErr;
  return DeleteBelow(hostFolder, false);
}

}  // namespace plat
