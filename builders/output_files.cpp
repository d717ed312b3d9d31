#include "builders/output_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "builders/archive_file.h"
#include "builders/build_messages.h"
#include "builders/build_status.h"
#include "builders/staging_folder.h"
#include "builders/swf_item.h"
#include "foundation/copy_engine.h"
#include "foundation/file_bytes.h"
#include "foundation/file_layer.h"
#include "foundation/string_buffer.h"
#include "platform/folder_iteration.h"
#include "platform/host_paths.h"
#include "platform/roots.h"
#include "platform/text_encoding.h"
#include "swf/swf_compression.h"

static_assert(kMaxExtraFolderDepth == kMaxArchiveFolderDepth, "an extra folder nests as deep as a folder record");

namespace {

bool Refuse(COutputFileProblem& problem, int message, const std::string& a, const std::string& b = std::string(),
            const std::string& c = std::string()) {
  problem = {message, a, b, c, std::string()};
  return false;
}

// A name read from disk as Mac Roman, with '?' for each character that Mac
// Roman cannot hold (each byte that is not UTF-8 among them), and as the
// terminal shows it.
void ShowUnheldName(const std::string& hostName, std::string& shown, std::string& hostShown) {
  if (plat::IsValidUtf8(hostName)) {
    shown = plat::Utf8ToMacRomanLossy(hostName);
    hostShown = hostName;
    return;
  }
  shown = hostName;
  for (char& c : shown)
    if (u8(c) >= 0x80) c = '?';
  hostShown = shown;
}

// Every name below `folder`, at every depth, checked as CollectNamedFiles
// says, and no folder nested deeper than kMaxExtraFolderDepth. Depth first
// in name order; a folder met twice (through links) is read again only
// where it lies deeper than before.
[[nodiscard]] bool CheckNamesBelow(const CPathName& folder, const COutputRules& rules, int nameTakenMessage,
                                   COutputFileProblem& problem) {
  struct Level {
    std::string host;   // the folder on disk, links resolved
    std::string shown;  // the folder as the user knows it
    int depth;          // levels below `folder`
  };
  std::string shown = ShownPath(folder);
  while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  std::vector<Level> pending{{plat::ToHostPath(FollowLinks(folder).GetAbsolutePath(0)), shown, 0}};
  // The folders read, with the deepest level each was read at.
  std::map<std::pair<dev_t, ino_t>, int> entered;
  while (!pending.empty()) {
    const Level level = pending.back();
    pending.pop_back();
    if (level.depth > kMaxExtraFolderDepth) return Refuse(problem, kFolderTooDeepMessage, level.shown);
    struct stat info;
    plat::FolderListing listing;
    if (stat(level.host.c_str(), &info) != 0 || listing.Open(level.host) != noErr)
      return Refuse(problem, kCannotReadMessage, level.shown);
    const auto [read, first] = entered.emplace(std::make_pair(info.st_dev, info.st_ino), level.depth);
    if (!first && read->second >= level.depth) continue;
    read->second = level.depth;
    // The names of this folder, folded, with the item that has each.
    std::map<std::string, std::string> names;
    std::vector<Level> folders;
    std::string entry;
    while (listing.Next(&entry) == noErr) {
      std::string name;
      if (!plat::FromHostPath(entry, name)) {
        std::string hostName;
        ShowUnheldName(entry, name, hostName);
        problem = {kUnheldTextMessage, level.shown + "/" + name, "", "",
                   plat::MacRomanToUtf8(level.shown) + "/" + hostName};
        return false;
      }
      const std::string item = level.shown + "/" + name;
      if (rules.windowsNames && !IsWindowsName(name)) return Refuse(problem, kWindowsNameMessage, item);
      const auto [other, added] = names.emplace(FoldNameCase(name), item);
      if (!added) return Refuse(problem, nameTakenMessage, name, other->second, item);
      const std::string host = plat::JoinHostPath(level.host, entry);
      char resolved[PATH_MAX];
      if (stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && realpath(host.c_str(), resolved))
        folders.push_back({resolved, item, level.depth + 1});
    }
    pending.insert(pending.end(), folders.rbegin(), folders.rend());
  }
  return true;
}

// An output holds files, never links into the machine it was built on: a
// link goes in as what it leads to. False, with the problem, when the item
// or anything in its folder's tree is a link that leads nowhere or round a
// loop (a missing file), or an item that is neither a file nor a folder.
[[nodiscard]] bool CheckLinks(const CPathName& path, const CPathName& source, COutputFileProblem& problem) {
  FSRef ref;
  std::string failed;
  const OSErr error = path.GetFsRef(&ref) ? CheckLinksToFollow(&ref, &failed) : OSErr(fnfErr);
  if (error == noErr) return true;
  // The item as the user knows it: the source itself, or the item in its folder.
  std::string shown = ShownPath(source);
  std::string inside;
  if (failed != ref.path && plat::FromHostPath(failed, inside)) shown = inside;
  const bool missing = error == fnfErr || error == copyLoopErr || error == dirNFErr;
  return Refuse(problem, missing ? kFileMissingMessage : kCannotReadMessage, shown);
}

// Where a host path's item lies: its folder followed to where it leads,
// then its own name (itself not followed). The path as it stands when its
// folder cannot be found.
std::string LocationOf(const std::string& host) {
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos || slash + 1 == host.size()) return host;
  char* folder = realpath(slash == 0 ? "/" : host.substr(0, slash).c_str(), nullptr);
  if (!folder) return host;
  std::string location = folder;
  std::free(folder);
  return location + (location == "/" ? "" : "/") + host.substr(slash + 1);
}

// The names of a host path, each as the outputs' file systems compare it
// (a name without a Mac Roman form as its host bytes, which no Mac Roman
// name equals).
std::vector<std::string> ComparedNames(const std::string& host) {
  std::vector<std::string> names;
  for (size_t at = 0; at < host.size();) {
    size_t end = host.find('/', at);
    if (end == std::string::npos) end = host.size();
    if (end > at) {
      const std::string name = host.substr(at, end - at);
      std::string macRoman;
      names.push_back(plat::FromHostPath(name, macRoman) ? FoldNameCase(macRoman) : std::string(1, '\0') + name);
    }
    at = end + 1;
  }
  return names;
}

// Whether the path `inner` lies inside the folder `outer`.
bool LiesInside(const std::vector<std::string>& inner, const std::vector<std::string>& outer) {
  return inner.size() > outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

// Whether the host path `inner` is the folder `outer` or lies inside it.
bool IsSameOrInside(const std::string& inner, const std::string& outer) {
  if (outer == "/") return true;
  return inner.compare(0, outer.size(), outer) == 0 && (inner.size() == outer.size() || inner[outer.size()] == '/');
}

// The links anywhere below the input folders, each as the path that names
// it through its input: the build reads what they lead to as well, so that
// is an input too. Links to folders are followed, each folder read once; a
// link to a folder that holds the folder it is in is a loop, which the
// build refuses as a missing file, and is neither an input nor followed.
std::vector<CPathName> LinksBelow(const std::vector<const CPathName*>& inputs) {
  struct Level {
    std::string host;   // the folder on disk, links resolved
    std::string named;  // the folder as named through its input (host form)
  };
  std::vector<CPathName> links;
  std::set<std::pair<dev_t, ino_t>> entered;
  for (const CPathName* input : inputs) {
    const std::string named = HostPathOf(*input);
    char* resolved = named.empty() ? nullptr : realpath(named.c_str(), nullptr);
    if (!resolved) continue;
    std::vector<Level> pending{{resolved, named}};
    std::free(resolved);
    while (!pending.empty()) {
      const Level level = pending.back();
      pending.pop_back();
      struct stat info;
      plat::FolderListing listing;
      if (stat(level.host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
          !entered.insert({info.st_dev, info.st_ino}).second || listing.Open(level.host) != noErr)
        continue;
      std::string entry;
      while (listing.Next(&entry) == noErr) {
        const std::string host = plat::JoinHostPath(level.host, entry);
        const std::string path = plat::JoinHostPath(level.named, entry);
        if (lstat(host.c_str(), &info) != 0) continue;
        const bool link = S_ISLNK(info.st_mode);
        if (!link && !S_ISDIR(info.st_mode)) continue;
        char* target = realpath(host.c_str(), nullptr);
        const std::string to = target ? target : "";
        std::free(target);
        if (link && !to.empty() && IsSameOrInside(level.host, to)) continue;
        std::string text;
        if (link && plat::FromHostPath(path, text)) links.emplace_back(text);
        if (!to.empty() && stat(to.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) pending.push_back({to, path});
      }
    }
  }
  return links;
}

}  // namespace

std::string HostPathOf(const CPathName& path) {
  std::string host = plat::ToHostPath(path.GetAbsolutePath(0));
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

std::string FormatProblem(const COutputFileProblem& problem) {
  return FormatBuildMessage(problem.message, problem.a, problem.b, problem.c);
}

std::string FormatHostProblem(const COutputFileProblem& problem) {
  return FormatHostBuildMessage(problem.message, problem.host.empty() ? plat::MacRomanToUtf8(problem.a) : problem.host,
                                plat::MacRomanToUtf8(problem.b), plat::MacRomanToUtf8(problem.c));
}

bool FailBuild(CBuildStatus& status, const COutputFileProblem& problem) {
  const std::string hostText = FormatHostProblem(problem);
  return status.FailWithText(FormatProblem(problem), &hostText);
}

bool RefuseBuild(const COutputFileProblem& problem, CStringBuffer* message, std::string* hostMessage) {
  if (message) message->SetText(FormatProblem(problem).c_str());
  if (hostMessage) *hostMessage = FormatHostProblem(problem);
  return false;
}

std::string ShownPath(const CPathName& path) {
  std::string absolute = path.GetAbsolutePath(0);
  if (absolute.empty()) return path.GetString();
  // A path inside an output in the making is shown inside its output.
  const std::string host = plat::ToHostPath(absolute);
  std::string shown;
  if (const std::string output = OutputHostPathOf(host); output != host && plat::FromHostPath(output, shown))
    return shown;
  return absolute;
}

CPathName FollowLinks(const CPathName& path) {
  const std::string host = plat::ToHostPath(path.GetAbsolutePath(0));
  char resolved[PATH_MAX];
  std::string target;
  if (host.empty() || !realpath(host.c_str(), resolved) || !plat::FromHostPath(resolved, target)) return path;
  return CPathName(target);
}

namespace {

// Where an input lies, as FindInputReplacedBy compares it: the input as
// named (a link is replaced as itself) and what it leads to, and whether
// that is a folder.
struct CInputPlaces {
  const CPathName* input = nullptr;
  std::vector<std::vector<std::string>> places;
  bool folder = false;
};

std::vector<CInputPlaces> PlacesOf(const std::vector<const CPathName*>& inputs) {
  std::vector<CInputPlaces> all;
  all.reserve(inputs.size());
  for (const CPathName* read : inputs) {
    const std::string from = HostPathOf(*read);
    if (from.empty()) continue;
    CInputPlaces input{read, {ComparedNames(LocationOf(from))}, false};
    char* target = realpath(from.c_str(), nullptr);
    struct stat info;
    input.folder = target && stat(target, &info) == 0 && S_ISDIR(info.st_mode);
    if (target) input.places.push_back(ComparedNames(target));
    std::free(target);
    all.push_back(std::move(input));
  }
  return all;
}

int FindInputReplacedAt(const CPathName& output, const std::vector<CInputPlaces>& inputs, const CPathName** input) {
  const std::string host = HostPathOf(output);
  if (host.empty()) return 0;
  const std::vector<std::string> written = ComparedNames(LocationOf(host));
  for (const CInputPlaces& read : inputs) {
    int met = 0;
    for (const std::vector<std::string>& place : read.places)
      if (written == place || LiesInside(place, written)) met = kOutputReplacesInputMessage;
    if (met == 0 && read.folder && LiesInside(written, read.places.back())) met = kOutputInsideInputMessage;
    if (met == 0) continue;
    if (input) *input = read.input;
    return met;
  }
  return 0;
}

// The input folder that holds the build's work folder (TMPDIR), or is it:
// the build writes its work there, and would pack it with the folder.
const CPathName* FindInputHoldingWorkFolder(const std::vector<CInputPlaces>& inputs) {
  std::string work = plat::TemporaryRoot();
  while (work.size() > 1 && work.back() == '/') work.pop_back();
  if (work.empty()) return nullptr;
  char* resolved = realpath(work.c_str(), nullptr);
  const std::vector<std::string> place = ComparedNames(resolved ? std::string(resolved) : LocationOf(work));
  std::free(resolved);
  for (const CInputPlaces& read : inputs) {
    if (!read.folder) continue;
    for (const std::vector<std::string>& folder : read.places)
      if (place == folder || LiesInside(place, folder)) return read.input;
  }
  return nullptr;
}

}  // namespace

int FindInputReplacedBy(const CPathName& output, const std::vector<const CPathName*>& inputs,
                        const CPathName** input) {
  return FindInputReplacedAt(output, PlacesOf(inputs), input);
}

bool RefuseOutputsReplacingInputs(const std::vector<CPathName>& outputs, std::vector<const CPathName*> inputs,
                                  const CPathName& projectFile, CStringBuffer* message, std::string* hostMessage) {
  const std::vector<CPathName> links = LinksBelow(inputs);
  for (const CPathName& link : links) inputs.push_back(&link);
  if (!projectFile.IsEmpty()) inputs.push_back(&projectFile);
  // Each input is found on disk once, whatever the number of outputs.
  const std::vector<CInputPlaces> places = PlacesOf(inputs);
  for (const CPathName& output : outputs) {
    const CPathName* input = nullptr;
    if (const int refusal = FindInputReplacedAt(output, places, &input))
      return RefuseBuild(refusal, ShownPath(output), ShownPath(*input), message, hostMessage);
  }
  if (const CPathName* input = FindInputHoldingWorkFolder(places)) {
    const std::string& host = plat::TemporaryRoot();
    std::string work;
    if (!plat::FromHostPath(host, work)) work = host;
    while (work.size() > 1 && work.back() == '/') work.pop_back();
    return RefuseBuild(kWorkFolderInsideInputMessage, work, ShownPath(*input), message, hostMessage);
  }
  return true;
}

bool LeadsToItem(const CPathName& path) {
  const std::string absolute = path.GetAbsolutePath(0);
  struct stat info;
  return !absolute.empty() && stat(plat::ToHostPath(absolute).c_str(), &info) == 0;
}

bool IsMovieFile(const CPathName& path) { return IsRegularFile(path) && IsSwfFile(path); }

bool IsOutputItemName(const std::string& name) {
  std::string host;
  return name.find('\0') == std::string::npos && ToHostItemName(name.c_str(), &host) &&
         host.size() <= kMaxOutputNameLength;
}

bool CollectNamedFiles(const std::vector<CPathName>& sources, const std::vector<CNamedSource>& reserved,
                       int nameTakenMessage, std::vector<CNamedSource>& files, COutputFileProblem& problem,
                       const COutputRules& rules) {
  // Every name is folded once, every path made absolute once: the paths
  // taken, and each folded name with the item that has it (the reserved
  // names first, so that a name both have is reported as reserved).
  std::unordered_set<std::string> listedPaths;
  std::unordered_map<std::string, CPathName> takenNames;
  for (const std::vector<CNamedSource>* names : {&reserved, static_cast<const std::vector<CNamedSource>*>(&files)})
    for (const CNamedSource& other : *names) takenNames.emplace(FoldNameCase(other.name), other.path);
  for (const CNamedSource& file : files) listedPaths.insert(file.path.GetAbsolutePath(0));
  for (const CPathName& source : sources) {
    CPathName path(source.GetAbsolutePath(0));
    if (path.IsEmpty()) path = source;
    // A path written as a folder names a folder, never a file of its name.
    const bool folderForm = path.GetString().size() > 1 && path.IsFolderPath();
    path.RemoveTrailingSeparator();
    if (!path.Exists() || (folderForm && !path.IsFolder()))
      return Refuse(problem, kFileMissingMessage, ShownPath(source));
    if (!CheckLinks(path, source, problem)) return false;
    const bool folder = path.IsFolder();
    if (folder && !rules.folders) return Refuse(problem, kFolderNotHeldMessage, ShownPath(path));
    // A file listed twice goes in once; two files whose names differ only
    // in case are two files, and are refused below as two of one name.
    if (!listedPaths.insert(path.GetAbsolutePath(0)).second) continue;
    const std::string name = path.GetName(false);
    if (rules.windowsNames && !IsWindowsName(name)) return Refuse(problem, kWindowsNameMessage, ShownPath(path));
    const auto [other, added] = takenNames.emplace(FoldNameCase(name), path);
    if (!added) return Refuse(problem, nameTakenMessage, name, ShownPath(other->second), ShownPath(path));
    files.push_back({name, path});
    if (folder && !CheckNamesBelow(path, rules, nameTakenMessage, problem)) return false;
  }
  return true;
}

std::vector<CPathName> ItemSources(const CSwfItem* item, bool withSubItems) {
  // Depth first from a work list: the item's movie, its extra files, then
  // its sub-items in order.
  std::vector<CPathName> sources;
  std::vector<const CSwfItem*> pending{item};
  while (item && !pending.empty()) {
    const CSwfItem* current = pending.back();
    pending.pop_back();
    if (!current->GetSwfFile().IsEmpty()) sources.push_back(current->GetSwfFile());
    const CPathList& more = current->GetMoreFiles();
    for (int i = 0; i < more.GetCount(); ++i) sources.push_back(*more.GetAt(i));
    if (withSubItems)
      for (int i = current->GetSubItemCount() - 1; i >= 0; --i) pending.push_back(current->GetSubItem(i));
  }
  return sources;
}

bool CollectItemFiles(const CSwfItem* item, bool withSubItems, bool checkMovies,
                      const std::vector<CNamedSource>& reserved, int nameTakenMessage,
                      std::vector<CNamedSource>& files, COutputFileProblem& problem, const COutputRules& rules) {
  files.clear();
  // An output needs its root item's movie; a sub-item may have none.
  if (!item || (!item->GetParent() && item->GetSwfFile().IsEmpty())) return Refuse(problem, kNoMovieMessage, "");
  if (checkMovies) {
    std::vector<const CPathName*> movies;
    if (withSubItems)
      item->GetMovies(movies);
    else
      movies.push_back(&item->GetSwfFile());
    for (const CPathName* movie : movies)
      if (!movie->IsEmpty() && LeadsToItem(*movie) && !IsMovieFile(*movie))
        return Refuse(problem, kNotAMovieMessage, ShownPath(*movie));
  }
  return CollectNamedFiles(ItemSources(item, withSubItems), reserved, nameTakenMessage, files, problem, rules);
}
