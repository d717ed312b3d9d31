// A file that an output cannot hold (a record's field could not count it,
// the install would not make it, the settings document could not give its
// size) is refused before the first output is made, in both generations:
// the message names the user's file, the output and what that output holds
// of it, and neither an output nor a staging folder is left. The large
// files are sparse, so that they cost neither disk nor time.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builders/output_sizes.h"
#include "builders/saver_archive.h"
#include "builders/swf_item.h"
#include "platform/byte_order.h"
#include "tests/builders/model_fixtures.h"
#include "tests/builders/saver_test_support.h"
#include "tests/support/test_support.h"

namespace {

using savertest::FolderEntries;

constexpr u64 kGiB = u64(1) << 30;

class OutputSizes : public savertest::AllOutputsTest {
 protected:
  // A sparse file below the project folder (its folders made); its host path.
  std::string Sparse(const std::string& relative, u64 length, const std::vector<u8>& head = {}) {
    std::string path = AddFile(relative, "");
    EXPECT_TRUE(gbtest::WriteSparseFile(path, length, head)) << path;
    return path;
  }

  // The refusal of `file`, too large for `output`, which holds `limit` bytes of it.
  static std::string TooLarge(const std::string& file, const std::string& output, const std::string& limit) {
    return "\"" + file + "\" is too large for \"" + output + "\", which can hold at most " + limit + " bytes of it.";
  }

  // That the last build was refused with `refusal` and left nothing.
  void ExpectRefusedBeforeAnythingIsMade(bool built, const std::string& refusal, const std::string& trace) {
    EXPECT_FALSE(built) << trace;
    EXPECT_EQ(LastLog(), refusal) << trace;
    EXPECT_TRUE(FolderEntries(outputFolder).empty()) << trace;
    EXPECT_TRUE(FolderEntries(workFolder).empty()) << trace;
  }
};

TEST_F(OutputSizes, AnExtraFileAnOutputCannotHoldIsRefusedBeforeAnythingIsMade) {
  const struct {
    const char* what;
    u64 length;  // of the extra file "big.bin"
    bool macSaver, winSaver, macInstaller, winInstaller;
    const char* output;  // the output it is too large for
    const char* limit;
  } cases[] = {
      // A record whose size word would wrap round to 2.
      {"the Windows saver", 0xFFFFFFF3u, false, true, false, false, "Aquarium.scr", "4294967280"},
      {"the Windows installer's saver", 0xFFFFFFF3u, false, false, false, true, "Aquarium.scr", "4294967280"},
      // A file of more than the install makes.
      {"the Mac installer", kGiB + 1, false, false, true, false, "Install_Aquarium.app", "1073741824"},
      {"all four outputs", 4 * kGiB + 100, true, true, true, true, "Install_Aquarium.app", "1073741824"},
  };
  for (const auto& c : cases) {
    SetUp();
    const std::string big = Sparse("big.bin", c.length);
    AddExtra(big);
    ExpectRefusedBeforeAnythingIsMade(BuildCurrent(c.macSaver, c.winSaver, c.macInstaller, c.winInstaller),
                                      TooLarge(big, c.output, c.limit), c.what);
  }
  // First generation: the Windows saver's archive, the installer's install.
  SetUp();
  const std::string wraps = Sparse("big.bin", 0xFFFFFFF3u);
  AddExtra(wraps);
  ExpectRefusedBeforeAnythingIsMade(BuildFirstGeneration(FirstGeneration::kWindowsSaver),
                                    TooLarge(wraps, "Aquarium.scr", "4294967280"), "first-generation Windows saver");
  SetUp();
  const std::string large = Sparse("big.bin", kGiB + 1);
  AddExtra(large);
  ExpectRefusedBeforeAnythingIsMade(BuildFirstGeneration(FirstGeneration::kInstaller),
                                    TooLarge(large, "InstallAquarium.app", "1073741824"), "first-generation installer");
}

TEST_F(OutputSizes, AFileInsideAnExtraFolderIsRefusedByTheInstallersNamingItself) {
  const std::string big = Sparse("Folder/deep/big.bin", kGiB + 1);
  AddFile("Folder/small.txt", "small");
  AddExtra(projectFolder + "Folder/");
  ExpectRefusedBeforeAnythingIsMade(BuildCurrent(true, false, true, false),
                                    TooLarge(big, "Install_Aquarium.app", "1073741824"), "current");
  ExpectRefusedBeforeAnythingIsMade(BuildFirstGeneration(FirstGeneration::kInstaller),
                                    TooLarge(big, "InstallAquarium.app", "1073741824"), "first generation");
}

TEST_F(OutputSizes, AMovieTooLongForTheSettingsDocumentsCheckIsRefused) {
  // The movie grows past what the check's size word holds, its header kept.
  ASSERT_TRUE(gbtest::WriteSparseFile(moviePath, 4 * kGiB, gbtest::ReadFile(moviePath)));
  ExpectRefusedBeforeAnythingIsMade(BuildCurrent(true, false, false, false),
                                    TooLarge(moviePath, "Aquarium.saver", "4294967295"), "Mac saver");
}

TEST_F(OutputSizes, TheFirstGenerationInstallerCountsItsMovieInThePlainFormItHoldsItIn) {
  // A compressed movie of a few bytes that expands past what the install
  // makes (its header announces the plain length).
  std::vector<u8> movie = modeltest::MovieBytes({.compressed = true});
  plat::PutLittle32(movie.data() + 4, u32(kGiB + 1));
  ASSERT_TRUE(gbtest::WriteFile(moviePath, movie));
  ExpectRefusedBeforeAnythingIsMade(BuildFirstGeneration(FirstGeneration::kInstaller),
                                    TooLarge(moviePath, "InstallAquarium.app", "1073741824"), "installer");
}

TEST_F(OutputSizes, TheWindowsInstallerRefusesASaverOrATextItsReadersWouldNotUnpack) {
  // Two files that the Windows saver holds, which together make it larger
  // than its installer's readers unpack.
  AddExtra(Sparse("first.bin", 600u << 20));
  AddExtra(Sparse("second.bin", 600u << 20));
  ExpectRefusedBeforeAnythingIsMade(
      BuildCurrent(false, true, false, true),
      "The Windows screen saver \"Aquarium.scr\" would be too large for \"Install_Aquarium.exe\", which can hold at "
      "most 1073741824 bytes of it: its movie and extra files take too much room.",
      "saver");

  // A ReadMe longer than they unpack.
  SetUp();
  const std::string readMe = Sparse("Notes.txt", kGiB + 1);
  list.SetInstallerReadMe(CPathName(readMe));
  list.SetInstallerHasReadMe(true);
  ExpectRefusedBeforeAnythingIsMade(BuildCurrent(false, false, false, true),
                                    TooLarge(readMe, "Install_Aquarium.exe", "1073741824"), "ReadMe");
}

TEST_F(OutputSizes, TheWindowsSaversLengthIsBoundedByWhatItsRecordsTakeAtMost) {
  // The bound that the Windows installer's check takes holds the saver
  // whole, texts that escaping makes longer and sub-items among them, and
  // stays close to it.
  AddExtra(AddFile("notes.txt", std::string(3000, 'n')));
  AddExtra(AddFile("a & b.txt", "ampersand"));
  list.GetRootItem()->SetWindowTitle(std::string(300, '&').c_str());
  CSwfItem* sub = list.GetRootItem()->AddSubItem();
  ASSERT_TRUE(sub->SetSwfFile(CPathName(moviePath)));
  sub->SetWindowTitle(std::string(200, '"').c_str());
  ASSERT_TRUE(BuildCurrent(false, true, false, false)) << LastLog();
  COutputFileProblem problem;
  u64 records = 0;
  ASSERT_TRUE(outputsize::CheckArchiveRecords(ItemSources(list.GetRootItem(), false), COutputRules{true, false},
                                              "Aquarium.scr", problem, &records));
  const CSaverArchive archive(list, "ssc0.dat");
  const u64 bound = archive.OutputLengthBound(savertest::WinEngineBytes().size(), records);
  const u64 length = gbtest::ReadFile(WinOutput()).size();
  EXPECT_GE(bound, length);
  EXPECT_LT(bound - length, u64(16) << 10);
  // The blank movie within its own bound.
  const std::string blank = outputFolder + "blank.swf";
  ASSERT_TRUE(WriteBlankSaverMovie(CPathName(blank)));
  EXPECT_LE(gbtest::ReadFile(blank).size(), kBlankSaverMovieLengthBound);
}

TEST_F(OutputSizes, ATextIsMeasuredWithTheLineEndsItIsStoredWith) {
  // Line ends become CR LF: a text of no more than the limit may pass it.
  const struct {
    const char* text;
    bool fits;  // within a limit of 10 bytes
  } cases[] = {{"0123456789", true}, {"01234\r\n789", true}, {"0123456\n89", false}, {"012345678\r", false},
               {"\n\n\n\n\n", true},  {"\n\n\n\n\n\n", false}, {"", true}};
  for (const auto& c : cases) {
    const std::string text = AddFile("text.txt", c.text);
    COutputFileProblem problem;
    EXPECT_EQ(outputsize::CheckInstallerText(CPathName(text), "Install.exe", problem, 10), c.fits) << c.text;
  }
}

}  // namespace
