#include "builders/build_status.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "builders/build_messages.h"
#include "foundation/path_name.h"
#include "platform/file_ops.h"
#include "platform/finder_info.h"
#include "platform/forks.h"
#include "platform/host_paths.h"
#include "foundation/string_buffer.h"
#include "platform/text_encoding.h"
#include "ui/static_text.h"

std::string PictureSizeText(unsigned width, unsigned height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

CStepProgress::CStepProgress(u64 total, std::function<void(u64 done, u64 total)> show)
    : total_(total), show_(total >= kLongStepBytes ? std::move(show) : nullptr) {
  Show();
}

void CStepProgress::Add(u64 bytes) {
  done_ = std::min(total_, done_ + bytes);
  if (done_ > shown_ && (done_ - shown_) * 20 >= total_) Show();
}

void CStepProgress::Finish() {
  done_ = total_;
  if (shown_ != total_) Show();
}

void CStepProgress::Show() {
  if (show_) show_(done_, total_);
  shown_ = done_;
}

namespace {

// The error of the step that failed (NoteFailureError).
OSErr notedFailure = noErr;

std::string Formatted(int messageNumber, const std::string& a, const std::string& b, const std::string& c) {
  CStringBuffer format(messageNumber);
  CStringBuffer text;
  if (!text.Format(format.GetText(), a.c_str(), b.c_str(), c.c_str())) text.SetText(format.GetText());
  return text.GetText();
}

std::string HostFormatted(int messageNumber, const std::string& a, const std::string& b, const std::string& c) {
  std::string format = plat::MacRomanToUtf8(CStringBuffer(messageNumber).GetText());
  CStringBuffer text;
  if (!text.Format(format.c_str(), a.c_str(), b.c_str(), c.c_str())) return format;
  return text.GetText();
}

// The reasons a message can give.
enum class Reason {
  kNone,
  kDiskFull,
  kInodesFull,
  kFileSizeLimit,
  kFileTooBig,
  kNameTooLong,
  kNameRefused,
  kSidecarTaken,
  kLinksUnsupported,
  kReadOnly,
  kLocked,
  kNotFound,
  kIsFolder,
  kSpecialFile,
  kPermission,
  kFileChanged,
};

// The reason an error of the host layer gives for the item `hostPath`.
Reason ReasonOfError(OSErr error, const std::string& hostPath, bool source) {
  switch (error) {
    case dskFulErr: return Reason::kDiskFull;
    case dirFulErr: return Reason::kInodesFull;
    case fileSizeLimitErr: return Reason::kFileSizeLimit;
    case fileTooBigErr: return Reason::kFileTooBig;
    case errFSNameTooLong: return Reason::kNameTooLong;
    case nameRefusedErr: return Reason::kNameRefused;
    case linksUnsupportedErr: return Reason::kLinksUnsupported;
    // The name taken where an item is put is its sidecar's place, when a
    // file of the user's holds it.
    case dupFNErr:
      return !source && !hostPath.empty() && plat::IsSidecarPlaceTaken(hostPath) ? Reason::kSidecarTaken
                                                                                  : Reason::kNone;
    case permErr:
    case wrPermErr: return Reason::kPermission;
    case wPrErr:
    case vLckdErr: return Reason::kReadOnly;
    case fLckdErr: return Reason::kLocked;  // the item's own lock
    case fnfErr: return Reason::kNotFound;
    case notAFileErr: return Reason::kIsFolder;
    case fileChangedErr: return Reason::kFileChanged;
    default: return Reason::kNone;
  }
}

// The nearest folder that holds the path (the path itself when it is one
// that exists), "" when none does.
std::string ExistingFolderOf(const std::string& hostPath) {
  std::string folder = plat::HostParentFolder(hostPath);
  struct stat info;
  while (!folder.empty() && (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
    const std::string up = plat::HostParentFolder(folder);
    if (up == folder) return std::string();
    folder = up;
  }
  return folder;
}

// What a source shows: missing, a folder, a special file, or one that
// cannot be opened; kNone when it can be read.
Reason SourceReason(const std::string& hostPath) {
  struct stat info;
  int error = 0;
  if (stat(hostPath.c_str(), &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    return Reason::kIsFolder;
  } else if (!S_ISREG(info.st_mode)) {
    return Reason::kSpecialFile;
  } else {
    const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      return Reason::kNone;
    }
    error = errno;
  }
  switch (error) {
    case ENOENT:
    case ENOTDIR: return Reason::kNotFound;
    case EACCES:
    case EPERM: return Reason::kPermission;
    default: return Reason::kNone;
  }
}

// What a target shows: a read-only or full volume (of blocks or of
// inodes), a file grown to the process's file-size limit, a locked item, a
// folder that may not be written into; kNone when none of those.
Reason TargetReason(const std::string& hostPath) {
  const std::string folder = ExistingFolderOf(hostPath);
  if (folder.empty()) return Reason::kNone;
  struct statvfs volume;
  if (statvfs(folder.c_str(), &volume) == 0) {
    if (volume.f_flag & ST_RDONLY) return Reason::kReadOnly;
    if (volume.f_bavail == 0) return Reason::kDiskFull;
    if (volume.f_files != 0 && volume.f_favail == 0) return Reason::kInodesFull;
  }
  struct stat item;
  const bool exists = lstat(hostPath.c_str(), &item) == 0;
  rlimit limit;
  if (exists && S_ISREG(item.st_mode) && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      u64(item.st_size) >= u64(limit.rlim_cur))
    return Reason::kFileSizeLimit;
  if (exists && plat::IsLocked(hostPath)) return Reason::kLocked;
  if (access(folder.c_str(), W_OK | X_OK) != 0) return Reason::kPermission;
  struct stat holder;
  if (exists && folder == plat::HostParentFolder(hostPath) && stat(folder.c_str(), &holder) == 0 &&
      (holder.st_mode & S_ISVTX) && geteuid() != 0 && item.st_uid != geteuid() && holder.st_uid != geteuid())
    return Reason::kPermission;
  return Reason::kNone;
}

// The name of the item as a message gives it (Mac Roman), "" when it has none.
std::string ShownName(const std::string& hostPath) {
  std::string name;
  return plat::FromHostPath(plat::HostItemName(hostPath), name) ? name : std::string();
}

// The reason's text for the item `hostPath` (a target unless `source`).
std::string ReasonText(Reason reason, const std::string& hostPath, bool source) {
  switch (reason) {
    case Reason::kNone: return std::string();
    case Reason::kDiskFull: return CStringBuffer(kDiskFullReason).GetText();
    case Reason::kInodesFull: return CStringBuffer(kInodesFullReason).GetText();
    case Reason::kFileSizeLimit: {
      rlimit limit;
      if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return CStringBuffer(kFileTooLargeReason).GetText();
      return Formatted(kFileSizeLimitReason, std::to_string(u64(limit.rlim_cur)), "", "");
    }
    case Reason::kFileTooBig: return CStringBuffer(kFileTooLargeReason).GetText();
    case Reason::kNameTooLong: return CStringBuffer(kNameTooLongReason).GetText();
    case Reason::kNameRefused: return CStringBuffer(kNameRefusedReason).GetText();
    case Reason::kSidecarTaken: return Formatted(kSidecarTakenReason, ShownName(plat::SidecarPath(hostPath)), "", "");
    case Reason::kLinksUnsupported: return CStringBuffer(kLinksUnsupportedReason).GetText();
    case Reason::kReadOnly: return CStringBuffer(kReadOnlyVolumeReason).GetText();
    case Reason::kLocked: return CStringBuffer(kLockedReason).GetText();
    case Reason::kNotFound: return CStringBuffer(kNotFoundReason).GetText();
    case Reason::kIsFolder: return CStringBuffer(kIsFolderReason).GetText();
    case Reason::kSpecialFile: return CStringBuffer(kSpecialFileReason).GetText();
    case Reason::kFileChanged: return CStringBuffer(kFileChangedReason).GetText();
    case Reason::kPermission: {
      // A sticky folder keeps what belongs to others even from those who
      // may write into it.
      struct stat item, folder;
      const std::string holder = plat::HostParentFolder(hostPath);
      const std::string name = ShownName(hostPath);
      if (!source && !hostPath.empty() && lstat(hostPath.c_str(), &item) == 0 &&
          stat(holder.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) && item.st_uid != geteuid() &&
          folder.st_uid != geteuid() && !name.empty())
        return Formatted(kStickyFolderReason, name, "", "");
      return CStringBuffer(kPermissionDeniedReason).GetText();
    }
  }
  return std::string();
}

// The message with its reason in place of `messageNumber` (0 for a message
// that takes none), and whether the item it names is a source.
int WithReason(int messageNumber, bool* source) {
  *source = messageNumber == kCannotCopyMessage || messageNumber == kCannotCopyIntoMessage ||
            messageNumber == kCannotReadMessage;
  switch (messageNumber) {
    case kCannotWriteMessage: return kCannotWriteBecauseMessage;
    case kCannotPlaceMessage: return kCannotPlaceBecauseMessage;
    case kCannotCopyMessage: return kCannotCopyBecauseMessage;
    case kCannotCopyIntoMessage: return kCannotCopyIntoBecauseMessage;
    case kCannotReadMessage: return kCannotReadBecauseMessage;
    default: return 0;
  }
}

// The error the path layer stored last when it tells of the volume or the
// rights (a copy that failed stores its error there), else noErr.
OSErr LastVolumeError() {
  switch (const OSErr last = OSErr(GetLastPathError())) {
    case dskFulErr:
    case dirFulErr:
    case fileSizeLimitErr:
    case fileTooBigErr:
    case errFSNameTooLong:
    case nameRefusedErr:
    case linksUnsupportedErr:
    case wPrErr:
    case vLckdErr:
    case permErr:
    case wrPermErr: return last;
    default: return noErr;
  }
}

// The error of the step that failed writing: the one it noted, or else
// LastVolumeError.
OSErr WriteFailure() { return notedFailure != noErr ? notedFailure : LastVolumeError(); }

// The error of the step that failed reading a source, when it tells more
// than what the source shows now: one that changed each time it was read.
OSErr ReadFailure() {
  if (notedFailure == fileChangedErr || OSErr(GetLastPathError()) == fileChangedErr) return fileChangedErr;
  return noErr;
}

// The reason for the message's item `a` (a path as the user knows it), "".
std::string ReasonFor(int messageNumber, const std::string& a, int* withReason) {
  bool source = false;
  *withReason = WithReason(messageNumber, &source);
  if (*withReason == 0 || a.empty() || a[0] != '/') return std::string();
  const std::string host = plat::ToHostPath(a);
  const OSErr failure = WriteFailure();
  if (!source) return FailureReason(failure, host, false);
  // A source that changed each time it was read reads well now: that it
  // changed is the reason.
  if (ReadFailure() != noErr) return FailureReason(ReadFailure(), host, true);
  // A source that is missing, special or unreadable says so. One that reads
  // well, or a folder (which copies as well as a file does), was not copied
  // for what the copy met where it goes: the disk full, say.
  const Reason shown = SourceReason(host);
  if (shown != Reason::kNone && shown != Reason::kIsFolder) return ReasonText(shown, host, true);
  const std::string reason = failure != noErr ? FailureReason(failure, std::string(), false) : std::string();
  return reason.empty() ? ReasonText(shown, host, true) : reason;
}

}  // namespace

std::string FailureReason(OSErr error, const std::string& hostPath, bool source) {
  Reason reason = ReasonOfError(error, hostPath, source);
  if (reason == Reason::kNone && !hostPath.empty()) reason = source ? SourceReason(hostPath) : TargetReason(hostPath);
  return ReasonText(reason, hostPath, source);
}

std::string WriteFailureReason(const std::string& hostPath) {
  return FailureReason(LastVolumeError(), hostPath, false);
}

void NoteFailureError(OSErr error) {
  notedFailure = error;
  // A build begins with no failure of an earlier one in the path layer either.
  if (error == noErr) SetLastPathError(noErr);
}

std::string FormatBuildMessage(int messageNumber, const std::string& a, const std::string& b, const std::string& c) {
  int withReason = 0;
  const std::string reason = ReasonFor(messageNumber, a, &withReason);
  if (!reason.empty())
    return withReason == kCannotCopyIntoBecauseMessage ? Formatted(withReason, a, b, reason)
                                                        : Formatted(withReason, a, reason, "");
  return Formatted(messageNumber, a, b, c);
}

std::string FormatHostBuildMessage(int messageNumber, const std::string& a, const std::string& b,
                                   const std::string& c) {
  int withReason = 0;
  std::string shown;
  // The path as the user knows it, for the reason's item (a may be UTF-8 already).
  const std::string reason = plat::FromHostPath(a, shown) ? ReasonFor(messageNumber, shown, &withReason) : "";
  const std::string hostReason = plat::MacRomanToUtf8(reason);
  if (!reason.empty())
    return withReason == kCannotCopyIntoBecauseMessage ? HostFormatted(withReason, a, b, hostReason)
                                                        : HostFormatted(withReason, a, hostReason, "");
  return HostFormatted(messageNumber, a, b, c);
}

bool RefuseBuild(int messageNumber, const std::string& text, CStringBuffer* message, std::string* hostMessage,
                 const std::string* hostText) {
  if (message) message->SetText(FormatBuildMessage(messageNumber, text).c_str());
  if (hostMessage)
    *hostMessage = FormatHostBuildMessage(messageNumber, hostText ? *hostText : plat::MacRomanToUtf8(text));
  return false;
}

bool RefuseBuild(int messageNumber, const std::string& text, const std::string& other, CStringBuffer* message,
                 std::string* hostMessage) {
  if (message) message->SetText(FormatBuildMessage(messageNumber, text, other).c_str());
  if (hostMessage)
    *hostMessage =
        FormatHostBuildMessage(messageNumber, plat::MacRomanToUtf8(text), plat::MacRomanToUtf8(other));
  return false;
}

void CBuildStatus::Begin(CStaticText* statusText) {
  NoteFailureError(noErr);
  sink = statusText;
  log.clear();
  hostLog.clear();
  failed = false;
}

void CBuildStatus::Say(const std::string& text, const std::string* hostText) {
  log.push_back(text);
  hostLog.push_back(hostText ? *hostText : plat::MacRomanToUtf8(text));
  // The text is in the log either way; a status text that refuses it only
  // shows the one before.
  if (sink) static_cast<void>(sink->SetText(text.c_str(), hostLog.back(), true));
  if (listener) listener(hostLog.back());
}

void CBuildStatus::Note(int messageNumber, const std::string& a, const std::string& b) {
  Say(FormatBuildMessage(messageNumber, a, b));
}

bool CBuildStatus::Fail(int messageNumber, const std::string& a, const std::string& b, const std::string& c) {
  if (!failed) Say(FormatBuildMessage(messageNumber, a, b, c));
  failed = true;
  return false;
}

bool CBuildStatus::FailWithText(const std::string& text, const std::string* hostText) {
  if (!failed) Say(text, hostText);
  failed = true;
  return false;
}
