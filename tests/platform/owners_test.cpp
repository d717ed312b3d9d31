// Owned items, the test of whether their owner is gone, turns at a folder,
// and putting an item in place in one step.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/finder_info.h"
#include "platform/folder_iteration.h"
#include "platform/forks.h"
#include "platform/owners.h"
#include "tests/support/test_support.h"

namespace {

// A child process that waits until it is stopped; `ready` makes it do
// something first. Killed and reaped when the object goes.
class Child {
 public:
  template <typename Ready>
  explicit Child(Ready ready) {
    int pipes[2];
    if (pipe(pipes) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(pipes[0]);
      ready();
      const char byte = 1;
      if (write(pipes[1], &byte, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(pipes[1]);
    char byte = 0;
    if (pid_ > 0 && read(pipes[0], &byte, 1) != 1) ADD_FAILURE() << "the child did not get ready";
    close(pipes[0]);
  }
  Child() : Child([] {}) {}
  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  // Kills the child; with `reap` also waits for it.
  void Stop(bool reap = true) {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    if (reap) {
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }
  void Reap() {
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = -1;
};

// A child that has written its token into `file`, and that token.
std::unique_ptr<Child> ChildWithToken(const std::string& file, std::string& token) {
  auto child = std::make_unique<Child>([&file] { gbtest::WriteFile(file, plat::OwnerToken()); });
  token = gbtest::ReadTextFile(file);
  return child;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

TEST(Owners, AProcessIsGoneOnceItHasEndedAndNeverWhileItRuns) {
  const std::string own = plat::OwnerToken();
  EXPECT_FALSE(plat::IsOwnerGone(own));
  ASSERT_EQ(own.rfind(std::to_string(getpid()) + "-", 0), 0u) << own;

  const std::string folder = gbtest::MakeTempFolder("owners-tokens");
  std::string token;
  std::unique_ptr<Child> child = ChildWithToken(folder + "token", token);
  ASSERT_FALSE(token.empty());
  EXPECT_NE(token, own);
  EXPECT_FALSE(plat::IsOwnerGone(token));
  // Ended but not yet reaped: gone all the same.
  child->Stop(false);
  for (int i = 0; i < 200 && !plat::IsOwnerGone(token); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(plat::IsOwnerGone(token));
  child->Reap();
  EXPECT_TRUE(plat::IsOwnerGone(token));

  // This process's pid with another start time: a process that had the pid before.
  const std::string pid = std::to_string(getpid());
  const std::string tag = own.substr(own.rfind('-') + 1);
  EXPECT_TRUE(plat::IsOwnerGone(pid + "-1-" + tag));
  // What cannot be judged is never taken for gone: another boot or pid
  // namespace, and texts that are no token.
  const std::string otherTag = tag == "00000000" ? "00000001" : "00000000";
  EXPECT_FALSE(plat::IsOwnerGone(pid + "-1-" + otherTag));
  std::string trailing = pid + "-1-", upperTag = trailing, noStart = pid + "--";
  trailing += tag + "x";
  upperTag += "ABCDEF12";
  noStart += tag;
  for (const std::string& text : {std::string(), std::string("notes"), pid, pid + "-1", trailing, "0-1-" + tag,
                                  "-1-1-" + tag, upperTag, noStart})
    EXPECT_FALSE(plat::IsOwnerGone(text)) << text;
}

TEST(Owners, OwnedNamesCarryTheTokenAndNothingElseIsTakenForOne) {
  const std::string own = plat::OwnerToken();
  const std::string first = plat::NewOwnedName(".x-"), second = plat::NewOwnedName(".x-");
  EXPECT_NE(first, second);
  std::string token;
  ASSERT_TRUE(plat::ParseOwnedName(first, ".x-", &token)) << first;
  EXPECT_EQ(token, own);
  EXPECT_TRUE(plat::ParseOwnedName(first + ".earlier", ".x-", &token));
  const struct {
    std::string name;
    bool owned;
  } cases[] = {
      {".x-12-34-0123abcd-5", true},
      {".x-12-34-0123abcd-5.tmp", true},
      {".x-12-34-0123abcd-5x", false},
      {".x-12-34-0123abcd", false},
      {".x-12-34-0123ABCD-5", false},
      {".x-12-34-0123abc-5", false},
      {".x-12--0123abcd-5", false},
      {".x-build-0.tmp", false},
      {".y-12-34-0123abcd-5", false},
      {"x-12-34-0123abcd-5", false},
      {".x-", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::ParseOwnedName(c.name, ".x-", nullptr), c.owned) << c.name;
}

TEST(Owners, OnlyWhatGoneOwnersLeftIsRemoved) {
  const std::string folder = gbtest::MakeTempFolder("owners-leftovers");
  const std::string own = plat::OwnerToken();
  const std::string tag = own.substr(own.rfind('-') + 1);
  std::string live, gone;
  std::unique_ptr<Child> child = ChildWithToken(folder + "live-token", live);
  ChildWithToken(folder + "gone-token", gone)->Stop();
  const std::string otherPlace = std::to_string(getpid()) + "-1-" + (tag == "00000000" ? "00000001" : "00000000");
  const std::vector<std::string> kept = {".x-" + own + "-1", ".x-" + live + "-2", ".x-" + live + "-3.earlier",
                                         ".x-" + otherPlace + "-1", ".x-notes", ".x", ".DeleteMe", "x-" + gone + "-1",
                                         "live-token", "gone-token"};
  const std::vector<std::string> removed = {".x-" + gone + "-1", ".x-" + gone + "-2.earlier",
                                            ".x-" + std::to_string(getpid()) + "-1-" + tag + "-7"};
  for (const std::string& name : kept)
    if (!Exists(folder + name)) {
      ASSERT_TRUE(gbtest::WriteFile(folder + name, "keep"));
    }
  for (const std::string& name : removed) {
    gbtest::MakeTempFolder("owners-leftovers/" + name + "/inside");
    ASSERT_TRUE(gbtest::WriteFile(folder + name + "/inside/file", "gone"));
  }
  EXPECT_EQ(plat::RemoveItemsOfGoneOwners(folder, ".x-"), int(removed.size()));
  for (const std::string& name : kept) EXPECT_TRUE(Exists(folder + name)) << name;
  for (const std::string& name : removed) EXPECT_FALSE(Exists(folder + name)) << name;
}

TEST(Owners, ATurnAtAFolderWaitsForTheProcessThatHoldsItAndNests) {
  const std::string folder = gbtest::MakeTempFolder("owners-turns");
  {
    // Turns of one process nest and are granted at once.
    plat::FolderTurn outer, inner;
    bool waited = false;
    ASSERT_EQ(outer.Take(folder, [&waited] { waited = true; }), noErr);
    ASSERT_EQ(inner.Take(folder, [&waited] { waited = true; }), noErr);
    EXPECT_FALSE(waited);
    inner.Release();
    EXPECT_TRUE(outer.IsHeld());
    // The turn's file is in the folder while the turn is held, but no
    // listing of the folder (and so no copy of it) takes it.
    EXPECT_TRUE(Exists(folder + plat::kTurnFileName));
    plat::FolderListing listing;
    ASSERT_EQ(listing.Open(folder), noErr);
    std::string name;
    EXPECT_NE(listing.Next(&name), noErr) << name;
  }
  // Released, the turn leaves nothing in the folder.
  EXPECT_EQ(gbtest::FolderNames(folder), std::vector<std::string>{});
  // A process that holds the turn: another waits, and gets the turn as soon
  // as that process ends, however it ends.
  Child holder([&folder] {
    static plat::FolderTurn turn;
    if (turn.Take(folder) != noErr) _exit(1);
  });
  bool waited = false;
  // Set before the holder is stopped: the turn can be had only after that.
  std::atomic<bool> stopping{false};
  std::thread stopper([&holder, &stopping] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stopping = true;
    holder.Stop(false);
  });
  plat::FolderTurn turn;
  EXPECT_EQ(turn.Take(folder, [&waited] { waited = true; }), noErr);
  const bool gotAfterStop = stopping;
  stopper.join();
  holder.Reap();
  EXPECT_TRUE(waited);
  EXPECT_TRUE(turn.IsHeld());
  EXPECT_TRUE(gotAfterStop);
  // A folder that is not there gives no turn.
  plat::FolderTurn missing;
  EXPECT_NE(missing.Take(folder + "missing"), noErr);
  EXPECT_FALSE(missing.IsHeld());
}

TEST(Owners, PutInPlaceLeavesTheEarlierItemOrTheNewOneUnderTheName) {
  const std::string folder = gbtest::MakeTempFolder("owners-place");
  std::string earlier;
  // Nothing there: a rename.
  gbtest::MakeTempFolder("owners-place/new1/Contents");
  ASSERT_EQ(plat::PutInPlace(folder + "new1", folder + "S.saver", &earlier), noErr);
  EXPECT_TRUE(earlier.empty());
  EXPECT_TRUE(Exists(folder + "S.saver/Contents"));
  EXPECT_FALSE(Exists(folder + "new1"));
  // A folder over a folder: exchanged, the earlier one where the new one was.
  gbtest::MakeTempFolder("owners-place/new2/Resources");
  ASSERT_EQ(plat::PutInPlace(folder + "new2", folder + "S.saver", &earlier), noErr);
  EXPECT_EQ(earlier, folder + "new2");
  EXPECT_TRUE(Exists(folder + "S.saver/Resources"));
  EXPECT_TRUE(Exists(folder + "new2/Contents"));
  // A file over a file, its sidecar with it; the earlier file is gone.
  ASSERT_TRUE(gbtest::WriteFile(folder + "S.scr", "earlier"));
  SInt16 fork = 0;
  ASSERT_EQ(plat::OpenFork(folder + "S.scr", plat::ForkKind::resource, fsWrPerm, &fork), noErr);
  ASSERT_EQ(plat::WriteFork(fork, 12, "earlier fork", nullptr), noErr);
  ASSERT_EQ(plat::CloseFork(fork), noErr);
  ASSERT_TRUE(Exists(folder + "._S.scr"));
  ASSERT_TRUE(gbtest::WriteFile(folder + "new3", "new"));
  ASSERT_EQ(plat::PutInPlace(folder + "new3", folder + "S.scr", &earlier), noErr);
  EXPECT_TRUE(earlier.empty());
  EXPECT_EQ(gbtest::ReadTextFile(folder + "S.scr"), "new");
  EXPECT_FALSE(Exists(folder + "._S.scr"));
  EXPECT_FALSE(Exists(folder + "new3"));
  // A folder over a file: exchanged.
  gbtest::MakeTempFolder("owners-place/new4/Contents");
  ASSERT_EQ(plat::PutInPlace(folder + "new4", folder + "S.scr", &earlier), noErr);
  EXPECT_EQ(earlier, folder + "new4");
  EXPECT_EQ(gbtest::ReadTextFile(folder + "new4"), "new");
  EXPECT_TRUE(Exists(folder + "S.scr/Contents"));
  // A locked item is never replaced, and both stay as they were.
  ASSERT_EQ(plat::SetLocked(folder + "S.saver", true), noErr);
  gbtest::MakeTempFolder("owners-place/new5");
  EXPECT_EQ(plat::PutInPlace(folder + "new5", folder + "S.saver", &earlier), fLckdErr);
  EXPECT_TRUE(Exists(folder + "new5"));
  EXPECT_TRUE(Exists(folder + "S.saver/Resources"));
  ASSERT_EQ(plat::SetLocked(folder + "S.saver", false), noErr);
  // A missing new item changes nothing.
  EXPECT_NE(plat::PutInPlace(folder + "missing", folder + "S.saver", &earlier), noErr);
  EXPECT_TRUE(Exists(folder + "S.saver/Resources"));
}


// The renames or deletions a stopped child makes before it is stopped (see StopHere).
int changesLeft = 0;

void StopHere() {
  if (--changesLeft < 0) raise(SIGKILL);
}

// Where a child is stopped: before one of its renames, or before one of
// the unlinks and rmdirs of its deletions.
enum class Seam { kRename, kDeletion };

// Runs `work` in a child process without exchange that is stopped before
// its rename or deletion number `stopAt` (0 the first); true when the child
// ran to its end instead.
template <typename Work>
bool RunStopped(Seam seam, int stopAt, Work work) {
  const pid_t pid = fork();
  if (pid == 0) {
    plat::SetExchangeRefusedForTesting(true);
    changesLeft = stopAt;
    if (seam == Seam::kRename)
      plat::SetBeforeRenameHookForTesting(StopHere);
    else
      plat::SetBeforeDeleteHookForTesting(StopHere);
    _exit(work() ? 0 : 1);
  }
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "no child";
    return true;
  }
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0);
    return true;
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  return false;
}

// An item of a test: a file holding `text`, or a folder holding a file
// "Contents/Info" with it; with a resource fork (a sidecar) for a file.
void MakeItem(const std::string& path, bool folder, const std::string& text) {
  if (folder) {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    ASSERT_EQ(mkdir((path + "/Contents").c_str(), 0755), 0) << path;
    ASSERT_TRUE(gbtest::WriteFile(path + "/Contents/Info", text));
  } else {
    ASSERT_TRUE(gbtest::WriteFile(path, text));
    const std::string fork = "fork of " + text;
    SInt16 ref = 0;
    ASSERT_EQ(plat::OpenFork(path, plat::ForkKind::resource, fsWrPerm, &ref), noErr) << path;
    ASSERT_EQ(plat::WriteFork(ref, UInt64(fork.size()), fork.data(), nullptr), noErr) << path;
    ASSERT_EQ(plat::CloseFork(ref), noErr) << path;
  }
}

// What an item holds: its text (a folder's "Contents/Info"), "" when missing.
std::string ItemText(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "";
  if (S_ISDIR(info.st_mode)) return "folder " + gbtest::ReadTextFile(path + "/Contents/Info");
  return "file " + gbtest::ReadTextFile(path) + " / " + gbtest::ReadTextFile(plat::SidecarPath(path));
}

// Where a file system cannot exchange, a process stopped at any rename of
// PutInPlace or any deletion after it may leave nothing under the item's
// name, or the earlier item aside, whole or partly deleted. The user may
// then delete or rename what is under the name before the next process
// looks. The earlier item goes back only when the process stopped between
// the two renames (nothing was under the name): whole, never lost. Once the
// new item had been in place, the earlier one never comes back, whatever
// the user did with the new one since: what is under the name is what the
// user left there.
TEST(Owners, WithoutExchangeOnlyAWholeEarlierItemComesBackAndOnlyWhileTheNewOneNeverTookItsPlace) {
  const struct {
    const char* what;
    bool earlierFolder, newFolder;
  } cases[] = {
      {"a folder over a folder", true, true},
      {"a folder over a file", false, true},
      {"a file over a folder", true, false},
  };
  enum class Then { kNothing, kDelete, kRename };
  const Then actions[] = {Then::kNothing, Then::kDelete, Then::kRename};
  int round = 0;
  for (const auto& c : cases) {
    for (const Seam seam : {Seam::kRename, Seam::kDeletion}) {
      for (const Then then : actions) {
        SCOPED_TRACE(std::string(c.what) + (seam == Seam::kRename ? ", stopped at a rename" : ", stopped in deletion") +
                     (then == Then::kNothing ? "" : then == Then::kDelete ? ", then deleted" : ", then renamed"));
        const std::string folder = gbtest::MakeTempFolder("owners-aside-" + std::to_string(++round));
        const std::string target = folder + "S.saver", fresh = folder + ".new-1", renamed = folder + "Renamed.saver";
        MakeItem(target, c.earlierFolder, "earlier");
        const std::string earlier = ItemText(target);
        bool finished = false;
        int stopped = 0;
        for (int stopAt = 0; !finished && stopAt < 40; ++stopAt) {
          SCOPED_TRACE("stopped before change " + std::to_string(stopAt));
          MakeItem(fresh, c.newFolder, "new");
          const std::string made = ItemText(fresh);
          finished = RunStopped(seam, stopAt, [&] {
            std::string aside;
            return plat::PutInPlace(fresh, target, &aside) == noErr && plat::DeleteEarlierItem(aside) == noErr;
          });
          if (!finished) ++stopped;
          // What the user finds under the name, and does with it.
          const std::string found = ItemText(target);
          // Stopped between a new file and its sidecar, the fork follows later.
          const std::string madeWithoutFork = c.newFolder ? made : made.substr(0, made.find(" / ") + 3);
          EXPECT_TRUE(found.empty() || found == earlier || found == made || found == madeWithoutFork)
              << "\"" << found << "\"";
          if (!found.empty() && then == Then::kDelete) {
            ASSERT_EQ(plat::DeleteTree(target), noErr);
          } else if (!found.empty() && then == Then::kRename) {
            ASSERT_EQ(plat::RenameItem(target, "Renamed.saver"), noErr);
          }
          // The next process finishes what the stopped one left.
          static_cast<void>(plat::PutBackEarlierItems(folder, [](const std::string&) { return true; }));
          const std::string now = ItemText(target);
          if (found.empty()) {
            EXPECT_EQ(now, earlier) << "stopped between the renames, the earlier item goes back whole";
          } else if (then == Then::kNothing) {
            EXPECT_EQ(now, found == madeWithoutFork ? made : found);
          } else {
            EXPECT_EQ(now, "") << "the user's " << (then == Then::kDelete ? "deleted" : "renamed")
                               << " item came back (\"" << now << "\")";
          }
          if (!found.empty() && then == Then::kRename) {
            EXPECT_EQ(ItemText(renamed), found);
          }
          for (const std::string& name : gbtest::FolderNames(folder))
            EXPECT_FALSE(plat::IsEarlierItemName(name) || (name == "._.new-1" && !Exists(fresh))) << name << " is left";
          // Back to the earlier item for the next round.
          static_cast<void>(plat::DeleteTree(fresh));
          static_cast<void>(plat::DeleteTree(renamed));
          if (now != earlier) {
            static_cast<void>(plat::DeleteTree(target));
            MakeItem(target, c.earlierFolder, "earlier");
          }
        }
        EXPECT_TRUE(finished);
        // The earlier item steps aside, then the new one takes its place,
        // then the earlier one is deleted, item by item.
        EXPECT_GE(stopped, 2);
      }
    }
  }
}

// An earlier item set aside without its note is nobody's to delete or put
// back; a note without its item goes; what a live process set aside stays.
TEST(Owners, OnlyEarlierItemsOfStoppedProcessesWithTheirNotesAreTouched) {
  const std::string folder = gbtest::MakeTempFolder("owners-aside-notes");
  MakeItem(folder + "A.saver", true, "new");
  MakeItem(folder + ".x-1.earlier", true, "earlier A");
  ASSERT_TRUE(gbtest::WriteFile(folder + ".x-1.earlier-of", "A.saver"));
  // Stopped between the two renames: the new item is still under its own name.
  MakeItem(folder + ".x-2", true, "new B");
  MakeItem(folder + ".x-2.earlier", true, "earlier B");
  ASSERT_TRUE(gbtest::WriteFile(folder + ".x-2.earlier-of", "B.saver"));
  // The new item was put in place, and the user has deleted it since.
  MakeItem(folder + ".x-6.earlier", true, "earlier F");
  ASSERT_TRUE(gbtest::WriteFile(folder + ".x-6.earlier-of", "F.saver"));
  MakeItem(folder + ".x-3.earlier", true, "no note");
  ASSERT_TRUE(gbtest::WriteFile(folder + ".x-4.earlier-of", "D.saver"));
  MakeItem(folder + ".live-5.earlier", true, "live");
  ASSERT_TRUE(gbtest::WriteFile(folder + ".live-5.earlier-of", "E.saver"));
  const auto stopped = [](const std::string& name) { return name.rfind(".x-", 0) == 0; };
  EXPECT_EQ(plat::PutBackEarlierItems(folder, stopped), 3);
  EXPECT_EQ(ItemText(folder + "A.saver"), "folder new");
  EXPECT_EQ(ItemText(folder + "B.saver"), "folder earlier B");
  EXPECT_EQ(ItemText(folder + "F.saver"), "");
  EXPECT_EQ(ItemText(folder + ".x-3.earlier"), "folder no note");
  EXPECT_EQ(gbtest::FolderNames(folder), (std::vector<std::string>{".live-5.earlier", ".live-5.earlier-of", ".x-2",
                                                       ".x-3.earlier", "A.saver", "B.saver"}));
}

// A process in a pid namespace of its own that sees a /proc of another
// (a container given the host's /proc) cannot look its pids up there: it
// takes no owner for gone, not even itself.
TEST(Owners, APidNamespaceWithAnotherNamespacesProcJudgesNoOwnerGone) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) _exit(77);
    const pid_t inner = fork();
    if (inner == 0) {
      // Pid 1 of the new namespace; /proc is still the one it was.
      if (getpid() != 1) _exit(3);
      const std::string own = plat::OwnerToken();
      _exit(plat::IsOwnerGone(own) ? 2 : 0);
    }
    int status = 0;
    if (inner < 0 || waitpid(inner, &status, 0) != inner || !WIFEXITED(status)) _exit(4);
    _exit(WEXITSTATUS(status));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no pid namespace can be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the process took itself for gone";
}


// A folder a build may write into but not read cannot be opened for its
// lock: its turns go by a file in it, and a second process waits all the
// same.
TEST(Owners, ATurnAtAFolderThatCannotBeReadWaitsAllTheSame) {
  const std::string folder = gbtest::MakeTempFolder("owners-write-only");
  // Root reads every folder: the processes take turns as another user.
  const uid_t user = geteuid() == 0 ? 65534 : geteuid();
  struct stat root;
  ASSERT_EQ(stat(gbtest::TestRoot().c_str(), &root), 0);
  ASSERT_EQ(chmod(gbtest::TestRoot().c_str(), (root.st_mode & 07777) | 0111), 0);
  ASSERT_EQ(chown(folder.c_str(), user, getegid()), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0300), 0);
  const auto becomeUser = [user] {
    if (geteuid() != user && setresuid(user, user, user) != 0) _exit(5);
  };
  Child holder([&] {
    becomeUser();
    static plat::FolderTurn turn;
    if (turn.Take(folder) != noErr) _exit(1);
  });
  int said[2];
  ASSERT_EQ(pipe(said), 0);
  const pid_t waiter = fork();
  if (waiter == 0) {
    close(said[0]);
    becomeUser();
    bool waited = false;
    plat::FolderTurn turn;
    const OSErr taken = turn.Take(folder, [&] {
      waited = true;
      const char byte = 1;
      if (write(said[1], &byte, 1) != 1) _exit(6);
    });
    _exit(taken != noErr ? 1 : waited ? 0 : 2);
  }
  close(said[1]);
  char byte = 0;
  // The waiter says it waits only while the holder holds the turn.
  const bool waits = read(said[0], &byte, 1) == 1;
  close(said[0]);
  holder.Stop();
  int status = 0;
  ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
  EXPECT_TRUE(waits);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no turn, 2: a turn without waiting";
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  ASSERT_EQ(chmod(gbtest::TestRoot().c_str(), root.st_mode & 07777), 0);
}

// The users of the tests of other users' processes: a user with a name and
// one without.
constexpr unsigned kNobody = 65534, kNoName = 65533;

// Where /proc hides the processes of other users (hidepid), another user's
// live process looks like none there: the system's signal says it lives,
// and what it owns is kept; a process that has ended is gone all the same.
TEST(Owners, AProcessThatProcHidesIsNeverTakenForGone) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's processes need root to start";
  const std::string folder = gbtest::MakeTempFolder("owners-hidden");
  std::string live, gone;
  std::unique_ptr<Child> child = ChildWithToken(folder + "live-token", live);
  ChildWithToken(folder + "gone-token", gone)->Stop();
  const std::string liveItem = folder + ".x-" + live + "-1", goneItem = folder + ".x-" + gone + "-1";
  for (const std::string& item : {liveItem, goneItem}) ASSERT_TRUE(gbtest::WriteFile(item, "item"));
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  gbtest::LetOtherUsersReach(folder);
  const std::string shown = "/proc/" + std::to_string(child->Pid());
  enum { kJudged = 0, kLiveTakenForGone, kGoneKept, kNothingHidden, kNotOneRemoved };
  gbtest::ChildAsUser judge(
      kNobody,
      [&] {
        if (access(shown.c_str(), F_OK) == 0) return int(kNothingHidden);
        if (plat::IsOwnerGone(live)) return int(kLiveTakenForGone);
        if (!plat::IsOwnerGone(gone)) return int(kGoneKept);
        return plat::RemoveItemsOfGoneOwners(folder, ".x-") == 1 ? int(kJudged) : int(kNotOneRemoved);
      },
      true);
  const int judged = judge.Wait();
  if (!judge.Skipped().empty()) GTEST_SKIP() << judge.Skipped();
  if (judged == kNothingHidden) GTEST_SKIP() << "the /proc mounted with hidepid=2 hides nothing here";
  EXPECT_NE(judged, kLiveTakenForGone) << "a live process that /proc hides was taken for gone";
  EXPECT_NE(judged, kGoneKept) << "a process that has ended was taken for live";
  EXPECT_EQ(judged, kJudged);
  EXPECT_TRUE(Exists(liveItem));
  EXPECT_FALSE(Exists(goneItem));
}

// Processes of three users (root, a user with a name and one without) take
// turns at a folder whatever their rights there: at one that only root may
// read (0733), and at a sticky one that all may write into (1777), where a
// holder of another user was stopped and left the turn's file behind.
// Never do two hold the turn at one moment, none is refused it, and no file
// of the turn stays once they are done.
TEST(Owners, ProcessesOfDifferentUsersTakeTurnsAtAFolderWhateverTheirRights) {
  if (geteuid() != 0) GTEST_SKIP() << "other users' processes need root to start";
  const struct {
    const char* what;
    mode_t mode;
    bool leftover;
  } cases[] = {{"a folder only root may read", 0733, false},
               {"a sticky folder with a stopped holder's file", 01777, true}};
  const unsigned users[] = {0, kNobody, kNoName};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = gbtest::MakeTempFolder(std::string("owners-users-") + (c.leftover ? "sticky" : "0733"));
    const std::string turnFile = folder + plat::kTurnFileName, mark = folder + "holder";
    if (c.leftover) {
      ASSERT_TRUE(gbtest::WriteFile(turnFile, ""));
      ASSERT_EQ(chown(turnFile.c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(chmod(turnFile.c_str(), 0644), 0);
    }
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    gbtest::LetOtherUsersReach(folder);
    enum { kTookTurns = 0, kRefused, kTwoHolders };
    const auto takeTurns = [&mark, &folder] {
      for (int round = 0; round < 20; ++round) {
        plat::FolderTurn turn;
        if (turn.Take(folder) != noErr) return int(kRefused);
        // The holder's mark, made only where no other holder's is.
        const int fd = open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return int(kTwoHolders);
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (unlink(mark.c_str()) != 0) return int(kTwoHolders);
      }
      return int(kTookTurns);
    };
    std::vector<std::unique_ptr<gbtest::ChildAsUser>> takers;
    for (const unsigned user : users) takers.push_back(std::make_unique<gbtest::ChildAsUser>(user, takeTurns));
    for (size_t i = 0; i < takers.size(); ++i) {
      const int outcome = takers[i]->Wait();
      if (!takers[i]->Skipped().empty()) GTEST_SKIP() << takers[i]->Skipped();
      EXPECT_EQ(outcome, kTookTurns) << "user " << users[i] << (outcome == kRefused ? ": refused the turn"
                                                                 : outcome == kTwoHolders ? ": held it beside another"
                                                                                          : "");
    }
    // The stopped holder's file stays only where its user's is the last turn
    // (in a sticky folder, the others may not remove it).
    std::vector<std::string> left = gbtest::FolderNames(folder);
    if (c.leftover && left == std::vector<std::string>{plat::kTurnFileName}) left.clear();
    EXPECT_EQ(left, std::vector<std::string>{});
  }
}

// A folder where this process may make nothing needs no turn: nobody holds
// one there (a holder's file would be there), and this process can change
// nothing there. A turn that cannot be had where the process may write is
// refused, never granted without a lock.
TEST(Owners, ATurnIsGrantedUnlockedOnlyWhereNothingCanBeWrittenAndRefusedWhereItCannotBeHad) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's rights need root to set up";
  const struct {
    const char* what;
    const char* folder;
    mode_t mode;
    // What is in the turn file's place: nothing, a folder, root's file of mode 0600.
    char there;
    OSErr taken;
  } cases[] = {
      {"a folder it may read but not write into", "read-only", 0555, ' ', noErr},
      {"a folder in the turn file's place", "folder-there", 0777, 'd', notAFileErr},
      {"another user's turn file it may not open", "unopenable", 0777, 'f', permErr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = gbtest::MakeTempFolder(std::string("owners-refused/") + c.folder);
    const std::string turnFile = folder + plat::kTurnFileName;
    if (c.there == 'd') {
      ASSERT_EQ(mkdir(turnFile.c_str(), 0777), 0);
    }
    if (c.there == 'f') {
      ASSERT_TRUE(gbtest::WriteFile(turnFile, ""));
      ASSERT_EQ(chmod(turnFile.c_str(), 0600), 0);
    }
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    gbtest::LetOtherUsersReach(folder);
    const std::vector<std::string> before = gbtest::FolderNames(folder);
    gbtest::ChildAsUser taker(kNobody, [&] {
      plat::FolderTurn turn;
      const OSErr taken = turn.Take(folder);
      return taken == c.taken && turn.IsHeld() == (taken == noErr) ? 0 : 1;
    });
    const int outcome = taker.Wait();
    if (!taker.Skipped().empty()) GTEST_SKIP() << taker.Skipped();
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(gbtest::FolderNames(folder), before);
  }
}

}  // namespace
