#include "builders/staging_folder.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "builders/build_messages.h"
#include "builders/build_status.h"
#include "builders/output_files.h"
#include "foundation/file_bytes.h"
#include "foundation/finder_info.h"
#include "platform/forks.h"
#include "platform/host_paths.h"
#include "platform/text_encoding.h"

const char kPendingOutputPrefix[] = ".glimmerbox-";
const char kStagingFolderPrefix[] = "_build-";

namespace {

// The expansions of compressed movies that a movie reader makes in the work
// folder ("_xxswfxx__.bin", "_xxswfxx__0.bin" ...).
const char kMovieExpansionPrefix[] = "_xxswfxx__";

// How many names a step tries before it gives up (each is new; one that is
// taken belongs to nobody of this process).
constexpr int kMaxNameAttempts = 100;

// The application's work subfolder; empty when it cannot be named.
CPathName WorkSubfolder() {
  CPathName probe(nullptr);
  if (!probe.SetInWorkFolder("_", true)) return probe;
  return CPathName(probe.GetParentFolder(true));
}

// Makes a new empty folder or file of this process in `folder`, under a
// name NewOwnedName gives with `prefix`; a folder's path ends in "/". False
// when nothing can be made there.
[[nodiscard]] bool MakeOwnedItem(const CPathName& folder, const char* prefix, bool isFolder, CPathName& made) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    CPathName candidate(nullptr);
    if (!candidate.SetInFolder(plat::NewOwnedName(prefix).c_str(), folder) || candidate.Exists()) continue;
    if (isFolder ? !candidate.CreateFolder() : !candidate.CreateFile(nullptr, false)) return false;
    if (isFolder) candidate.AddTrailingSlash();
    made = candidate;
    return true;
  }
  return false;
}

// Whether `name` is `prefix`, one or more digits and `suffix`.
bool IsNumberedName(const std::string& name, const std::string& prefix, const std::string& suffix) {
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return digits.find_first_not_of("0123456789") == std::string::npos;
}

// Builds of earlier versions made their outputs aside as
// ".glimmerbox-build-<n>.tmp" and staged in "_build<n>", names that carry
// no owner. Only such builds made them, and nothing running now does:
// whatever is found under them is what a stopped one left.
bool IsEarlierOutputInTheMaking(const std::string& name) {
  return IsNumberedName(name, ".glimmerbox-build-", ".tmp");
}
bool IsEarlierStagingFolder(const std::string& name) { return IsNumberedName(name, "_build", ""); }

}  // namespace

// ---------------------------------------------------------------------------
// Staging folder

bool CStagingFolder::Create() {
  // A folder of an earlier Create that cannot be removed stays in the work
  // folder; the new one takes another name.
  static_cast<void>(Remove());
  // The application makes its work subfolder at start; a build run without
  // the application (a tool, a test) may find it missing.
  CPathName work = WorkSubfolder();
  return !work.IsEmpty() && work.CreateFolder() && MakeOwnedItem(work, kStagingFolderPrefix, true, folder);
}

bool CStagingFolder::Remove() {
  if (folder.IsEmpty()) return true;
  if (folder.Exists() && !folder.DeleteRecursive(true)) return false;
  folder = CPathName(nullptr);
  return true;
}

bool CStagingFolder::GetItem(const char* name, CPathName& item) const {
  return !folder.IsEmpty() && item.SetInFolder(name, folder);
}

// ---------------------------------------------------------------------------
// Outputs in the making

namespace {

// The outputs in the making of this process: the hidden item's host path,
// with the output's.
std::mutex& PendingMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, std::string>& PendingOutputs() {
  static std::map<std::string, std::string> outputs;
  return outputs;
}

}  // namespace

std::string OutputHostPathOf(const std::string& hostPath) {
  std::lock_guard<std::mutex> lock(PendingMutex());
  for (const auto& [pending, output] : PendingOutputs()) {
    if (hostPath.compare(0, pending.size(), pending) != 0) continue;
    if (hostPath.size() == pending.size()) return output;
    if (hostPath[pending.size()] == '/') return output + hostPath.substr(pending.size());
  }
  return hostPath;
}

CPendingOutput::~CPendingOutput() {
  Discard();
  if (path.IsEmpty()) return;
  std::lock_guard<std::mutex> lock(PendingMutex());
  PendingOutputs().erase(HostPathOf(path));
}

bool CPendingOutput::BeginFile(const CPathName& target) { return Begin(target, false); }
bool CPendingOutput::BeginFolder(const CPathName& target) { return Begin(target, true); }

bool CPendingOutput::Begin(const CPathName& target, bool folder) {
  Discard();
  if (!path.IsEmpty()) {
    std::lock_guard<std::mutex> lock(PendingMutex());
    PendingOutputs().erase(HostPathOf(path));
  }
  CPathName outputFolder(nullptr);
  if (!GetOutputFolder(target, outputFolder) || !MakeOwnedItem(outputFolder, kPendingOutputPrefix, folder, path))
    return false;
  output = CPathName(target.GetAbsolutePath(0));
  output.RemoveTrailingSeparator();
  {
    // Messages name the output, never the hidden item.
    std::lock_guard<std::mutex> lock(PendingMutex());
    PendingOutputs()[HostPathOf(path)] = HostPathOf(output);
  }
  pending = true;
  isFolder = folder;
  return true;
}

bool CPendingOutput::Commit(OSErr* error) {
  OSErr result = noErr;
  std::string earlier;
  if (!pending) {
    result = fnfErr;
  } else if (!isFolder && output.IsFolder()) {
    result = fBsyErr;
  } else {
    const std::string host = HostPathOf(path), target = HostPathOf(output);
    result = host.empty() || target.empty() ? OSErr(bdNamErr) : plat::PutInPlace(host, target, &earlier);
  }
  if (result == noErr) {
    pending = false;
    // The new output is in place; an earlier one that cannot be deleted
    // stays under this build's name, for a later build to remove.
    if (!earlier.empty()) static_cast<void>(plat::DeleteEarlierItem(earlier));
  }
  // The message that reports the failure tells why.
  if (result != noErr) NoteFailureError(result);
  if (error) *error = result;
  return result == noErr;
}

void CPendingOutput::Discard() {
  if (pending) {
    // An earlier output that was set aside for this one and could not go
    // back waits to be put back, which is done only while this item is
    // here: it stays for a later build.
    const std::string host = HostPathOf(path);
    if (!host.empty() && !plat::IsEarlierItemAside(host)) static_cast<void>(plat::DeleteTree(host));
  }
  pending = false;
}

// ---------------------------------------------------------------------------
// Turns at an output folder and what stopped builds left

bool COutputTurn::Take(const CPathName& outputFolder, const std::function<void(const std::string&)>& say) {
  turn.Release();
  // The default output folder is made by the first build that writes into it.
  static_cast<void>(CPathName::MakeDesktopFolderFor(outputFolder));
  folder = CPathName(outputFolder.GetAbsolutePath(0));
  const std::string host = HostPathOf(folder);
  auto waiting = [this, &say] {
    if (say) say(FormatBuildMessage(kWaitingForOtherBuildMessage, ShownPath(folder)));
  };
  error = host.empty() ? OSErr(fnfErr) : turn.Take(host, waiting);
  if (error != noErr) return false;
  static_cast<void>(RemoveLeftoversOfStoppedBuilds(folder));
  return true;
}

int COutputTurn::Refusal(std::string* reason) const {
  if (turn.IsHeld() || error == noErr || error == fnfErr || error == dirNFErr) return 0;
  const std::string why = FailureReason(error, plat::JoinHostPath(HostPathOf(folder), plat::kTurnFileName), false);
  if (reason) *reason = why;
  return why.empty() ? kNoTurnMessage : kNoTurnBecauseMessage;
}

int RemoveLeftoversOfStoppedBuilds(const CPathName& folder) {
  int removed = 0;
  if (!folder.IsEmpty()) {
    const std::string host = HostPathOf(folder);
    if (!host.empty()) {
      // An earlier output that a stopped build set aside is the user's until
      // the new one has been in place: it goes back first when the build
      // was stopped before that and its output is missing, and is deleted
      // otherwise. A new output beside an earlier one that could not go
      // back stays with it: the earlier one goes back only while it is there.
      const auto isStoppedBuilds = [](const std::string& name) {
        std::string token;
        return plat::ParseOwnedName(name, kPendingOutputPrefix, &token) && plat::IsOwnerGone(token);
      };
      removed += plat::PutBackEarlierItems(host, isStoppedBuilds);
      removed += plat::RemoveItemsNamed(host, [&](const std::string& name) {
        return !plat::IsEarlierItemName(name) && isStoppedBuilds(name) &&
               !plat::IsEarlierItemAside(plat::JoinHostPath(host, name));
      });
      removed += plat::RemoveItemsNamed(host, IsEarlierOutputInTheMaking);
    }
  }
  const CPathName work = WorkSubfolder();
  if (!work.IsEmpty()) {
    const std::string host = HostPathOf(work);
    if (!host.empty()) {
      removed += plat::RemoveItemsOfGoneOwners(host, kStagingFolderPrefix);
      removed += plat::RemoveItemsNamed(host, IsEarlierStagingFolder);
      // A movie reader's expansions, here or in the work folder itself.
      removed += plat::RemoveUnclaimedFiles(host, kMovieExpansionPrefix, ".bin");
      removed += plat::RemoveUnclaimedFiles(plat::HostParentFolder(host), kMovieExpansionPrefix, ".bin");
    }
  }
  return removed;
}

// ---------------------------------------------------------------------------
// Files and folders of a build

bool OverwriteFileContents(const CPathName& path, const void* data, size_t length) {
  std::FILE* file = path.OpenStdioFile("wb");
  return file && WriteAndClose(file, data, length);
}

CPathName ChildPath(const CPathName& folder, const char* name) {
  CPathName path(nullptr);
  if (!path.SetInFolder(name, folder)) return CPathName(nullptr);
  return path;
}

CPathName MakeSubFolder(const CPathName& folder, const char* name) {
  CPathName path = ChildPath(folder, name);
  if (path.IsEmpty() || !path.CreateFolder()) return CPathName(nullptr);
  path.AddTrailingSlash();
  return path;
}

std::string OutputItemName(const CPathName& output) { return output.GetLastComponent(); }

bool GetOutputFolder(const CPathName& output, CPathName& folder) {
  CPathName trimmed(output.GetAbsolutePath(0));
  trimmed.RemoveTrailingSeparator();
  return !trimmed.IsEmpty() && trimmed.GetParentPath(folder);
}
