// Builds that are stopped at any moment, builds beside each other, and
// installs that are stopped: every output under its own name is the one
// that was there, byte for byte, or a whole new one; the next build leaves
// nothing behind in the output folder and the work folder (and takes
// nothing of the user's or of a live build); builds that write the same
// outputs take turns, so that the outputs all come from one build, and
// builds that share a work folder all succeed.
//
// The builds are the tools of the build tree (gb_build_project,
// gb_build_legacy), stopped with SIGKILL at moments spread over a build's
// duration; the installs run in forked children. Under the sanitizers the
// tests make fewer rounds.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "builders/data_list.h"
#include "builders/install_items.h"
#include "builders/installer_archive.h"
#include "builders/installer_builder.h"
#include "builders/saver_project.h"
#include "builders/staging_folder.h"
#include "foundation/file_operations.h"
#include "foundation/path_name.h"
#include "foundation/xml_writer.h"
#include "platform/forks.h"
#include "platform/owners.h"
#include "platform/roots.h"
#include "platform/text_encoding.h"
#include "tests/builders/archive_test_support.h"
#include "tests/builders/model_fixtures.h"
#include "tests/builders/tool_builds.h"
#include "tests/support/test_support.h"

namespace {

using buildtest::Noise;
using buildtest::Rounds;
using buildtest::ToolRun;
using buildtest::ToolUser;
using gbtest::Bytes;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// ---------------------------------------------------------------------------
// Outputs and what they hold

// An item under an output's name: missing, a file with its bytes, or a
// folder with every item below it.
struct Item {
  enum Kind { kMissing, kFile, kFolder } kind = kMissing;
  Bytes bytes;
  std::vector<std::pair<std::string, Bytes>> tree;
  bool operator==(const Item& other) const {
    return kind == other.kind && bytes == other.bytes && tree == other.tree;
  }
};

Item TakeItem(const std::string& path) {
  Item item;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return item;
  if (S_ISDIR(info.st_mode)) {
    item.kind = Item::kFolder;
    item.tree = gbtest::TreeContents(path + "/");
  } else {
    item.kind = Item::kFile;
    item.bytes = gbtest::ReadFile(path);
  }
  return item;
}

using Outputs = std::map<std::string, Item>;

Outputs TakeOutputs(const std::string& folder, const std::vector<std::string>& names) {
  Outputs outputs;
  for (const std::string& name : names) outputs[name] = TakeItem(folder + name);
  return outputs;
}

Bytes WithoutDigits(const Bytes& bytes) {
  Bytes out;
  for (uint8_t byte : bytes)
    if (byte < '0' || byte > '9') out.push_back(byte);
  return out;
}

// Whether two files are the same file of two builds of one project: equal,
// or differing only in the random check words of a settings document (in a
// text, its digits; the first generation's 140-byte engine settings, their
// values), also inside a compressed data file of an installer.
bool SameBuiltFile(const std::string& path, const Bytes& a, const Bytes& b) {
  if (a == b || WithoutDigits(a) == WithoutDigits(b)) return true;
  const std::string name = path.substr(path.rfind('/') + 1);
  if (name == "ssc0.dat" && a.size() == b.size()) return true;
  std::vector<u8> plainA, plainB;
  if (!UncompressBuffer(a.data(), a.size(), plainA) || !UncompressBuffer(b.data(), b.size(), plainB)) return false;
  return WithoutDigits(plainA) == WithoutDigits(plainB) || (plainA.size() == 140 && plainB.size() == 140);
}

// Why `item` is not a whole output like `reference` ("" when it is one): a
// bundle holds the same items, each the same file of another build; a
// single-file output is a packed archive that holds together from its
// trailer down to its end marker, with the same records, of which at most
// two (those that carry a settings document) differ, and those by a few
// bytes.
std::string WholeProblem(const Item& item, const Item& reference) {
  if (item.kind != reference.kind) return item.kind == Item::kMissing ? "missing" : "another kind of item";
  if (item.kind == Item::kFolder) {
    if (item.tree.size() != reference.tree.size()) return "holds " + std::to_string(item.tree.size()) + " of " +
                                                            std::to_string(reference.tree.size()) + " items";
    for (size_t i = 0; i < item.tree.size(); ++i) {
      if (item.tree[i].first != reference.tree[i].first) return "holds " + item.tree[i].first;
      if (!SameBuiltFile(item.tree[i].first, item.tree[i].second, reference.tree[i].second))
        return item.tree[i].first + " differs";
    }
    return std::string();
  }
  std::vector<gbtest::ArchiveRecord> records, expected;
  if (!gbtest::WalkArchive(item.bytes, records) || records.empty() || records.back().type != 0)
    return "an archive that does not hold together (" + std::to_string(item.bytes.size()) + " bytes)";
  if (!gbtest::WalkArchive(reference.bytes, expected)) return "a reference that does not hold together";
  if (records.size() != expected.size()) return "holds " + std::to_string(records.size()) + " records";
  int differing = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].type != expected[i].type) return "a record of another type";
    const Bytes fields(item.bytes.begin() + long(records[i].fieldsStart),
                       item.bytes.begin() + long(records[i].fieldsStart + records[i].size));
    const Bytes wanted(reference.bytes.begin() + long(expected[i].fieldsStart),
                       reference.bytes.begin() + long(expected[i].fieldsStart + expected[i].size));
    if (WithoutDigits(fields) == WithoutDigits(wanted)) continue;
    // Check words change a record by a few bytes at most, even compressed.
    if (fields.size() > wanted.size() + 64 || wanted.size() > fields.size() + 64) return "a record of another size";
    ++differing;
  }
  return differing <= 2 ? std::string() : std::to_string(differing) + " records differ";
}

// Each output is missing only where it was missing before, the one that was
// there before byte for byte, or a whole new one.
void ExpectWholeOrEarlier(const Outputs& now, const Outputs& before, const Outputs& reference,
                          const std::string& when) {
  for (const auto& [name, item] : now) {
    if (item == before.at(name)) continue;
    const std::string problem = WholeProblem(item, reference.at(name));
    EXPECT_TRUE(problem.empty()) << when << ": \"" << name << "\" is neither the earlier output nor a whole new one: "
                                 << problem;
  }
}

// Files of the user's, and items of a live build (this test's process),
// beside the outputs and in the work folder: no build may take them.
struct Planted {
  std::vector<std::string> outputFolder, workFolder;
};

Planted Plant(const std::string& outputFolder, const std::string& workFolder) {
  const std::string live = plat::OwnerToken();
  Planted planted{{".glimmerbox-notes.txt", ".DeleteMe", "notes.txt", ".glimmerbox-" + live + "-999999"},
                  {"_build-" + live + "-999999", "_build7x", "_buildnotes"}};
  for (const std::string& name : planted.outputFolder)
    EXPECT_TRUE(gbtest::WriteFile(outputFolder + name, "the user's " + name));
  for (const std::string& name : planted.workFolder) {
    EXPECT_EQ(mkdir((workFolder + name).c_str(), 0755), 0);
    EXPECT_TRUE(gbtest::WriteFile(workFolder + name + "/kept", "kept"));
  }
  return planted;
}

std::string OwnerPid(const std::string& token) { return token.substr(0, token.find('-')); }

// Everything in the folders besides the outputs and the planted items is
// what one build left (the last one that had its turn at the folder: it
// removed what those before it left), one of `started`, and the file of
// the turn it held when it was stopped; with `none`, there is nothing at
// all. Every planted item is there as it was.
void ExpectLeftoversOfOneBuild(const std::string& outputFolder, const std::string& workFolder,
                               const std::vector<std::string>& outputs, const Planted& planted,
                               const std::set<std::string>& started, bool none, const std::string& when) {
  const struct {
    const std::string& folder;
    const std::vector<std::string>& plantedNames;
    std::vector<std::string> expected;
    const char* prefix;
  } places[] = {{outputFolder, planted.outputFolder, outputs, kPendingOutputPrefix},
                {workFolder, planted.workFolder, {}, kStagingFolderPrefix}};
  std::set<std::string> owners;
  for (const auto& place : places) {
    std::set<std::string> known(place.expected.begin(), place.expected.end());
    known.insert(place.plantedNames.begin(), place.plantedNames.end());
    int expansions = 0;
    for (const std::string& name : gbtest::FolderNames(place.folder)) {
      if (known.count(name)) continue;
      // The expansion of a compressed movie that a stopped build was
      // reading, whose name the format fixes: at most those of the last two.
      if (place.prefix == kStagingFolderPrefix && !none && name.rfind("_xxswfxx", 0) == 0 && ++expansions <= 2)
        continue;
      if (place.prefix == kPendingOutputPrefix && !none && name == plat::kTurnFileName) continue;
      std::string token;
      const bool owned = plat::ParseOwnedName(name, place.prefix, &token);
      EXPECT_TRUE(owned && !none && started.count(OwnerPid(token)))
          << when << ": \"" << name << "\" is left in " << place.folder;
      if (owned) owners.insert(OwnerPid(token));
    }
    for (const std::string& name : place.plantedNames) {
      const std::string path = place.folder + name;
      struct stat info;
      EXPECT_EQ(lstat(path.c_str(), &info), 0) << when << ": \"" << name << "\" was taken from " << place.folder;
    }
  }
  EXPECT_LE(owners.size(), 1u) << when << ": what more than one stopped build left is there";
}

// ---------------------------------------------------------------------------
// Projects

const std::vector<std::string> kCurrentOutputs = {"Aquarium.saver", "Install Aquarium.app", "Aquarium.scr",
                                                  "Install Aquarium.exe"};
const std::vector<std::string> kLegacyOutputs = {"Aquarium.saver", "InstallAquarium.app", "Aquarium.scr",
                                                 "Reef Intel.app", "Reef.app", "Reef.exe"};

// One kind of build, to be stopped or raced: the tool and its arguments for
// the reference build and for the builds into the output folder.
struct BuildKind {
  const char* tool;
  std::vector<std::string> referenceArguments, arguments;
  std::vector<std::string> outputs;
  std::string referenceFolder, outputFolder;
};

// A project folder with a movie and extra files of noise, and a home and
// temporary folder of the test's own (the builds it starts share them).
class StoppedBuilds : public ::testing::Test {
 protected:
  void SetUp() override {
    static int runs = 0;
    base_ = gbtest::MakeTempFolder("stopped-" + std::to_string(++runs));
    gbtest::SetEnvironment("HOME", gbtest::MakeTempFolder("stopped-" + std::to_string(runs) + "/home"));
    gbtest::SetEnvironment("TMPDIR", gbtest::MakeTempFolder("stopped-" + std::to_string(runs) + "/tmp"));
    projectFolder_ = Folder("project");
    modeltest::WriteMovie(projectFolder_ + "fish.swf", {.compressed = true, .padding = 200000});
    ASSERT_TRUE(CPathName::CreateWorkFolder("_glimmerbox2"));
    CPathName probe(nullptr);
    ASSERT_TRUE(probe.SetInWorkFolder("x", true));
    workFolder_ = plat::ToHostPath(probe.GetParentFolder(true));
    ASSERT_FALSE(workFolder_.empty());
  }

  std::string Folder(const std::string& name) {
    return gbtest::MakeTempFolder(base_.substr(gbtest::TestRoot().size()) + name);
  }

  // Extra files "<prefix><n>.bin" of noise in the project folder.
  std::vector<std::string> Extras(const std::string& prefix, int count, size_t size) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      names.push_back(prefix + std::to_string(i) + ".bin");
      EXPECT_TRUE(gbtest::WriteFile(projectFolder_ + names.back(), Noise(size, uint32_t(i + 1) * 7919u + prefix[0])));
    }
    return names;
  }

  // A project of the current generation building all four outputs into
  // `output`; returns the project file.
  std::string CurrentProject(const std::string& file, const std::string& output,
                             const std::vector<std::string>& extras) {
    EXPECT_TRUE(gbtest::WriteFile(projectFolder_ + file, buildtest::CurrentProjectText(output, extras)));
    return projectFolder_ + file;
  }

  // Two versions of the saver: the projects "a.gmx" and "b.gmx", each built
  // by the tool with its four outputs into its own folder, `a` and `b`.
  void BuildVersions(const std::string& a, const std::string& b, const std::vector<std::string>& extrasA,
                     const std::vector<std::string>& extrasB) {
    const struct {
      std::string project, folder;
      std::vector<std::string> extras;
    } versions[] = {{"a.gmx", a, extrasA}, {"b.gmx", b, extrasB}};
    for (const auto& version : versions) {
      ToolRun build("gb_build_project", {CurrentProject(version.project, version.folder, version.extras)},
                    base_ + "build");
      ASSERT_EQ(build.Wait(), 0) << build.Output();
    }
  }

  // A project file of the first generation: a saver (built by the tool
  // into the folder it is given) and a projector project building into
  // `projectorOutput`.
  std::string LegacyProject(const std::string& file, const std::string& projectorOutput,
                            const std::vector<std::string>& extras) {
    buildtest::WriteLegacyProject(projectFolder_ + file, projectFolder_, projectorOutput, extras);
    return projectFolder_ + file;
  }

  // A build of a project of the current generation (or, with `legacy`, of
  // the first) with these extra files into `out`, and its reference build
  // into a folder of its own.
  BuildKind Kind(bool legacy, const std::string& name, const std::vector<std::string>& extras,
                 const std::string& out) {
    const std::string ref = Folder("ref-" + name);
    if (legacy)
      return {"gb_build_legacy",      {LegacyProject("ref-" + name + ".xml", ref, extras), ref},
              {LegacyProject(name + ".xml", out, extras), out}, kLegacyOutputs, ref, out};
    return {"gb_build_project", {CurrentProject("ref-" + name + ".gmx", ref, extras)},
            {CurrentProject(name + ".gmx", out, extras)}, kCurrentOutputs, ref, out};
  }

  // Installs into a home on a pass-through FUSE volume or where they find
  // no exchange, stopped before each of their renames, or each of their
  // deletions (see below).
  void StopInstalls(bool passThrough, bool inDeletion);

  std::string base_, projectFolder_, workFolder_;
};

// A build stopped at moments spread over a build's duration, many rounds:
// after each, every output is missing only where it was missing, the
// earlier one or a whole new one, and only what the stopped build (or the
// one before it, when that was stopped before it began) left is there. A
// last build succeeds and leaves nothing behind.
// With `nextBuildFirst`, what each stopped build left is looked at once the
// next build has taken its turn at the output folder, as on a volume that
// cannot exchange, where a build stopped between its two renames leaves the
// earlier output aside for the next to put back.
void StopBuildsAtManyMoments(const BuildKind& kind, const std::string& workFolder, const std::string& logs,
                             int rounds, bool nextBuildFirst = false) {
  // The reference, built twice: the faster run gives a build's duration.
  double duration = 1e9;
  for (int run = 0; run < 2; ++run) {
    const auto started = std::chrono::steady_clock::now();
    ToolRun referenceRun(kind.tool, kind.referenceArguments, logs + "reference");
    ASSERT_EQ(referenceRun.Wait(), 0) << referenceRun.Output();
    duration = std::min(duration, Seconds(started));
  }
  const Outputs reference = TakeOutputs(kind.referenceFolder, kind.outputs);
  for (const auto& [name, item] : reference) ASSERT_NE(item.kind, Item::kMissing) << name;

  const Planted planted = Plant(kind.outputFolder, workFolder);
  std::set<std::string> started;
  int stopped = 0;
  for (int round = 0; round < rounds; ++round) {
    const Outputs before = TakeOutputs(kind.outputFolder, kind.outputs);
    // From just after the start to a little past the end of a build.
    const double moment = duration * (0.02 + 1.1 * round / rounds);
    ToolRun run(kind.tool, kind.arguments, logs + "round");
    started.insert(std::to_string(run.Pid()));
    const int status = run.KillAfter(moment);
    const std::string when = "round " + std::to_string(round) + ", stopped after " + std::to_string(moment) + " s";
    if (status == -1)
      ++stopped;
    else
      EXPECT_EQ(status, 0) << when << ": " << run.Output();
    if (nextBuildFirst) {
      COutputTurn next;
      EXPECT_TRUE(next.Take(CPathName(kind.outputFolder)));
    }
    ExpectWholeOrEarlier(TakeOutputs(kind.outputFolder, kind.outputs), before, reference, when);
    ExpectLeftoversOfOneBuild(kind.outputFolder, workFolder, kind.outputs, planted, started, false, when);
  }
  // Most builds were stopped (a build may take longer than the reference did).
  EXPECT_GE(stopped, rounds / 3);

  ToolRun last(kind.tool, kind.arguments, logs + "last");
  ASSERT_EQ(last.Wait(), 0) << last.Output();
  const Outputs built = TakeOutputs(kind.outputFolder, kind.outputs);
  for (const auto& [name, item] : built)
    EXPECT_EQ(WholeProblem(item, reference.at(name)), "") << "after the last build: " << name;
  ExpectLeftoversOfOneBuild(kind.outputFolder, workFolder, kind.outputs, planted, {}, true, "after the last build");
}

TEST_F(StoppedBuilds, AStoppedBuildLeavesEachOutputWholeOrAsItWasAndTheNextOneLeavesNothingBehind) {
  const BuildKind kind = Kind(false, "project", Extras("extra", 6, 600000), Folder("out"));
  StopBuildsAtManyMoments(kind, workFolder_, base_, Rounds(64));
}

TEST_F(StoppedBuilds, AStoppedFirstGenerationBuildLeavesEachOutputWholeOrAsItWasAndTheNextOneLeavesNothingBehind) {
  const BuildKind kind = Kind(true, "project", Extras("extra", 8, 500000), Folder("out"));
  StopBuildsAtManyMoments(kind, workFolder_, base_, Rounds(40));
}

// The same on a pass-through FUSE volume, which cannot exchange two items.
TEST_F(StoppedBuilds, OnAVolumeWithoutExchangeAStoppedBuildLeavesEachOutputWholeOrAsItWas) {
  const std::string out = Folder("fuse-out");
  gbtest::PassThroughVolume volume(Folder("fuse-out-source"), out);
  if (!volume.IsMounted()) GTEST_SKIP() << "no pass-through FUSE volume can be mounted here";
  const BuildKind kind = Kind(false, "fuse", Extras("extra", 6, 600000), out);
  StopBuildsAtManyMoments(kind, workFolder_, base_, Rounds(16), true);
}

// ---------------------------------------------------------------------------
// Builds beside each other

// Two builds started together, several rounds: both succeed, and after
// both every output is whole.
struct Race {
  BuildKind first, second;
  // Whether an output that is whole like the first's reference must come
  // with the others whole like it (projects that write the same outputs).
  bool oneBuild;
};

void RaceBuilds(const Race& race, const std::string& workFolder, const std::string& logs, int rounds) {
  const BuildKind* kinds[] = {&race.first, &race.second};
  Outputs references[2];
  for (int i = 0; i < 2; ++i) {
    ToolRun reference(kinds[i]->tool, kinds[i]->referenceArguments, logs + "reference");
    ASSERT_EQ(reference.Wait(), 0) << reference.Output();
    references[i] = TakeOutputs(kinds[i]->referenceFolder, kinds[i]->outputs);
  }
  bool waited = false;
  for (int round = 0; round < rounds; ++round) {
    const std::string when = "round " + std::to_string(round);
    ToolRun a(race.first.tool, race.first.arguments, logs + "a");
    ToolRun b(race.second.tool, race.second.arguments, logs + "b");
    EXPECT_EQ(a.Wait(), 0) << when << ": " << a.Output();
    EXPECT_EQ(b.Wait(), 0) << when << ": " << b.Output();
    for (const ToolRun* run : {&a, &b})
      waited = waited || run->Output().find("waiting for it to finish") != std::string::npos;
    if (race.oneBuild) {
      // Each output is whole like one project's, and all are the same project's.
      std::set<int> sources;
      std::string which;
      for (const std::string& name : race.first.outputs) {
        const Item item = TakeItem(race.first.outputFolder + name);
        int source = -1;
        for (int i = 0; i < 2 && source < 0; ++i)
          if (WholeProblem(item, references[i].at(name)).empty()) source = i;
        EXPECT_GE(source, 0) << when << ": \"" << name << "\" is whole like neither build's";
        sources.insert(source);
        which += " \"" + name + "\" " + std::to_string(source);
      }
      EXPECT_EQ(sources.size(), 1u) << when << ": the outputs come from both builds:" << which;
    } else {
      for (const BuildKind* kind : kinds)
        for (const auto& [name, item] : TakeOutputs(kind->outputFolder, kind->outputs))
          EXPECT_EQ(WholeProblem(item, kind == kinds[0] ? references[0].at(name) : references[1].at(name)), "")
              << when << ": " << kind->outputFolder << name;
    }
    for (const BuildKind* kind : kinds)
      ExpectLeftoversOfOneBuild(kind->outputFolder, workFolder, kind->outputs, {}, {}, true, when);
  }
  // Builds of one folder take turns, and the one that waits says so.
  if (race.first.outputFolder == race.second.outputFolder) {
    EXPECT_TRUE(waited);
  }
}

TEST_F(StoppedBuilds, BuildsBesideEachOtherTakeTurnsOrStageApartAndAllSucceed) {
  const std::vector<std::string> p = Extras("p", 4, 500000), q = Extras("q", 2, 300000);
  const std::string out = Folder("out");
  const BuildKind projectP = Kind(false, "p", p, out), projectQ = Kind(false, "q", q, out);
  BuildKind projectQApart = projectQ;
  projectQApart.outputFolder = Folder("own");
  projectQApart.arguments = {CurrentProject("q-own.gmx", projectQApart.outputFolder, q)};
  const struct {
    const char* what;
    Race race;
  } cases[] = {
      {"one project, one output folder", {projectP, projectP, true}},
      {"two projects writing the same outputs", {projectP, projectQ, true}},
      {"two projects with folders of their own, one work folder", {projectP, projectQApart, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RaceBuilds(c.race, workFolder_, base_, Rounds(6));
  }
}

TEST_F(StoppedBuilds, FirstGenerationBuildsBesideEachOtherTakeTurnsAndAllSucceed) {
  const BuildKind kind = Kind(true, "project", Extras("extra", 4, 400000), Folder("out"));
  RaceBuilds({kind, kind, true}, workFolder_, base_, Rounds(6));
}

// A build whose output folder another build holds says so on the terminal
// while it waits, builds nothing meanwhile, and builds once the folder is
// free.
TEST_F(StoppedBuilds, ABuildThatWaitsForAnotherSaysSoWhileItWaits) {
  for (const bool firstGeneration : {false, true}) {
    SCOPED_TRACE(firstGeneration ? "first generation" : "second generation");
    const std::string out = Folder(firstGeneration ? "legacy-out" : "out");
    const BuildKind kind = Kind(firstGeneration, firstGeneration ? "legacy" : "project", Extras("extra", 2, 1000), out);
    plat::FolderTurn other;
    ASSERT_EQ(other.Take(out), noErr);
    ToolRun run(kind.tool, kind.arguments, base_ + (firstGeneration ? "legacy-wait" : "wait"));
    bool said = false;
    for (int tries = 0; tries < 400 && !said && run.Running(); ++tries) {
      said = run.Output().find("waiting for it to finish") != std::string::npos;
      if (!said) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(said) << run.Output();
    EXPECT_TRUE(run.Running()) << run.Output();
    for (const std::string& name : kind.outputs) EXPECT_FALSE(gbtest::FileExists(out + name)) << name;
    other.Release();
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    for (const std::string& name : kind.outputs) EXPECT_TRUE(gbtest::FileExists(out + name)) << name;
  }
}

// Builds of earlier versions left outputs in the making and staging folders
// under names without an owner; the next build of either generation
// removes them, and nothing whose name only looks like theirs.
TEST_F(StoppedBuilds, WhatStoppedBuildsOfEarlierVersionsLeftIsRemovedByTheNextBuild) {
  for (const bool firstGeneration : {false, true}) {
    SCOPED_TRACE(firstGeneration ? "first generation" : "second generation");
    const std::string out = Folder(firstGeneration ? "legacy-out" : "out");
    const BuildKind kind = Kind(firstGeneration, firstGeneration ? "legacy" : "project", Extras("extra", 2, 1000), out);
    const struct {
      std::string folder;
      std::vector<std::string> left, kept;
    } places[] = {
        {out,
         {".glimmerbox-build-0.tmp", ".glimmerbox-build-17.tmp"},
         {".glimmerbox-build-.tmp", ".glimmerbox-build-1.tmpx", ".glimmerbox-build-x.tmp", "glimmerbox-build-1.tmp",
          ".DeleteMe"}},
        {workFolder_, {"_build0", "_build12"}, {"_build", "_build1x", "_buildnotes", "build0"}},
    };
    for (const auto& place : places) {
      for (const std::string& name : place.left) {
        // A half-made bundle, or a file cut short.
        if (name[0] == '_' || name.find("17") != std::string::npos) {
          ASSERT_EQ(mkdir((place.folder + name).c_str(), 0755), 0) << name;
          ASSERT_TRUE(gbtest::WriteFile(place.folder + name + "/Info.plist", "half")) << name;
        } else {
          ASSERT_TRUE(gbtest::WriteFile(place.folder + name, "half")) << name;
        }
      }
      for (const std::string& name : place.kept) ASSERT_TRUE(gbtest::WriteFile(place.folder + name, "the user's")) << name;
    }
    ToolRun run(kind.tool, kind.arguments, base_ + (firstGeneration ? "legacy-run" : "run"));
    ASSERT_EQ(run.Wait(), 0) << run.Output();
    for (const auto& place : places) {
      for (const std::string& name : place.left) EXPECT_FALSE(gbtest::FileExists(place.folder + name)) << name;
      for (const std::string& name : place.kept) {
        EXPECT_EQ(gbtest::ReadTextFile(place.folder + name), "the user's") << name;
        EXPECT_EQ(unlink((place.folder + name).c_str()), 0) << name;
      }
    }
  }
}

// A pass-through FUSE volume without extended attributes (as a FAT stick
// or an NFSv3 share is) and without exchange takes every output, a first
// time and again over the earlier ones, each whole.
TEST_F(StoppedBuilds, AVolumeWithoutExtendedAttributesOrExchangeTakesEveryOutput) {
  const std::string out = Folder("no-attributes");
  gbtest::PassThroughVolume volume(Folder("no-attributes-source"), out, {"--xattr-none"});
  if (!volume.IsMounted()) GTEST_SKIP() << "no pass-through FUSE volume can be mounted here";
  const BuildKind kind = Kind(false, "no-attributes", Extras("n", 2, 1000), out);
  ToolRun reference(kind.tool, kind.referenceArguments, base_ + "reference");
  ASSERT_EQ(reference.Wait(), 0) << reference.Output();
  const Outputs expected = TakeOutputs(kind.referenceFolder, kind.outputs);
  for (int run = 0; run < 2; ++run) {
    ToolRun build(kind.tool, kind.arguments, base_ + "no-attributes");
    ASSERT_EQ(build.Wait(), 0) << "run " << run << ": " << build.Output();
    Outputs outputs = TakeOutputs(out, kind.outputs);
    for (auto& output : outputs) {
      const std::string& name = output.first;
      Item& item = output.second;
      // The sidecars that hold the Finder information are no items of the output.
      const size_t all = item.tree.size();
      std::erase_if(item.tree, [&item](const std::pair<std::string, Bytes>& entry) {
        const size_t slash = entry.first.rfind('/', entry.first.size() - 2);
        const std::string folder = slash == std::string::npos ? "" : entry.first.substr(0, slash + 1);
        const std::string last = entry.first.substr(folder.size());
        if (last.rfind("._", 0) != 0) return false;
        const std::string owner = folder + last.substr(2);
        return std::any_of(item.tree.begin(), item.tree.end(), [&owner](const auto& other) {
          return other.first == owner || other.first == owner + "/";
        });
      });
      if (item.kind == Item::kFolder) {
        EXPECT_GT(all, item.tree.size()) << name << " has no sidecars";
      }
      EXPECT_EQ(WholeProblem(item, expected.at(name)), "") << "run " << run << ": " << name;
    }
  }
}

// ---------------------------------------------------------------------------
// Installs

// An install of the Mac installer at `installer` into the home the process
// has, in a forked child; its pid.
pid_t StartInstall(const std::string& installer) {
  const pid_t pid = fork();
  if (pid == 0) {
    plat::SetApplicationBundle(installer);
    CInstallerBuilder installing;
    _exit(installing.Install() ? 0 : 1);
  }
  return pid;
}

// The exit status of an install; -1 when it was stopped.
int WaitForInstall(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(StoppedBuilds, AStoppedInstallLeavesTheEarlierSaverOrTheNewOneWholeAndTheNextOneLeavesNothingBehind) {
  // Two versions of a saver, each with its Mac installer.
  const std::string a = Folder("a"), b = Folder("b");
  ASSERT_NO_FATAL_FAILURE(BuildVersions(a, b, Extras("a", 1, 100000), Extras("b", 6, 600000)));
  const std::string installers[] = {a + "Install Aquarium.app", b + "Install Aquarium.app"};
  const std::string saverName = "Aquarium.saver";

  // What each installs, whole; and how long an install takes.
  Item installed[2];
  double duration = 0;
  for (int i = 0; i < 2; ++i) {
    const std::string home = Folder("home-" + std::to_string(i));
    std::string installedSaver = home + "Library/Screen Savers/";
    installedSaver += saverName;
    gbtest::SetEnvironment("HOME", home);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(WaitForInstall(StartInstall(installers[i])), 0);
    duration = std::max(duration, Seconds(started));
    installed[i] = TakeItem(installedSaver);
    ASSERT_EQ(installed[i].kind, Item::kFolder);
    // The installed saver holds every file the build put into it, and its
    // engine is a program.
    EXPECT_EQ(WholeProblem(installed[i], TakeItem((i == 0 ? a : b) + saverName)), "");
    struct stat engine;
    ASSERT_EQ(stat((installedSaver + "/Contents/MacOS/fssx").c_str(), &engine), 0);
    EXPECT_EQ(engine.st_mode & 0111, 0111u);
  }

  // Installs over an installed saver, stopped at many moments.
  const std::string home = Folder("home");
  gbtest::SetEnvironment("HOME", home);
  const std::string savers = home + "Library/Screen Savers/";
  ASSERT_EQ(WaitForInstall(StartInstall(installers[0])), 0);
  const std::vector<std::string> planted = {".glimmerbox-notes.txt", ".DeleteMe", "Other.saver",
                                            ".glimmerbox-" + plat::OwnerToken() + "-999999"};
  for (const std::string& name : planted) ASSERT_TRUE(gbtest::WriteFile(savers + name, "the user's"));
  const int rounds = Rounds(20);
  std::set<std::string> started;
  for (int round = 0; round < rounds; ++round) {
    const Item before = TakeItem(savers + saverName);
    const pid_t pid = StartInstall(installers[(round + 1) % 2]);
    started.insert(std::to_string(pid));
    const double moment = duration * (0.02 + 1.1 * round / rounds);
    std::this_thread::sleep_for(std::chrono::duration<double>(moment));
    kill(pid, SIGKILL);
    const int status = WaitForInstall(pid);
    const std::string when = "round " + std::to_string(round) + ", stopped after " + std::to_string(moment) + " s";
    EXPECT_TRUE(status == -1 || status == 0) << when;
    const Item now = TakeItem(savers + saverName);
    EXPECT_TRUE(now == before || now == installed[0] || now == installed[1])
        << when << ": the installed saver is neither the earlier one nor a whole new one";
    // Only what one stopped install left (the last one that had its turn),
    // with the file of the turn it held.
    std::set<std::string> owners;
    for (const std::string& name : gbtest::FolderNames(savers)) {
      if (name == saverName || name == plat::kTurnFileName ||
          std::find(planted.begin(), planted.end(), name) != planted.end())
        continue;
      std::string token;
      EXPECT_TRUE(plat::ParseOwnedName(name, kPendingOutputPrefix, &token) && started.count(OwnerPid(token)))
          << when << ": \"" << name << "\" is left in the screen-saver folder";
      owners.insert(OwnerPid(token));
    }
    EXPECT_LE(owners.size(), 1u) << when;
  }
  ASSERT_EQ(WaitForInstall(StartInstall(installers[1])), 0);
  EXPECT_TRUE(TakeItem(savers + saverName) == installed[1]);
  std::vector<std::string> expected = planted;
  expected.push_back(saverName);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(gbtest::FolderNames(savers), expected);
}


// The renames or deletions an install makes before it is stopped (see StopHere).
int changesLeft = 0;

void StopHere() {
  if (--changesLeft < 0) raise(SIGKILL);
}

// An install as StartInstall makes it, stopped before its rename (or, with
// `inDeletion`, its unlink or rmdir) number `stopAt`; with `refuseExchange`
// as on a file system that cannot exchange two items.
pid_t StartInstallWithoutExchange(const std::string& installer, int stopAt, bool refuseExchange, bool inDeletion) {
  const pid_t pid = fork();
  if (pid == 0) {
    plat::SetApplicationBundle(installer);
    plat::SetExchangeRefusedForTesting(refuseExchange);
    changesLeft = stopAt;
    if (inDeletion)
      plat::SetBeforeDeleteHookForTesting(StopHere);
    else
      plat::SetBeforeRenameHookForTesting(StopHere);
    CInstallerBuilder installing;
    _exit(installing.Install() ? 0 : 1);
  }
  return pid;
}

// Where two items cannot be exchanged, an install sets the earlier saver
// aside before it puts the new one in place: stopped before any of its
// renames, it leaves the earlier saver or the new one whole, or the earlier
// one aside, which the next install or build into the folder puts back
// before anything else (even when it then fails) and never deletes before
// the new one is in place.
TEST_F(StoppedBuilds, WithoutExchangeAnInstallStoppedBeforeAnyRenameNeverLosesTheEarlierSaver) {
  StopInstalls(false, false);
}

// The same on a pass-through FUSE volume, which offers no exchange.
TEST_F(StoppedBuilds, OnAVolumeWithoutExchangeAnInstallStoppedBeforeAnyRenameNeverLosesTheEarlierSaver) {
  StopInstalls(true, false);
}

// Stopped while it deletes the earlier saver, an install leaves the new one
// in place; the user then uninstalls it or renames it, and the next install
// or build into the folder never brings the earlier one back, whole or in
// part.
TEST_F(StoppedBuilds, WithoutExchangeAnInstallStoppedWhileItDeletesTheEarlierSaverNeverBringsItBack) {
  StopInstalls(false, true);
}

TEST_F(StoppedBuilds, OnAVolumeWithoutExchangeAnInstallStoppedWhileItDeletesTheEarlierSaverNeverBringsItBack) {
  StopInstalls(true, true);
}

void StoppedBuilds::StopInstalls(bool passThrough, bool inDeletion) {
  // The home on a pass-through FUSE volume, or where installs find no exchange.
  const std::string home = Folder(passThrough ? "fuse-home" : "home");
  std::unique_ptr<gbtest::PassThroughVolume> volume;
  if (passThrough) {
    volume = std::make_unique<gbtest::PassThroughVolume>(Folder("fuse-source"), home);
    if (!volume->IsMounted()) GTEST_SKIP() << "no pass-through FUSE volume can be mounted here";
  }
  const bool refuseExchange = !passThrough;
  const std::string a = Folder("a"), b = Folder("b");
  ASSERT_NO_FATAL_FAILURE(BuildVersions(a, b, Extras("a", 1, 1000), Extras("b", 2, 1000)));
  const std::string installers[] = {a + "Install Aquarium.app", b + "Install Aquarium.app"};
  gbtest::SetEnvironment("HOME", home);
  const std::string savers = home + "Library/Screen Savers/", saver = savers + "Aquarium.saver";
  const std::string renamed = savers + "Renamed.saver";
  Item installed[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(WaitForInstall(StartInstall(installers[i])), 0);
    installed[i] = TakeItem(saver);
    ASSERT_EQ(installed[i].kind, Item::kFolder);
  }
  // A saver of the user's that was never installed: it must come back too.
  ASSERT_TRUE(gbtest::WriteFile(saver + "/Contents/notes.txt", "the user's"));
  bool finished = false;
  int stopped = 0;
  for (int stopAt = 0; !finished && stopAt < 400; ++stopAt) {
    const std::string when = (inDeletion ? "stopped before deletion " : "stopped before rename ") + std::to_string(stopAt);
    const Item before = TakeItem(saver);
    const int status =
        WaitForInstall(StartInstallWithoutExchange(installers[stopAt % 2], stopAt, refuseExchange, inDeletion));
    finished = status == 0;
    if (!finished) {
      ASSERT_EQ(status, -1) << when;
      ++stopped;
    }
    const auto whole = [&](const Item& item) { return item == before || item == installed[0] || item == installed[1]; };
    // Stopped in a deletion, the user finds a saver, and uninstalls it or
    // renames it.
    const Item found = TakeItem(saver);
    const bool renaming = inDeletion && stopAt % 2 == 1;
    if (inDeletion) {
      EXPECT_TRUE(whole(found)) << when << ": the saver is neither the earlier one nor a whole new one";
      ASSERT_TRUE(renaming ? rename(saver.c_str(), renamed.c_str()) == 0 : plat::DeleteTree(saver) == noErr) << when;
    }
    // The next install or build into the folder begins with its turn there.
    {
      COutputTurn next;
      ASSERT_TRUE(next.Take(CPathName(savers)));
    }
    const Item now = TakeItem(saver);
    if (inDeletion) {
      EXPECT_EQ(now.kind, Item::kMissing) << when << ": the saver the user " << (renaming ? "renamed" : "uninstalled")
                                          << " came back" << (WholeProblem(now, found).empty() ? "" : ", partial");
    } else {
      EXPECT_TRUE(whole(now)) << when << ": the saver is neither the earlier one nor a whole new one ("
                              << (now.kind == Item::kMissing ? "missing" : "another") << ")";
    }
    if (renaming) {
      EXPECT_TRUE(TakeItem(renamed) == found) << when << ": the renamed saver changed";
    }
    for (const std::string& name : gbtest::FolderNames(savers))
      EXPECT_TRUE(name == "Aquarium.saver" || (renaming && name == "Renamed.saver")) << when << ": \"" << name
                                                                                       << "\" is left";
    // Back to the user's saver for the next round.
    if (!(now == before)) {
      static_cast<void>(plat::DeleteTree(saver));
      static_cast<void>(plat::DeleteTree(renamed));
      ASSERT_EQ(WaitForInstall(StartInstall(installers[0])), 0);
      ASSERT_TRUE(gbtest::WriteFile(saver + "/Contents/notes.txt", "the user's"));
    }
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(stopped, 2);
}


// The installers a build puts in each other's place while an install reads
// the first (see ExchangeInstallersOnce).
std::string installerBegunWith, installerPutInPlace;

// After the install's first item, a build puts a new installer in the
// place of the one the install runs from, in one step, as builds do.
void ExchangeInstallersOnce(const CInstallItem&, u32) {
  if (installerPutInPlace.empty()) return;
  if (renameat2(AT_FDCWD, installerPutInPlace.c_str(), AT_FDCWD, installerBegunWith.c_str(), RENAME_EXCHANGE) != 0)
    _exit(9);
  installerPutInPlace.clear();
}

// An install reads the installer it began with, even when a build puts a
// new one in its place while it installs: the saver it installs is whole,
// that installer's, never one of files of both.
TEST_F(StoppedBuilds, AnInstallBesideABuildOfItsInstallerInstallsTheInstallerItBeganWith) {
  const std::string a = Folder("a"), b = Folder("b");
  ASSERT_NO_FATAL_FAILURE(BuildVersions(a, b, Extras("a", 3, 1000), Extras("b", 3, 2000)));
  const std::string installers[] = {a + "Install Aquarium.app", b + "Install Aquarium.app"};
  Item installed[2];
  for (int i = 0; i < 2; ++i) {
    const std::string home = Folder("home-" + std::to_string(i));
    gbtest::SetEnvironment("HOME", home);
    ASSERT_EQ(WaitForInstall(StartInstall(installers[i])), 0);
    installed[i] = TakeItem(home + "Library/Screen Savers/Aquarium.saver");
    ASSERT_EQ(installed[i].kind, Item::kFolder);
  }
  const std::string home = Folder("home");
  gbtest::SetEnvironment("HOME", home);
  const pid_t pid = fork();
  if (pid == 0) {
    installerBegunWith = installers[0];
    installerPutInPlace = installers[1];
    SetInstallProgressHook(ExchangeInstallersOnce, true, 0);
    plat::SetApplicationBundle(installers[0]);
    CInstallerBuilder installing;
    const bool done = installing.Install();
    _exit(!installerPutInPlace.empty() ? 8 : done ? 0 : 1);
  }
  ASSERT_EQ(WaitForInstall(pid), 0);
  const Item now = TakeItem(home + "Library/Screen Savers/Aquarium.saver");
  EXPECT_TRUE(now == installed[0]) << (now == installed[1] ? "the new installer's saver" : "a saver of both");
}


// Two installs into a home without "Library/Screen Savers" at the same
// moment: both make the folder, and both succeed.
TEST_F(StoppedBuilds, TwoInstallsIntoAFreshHomeBothSucceed) {
  const std::string a = Folder("a"), b = Folder("b");
  ASSERT_NO_FATAL_FAILURE(BuildVersions(a, b, Extras("a", 1, 1000), Extras("b", 2, 1000)));
  const int rounds = Rounds(40);
  int failed = 0;
  for (int round = 0; round < rounds; ++round) {
    gbtest::SetEnvironment("HOME", Folder("fresh-home-" + std::to_string(round)));
    const pid_t first = StartInstall(a + "Install Aquarium.app");
    const pid_t second = StartInstall(b + "Install Aquarium.app");
    failed += (WaitForInstall(first) != 0) + (WaitForInstall(second) != 0);
  }
  EXPECT_EQ(failed, 0) << "of " << 2 * rounds << " installs";
}


// Installs from an installer that builds replace at the same time, many
// rounds: each install either installs one version's saver whole or fails,
// never a saver of both.
TEST_F(StoppedBuilds, InstallsBesideRebuildsOfTheirInstallerInstallOneVersionWholeOrFail) {
  const std::string out = Folder("out");
  const std::vector<std::string> extras[] = {Extras("a", 3, 200000), Extras("b", 4, 150000)};
  const std::string projects[] = {CurrentProject("a.gmx", out, extras[0]), CurrentProject("b.gmx", out, extras[1])};
  Item installed[2];
  double duration = 1e9;
  for (int i = 0; i < 2; ++i) {
    const auto started = std::chrono::steady_clock::now();
    ToolRun build("gb_build_project", {projects[i]}, base_ + "build");
    ASSERT_EQ(build.Wait(), 0) << build.Output();
    duration = std::min(duration, Seconds(started));
    const std::string home = Folder("home-" + std::to_string(i));
    gbtest::SetEnvironment("HOME", home);
    ASSERT_EQ(WaitForInstall(StartInstall(out + "Install Aquarium.app")), 0);
    installed[i] = TakeItem(home + "Library/Screen Savers/Aquarium.saver");
  }
  const int rounds = Rounds(24);
  int succeeded = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::string home = Folder("race-home-" + std::to_string(round));
    gbtest::SetEnvironment("HOME", home);
    ToolRun build("gb_build_project", {projects[round % 2]}, base_ + "race");
    // Installs begin at moments spread over the build, its end among them.
    std::this_thread::sleep_for(std::chrono::duration<double>(duration * (0.5 + 0.6 * round / rounds)));
    const pid_t install = StartInstall(out + "Install Aquarium.app");
    const int status = WaitForInstall(install);
    EXPECT_EQ(build.Wait(), 0) << build.Output();
    const Item now = TakeItem(home + "Library/Screen Savers/Aquarium.saver");
    if (status == 0) {
      ++succeeded;
      // Whole like one version's (each build gives its settings check words of its own).
      EXPECT_TRUE(WholeProblem(now, installed[0]).empty() || WholeProblem(now, installed[1]).empty())
          << "round " << round << ": a saver of both versions: " << WholeProblem(now, installed[round % 2]);
    } else {
      EXPECT_EQ(status, 1) << "round " << round;
      EXPECT_EQ(now.kind, Item::kMissing) << "round " << round << ": a failed install left a saver";
    }
  }
  EXPECT_GT(succeeded, 0);
}

// The other user of the tests of builds of other users.
constexpr unsigned kNobody = 65534;

// A folder of the test for the other user: its own.
std::string FolderOfNobody(const std::string& folder) {
  EXPECT_EQ(chown(folder.c_str(), kNobody, kNobody), 0) << folder;
  gbtest::LetOtherUsersReach(folder);
  return folder;
}

// Where /proc hides the processes of other users (hidepid), another user's
// build and save find what a live build and a live save own in the folders
// they share (each user's work folder is its own) as if no process owned
// it: they keep it all the same, as the system says its owner lives, and
// remove only what processes that have ended left.
TEST_F(StoppedBuilds, WhereProcHidesOtherUsersProcessesWhatALiveBuildOrSaveOwnsIsKept) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's build needs root to start";
  const std::string out = Folder("hidden-out");
  // This process is the live owner; a child that has ended, the gone one.
  const std::string live = plat::OwnerToken(), tokenFile = base_ + "gone-token";
  gbtest::ChildAsUser ended(geteuid(), [&tokenFile] { return gbtest::WriteFile(tokenFile, plat::OwnerToken()) ? 0 : 1; });
  ASSERT_EQ(ended.Wait(), 0);
  const std::string gone = gbtest::ReadTextFile(tokenFile);
  const struct {
    const char* what;
    std::string folder, prefix, suffix;
  } places[] = {
      {"a build's output in the making", out, kPendingOutputPrefix, ""},
      {"a save in the making", projectFolder_, kSaveInTheMakingPrefix, ".gmx"},
  };
  // Each a folder with a file in it, which the other user may remove.
  for (const auto& place : places) {
    ASSERT_EQ(chmod(place.folder.c_str(), 0777), 0);
    gbtest::LetOtherUsersReach(place.folder);
    for (const std::string& token : {live, gone}) {
      const std::string item = place.folder + place.prefix + token + "-1" + place.suffix;
      ASSERT_EQ(mkdir(item.c_str(), 0755), 0) << item;
      ASSERT_TRUE(gbtest::WriteFile(item + "/file", "part"));
      ASSERT_EQ(chown((item + "/file").c_str(), kNobody, kNobody), 0);
      FolderOfNobody(item);
    }
  }
  const std::string project = projectFolder_ + "Aquarium.gmx";
  gbtest::ChildAsUser other(
      kNobody,
      [&] {
        static_cast<void>(RemoveLeftoversOfStoppedBuilds(CPathName(out)));
        static_cast<void>(RemoveLeftoversOfStoppedSaves(CPathName(project)));
        return 0;
      },
      true);
  const int status = other.Wait();
  if (!other.Skipped().empty()) GTEST_SKIP() << other.Skipped();
  ASSERT_EQ(status, 0);
  for (const auto& place : places) {
    SCOPED_TRACE(place.what);
    EXPECT_TRUE(gbtest::FileExists(place.folder + place.prefix + live + "-1" + place.suffix + "/file"))
        << "a live process's item was removed";
    EXPECT_FALSE(gbtest::FileExists(place.folder + place.prefix + gone + "-1" + place.suffix))
        << "an ended process's item was kept";
  }
}

// Builds of different users into one folder that only root may read (0733)
// take turns: a build of another user waits while root holds the turn, and
// root's build while another user holds it; each says so, writes nothing
// meanwhile, and builds once the turn is free. No file of the turn stays.
TEST_F(StoppedBuilds, BuildsOfDifferentUsersIntoOneFolderTakeTurns) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's build needs root to start";
  {
    // The build tree may lie in a folder that only its owner may enter.
    const std::string tool = buildtest::ToolPath("gb_build_project");
    gbtest::ChildAsUser reach(kNobody, [&tool] { return access(tool.c_str(), X_OK) == 0 ? 0 : 1; });
    const int reached = reach.Wait();
    if (!reach.Skipped().empty()) GTEST_SKIP() << reach.Skipped();
    if (reached != 0) GTEST_SKIP() << "another user cannot run the build tool at " << tool;
  }
  const std::vector<std::string> extras = Extras("extra", 2, 1000);
  gbtest::LetOtherUsersReach(projectFolder_);
  const ToolUser nobody{kNobody, FolderOfNobody(Folder("nobody-home")), FolderOfNobody(Folder("nobody-tmp"))};
  const std::vector<std::string> outputs = {"Aquarium.saver", "Aquarium.scr", "Install Aquarium.app",
                                            "Install Aquarium.exe"};
  for (const bool rootHolds : {true, false}) {
    SCOPED_TRACE(rootHolds ? "root holds the turn, another user builds" : "another user holds the turn, root builds");
    const std::string out = Folder(rootHolds ? "users-root-holds" : "users-nobody-holds");
    ASSERT_EQ(chmod(out.c_str(), 0733), 0);
    gbtest::LetOtherUsersReach(out);
    const std::string project = CurrentProject(rootHolds ? "users-a.gmx" : "users-b.gmx", out, extras);
    // The holder: this process, or a child of the other user's that holds
    // the turn until it is stopped.
    plat::FolderTurn turn;
    std::unique_ptr<gbtest::ChildAsUser> holder;
    if (rootHolds) {
      ASSERT_EQ(turn.Take(out), noErr);
    } else {
      int held[2];
      ASSERT_EQ(pipe(held), 0);
      holder = std::make_unique<gbtest::ChildAsUser>(kNobody, [&out, &held] {
        plat::FolderTurn nobodys;
        const char byte = nobodys.Take(out) == noErr ? 1 : 0;
        if (write(held[1], &byte, 1) != 1 || byte == 0) return 1;
        for (;;) pause();
      });
      close(held[1]);
      char byte = 0;
      const bool taken = read(held[0], &byte, 1) == 1 && byte == 1;
      close(held[0]);
      if (!taken && holder->Wait() >= 0 && !holder->Skipped().empty()) GTEST_SKIP() << holder->Skipped();
      ASSERT_TRUE(taken) << "the other user got no turn";
    }
    ToolRun run("gb_build_project", {project}, base_ + (rootHolds ? "users-a" : "users-b"),
                rootHolds ? &nobody : nullptr);
    bool said = false;
    for (int tries = 0; tries < 400 && !said && run.Running(); ++tries) {
      said = run.Output().find("waiting for it to finish") != std::string::npos;
      if (!said) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(said) << run.Output();
    for (const std::string& name : outputs) EXPECT_FALSE(gbtest::FileExists(out + name)) << name;
    turn.Release();
    holder.reset();
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_EQ(gbtest::FolderNames(out), outputs);
  }
}

}  // namespace
