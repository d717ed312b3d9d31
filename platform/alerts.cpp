/*
 * Keeps the headless alerts and sheets. NewStandardAlert builds a window with title and text
 * controls and up to three buttons, records the dialog in a live table and maps its window to it.
 * RunAlert shows an alert, takes the driver's answer and disposes it. StandardAlert turns the
 * classic Pascal-string parameters into an AlertSpec and goes through both. A dialog ends through
 * DisposeDialog, which also disposes its window, or through ForgetDialogWindow when its window
 * goes first; both drop the map entry and the table entry, so the reference names nothing
 * afterwards.
 */
#include "platform/alerts.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/controls.h"
#include "platform/ui_driver.h"
#include "platform/windows.h"

namespace plat {

namespace {

LiveTable<Dialog>& Table() {
  static LiveTable<Dialog> table;
  return table;
}

// The dialog of each alert or sheet window.
std::map<WindowRef, DialogRef>& Dialogs() {
  static std::map<WindowRef, DialogRef> dialogs;
  return dialogs;
}

// An ended dialog's memory goes; its reference names nothing from here on.
void Forget(DialogRef dialog) { static_cast<void>(Table().Take(dialog)); }

// Reads a length-prefixed string whose first byte is the count, so the bytes {3,'Y','e','s'} give
// "Yes"; null gives an empty string.
std::string FromPascal(ConstStr255Param text) {
  return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

// A classic button text: -1 is the system's label, null leaves the button out.
[[nodiscard]] bool ButtonText(ConstStringPtr text, const char* standard, std::string* out) {
  // False means the button is left out, except for the default button, which StandardAlert keeps
  // as "OK".
  if (!text) return false;
  *out = text == reinterpret_cast<ConstStringPtr>(-1) ? std::string(standard) : FromPascal(text);  // NOLINT(performance-no-int-to-ptr): the interface's -1 sentinel, never dereferenced
  return true;
}

void AddButton(WindowRef window, int slot, const std::string& title, UInt32 command, SInt16 number) {
  ControlRef button = nullptr;
  // Buttons sit right to left, 100 pixels apart: slot 0 spans 320 to 410, slot 1 spans 220 to 310,
  // and slot 3 (the other button) spans 20 to 110, which leaves slot 2's place empty.
  Rect r = MakeRect(SInt16(320 - slot * 100), 110, SInt16(410 - slot * 100), 130);
  // A button that cannot be made is left out silently, and the alert still shows.
  if (NewControl(window, ControlKind::kPushButton, r, title, &button) != noErr) return;
  button->command = command;
  // DialogButton finds the button again by this 'alrt' ID and its number.
  button->id = ControlID{FourCC("alrt"), number};
}

}  // namespace

Dialog* Resolve(DialogRef dialog) { return Table().Find(dialog); }

bool IsLiveDialog(DialogRef dialog) { return Resolve(dialog) != nullptr; }

DialogRef DialogOfWindow(WindowRef window) {
  auto it = Dialogs().find(window);
  return it == Dialogs().end() ? nullptr : it->second;
}

OSStatus NewStandardAlert(const AlertSpec& spec, bool sheet, EventTargetRef notify, DialogRef* outDialog) {
  if (!outDialog) return paramErr;
  *outDialog = nullptr;
  OSStatus injected;
  // An injected failure returns before anything is made, so *outDialog stays null.
  if (UiDriver::Get().TakeFailure(sheet ? UiFailure::kCreateSheet : UiFailure::kCreateAlert, &injected))
    return injected;
  WindowRef window = nullptr;
  Rect bounds = MakeRect(100, 100, 520, 240);
  OSStatus status = CreateNewWindow(sheet ? kSheetWindowClass : kMovableAlertWindowClass,
                                    kWindowStandardHandlerAttribute, &bounds, &window);
  if (status != noErr) return status;
  window->title = spec.title;
  ControlRef text = nullptr;
  // Both static texts must be made; if either fails, the window goes and no dialog is recorded.
  status = NewControl(window, ControlKind::kStaticText, MakeRect(80, 16, 410, 36), spec.title, &text);
  if (status == noErr) status = NewControl(window, ControlKind::kStaticText, MakeRect(80, 44, 410, 100), spec.text, &text);
  if (status != noErr) {
    DisposeWindow(window);
    return status;
  }
  // Button failures are not reported: the alert exists with whatever buttons were made.
  if (spec.hasDefault) AddButton(window, 0, spec.defaultText, kHICommandOK, kAlertStdAlertOKButton);
  if (spec.hasCancel) AddButton(window, 1, spec.cancelText, kHICommandCancel, kAlertStdAlertCancelButton);
  if (spec.hasOther) AddButton(window, 3, spec.otherText, kHICommandOther, kAlertStdAlertOtherButton);
  const DialogRef dialog = Table().Add(std::make_shared<Dialog>());
  dialog->spec = spec;
  dialog->window = window;
  dialog->sheet = sheet;
  dialog->notify = notify;
  // This window-to-dialog entry lets window event handling and DialogOfWindow find the dialog;
  // DisposeDialog and ForgetDialogWindow remove it.
  Dialogs()[window] = dialog;
  *outDialog = dialog;
  return noErr;
}

OSStatus RunAlert(DialogRef dialog, DialogItemIndex* outItemHit) {
  // Sheets are answered through their button commands, not here, so they are refused.
  if (!IsLiveDialog(dialog) || dialog->sheet) return paramErr;
  OSStatus injected;
  // After the checks, the dialog is disposed on every path, so the caller's reference names
  // nothing once this returns.
  if (UiDriver::Get().TakeFailure(UiFailure::kRunAlert, &injected)) {
    DisposeDialog(dialog);
    return injected;
  }
  ShowWindow(dialog->window);
  SInt16 answer = UiDriver::Get().AnswerAlert(dialog->spec, false);
  DisposeDialog(dialog);
  // *outItemHit is written only on success; after an injected failure it keeps its old value.
  if (outItemHit) *outItemHit = answer;
  return noErr;
}

std::vector<DialogRef> ShownStandardSheets() {
  std::vector<DialogRef> out;
  // Sheets come in WindowList order. Only visible sheet windows that still map to a dialog count.
  for (WindowRef w : WindowList()) {
    DialogRef d = DialogOfWindow(w);
    if (d && d->sheet && w->visible) out.push_back(d);
  }
  return out;
}

void ForgetDialogWindow(WindowRef window) {
  auto it = Dialogs().find(window);
  if (it == Dialogs().end()) return;
  // The window is already going, so only the dialog and its map entry are dropped. Forget reads
  // the entry before erase invalidates the iterator.
  Forget(it->second);
  Dialogs().erase(it);
}

ControlRef DialogButton(DialogRef dialog, SInt16 number) {
  if (!IsLiveDialog(dialog)) return nullptr;
  ControlID id{FourCC("alrt"), number};
  ControlRef button = nullptr;
  // Null for a dead dialog, or when that button was not made.
  return GetControlByID(dialog->window, &id, &button) == noErr ? button : nullptr;
}

}  // namespace plat

OSErr StandardAlert(AlertType type, ConstStr255Param error, ConstStr255Param explanation,
                    const AlertStdAlertParamRec* param, SInt16* outItemHit) {
  OSStatus injected;
  if (plat::UiDriver::Get().TakeFailure(plat::UiFailure::kClassicAlert, &injected)) return OSErr(injected);
  plat::AlertSpec spec;
  spec.type = type;
  spec.title = plat::FromPascal(error);
  spec.text = plat::FromPascal(explanation);
  if (param) {
    // The default button is present even when defaultText is null; cancel and other appear only
    // when their texts are given. Without param, the AlertSpec defaults give one OK button.
    if (!plat::ButtonText(param->defaultText, "OK", &spec.defaultText)) spec.defaultText = "OK";
    spec.hasCancel = plat::ButtonText(param->cancelText, "Cancel", &spec.cancelText);
    spec.hasOther = plat::ButtonText(param->otherText, "Don't Save", &spec.otherText);
    spec.defaultButton = param->defaultButton;
    spec.cancelButton = param->cancelButton;
  }
  DialogRef dialog = nullptr;
  OSStatus status = plat::NewStandardAlert(spec, false, nullptr, &dialog);
  if (status != noErr) return OSErr(status);
  DialogItemIndex hit = 0;
  // RunAlert disposes the dialog whatever it returns; a failed run leaves hit 0 in *outItemHit.
  status = plat::RunAlert(dialog, &hit);
  if (outItemHit) *outItemHit = hit;
  return OSErr(status);
}

WindowRef GetDialogWindow(DialogRef dialog) { return plat::IsLiveDialog(dialog) ? dialog->window : nullptr; }

void DisposeDialog(DialogRef dialog) {
  if (!plat::IsLiveDialog(dialog)) return;
  // The window is read before Forget, after which the reference names nothing. The map entry is
  // erased first, so the window no longer leads to this dialog while it is disposed.
  const WindowRef window = dialog->window;
  plat::Dialogs().erase(window);
  plat::Forget(dialog);
  DisposeWindow(window);
}
