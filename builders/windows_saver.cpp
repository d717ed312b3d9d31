// The Windows screen-saver step of CSaverBuilder: the Windows engine with
// a packed data archive behind it (saver_archive.h).
#include <algorithm>

#include "builders/build_messages.h"
#include "builders/build_status.h"
#include "builders/data_archive.h"
#include "builders/output_files.h"
#include "builders/output_sizes.h"
#include "builders/saver_archive.h"
#include "builders/saver_builder.h"
#include "builders/saver_data_list.h"
#include "builders/swf_item.h"
#include "foundation/file_bytes.h"

namespace {

// Every CSaverArchive made in this file gets kSettingsName, so the checks, the size bound and the
// packing all work with the same settings record name.
const char kEngineFolderName[] = "w";
const char kEngineName[] = "ssdt.dat";
const char kSettingsName[] = "ssc0.dat";

}  // namespace

// dataList is stored first because the three Add*ToArchive methods read it instead of taking the
// list; a null list is reported before anything else is looked at.
bool CSaverBuilder::BuildScr(const CPathName& output, CSaverDataList* list, bool overwrite) {
  dataList = list;
  if (!list) return Report(kNoProjectMessage);
  ReportSaverStart(kBuildingWinSaverMessage, OutputItemName(output));
  // With overwrite off, an existing output is left as it is and the build counts as done, with a
  // note.
  if (output.Exists()) {
    if (!overwrite) {
      Note(kOutputKeptMessage, Shown(output));
      return true;
    }
    // A single-file output never takes the place of a folder.
    if (output.IsFolder()) return Report(kFolderNotReplacedMessage, Shown(output));
  }
  // The engine template is <Windows engine folder>/w/ssdt.dat; CheckWinInstallerSize builds the
  // same path, so both must change together.
  const CPathName engineFolder = ChildPath(folders.GetFolder(CBuildFolders::kWinEngineFolder), kEngineFolderName);
  const CPathName engine = ChildPath(engineFolder, kEngineName);
  if (!IsRegularFile(engine)) return Report(kTemplateMissingMessage, Shown(engine));

  // What the archive would hold is checked before anything is written.
  CSaverArchive archive(*list, kSettingsName);
  // The archive's files are checked before the engine is read or the output is begun, so a problem
  // found here leaves nothing written.
  if (!archive.CheckFiles(output)) return ReportProblem(archive.GetProblem());
  std::vector<u8> engineBytes;
  if (!ReadWholeFile(engine, engineBytes)) return Report(kCannotReadMessage, Shown(engine));
  CDataArchiveWriter writer;
  if (!archive.Begin(output, engineBytes, writer)) return ReportProblem(archive.GetProblem());
  // Packing the files is the long step: the status counts their bytes.
  u64 total = 0;
  // The total is the sum of the sources' lengths; a source whose length cannot be read adds
  // nothing to it and does not stop the build.
  for (const CPathName& source : ItemSources(list->GetRootItem(), false)) {
    u64 length = 0;
    if (GetFileLength(source, length)) total += length;
  }
  const std::string name = OutputItemName(output);
  // The packing message names the output, or the installer when installerName is set; the done and
  // total byte counts are shown as decimal strings.
  CStepProgress progress(total, [&](u64 done, u64 all) {
    if (installerName.empty())
      Report(kPackingWinSaverMessage, name, std::to_string(done), std::to_string(all));
    else
      Report(kPackingInstallerSaverMessage, installerName, std::to_string(done), std::to_string(all));
  });
  // The read hook is cleared right after the three steps because its lambda refers to progress, a
  // local that ends with this call.
  writer.SetReadProgress([&progress](u64 bytes) { progress.Add(bytes); });
  // The steps run in order (movie files, saver movie, settings), and the first one that fails
  // skips the rest; archive.Finish runs either way and is told whether they all succeeded.
  const bool added = AddMovieFilesToArchive(writer) && AddSaverMovieToArchive(writer) && AddSettingsToArchive(writer);
  writer.SetReadProgress(nullptr);
  if (added) progress.Finish();
  if (!archive.Finish(writer, added)) return ReportProblem(archive.GetProblem());
  // The engine plays one movie: the sub-items stay out, and the build says so.
  // An installer's saver says it as the saver of its own would, once.
  const std::string& saverName = list->GetWinFileName();
  const std::string said = FormatBuildMessage(kWinSaverMainMovieOnlyMessage, saverName);
  // The note is matched by its formatted text against notes already given, so a saver built for an
  // installer says it once; a root without sub-items gives no note.
  if (list->GetRootItem() && list->GetRootItem()->GetSubItemCount() > 0 &&
      std::find(notes.begin(), notes.end(), said) == notes.end())
    Note(kWinSaverMainMovieOnlyMessage, saverName);
  return true;
}

bool CSaverBuilder::CheckWindowsFiles(CSaverDataList& list) {
  // The output's path names the reserved records in messages.
  CPathName output(nullptr);
  // Without an output path, one made from the saver's file name alone stands in for naming records
  // in messages.
  if (!list.GetWinOutputPath(output)) output = CPathName(list.GetWinFileName());
  CSaverArchive archive(list, kSettingsName);
  return archive.CheckSources(output) || ReportProblem(archive.GetProblem());
}

bool CSaverBuilder::CheckWinInstallerSize(CSaverDataList& list) {
  const CPathName engine =
      ChildPath(ChildPath(folders.GetFolder(CBuildFolders::kWinEngineFolder), kEngineFolderName), kEngineName);
  u64 engineLength = 0;
  // An engine whose length cannot be read skips this check and passes.
  if (!GetFileLength(engine, engineLength)) return true;
  COutputFileProblem problem;
  u64 records = 0;
  const std::string& saver = list.GetWinFileName();
  if (!outputsize::CheckArchiveRecords(ItemSources(list.GetRootItem(), false), COutputRules{true, false}, saver,
                                       problem, &records))
    return ReportProblem(problem);
  const CSaverArchive archive(list, kSettingsName);
  return outputsize::CheckInstalledLength(archive.OutputLengthBound(engineLength, records), saver,
                                          list.GetWinInstallerFileName(), kSaverTooLargeForInstallerMessage,
                                          problem) ||
         ReportProblem(problem);
}

// Each Add* step makes its own CSaverArchive from dataList and reports no project when dataList
// was never set.
bool CSaverBuilder::AddMovieFilesToArchive(CDataArchiveWriter& writer) {
  if (!dataList) return Report(kNoProjectMessage);
  CSaverArchive archive(*dataList, kSettingsName);
  return archive.AddMovieFiles(writer) || ReportProblem(archive.GetProblem());
}

bool CSaverBuilder::AddSaverMovieToArchive(CDataArchiveWriter& writer) {
  if (!dataList) return Report(kNoProjectMessage);
  CSaverArchive archive(*dataList, kSettingsName);
  return archive.AddSaverMovie(writer) || ReportProblem(archive.GetProblem());
}

bool CSaverBuilder::AddSettingsToArchive(CDataArchiveWriter& writer) {
  if (!dataList) return Report(kNoProjectMessage);
  CSaverArchive archive(*dataList, kSettingsName);
  return archive.AddSettings(writer) || ReportProblem(archive.GetProblem());
}
