// Files that change while a build packs them (a log being written, a
// ReadMe saved by an editor, a movie saved by its authoring tool): every
// output of both generations and the projectors hold each file as it was
// at one moment, whole, and the movie check of the settings documents is
// of the movie packed beside them; a file that never holds still fails the
// build, which names it and says that it changed, and every output stays
// the earlier one.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builders/data_archive.h"
#include "builders/data_list.h"
#include "builders/installer_archive.h"
#include "builders/output_files.h"
#include "builders/projector_builder.h"
#include "builders/settings_document.h"
#include "foundation/crc32.h"
#include "foundation/png_image.h"
#include "platform/file_ops.h"
#include "tests/builders/archive_test_support.h"
#include "tests/builders/model_fixtures.h"
#include "tests/builders/saver_test_support.h"
#include "tests/support/changing_file.h"
#include "tests/support/test_support.h"

namespace {

using gbtest::Bytes;
using gbtest::ChangingFile;
using gbtest::FileChange;
using savertest::Packed;

// A change of a file at a chosen read, and the version an output then holds.
struct Change {
  FileChange change;
  int atRead;
  bool eitherVersion;  // the version read or the one saved over it; else the one the change left
};

class ChangingFiles : public savertest::AllOutputsTest {
 public:
  void SetUp() override {
    AllOutputsTest::SetUp();
    const std::string templates = gbtest::MakeTempFolder("changing-fp-" + std::to_string(++runs)) + "fp/";
    for (const auto& [name, text] :
         {std::pair<std::string, std::string>{"English.lproj/Localizable.strings", "strings"},
          {"Flash Player.plugin/Contents/Info.plist", "plug-in"},
          {"app.icns", "standard icon"},
          {"u/DurivUzuzevuvo", "player"},
          {"w/fpx.dat", "MZ windows player"}})
      ASSERT_TRUE(savertest::PutFile(templates + name, text));
    projectorTemplates = templates;
  }
  void TearDown() override { plat::SetFileReadHookForTesting(nullptr); }

  // The projector of the project's movie and extra files: the Mac one
  // ("Reef.app") or the Windows one ("Reef.exe"), its window shaped by the
  // picture when one is given.
  bool BuildProjector(bool mac, const std::string& windowPicture = std::string()) {
    std::string extras;
    const CPathList& more = list.GetRootItem()->GetMoreFiles();
    for (int i = 0; i < more.GetCount(); ++i) extras += "<path src=\"" + ShownPath(*more.GetAt(i)) + "\" />\n";
    const std::string window =
        windowPicture.empty() ? std::string() : "window_type=\"mask\" window_mask=\"" + windowPicture + "\" ";
    CDataList projector;
    EXPECT_TRUE(modeltest::ReadListXml(
        projector,
        "<flash_projector_datalist output_folder=\"" + outputFolder +
            "\" output_macuniversal_filename=\"Reef.app\" output_win_filename=\"Reef.exe\" " +
            (mac ? "output_macuniversal" : "output_win") + "=\"true\" >\n<flash_projector swf=\"" + moviePath +
            "\" " + window + ">\n<more_files>\n" + extras + "</more_files>\n</flash_projector>\n</flash_projector_datalist>\n",
        projectFolder));
    projector.SetOverwriteMacUniversal(true);
    projector.SetOverwriteWin(true);
    CProjectorBuilder projectorBuilder;
    projectorBuilder.SetTemplateFolder(CPathName(projectorTemplates));
    const bool built = projectorBuilder.Build(projector, 0);
    log = projectorBuilder.GetStatusLog();
    return built;
  }

  // The settings document a packed data archive holds.
  static std::string ArchiveSettings(const std::string& file) {
    CDataArchiveReader reader;
    CPathName settings(nullptr);
    if (!reader.Open(CPathName(file)) || !reader.Load() || !reader.GetSettingsPath(settings)) {
      ADD_FAILURE() << file << " holds no settings document";
      return std::string();
    }
    std::string text = gbtest::ReadTextFile(settings.GetAbsolutePath(0));
    settings.Delete();
    reader.DeleteUnpackedFiles();
    static_cast<void>(reader.Close());
    return text;
  }

  // The settings document of the Windows installer's saver.
  std::string WindowsInstallerSettings() {
    std::string text;
    ReadWindowsInstallerSaver([&text](const std::string& saver) { text = ArchiveSettings(saver); });
    return text;
  }

  // Builds every output with an extra file that changes as `change` says,
  // and expects it to hold one version of the file.
  void ExpectOneVersionPacked(const Change& change);

  std::string projectorTemplates;
  static int runs;
};

int ChangingFiles::runs = 0;

struct Output {
  const char* what;
  bool (*build)(ChangingFiles& test);
  Packed (*packed)(ChangingFiles& test);
  // The text of its players' settings document (null: it has none of its own).
  std::string (*settings)(ChangingFiles& test);
  const char* movieName;  // the movie as the output holds it
};

const std::vector<Output>& AllOutputs() {
  using FG = ChangingFiles::FirstGeneration;
  using T = ChangingFiles;
  static const std::vector<Output> outputs = {
      {"Mac saver", [](T& t) { return t.BuildCurrent(true, false, false, false); },
       [](T& t) { return T::BundleFiles(t.MacOutput()); },
       [](T& t) { return gbtest::ReadTextFile(t.MacOutput() + "/Contents/Resources/ssc0.dat"); }, "fish.swf"},
      {"Windows saver", [](T& t) { return t.BuildCurrent(false, true, false, false); },
       [](T& t) { return T::ArchiveFiles(t.WinOutput()); }, [](T& t) { return T::ArchiveSettings(t.WinOutput()); },
       "fish.swf"},
      {"Mac installer", [](T& t) { return t.BuildCurrent(false, false, true, false); },
       [](T& t) { return T::InstalledFiles(t.outputFolder + "Install_Aquarium.app"); }, nullptr, "fish.swf"},
      {"Windows installer", [](T& t) { return t.BuildCurrent(false, false, false, true); },
       [](T& t) { return t.WindowsInstallerFiles(); }, [](T& t) { return t.WindowsInstallerSettings(); },
       "fish.swf"},
      {"first-generation saver", [](T& t) { return t.BuildFirstGeneration(FG::kSaver); },
       [](T& t) { return T::BundleFiles(t.MacOutput()); }, nullptr, "ssaver.swf"},
      {"first-generation Windows saver", [](T& t) { return t.BuildFirstGeneration(FG::kWindowsSaver); },
       [](T& t) { return T::ArchiveFiles(t.WinOutput()); }, [](T& t) { return T::ArchiveSettings(t.WinOutput()); },
       "fish.swf"},
      {"first-generation installer", [](T& t) { return t.BuildFirstGeneration(FG::kInstaller); },
       [](T& t) { return T::InstalledFiles(t.outputFolder + "InstallAquarium.app"); }, nullptr, "ssaver.swf"},
      {"Mac projector", [](T& t) { return t.BuildProjector(true); },
       [](T& t) { return savertest::FolderFiles(t.outputFolder + "Reef.app/Contents/Resources/"); },
       [](T& t) { return gbtest::ReadTextFile(t.outputFolder + "Reef.app/Contents/Resources/fp.dat"); },
       "fish.swf"},
      {"Windows projector", [](T& t) { return t.BuildProjector(false); },
       [](T& t) { return T::ArchiveFiles(t.outputFolder + "Reef.exe"); },
       [](T& t) { return T::ArchiveSettings(t.outputFolder + "Reef.exe"); }, "fish.swf"},
  };
  return outputs;
}

std::string Describe(const Output& output, FileChange change, int atRead) {
  return std::string(output.what) + ", " + gbtest::FileChangeName(change) +
         (atRead == 0 ? " before it is opened" : " at read " + std::to_string(atRead));
}

// An extra file that changes while an output packs it goes in as one
// version of it, whole, into every output.
void ChangingFiles::ExpectOneVersionPacked(const Change& c) {
  for (const Output& output : AllOutputs()) {
    SetUp();
    const std::string trace = Describe(output, c.change, c.atRead);
    const std::string extra = projectFolder + "log.txt";
    AddExtra(extra);
    Bytes original, changed;
    bool built = false;
    {
      ChangingFile file(extra, c.change, c.atRead);
      built = output.build(*this);
      original = file.Original();
      changed = file.Changed();
      EXPECT_GE(file.Changes(), 1) << trace;
    }
    EXPECT_TRUE(built) << trace << ": " << LastLog();
    if (!built) continue;
    const Packed packed = output.packed(*this);
    const auto found = packed.find("log.txt");
    EXPECT_TRUE(found != packed.end()) << trace;
    if (found == packed.end()) continue;
    EXPECT_TRUE(found->second == changed || (c.eitherVersion && found->second == original))
        << trace << ": " << found->second.size() << " bytes";
  }
}

// Cut short, as far as it goes now: never padded with zeros it no longer
// holds (a sparse file cut in its hole), nor failing the build; written
// on, with everything written, never cut at the length it had.
TEST_F(ChangingFiles, AFileCutOrWrittenOnWhileItIsPackedGoesInAsItIsThen) {
  for (const Change& c : {Change{FileChange::kCut, 2, false}, Change{FileChange::kCutInItsHole, 1, false},
                          Change{FileChange::kAppended, 2, false}})
    ExpectOneVersionPacked(c);
}

// Rewritten, as the new version, never half of each; a bigger version
// saved over it before it is opened, as that version, never cut to the
// old length, and while it is read, as either version.
TEST_F(ChangingFiles, AFileRewrittenOrSavedOverWhileItIsPackedGoesInAsOneVersion) {
  for (const Change& c : {Change{FileChange::kRewritten, 2, false}, Change{FileChange::kRenamedBigger, 0, false},
                          Change{FileChange::kRenamedBigger, 2, true}})
    ExpectOneVersionPacked(c);
}

// A file that is rewritten at every read never holds still: the build
// fails, naming the file as the user knows it and saying that it changed,
// and the output folder holds what it held, the earlier output whole.
TEST_F(ChangingFiles, AFileThatNeverHoldsStillFailsTheBuildNamingItAndKeepsTheEarlierOutput) {
  for (const Output& output : AllOutputs()) {
    SetUp();
    SCOPED_TRACE(output.what);
    const std::string extra = projectFolder + "log.txt";
    // Two pieces' worth, so that every reader reads it more than once.
    const u64 length = plat::kFilePieceBytes * 3 / 2;
    ASSERT_TRUE(gbtest::WriteFile(extra, ChangingFile::Version(0, length)));
    AddExtra(extra);
    ASSERT_TRUE(output.build(*this)) << LastLog();
    const auto earlier = gbtest::TreeContents(outputFolder);
    {
      ChangingFile file(extra, FileChange::kKeptRewriting, 2, length);
      EXPECT_FALSE(output.build(*this));
      EXPECT_GE(file.Changes(), plat::kMaxFileReadAttempts);
    }
    const std::string said = LastLog();
    EXPECT_NE(said.find("\"" + extra + "\""), std::string::npos) << said;
    EXPECT_NE(said.find("it changed while it was being packed"), std::string::npos) << said;
    EXPECT_TRUE(gbtest::TreeContents(outputFolder) == earlier);
  }
}

// The ReadMe the Windows installer unpacks.
Bytes WindowsInstallerReadMe(const std::string& installer) {
  CInstallerArchiveReader reader;
  if (!reader.Open(CPathName(installer)) || !reader.Load() || !reader.GetReadMe()) {
    ADD_FAILURE() << installer << " holds no ReadMe";
    return {};
  }
  Bytes text = gbtest::ReadFile(reader.GetReadMe()->GetPath().GetAbsolutePath(0));
  reader.GetReadMe()->GetPath().Delete();
  reader.DeleteUnpackedFiles();
  static_cast<void>(reader.Close());
  return text;
}

// The installers' ReadMe, cut while it is packed, goes in as far as it
// goes now (the Windows installer's with CR LF line ends), never padded
// with zeros it no longer holds; their picture, and a projector's
// window picture, rewritten at every read fail the build, which names it,
// rather than leave it out as a file that is no picture.
TEST_F(ChangingFiles, TheInstallersTextsAndThePicturesAreOneVersionOrFailTheBuild) {
  using FG = ChangingFiles::FirstGeneration;
  const struct {
    const char* what;
    std::function<bool(ChangingFiles&)> build;
    std::function<Bytes(ChangingFiles&)> readMe;
    bool crLf;
  } installers[] = {
      {"Mac installer", [](ChangingFiles& t) { return t.BuildCurrent(false, false, true, false); },
       [](ChangingFiles& t) {
         return gbtest::ReadFile(t.outputFolder + "Install_Aquarium.app/Contents/Resources/ReadMe.txt");
       },
       false},
      {"Windows installer", [](ChangingFiles& t) { return t.BuildCurrent(false, false, false, true); },
       [](ChangingFiles& t) { return WindowsInstallerReadMe(t.outputFolder + "Install_Aquarium.exe"); }, true},
      {"first-generation installer", [](ChangingFiles& t) { return t.BuildFirstGeneration(FG::kInstaller); },
       [](ChangingFiles& t) {
         return gbtest::ReadFile(t.outputFolder + "InstallAquarium.app/Contents/Resources/ReadMe.txt");
       },
       false},
  };
  for (const auto& installer : installers) {
    SetUp();
    SCOPED_TRACE(installer.what);
    const std::string readMe = projectFolder + "ReadMe.txt";
    list.SetInstallerReadMe(CPathName(readMe));
    list.SetInstallerHasReadMe(true);
    Bytes expected;
    {
      ChangingFile text(readMe, FileChange::kCutInItsHole, 1);
      EXPECT_TRUE(installer.build(*this)) << LastLog();
      expected = text.Changed();
    }
    if (installer.crLf) ConvertLineEndsToCrLf(expected);
    EXPECT_TRUE(installer.readMe(*this) == expected);
  }

  std::vector<std::pair<std::string, std::function<bool(ChangingFiles&)>>> pictured;
  for (const auto& installer : installers) pictured.emplace_back(installer.what, installer.build);
  for (const bool mac : {true, false})
    pictured.emplace_back(mac ? "Mac projector" : "Windows projector", [mac](ChangingFiles& t) {
      return t.BuildProjector(mac, t.projectFolder + "picture.png");
    });
  for (const auto& [what, build] : pictured) {
    SetUp();
    SCOPED_TRACE(what);
    const std::string picture = projectFolder + "picture.png";
    const u8 pixels[4 * 3] = {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0};
    ASSERT_TRUE(SaveRgbAsPngFile(2, 2, 24, pixels, CPathName(picture), nullptr, 0));
    list.SetInstallerCustomPic(CPathName(picture));
    list.SetInstallerHasCustomPic(true);
    ASSERT_TRUE(build(*this)) << LastLog();
    const auto earlier = gbtest::TreeContents(outputFolder);
    {
      ChangingFile changing(picture, FileChange::kKeptRewriting, 1, 4096);
      EXPECT_FALSE(build(*this));
    }
    const std::string said = LastLog();
    EXPECT_NE(said.find("\"" + picture + "\""), std::string::npos) << said;
    EXPECT_NE(said.find("it changed while it was being packed"), std::string::npos) << said;
    EXPECT_TRUE(gbtest::TreeContents(outputFolder) == earlier);
  }
}

// A host path with its folder resolved.
std::string Canonical(const std::string& path) {
  const size_t slash = path.rfind('/');
  char* folder = slash == std::string::npos ? nullptr : realpath(path.substr(0, slash).c_str(), nullptr);
  if (!folder) return path;
  std::string canonical = std::string(folder) + path.substr(slash);
  std::free(folder);
  return canonical;
}

// The d-words of a settings document's movie check (d1, d2, d4, d5).
std::vector<u32> CheckWords(const std::string& document) {
  std::vector<u32> words;
  for (const char* name : {" d1=\"", " d2=\"", " d4=\"", " d5=\""}) {
    const size_t at = document.find(name);
    words.push_back(at == std::string::npos ? 0 : u32(std::strtoul(document.c_str() + at + 5, nullptr, 10)));
  }
  return words;
}

// The movie saved by its authoring tool (a new file renamed over it) while
// the build packs it: the settings document's movie check is the check of
// the movie packed beside it, never of the one saved meanwhile.
TEST_F(ChangingFiles, TheMovieCheckIsOfTheMoviePackedBesideTheDocument) {
  for (const Output& output : AllOutputs()) {
    if (!output.settings) continue;
    SetUp();
    SCOPED_TRACE(output.what);
    // Saved while its second MiB is read: packing it, not checking it first.
    modeltest::WriteMovie(moviePath, {.padding = 1200000});
    const std::string saved = modeltest::WriteMovie(projectFolder + "saved.swf", {.xMax = 12000, .padding = 1650001});
    const std::string original = Canonical(moviePath);
    int saves = 0;
    plat::SetFileReadHookForTesting([&](const std::string& hostPath, plat::FileReadStep step, uint64_t offset) {
      if (step == plat::FileReadStep::reading && offset >= (1u << 20) && saves == 0 && Canonical(hostPath) == original) {
        ++saves;
        ASSERT_EQ(rename(saved.c_str(), moviePath.c_str()), 0);
      }
    });
    const bool built = output.build(*this);
    plat::SetFileReadHookForTesting(nullptr);
    EXPECT_TRUE(built) << LastLog();
    EXPECT_EQ(saves, 1);
    const Packed packed = output.packed(*this);
    const auto movie = packed.find(output.movieName);
    EXPECT_TRUE(movie != packed.end());
    if (!built || movie == packed.end()) continue;
    u32 crc = 0;
    ASSERT_TRUE(ComputeCrc32(movie->second.data(), std::min<size_t>(movie->second.size(), kSwfStampBytes), crc));
    const std::vector<u32> words = CheckWords(output.settings(*this));
    EXPECT_EQ(words[2], words[0] & crc);
    EXPECT_EQ(words[3], words[1] & u32(movie->second.size()));
  }
}

}  // namespace
