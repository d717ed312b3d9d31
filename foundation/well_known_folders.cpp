/*
 * Finds well-known folders as Mac Roman folder paths ending in '/', and places a single name
 * inside one of them. System folders come from plat::FindFolder by domain and folder type.
 * FromHostFolder converts each host path, and a name with no Mac Roman form gives an empty path.
 * Folders() holds process-wide state: the work subfolder name that CreateWorkFolder stores and
 * that SetInWorkFolder and DeleteWorkFolder read, and the cached application folder used by
 * SetNextToApplication. CreateWorkFolder must run first for the other two to use a subfolder.
 */
#include "foundation/path_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "foundation/cf_string_holder.h"
#include "foundation/system_queries.h"
#include "platform/bundle.h"
#include "platform/forks.h"
#include "platform/host_paths.h"
#include "platform/roots.h"
#include "platform/folder_domains.h"
#include "platform/text_encoding.h"

namespace {

struct FolderState {
  // Set only by CreateWorkFolder, after its name check; while empty, SetInWorkFolder uses the work
  // folder itself and DeleteWorkFolder does nothing.
  std::string workSubfolder;
  // The folder holding the bundle, found once for the bundle location it
  // was found from (the host's location can be set to another bundle).
  std::string applicationFolderBundle;
  // Empty until SetNextToApplication first fills it.
  CPathName applicationFolder{nullptr};
};

// A function-local static, built on first use.
FolderState& Folders() {
  static FolderState state;
  return state;
}

// Index 2 and any unlisted index, such as -1 or 5, map to the user domain; callers pass 2 for the
// user domain for this reason.
SInt16 DomainOfIndex(int index) {
  switch (index) {
    case 0: return kSystemDomain;
    case 1: return kLocalDomain;
    case 3: return kNetworkDomain;
    case 4: return kClassicDomain;
    default: return kUserDomain;
  }
}

// A host folder as a path; empty when its name has no Mac Roman form.
CPathName FromHostFolder(const std::string& hostFolder) {
  std::string text;
  // An empty host path also gives an empty result.
  if (hostFolder.empty() || !plat::FromHostPath(hostFolder, text)) return CPathName(nullptr);
  CPathName folder(text);
  folder.AddTrailingSlash();
  return folder;
}

[[nodiscard]] OSErr FindFolder(SInt16 domain, OSType type, CPathName* out) {
  std::string host;
  OSErr error = plat::FindFolder(domain, type, true, &host);
  if (error != noErr) return error;
  *out = FromHostFolder(host);
  // A lookup that succeeded on the host can still fail here with bdNamErr when the name cannot be
  // converted.
  return out->IsEmpty() ? OSErr(bdNamErr) : OSErr(noErr);
}

[[nodiscard]] bool PutInFolder(CPathName& path, const CPathName& folder, const char* name) {
  // On refusal `path` is left unchanged.
  if (folder.IsEmpty() || !name || !plat::IsContainedName(name)) return false;
  path.CombineFolderAndName(name, folder);
  return true;
}

// The running program's folder.
CPathName ProcessFolder() {
  char buffer[PATH_MAX];
  // Leaves one byte of room and uses the returned length, because readlink adds no terminating 0;
  // a failed or empty read gives an empty path.
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return CPathName(nullptr);
  return FromHostFolder(plat::HostParentFolder(std::string(buffer, size_t(length))));
}

}  // namespace

CPathName CPathName::GetSpecialFolder(OSType type, int domainIndex) {
  CPathName folder(nullptr);
  // The error code is dropped, so callers see only an empty path.
  if (FindFolder(DomainOfIndex(domainIndex), type, &folder) != noErr) return CPathName(nullptr);
  return folder;
}

CPathName CPathName::GetApplicationSupportFolder(int domainIndex) {
  return GetSpecialFolder(kApplicationSupportFolderType, domainIndex);
}

CPathName CPathName::GetDocumentsFolder() { return GetSpecialFolder(kDocumentsFolderType, 2); }

CPathName CPathName::GetDesktopFolder() {
  std::string host;
  if (plat::FindFolder(kUserDomain, kDesktopFolderType, false, &host) != noErr)
    host = plat::HomeFolder() + "Desktop/";
  return FromHostFolder(host);
}

bool CPathName::MakeDesktopFolderFor(const CPathName& folder) {
  // Acts only for a desktop path that does not exist yet, and reports whether the desktop lookup
  // through FindFolder now yields a path.
  if (folder.IsEmpty() || folder.Exists() || !folder.IsSamePath(GetDesktopFolder())) return false;
  return !GetSpecialFolder(kDesktopFolderType, 2).IsEmpty();
}

CPathName CPathName::GetWorkFolder() {
  CPathName folder(nullptr);
  OSErr error;
  // On Mac OS X the temporary folder is used; otherwise preferences, then system preferences.
  if (IsMacOsX()) {
    error = FindFolder(kUserDomain, kTemporaryFolderType, &folder);
  } else {
    error = FindFolder(kUserDomain, kPreferencesFolderType, &folder);
    if (error != noErr) error = FindFolder(kUserDomain, kSystemPreferencesFolderType, &folder);
  }
  // The result is recorded even on success, so the last path error is noErr then.
  SetLastPathError(error);
  if (error != noErr) folder = CPathName(nullptr);
  return folder;
}

CPathName CPathName::GetApplicationFolder() {
  CPathName bundle = GetApplicationBundle();
  if (bundle.IsEmpty()) return bundle;
  // The bundle path ends in '/', so its parent is the folder holding the bundle.
  return CPathName(bundle.GetParentFolder(true));
}

CPathName CPathName::GetResourcesFolder() {
  CPathName languages(nullptr);
  // The folder that holds English.lproj is taken as the resources folder; the result is empty when
  // that resource is missing.
  if (!languages.SetToBundleResource("English.lproj")) return languages;
  return CPathName(languages.GetParentFolder(true));
}

bool CPathName::SetToBundleResource(const char* name) {
  if (!name || !*name) return false;
  CCFString resource(name);
  if (!resource.GetRef()) return false;
  CFURLRef url = CFBundleCopyResourceURL(CFBundleGetMainBundle(), resource.GetRef(), nullptr, nullptr);
  bool found = url && SetFromUrl(url);
  CFRelease(url);
  return found;
}

bool CPathName::SetNextToApplication(const char* name, bool useProcessFile) {
  FolderState& state = Folders();
  CPathName folder(nullptr);
  if (useProcessFile) {
    // Read fresh on each call, bypassing the cache.
    folder = ProcessFolder();
  } else {
    const std::string& bundle = plat::ApplicationBundle();
    // Refreshed when nothing is cached or plat::ApplicationBundle() has changed since the folder
    // was cached.
    if (state.applicationFolder.IsEmpty() || state.applicationFolderBundle != bundle) {
      state.applicationFolder = GetApplicationFolder();
      state.applicationFolderBundle = bundle;
    }
    folder = state.applicationFolder;
  }
  return PutInFolder(*this, folder, name);
}

bool CPathName::SetInSpecialFolder(const char* name, OSType type, int domainIndex) {
  return PutInFolder(*this, GetSpecialFolder(type, domainIndex), name);
}

bool CPathName::SetInApplicationSupport(const char* name, int domainIndex) {
  return PutInFolder(*this, GetApplicationSupportFolder(domainIndex), name);
}

bool CPathName::SetInDocuments(const char* name) { return PutInFolder(*this, GetDocumentsFolder(), name); }

bool CPathName::SetOnDesktop(const char* name) { return PutInFolder(*this, GetDesktopFolder(), name); }

bool CPathName::SetInFolder(const char* name, const CPathName& folder) {
  // A relative folder is made absolute before use.
  CPathName absolute(folder.GetAbsolutePath(0));
  return PutInFolder(*this, absolute, name);
}

bool CPathName::SetInFolderRef(const char* name, const FSRef* folder) {
  CPathName folderPath(nullptr);
  if (!folder || !folderPath.SetFromFsRef(folder)) return false;
  return PutInFolder(*this, folderPath, name);
}

bool CPathName::SetInWorkFolder(const char* name, bool inAppSubfolder) {
  CPathName folder = GetWorkFolder();
  const std::string& subfolder = Folders().workSubfolder;
  if (!folder.IsEmpty() && inAppSubfolder && !subfolder.empty()) {
    // Passes a copy because `folder` is also the target.
    folder.CombineFolderAndName(subfolder.c_str(), CPathName(folder));
    folder.AddTrailingSlash();
  }
  return PutInFolder(*this, folder, name);
}

bool CPathName::CreateWorkFolder(const char* subfolderName) {
  if (!subfolderName || !plat::IsSingleName(subfolderName)) {
    SetLastPathError(bdNamErr);
    return false;
  }
  // Stored before the work folder is checked, so later calls use this name even if creation below
  // fails.
  Folders().workSubfolder = subfolderName;
  FSRef work;
  CPathName folder = GetWorkFolder();
  if (folder.IsEmpty()) return false;
  OSErr error = noErr;
  if (folder.GetFsRef(&work, &error)) {
    std::string host = plat::JoinHostPath(work.path, plat::ToHostPath(subfolderName));
    // An existing entry is accepted; owner-only permissions.
    if (mkdir(host.c_str(), 0700) != 0 && errno != EEXIST) error = plat::ErrnoToOSErr(errno);
    struct stat info;
    // lstat does not follow links, so a symlink or a file at this name counts as a clash
    // (dupFNErr).
    if (error == noErr && (lstat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) error = dupFNErr;
  }
  SetLastPathError(error);
  return error == noErr;
}

bool CPathName::DeleteWorkFolder() {
  const std::string& subfolder = Folders().workSubfolder;
  if (subfolder.empty()) return true;
  CPathName folder = GetWorkFolder();
  if (folder.IsEmpty()) return false;
  CPathName path(nullptr);
  path.CombineFolderAndName(subfolder.c_str(), folder);
  FSRef ref;
  OSErr error = noErr;
  // A subfolder that does not exist counts as deleted.
  if (!path.GetFsRef(&ref, &error)) return error == fnfErr;
  return plat::DeleteTree(ref.path) == noErr;
}

bool CPathName::GetParentPath(CPathName& out) const {
  CPathName absolute(GetAbsolutePath(0));
  out = CPathName(absolute.IsEmpty() ? std::string() : absolute.GetParentFolder(true));
  // True only when a parent exists and IsFolder holds for it.
  return !out.IsEmpty() && out.IsFolder();
}

CPathName CPathName::GetApplicationBundle() {
  CPathName bundle(nullptr);
  CFURLRef url = CFBundleCopyBundleURL(CFBundleGetMainBundle());
  // The bundle's canonical reference when it exists, else the folder it is meant to be.
  FSRef ref;
  CFURLRef canonical = CFURLGetFSRef(url, &ref) ? CFURLCreateFromFSRef(kCFAllocatorDefault, &ref) : nullptr;
  // Falls back to the bundle URL itself when no canonical form was made.
  if (!bundle.SetFromUrl(canonical) && !bundle.SetFromUrl(url)) bundle = CPathName(nullptr);
  CFRelease(canonical);
  CFRelease(url);
  if (!bundle.IsEmpty()) bundle.AddTrailingSlash();
  return bundle;
}
