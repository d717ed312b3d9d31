#include "builders/build_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "builders/build_messages.h"
#include "foundation/path_name.h"
#include "platform/file_ops.h"
#include "platform/finder_info.h"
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

// The error a host error number becomes, for the items that the reasons tell.
int ErrorOf(OSErr error) {
  switch (error) {
    case dskFulErr: return ENOSPC;
    case permErr:
    case wrPermErr: return EACCES;
    case wPrErr:
    case vLckdErr: return EROFS;
    case fLckdErr: return -1;  // the item's own lock
    case fnfErr: return ENOENT;
    case notAFileErr: return EISDIR;
    case fileChangedErr: return plat::kFileChangedError;
    default: return 0;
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

// The error a source shows: missing, a folder, a special file, or one that
// cannot be opened; 0 when it can be read.
int SourceError(const std::string& hostPath) {
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return ENXIO;
  const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

// The error a target shows: a read-only or full volume, a locked item, a
// folder that may not be written into; 0 when none of those.
int TargetError(const std::string& hostPath) {
  const std::string folder = ExistingFolderOf(hostPath);
  if (folder.empty()) return 0;
  struct statvfs volume;
  if (statvfs(folder.c_str(), &volume) == 0) {
    if (volume.f_flag & ST_RDONLY) return EROFS;
    if (volume.f_bavail == 0) return ENOSPC;
  }
  struct stat item;
  const bool exists = lstat(hostPath.c_str(), &item) == 0;
  if (exists && plat::IsLocked(hostPath)) return -1;
  if (access(folder.c_str(), W_OK | X_OK) != 0) return EACCES;
  struct stat holder;
  if (exists && folder == plat::HostParentFolder(hostPath) && stat(folder.c_str(), &holder) == 0 &&
      (holder.st_mode & S_ISVTX) && geteuid() != 0 && item.st_uid != geteuid() && holder.st_uid != geteuid())
    return EPERM;
  return 0;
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

// The error of the step that failed writing: the one it noted, or else one
// that the path layer stored last and that tells of the volume or the
// rights (a copy that failed stores its error there).
OSErr WriteFailure() {
  if (notedFailure != noErr) return notedFailure;
  const OSErr last = OSErr(GetLastPathError());
  return last == dskFulErr || last == wPrErr || last == vLckdErr || last == permErr || last == wrPermErr
             ? last
             : OSErr(noErr);
}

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
  if (!source) return FailureReason(WriteFailure(), host, false);
  // A source that changed each time it was read reads well now: that it
  // changed is the reason.
  if (ReadFailure() != noErr) return FailureReason(ReadFailure(), host, true);
  // A source that reads well was not copied for want of room or rights
  // where the copy goes.
  std::string reason = FailureReason(noErr, host, true);
  if (reason.empty() && WriteFailure() != noErr) reason = FailureReason(WriteFailure(), std::string(), false);
  return reason;
}

}  // namespace

std::string FailureReason(OSErr error, const std::string& hostPath, bool source) {
  int host = ErrorOf(error);
  if (host == 0 && !hostPath.empty()) host = source ? SourceError(hostPath) : TargetError(hostPath);
  switch (host) {
    case ENOSPC:
    case EDQUOT: return CStringBuffer(kDiskFullReason).GetText();
    case EFBIG: return CStringBuffer(kFileTooLargeReason).GetText();
    case EROFS: return CStringBuffer(kReadOnlyVolumeReason).GetText();
    case -1: return CStringBuffer(kLockedReason).GetText();
    case ENOENT:
    case ENOTDIR: return CStringBuffer(kNotFoundReason).GetText();
    case EISDIR: return CStringBuffer(kIsFolderReason).GetText();
    case ENXIO: return CStringBuffer(kSpecialFileReason).GetText();
    case plat::kFileChangedError: return CStringBuffer(kFileChangedReason).GetText();
    case EACCES:
    case EPERM: {
      // A sticky folder keeps what belongs to others even from those who
      // may write into it.
      struct stat item, folder;
      const std::string holder = plat::HostParentFolder(hostPath);
      std::string name;
      if (!source && lstat(hostPath.c_str(), &item) == 0 && stat(holder.c_str(), &folder) == 0 &&
          (folder.st_mode & S_ISVTX) && item.st_uid != geteuid() && folder.st_uid != geteuid() &&
          plat::FromHostPath(plat::HostItemName(hostPath), name))
        return Formatted(kStickyFolderReason, name, "", "");
      return CStringBuffer(kPermissionDeniedReason).GetText();
    }
    default: return std::string();
  }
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
