// Items that a process keeps for itself in folders that others share (the
// work folder, an output folder, the screen-saver folder), and the locks by
// which processes take turns at a folder.
//
// An owned item's name carries its owner's token: the process id, the
// process's start time (clock ticks since boot) and a tag of the machine's
// boot and the process's pid namespace, "<pid>-<start>-<tag>". A process
// that comes upon such a name removes the item only when its owner is gone
// (IsOwnerGone): a process that has ended, or whose pid another process has
// taken since. What it cannot judge (a token of another boot or pid
// namespace, which it cannot look up, a process that /proc hides from it,
// or a name that holds no token) it leaves alone, so that nothing of a
// live process and nothing of the user's is ever taken.
//
// Paths are host (UTF-8) paths.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/mac_types.h"

namespace plat {

// This process's token; a forked child has a token of its own.
std::string OwnerToken();
// True when the process that `token` names has ended (or its pid now
// belongs to a process started later), as the system says for certain:
// /proc shows a process of a later start (or one that has ended) under the
// pid, or, where /proc shows none, a signal 0 finds no such process. False
// while it runs, and whenever that cannot be told: a process that /proc
// hides (hidepid, another user's) but that the signal finds, a token of
// another boot or pid namespace, a text that is no token, or any token
// where /proc belongs to another pid namespace than this process (a
// container given the host's /proc).
[[nodiscard]] bool IsOwnerGone(const std::string& token);

// A new name for an item of this process: `prefix`, the token, "-" and a
// number that no earlier call of this process gave.
std::string NewOwnedName(const std::string& prefix);
// The token of a name that NewOwnedName made with `prefix` (anything after
// the number must begin with "."); false for any other name.
[[nodiscard]] bool ParseOwnedName(const std::string& name, const std::string& prefix, std::string* token);
// Removes, from `hostFolder`, every item whose name NewOwnedName made with
// `prefix` for an owner that is gone (IsOwnerGone), with its contents. The
// number of items removed; items that cannot be removed stay.
int RemoveItemsOfGoneOwners(const std::string& hostFolder, const std::string& prefix);
// Removes, from `hostFolder`, every item whose name `matches` holds true of,
// with its contents (a link is removed, never followed). The number of
// items removed; items that cannot be removed stay.
int RemoveItemsNamed(const std::string& hostFolder, const std::function<bool(const std::string& name)>& matches);

// Files whose names their format fixes (a movie reader's expansion
// "_xxswfxx__.bin") cannot carry a token: their owner claims them instead,
// with an advisory lock (flock) on the open file that lasts while it stays
// open and that the system gives up when the process ends.
// Claims the open file `fd`; false when the lock cannot be had.
[[nodiscard]] bool ClaimOpenFile(int fd);
// Removes, from `hostFolder`, every regular file whose name begins with
// `prefix` and ends in `suffix` that no process holds claimed. The number
// of files removed.
int RemoveUnclaimedFiles(const std::string& hostFolder, const std::string& prefix, const std::string& suffix);

// A turn at a folder: an advisory lock (flock) on the turn file
// kTurnFileName in the folder, held until Release or the object goes, and
// given up by the system when the process ends, however it ends. Every
// process locks that one file, whatever its rights to the folder: it opens
// the file that is there, or makes it (readable by all, whatever the
// umask), and the process that holds the turn removes it as it releases the
// turn (where it may: in another user's sticky folder the file stays for
// the next turn). Turns of one process nest: a second turn at a folder this
// process holds is granted at once.
extern const char kTurnFileName[];  // ".glimmerbox-turn"
// Removes the turn file from `hostFolder` when no process holds the turn
// there: the file of a process that ended while it held the turn, which the
// next turn there would otherwise be the first to remove. True when it was
// removed.
bool RemoveTurnFileNobodyHolds(const std::string& hostFolder);

class FolderTurn {
 public:
  FolderTurn() = default;
  ~FolderTurn() { Release(); }
  FolderTurn(const FolderTurn&) = delete;
  FolderTurn& operator=(const FolderTurn&) = delete;

  // Waits for the folder's turn: when another process holds it, `waiting`
  // is called once and the call returns when that process releases it or
  // ends. noErr when the turn is held. Granted without a lock: on a file
  // system without such locks, and at a folder where this process may make
  // no item (no right to write there, a read-only volume, no room), which
  // no turn file is in, so nobody holds its turn, and which this process
  // cannot change (whatever it would write there fails and says why). An
  // error when the turn cannot be had: fnfErr or dirNFErr when the folder
  // is missing or is no folder; for an item in the turn file's place that
  // is no regular file notAFileErr (a folder) or another error; permErr for
  // a turn file this process may not open; tmfoErr and the like.
  [[nodiscard]] OSErr Take(const std::string& hostFolder, const std::function<void()>& waiting = nullptr);
  void Release();
  [[nodiscard]] bool IsHeld() const { return held_; }

 private:
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool held_ = false;
};

}  // namespace plat
