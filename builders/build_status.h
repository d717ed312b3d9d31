// The status texts of a build: what each step is doing, what was left out,
// and why the build failed. Each text goes into the status text the caller
// gave (which may be null) and into the log of the run; tools print the
// host log, the same texts as the terminal shows them (UTF-8).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mac_types.h"

class CStaticText;
class CStringBuffer;

// The localized text `messageNumber` with its "%s" filled in order by the
// three texts.
std::string FormatBuildMessage(int messageNumber, const std::string& a = std::string(),
                               const std::string& b = std::string(), const std::string& c = std::string());
// The same message as the terminal shows it (UTF-8), its "%s" filled by
// texts that are UTF-8 already (a name that Mac Roman cannot hold, as the
// project file wrote it).
std::string FormatHostBuildMessage(int messageNumber, const std::string& a = std::string(),
                                   const std::string& b = std::string(), const std::string& c = std::string());

// A picture's size in a message: "13400 x 13400".
std::string PictureSizeText(unsigned width, unsigned height);

// The bytes done of a long step, as the status counts them: none at the
// start, then in steps of a twentieth at most, and all at the end. A step
// of fewer than `kLongStepBytes` is over before anyone could read its
// counts, and shows none.
class CStepProgress {
 public:
  static constexpr u64 kLongStepBytes = u64(1) << 20;
  // `show` puts the bytes done of the `total` into the status.
  CStepProgress(u64 total, std::function<void(u64 done, u64 total)> show);
  // `bytes` more are done.
  void Add(u64 bytes);
  // The step is done: all its bytes are shown.
  void Finish();

 private:
  void Show();
  u64 total_;
  u64 done_ = 0;
  u64 shown_ = 0;
  std::function<void(u64, u64)> show_;
};
// Why an item cannot be written, put in place or read, as a reason text of
// the messages (Mac Roman; "" when none can be told): from `error`, the
// error the failure gave, or, when that is noErr or says nothing more than
// that it failed, from what the item `hostPath` and its folder show. With
// `source`, the item is a file the build reads (one the user gives): a
// missing file, a folder or a special file where a file is to be read, one
// that cannot be opened, or one that changed each time it was read
// (fileChangedErr, which only the error tells). Otherwise it is one the build writes: a full
// disk, a read-only volume, a locked item, a folder that may not be written
// into, or a sticky folder where the item belongs to another user.
std::string FailureReason(OSErr error, const std::string& hostPath, bool source);
// Why the item `hostPath` could not be written, as a reason text (Mac
// Roman; "" when none can be told): from the error the path layer stored
// last, when that tells of the volume or the rights, else from what the
// item and its volume show, as the messages of a build tell it.
std::string WriteFailureReason(const std::string& hostPath);
// The error of a build's failure, as the step that failed knew it, for the
// message that reports it; noErr forgets it, and the error the path layer
// stored last (a build does so at its start).
void NoteFailureError(OSErr error);

// How a check before a build refuses: false, with the localized message
// `messageNumber` naming `text` in `message` and its terminal form (UTF-8)
// naming `hostText` (null: `text` converted) in `hostMessage`, each when
// given.
bool RefuseBuild(int messageNumber, const std::string& text, CStringBuffer* message, std::string* hostMessage,
                 const std::string* hostText = nullptr);
// The same for a message that names two texts (held as Mac Roman).
bool RefuseBuild(int messageNumber, const std::string& text, const std::string& other, CStringBuffer* message,
                 std::string* hostMessage);

// Receives each status text of a build as the terminal shows it (UTF-8),
// the moment it is said: a tool prints the texts as the build goes, so
// that a build waiting for another says so while it waits.
using BuildStatusListener = std::function<void(const std::string& hostText)>;

class CBuildStatus {
 public:
  // Every text said from now on also goes to `listener` (empty: none).
  void SetListener(BuildStatusListener newListener) { listener = std::move(newListener); }

  // Starts a run: texts go to `sink` (null: only into the log), the log is
  // emptied.
  void Begin(CStaticText* sink);

  // A progress text as it stands; its terminal form is the text converted,
  // or `hostText` when one is given.
  void Say(const std::string& text, const std::string* hostText = nullptr);
  // The localized text of a step that was left out or an output that was
  // kept; the build goes on.
  void Note(int messageNumber, const std::string& a = std::string(), const std::string& b = std::string());
  // The localized reason of a failure; returns false so that a failing step
  // can end with it. Only the first reason of a run is said.
  bool Fail(int messageNumber, const std::string& a = std::string(), const std::string& b = std::string(),
            const std::string& c = std::string());

  // A reason already written out (such as the refusal of an output name),
  // with its terminal form as Say takes it.
  bool FailWithText(const std::string& text, const std::string* hostText = nullptr);

  [[nodiscard]] bool HasFailed() const { return failed; }
  CStaticText* GetSink() const { return sink; }
  const std::vector<std::string>& GetLog() const { return log; }
  const std::vector<std::string>& GetHostLog() const { return hostLog; }

 private:
  CStaticText* sink = nullptr;
  BuildStatusListener listener;
  std::vector<std::string> log;
  std::vector<std::string> hostLog;
  bool failed = false;
};
