// Installing the items of an install script: each install item finds its
// folder on the user's machine, and its folders and files are made there
// from the data files among the running bundle's resources.
//
// An item is made whole beside its place under a hidden name of this
// process's own (staging_folder.h) and put in its place in one step, an
// item that was there deleted only after: at every moment the user finds
// under the item's name what was there before or the whole new item, even
// when the install is stopped. What a stopped install left is removed by
// the next install into that folder. Installs into one folder take turns.
// Links are never followed: a link where a folder or file is to go is
// replaced as a link, and nothing is written through it. The files of a
// bundle's "Contents/MacOS" are programs: they are installed executable.
// A file's forks are written as their data files are read and inflated, a
// piece at a time, so that a file of any length is installed in a little
// memory of fixed size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "builders/build_messages.h"
#include "builders/build_status.h"
#include "builders/install_items.h"
#include "builders/installer_archive.h"
#include "builders/output_files.h"
#include "builders/staging_folder.h"
#include "foundation/file_bytes.h"
#include "foundation/file_layer.h"
#include "foundation/finder_info.h"
#include "platform/file_ops.h"
#include "platform/file_refs.h"
#include "platform/forks.h"
#include "platform/host_paths.h"
#include "platform/folder_domains.h"
#include "platform/text_encoding.h"

namespace {

// The message of the running install's first failure.
std::string installFailure;

// Keeps the install's first failure: `item` (as the user finds it) could
// not be made, for the error the step noted or the path layer stored last.
// False, for the step to end with.
bool FailToInstall(const CPathName& item) {
  if (installFailure.empty()) installFailure = FormatHostBuildMessage(kCannotWriteMessage, plat::MacRomanToUtf8(ShownPath(item)));
  return false;
}

// A write of a file's data that failed: the host's error, kept for the message.
bool FailedWrite() {
  SetLastPathError(plat::ErrnoToOSErr(errno != 0 ? errno : EIO));
  return false;
}

struct ProgressHook {
  InstallProgressHook hook = nullptr;
  bool enabled = false;
  u32 userWord = 0;
} progressHook;

void CallHook(const CInstallItem& item) {
  if (progressHook.enabled && progressHook.hook) progressHook.hook(item, progressHook.userWord);
}

// The folder of an install item. Applications and screen savers go to the
// domain's Applications and Library folders, the desktop location to the
// desktop; the other locations name no folder. The user's own folders are
// made when missing; other domains have folders only where their root is
// configured.
[[nodiscard]] bool FindItemFolder(u32 domain, u32 location, CPathName& folder) {
  OSType type = 0;
  switch (location) {
    case CInstallItem::kApplication: type = kApplicationsFolderType; break;
    case CInstallItem::kScreenSaver: type = kDomainLibraryFolderType; break;
    case CInstallItem::kDesktop: type = kDesktopFolderType; break;
    default: return false;
  }
  // Domain numbers 0 to 4 are the folder domains' indexes; others mean the user's.
  folder = CPathName::GetSpecialFolder(type, domain <= CInstallItem::kClassic ? int(domain) : 2);
  return !folder.IsEmpty();
}

// The path of an item named `name` in the target folder, and its host form.
[[nodiscard]] bool PlaceInTarget(const std::string& name, const CPathName& target, CPathName& path, std::string& host) {
  if (!IsInstallableName(name) || !path.SetInFolder(name.c_str(), target)) return false;
  host = HostPathOf(path);
  return true;
}

// The resource folder the running install holds (CInstallResources); -1
// when none is held.
int heldResources = -1;

// A data file among the bundle's resources, read in pieces and inflated
// as it is read when asked, handed to `put` a piece at a time: no fork
// longer than kMaxInstalledForkLength is made, stored raw or inflated. The
// fork is the data file whole as it was at one moment: a data file that
// changes while it is read fails the copy (its fork is then left out, and
// the install fails), never a fork cut short or made of two versions.
[[nodiscard]] bool CopyDataFile(const std::string& name, bool inflate,
                                const std::function<bool(const u8*, size_t)>& put) {
  CPathName path(nullptr);
  if (!IsInstallableName(name) || !GetInstallResource(name, path)) return false;
  if (!inflate) return ReadFileInPieces(path, kMaxInstalledForkLength, put);
  return UncompressPieces(
      [&path](const std::function<bool(const u8*, size_t)>& take, const std::function<bool()>& restart) {
        return ReadFileInPieces(path, 0xFFFFFFFFu, take, nullptr, restart);
      },
      kMaxInstalledForkLength, put);
}

// While a folder's children go into the new folder made for it, which no
// one sees under its own name yet, they are made in place.
int freshFolderDepth = 0;

class CFreshFolder {
 public:
  CFreshFolder() { ++freshFolderDepth; }
  ~CFreshFolder() { --freshFolderDepth; }
  CFreshFolder(const CFreshFolder&) = delete;
  CFreshFolder& operator=(const CFreshFolder&) = delete;
};

// Whether files in `folder` are programs: the folder is a bundle's
// "Contents/MacOS".
[[nodiscard]] bool IsProgramFolder(const CPathName& folder) {
  CPathName trimmed(folder.GetAbsolutePath(0));
  trimmed.RemoveTrailingSeparator();
  if (trimmed.GetLastComponent() != "MacOS") return false;
  CPathName parent(trimmed.GetParentFolder(true));
  parent.RemoveTrailingSeparator();
  return parent.GetLastComponent() == "Contents";
}

// Gives a program the execute bits that go with its read bits.
[[nodiscard]] bool MakeExecutable(const CPathName& path) {
  const std::string host = HostPathOf(path);
  struct stat info;
  if (host.empty() || lstat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const mode_t mode = info.st_mode & 07777;
  return chmod(host.c_str(), mode | ((mode & 0444) >> 2)) == 0;
}

}  // namespace

CInstallResources::CInstallResources() : previous(heldResources) {
  CPathName script(nullptr);
  if (!script.SetToBundleResource("installer.dat")) return;
  const std::string resources = plat::HostParentFolder(HostPathOf(script));
  folder = resources.empty() ? -1 : open(resources.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  // The folder is read through /proc; without it the install reads the
  // bundle by its path, as it is then.
  if (access(("/proc/self/fd/" + std::to_string(folder) + "/.").c_str(), X_OK) != 0) {
    close(folder);
    folder = -1;
    return;
  }
  heldResources = folder;
}

CInstallResources::~CInstallResources() {
  if (folder < 0) return;
  heldResources = previous;
  close(folder);
}

bool GetInstallResource(const std::string& name, CPathName& path) {
  if (heldResources < 0) return path.SetToBundleResource(name.c_str());
  // The held folder by its descriptor: what lies there now under this
  // name, whatever the bundle's path leads to meanwhile.
  std::string held;
  const std::string host = "/proc/self/fd/" + std::to_string(heldResources) + "/" + name;
  if (!IsInstallableName(name) || !plat::FromHostPath(host, held)) return false;
  path = CPathName(held);
  return true;
}

const std::string& GetInstallFailure() { return installFailure; }

void ClearInstallFailure() {
  installFailure.clear();
  NoteFailureError(noErr);
}

void SetInstallProgressHook(InstallProgressHook hook, bool enabled, u32 userWord) {
  progressHook.hook = hook;
  progressHook.enabled = enabled;
  progressHook.userWord = userWord;
}

bool CInstallItem::InstallChildren(const CPathName& folder) {
  for (const auto& child : children)
    if (!child->Install(folder)) return false;
  return true;
}

bool CInstallItem::Install(const CPathName&) {
  CPathName folder(nullptr);
  if (!FindItemFolder(domain, location, folder)) return false;
  if (location == kScreenSaver) {
    CPathName savers(nullptr);
    if (!savers.SetInFolder("Screen Savers", folder)) return false;
    if (!savers.CreateFolder()) return FailToInstall(savers);
    savers.AddTrailingSlash();
    folder = savers;
  }
  // Installs into one folder take turns; what a stopped install left there
  // goes first. Nothing is installed into a folder whose turn cannot be had.
  COutputTurn turn;
  if (!turn.Take(folder) && turn.Refusal(nullptr) != 0) return false;
  bool installed = InstallChildren(folder);
  CallHook(*this);
  return installed;
}

bool CInstallFolder::Install(const CPathName& target) {
  CPathName path(nullptr);
  std::string host;
  if (!PlaceInTarget(name, target, path, host)) return false;
  const plat::ItemKind existing = freshFolderDepth > 0 ? plat::ItemKind::missing : plat::GetItemKind(host);
  if (replace == kNever && existing != plat::ItemKind::missing) {
    // Only a real folder takes the children in place of a new one.
    if (existing != plat::ItemKind::folder) return false;
    path.AddTrailingSlash();
    bool installed = InstallChildren(path);
    CallHook(*this);
    return installed;
  }
  // A folder inside a new folder is made in place; any other is made
  // beside its place and put there once whole.
  CPendingOutput pending;
  CPathName made = path;
  if (freshFolderDepth > 0) {
    if (!made.CreateFolder()) return FailToInstall(path);
  } else {
    if (!pending.BeginFolder(path)) return FailToInstall(path);
    made = pending.GetPath();
  }
  FSRef ref;
  plat::FinderInfoBytes bytes;
  CFinderFolderInfo info;
  info.fieldMask = CFinderFolderInfo::kFinderFlags;
  info.finderFlags = finderFlags;
  if (!made.GetFsRef(&ref) || ReadFsRefFinderBytes(&ref, &bytes) != noErr) return FailToInstall(path);
  info.WriteMaskedTo(&bytes);
  if (const OSErr written = WriteFsRefFinderBytes(&ref, bytes); written != noErr) {
    SetLastPathError(written);
    return FailToInstall(path);
  }
  made.AddTrailingSlash();
  {
    CFreshFolder fresh;
    if (!InstallChildren(made)) return false;
  }
  if (freshFolderDepth == 0 && !pending.Commit()) return FailToInstall(path);
  CallHook(*this);
  return true;
}

bool CInstallFile::Install(const CPathName& target) {
  CPathName path(nullptr);
  std::string host;
  if (!PlaceInTarget(name, target, path, host)) return false;
  if (freshFolderDepth == 0 && replace == kNever && plat::GetItemKind(host) != plat::ItemKind::missing) {
    CallHook(*this);
    return true;
  }
  // A file inside a new folder is made in place; any other is made beside
  // its place and put there once whole, so that data that is missing or
  // damaged leaves what is installed alone.
  CPendingOutput pending;
  CPathName made = path;
  if (freshFolderDepth == 0) {
    if (!pending.BeginFile(path)) return FailToInstall(path);
    made = pending.GetPath();
  }
  if (!InstallForks(made) || (IsProgramFolder(target) && !MakeExecutable(made)) ||
      (freshFolderDepth == 0 && !pending.Commit()))
    return FailToInstall(path);
  CallHook(*this);
  return true;
}

bool CInstallFile::InstallForks(const CPathName& path) const {
  CFileTypeCreator typeCreator(creator, fileType);
  // The file is new: made here, or made empty as this install's own. Each
  // fork is opened when its first bytes come.
  if (!CreateFileWithTypeCreator(path, &typeCreator, true)) return false;
  const std::string host = HostPathOf(path);
  if (hasDataFork) {
    FILE* file = nullptr;
    const bool copied = CopyDataFile(dataForkFileName, compressed, [&](const u8* bytes, size_t size) {
      if (size == 0) return true;
      errno = 0;
      if (!file) file = std::fopen(host.c_str(), "wb");
      return (file && std::fwrite(bytes, 1, size, file) == size) || FailedWrite();
    });
    errno = 0;
    if (file && std::fclose(file) != 0) return FailedWrite();
    if (!copied) return false;
  }
  if (hasResourceFork) {
    SInt16 fork = 0;
    bool open = false;
    const bool copied = CopyDataFile(resourceForkFileName, true, [&](const u8* bytes, size_t size) {
      if (size == 0) return true;
      OSErr result = open ? OSErr(noErr) : plat::OpenFork(host, plat::ForkKind::resource, fsWrPerm, &fork);
      open = result == noErr;
      UInt64 actual = 0;
      if (result == noErr) result = plat::WriteFork(fork, size, bytes, &actual);
      if (result == noErr && actual == size) return true;
      SetLastPathError(result != noErr ? result : OSErr(ioErr));
      return false;
    });
    if ((open && plat::CloseFork(fork) != noErr) || !copied) return false;
  }
  FSRef ref;
  CFinderFileInfo info;
  info.fieldMask = CFinderFileInfo::kType | CFinderFileInfo::kCreator | CFinderFileInfo::kFinderFlags;
  info.fileType = fileType;
  info.fileCreator = creator;
  info.finderFlags = finderFlags;
  return path.GetFsRef(&ref) && SetFsRefFinderInfo(&ref, &info);
}
