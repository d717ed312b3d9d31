// Extra files listed one by one are checked with work that grows with their
// number, not with its square: each name is folded once and each path
// compared through sets, in the collection that every output and both
// generations share and in the check of the outputs against what the build
// reads. The work is counted in heap blocks (each fold, path and set entry
// takes its own: the names are longer than a string holds in place), which
// a busy machine does not change; the time it takes is build_benchmark's
// (scripts/bench).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builders/build_messages.h"
#include "builders/output_files.h"
#include "builders/saver_data_list.h"
#include "foundation/string_buffer.h"
#include "tests/builders/model_fixtures.h"
#include "tests/support/test_support.h"

namespace {

TEST(ListedExtraFiles, TheChecksBeforeABuildTakeWorkInProportionToTheFiles) {
  const std::string folder = gbtest::MakeTempFolder("listed-extra-files");
  const std::string movie = modeltest::WriteMovie(folder + "fish.swf");
  const std::string output = gbtest::MakeTempFolder("listed-extra-files-output");
  constexpr int kFew = 2000, kMany = 8000;
  std::vector<std::string> files;
  for (int i = 0; i < kMany; ++i) {
    files.push_back(folder + "an-extra-file-of-the-saver-" + std::to_string(i) + ".txt");
    ASSERT_TRUE(gbtest::WriteFile(files.back(), std::to_string(i)));
  }
  // A project of all four outputs with the first `count` files listed.
  auto project = [&](CSaverDataList& list, int count) {
    list.SetName("Aquarium");
    list.SetOutputFolder(CPathName(output));
    ASSERT_TRUE(list.GetRootItem()->SetSwfFile(CPathName(movie)));
    for (int i = 0; i < count; ++i) list.GetRootItem()->AddMoreFile(CPathName(files[size_t(i)]));
    list.SetOutputMacUniversal(true);
    list.SetOutputMacUniversalInstaller(true);
    list.SetOutputWin(true);
    list.SetOutputWinInstaller(true);
  };
  CSaverDataList few, many;
  project(few, kFew);
  project(many, kMany);
  // The output names, and the files as an output collects them.
  auto check = [](const CSaverDataList& list, int count) {
    CStringBuffer refusal;
    EXPECT_TRUE(list.ValidateOutputNames(&refusal)) << refusal.GetText();
    std::vector<CNamedSource> collected;
    COutputFileProblem problem;
    EXPECT_TRUE(CollectItemFiles(list.GetRootItem(), true, true, {}, kNameTakenMessage, collected, problem))
        << problem.a;
    EXPECT_EQ(collected.size(), size_t(count) + 1);
  };
  const int64_t fewBlocks = gbtest::BlocksAllocatedBy([&] { check(few, kFew); });
  const int64_t manyBlocks = gbtest::BlocksAllocatedBy([&] { check(many, kMany); });
  if (fewBlocks < 0) GTEST_SKIP() << "this build cannot count its heap blocks";
  // Four times the files take about four times the work; the square would
  // take sixteen.
  EXPECT_GT(fewBlocks, kFew);
  EXPECT_LT(manyBlocks, 6 * fewBlocks) << fewBlocks << " blocks for " << kFew << " files, " << manyBlocks
                                       << " for " << kMany;
}

}  // namespace
