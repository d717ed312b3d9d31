// The check of sizes that comes before a build: every file of the project
// that goes into an output, and every record made of such files, must fit
// the fields of the formats that hold it, and a file that an installer
// installs must be one the install makes. A file that does not is refused
// before the first output is made, named as the user knows it, with the
// output it is too large for and what that output can hold of it
// (kFileTooLargeMessage).
//
// The limits are the formats' own, where their writers define them: the
// words of the packed data archives (archive_file.h, data_archive.h,
// installer_archive.h), the forks the install makes (install_items.h), and
// the movie check of the players' settings documents (settings_document.h).
// The writers refuse what the limits refuse too, as a last line, and never
// write a count that wraps.
//
// A project whose files cannot be collected (a file missing, two of one
// name) passes this check: the collection of the build refuses it, as it
// would without the check.
#pragma once

#include <string>
#include <vector>

#include "builders/installer_archive.h"
#include "builders/output_files.h"
#include "foundation/path_name.h"
#include "platform/mac_types.h"

namespace outputsize {

// Each check: false with the problem at the first file too large for the
// output named `output` (its file name, for the message).

// The movies of a settings document (the players' settings, which give
// each movie's size in one word: kMaxSettingsMovieLength).
[[nodiscard]] bool CheckSettingsMovies(const std::vector<const CPathName*>& movies, const std::string& output,
                                       COutputFileProblem& problem);

// The sources (see ItemSources) as records of a packed data archive that
// takes what `rules` allow: a named-file record for each file, a folder
// record (with nested records) for each folder, each within what its size
// word counts. `recordBytes`, when given, receives the bytes of the records
// whole.
[[nodiscard]] bool CheckArchiveRecords(const std::vector<CPathName>& sources, const COutputRules& rules,
                                       const std::string& output, COutputFileProblem& problem,
                                       u64* recordBytes = nullptr);

// The sources as an installer installs them, with every file inside the
// folders among them: each fork no longer than the install makes
// (kMaxInstalledForkLength). `firstLength`, when given, stands for the
// length of the first source as the installer holds it (the first
// generation puts its movie in its plain form).
[[nodiscard]] bool CheckInstalledFiles(const std::vector<CPathName>& sources, const std::string& output,
                                       COutputFileProblem& problem, const u64* firstLength = nullptr);

// A text (ReadMe, licence) that the single-file installer stores with CR LF
// line ends, which its readers unpack only up to `limit` bytes
// (kMaxUncompressedBytes). A text that is not a file passes (the installer
// leaves it out).
[[nodiscard]] bool CheckInstallerText(const CPathName& text, const std::string& output, COutputFileProblem& problem,
                                      u64 limit = kMaxUncompressedBytes);

// Whether a file of `length` bytes is one the install makes; else the
// problem `message` names `shown`, the output and the limit.
[[nodiscard]] bool CheckInstalledLength(u64 length, const std::string& shown, const std::string& output,
                                        int message, COutputFileProblem& problem);

}  // namespace outputsize
