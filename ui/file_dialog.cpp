/*
 * Serves file dialogs from a process-wide queue of prepared answers instead of a browser. Each Run
 * records the dialog in a shared history and then takes answers from the front of the queue,
 * checking each one against its mode. In save mode, a name whose replacement the user declines
 * moves on to the next answer; every other rejection cancels. Answers are queued with QueueAnswer
 * before Run, and ClearAnswers empties both the queue and the history.
 */
#include "ui/file_dialog.h"

#include <deque>

#include "ui/replace_dialog.h"

namespace {

struct Answers {
  std::deque<CPathName> queued;
  std::vector<CFileDialog::Record> history;
};

// A function-local static, so the queue and history are built on first use and shared by every
// dialog.
Answers& State() {
  static Answers answers;
  return answers;
}

}  // namespace

CFileDialog::CFileDialog(Mode mode) : mode_(mode) {}

void CFileDialog::SetDefaultName(const char* name) { defaultName_ = name ? name : ""; }

void CFileDialog::SetExtension(const char* extension) { extension_ = extension ? extension : ""; }

void CFileDialog::AddTypeFilter(OSType type, const char*) { types_.push_back(type); }

void CFileDialog::AddAllFilesFilter() { types_.push_back(0); }

bool CFileDialog::Run(WindowRef parent, CPathName& chosen) {
  Answers& state = State();
  // Recorded before any answer is taken, so a cancelled dialog still appears in History.
  state.history.push_back(Record{mode_, defaultName_, types_});
  for (;;) {
    if (state.queued.empty()) return false;
    CPathName answer = state.queued.front();
    state.queued.pop_front();
    if (answer.IsEmpty()) return false;
    switch (mode_) {
      case kOpenFile:
        if (!answer.Exists() || answer.IsFolder()) return false;
        break;
      case kChooseFolder:
        if (!answer.IsFolder()) return false;
        answer.AddTrailingSlash();
        break;
      case kSaveFile:
        if (answer.IsFolderPath() || answer.IsFolder()) return false;
        if (!extension_.empty() && answer.GetExtension(false).empty())
          answer.SetPath((answer.GetString() + "." + extension_).c_str());
        // Another name, when the user does not want the item replaced.
        if (answer.IsFolder() || (answer.Exists() && CReplaceDialog(answer, false).Ask(parent) != kReplaceYes))
          continue;
        break;
    }
    chosen = answer;
    return true;
  }
}

void CFileDialog::QueueAnswer(const CPathName& path) { State().queued.push_back(path); }

void CFileDialog::ClearAnswers() {
  State().queued.clear();
  State().history.clear();
}

size_t CFileDialog::PendingAnswers() { return State().queued.size(); }

const std::vector<CFileDialog::Record>& CFileDialog::History() { return State().history; }
