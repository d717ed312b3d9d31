#include "foundation/file_operations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "foundation/crc32.h"
#include "foundation/file_layer.h"
#include "foundation/finder_info.h"
#include "platform/byte_order.h"
#include "platform/catalog.h"
#include "platform/file_ops.h"
#include "platform/finder_info.h"
#include "platform/forks.h"
#include "platform/host_paths.h"
#include "platform/launcher.h"
#include "platform/owners.h"
#include "platform/memory_handles.h"
#include "platform/resource_manager.h"
#include "platform/resource_map.h"
#include "platform/system_info.h"

namespace {

// A path that names nothing (the item, or a folder on its way, is missing).
[[nodiscard]] bool IsMissing(OSErr error) { return error == fnfErr || error == dirNFErr; }

// Re-reads a path from the item now at `hostPath`.
[[nodiscard]] OSErr Reread(CPathName& path, const std::string& hostPath) {
  FSRef ref;
  OSErr result = plat::MakeFsRef(hostPath, &ref);
  if (result == noErr && !path.SetFromFsRef(&ref)) result = bdNamErr;
  return result;
}

// Whether an existing item can make way for another of its name: files,
// links and empty folders can; a folder with contents cannot.
[[nodiscard]] bool CanBeReplaced(const std::string& hostPath) {
  plat::ItemKind kind = plat::GetItemKind(hostPath);
  return kind != plat::ItemKind::folder || plat::IsEmptyFolder(hostPath);
}

// A file of that path with `tc`'s codes (and flags when `withFlags`): an
// existing file is replaced only with `replace`, a folder never.
[[nodiscard]] bool CreateTypedFile(const CPathName& path, const CFileTypeCreator* tc, bool replace, bool withFlags) {
  CFileTypeCreator codes = tc ? *tc : CFileTypeCreator();
  if (!withFlags) codes.invisible = codes.locked = 0;
  return CreateFileWithTypeCreator(path, &codes, replace);
}

// The pid of a serial number that names a process; 0 otherwise.
pid_t PidOf(const ProcessSerialNumber* process) {
  if (!process || process->highLongOfPSN != 0 || process->lowLongOfPSN > u32(INT_MAX)) return 0;
  return pid_t(process->lowLongOfPSN);
}

}  // namespace

// ---------------------------------------------------------------------------
// Deleting trees

OSErr DeleteFolderTree(const FSRef* folder) {
  plat::CatalogInfo info;
  if (OSErr result = CheckFsRef(folder, &info); result != noErr) return result;
  if (!(info.nodeFlags & kFSNodeIsDirectoryMask)) return dirNFErr;
  return plat::DeleteTree(folder->path);
}

OSErr DeleteObjectUnlocked(const FSRef* item) {
  if (!item) return paramErr;
  if (OSErr result = CheckFsRef(item); result != noErr) return result;
  return plat::DeleteTree(item->path);
}

OSErr DeleteFolderContents(const FSRef* folder) {
  plat::CatalogInfo info;
  if (OSErr result = CheckFsRef(folder, &info); result != noErr) return result;
  if (!(info.nodeFlags & kFSNodeIsDirectoryMask)) return dirNFErr;
  return plat::DeleteFolderContents(folder->path);
}

// ---------------------------------------------------------------------------
// Creating

bool CPathName::CreateFolder() {
  FSRef ref;
  bool exists = false;
  OSErr error = noErr;
  if (GetCreationFsRef(&ref, &exists, &error) && exists) {
    struct stat info;
    error = stat(ref.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? noErr : dupFNErr;
  } else if (error == noErr) {
    std::string name;
    std::string made;
    if (!ToHostItemName(GetName(false).c_str(), &name)) {
      error = bdNamErr;
    } else if (made = plat::JoinHostPath(ref.path, name); mkdir(made.c_str(), 0777) != 0) {
      // Another process that made the folder since it was looked for made
      // what was asked for.
      const int makeError = errno;
      struct stat info;
      error = makeError == EEXIST && stat(made.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
                  ? Reread(*this, made)
                  : plat::ErrnoToOSErrAt(makeError, made);
    } else {
      error = Reread(*this, made);
    }
  }
  SetLastPathError(error);
  return error == noErr;
}

bool CPathName::CreateFile(const CFileTypeCreator* tc, bool replace) {
  return CreateTypedFile(*this, tc, replace, true);
}

bool CPathName::CreateResourceFile(const CFileTypeCreator* tc, bool replace) {
  if (!CreateTypedFile(*this, tc, replace, false)) return false;
  FSRef ref;
  std::vector<u8> emptyMap;
  if (GetFsRef(&ref) && plat::ResourceMap().Serialize(emptyMap) &&
      plat::WriteForkImage(ref.path, plat::ForkKind::data, emptyMap) == noErr)
    return true;
  // The file without its map is no resource file: it goes again, as far as it can.
  if (plat::IsValidFsRef(ref)) static_cast<void>(plat::DeleteItem(ref.path));
  return false;
}

bool CPathName::CreateAliasFile(const CPathName& aliasPath) const {
  FSRef item;
  plat::CatalogInfo info;
  FSSpec spec;
  if (!GetFsRef(&item) || CheckFsRef(&item, &info) != noErr || !aliasPath.GetFsSpec(&spec)) return false;
  std::string link = plat::JoinHostPath(spec.parent, spec.name);
  struct stat existing;
  if (lstat(link.c_str(), &existing) == 0) {
    // Never the item itself, never a folder or anything but a file or link.
    bool replaceable = S_ISREG(existing.st_mode) || S_ISLNK(existing.st_mode);
    bool isItem = existing.st_dev == info.device && existing.st_ino == info.inode;
    if (!replaceable || isItem || plat::DeleteItem(link) != noErr) return false;
  }
  // The alias carries the item's file information with only the alias flag;
  // a folder has no file type, so its alias keeps "????".
  plat::FinderInfoBytes alias;
  bool isFolder = info.nodeFlags & kFSNodeIsDirectoryMask;
  if (!isFolder) std::copy(info.finderInfo.bytes, info.finderInfo.bytes + 16, alias.bytes);
  OSType type = isFolder ? FourCC("????") : alias.FileType();
  alias.SetFileType(type == FourCC("APPL") ? FourCC("adrp") : type);
  if (isFolder) alias.SetFileCreator(FourCC("????"));
  alias.SetFileFlags(plat::kIsAliasFlag);
  if (OSErr made = plat::CreateRelativeLink(link, item.path); made != noErr) {
    SetLastPathError(made);  // a volume without links, say
    return false;
  }
  if (plat::WriteFinderInfo(link, alias) == noErr) return true;
  // A link without its alias flag is no alias file: it goes again, as far as it can.
  static_cast<void>(plat::DeleteItem(link));
  return false;
}

bool CPathName::SetSizeResource(u32 preferred, u32 minimum) const {
  FSSpec spec;
  return GetFsSpec(&spec) && ::SetSizeResource(&spec, preferred, minimum);
}

bool SetSizeResource(const FSSpec* spec, u32 preferred, u32 minimum) {
  if (!spec) return false;
  const SInt16 previous = CurResFile();
  const SInt16 file = FSpOpenResFile(spec, fsRdWrPerm);
  if (file < 0) return false;
  // The flags word comes first, then the preferred and the minimum size; a
  // resource too short to hold both is left alone.
  bool changed = false;
  Handle size = Get1Resource(FourCC("SIZE"), -1);
  if (size && GetHandleSize(size) >= 10) {
    u8* bytes = reinterpret_cast<u8*>(*size);
    plat::PutBig32(bytes + 2, preferred);
    plat::PutBig32(bytes + 6, minimum);
    ChangedResource(size);
    changed = ResError() == noErr;
  }
  CloseResFile(file);  // stores the changed resource
  const bool stored = changed && ResError() == noErr;
  if (previous >= 0) UseResFile(previous);
  return stored;
}

// ---------------------------------------------------------------------------
// Deleting

bool CPathName::Delete(bool unlinkFolder) const {
  FSRef ref;
  OSErr error = noErr;
  if (!GetFsRef(&ref, &error)) {
    if (IsMissing(error)) return true;
    SetLastPathError(error);
    return false;
  }
  error = plat::DeleteItem(ref.path);
  if (error == fBsyErr && unlinkFolder)
    error = unlink(ref.path.c_str()) == 0 ? OSErr(noErr) : plat::ErrnoToOSErr(errno);
  SetLastPathError(error);
  return error == noErr;
}

bool CPathName::DeleteRecursive(bool recursive) const {
  FSRef ref;
  if (!GetFsRef(&ref)) return false;
  OSErr error = plat::DeleteItem(ref.path);
  if (error == fBsyErr && recursive) error = DeleteFolderTree(&ref);
  return error == noErr;
}

// ---------------------------------------------------------------------------
// Renaming and moving

bool CPathName::Rename(const char* newName, OSErr* error) {
  std::string name;
  if (!ToHostItemName(newName, &name)) return Report(bdNamErr, error);
  FSRef ref;
  OSErr result = noErr;
  if (!GetFsRef(&ref, &result)) return Report(result, error);
  std::string target = plat::JoinHostPath(plat::HostParentFolder(ref.path), name);
  result = plat::RenameItem(ref.path, name);
  if (result == dupFNErr) {
    // The item of that name makes way in the same step as this one takes its
    // place (a file is replaced, a folder exchanged), so that the name never
    // names nothing; what was there is deleted once this item is in place.
    if (!CanBeReplaced(target)) return Report(fBsyErr, error);
    std::string earlier;
    if ((result = plat::PutInPlace(ref.path, target, &earlier)) != noErr) return Report(result, error);
    if (!earlier.empty()) {
      result = plat::DeleteItem(earlier);
      if (result == noErr) static_cast<void>(plat::DeleteEarlierItem(earlier));
    }
  }
  if (result == noErr) result = Reread(*this, target);
  return Report(result, error);
}

bool CPathName::MoveTo(const CPathName& destination, OSErr* error) {
  FSRef ref, place;
  OSErr result = noErr;
  if (!GetFsRef(&ref, &result)) return Report(result, error);
  if (!destination.GetFsRef(&place, &result))
    return Report(IsMissing(result) ? OSErr(errFSNotAFolder) : result, error);
  struct stat info;
  std::string folder = place.path;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) folder = plat::HostParentFolder(place.path);
  result = plat::MoveItemToFolder(ref.path, folder);
  if (result == noErr) result = Reread(*this, plat::JoinHostPath(folder, plat::HostItemName(ref.path)));
  return Report(result, error);
}

// ---------------------------------------------------------------------------
// Unique and backup names

bool CPathName::MakeUniqueName(const CPathName& model) {
  std::string absolute = model.GetAbsolutePath(0);
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  CPathName candidate(absolute);
  if (absolute.empty() || absolute == "/") return false;
  std::string base = candidate.GetName(true), extension = candidate.GetNameExtension(true);
  for (int n = -1; n < 1000; ++n) {
    std::string name = base + "__";
    if (n >= 0) name += std::to_string(n);
    name += extension;
    candidate.SetFileName(name.c_str());
    if (!candidate.Exists()) {
      *this = candidate;
      return true;
    }
  }
  return false;
}

bool CPathName::RenameToBackup(const CPathName& source, bool replace) {
  CPathName original(source.GetAbsolutePath(0));
  if (!original.Exists()) return false;
  std::string name = original.GetName(false) + "~";
  CPathName backup(original.GetParentFolder(true));
  backup.SetFileName(name.c_str());
  if (backup.Exists() && (!replace || !backup.Delete(false))) return false;
  CPathName renamed(original);
  if (!renamed.Rename(name.c_str())) return false;
  *this = renamed;
  return true;
}

// ---------------------------------------------------------------------------
// Programs

bool CPathName::OpenInFinder() const {
  FSRef ref;
  return GetFsRef(&ref) && plat::Launch({"xdg-open", ref.path});
}

bool CPathName::OpenWithApplication(const CPathName& application) const {
  FSRef item, app;
  std::string program;
  return GetFsRef(&item) && application.GetFsRef(&app) &&
         plat::FindApplicationExecutable(app.path, &program) && plat::Launch({program, item.path});
}

bool CPathName::LaunchApplication(ProcessSerialNumber* process) const {
  if (process) *process = ProcessSerialNumber();
  FSRef app;
  std::string program;
  pid_t pid = 0;
  if (!GetFsRef(&app) || !plat::FindApplicationExecutable(app.path, &program) ||
      !plat::Launch({program}, &pid))
    return false;
  if (process) process->lowLongOfPSN = u32(pid);
  return true;
}

bool CPathName::LaunchOrOpen(ProcessSerialNumber* process) const {
  return LaunchApplication(process) || OpenInFinder();
}

bool CPathName::QuitApplicationProcess(const ProcessSerialNumber* process) const {
  pid_t pid = PidOf(process);
  FSRef app;
  std::string started;
  struct stat mine, theirs;
  if (pid <= 0 || !GetFsRef(&app) || !plat::GetProcessApplication(pid, &started) ||
      stat(app.path.c_str(), &mine) != 0 || stat(started.c_str(), &theirs) != 0 ||
      mine.st_dev != theirs.st_dev || mine.st_ino != theirs.st_ino)
    return false;
  return plat::TerminateProcess(pid);
}

bool CPathName::OpenDataForkForReading(s16* refNum) const {
  FSRef ref;
  return refNum && GetFsRef(&ref) && plat::OpenFork(ref.path, plat::ForkKind::data, fsRdPerm, refNum) == noErr;
}

// ---------------------------------------------------------------------------
// Replacing a file whole

const char kSaveInTheMakingPrefix[] = ".glimmerbox-save-";

namespace {

// How many names a save tries before it gives up (each is new; one that is
// taken belongs to nobody of this process).
constexpr int kMaxSaveNameAttempts = 100;

// The system's clock now, in nanoseconds since 1970.
s64 ClockNow() {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
  return s64(now.tv_sec) * 1'000'000'000 + s64(now.tv_nsec);
}

// The stamp of a file's status, taken at `taken`.
CFileStamp StampOf(const struct stat& info, s64 taken) {
  CFileStamp stamp;
  stamp.exists = S_ISREG(info.st_mode);
  if (!stamp.exists) return stamp;
  stamp.device = u64(info.st_dev);
  stamp.inode = u64(info.st_ino);
  stamp.size = u64(info.st_size);
  stamp.seconds = s64(info.st_mtim.tv_sec);
  stamp.nanoseconds = s64(info.st_mtim.tv_nsec);
  stamp.taken = taken;
  return stamp;
}

// The host path of a path the application holds; empty for none.
std::string HostPathOf(const CPathName& path) {
  return path.IsEmpty() ? std::string() : plat::ToHostPath(path.GetAbsolutePath(0));
}

// The stamp of the file at a host path, links followed.
CFileStamp StampAt(const std::string& host) {
  // The clock is read first: what changes the file after it shows.
  const s64 taken = ClockNow();
  struct stat info;
  if (host.empty() || stat(host.c_str(), &info) != 0) return CFileStamp();
  return StampOf(info, taken);
}

// Sums the content of the file at `host` into the stamp; a file that cannot
// be read leaves it unsummed.
void Sum(const std::string& host, CFileStamp& stamp) {
  u32 checksum = 0;
  int error = 0;
  stamp.summed = plat::ReadRegularFileInPieces(
      host, UINT64_MAX,
      [&checksum](const UInt8* bytes, size_t n) {
        checksum = ContinueCrc32(checksum, bytes, n);
        return true;
      },
      &error);
  stamp.checksum = stamp.summed ? checksum : 0;
}

bool SameFileAndTime(const CFileStamp& a, const CFileStamp& b) {
  return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.seconds == b.seconds && a.nanoseconds == b.nanoseconds;
}

}  // namespace

bool TimeTellsLaterVersions(const CFileStamp& stamp) {
  const s64 changed = stamp.seconds * 1'000'000'000 + stamp.nanoseconds;
  return stamp.taken - changed > kFileTimeGrainNanoseconds;
}

CFileStamp ReadFileStamp(const CPathName& path) { return StampAt(HostPathOf(path)); }

CFileStamp ReadFileVersion(const CPathName& path) {
  const std::string host = HostPathOf(path);
  CFileStamp stamp = StampAt(host);
  if (stamp.exists && !TimeTellsLaterVersions(stamp)) Sum(host, stamp);
  return stamp;
}

bool ReadFileAndStamp(const CPathName& path, size_t maxBytes, std::string* bytes, CFileStamp* stamp, int* fileError) {
  if (stamp) *stamp = CFileStamp();
  const std::string host = HostPathOf(path);
  const s64 taken = ClockNow();
  struct stat info;
  if (host.empty()) {
    if (fileError) *fileError = ENOENT;
    return false;
  }
  if (!plat::ReadRegularFile(host, maxBytes, bytes, fileError, &info)) return false;
  if (stamp) {
    *stamp = StampOf(info, taken);
    stamp->summed = ComputeCrc32(bytes->data(), bytes->size(), stamp->checksum);
  }
  return true;
}

bool IsSameVersion(const CFileStamp& seen, const CPathName& path, CFileStamp* now) {
  const std::string host = HostPathOf(path);
  CFileStamp current = StampAt(host);
  bool same = SameFileAndTime(seen, current);
  // The content is read where the time cannot tell: whether the file is
  // still the version seen, or (for the next comparison) what the version
  // found was.
  const bool contentTells = current.exists && !TimeTellsLaterVersions(same ? seen : current);
  if (contentTells) Sum(host, current);
  if (same && contentTells) same = seen.summed && current.summed && seen.checksum == current.checksum;
  if (now) *now = current;
  return same;
}

int RemoveLeftoversOfStoppedSaves(const CPathName& file) {
  return RemoveLeftoversOfStoppedSaves(std::vector<CPathName>{file});
}

int RemoveLeftoversOfStoppedSaves(const std::vector<CPathName>& files) {
  std::set<std::string> folders;
  for (const CPathName& file : files)
    if (const std::string host = HostPathOf(file); !host.empty()) folders.insert(plat::HostParentFolder(host));
  int removed = 0;
  for (const std::string& folder : folders) {
    // A save stopped while it held the folder's turn leaves the turn's file.
    static_cast<void>(plat::RemoveTurnFileNobodyHolds(folder));
    removed += plat::RemoveItemsOfGoneOwners(folder, kSaveInTheMakingPrefix);
  }
  return removed;
}

CFileReplacement::~CFileReplacement() {
  if (!temporary_.IsEmpty()) temporary_.Delete();
}

bool CFileReplacement::Begin(const CPathName& path) {
  if (!temporary_.IsEmpty()) temporary_.Delete();
  target_ = temporary_ = CPathName(nullptr);
  committed_ = CFileStamp();
  summed_ = false;
  checksum_ = 0;
  if (path.IsEmpty() || path.IsFolderPath()) return false;
  const std::string host = plat::ToHostPath(path.GetAbsolutePath(0));
  if (host.empty()) return false;
  std::string target = host;
  const plat::ItemKind kind = plat::GetItemKind(host);
  if (kind == plat::ItemKind::link && plat::FollowLinkChain(host, &target) != noErr) return false;
  // Only a file makes way for the new one (or nothing is there yet).
  const plat::ItemKind targetKind = plat::GetItemKind(target);
  if (targetKind != plat::ItemKind::file && targetKind != plat::ItemKind::missing) return false;
  std::string held;
  if (!plat::FromHostPath(target, held)) return false;
  CPathName file(held);
  // What saves that were stopped left beside the file goes first.
  static_cast<void>(RemoveLeftoversOfStoppedSaves(file));
  const CPathName folder(file.GetParentFolder(true));
  // Made here, so that what goes with the object is this save's own file.
  for (int attempt = 0; attempt < kMaxSaveNameAttempts; ++attempt) {
    CPathName temporary(nullptr);
    if (!temporary.SetInFolder(plat::NewOwnedName(kSaveInTheMakingPrefix).c_str(), folder) || temporary.Exists())
      continue;
    if (!temporary.CreateFile(nullptr, false)) return false;
    target_ = file;
    temporary_ = temporary;
    return true;
  }
  return false;
}

bool CFileReplacement::Commit() {
  if (temporary_.IsEmpty()) return false;
  const std::string target = plat::ToHostPath(target_.GetString());
  const std::string temporary = plat::ToHostPath(temporary_.GetString());
  struct stat replaced;
  bool done = true;
  if (lstat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
    done = plat::SetOwnerAndMode(temporary, replaced.st_uid, replaced.st_gid, replaced.st_mode) == noErr;
  // A rename keeps the file's identity, size and time of change.
  const s64 taken = ClockNow();
  struct stat written;
  CFileStamp stamp = done && lstat(temporary.c_str(), &written) == 0 ? StampOf(written, taken) : CFileStamp();
  stamp.summed = summed_;
  stamp.checksum = checksum_;
  if (done) done = temporary_.Rename(target_.GetLastComponent().c_str());
  if (done) committed_ = stamp;
  // Put in place, the new content is the file; else it goes.
  if (done) temporary_ = CPathName(nullptr);
  return done;
}

CFileReplacement::Outcome CFileReplacement::CommitReplacing(const CFileStamp& seen,
                                                            const std::function<bool()>& mayReplace,
                                                            OSErr* turnError) {
  if (turnError) *turnError = noErr;
  if (temporary_.IsEmpty()) return Outcome::kFailed;
  const std::string folder = plat::HostParentFolder(plat::ToHostPath(target_.GetString()));
  CFileStamp expected = seen;
  for (;;) {
    plat::FolderTurn turn;
    if (const OSErr error = turn.Take(folder); error != noErr) {
      if (turnError) *turnError = error;
      return Outcome::kNoTurn;
    }
    // A file that is gone loses nothing.
    CFileStamp now;
    if (!mayReplace || IsSameVersion(expected, target_, &now) || !now.exists)
      return Commit() ? Outcome::kReplaced : Outcome::kFailed;
    turn.Release();
    if (!mayReplace()) {
      temporary_.Delete();
      temporary_ = CPathName(nullptr);
      return Outcome::kKept;
    }
    expected = now;
  }
}

void CFileReplacement::SetWrittenChecksum(u32 checksum) {
  summed_ = true;
  checksum_ = checksum;
}
