/*
 * Builds a saver output: the host program's bytes followed by a data archive whose records are a
 * first plain item, the movie files that CollectItemFiles gathers for the list's root item, a
 * blank movie and the settings document. Write runs CheckFiles, Begin, the three Add steps and
 * Finish in that order, and each step stores its failure in `problem`. Begin starts a pending
 * file, and Finish either commits it into place or discards it. The free functions write the blank
 * movie and turn a write error code into a problem message.
 */
#include "builders/saver_archive.h"

#include "builders/archive_file.h"
#include "builders/build_messages.h"
#include "builders/data_archive.h"
#include "builders/saver_data_list.h"
#include "builders/swf_item.h"
#include "swf/swf_control_tags.h"
#include "swf/swf_display_tags.h"
#include "swf/swf_file_writer.h"

// CheckSources reserves this name, so a movie file that has it is reported as a taken name and
// does not collide with the blank movie's record.
const char kSaverBlankMovieName[] = "__saver.swf";

namespace {

// The name under which readers of the archive unpack the settings.
const char kUnpackedSettingsName[] = "fp.dat";

// The archive is read on Windows, and its named-file records hold files.
const COutputRules kArchiveRules{true, false};

// Message arguments that are not given stay empty strings.
COutputFileProblem Problem(int message, const std::string& a, const std::string& b = std::string(),
                           const std::string& c = std::string()) {
  return {message, a, b, c};
}

}  // namespace

// A null settings file name becomes an empty name.
CSaverArchive::CSaverArchive(CSaverDataList& saverList, const char* settingsFileName)
    : list(saverList), settingsName(settingsFileName ? settingsFileName : "") {}

// Returns false so that a failing step can end with `return Fail(...)`.
bool CSaverArchive::Fail(int message, const std::string& a, const std::string& b, const std::string& c) {
  problem = {message, a, b, c};
  return false;
}

// Finish runs whether or not the Add steps succeed, so an archive that fails partway is still
// closed and its pending file is discarded.
bool CSaverArchive::Write(const CPathName& outputPath, const std::vector<u8>& hostBytes) {
  CDataArchiveWriter writer;
  if (!CheckFiles(outputPath) || !Begin(outputPath, hostBytes, writer)) return false;
  const bool added = AddMovieFiles(writer) && AddSaverMovie(writer) && AddSettings(writer);
  return Finish(writer, added);
}

// The blank movie's record length uses its name length without the terminating null: sizeof
// "__saver.swf" is 12, so the length is 11.
u64 CSaverArchive::OutputLengthBound(u64 hostLength, u64 fileRecords) const {
  const u64 blankMovie = RecordLength(NamedFileRecordFields(kBlankSaverMovieLengthBound, sizeof kSaverBlankMovieName - 1));
  const u64 settings = RecordLength(SettingsRecordFields(list.SettingsFileLengthBound()));
  return hostLength + kArchiveRecordEnd + fileRecords + blankMovie + settings + kArchiveTrailerLength;
}

// Each reserved name is paired with a path inside the output, so a clash can be shown as that
// path. The collected files are thrown away; only the check matters here.
bool CSaverArchive::CheckSources(const CPathName& outputPath) {
  problem = COutputFileProblem();
  // Names that the archive's other records take, or that a reader makes of them.
  std::vector<CNamedSource> reserved;
  for (const std::string& name : {std::string(kSaverBlankMovieName), settingsName, std::string(kUnpackedSettingsName)})
    reserved.push_back({name, CPathName(ShownPath(outputPath) + "/" + name)});
  std::vector<CNamedSource> files;
  return CollectItemFiles(list.GetRootItem(), false, false, reserved, kNameTakenMessage, files, problem,
                          kArchiveRules);
}

// The sources are checked first, so a name clash is reported before a missing output folder.
bool CSaverArchive::CheckFiles(const CPathName& outputPath) {
  if (!CheckSources(outputPath)) return false;
  CPathName outputFolder(nullptr);
  if (!GetOutputFolder(outputPath, outputFolder)) return Fail(kNoOutputFolderMessage, ShownPath(outputPath));
  return true;
}

// The host bytes go into the pending file before the writer opens it; when there are none, that
// write is skipped. The first record added is a plain CDataArchiveItem, and if it fails, Finish
// discards the file.
bool CSaverArchive::Begin(const CPathName& outputPath, const std::vector<u8>& hostBytes, CDataArchiveWriter& writer) {
  problem = COutputFileProblem();
  output = outputPath;
  if (!pending.BeginFile(output)) return Fail(kCannotWriteMessage, ShownPath(output));
  if (!hostBytes.empty() && !OverwriteFileContents(pending.GetPath(), hostBytes.data(), hostBytes.size()))
    return Fail(kCannotWriteMessage, ShownPath(output));
  if (!writer.Open(pending.GetPath())) return Fail(kCannotWriteMessage, ShownPath(output));
  writer.Add(new CDataArchiveItem(), true);
  if (writer.HasFailed()) return Finish(writer, false);
  return true;
}

// The writer is closed even after a failure. When no writer failure is recorded, the failing step
// has already set `problem`.
bool CSaverArchive::Finish(CDataArchiveWriter& writer, bool added) {
  const bool closed = writer.Close();
  if (!added || !closed) {
    // A step that failed on its own has said why.
    if (writer.HasFailed()) {
      const CArchiveWriteFailure& failure = writer.GetFailure();
      // A failure of the archive file itself is the output's.
      const bool ownFile = failure.path.IsEmpty() || failure.path.IsSameAs(pending.GetPath());
      OSErr error = failure.error;
      // Other errors on the archive file itself, such as ioErr, would name the pending path as
      // unreadable; as wrPermErr they become kCannotWriteMessage naming the output.
      if (ownFile && error != dupFNErr && error != bdNamErr && error != fnfErr) error = wrPermErr;
      problem = WriteFailureProblem(error, ownFile ? output : failure.path, failure.otherPath, output,
                                    kNameTakenMessage);
    }
    pending.Discard();
    return false;
  }
  OSErr error = noErr;
  // fBsyErr from the commit gets its own message; every other commit error is reported as a
  // failure to place the output.
  if (!pending.Commit(&error))
    return Fail(error == fBsyErr ? kFolderNotReplacedMessage : kCannotPlaceMessage, ShownPath(output));
  return true;
}

// The files are collected again without reserved names, because CheckSources has already checked
// them. Each file becomes one named-file record, and adding stops at the first writer failure.
bool CSaverArchive::AddMovieFiles(CDataArchiveWriter& writer) {
  std::vector<CNamedSource> files;
  if (!CollectItemFiles(list.GetRootItem(), false, false, {}, kNameTakenMessage, files, problem, kArchiveRules))
    return false;
  for (const CNamedSource& file : files) {
    auto* item = new CDataArchiveNamedFileItem;
    item->SetPath(file.path);
    writer.Add(item, true);
    if (writer.HasFailed()) return false;
  }
  return true;
}

bool CSaverArchive::AddSaverMovie(CDataArchiveWriter& writer) {
  // Written in a staging folder of its own, deleted once packed.
  CStagingFolder staging;
  CPathName movie(nullptr);
  // Failing to create or name the staging item gives kNoWorkFolderMessage with no path.
  if (!staging.Create() || !staging.GetItem(kSaverBlankMovieName, movie)) return Fail(kNoWorkFolderMessage);
  if (!WriteBlankSaverMovie(movie)) return Fail(kCannotWriteMessage, ShownPath(movie));
  auto* item = new CDataArchiveNamedFileItem;
  item->SetPath(movie);
  writer.Add(item, true);
  return !writer.HasFailed();
}

// Write calls this last, so the packed stamps passed to the settings cover the records that were
// added before it.
bool CSaverArchive::AddSettings(CDataArchiveWriter& writer) {
  CStagingFolder staging;
  CPathName settings(nullptr);
  if (!staging.Create() || !staging.GetItem(settingsName.c_str(), settings)) return Fail(kNoWorkFolderMessage);
  // The movie checks of the movies as they were packed.
  if (!list.WriteSettingsFile(settings, &writer.GetPackedStamps()))
    return Fail(kCannotWriteMessage, ShownPath(settings));
  auto* item = new CDataArchiveSettingsItem;
  item->SetPath(settings);
  writer.Add(item, true);
  return !writer.HasFailed();
}

bool WriteBlankSaverMovie(const CPathName& path) {
  CSwfFileWriter writer(false);
  writer.SetParams(6400, 4800, 12.0f, 6);
  if (!writer.Open(path, true)) return false;
  bool written = writer.WriteTag(new CSwfSetBackgroundColor(0, 0, 0), false) != 0;
  // The write call comes before `&& written`, so every tag is still attempted after an earlier one
  // fails.
  written = writer.WriteTag(new CSwfShowFrame, false) != 0 && written;
  written = writer.WriteTag(new CSwfEnd, false) != 0 && written;
  // Success needs both a nonzero Close result and every tag written.
  if (writer.Close() != 0 && written) return true;
  // A movie that could not be written whole is not left behind.
  static_cast<void>(path.Delete());
  return false;
}

// Example: with the work folder "/w" and the source "/w/a.swf", "a.swf" is shown. Only a prefix is
// compared, and an empty work folder path always gives the full path.
std::string ShownSource(const CPathName& source) {
  // A copy the build made in the work folder keeps the name of the file it
  // copies, which is all the user knows of it.
  const std::string work = CPathName::GetWorkFolder().GetAbsolutePath(0);
  const std::string path = ShownPath(source);
  return !work.empty() && path.compare(0, work.size(), work) == 0 ? source.GetName(false) : path;
}

// `path` names the file that failed, `otherPath` names the file it clashed with (for dupFNErr),
// and `output` names what is being built.
COutputFileProblem WriteFailureProblem(OSErr error, const CPathName& path, const CPathName& otherPath,
                                       const CPathName& output, int nameTakenMessage) {
  switch (error) {
    case fsDataTooBigErr:
      // With no failing file, the output item is named as the one too large.
      return Problem(kTooLargeWhileBuiltMessage, path.IsEmpty() ? OutputItemName(output) : ShownSource(path),
                     OutputItemName(output));
    case dupFNErr:
      // The arguments are the clashing name, the file already holding it, and the file that was
      // refused.
      return Problem(nameTakenMessage, path.GetName(false), ShownPath(otherPath), ShownPath(path));
    case bdNamErr:
      return Problem(kBadNameMessage, ShownPath(path.IsEmpty() ? output : path));
    case fnfErr:
      return Problem(kFileMissingMessage, ShownPath(path));
    case fBsyErr:
      return Problem(kFolderNotReplacedMessage, ShownPath(output));
    case dirNFErr:
      return Problem(kNoOutputFolderMessage, ShownPath(output));
    case ioErr:
    case memFullErr:
      return Problem(kCannotReadMessage, ShownPath(path));
    case fileChangedErr:
      return Problem(kCannotCopyIntoMessage, ShownSource(path), OutputItemName(output));
    case wrPermErr:
    // The volume refused to hold more: the message gives the reason.
    case dskFulErr:
    case dirFulErr:
    case fileSizeLimitErr:
    case fileTooBigErr:
      return Problem(kCannotWriteMessage, ShownPath(output));
    default:
      // A copy that failed: of the finished output into place, or of a file into the output.
      if (path.IsSameAs(output)) return Problem(kCannotPlaceMessage, ShownPath(output));
      return Problem(kCannotCopyIntoMessage, ShownPath(path), OutputItemName(output));
  }
}
