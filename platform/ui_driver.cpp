/*
 * Runs scripted user actions for the headless window system through a single driver. Steps are
 * queued in order, either through calls such as Answer or Command or as text parsed by LoadScript,
 * and Idle takes one per call when a loop has nothing else to do. A standard sheet that is showing
 * is answered before any queued step. Alerts and sheets get their button from a leading answer
 * step or, failing that, from the policy; each is recorded in a bounded history. FailNext and
 * TakeFailure let tests force chosen platform operations to fail.
 */
#include "platform/ui_driver.h"

#include <cstdio>
#include <sstream>
#include <utility>

#include "platform/apple_events.h"
#include "platform/byte_order.h"
#include "platform/controls.h"
#include "platform/menus.h"
#include "platform/text_encoding.h"
#include "platform/windows.h"

namespace plat {

namespace {

// Button 0, which AnswerAlert uses when no answer step was queued, matches no case, so the policy
// decides instead.
[[nodiscard]] bool HasButton(const AlertSpec& spec, SInt16 button) {
  switch (button) {
    case kAlertStdAlertOKButton:
      return spec.hasDefault;
    case kAlertStdAlertCancelButton:
      return spec.hasCancel;
    case kAlertStdAlertOtherButton:
      return spec.hasOther;
    default:
      return false;
  }
}

// Prints a four-character code quoted when all four bytes are printable ASCII; if any byte falls
// outside 32 to 126, the decimal value is printed instead.
std::string CodeText(UInt32 code) {
  char text[5] = {};
  PutBig32(reinterpret_cast<UInt8*>(text), code);
  for (char c : std::string(text, 4))
    if (c < 32 || c > 126) return std::to_string(code);
  return std::string("'") + text + "'";
}

// A command or signature: 'abcd' (quoted, may hold blanks), a decimal number,
// or up to four characters padded with blanks.
[[nodiscard]] bool ParseCode(const std::string& token, UInt32* out) {
  // Quoted text must hold exactly four characters, so "'ab'" fails. A token made only of digits is
  // always read as a number: "1" gives 1, not the padded characters. Any other token of one to
  // four characters is padded with blanks, so "ok" becomes "ok" followed by two blanks.
  std::string text = token;
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    text = text.substr(1, text.size() - 2);
    if (text.size() != 4) return false;
  } else if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    // Ten digits at most, so stoull cannot overflow before the 32-bit range check.
    if (text.size() > 10) return false;
    unsigned long long n = std::stoull(text);
    if (n > 0xFFFFFFFFull) return false;
    *out = UInt32(n);
    return true;
  }
  if (text.empty() || text.size() > 4) return false;
  text.resize(4, ' ');
  *out = GetBig32(text.data());
  return true;
}

// A control id: a decimal number, negative ones too ("-2").
[[nodiscard]] bool ParseId(const std::string& token, SInt32* out) {
  const bool negative = !token.empty() && token[0] == '-';
  const std::string digits = negative ? token.substr(1) : token;
  UInt32 magnitude = 0;
  // The digit check keeps ParseCode on its numeric path, so "-" alone and "-ab" are rejected.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || !ParseCode(digits, &magnitude))
    return false;
  if (!negative) {
    *out = SInt32(magnitude);  // the id's 32 bits, as written
    return true;
  }
  // The largest magnitude allowed is 0x80000000, so "-2147483648" gives the smallest SInt32.
  if (magnitude > 0x80000000u) return false;
  *out = SInt32(-int64_t(magnitude));
  return true;
}

[[nodiscard]] bool ParseButton(const std::string& token, SInt16* out) {
  // Names map to the standard alert button numbers; the digits 1 to 3 are taken as those numbers
  // directly.
  if (token == "ok" || token == "default" || token == "yes") *out = kAlertStdAlertOKButton;
  else if (token == "cancel") *out = kAlertStdAlertCancelButton;
  else if (token == "other" || token == "no") *out = kAlertStdAlertOtherButton;
  else if (token == "1" || token == "2" || token == "3") *out = SInt16(token[0] - '0');
  else return false;
  return true;
}

[[nodiscard]] bool ParsePolicy(const std::string& token, AnswerPolicy* out) {
  if (token == "default" || token == "ok") *out = AnswerPolicy::kDefault;
  else if (token == "cancel") *out = AnswerPolicy::kCancel;
  else if (token == "other") *out = AnswerPolicy::kOther;
  else return false;
  return true;
}

// Tokens of a line; a quoted four-character code stays one token.
std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    size_t end;
    // A quote is kept together only when it is exactly six characters from quote to quote. Any
    // other quote is split on whitespace like the rest of the line. A '#' inside a token does not
    // start a comment.
    if (line[i] == '\'' && i + 5 < line.size() && line[i + 5] == '\'')
      end = i + 6;
    else
      end = line.find_first_of(" \t\r", i);
    if (end == std::string::npos) end = line.size();
    out.push_back(line.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace

// "<code> [<id>] [in <window>]" from token `first` of a line to its end.
bool UiDriver::ParseControl(const std::vector<std::string>& t, size_t first, Step* s) {
  // After the code, an optional id is read unless the next token is "in". The line must then end,
  // or end with exactly "in <window>". For example, "hit 'save' 3 in prefs" gives id 3 and window
  // "prefs".
  if (t.size() <= first || !ParseCode(t[first], &s->code)) return false;
  size_t next = first + 1;
  if (t.size() > next && t[next] != "in") {
    if (!ParseId(t[next], &s->id)) return false;
    ++next;
  }
  if (t.size() == next) return true;
  if (t[next] != "in" || t.size() != next + 2) return false;
  s->window = t[next + 1];
  return true;
}

namespace {

[[nodiscard]] bool IsMenuBarCommand(UInt32 command) {
  MenuRef menu = nullptr;
  MenuItemIndex index = 0;
  // True when the lookup with a null menu finds an item carrying the command.
  return GetIndMenuItemWithCommandID(nullptr, command, 1, &menu, &index) == noErr;
}

[[nodiscard]] ControlRef FindControl(WindowRef window, OSType signature, SInt32 id) {
  // Returns the first match in the window's control order; kAnyId matches any id.
  for (ControlRef c : WindowControls(window))
    if (c->id.signature == signature && (id == UiDriver::kAnyId || c->id.id == id)) return c;
  return nullptr;
}

}  // namespace

UiDriver& UiDriver::Get() {
  // The one driver, created on first use.
  static UiDriver driver;
  return driver;
}

// The quiet setting is left as it is.
void UiDriver::Reset() {
  steps_.clear();
  failures_.clear();
  shown_.clear();
  policy_ = AnswerPolicy::kCancel;
  unansweredModals_ = 0;
  failedSteps_ = 0;
}

std::vector<std::string> UiDriver::PendingLines() const {
  std::vector<std::string> lines;
  // Steps queued through the API have no source, so they are not listed.
  for (const Step& s : steps_)
    if (!s.source.empty()) lines.push_back(s.source);
  return lines;
}

void UiDriver::StepFailed(const Step& step, const std::string& why) {
  // A failed step is counted and printed, but the script carries on.
  ++failedSteps_;
  if (step.source.empty())
    std::fprintf(stderr, "driver: %s\n", why.c_str());
  else
    std::fprintf(stderr, "driver: %s: %s\n", step.source.c_str(), why.c_str());
}

void UiDriver::Answer(SInt16 button) {
  Step s(Step::Kind::kAnswer);
  s.button = button;
  steps_.push_back(s);
}

void UiDriver::Command(UInt32 command) {
  Step s(Step::Kind::kCommand);
  s.code = command;
  steps_.push_back(s);
}

void UiDriver::HitControl(OSType signature, SInt32 id, const std::string& window) {
  Step s(Step::Kind::kHit);
  s.code = signature;
  s.id = id;
  s.window = window;
  steps_.push_back(s);
}

void UiDriver::TypeText(OSType signature, const std::string& text, SInt32 id, const std::string& window) {
  Step s(Step::Kind::kType);
  s.code = signature;
  s.id = id;
  s.window = window;
  s.text = text;
  steps_.push_back(s);
}

void UiDriver::CloseWindow(const std::string& window) {
  Step s(Step::Kind::kClose);
  s.window = window;
  steps_.push_back(s);
}

void UiDriver::OpenDocuments(const std::vector<std::string>& hostPaths) {
  Step s(Step::Kind::kOpen);
  s.paths = hostPaths;
  steps_.push_back(s);
}

void UiDriver::Do(std::function<void()> step) {
  Step s(Step::Kind::kFunction);
  s.function = std::move(step);
  steps_.push_back(s);
}

bool UiDriver::LoadScript(const std::string& text, std::string* error) {
  // Steps are parsed into a local queue and appended only once every line parses, so a bad line
  // queues nothing.
  std::deque<Step> parsed;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::vector<std::string> t = Tokens(line);
    if (t.empty()) continue;
    // A placeholder kind: every accepted form overwrites it, and an unknown command leaves ok
    // false.
    Step s(Step::Kind::kFunction);
    bool ok = false;
    if (t[0] == "answer" && t.size() == 2) {
      s.kind = Step::Kind::kAnswer;
      ok = ParseButton(t[1], &s.button);
    } else if (t[0] == "command" && t.size() == 2) {
      s.kind = Step::Kind::kCommand;
      ok = ParseCode(t[1], &s.code);
    } else if (t[0] == "hit" && t.size() >= 2) {
      s.kind = Step::Kind::kHit;
      ok = ParseControl(t, 1, &s);
    } else if (t[0] == "type" && t.size() >= 2) {
      // The text first: it may hold anything, blanks and '#' too.
      const size_t open = line.find('"');
      const size_t close = line.rfind('"');
      // The text runs from the first double quote to the last, so it may contain quotes, blanks
      // and '#'.
      ok = open != std::string::npos && close > open;
      if (ok) {
        s.kind = Step::Kind::kType;
        bool lost = false;
        // A character that has no Mac Roman form rejects the line instead of being replaced.
        s.text = Utf8ToMacRomanLossy(line.substr(open + 1, close - open - 1), &lost);
        // Only blanks may follow the closing quote. The control part is parsed from the tokens
        // before the opening quote, and index 1 skips the word "type".
        ok = !lost && line.find_first_not_of(" \t\r", close + 1) == std::string::npos &&
             ParseControl(Tokens(line.substr(0, open)), 1, &s);
      }
    } else if (t[0] == "close" && t.size() == 2) {
      s.kind = Step::Kind::kClose;
      s.window = t[1];
      ok = true;
    } else if (t[0] == "open" && t.size() >= 2) {
      s.kind = Step::Kind::kOpen;
      // The path is everything after "open " as written, blanks included; only trailing blanks and
      // carriage returns are removed.
      s.paths.push_back(line.substr(line.find("open") + 5));
      while (!s.paths.back().empty() && (s.paths.back().back() == ' ' || s.paths.back().back() == '\r'))
        s.paths.back().pop_back();
      ok = true;
    } else if (t[0] == "policy" && t.size() == 2) {
      s.kind = Step::Kind::kPolicy;
      ok = ParsePolicy(t[1], &s.policy);
    }
    if (!ok) {
      if (error) *error = "line " + std::to_string(number) + ": " + line;
      return false;
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    s.source = "line " + std::to_string(number) + ": " + line;
    parsed.push_back(s);
  }
  for (Step& s : parsed) steps_.push_back(std::move(s));
  return true;
}

void UiDriver::FailNext(UiFailure what, OSStatus status, int count) {
  failures_.push_back(Failure{what, status, count});
}

// Uses the first queued failure of that kind. Its count is lowered and the entry is erased at zero
// or below; for example, FailNext(kRunAlert, s, 2) makes two calls return s, and the third returns
// false.
bool UiDriver::TakeFailure(UiFailure what, OSStatus* status) {
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (it->what != what) continue;
    *status = it->status;
    if (--it->count <= 0) failures_.erase(it);
    return true;
  }
  return false;
}

const ShownRecord* UiDriver::LastAlert() const {
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
    if (it->kind != ShownRecord::Kind::kWindow) return &*it;
  return nullptr;
}

SInt16 UiDriver::PolicyButton(const AlertSpec& spec) const {
  switch (policy_) {
    case AnswerPolicy::kDefault:
      return kAlertStdAlertOKButton;
    case AnswerPolicy::kCancel:
      // Cancel and other each fall back to the next button that exists, ending with the default
      // button, as the enum describes.
      return spec.hasCancel ? kAlertStdAlertCancelButton : kAlertStdAlertOKButton;
    case AnswerPolicy::kOther:
      if (spec.hasOther) return kAlertStdAlertOtherButton;
      return spec.hasCancel ? kAlertStdAlertCancelButton : kAlertStdAlertOKButton;
  }
  return kAlertStdAlertOKButton;
}

SInt16 UiDriver::AnswerAlert(const AlertSpec& spec, bool sheet) {
  SInt16 answer = 0;
  // An answer step is used only when it is at the front of the queue, so an alert never takes an
  // answer meant for something later.
  if (!steps_.empty() && steps_.front().kind == Step::Kind::kAnswer) {
    answer = steps_.front().button;
    steps_.pop_front();
  }
  if (!HasButton(spec, answer)) answer = PolicyButton(spec);
  ShownRecord record;
  record.kind = sheet ? ShownRecord::Kind::kSheet : ShownRecord::Kind::kAlert;
  record.type = spec.type;
  record.title = spec.title;
  record.text = spec.text;
  // The UTF-8 text falls back to converting the Mac Roman text when no host text was given.
  record.hostText = spec.hostText.empty() ? MacRomanToUtf8(spec.text) : spec.hostText;
  if (spec.hasDefault) record.buttons.push_back(spec.defaultText);
  if (spec.hasCancel) record.buttons.push_back(spec.cancelText);
  if (spec.hasOther) record.buttons.push_back(spec.otherText);
  record.answer = answer;
  Record(std::move(record));
  Print(spec, sheet, answer);
  return answer;
}

void UiDriver::Print(const AlertSpec& spec, bool sheet, SInt16 answer) const {
  if (quiet_) return;
  const std::string& pressed = answer == kAlertStdAlertCancelButton  ? spec.cancelText
                               : answer == kAlertStdAlertOtherButton ? spec.otherText
                                                                     : spec.defaultText;
  std::fprintf(stderr, "%s: %s\n%s\n[%s]\n", sheet ? "sheet" : "alert", MacRomanToUtf8(spec.title).c_str(),
               (spec.hostText.empty() ? MacRomanToUtf8(spec.text) : spec.hostText).c_str(),
               MacRomanToUtf8(pressed).c_str());
}

void UiDriver::RecordWindow(WindowRef window) {
  // Dialog windows are skipped, since alerts and sheets are recorded through AnswerAlert.
  if (DialogOfWindow(window)) return;
  ShownRecord record;
  record.kind = ShownRecord::Kind::kWindow;
  record.title = window->title;
  record.text = window->name;
  Record(std::move(record));
}

void UiDriver::Record(ShownRecord record) {
  // Drops the oldest entry once kShownKept entries are held.
  if (shown_.size() >= kShownKept) shown_.pop_front();
  shown_.push_back(std::move(record));
}

bool UiDriver::Idle(WindowRef modalWindow) {
  std::vector<DialogRef> sheets = ShownStandardSheets();
  // Only the first shown standard sheet is answered per call, and it goes before any queued step.
  if (!sheets.empty()) {
    DialogRef sheet = sheets.front();
    ControlRef button = DialogButton(sheet, AnswerAlert(sheet->spec, true));
    // A missing or unclickable button hides the sheet so that it stops blocking; HideWindow is
    // used when hiding it as a sheet fails.
    if (!button || !ClickControl(button)) {
      // A sheet that is not hung on a window any more is hidden as a window.
      if (HideSheetWindow(sheet->window) != noErr) HideWindow(sheet->window);
    }
    return true;
  }
  if (steps_.empty()) return false;
  Step step = std::move(steps_.front());
  steps_.pop_front();
  return RunStep(step, modalWindow);
}

bool UiDriver::RunStep(const Step& step, WindowRef modalWindow) {
  // A named window is looked up by name. With no name, the step goes to the modal window if there
  // is one, otherwise to the frontmost non-floating window.
  WindowRef window = step.window.empty() ? (modalWindow ? modalWindow : FrontNonFloatingWindow())
                                         : FindWindowNamed(step.window);
  switch (step.kind) {
    case Step::Kind::kAnswer: {
      HICommand command;
      // The answer is sent as the matching OK, cancel or other command to the window, or to the
      // user focus when there is no window.
      command.commandID = step.button == kAlertStdAlertCancelButton  ? kHICommandCancel
                          : step.button == kAlertStdAlertOtherButton ? kHICommandOther
                                                                     : kHICommandOK;
      EventRef event = NewEvent(kEventClassCommand, kEventCommandProcess);
      SetParam(event, kEventParamDirectObject, typeHICommand, command);
      SendNotification(event, window ? GetWindowEventTarget(window) : UserFocusTarget());
      ReleaseEvent(event);
      break;
    }
    case Step::Kind::kCommand:
      // A command of the menu bar that cannot be chosen now (its item is
      // disabled, or a question is up) is not given; any other goes to the
      // user focus, as a button or key of the window would send it.
      if (!ChooseMenuCommand(step.code) && !IsMenuBarCommand(step.code)) {
        HICommand command;
        command.commandID = step.code;
        // A command that nothing handles does nothing, as when a user chooses it.
        static_cast<void>(ProcessHICommand(&command));
      }
      break;
    case Step::Kind::kHit: {
      ControlRef control = IsLiveWindow(window) ? FindControl(window, step.code, step.id) : nullptr;
      if (!control || !ClickControl(control))
        StepFailed(step, "no control " + CodeText(step.code) + " to press");
      break;
    }
    case Step::Kind::kType: {
      ControlRef control = IsLiveWindow(window) ? FindControl(window, step.code, step.id) : nullptr;
      if (!control || !TypeControlText(control, step.text))
        StepFailed(step, "no text " + CodeText(step.code) + " to type into");
      break;
    }
    case Step::Kind::kClose:
      // A window blocked by a question is reported but not counted as a failed step.
      if (IsLiveWindow(window) && IsBlockedByQuestion(window)) {
        std::fprintf(stderr, "driver: %s waits for a question\n", step.window.c_str());
      } else if (IsLiveWindow(window)) {
        EventRef event = NewEvent(kEventClassWindow, kEventWindowClose);
        SetParam(event, kEventParamDirectObject, typeWindowRef, window);
        SendNotification(event, window->target);
        ReleaseEvent(event);
      } else {
        StepFailed(step, "no window " + step.window + " to close");
      }
      break;
    case Step::Kind::kOpen:
      if (!PostOpenDocuments(step.paths)) StepFailed(step, "no file to open");
      break;
    case Step::Kind::kFunction:
      if (step.function) step.function();
      break;
    case Step::Kind::kPolicy:
      policy_ = step.policy;
      break;
  }
  // Every step counts as having done something, even one that failed.
  return true;
}

}  // namespace plat
