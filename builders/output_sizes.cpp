#include "builders/output_sizes.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "builders/archive_file.h"
#include "builders/build_messages.h"
#include "builders/data_archive.h"
#include "builders/install_items.h"
#include "builders/installer_archive.h"
#include "builders/settings_document.h"
#include "foundation/file_bytes.h"
#include "platform/folder_iteration.h"
#include "platform/forks.h"
#include "platform/host_paths.h"
#include "platform/text_encoding.h"

namespace outputsize {

namespace {

bool TooLarge(COutputFileProblem& problem, int message, const std::string& shown, const std::string& output,
              u64 limit) {
  problem = {message, shown, output, std::to_string(limit)};
  return false;
}

// A sum that stops growing once past every limit, so that no count wraps.
u64 Add(u64 a, u64 b) { return a > ~u64(0) - b ? ~u64(0) : a + b; }

// The host path of a path with the links of its last name followed; empty
// when it leads nowhere.
std::string ResolvedHostPath(const CPathName& path) {
  const std::string host = plat::ToHostPath(path.GetAbsolutePath(0));
  char resolved[PATH_MAX];
  return !host.empty() && realpath(host.c_str(), resolved) ? std::string(resolved) : std::string();
}

// A folder's item on disk: its host path (links followed) and how the user
// knows it.
struct Entry {
  std::string host;
  std::string shown;
  std::string name;  // Mac Roman, as a record stores it
};

// The items of a folder (host path, links followed), with the folders among
// them; false when it cannot be listed. Items without a Mac Roman name are
// left to the check of names, which refuses them.
[[nodiscard]] bool ListFolder(const std::string& host, const std::string& shown, std::vector<Entry>& files,
                              std::vector<Entry>& folders) {
  plat::FolderListing listing;
  if (listing.Open(host) != noErr) return false;
  std::string name;
  while (listing.Next(&name) == noErr) {
    std::string macRoman;
    if (!plat::FromHostPath(name, macRoman)) continue;
    // The folder's path has its links followed: only a link among its
    // items needs following.
    std::string item = plat::JoinHostPath(host, name);
    struct stat info;
    if (lstat(item.c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      char resolved[PATH_MAX];
      if (!realpath(item.c_str(), resolved) || stat(resolved, &info) != 0) continue;
      item = resolved;
    }
    std::string itemShown = shown;
    itemShown.append("/").append(macRoman);
    (S_ISDIR(info.st_mode) ? folders : files).push_back({std::move(item), std::move(itemShown), macRoman});
  }
  return true;
}

u64 HostFileLength(const std::string& host) {
  struct stat info;
  return stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? u64(info.st_size) : 0;
}

// The bytes that a folder's entries take in its folder record: each file a
// named-file record whole, each subfolder a folder record whole. Each
// folder is measured once, however often links lead to it; a folder nested
// deeper than any output holds is left to the check of names.
class CFolderRecords {
 public:
  u64 Entries(const std::string& host, const std::string& shown, int depth) {
    struct stat info;
    if (depth > kMaxArchiveFolderDepth || stat(host.c_str(), &info) != 0) return 0;
    const auto key = std::make_pair(info.st_dev, info.st_ino);
    if (const auto known = measured_.find(key); known != measured_.end()) return known->second;
    // A folder that leads round to itself is a loop, which the collection refuses.
    measured_[key] = 0;
    std::vector<Entry> files, folders;
    u64 entries = 0;
    if (ListFolder(host, shown, files, folders)) {
      for (const Entry& folder : folders)
        entries = Add(entries, FolderRecordLength(
                                   FolderRecordFields(Entries(folder.host, folder.shown, depth + 1), folder.name.size())));
      for (const Entry& file : files)
        entries = Add(entries, RecordLength(NamedFileRecordFields(HostFileLength(file.host), file.name.size())));
    }
    measured_[key] = entries;
    return entries;
  }

 private:
  std::map<std::pair<dev_t, ino_t>, u64> measured_;
};

// The files of the sources as an output takes them (see
// CollectNamedFiles); false when they cannot be collected, which the build
// reports itself.
[[nodiscard]] bool Collect(const std::vector<CPathName>& sources, std::vector<CNamedSource>& files,
                           const COutputRules& rules = COutputRules()) {
  COutputFileProblem ignored;
  return CollectNamedFiles(sources, {}, kNameTakenMessage, files, ignored, rules);
}

// The longest fork of a file (host path): its data or its resource fork.
u64 LongestFork(const std::string& host) {
  return std::max<u64>(HostFileLength(host), plat::ResourceForkSize(host));
}

}  // namespace

bool CheckSettingsMovies(const std::vector<const CPathName*>& movies, const std::string& output,
                         COutputFileProblem& problem) {
  for (const CPathName* movie : movies) {
    u64 length = 0;
    if (GetFileLength(*movie, length) && length > kMaxSettingsMovieLength)
      return TooLarge(problem, kFileTooLargeMessage, ShownPath(*movie), output, kMaxSettingsMovieLength);
  }
  return true;
}

bool CheckArchiveRecords(const std::vector<CPathName>& sources, const COutputRules& rules, const std::string& output,
                         COutputFileProblem& problem, u64* recordBytes) {
  if (recordBytes) *recordBytes = 0;
  std::vector<CNamedSource> files;
  if (!Collect(sources, files, rules)) return true;
  CFolderRecords folders;
  u64 total = 0;
  for (const CNamedSource& file : files) {
    const std::string host = ResolvedHostPath(file.path);
    if (host.empty()) continue;
    const u64 name = file.name.size();
    struct stat info;
    const bool folder = stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    // The most the blob or the folder's entries may take beside the name.
    u64 fields = 0;
    u64 limit = 0;
    if (folder) {
      fields = FolderRecordFields(folders.Entries(host, ShownPath(file.path), 0), name);
      limit = kMaxArchiveRecordFields - FolderRecordFields(0, name);
    } else {
      fields = NamedFileRecordFields(HostFileLength(host), name);
      limit = kMaxArchiveRecordFields - NamedFileRecordFields(0, name);
    }
    if (!ArchiveRecordFits(fields))
      return TooLarge(problem, kFileTooLargeMessage, ShownPath(file.path), output, limit);
    total = Add(total, folder ? FolderRecordLength(fields) : RecordLength(fields));
  }
  if (recordBytes) *recordBytes = total;
  return true;
}

bool CheckInstalledLength(u64 length, const std::string& shown, const std::string& output, int message,
                          COutputFileProblem& problem) {
  if (length <= kMaxInstalledForkLength) return true;
  return TooLarge(problem, message, shown, output, kMaxInstalledForkLength);
}

bool CheckInstalledFiles(const std::vector<CPathName>& sources, const std::string& output,
                         COutputFileProblem& problem, const u64* firstLength) {
  // Each file is measured by itself: a source listed twice, or missing,
  // changes nothing here. Each folder is walked once, however often links
  // lead to it.
  std::set<std::pair<dev_t, ino_t>> walked;
  struct Level {
    std::string host;
    std::string shown;
    int depth;
  };
  for (const CPathName& source : sources) {
    const std::string host = ResolvedHostPath(source);
    struct stat info;
    if (host.empty() || stat(host.c_str(), &info) != 0) continue;
    if (!S_ISDIR(info.st_mode)) {
      const u64 length =
          &source == &sources.front() && firstLength ? std::max(*firstLength, plat::ResourceForkSize(host))
                                                     : LongestFork(host);
      if (!CheckInstalledLength(length, ShownPath(source), output, kFileTooLargeMessage, problem)) return false;
      continue;
    }
    std::string shown = ShownPath(source);
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    std::vector<Level> pending{{host, shown, 0}};
    while (!pending.empty()) {
      const Level level = pending.back();
      pending.pop_back();
      if (level.depth > kMaxArchiveFolderDepth || stat(level.host.c_str(), &info) != 0 ||
          !walked.insert({info.st_dev, info.st_ino}).second)
        continue;
      std::vector<Entry> inside, folders;
      if (!ListFolder(level.host, level.shown, inside, folders)) continue;
      for (const Entry& entry : inside)
        if (!CheckInstalledLength(LongestFork(entry.host), entry.shown, output, kFileTooLargeMessage, problem))
          return false;
      for (const Entry& folder : folders) pending.push_back({folder.host, folder.shown, level.depth + 1});
    }
  }
  return true;
}

bool CheckInstallerText(const CPathName& text, const std::string& output, COutputFileProblem& problem,
                        u64 limit) {
  u64 length = 0;
  if (text.IsEmpty() || !GetFileLength(text, length)) return true;
  // Each line end may take two bytes where it took one, and no byte takes
  // fewer: only a text of more than half the limit, and no more than the
  // limit, needs counting.
  if (length > limit / 2 && length <= limit) {
    u64 converted = 0;
    bool afterCr = false;
    const bool counted = ReadFileInPieces(
        text, ~u64(0),
        [&](const u8* bytes, size_t count) {
          for (size_t i = 0; i < count; ++i) {
            const u8 byte = bytes[i];
            // A CR LF stays two bytes; a lone CR or LF becomes two.
            converted += byte == '\r' || (byte == '\n' && !afterCr) ? 2 : byte == '\n' ? 0 : 1;
            afterCr = byte == '\r';
          }
          return true;
        },
        nullptr,
        // A text that changed is counted again.
        [&] {
          converted = 0;
          afterCr = false;
          return true;
        });
    if (counted) length = converted;
  }
  if (length <= limit) return true;
  return TooLarge(problem, kFileTooLargeMessage, ShownPath(text), output, limit);
}

}  // namespace outputsize
