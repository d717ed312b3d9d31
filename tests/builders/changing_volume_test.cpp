// Files of the user's that change while a build or an install reads them:
// a log that is being written, a ReadMe saved by an editor, a movie saved by
// its authoring tool. Each output holds every file as it was at one moment,
// whole, or the build fails naming the file; never zero bytes the file never
// held, a file cut short or one of two versions, with success. An install
// installs each file whole or fails and leaves nothing.
//
// The project's files lie on a pass-through volume that changes one file at
// a chosen moment of its reading (gb_change_at_read_fs, see
// gbtest::ChangingVolume): a test that cannot mount it skips. The builds
// are the tools of the build tree; what they built is read back with the
// builders' own readers and installs. Each case runs at the moments of a
// build that changes nothing: at each time the file is opened, at its first
// read or look for data, and part way through its reading.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builders/data_list.h"
#include "builders/install_items.h"
#include "builders/installer_builder.h"
#include "foundation/path_name.h"
#include "platform/forks.h"
#include "platform/host_paths.h"
#include "platform/roots.h"
#include "tests/builders/archive_test_support.h"
#include "tests/builders/model_fixtures.h"
#include "tests/builders/saver_test_support.h"
#include "tests/builders/tool_builds.h"
#include "tests/support/test_support.h"

namespace {

using buildtest::Noise;
using buildtest::ToolRun;
using gbtest::Bytes;
using savertest::AllOutputsTest;
using savertest::Packed;

constexpr size_t kMiB = size_t(1) << 20;

Bytes NoiseBytes(size_t size, uint32_t seed) {
  const std::string noise = Noise(size, seed);
  return Bytes(noise.begin(), noise.end());
}

// Letters only, so that the line ends of a text change nothing.
Bytes Letters(size_t size, uint32_t seed) {
  Bytes bytes = NoiseBytes(size, seed);
  for (uint8_t& byte : bytes) byte = uint8_t('a' + byte % 26);
  return bytes;
}

// The versions a file held: the one there when the build began, and the
// one the change made.
struct Versions {
  Bytes before, after;
};

// How `held` differs from both versions; "" when it is one of them whole.
std::string NotAVersion(const Bytes& held, const Versions& versions) {
  const Bytes* both[] = {&versions.before, &versions.after};
  const char* names[] = {"the file before the change", "the file after it"};
  size_t common[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    if (held == *both[i]) return std::string();
    const Bytes& version = *both[i];
    common[i] = size_t(std::mismatch(held.begin(), held.begin() + long(std::min(held.size(), version.size())),
                                     version.begin())
                           .first -
                       held.begin());
  }
  const int start = common[1] > common[0] ? 1 : 0;
  const size_t same = common[start];
  std::string text = std::to_string(held.size()) + " bytes: the first " + std::to_string(same) + " of " +
                     names[start] + " (" + std::to_string(both[start]->size()) + " bytes)";
  if (same == held.size()) return text + ", and nothing more";
  const auto rest = held.begin() + long(same);
  if (std::all_of(rest, held.end(), [](uint8_t byte) { return byte == 0; }))
    return text + ", then " + std::to_string(held.size() - same) + " zero bytes";
  const Bytes& other = *both[1 - start];
  if (other.size() == held.size() && std::equal(rest, held.end(), other.begin() + long(same)))
    return text + ", then the rest of " + names[1 - start];
  return text + ", then other bytes";
}

// Each output's copy of the file: none when the output is not there; an
// output that lacks the file holds an empty copy.
using Copies = std::vector<std::pair<std::string, std::optional<Bytes>>>;

// The build at one moment: its exit status and what it printed.
struct Outcome {
  int status = -1;
  std::string output;
};

// After a build at one moment: a build that failed says so and names the
// file; every output there holds the file whole, as one version.
void ExpectWholeOrNamed(const std::string& moment, const Outcome& outcome, const std::string& name,
                        const Copies& copies, const Versions& versions) {
  if (outcome.status != 0) {
    EXPECT_EQ(outcome.status, 1) << moment << ": " << outcome.output;
    EXPECT_NE(outcome.output.find(name), std::string::npos)
        << moment << ": the build failed without naming \"" << name << "\": " << outcome.output;
  }
  for (const auto& [output, copy] : copies) {
    if (!copy) {
      EXPECT_NE(outcome.status, 0) << moment << ": the build succeeded without " << output;
      continue;
    }
    EXPECT_EQ(NotAVersion(*copy, versions), "")
        << moment << ": " << output << " holds \"" << name << "\" as no version it had, after a build that "
        << (outcome.status == 0 ? "succeeded" : "failed");
  }
}

// A volume rule that watches `name` and never acts: the build's reading of
// the file, logged.
std::vector<std::string> Watch(const std::string& name) {
  return {"--file", name, "--at", "open:1000000000", "--do", "cut:0"};
}

// The project of each test lies in the source folder of a changing volume
// mounted at the project folder, whose log shows how the file was read;
// the outputs go to a folder of their own, emptied before each build.
class ChangingVolumeBuilds : public ::testing::Test {
 protected:
  void SetUp() override {
    static int runs = 0;
    base_ = gbtest::MakeTempFolder("changing-" + std::to_string(++runs));
    gbtest::SetEnvironment("HOME", Folder("home"));
    gbtest::SetEnvironment("TMPDIR", Folder("tmp"));
    ASSERT_TRUE(CPathName::CreateWorkFolder("changing-files"));
    CPathName probe(nullptr);
    ASSERT_TRUE(probe.SetInWorkFolder("x", true));
    workFolder_ = plat::ToHostPath(probe.GetParentFolder(true));
    source_ = Folder("source");
    project_ = Folder("project");
    out_ = Folder("out");
    modeltest::WriteMovie(source_ + "fish.swf", {.padding = 200000});
  }

  std::string Folder(const std::string& name) {
    return gbtest::MakeTempFolder(base_.substr(gbtest::TestRoot().size()) + name);
  }

  // The volume of the source folder at the project folder, with `rule` and
  // its log; null (the test then skips) when it cannot be mounted.
  std::unique_ptr<gbtest::ChangingVolume> Mount(std::vector<std::string> rule) {
    static_cast<void>(unlink(Log().c_str()));
    rule.insert(rule.end(), {"--log", Log()});
    auto volume = std::make_unique<gbtest::ChangingVolume>(source_, project_, rule);
    if (!volume->IsMounted()) volume.reset();
    return volume;
  }
  std::string Log() const { return base_ + "volume.log"; }

  // Runs a tool into the emptied output folder while the volume with
  // `rule` is mounted; none when it cannot be mounted.
  std::optional<Outcome> Build(const char* tool, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& rule) {
    EXPECT_EQ(plat::DeleteFolderContents(out_), noErr);
    const auto volume = Mount(rule);
    if (!volume) return std::nullopt;
    ToolRun run(tool, arguments, base_ + "run");
    Outcome outcome;
    outcome.status = run.Wait();
    outcome.output = run.Output();
    return outcome;
  }

  // How many times the build opens `name` when nothing changes; -1 when
  // the volume cannot be mounted.
  int OpensOf(const char* tool, const std::vector<std::string>& arguments, const std::string& name) {
    const std::optional<Outcome> still = Build(tool, arguments, Watch(name));
    if (!still) return -1;
    EXPECT_EQ(still->status, 0) << still->output;
    const int opens = OpensInLog();
    EXPECT_GT(opens, 0) << "the build never opened " << name;
    return opens;
  }

  // How many times the watched file was opened, by the volume's log.
  int OpensInLog() const {
    const std::string log = gbtest::ReadTextFile(Log());
    int opens = 0;
    for (size_t at = log.find("open "); at != std::string::npos; at = log.find("open ", at + 1))
      if (at == 0 || log[at - 1] == '\n') ++opens;
    return opens;
  }

  // The moments of a build that opens the file `opens` times: each open,
  // with `action` done just before it; or with `events`, at each of those
  // events of each open's reading. With `most`, only so many of the opens,
  // spread from the first to the last.
  static std::vector<std::vector<std::string>> Moments(const std::string& name, int opens, const std::string& action,
                                                       const std::vector<std::string>& events = {}, int most = 0) {
    std::vector<std::vector<std::string>> moments;
    const int count = most > 0 ? std::min(most, opens) : opens;
    for (int i = 0; i < count; ++i) {
      const int open = count > 1 ? 1 + i * (opens - 1) / (count - 1) : 1;
      if (events.empty())
        moments.push_back({"--file", name, "--at", "open:" + std::to_string(open), "--do", action});
      for (const std::string& event : events)
        moments.push_back({"--file", name, "--open", std::to_string(open), "--at", event, "--do", action});
    }
    return moments;
  }

  static std::string Describe(const std::vector<std::string>& rule) {
    std::string text;
    for (const std::string& part : rule) text += (text.empty() ? "" : " ") + part;
    return text;
  }

  // A project of the current generation in the source folder, building
  // into the output folder; its path on the volume.
  std::string Project(const std::vector<std::string>& extras, const buildtest::ChosenOutputs& chosen,
                      const std::string& readMe = "") {
    const std::string text = buildtest::CurrentProjectText(out_, extras, chosen, readMe);
    EXPECT_TRUE(gbtest::WriteFile(source_ + "project.gmx", text));
    return project_ + "project.gmx";
  }

  // What the Mac installer at `installer` installs, for a user of its own
  // whose home is gone again.
  static Packed Installed(const std::string& installer, const std::string& saverName = "Aquarium.saver") {
    const std::string home = std::getenv("HOME");
    Packed files = AllOutputsTest::InstalledFiles(installer, saverName);
    static_cast<void>(plat::DeleteTree(std::getenv("HOME")));
    gbtest::SetEnvironment("HOME", home);
    return files;
  }

  // The copy of `name` (an extra file or the movie) of each output of the
  // current generation chosen: the saver bundle's, the Windows saver's,
  // what the Mac installer installs and the saver of the Windows
  // installer's; with `readMe`, the Windows installer's ReadMe instead.
  // With `checksHold`, whether the settings document of each saver there
  // holds the check of the movie packed beside it.
  Copies CurrentCopies(const std::string& name, const buildtest::ChosenOutputs& chosen, bool readMe = false,
                       bool* checksHold = nullptr) {
    Copies copies;
    bool hold = true;
    auto add = [&](bool wanted, const char* output, const std::string& what, auto held) {
      if (!wanted) return;
      const std::string path = out_ + output;
      copies.emplace_back(what, gbtest::FileExists(path) ? std::optional<Bytes>(held(path)) : std::nullopt);
    };
    add(chosen.macSaver, "Aquarium.saver", ".saver", [&](const std::string& path) {
      CDataList readBack;
      hold = readBack.ReadSettingsFile(CPathName(path + "/Contents/Resources/ssc0.dat"));
      return gbtest::ReadFile(path + "/Contents/Resources/" + name);
    });
    add(chosen.winSaver, "Aquarium.scr", ".scr", [&](const std::string& path) {
      bool scrHolds = false;
      Bytes held = AllOutputsTest::ArchiveFiles(path, &scrHolds)[name];
      hold = hold && scrHolds;
      return held;
    });
    add(chosen.macInstaller, "Install Aquarium.app", "the Mac installer's install",
        [&](const std::string& path) { return Installed(path)[name]; });
    add(chosen.winInstaller, "Install Aquarium.exe",
        readMe ? "the Windows installer's ReadMe" : "the Windows installer's .scr", [&](const std::string& path) {
          Bytes text;
          Bytes held = savertest::WindowsInstallerFiles(path, workFolder_, "Aquarium.scr", &text)[name];
          return readMe ? text : held;
        });
    if (checksHold) *checksHold = hold;
    return copies;
  }

  // Builds the project of the current generation at each moment, with the
  // file `name` as it was before the change (and the version after it at
  // `saved`, for an action that takes it from there), and expects each
  // output to hold one version of it whole, or the build to name it; with
  // `checkMovie`, each saver's movie check to be the check of its movie.
  // The builds' outcomes, moment by moment.
  std::vector<Outcome> BuildAtMoments(const std::vector<std::vector<std::string>>& moments, const std::string& project,
                      const std::string& name, const Versions& versions, const std::string& saved,
                      const buildtest::ChosenOutputs& chosen, bool readMe = false, bool checkMovie = false) {
    std::vector<Outcome> outcomes;
    for (const auto& rule : moments) {
      EXPECT_TRUE(gbtest::WriteFile(source_ + name, versions.before));
      EXPECT_TRUE(gbtest::WriteFile(saved, versions.after));
      const std::optional<Outcome> outcome = Build("gb_build_project", {project}, rule);
      if (!outcome) {
        ADD_FAILURE() << Describe(rule) << ": the volume was not mounted";
        break;
      }
      outcomes.push_back(*outcome);
      bool checksHold = true;
      ExpectWholeOrNamed(Describe(rule), *outcome, name, CurrentCopies(name, chosen, readMe, &checksHold), versions);
      if (checkMovie) {
        EXPECT_TRUE(checksHold) << Describe(rule)
                                << ": a settings document checks another movie than the one beside it";
      }
    }
    return outcomes;
  }

  // Builds of the first generation and the projectors with `name` (saved
  // as `inSaver` in the saver) changed by `action` at the moments of
  // `events`, at `most` of the opens (see Moments).
  void BuildFirstGeneration(const std::string& name, const std::string& inSaver, const Versions& versions,
                            const std::string& action, const std::vector<std::string>& events, int most = 0);

  std::string base_, workFolder_, source_, project_, out_;
};

// The volume reads a file that holds still byte for byte, and changes the
// watched file at the moment its rule gives: a read past the new end is
// short. Gone, it leaves the folder as it was.
TEST_F(ChangingVolumeBuilds, TheVolumeReadsAStillFileByteForByteAndChangesTheWatchedOneAtItsMoment) {
  const Bytes still = NoiseBytes(3 * kMiB + 12345, 1), watched = NoiseBytes(3 * kMiB, 2);
  ASSERT_TRUE(gbtest::WriteFile(source_ + "still.bin", still));
  ASSERT_TRUE(gbtest::WriteFile(source_ + "watched.bin", watched));
  struct stat before;
  ASSERT_EQ(stat(project_.c_str(), &before), 0);
  {
    const auto volume = Mount({"--file", "watched.bin", "--at", "offset:" + std::to_string(2 * kMiB), "--do",
                               "cut:" + std::to_string(kMiB)});
    if (!volume) GTEST_SKIP() << "the changing volume cannot be mounted here";
    EXPECT_EQ(gbtest::ReadFile(project_ + "still.bin"), still);
    const Bytes read = gbtest::ReadFile(project_ + "watched.bin");
    // Read as far as the read that reached byte 2 MiB, which found the end.
    EXPECT_GT(read.size(), kMiB);
    EXPECT_LE(read.size(), 2 * kMiB);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), watched.begin()));
    struct stat cut;
    ASSERT_EQ(stat((project_ + "watched.bin").c_str(), &cut), 0);
    EXPECT_EQ(uint64_t(cut.st_size), kMiB);
    EXPECT_NE(gbtest::ReadTextFile(Log()).find("action 1 done"), std::string::npos) << gbtest::ReadTextFile(Log());
  }
  struct stat after;
  ASSERT_EQ(stat(project_.c_str(), &after), 0);
  EXPECT_EQ(after.st_dev, before.st_dev);
  EXPECT_TRUE(gbtest::FolderNames(project_).empty());
}

// A file cut from 3 MiB to 1 MiB while a Windows output packs it: an extra
// file of the Windows saver, and the Windows installer's ReadMe. Cut when
// the file has been measured and its reading begins, and again once its
// reading has passed 2 MiB.
TEST_F(ChangingVolumeBuilds, AFileCutWhileAWindowsOutputPacksItIsPackedWholeOrTheBuildNamesIt) {
  const Bytes text = Letters(3 * kMiB, 3);
  const Versions versions{text, Bytes(text.begin(), text.begin() + long(kMiB))};
  const struct {
    const char* what;
    std::string name;
    buildtest::ChosenOutputs outputs;
    bool readMe;
  } cases[] = {
      {"an extra file of the Windows saver", "log.txt", {false, false, true, false}, false},
      {"the Windows installer's ReadMe", "ReadMe.txt", {false, false, false, true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(gbtest::WriteFile(source_ + c.name, versions.before));
    const std::string project = c.readMe ? Project({}, c.outputs, c.name) : Project({c.name}, c.outputs);
    const int opens = OpensOf("gb_build_project", {project}, c.name);
    if (opens < 0) GTEST_SKIP() << "the changing volume cannot be mounted here";
    const std::vector<std::string> events = {"data:1", "offset:" + std::to_string(2 * kMiB)};
    BuildAtMoments(Moments(c.name, opens, "cut:" + std::to_string(kMiB), events), project, c.name, versions,
                   base_ + "unused", c.outputs, c.readMe);
  }
}

// A bigger version of an extra file saved by rename while the build runs:
// put in its place just before each time the build opens the file, after
// the build has measured it. The saver bundle and what the Mac installer
// installs hold the old file or the new one, whole.
TEST_F(ChangingVolumeBuilds, ABiggerFileRenamedOverAnExtraFileGoesInWholeOrTheBuildNamesIt) {
  const Versions versions{NoiseBytes(600000, 4), NoiseBytes(1500000, 5)};
  const std::string name = "notes.bin", saved = source_ + ".notes.bin.saved";
  const buildtest::ChosenOutputs outputs{true, true, false, false};
  ASSERT_TRUE(gbtest::WriteFile(source_ + name, versions.before));
  const std::string project = Project({name}, outputs);
  const int opens = OpensOf("gb_build_project", {project}, name);
  if (opens < 0) GTEST_SKIP() << "the changing volume cannot be mounted here";
  BuildAtMoments(Moments(name, opens, "rename:" + saved), project, name, versions, saved, outputs);
}

// A file rewritten in place, to as many other bytes, while a build reads
// it: each of the four outputs holds one version whole.
TEST_F(ChangingVolumeBuilds, AFileRewrittenWhileItIsReadGoesIntoEveryOutputAsOneVersion) {
  const Versions versions{NoiseBytes(2 * kMiB, 6), NoiseBytes(2 * kMiB, 7)};
  const std::string name = "notes.bin", saved = base_ + "saved.bin";
  ASSERT_TRUE(gbtest::WriteFile(source_ + name, versions.before));
  const std::string project = Project({name}, {});
  const int opens = OpensOf("gb_build_project", {project}, name);
  if (opens < 0) GTEST_SKIP() << "the changing volume cannot be mounted here";
  BuildAtMoments(Moments(name, opens, "rewrite:" + saved, {"offset:" + std::to_string(kMiB)}), project, name, versions,
                 saved, {});
}

// A writer that rewrites a file again and again while builds run, in
// place, with a shorter and a longer version in turn: from a read spread
// over a build's reading, and again every few reads. Every build fails
// naming the file or holds one version of it whole in every output; a
// build of a file rewritten at every read, which never holds still, fails.
TEST_F(ChangingVolumeBuilds, AFileThatAWriterKeepsRewritingGoesInWholeOrTheBuildNamesIt) {
  const Versions versions{NoiseBytes(2 * kMiB, 8), NoiseBytes(kMiB + kMiB / 4, 9)};
  const std::string name = "log.bin", saved = base_ + "saved.bin";
  ASSERT_TRUE(gbtest::WriteFile(source_ + name, versions.before));
  const std::string project = Project({name}, {});
  if (OpensOf("gb_build_project", {project}, name) < 0) GTEST_SKIP() << "the changing volume cannot be mounted here";
  const std::string log = gbtest::ReadTextFile(Log());
  int reads = 0;
  for (size_t at = log.find("\nread "); at != std::string::npos; at = log.find("\nread ", at + 1)) ++reads;
  const int rounds = buildtest::Rounds(16);
  std::vector<std::vector<std::string>> moments;
  moments.reserve(rounds);
  for (int round = 0; round < rounds; ++round)
    moments.push_back({"--file", name, "--at", "read:" + std::to_string(1 + round * reads / rounds), "--every",
                       std::to_string(1 + round % 4), "--do", "rewrite:" + saved});
  const std::vector<Outcome> outcomes = BuildAtMoments(moments, project, name, versions, saved, {});
  // The first round rewrote the file at every read.
  ASSERT_FALSE(outcomes.empty());
  EXPECT_EQ(outcomes.front().status, 1) << "a file rewritten at every read was packed: " << outcomes.front().output;
}

// The movie saved by rename while the build runs, just before each time
// the build opens it: the movie check of each saver's settings document
// is the check of the movie packed beside it, and that movie is one
// version whole.
TEST_F(ChangingVolumeBuilds, TheMovieCheckIsTheCheckOfTheMoviePackedBesideIt) {
  const Versions versions{modeltest::MovieBytes({.padding = 200000}),
                          modeltest::MovieBytes({.xMax = 22000, .padding = 300000})};
  const std::string name = "fish.swf", saved = source_ + ".fish.swf.saved";
  const std::string project = Project({}, {});
  const int opens = OpensOf("gb_build_project", {project}, name);
  if (opens < 0) GTEST_SKIP() << "the changing volume cannot be mounted here";
  BuildAtMoments(Moments(name, opens, "rename:" + saved), project, name, versions, saved, {}, false, true);
}

// A data file of an installer, stored as it is, cut from 3 MiB to 1 MiB
// while an install reads it (the installer being replaced meanwhile): the
// install fails and leaves nothing, or installs one version whole.
TEST_F(ChangingVolumeBuilds, AnInstallOfADataFileThatShrinksFailsAndLeavesNothing) {
  // The installer of a saver whose movie is stored as it is.
  const std::string saver = Folder("Aquarium.saver");
  const Bytes movie = NoiseBytes(3 * kMiB, 10);
  ASSERT_TRUE(savertest::PutFile(saver + "Contents/Info.plist", "<plist/>"));
  ASSERT_TRUE(savertest::PutFile(saver + "Contents/Resources/movie.swf", std::string(movie.begin(), movie.end())));
  const std::string resources = Folder("source/Installer.app/Contents/Resources");
  CInstallerBuilder builder;
  CInstallItem* item = AddInstallItem(builder, CInstallItem::kScreenSaver, CInstallItem::kCurrentUser);
  ASSERT_TRUE(AddInstallTree(builder, CPathName(saver), item));
  ASSERT_TRUE(builder.WriteInstallFiles(CPathName(resources)));
  CInstallFile* file = builder.FindFileByName("movie.swf");
  ASSERT_TRUE(file);
  file->SetCompressed(false);
  const std::string name = "Installer.app/Contents/Resources/" + file->GetDataForkFileName();
  ASSERT_TRUE(builder.WriteScript(CPathName(resources + "installer.dat")));
  const Versions versions{movie, Bytes(movie.begin(), movie.begin() + long(kMiB))};

  // One install with the rule's volume into a home of its own: whether it
  // succeeded, and the home.
  int installs = 0;
  auto install = [&](const std::vector<std::string>& rule) -> std::optional<std::pair<bool, std::string>> {
    EXPECT_TRUE(gbtest::WriteFile(source_ + name, versions.before));
    const std::string home = Folder("install-home-" + std::to_string(++installs));
    const auto volume = Mount(rule);
    if (!volume) return std::nullopt;
    gbtest::SetEnvironment("HOME", home);
    plat::SetApplicationBundle(project_ + "Installer.app");
    CInstallerBuilder installing;
    const bool installed = installing.Install();
    gbtest::UseBuildBundle();
    return std::make_pair(installed, home);
  };
  const auto still = install(Watch(name));
  if (!still) GTEST_SKIP() << "the changing volume cannot be mounted here";
  ASSERT_TRUE(still->first);
  const std::string installed = "Library/Screen Savers/Aquarium.saver/Contents/Resources/movie.swf";
  ASSERT_EQ(gbtest::ReadFile(still->second + installed), movie);

  for (const auto& rule :
       Moments(name, OpensInLog(), "cut:" + std::to_string(kMiB), {"data:1", "offset:" + std::to_string(2 * kMiB)})) {
    const auto outcome = install(rule);
    ASSERT_TRUE(outcome);
    const std::string savers = outcome->second + "Library/Screen Savers/";
    if (outcome->first) {
      EXPECT_EQ(NotAVersion(gbtest::ReadFile(outcome->second + installed), versions), "")
          << Describe(rule) << ": an install that succeeded holds the movie as no version it had";
    } else {
      EXPECT_EQ(gbtest::FolderNames(savers), std::vector<std::string>())
          << Describe(rule) << ": a failed install left them";
    }
    static_cast<void>(plat::DeleteTree(outcome->second));
  }
}

// The first generation's saver, installer and Windows saver and the
// projectors (gb_build_legacy), with an extra file rewritten in place part
// way through each reading: each output holds one version whole, or the
// build fails naming the file.
TEST_F(ChangingVolumeBuilds, FirstGenerationOutputsAndProjectorsHoldOneVersionOfAnExtraFileRewrittenWhileItIsRead) {
  BuildFirstGeneration("notes.bin", "notes.bin", {NoiseBytes(2 * kMiB, 11), NoiseBytes(2 * kMiB, 12)},
                       "rewrite:" + base_ + "saved.bin", {"offset:" + std::to_string(kMiB)});
}

// The same with the movie saved by rename just before the build opens it,
// at moments spread over the build (the first generation's saver holds it
// as "ssaver.swf").
TEST_F(ChangingVolumeBuilds, FirstGenerationOutputsAndProjectorsHoldOneVersionOfTheMovieSavedWhileTheyAreBuilt) {
  BuildFirstGeneration("fish.swf", "ssaver.swf",
                       {modeltest::MovieBytes({.padding = 200000}),
                        modeltest::MovieBytes({.xMax = 22000, .padding = 300000})},
                       "rename:" + source_ + ".fish.swf.saved", {}, 11);
}

void ChangingVolumeBuilds::BuildFirstGeneration(const std::string& name, const std::string& inSaver, const Versions& versions,
                                         const std::string& action, const std::vector<std::string>& events, int most) {
  const std::string saved = action.substr(action.find(':') + 1);
  ASSERT_TRUE(gbtest::WriteFile(source_ + "notes.bin", versions.before));
  ASSERT_TRUE(gbtest::WriteFile(source_ + name, versions.before));
  // The project, written through a volume that changes nothing (its files
  // are read as it is written), building into one output folder, emptied
  // before each build.
  {
    const auto volume = Mount(Watch(name));
    if (!volume) GTEST_SKIP() << "the changing volume cannot be mounted here";
    buildtest::WriteLegacyProject(project_ + "legacy.xml", project_, out_, {"notes.bin"});
  }
  const std::string file = project_ + "legacy.xml";
  const int opens = OpensOf("gb_build_legacy", {file, out_}, name);
  for (const auto& rule : Moments(name, opens, action, events, most)) {
    ASSERT_TRUE(gbtest::WriteFile(source_ + name, versions.before));
    ASSERT_TRUE(gbtest::WriteFile(saved, versions.after));
    const std::optional<Outcome> outcome = Build("gb_build_legacy", {file, out_}, rule);
    ASSERT_TRUE(outcome);
    Copies copies;
    auto add = [&](const char* output, auto holds) {
      if (gbtest::FileExists(out_ + output)) copies.emplace_back(output, holds(out_ + output));
    };
    add("Aquarium.saver", [&](const std::string& path) { return AllOutputsTest::BundleFiles(path)[inSaver]; });
    add("InstallAquarium.app", [&](const std::string& path) { return Installed(path)[inSaver]; });
    for (const char* archive : {"Aquarium.scr", "Reef.exe"})
      add(archive, [&](const std::string& path) { return AllOutputsTest::ArchiveFiles(path)[name]; });
    for (const char* bundle : {"Reef Intel.app", "Reef.app"})
      add(bundle, [&](const std::string& path) { return AllOutputsTest::BundleFiles(path)[name]; });
    if (outcome->status == 0) {
      EXPECT_EQ(copies.size(), 6u) << Describe(rule);
    }
    ExpectWholeOrNamed(Describe(rule), *outcome, name, copies, versions);
  }
}

}  // namespace
