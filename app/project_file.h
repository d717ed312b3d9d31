// Project files (".gmx", type 'pGmx', creator 'Gmxv'): an XML document whose
// root element `glimmerbox` carries the version and holds the project's
// `flash_saver_datalist` element.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "foundation/file_operations.h"
#include "foundation/path_name.h"
#include "platform/mac_types.h"

class CSaverDataList;

constexpr OSType kProjectFileType = FourCC("pGmx");
constexpr OSType kProjectFileCreator = FourCC("Gmxv");
constexpr const char* kProjectExtension = "gmx";

// Outcomes of reading and writing; the failures are the numbers of the
// messages that tell the user.
enum : int {
  kProjectFileDone = 0,
  kProjectFileNotFound = 100,
  kProjectFileCannotOpen = 101,
  kProjectFileNotAProject = 102,
  kProjectFileCannotCreate = 103,
  kProjectFileWriteFailed = 104,
  kProjectFileReplacesInput = 105,
  kProjectFileUnreadEncoding = 108,
  kProjectFileTooLarge = 7120,
  // No other save of the file could be held back while it was replaced.
  kProjectFileNoTurn = 7126,
  // The file was another version than the save expected, and the user kept
  // it: nothing was written, and there is nothing more to tell.
  kProjectFileKept = 1,
  // The text of kProjectFileCannotOpen that gives the reader's reason.
  kProjectFileCannotOpenBecause = 7150,
  // kProjectFileCannotCreate and kProjectFileWriteFailed with their reason.
  kProjectFileCannotCreateBecause = 7160,
  kProjectFileWriteFailedBecause = 7161,
};

// The largest project file (and undo snapshot) that is written: the largest
// document the XML reader reads, so that what is saved opens again.
size_t MaxProjectFileSize();

// What a save replaces: the version of the file that it may replace
// without asking, whom to ask about any other, and what came of it.
struct CProjectSave {
  // The version of the file that this project was read from or last saved
  // as (CFileStamp); a file that is not there is always made. Null: any
  // version is replaced.
  const CFileStamp* seen = nullptr;
  // Asked, while no other save is held back, whether to replace another
  // version than `seen` (the one found then); without it such a file is
  // kept.
  std::function<bool()> mayReplace;
  // The stamp of the file as the save put it in place (with the checksum of
  // what was written).
  CFileStamp written;
  // Why no other save could be held back (kProjectFileNoTurn).
  OSErr turnError = noErr;
  // Why the file could not be created or written (kProjectFileCannotCreate,
  // kProjectFileWriteFailed): the disk or its inodes full, the file past the
  // file-size limit, no rights...; Mac Roman, "" when none can be told.
  std::string reason;
};

// Writes the project into a temporary file beside `path` and then puts it
// in the place of `path`, so that a failed save leaves the file that was
// there untouched (CFileReplacement: a link at `path` saves the file it
// leads to, which keeps its mode). The check of the version there and the
// replacing are one step (CFileReplacement::CommitReplacing): of two saves
// of one file at the same moment, the later one finds the earlier one's
// file and asks. kProjectFileCannotCreate when no file can be made there
// (`path` is a folder, or a link that leads nowhere),
// kProjectFileWriteFailed when the writing or the final rename failed,
// kProjectFileTooLarge (the file that was there untouched) when the project
// makes a file larger than MaxProjectFileSize, kProjectFileKept when the
// file was another version and was kept, kProjectFileNoTurn when other
// saves of it could not be held back (the file untouched).
// Names and paths read from a project file are written as that file wrote
// them (unheld_texts.h): a project opened and saved unchanged is saved to
// the same bytes.
[[nodiscard]] int WriteProjectFile(CSaverDataList& list, const CPathName& path, CProjectSave* save = nullptr);

// Reads a project into `list` (a list of its own, so that a refused file
// changes nothing of the project in use). kProjectFileCannotOpen when the
// file cannot be read or parsed (`reason`, when given, is set to the
// reader's reason in UTF-8, with the line and column for bad content),
// kProjectFileUnreadEncoding when it is in an
// encoding the reader does not read (`encoding`, when given, is set to that
// encoding's name), kProjectFileNotAProject when it holds no `glimmerbox`
// root with a `flash_saver_datalist` element, or that element is refused;
// the last list element of the file wins. `read`, when given, receives
// the version of the file that was read (CFileStamp, with the checksum of
// the bytes read).
[[nodiscard]] int ReadProjectFile(const CPathName& path, CSaverDataList& list, std::string* encoding = nullptr,
                                  std::string* reason = nullptr, CFileStamp* read = nullptr);

// The file or folder of the project that a project file written at `path`
// would replace, or empty: the movies, window pictures and extra files of
// its items, the installer's ReadMe, licence and picture, and the icons,
// each whether or not it is switched on. Compared as a build compares its
// outputs with its inputs (FindInputReplacedBy: links followed, letter
// case ignored); a link at `path` is saved through, so what it leads to is
// compared too.
CPathName FindInputReplacedBySave(const CSaverDataList& list, const CPathName& path);
