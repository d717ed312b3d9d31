// The first-generation build: the saver bundle and the installer bundle of
// a CSaverProject, with their progress texts.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "builders/data_archive.h"
#include "builders/installer_builder.h"
#include "builders/mac_saver_bundle.h"
#include "builders/saver_archive.h"
#include "builders/saver_data_list.h"
#include "builders/saver_builder.h"
#include "builders/saver_project.h"
#include "builders/saver_project_builder.h"
#include "builders/settings_document.h"
#include "builders/swf_item.h"
#include "foundation/crc32.h"
#include "foundation/png_image.h"
#include "platform/controls.h"
#include "platform/ui_driver.h"
#include "platform/windows.h"
#include "tests/builders/archive_test_support.h"
#include "tests/builders/model_fixtures.h"
#include "tests/builders/saver_test_support.h"
#include "tests/foundation/image_fixtures.h"
#include "tests/support/test_support.h"
#include "ui/dialog_window.h"
#include "ui/static_text.h"

namespace {

using gbtest::Bytes;
using gbtest::WordAt;
using savertest::FolderEntries;
using savertest::PutFile;

// The two texts a saver build logs, the start and the completion, in that order; BuildSaver's
// whole log is compared to this list, so any further progress text in a saver build would fail the
// tests that use it.
const std::vector<std::string> kSaverTexts = {"Creating screen saver", "Completed Screen Saver"};

// Each test gets a fresh work folder, template tree, project folder and output folder, so no build
// sees files left by another test.
class FirstGenerationBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counts the tests run in this process and names each test's folders with the count: the third
    // test to run uses "first-generation-3", "fg-templates-3", "fg-project-3" and "fg-output-3".
    static int runs = 0;
    const std::string run = std::to_string(++runs);
    ASSERT_TRUE(CPathName::CreateWorkFolder(("first-generation-" + run).c_str()));
    // The work folder's path is read back through a name inside it; its parent comes with a
    // trailing separator, which concatenations such as workFolder + "fish.swf" below rely on.
    CPathName probe(nullptr);
    ASSERT_TRUE(probe.SetInWorkFolder("x", true));
    workFolder = probe.GetParentFolder(true);

    const std::string templates = gbtest::MakeTempFolder("fg-templates-" + run);
    engines = templates + "ss/u/";
    installers = templates + "ssin/u/";
    // The engine template carries the placeholder the build replaces with the saver's class name,
    // as the saver test checks.
    Put(engines + "fssx", Text(savertest::MacEngineBytes()));
    Put(engines + "English.lproj/Localizable.strings", "saver strings");
    // Only the English strings are expected in a built saver; this French folder shows up in the
    // folder listings if a build copies it.
    Put(engines + "French.lproj/Localizable.strings", "not copied");
    Put(engines + "Flash Player.plugin/Contents/Info.plist", "universal plug-in");
    // This plug-in is the one a saver that is not universal gets; a universal saver gets "Flash
    // Player.plugin" instead.
    Put(engines + "fprx/Contents/Info.plist", "plug-in");
    Put(installers + "Installer", Text(savertest::InstallerBytes()));
    // Marks the installer template executable (rwxr-xr-x), as an application's binary is; the
    // installer test compares the copied binary byte for byte.
    chmod((installers + "Installer").c_str(), 0755);
    Put(installers + "installer.icns", "icns");
    Put(installers + "main.rsrc", "resources");
    Put(installers + "English.lproj/Localizable.strings", "installer strings");
    // A built installer never carries this file: with a custom picture, splash.png is a 300 x 200
    // PNG drawn from that picture, and without one there is no splash.png at all.
    Put(installers + "splash.png", "not used by this installer");

    projectFolder = gbtest::MakeTempFolder("fg-project-" + run);
    outputFolder = gbtest::MakeTempFolder("fg-output-" + run);
    moviePath = modeltest::WriteMovie(projectFolder + "fish.swf");
    project.SetTemplateFolders(CPathName(engines), CPathName(installers));
    project.SetName("Aquarium");
    // SetMovie checks the movie and can refuse it; the hostile tests get an unchecked movie into a
    // project by reading it from a project file instead.
    ASSERT_TRUE(project.SetMovie(CPathName(moviePath)));
    project.SetOutputFolder(CPathName(outputFolder));
  }

  static std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
  // An ASSERT in a helper returns only from the helper, so a failed write is reported here and the
  // test goes on to fail at a later check.
  static void Put(const std::string& path, const std::string& contents) { ASSERT_TRUE(PutFile(path, contents)) << path; }
  // Returns the full path so that it can be handed straight to AddMoreFile.
  std::string AddFile(const std::string& relative, const std::string& contents) {
    Put(projectFolder + relative, contents);
    return projectFolder + relative;
  }

  // Each wrapper copies the builder's status log after the build, so log and LastText always show
  // the latest build's texts and never an earlier one's.
  bool BuildSaver(bool overwrite = true, CStaticText* progress = nullptr) {
    CSaverProjectBuilder::BuildRequest request;
    request.overwrite = overwrite;
    request.progress = progress;
    const bool built = builder.BuildSaver(CPathName(Saver()), request);
    log = builder.GetStatusLog();
    return built;
  }
  // No path is given: the builder takes the output folder and the project's name, giving
  // outputFolder + "Aquarium.scr", or "../Aquarium.scr" for a name that leaves the folder.
  bool BuildWindowsSaver(bool overwrite = true) {
    CSaverProjectBuilder::BuildRequest request;
    request.overwrite = overwrite;
    const bool built = builder.BuildWindowsSaver(request);
    log = builder.GetStatusLog();
    return built;
  }
  // An empty path means the default installer path; a path given without an extension comes back
  // with ".app" added, as the installer test shows.
  bool BuildInstaller(bool overwrite = true, const std::string& path = std::string()) {
    CSaverProjectBuilder::BuildRequest request;
    request.overwrite = overwrite;
    const bool built = builder.BuildInstaller(CPathName(path.empty() ? Installer() : path), request);
    log = builder.GetStatusLog();
    return built;
  }
  // An empty string when nothing was logged, so a find on it yields npos instead of reading past
  // an empty vector.
  std::string LastText() const { return log.empty() ? std::string() : log.back(); }

  std::string Saver() const { return outputFolder + "Aquarium.saver"; }
  std::string WindowsSaver() const { return outputFolder + "Aquarium.scr"; }
  std::string Installer() const { return outputFolder + "Install Aquarium.app"; }
  // Ends with a separator, so a file name can be appended directly.
  std::string Resources(const std::string& bundle) const { return bundle + "/Contents/Resources/"; }

  std::string engines, installers, projectFolder, outputFolder, workFolder, moviePath;
  CSaverProject project;
  // Declared after project, so project is constructed before the builder that holds a reference to
  // it; members are initialised in declaration order.
  CSaverProjectBuilder builder{project};
  std::vector<std::string> log;
};

TEST_F(FirstGenerationBuild, TheSaverBundleHoldsThePatchedEngineThePlainMovieAndTheRecord) {
  // A compressed movie goes in plain.
  ASSERT_TRUE(gbtest::WriteFile(moviePath, modeltest::MovieBytes({.compressed = true, .padding = 2000})));
  // One extra is a file and one is a folder; the folder goes into Resources whole, with its
  // content.
  project.AddMoreFile(CPathName(AddFile("sound.mp3", "sound")));
  Put(projectFolder + "Pictures/a.png", "a");
  project.AddMoreFile(CPathName(projectFolder + "Pictures/"));
  // The record's byte at 133 is checked below against the 1 set here.
  project.GetSettings().flashQuality = 1;
  ASSERT_TRUE(BuildSaver()) << LastText();
  EXPECT_EQ(log, kSaverTexts);

  EXPECT_EQ(FolderEntries(Saver() + "/Contents"), (std::vector<std::string>{"Info.plist", "MacOS/", "Resources/"}));
  // The movie fish.swf arrives under the fixed name ssaver.swf beside the record ssc0.dat; neither
  // the French strings nor "fprx" are copied into a universal saver.
  EXPECT_EQ(FolderEntries(Resources(Saver())),
            (std::vector<std::string>{"English.lproj/", "Flash Player.plugin/", "Pictures/", "sound.mp3", "ssaver.swf",
                                      "ssc0.dat"}));
  EXPECT_EQ(gbtest::ReadTextFile(Resources(Saver()) + "Pictures/a.png"), "a");

  // The unique name is derived from the project's name alone, and the project reports the same
  // value after the build.
  const std::string unique = UniqueSaverNameOf("Aquarium");
  EXPECT_EQ(project.GetUniqueName(), unique);
  EXPECT_EQ(gbtest::ReadTextFile(Saver() + "/Contents/Info.plist"),
            std::string(savertest::kInfoPlistHead) +
                "\t<key>CFBundleDevelopmentRegion</key>\n\t<string>English</string>\n"
                "\t<key>CFBundleExecutable</key>\n\t<string>fssx</string>\n"
                "\t<key>CFBundleIdentifier</key>\n\t<string>" +
                kBundleIdentifierPrefix + "screensaver." + unique +
                "</string>\n"
                "\t<key>CFBundleInfoDictionaryVersion</key>\n\t<string>6.0</string>\n"
                "\t<key>CFBundlePackageType</key>\n\t<string>BNDL</string>\n"
                "\t<key>CFBundleSignature</key>\n\t<string>FsXX</string>\n"
                "\t<key>CFBundleVersion</key>\n\t<string>1.0</string>\n"
                "\t<key>NSPrincipalClass</key>\n\t<string>OxSS" +
                unique + "</string>\n</dict>\n</plist>\n");
  const std::string engine = gbtest::ReadTextFile(Saver() + "/Contents/MacOS/fssx");
  // The engine now names the saver's own class, and no copy of the placeholder is left in it.
  EXPECT_NE(engine.find("OxSS" + unique), std::string::npos);
  EXPECT_EQ(engine.find(kSaverEnginePlaceholder), std::string::npos);

  const Bytes movie = gbtest::ReadFile(Resources(Saver()) + "ssaver.swf");
  ASSERT_GE(movie.size(), 3u);
  // "FWS" begins an uncompressed Flash movie, "CWS" a zlib-compressed one; the compressed movie
  // written above is therefore stored decompressed.
  EXPECT_EQ(std::string(movie.begin(), movie.begin() + 3), "FWS");
  const Bytes record = gbtest::ReadFile(Resources(Saver()) + "ssc0.dat");
  ASSERT_EQ(record.size(), 140u);
  u32 crc = 0;
  // The checksum starts from 0 and covers the first 1024 bytes of the stored movie.
  ComputeCrc32(movie.data(), 1024, crc);
  EXPECT_EQ(WordAt(record, 0), 1u);
  // The record holds the checksum masked by its own word at offset 36, so this check holds
  // whatever that mask is.
  EXPECT_EQ(WordAt(record, 12), crc & WordAt(record, 36));
  // The OR is zero only when all four words are zero.
  EXPECT_EQ(WordAt(record, 4) | WordAt(record, 40) | WordAt(record, 72) | WordAt(record, 76), 0u);
  EXPECT_EQ(record[133], 1);
  // Nothing is left in the work folder.
  EXPECT_TRUE(FolderEntries(workFolder).empty());
}

// A saver that is not universal carries "fprx" in place of the universal plug-in.
TEST_F(FirstGenerationBuild, ASaverThatIsNotUniversalGetsTheOtherPlugIn) {
  project.SetUniversalBinary(false);
  ASSERT_TRUE(BuildSaver()) << LastText();
  EXPECT_EQ(FolderEntries(Resources(Saver())),
            (std::vector<std::string>{"English.lproj/", "fprx/", "ssaver.swf", "ssc0.dat"}));
}

TEST_F(FirstGenerationBuild, AnExistingSaverIsReplacedOnlyWhenAsked) {
  Put(Saver() + "/old", "old saver");
  // Without overwrite the build refuses, names the existing saver's path and leaves its content
  // alone.
  EXPECT_FALSE(BuildSaver(false));
  EXPECT_NE(LastText().find(Saver()), std::string::npos) << LastText();
  EXPECT_EQ(FolderEntries(Saver()), std::vector<std::string>{"old"});
  ASSERT_TRUE(BuildSaver(true)) << LastText();
  // With overwrite the whole bundle is replaced: the old file inside it is gone, not merged with
  // the new content.
  EXPECT_EQ(FolderEntries(Saver()), std::vector<std::string>{"Contents/"});
}

TEST_F(FirstGenerationBuild, HostileProjectsFailCleanly) {
  const std::string notMovie = AddFile("notes.txt", "plain text");
  // A compressed header that claims 64 bytes, then no zlib stream.
  const char damagedBytes[] = "CWS\x06\x40\x00\x00\x00garbage";
  // The size minus one drops the array's terminating NUL byte from the file.
  const std::string damaged = AddFile("damaged.swf", std::string(damagedBytes, sizeof damagedBytes - 1));
  struct Case {
    const char* what;
    std::string movie;                  // set directly, past SetMovie's check
    std::vector<std::string> extras;    // files in the project folder
    std::string reason;                 // what the last text holds
  };
  const Case cases[] = {
      {"no movie", "", {}, "no movie"},
      {"missing movie", projectFolder + "gone.swf", {}, "gone.swf"},
      {"not a movie", notMovie, {}, "is not a Flash movie"},
      {"damaged movie", damaged, {}, "damaged.swf"},
      {"extra on the movie's name", moviePath, {"ssaver.swf"}, "ssaver.swf"},
      {"extra on the record's name", moviePath, {"SSC0.DAT"}, "SSC0.DAT"},
      {"extra on a template's name", moviePath, {"english.lproj"}, "english.lproj"},
      {"two extras of one name", moviePath, {"a/x.txt", "b/x.txt"}, "x.txt"},
      {"missing extra", moviePath, {"gone/x.txt"}, "x.txt"},
  };
  // The earlier saver is written once, before the cases, so each case shows that a refused build
  // leaves it in place.
  Put(Saver() + "/old", "old saver");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh project for each case; files created for earlier cases stay in the project folder,
    // but only this case's extras are listed in it.
    CSaverProject hostile;
    // The movie as a project file names it, unchecked.
    const std::string file = projectFolder + "hostile.xml";
    ASSERT_TRUE(gbtest::WriteFile(file, "<screen_saver swf=\"" + c.movie + "\" name=\"Aquarium\" />"));
    ASSERT_TRUE(hostile.ReadXmlFile(CPathName(file)));
    EXPECT_EQ(hostile.GetMovie().IsEmpty(), c.movie.empty());
    for (const std::string& extra : c.extras) {
      // Extras under "gone" are never created, so the project lists a file that does not exist.
      if (extra.find("gone") == std::string::npos) AddFile(extra, "x");
      hostile.AddMoreFile(CPathName(projectFolder + extra));
    }
    // No output folder is set on this project, because BuildSaver is given the saver's path
    // directly.
    hostile.SetTemplateFolders(CPathName(engines), CPathName(installers));
    CSaverProjectBuilder hostileBuilder(hostile);
    CSaverProjectBuilder::BuildRequest request;
    request.overwrite = true;
    EXPECT_FALSE(hostileBuilder.BuildSaver(CPathName(Saver()), request));
    ASSERT_FALSE(hostileBuilder.GetStatusLog().empty());
    // The reason for refusing is the last text logged.
    const std::string reason = hostileBuilder.GetStatusLog().back();
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    // The earlier saver stays; nothing else is written.
    EXPECT_EQ(FolderEntries(outputFolder), std::vector<std::string>{"Aquarium.saver/"});
    EXPECT_EQ(FolderEntries(Saver()), std::vector<std::string>{"old"});
    // A refused build leaves nothing behind in the work folder either.
    EXPECT_TRUE(FolderEntries(workFolder).empty());
  }
}

TEST_F(FirstGenerationBuild, AMissingTemplateIsNamed) {
  unlink((engines + "fssx").c_str());
  EXPECT_FALSE(BuildSaver());
  // The missing template is named by its full path, and nothing is made in the output folder.
  EXPECT_NE(LastText().find(engines + "fssx"), std::string::npos) << LastText();
  EXPECT_TRUE(FolderEntries(outputFolder).empty());
}

TEST_F(FirstGenerationBuild, TheProgressTextGoesToTheStatusControl) {
  // Windows left by other tests are disposed of first, and disposed of again at the end, so this
  // test's window is the only one drawn.
  plat::DisposeAllWindows();
  plat::UiDriver::Get().SetQuiet(true);
  CDialogWindow window;
  ASSERT_TRUE(window.Create(100, 100, 400, 300, 0, nullptr));
  Rect bounds = {10, 10, 30, 390};
  CStaticText status;
  ASSERT_TRUE(status.Create(&window, FourCC("sSta"), &bounds, ""));
  ASSERT_TRUE(BuildSaver(true, &status));
  // The control keeps the last text, and at least two draws mean each of the two texts was shown.
  EXPECT_EQ(plat::ControlText(status.GetControlRef()), "Completed Screen Saver");
  EXPECT_GE(status.GetControlRef()->drawCount, 2);
  plat::DisposeAllWindows();
}

// The Windows saver's archive, byte for byte: nothing before the end
// marker, then the movie, the extra files, the blank movie and the
// settings document, then the trailer.
TEST_F(FirstGenerationBuild, TheWindowsSaverIsAnArchiveOfItsOwn) {
  // The movie goes in as it is, compressed.
  ASSERT_TRUE(gbtest::WriteFile(moviePath, modeltest::MovieBytes({.compressed = true, .padding = 300})));
  const std::string first = AddFile("sound.mp3", "sound");
  // The length of 5 keeps the embedded NUL byte and the 0xFF in the file's content.
  const std::string second = AddFile("Pictures/a.png", std::string("\0png\xFF", 5));
  project.AddMoreFile(CPathName(first));
  project.AddMoreFile(CPathName(second));
  SaverEngineSettings& settings = project.GetSettings();
  settings.flashQuality = 1;
  settings.hasBackgroundColor = 1;
  // Read back below from the settings document as the same value.
  settings.backgroundColor = 0x00332211;
  settings.exitOnMouseMove = 0;
  settings.exitOnMouseClick = 1;
  settings.exitOnKeyPress = 0;
  settings.hideMouseCursor = 0;
  ASSERT_TRUE(BuildWindowsSaver()) << LastText();
  // The Windows saver logs its own pair of texts, and only the .scr file is made in the output
  // folder.
  EXPECT_EQ(log, (std::vector<std::string>{"Creating Windows screen saver", "Completed Windows Screen Saver"}));
  EXPECT_EQ(FolderEntries(outputFolder), std::vector<std::string>{"Aquarium.scr"});
  // Neither the blank movie nor "ss.dat" is left in the work folder.
  EXPECT_TRUE(FolderEntries(workFolder).empty());

  const std::string blankPath = projectFolder + "blank.swf";
  // The blank movie is written again here so that its bytes can be compared with the archived one.
  ASSERT_TRUE(WriteBlankSaverMovie(CPathName(blankPath)));
  Bytes expected;
  gbtest::AppendRecord(expected, 0, {});
  // The movie keeps its own name, fish.swf, and the extra in the Pictures folder is stored by its
  // base name, a.png.
  const std::pair<std::string, std::string> named[] = {
      {"fish.swf", moviePath}, {"sound.mp3", first}, {"a.png", second}, {"__saver.swf", blankPath}};
  for (const auto& [name, path] : named) {
    Bytes fields;
    // Each named record holds the file's bytes as a blob, then its name as a string.
    gbtest::AppendBlob(fields, gbtest::ReadFile(path));
    gbtest::AppendString(fields, name);
    gbtest::AppendRecord(expected, 5, fields);
  }
  // The settings record's blob, the only part with random words, is taken
  // from where it must stand: after the named files, before its three
  // words and the trailer.
  const Bytes file = gbtest::ReadFile(WindowsSaver());
  ASSERT_GT(file.size(), expected.size() + 16);
  // The document is the stretch between the named records and the last 16 bytes; as the settings
  // record is rebuilt from that stretch, the comparison at 787 checks every byte except the
  // document's own, which 789 checks by its start.
  const Bytes document(file.begin() + ptrdiff_t(expected.size()), file.end() - 16);
  Bytes fields;
  gbtest::AppendBlob(fields, document);
  gbtest::AppendRecord(expected, 1, fields);
  gbtest::AppendTrailer(expected);
  EXPECT_EQ(file, expected);
  const std::string text(document.begin(), document.end());
  // rfind at 0 is a starts-with test; the expected text has two spaces after "windows", compared
  // exactly.
  EXPECT_EQ(text.rfind("<xml version=\"1.0\">\n<windows  exit_on_mouse_move=\"false\" exit_on_mouse_click=\"true\" "
                      "exit_on_key_press=\"false\" hide_mouse_cursor=\"false\">\n<window swf=\"fish.swf\" ",
                      0),
            0u)
      << text;

  // Our reader takes it back: the files, and a settings document that
  // carries the project's values and passes its movie check.
  CDataArchiveReader reader;
  ASSERT_TRUE(reader.Open(CPathName(WindowsSaver())));
  ASSERT_TRUE(reader.Load()) << reader.GetError();
  std::vector<std::string> names;
  for (const auto& entry : reader.GetNamedFiles()) names.push_back(entry.item->GetName());
  // The reader returns the files in the reverse of the order they were written: fish, sound, a.png
  // and the blank movie come back as the blank movie, a.png, sound and fish.
  EXPECT_EQ(names, (std::vector<std::string>{"__saver.swf", "a.png", "sound.mp3", "fish.swf"}));
  // The reader unpacks the files into the work folder, which is why the movie can be read there.
  EXPECT_EQ(gbtest::ReadFile(workFolder + "fish.swf"), gbtest::ReadFile(moviePath));
  CPathName settingsPath(nullptr);
  ASSERT_TRUE(reader.GetSettingsPath(settingsPath));
  CSaverDataList readBack;
  ASSERT_TRUE(readBack.ReadSettingsFile(settingsPath)) << readBack.GetReadStatus();
  EXPECT_FALSE(readBack.GetExitOnMouseMove());
  EXPECT_TRUE(readBack.GetExitOnMouseClick());
  EXPECT_FALSE(readBack.GetExitOnKeyPress());
  EXPECT_FALSE(readBack.GetHideMouseCursor());
  const CSwfItem* root = readBack.GetRootItem();
  EXPECT_EQ(root->GetSwfFile().GetName(false), "fish.swf");
  EXPECT_EQ(root->GetFlashQuality(), 1);
  EXPECT_TRUE(root->GetUseFlashBgColor());
  EXPECT_EQ(root->GetFlashBgColor(), 0x00332211u);
  // The unpacked files, the reader and the settings file are each removed in turn, after which the
  // work folder must be empty.
  reader.DeleteUnpackedFiles();
  ASSERT_TRUE(reader.Close());
  settingsPath.Delete();
  EXPECT_TRUE(FolderEntries(workFolder).empty());
}

TEST_F(FirstGenerationBuild, AnExistingWindowsSaverIsReplacedOnlyWhenAskedAndAFolderNever) {
  Put(WindowsSaver(), "previous");
  EXPECT_FALSE(BuildWindowsSaver(false));
  EXPECT_NE(LastText().find(WindowsSaver()), std::string::npos) << LastText();
  EXPECT_EQ(gbtest::ReadTextFile(WindowsSaver()), "previous");
  ASSERT_TRUE(BuildWindowsSaver(true)) << LastText();
  std::vector<gbtest::ArchiveRecord> records;
  EXPECT_TRUE(gbtest::WalkArchive(gbtest::ReadFile(WindowsSaver()), records));
  // Four records for a project with no extras, in the layout of the test above: the leading
  // record, the movie, the blank movie and the settings.
  EXPECT_EQ(records.size(), 4u);
  EXPECT_EQ(FolderEntries(outputFolder), std::vector<std::string>{"Aquarium.scr"});

  unlink(WindowsSaver().c_str());
  Put(WindowsSaver() + "/inside", "kept");
  // A folder on the saver's path is refused even with overwrite, and its content is kept.
  EXPECT_FALSE(BuildWindowsSaver(true));
  EXPECT_NE(LastText().find("is a folder"), std::string::npos) << LastText();
  EXPECT_EQ(FolderEntries(WindowsSaver()), std::vector<std::string>{"inside"});
  EXPECT_TRUE(FolderEntries(workFolder).empty());
}

TEST_F(FirstGenerationBuild, HostileWindowsSaversFailCleanly) {
  const std::string notMovie = AddFile("notes.txt", "plain text");
  const std::string blankNamed = AddFile("movies/__saver.swf", "");
  // A real movie under the blank movie's name, so it passes the movie check and is refused for the
  // name alone.
  ASSERT_TRUE(gbtest::WriteFile(blankNamed, modeltest::MovieBytes({})));
  Put(projectFolder + "Folder/inside.txt", "inside");
  // With the "gone" folder in front, this extra is never created; the refusal has to name all 300
  // bytes of it.
  const std::string longName(300, 'n');
  struct Case {
    const char* what;
    std::string movie;                // set directly, past SetMovie's check
    std::vector<std::string> extras;  // files in the project folder
    std::string name = "Aquarium";
    std::string reason;  // what the last text holds
  };
  const Case cases[] = {
      {"no movie", "", {}, "Aquarium", "no movie"},
      {"missing movie", projectFolder + "gone.swf", {}, "Aquarium", "gone.swf"},
      {"not a movie", notMovie, {}, "Aquarium", "is not a Flash movie"},
      {"a movie on the blank movie's name", blankNamed, {}, "Aquarium", "__saver.swf"},
      {"an extra on the blank movie's name", moviePath, {"x/__SAVER.swf"}, "Aquarium", "__SAVER.swf"},
      {"an extra on the settings' name", moviePath, {"ss.dat"}, "Aquarium", "ss.dat"},
      {"an extra on the unpacked settings' name", moviePath, {"fp.dat"}, "Aquarium", "fp.dat"},
      {"an extra on the movie's name", moviePath, {"x/fish.swf"}, "Aquarium", "fish.swf"},
      {"two extras of one name", moviePath, {"a/x.txt", "b/X.txt"}, "Aquarium", "X.txt"},
      {"missing extra", moviePath, {"gone/x.txt"}, "Aquarium", "x.txt"},
      {"an extra name of 300 bytes", moviePath, {"gone/" + longName}, "Aquarium", longName},
      {"an extra folder", moviePath, {"Folder/"}, "Aquarium", "Folder"},
      {"a name that leaves the folder", moviePath, {}, "../Aquarium", "../Aquarium.scr"},
  };
  Put(WindowsSaver(), "previous");
  // The output folder's parent is listed before the cases, so a name leading out of the output
  // folder shows up as a change there.
  const std::string parent = CPathName(CPathName(outputFolder).GetParentFolder(true)).GetString();
  const std::vector<std::string> around = FolderEntries(parent);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSaverProject hostile;
    const std::string file = projectFolder + "hostile.xml";
    ASSERT_TRUE(gbtest::WriteFile(file, "<screen_saver swf=\"" + c.movie + "\" name=\"" + c.name + "\" />"));
    ASSERT_TRUE(hostile.ReadXmlFile(CPathName(file)));
    for (const std::string& extra : c.extras) {
      // Missing extras and folders are not created here; "Folder/" was already made above with a
      // file inside it.
      if (extra.find("gone") == std::string::npos && extra.back() != '/') AddFile(extra, "x");
      hostile.AddMoreFile(CPathName(projectFolder + extra));
    }
    // Needed because BuildWindowsSaver takes its path from the project's output folder and name.
    hostile.SetOutputFolder(CPathName(outputFolder));
    CSaverProjectBuilder hostileBuilder(hostile);
    CSaverProjectBuilder::BuildRequest request;
    request.overwrite = true;
    EXPECT_FALSE(hostileBuilder.BuildWindowsSaver(request));
    ASSERT_FALSE(hostileBuilder.GetStatusLog().empty());
    const std::string reason = hostileBuilder.GetStatusLog().back();
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    // The earlier saver stays; nothing else is written.
    EXPECT_EQ(FolderEntries(outputFolder), std::vector<std::string>{"Aquarium.scr"});
    EXPECT_EQ(gbtest::ReadTextFile(WindowsSaver()), "previous");
    EXPECT_EQ(FolderEntries(parent), around);
    EXPECT_TRUE(FolderEntries(workFolder).empty());
  }
}

// The installer's Info.plist is this fixed text, with nothing in it taken from the project's name.
const char kInstallerPlist[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist SYSTEM \"file://localhost/System/Library/DTDs/PropertyList.dtd\">\n"
    "<plist version=\"0.9\">\n"
    "<dict>\n"
    "\t<key>CFBundleIdentifier</key>\n\t<string>com.orrinvale.stationery</string>\n"
    "\t<key>CFBundleName</key>\n\t<string>Installer</string>\n"
    "\t<key>CFBundleGetInfoString</key>\n\t<string>Installer 1.0, installs a screen saver</string>\n"
    "\t<key>CFBundleShortVersionString</key>\n\t<string>Installer version 1.0</string>\n"
    "\t<key>CFBundlePackageType</key>\n\t<string>APPL</string>\n"
    "\t<key>CFBundleSignature</key>\n\t<string>Oxmk</string>\n"
    "\t<key>CFBundleExecutable</key>\n\t<string>Installer</string>\n"
    "\t<key>CFBundleVersion</key>\n\t<string>1.0</string>\n"
    "\t<key>CFBundleIconFile</key>\n\t<string>installer.icns</string>\n"
    "\t<key>CFBundleDevelopmentRegion</key>\n\t<string>English</string>\n"
    "\t<key>CFBundleInfoDictionaryVersion</key>\n\t<string>6.0</string>\n"
    "\t<key>LSPrefersCarbon</key>\n\t<true/>\n"
    "</dict>\n"
    "</plist>\n";

TEST_F(FirstGenerationBuild, TheInstallerBundleInstallsTheSaver) {
  // A 400 x 300 picture.
  const std::string picture = projectFolder + "picture.png";
  // A uniform grey picture of 400 x 300 pixels, 3 bytes each; the splash drawn from it comes out
  // 300 x 200.
  Bytes pixels(size_t(400) * 300 * 3, 200);
  ASSERT_TRUE(SaveRgbAsPngFile(400, 300, 24, pixels.data(), CPathName(picture), nullptr, 0));
  project.SetInstallerCustomPic(true);
  project.SetInstallerCustomPicSrc(CPathName(picture));
  project.SetInstallerReadme(true);
  project.SetInstallerReadmeSrc(CPathName(AddFile("read.txt", "read me")));
  project.SetInstallerLicense(true);
  project.SetInstallerLicenseSrc(CPathName(AddFile("licence", "licence")));
  // The extension is the installer's own.
  ASSERT_TRUE(BuildInstaller(true, outputFolder + "Install Aquarium")) << LastText();
  // An installer builds its saver first, so the saver's two texts come before the installer's
  // steps, in build order.
  EXPECT_EQ(log, (std::vector<std::string>{"Creating screen saver", "Completed Screen Saver", "Creating Installer",
                                           "Writing info", "Writing package", "Adding installer", "Adding alias",
                                           "Adding international files", "Adding custom picture", "Adding icon",
                                           "Adding read me", "Adding license", "Adding configuration", "Compressing",
                                           "Cleaning up...", "Completed Installer"}));
  EXPECT_EQ(FolderEntries(outputFolder), std::vector<std::string>{"Install Aquarium.app/"});
  // The alias keeps its Finder information in a sidecar of its own.
  EXPECT_EQ(FolderEntries(Installer()), (std::vector<std::string>{"._Installer", "Contents/", "Installer"}));
  EXPECT_EQ(gbtest::GetFolderFlags(Installer()), 0x2000);
  // readlink writes no terminating NUL; the zeroed buffer and the size less one leave the last
  // byte zero, so target always ends as a C string.
  char target[256] = {};
  ASSERT_GT(readlink((Installer() + "/Installer").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), "Contents/MacOS/Installer");
  EXPECT_EQ(FolderEntries(Installer() + "/Contents"),
            (std::vector<std::string>{"Info.plist", "MacOS/", "PkgInfo", "Resources/"}));
  EXPECT_EQ(gbtest::ReadTextFile(Installer() + "/Contents/Info.plist"), kInstallerPlist);
  EXPECT_EQ(gbtest::ReadTextFile(Installer() + "/Contents/PkgInfo"), "APPLOxmk");
  EXPECT_EQ(gbtest::ReadFile(Installer() + "/Contents/MacOS/Installer"), savertest::InstallerBytes());

  const std::string resources = Resources(Installer());
  std::vector<std::string> entries = FolderEntries(resources);
  // The resource names beginning with "data" vary from build to build, so they are taken from the
  // listing itself and the list is sorted to match the listing's order.
  std::vector<std::string> expected = {"English.lproj/", "License.txt", "ReadMe.txt",  "icd0.dat",   "installer.dat",
                                       "installer.icns", "main.rsrc",   "splash.png"};
  for (const std::string& entry : entries)
    if (entry.rfind("data", 0) == 0) expected.push_back(entry);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(gbtest::ReadTextFile(resources + "ReadMe.txt"), "read me");
  CPngImage splash;
  ASSERT_TRUE(splash.LoadFile(CPathName(resources + "splash.png")));
  EXPECT_EQ(splash.GetWidth(), 300u);
  EXPECT_EQ(splash.GetHeight(), 200u);
  const Bytes settings = gbtest::ReadFile(resources + "icd0.dat");
  ASSERT_EQ(settings.size(), 16u);
  // The flags word is compared as a whole; the next test, with no picture, read me or license,
  // expects 0x62.
  EXPECT_EQ(WordAt(settings, 0), 0x66u);

  // The script installs the saver's tree into the user's screen-saver folder.
  CInstallerBuilder script;
  ASSERT_TRUE(script.LoadScriptFile(CPathName(resources + "installer.dat")));
  // The script holds a single item, installed into the current user's screen-saver folder, and it
  // carries the saver's folder, movie and engine by name.
  ASSERT_EQ(script.GetItems().size(), 1u);
  EXPECT_EQ(script.GetItems()[0]->GetLocation(), u32(CInstallItem::kScreenSaver));
  EXPECT_EQ(script.GetItems()[0]->GetDomain(), u32(CInstallItem::kCurrentUser));
  EXPECT_NE(script.FindFolderByName("Aquarium.saver"), nullptr);
  EXPECT_NE(script.FindFileByName("ssaver.swf"), nullptr);
  EXPECT_NE(script.FindFileByName("fssx"), nullptr);
  // The saver built on the way is gone again.
  EXPECT_TRUE(FolderEntries(workFolder).empty());
}

TEST_F(FirstGenerationBuild, InstallerTextsThatAreMissingAreLeftOutAndAPictureThatDoesNotOpenFails) {
  // A read me whose source is missing is simply left out, and the build still succeeds.
  project.SetInstallerReadme(true);
  project.SetInstallerReadmeSrc(CPathName(projectFolder + "gone.txt"));
  ASSERT_TRUE(BuildInstaller()) << LastText();
  const std::string resources = Resources(Installer());
  EXPECT_FALSE(gbtest::FileExists(resources + "ReadMe.txt"));
  // Without a custom picture there is no splash.png, not even the template's own.
  EXPECT_FALSE(gbtest::FileExists(resources + "splash.png"));
  EXPECT_EQ(WordAt(gbtest::ReadFile(resources + "icd0.dat"), 0), 0x62u);
  // Kept so that the failed and the refused builds below can be shown to leave the installer as it
  // was.
  const std::vector<u8> before = gbtest::ReadFile(resources + "installer.dat");

  project.SetInstallerCustomPic(true);
  project.SetInstallerCustomPicSrc(CPathName(AddFile("picture.png", "not a picture")));
  // A picture that does not open fails the build, which names the picture.
  EXPECT_FALSE(BuildInstaller());
  EXPECT_NE(LastText().find("picture.png"), std::string::npos) << LastText();
  // The installer built before stays as it was; nothing is left behind.
  EXPECT_EQ(gbtest::ReadFile(resources + "installer.dat"), before);
  EXPECT_EQ(FolderEntries(outputFolder), std::vector<std::string>{"Install Aquarium.app/"});
  EXPECT_TRUE(FolderEntries(workFolder).empty());

  // An installer that exists is replaced only when asked.
  project.SetInstallerCustomPic(false);
  // The picture setting is off again, so this build is refused only because the installer exists
  // and overwrite is off.
  EXPECT_FALSE(BuildInstaller(false));
  EXPECT_EQ(gbtest::ReadFile(resources + "installer.dat"), before);
}

// Pictures of few bytes and many pixels as the installer's picture: the
// build holds no more for each than its bytes allow (64 times them and
// 16 MiB beside them, or 256 MiB). The PNG and a progressive JPEG of
// 6000 x 4000 pixels (160 KB) go in, as the project builder puts them in; a
// progressive frame of 13400 x 13400 pixels, whose coefficients do not fit
// that, fails the build, which says why.
TEST_F(FirstGenerationBuild, APictureOfFewBytesAndManyPixelsCostsTheInstallerNoMoreThanItsBytesAllow) {
  const std::string grey = projectFolder + "grey.png", progressive = projectFolder + "progressive.jpg",
                    huge = projectFolder + "huge.jpg";
  ASSERT_TRUE(gbtest::WriteLargePicture(gbtest::LargePicture::kOneBitGreyPng, 11000, 11000, grey));
  ASSERT_TRUE(gbtest::WriteLargePicture(gbtest::LargePicture::kProgressiveJpeg, 6000, 4000, progressive));
  // Only the start of a progressive JPEG is written, with a frame header declaring 13400 x 13400
  // pixels.
  ASSERT_TRUE(gbtest::WriteFile(huge, gbtest::MakeLargeProgressiveJpegStart(13400, 13400, 360000)));
  uint64_t plain = 0;
  {
    // The peak is measured without a picture, to give the baseline each picture's allowance is
    // added to.
    gbtest::HeapPeak peak;
    ASSERT_TRUE(BuildInstaller()) << LastText();
    plain = peak.GetPeak();
  }
  project.SetInstallerCustomPic(true);
  for (const std::string& picture : {grey, progressive, huge}) {
    SCOPED_TRACE(picture);
    project.SetInstallerCustomPicSrc(CPathName(picture));
    gbtest::HeapPeak peak;
    const bool built = BuildInstaller();
    // The allowance depends only on the picture file's size in bytes, never on the pixels it
    // declares.
    EXPECT_LE(peak.GetPeak(), plain + CPictureMemory(gbtest::ReadFile(picture).size()).GetLimit());
    // Only the huge frame fails; the other two pictures go in and come out as a 300 x 200 splash.
    EXPECT_EQ(built, picture != huge) << LastText();
    if (built) {
      CPngImage splash;
      ASSERT_TRUE(splash.LoadFile(CPathName(Resources(Installer()) + "splash.png")));
      EXPECT_EQ(splash.GetWidth(), 300u);
      EXPECT_EQ(splash.GetHeight(), 200u);
    } else {
      EXPECT_NE(LastText().find("huge.jpg\" is too large to draw: 13400 x 13400 pixels"), std::string::npos)
          << LastText();
    }
  }
  // Placed last, so that the build and splash checks still run when the heap cannot be measured.
  if (!gbtest::HeapPeak::IsAvailable()) GTEST_SKIP() << "this build cannot measure its heap";
}

// A picture whose data the codec finds damaged goes in as far as it could
// be read, and the build says it is damaged; one damaged beyond reading
// fails the build, which says so.
TEST_F(FirstGenerationBuild, ADamagedPictureIsNamed) {
  const std::vector<u8> good = gbtest::MakeJpeg(256, 256, 3, JCS_RGB, gbtest::SmoothPixels(256, 256, 3), 90);
  // The good JPEG without its final two bytes, the end-of-image marker FF D9; sixteen bytes 1 to
  // 16 go in, then the marker again.
  std::vector<u8> stray(good.begin(), good.end() - 2);
  for (u8 byte = 1; byte <= 16; ++byte) stray.push_back(byte);
  stray.insert(stray.end(), {0xFF, 0xD9});
  std::vector<u8> cut = good;
  // Sixteen bytes a third of the way in become 0x35, 0x3C and so on up to 0x9E, a step of 7; none
  // of them is 0xFF, which would start a marker.
  for (size_t i = 0; i < 16; ++i) cut[good.size() / 3 + i] = u8(0x35 + i * 7);
  project.SetInstallerCustomPic(true);
  const struct {
    const char* name;
    // A reference to the vector declared above, which outlives the array of cases.
    const std::vector<u8>& bytes;
    bool built;
    const char* text;
  } cases[] = {
      {"stray.jpg", stray, true, "stray.jpg\" is damaged: it may show wrong."},
      {"cut.jpg", cut, false, "cut.jpg\" is damaged and cannot be drawn."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(gbtest::WriteFile(projectFolder + c.name, c.bytes));
    project.SetInstallerCustomPicSrc(CPathName(projectFolder + c.name));
    EXPECT_EQ(BuildInstaller(), c.built) << LastText();
    // The damage note can come before the last text, since a picture that is read as far as it
    // goes lets the build carry on.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [&c](const std::string& text) { return text.find(c.text) != std::string::npos; }))
        << LastText();
    if (c.built) {
      EXPECT_TRUE(gbtest::FileExists(Resources(Installer()) + "splash.png"));
    }
  }
}

TEST_F(FirstGenerationBuild, AnInstallerNameThatLeavesTheFolderIsRefused) {
  project.SetName("../Aquarium");
  const std::string parent = CPathName(CPathName(outputFolder).GetParentFolder(true)).GetString();
  const std::vector<std::string> around = FolderEntries(parent);
  // An installer builds its saver first, so the refusal names the saver's path
  // "../Aquarium.saver", and neither the output folder nor its parent gains anything.
  EXPECT_FALSE(BuildInstaller());
  EXPECT_NE(LastText().find("../Aquarium.saver"), std::string::npos) << LastText();
  EXPECT_TRUE(FolderEntries(outputFolder).empty());
  EXPECT_EQ(FolderEntries(parent), around);
  EXPECT_TRUE(FolderEntries(workFolder).empty());
}

}  // namespace
