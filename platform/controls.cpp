/*
 * Keeps each window's tree of controls and the state that the Carbon-style calls read and write.
 * MakeControl registers every control in a process-wide live table, and the public calls taking a
 * ControlRef check it against that table before touching its fields. NewControl and the Create
 * calls attach new controls below the window's root, and EmbedControl moves them between embedding
 * controls. DisposeControl tears a subtree down children first, clearing the window's focus and
 * root links before the table drops the control. ClickControl and TypeControlText change state as
 * user input would, then send control-hit, command or text-changed events to the control's event
 * target; value setters keep the value pinned between minimum and maximum.
 */
#include "platform/controls.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/data_browser.h"
#include "platform/windows.h"

namespace plat {

namespace {

// A function-local static, so the table is built on first use; MakeControl adds to it, Resolve
// looks up in it and DisposeControl takes from it.
LiveTable<Control>& Table() {
  static LiveTable<Control> table;
  return table;
}

// One row of the kind-to-name table searched in order by ControlKindName and ControlKindFromName;
// the first matching row wins in both directions.
struct KindName {
  ControlKind kind;
  const char* name;
};

constexpr KindName kKindNames[] = {
    {ControlKind::kRoot, "root"},           {ControlKind::kUserPane, "pane"},
    {ControlKind::kPushButton, "button"},   {ControlKind::kCheckBox, "checkbox"},
    {ControlKind::kRadioButton, "radio"},   {ControlKind::kRadioGroup, "radiogroup"},
    {ControlKind::kBevelButton, "bevel"},   {ControlKind::kStaticText, "static"},
    {ControlKind::kEditText, "edit"},       {ControlKind::kPopupButton, "popup"},
    {ControlKind::kProgressBar, "progress"}, {ControlKind::kDataBrowser, "list"},
    {ControlKind::kTabs, "tabs"},           {ControlKind::kGroupBox, "group"},
    {ControlKind::kImageWell, "image"},     {ControlKind::kSeparator, "separator"},
};

// Checks the maximum first, then the minimum, so an inverted range leaves the value at the
// minimum: minimum 5, maximum 3, value 10 becomes 3 and then 5.
void Pin(ControlRef c) {
  if (c->value > c->maximum) c->value = c->maximum;
  if (c->value < c->minimum) c->value = c->minimum;
}

// Preorder walk: each child is appended before its own children, so a parent always precedes
// everything embedded in it.
void CollectControls(ControlRef parent, std::vector<ControlRef>* out) {
  for (ControlRef child : parent->children) {
    out->push_back(child);
    CollectControls(child, out);
  }
}

// The walk starts at the control itself, so a control counts as its own ancestor; EmbedControl
// relies on this to refuse embedding a control into itself.
[[nodiscard]] bool IsAncestor(ControlRef ancestor, ControlRef control) {
  for (ControlRef c = control; c; c = c->parent)
    if (c == ancestor) return true;
  return false;
}

// Removes every occurrence of the control from its parent's child list and clears the back link; a
// control with no parent, such as a root, is left as it is.
void Detach(ControlRef control) {
  if (!control->parent) return;
  auto& siblings = control->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), control), siblings.end());
  control->parent = nullptr;
}

// The size of a control's data: for a MenuRef, the pointer itself.
template <typename T>
constexpr size_t kDataSize = sizeof(T);  // NOLINT(bugprone-sizeof-expression): a MenuRef is copied as the pointer

// Always reports the full size of T, even when the buffer is smaller or null, and copies at most
// bufferSize bytes, so a null buffer serves as a size query.
template <typename T>
[[nodiscard]] OSErr CopyOut(const T& value, size_t bufferSize, void* buffer, size_t* outActualSize) {
  if (outActualSize) *outActualSize = kDataSize<T>;
  if (buffer) std::memcpy(buffer, &value, std::min(bufferSize, kDataSize<T>));
  return noErr;
}

// Fixed-size data must match exactly: a Boolean tag given 2 bytes fails with errDataSizeMismatch
// and leaves the destination untouched.
template <typename T>
[[nodiscard]] OSErr CopyIn(T* value, size_t size, const void* data) {
  if (size != kDataSize<T> || !data) return errDataSizeMismatch;
  std::memcpy(value, data, kDataSize<T>);
  return noErr;
}

// Both text kinds keep their string in `text` rather than `title`; NewControl and the 'text' data
// tag use this to choose where a string goes.
[[nodiscard]] bool IsTextKind(ControlKind kind) { return kind == ControlKind::kStaticText || kind == ControlKind::kEditText; }

}  // namespace

// A kind missing from the table yields "?" rather than null.
const char* ControlKindName(ControlKind kind) {
  for (const KindName& k : kKindNames)
    if (k.kind == kind) return k.name;
  return "?";
}

// Exact, case-sensitive comparison; *out is written only when a name matches, so on false the
// caller's value stays as it was.
bool ControlKindFromName(const std::string& name, ControlKind* out) {
  for (const KindName& k : kKindNames) {
    if (name == k.name) {
      *out = k.kind;
      return true;
    }
  }
  return false;
}

Control::Control(ControlKind controlKind, WindowRef owner, const Rect& frame)
    : kind(controlKind), window(owner), bounds(frame) {
  // Only a data browser gets a DataBrowser; every other kind leaves `browser` null.
  if (kind == ControlKind::kDataBrowser) browser = std::make_unique<DataBrowser>();
}

Control::~Control() = default;

// A new control of the window, in no container yet.
ControlRef MakeControl(ControlKind kind, WindowRef window, const Rect& bounds) {
  // The control is registered before its event target is made, so MakeTarget receives the control
  // itself; no parent is set here, so the caller must attach it, as NewControl does with the root
  // and CreateRootControl with the window.
  const ControlRef control = Table().Add(std::make_shared<Control>(kind, window, bounds));
  control->target = MakeTarget(nullptr, control);
  return control;
}

// These five kinds are the only ones EmbedControl and CountSubControls accept as containers; any
// other kind gets errControlIsNotEmbedder.
bool Control::IsEmbedder() const {
  switch (kind) {
    case ControlKind::kRoot:
    case ControlKind::kUserPane:
    case ControlKind::kTabs:
    case ControlKind::kGroupBox:
    case ControlKind::kRadioGroup:
      return true;
    default:
      return false;
  }
}

// Yields null for a reference whose control has been disposed, which is what IsLiveControl tests.
Control* Resolve(ControlRef control) { return Table().Find(control); }

bool IsLiveControl(ControlRef control) { return Resolve(control) != nullptr; }

// *outControl is cleared before any check, so every failure after the null test leaves the caller
// holding null; the root kind is refused because only CreateRootControl makes a window's root.
OSStatus NewControl(WindowRef window, ControlKind kind, const Rect& bounds, const std::string& title,
                    ControlRef* outControl) {
  if (!outControl) return paramErr;
  *outControl = nullptr;
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  if (kind == ControlKind::kRoot) return paramErr;
  const ControlRef control = MakeControl(kind, window, bounds);
  if (IsTextKind(kind))
    control->text = title;
  else
    control->title = title;
  // Default ranges: check boxes and radio buttons get 0..1 and progress bars 0..100; every other
  // kind keeps 0..0, so any value set on it pins to 0 until the maximum is raised.
  switch (kind) {
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
      control->maximum = 1;
      break;
    case ControlKind::kProgressBar:
      control->maximum = 100;
      break;
    default:
      break;
  }
  // The new control is appended last among the root's children, which also places it last in
  // WindowControls among the root's direct children.
  control->parent = window->root;
  window->root->children.push_back(control);
  *outControl = control;
  return noErr;
}

OSStatus SetControlTitleText(ControlRef control, const std::string& title) {
  if (!IsLiveControl(control)) return errUnknownControl;
  control->title = title;
  return noErr;
}

// A disposed control reads as an empty string rather than failing.
std::string ControlTitleText(ControlRef control) { return IsLiveControl(control) ? control->title : std::string(); }
std::string ControlText(ControlRef control) { return IsLiveControl(control) ? control->text : std::string(); }

// The root itself is not in the result; a dead window or one with no root yields an empty vector.
std::vector<ControlRef> WindowControls(WindowRef window) {
  std::vector<ControlRef> out;
  if (IsLiveWindow(window) && window->root) CollectControls(window->root, &out);
  return out;
}

// Every link up to the root must be visible, active and enabled; a hidden group box makes its
// children fail here even though their own visible flags stay true.
bool IsControlReallyVisible(ControlRef control) {
  if (!IsLiveControl(control)) return false;
  for (ControlRef c = control; c; c = c->parent)
    if (!c->visible || !c->active || !c->enabled) return false;
  return true;
}

bool ClickControl(ControlRef control, SInt32 value) {
  // A refused click changes no state and sends no event.
  if (!IsControlReallyVisible(control) || !IsWindowVisible(control->window)) return false;
  // A window behind a question takes no input until it is answered.
  if (IsBlockedByQuestion(control->window)) return false;
  switch (control->kind) {
    case ControlKind::kCheckBox:
      // Goes through SetControl32BitValue, so the toggle stays pinned: with the default 0..1 range
      // a value of 1 becomes 0 and 0 becomes 1.
      if (control->autoToggle) SetControl32BitValue(control, control->value ? 0 : 1);
      break;
    case ControlKind::kRadioButton:
      // Inside a radio group every radio sibling is set directly, unpinned, and the group's value
      // becomes the clicked button's 1-based position among all the group's children; with
      // children [static text, radio A, radio B], clicking B sets the group to 3.
      if (control->parent && control->parent->kind == ControlKind::kRadioGroup) {
        auto& siblings = control->parent->children;
        for (size_t i = 0; i < siblings.size(); ++i) {
          if (siblings[i]->kind != ControlKind::kRadioButton) continue;
          siblings[i]->value = siblings[i] == control ? 1 : 0;
          if (siblings[i] == control) control->parent->value = SInt32(i + 1);
        }
      } else {
        // Outside a radio group a click only turns the button on; clicking it again leaves it at
        // 1.
        control->value = 1;
      }
      break;
    case ControlKind::kTabs:
    case ControlKind::kPopupButton:
    case ControlKind::kRadioGroup:
      // The caller's value is pinned into the control's range: tabs with maximum 3 given 5 end at
      // 3.
      SetControl32BitValue(control, value);
      break;
    default:
      break;
  }
  EventRef hit = NewEvent(kEventClassControl, kEventControlHit);
  SetParam(hit, kEventParamDirectObject, typeControlRef, control);
  SetParam(hit, kEventParamControlPart, typeControlPartCode, ControlPartCode(kControlButtonPart));
  // The target is read before sending because a handler may dispose the control, which is why
  // liveness is checked again afterwards.
  const EventTargetRef target = control->target;
  OSStatus status = SendEventToEventTarget(hit, target);
  ReleaseEvent(hit);
  // The command goes out only when no handler took the hit, the control still exists and its
  // command id is nonzero.
  if (status == eventNotHandledErr && IsLiveControl(control) && control->command) {
    HICommand command;
    command.attributes = kHICommandFromControl;
    command.commandID = control->command;
    EventRef process = NewEvent(kEventClassCommand, kEventCommandProcess);
    SetParam(process, kEventParamDirectObject, typeHICommand, command);
    SendNotification(process, target);
    ReleaseEvent(process);
  }
  // True means the click was accepted, whether or not anything handled it.
  return true;
}

bool TypeControlText(ControlRef control, const std::string& text) {
  // Only a live, really visible edit text in a visible window takes typing.
  if (!IsControlReallyVisible(control) || !IsWindowVisible(control->window) || control->kind != ControlKind::kEditText)
    return false;
  // A window behind a question takes no input until it is answered.
  if (IsBlockedByQuestion(control->window)) return false;
  // The text is replaced before the event is sent, so handlers already read the new text.
  control->text = text;
  EventRef changed = NewEvent(kEventClassTextField, kEventTextDidChange);
  SetParam(changed, kEventParamDirectObject, typeControlRef, control);
  // A change nobody listens to leaves the text typed all the same.
  static_cast<void>(SendEventToEventTarget(changed, control->target));
  ReleaseEvent(changed);
  return true;
}

}  // namespace plat

using plat::ControlKind;
using plat::IsLiveControl;

// The root is made only once; later calls return the existing one. Its bounds start at the origin
// and have the content's size: content {10, 40, 410, 340} gives a root of {0, 0, 400, 300}.
OSStatus CreateRootControl(WindowRef window, ControlRef* outControl) {
  if (!plat::IsLiveWindow(window)) return errInvalidWindowRef;
  if (!window->root) {
    const Rect& c = window->content;
    window->root = plat::MakeControl(ControlKind::kRoot, window,
                                     MakeRect(0, 0, SInt16(c.right - c.left), SInt16(c.bottom - c.top)));
  }
  if (outControl) *outControl = window->root;
  return noErr;
}

OSStatus GetRootControl(WindowRef window, ControlRef* outControl) {
  if (!plat::IsLiveWindow(window)) return errInvalidWindowRef;
  // Before a root exists the caller gets null along with errUnknownControl.
  if (outControl) *outControl = window->root;
  return window->root ? noErr : OSStatus(errUnknownControl);
}

void DisposeControl(ControlRef control) {
  if (!IsLiveControl(control)) return;
  while (!control->children.empty()) DisposeControl(control->children.back());
  plat::Detach(control);
  // Focus and root links are cleared only while the window still exists, so neither can refer to
  // the removed control.
  if (plat::IsLiveWindow(control->window)) {
    if (control->window->focus == control) control->window->focus = nullptr;
    if (control->window->root == control) control->window->root = nullptr;
  }
  plat::DisposeTarget(control->target);
  // Its memory goes now; the reference names nothing from here on.
  static_cast<void>(plat::Table().Take(control));
}

WindowRef GetControlOwner(ControlRef control) { return IsLiveControl(control) ? control->window : nullptr; }

// Returns the first match in depth-first embedding order, so with duplicate IDs the earlier
// control wins; the root is never matched.
OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl) {
  if (!plat::IsLiveWindow(window)) return errInvalidWindowRef;
  if (!id || !outControl) return paramErr;
  for (ControlRef c : plat::WindowControls(window)) {
    if (c->id.signature == id->signature && c->id.id == id->id) {
      *outControl = c;
      return noErr;
    }
  }
  *outControl = nullptr;
  return errUnknownControl;
}

OSStatus SetControlID(ControlRef control, const ControlID* id) {
  if (!IsLiveControl(control)) return errUnknownControl;
  if (!id) return paramErr;
  control->id = *id;
  return noErr;
}

OSStatus GetControlID(ControlRef control, ControlID* outId) {
  if (!IsLiveControl(control)) return errUnknownControl;
  if (!outId) return paramErr;
  *outId = control->id;
  return noErr;
}

OSStatus SetControlCommandID(ControlRef control, UInt32 command) {
  if (!IsLiveControl(control)) return errUnknownControl;
  control->command = command;
  return noErr;
}

OSStatus GetControlCommandID(ControlRef control, UInt32* outCommand) {
  if (!IsLiveControl(control)) return errUnknownControl;
  if (!outCommand) return paramErr;
  *outCommand = control->command;
  return noErr;
}

void SetControlReference(ControlRef control, SRefCon reference) {
  if (IsLiveControl(control)) control->reference = reference;
}

SRefCon GetControlReference(ControlRef control) { return IsLiveControl(control) ? control->reference : nullptr; }

// Roots cannot be moved, and both controls must belong to the same window and the container must
// embed.
OSStatus EmbedControl(ControlRef control, ControlRef container) {
  if (!IsLiveControl(control) || !IsLiveControl(container)) return errUnknownControl;
  if (control->kind == ControlKind::kRoot || control->window != container->window) return paramErr;
  if (!container->IsEmbedder()) return errControlIsNotEmbedder;
  // Refuses a container that is the control itself or lies below it, since the move would cut the
  // subtree off from the root.
  if (plat::IsAncestor(control, container)) return paramErr;
  // Detaching first keeps the control in exactly one child list; it then becomes the container's
  // last child.
  plat::Detach(control);
  control->parent = container;
  container->children.push_back(control);
  return noErr;
}

OSStatus GetSuperControl(ControlRef control, ControlRef* outParent) {
  if (!IsLiveControl(control)) return errUnknownControl;
  if (outParent) *outParent = control->parent;
  // A root or unattached control reports null and errUnknownControl.
  return control->parent ? noErr : OSStatus(errUnknownControl);
}

OSStatus CountSubControls(ControlRef control, UInt16* outCount) {
  if (!IsLiveControl(control)) return errUnknownControl;
  if (!control->IsEmbedder()) return errControlIsNotEmbedder;
  // Counts direct children only, not the whole subtree.
  if (outCount) *outCount = UInt16(control->children.size());
  return noErr;
}

OSStatus GetIndexedSubControl(ControlRef control, UInt16 index, ControlRef* outSub) {
  if (!IsLiveControl(control)) return errUnknownControl;
  // The index is 1-based: with three children, 1 returns children[0], while 0 or 4 return
  // paramErr.
  if (index < 1 || index > control->children.size() || !outSub) return paramErr;
  *outSub = control->children[index - 1];
  return noErr;
}

Rect* GetControlBounds(ControlRef control, Rect* outBounds) {
  if (!outBounds) return nullptr;
  *outBounds = IsLiveControl(control) ? control->bounds : Rect();
  return outBounds;
}

void SetControlBounds(ControlRef control, const Rect* bounds) {
  if (IsLiveControl(control) && bounds) control->bounds = *bounds;
}

void MoveControl(ControlRef control, SInt16 left, SInt16 top) {
  if (!IsLiveControl(control)) return;
  Rect& b = control->bounds;
  // Keeps the size: bounds {10, 20, 110, 70} moved to (0, 0) become {0, 0, 100, 50}.
  b = MakeRect(left, top, SInt16(left + (b.right - b.left)), SInt16(top + (b.bottom - b.top)));
}

void SizeControl(ControlRef control, SInt16 width, SInt16 height) {
  if (!IsLiveControl(control)) return;
  // Keeps the top-left corner and sets the far edges from it.
  control->bounds.right = SInt16(control->bounds.left + width);
  control->bounds.bottom = SInt16(control->bounds.top + height);
}

void Draw1Control(ControlRef control) {
  // Nothing is drawn; the counter only records how many times drawing was asked for.
  if (IsLiveControl(control)) ++control->drawCount;
}

void ShowControl(ControlRef control) {
  if (IsLiveControl(control)) control->visible = true;
}

void HideControl(ControlRef control) {
  if (IsLiveControl(control)) control->visible = false;
}

Boolean IsControlVisible(ControlRef control) { return IsLiveControl(control) && control->visible; }

// The draw flag is ignored; only the visible flag changes.
OSStatus SetControlVisibility(ControlRef control, Boolean visible, Boolean) {
  if (!IsLiveControl(control)) return errUnknownControl;
  control->visible = visible;
  return noErr;
}

OSStatus ActivateControl(ControlRef control) {
  if (!IsLiveControl(control)) return errUnknownControl;
  control->active = true;
  return noErr;
}

OSStatus DeactivateControl(ControlRef control) {
  if (!IsLiveControl(control)) return errUnknownControl;
  control->active = false;
  return noErr;
}

Boolean IsControlActive(ControlRef control) { return IsLiveControl(control) && control->active; }

OSStatus EnableControl(ControlRef control) {
  if (!IsLiveControl(control)) return errUnknownControl;
  control->enabled = true;
  return noErr;
}

OSStatus DisableControl(ControlRef control) {
  if (!IsLiveControl(control)) return errUnknownControl;
  control->enabled = false;
  return noErr;
}

Boolean IsControlEnabled(ControlRef control) { return IsLiveControl(control) && control->enabled; }

SInt32 GetControl32BitValue(ControlRef control) { return IsLiveControl(control) ? control->value : 0; }

void SetControl32BitValue(ControlRef control, SInt32 value) {
  if (!IsLiveControl(control)) return;
  // Pinned after every store, so reading back may give a different number than was set.
  control->value = value;
  plat::Pin(control);
}

SInt32 GetControl32BitMinimum(ControlRef control) { return IsLiveControl(control) ? control->minimum : 0; }

void SetControl32BitMinimum(ControlRef control, SInt32 minimum) {
  if (!IsLiveControl(control)) return;
  control->minimum = minimum;
  plat::Pin(control);
}

SInt32 GetControl32BitMaximum(ControlRef control) { return IsLiveControl(control) ? control->maximum : 0; }

void SetControl32BitMaximum(ControlRef control, SInt32 maximum) {
  if (!IsLiveControl(control)) return;
  control->maximum = maximum;
  plat::Pin(control);
}

namespace {
// Values beyond the 16-bit range saturate: 40000 reads as 32767 and -40000 as -32768.
SInt16 To16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }
}  // namespace

SInt16 GetControlValue(ControlRef control) { return To16(GetControl32BitValue(control)); }
// The 16-bit setters widen to 32 bits and go through the same pinning.
void SetControlValue(ControlRef control, SInt16 value) { SetControl32BitValue(control, value); }
SInt16 GetControlMinimum(ControlRef control) { return To16(GetControl32BitMinimum(control)); }
void SetControlMinimum(ControlRef control, SInt16 minimum) { SetControl32BitMinimum(control, minimum); }
SInt16 GetControlMaximum(ControlRef control) { return To16(GetControl32BitMaximum(control)); }
void SetControlMaximum(ControlRef control, SInt16 maximum) { SetControl32BitMaximum(control, maximum); }

// Each tag is honored only for the kinds listed with it; anything else falls through to
// errDataNotSupported. A nonzero size with null data is refused before any branch.
OSErr SetControlData(ControlRef control, ControlPartCode part, ControlDataTag tag, size_t size, const void* data) {
  if (!IsLiveControl(control)) return errUnknownControl;
  if (size && !data) return paramErr;
  const ControlKind kind = control->kind;
  // The edit-text 'text' tag has the same code, so both text kinds take it; the size bytes are
  // taken as they are and need no terminator.
  if (tag == kControlStaticTextTextTag && plat::IsTextKind(kind)) {
    control->text.assign(static_cast<const char*>(data), size);
    return noErr;
  }
  // The MenuRef is copied as a pointer value, so size must equal sizeof(MenuRef).
  if (tag == kControlPopupButtonMenuHandleTag && kind == ControlKind::kPopupButton)
    return plat::CopyIn(&control->menu, size, data);
  if (tag == kControlPopupButtonCheckCurrentTag && kind == ControlKind::kPopupButton) {
    Boolean on;
    // Staged in a local Boolean so that a size mismatch leaves the control's flag unchanged.
    OSErr err = plat::CopyIn(&on, size, data);
    if (err == noErr) control->checkCurrent = on;
    return err;
  }
  if (tag == kControlProgressBarIndeterminateTag && kind == ControlKind::kProgressBar) {
    Boolean on;
    OSErr err = plat::CopyIn(&on, size, data);
    if (err == noErr) control->indeterminate = on;
    return err;
  }
  // Font style is accepted for every kind.
  if (tag == kControlFontStyleTag) return plat::CopyIn(&control->fontStyle, size, data);
  if (tag == kControlTabInfoTag && kind == ControlKind::kTabs) {
    // The part names an existing tab, 1-based: with three tabs part 3 writes tabs[2] and part 4
    // fails; this call cannot add tabs.
    if (part < 1 || part > SInt32(control->tabs.size())) return errInvalidPartCode;
    return plat::CopyIn(&control->tabs[size_t(part - 1)], size, data);
  }
  return errDataNotSupported;
}

// Mirrors SetControlData tag by tag: the full size is always reported, and at most bufferSize
// bytes are copied, with no terminator for text.
OSErr GetControlData(ControlRef control, ControlPartCode part, ControlDataTag tag, size_t bufferSize, void* buffer,
                     size_t* outActualSize) {
  if (!IsLiveControl(control)) return errUnknownControl;
  const ControlKind kind = control->kind;
  if (tag == kControlStaticTextTextTag && plat::IsTextKind(kind)) {
    if (outActualSize) *outActualSize = control->text.size();
    if (buffer) std::memcpy(buffer, control->text.data(), std::min(bufferSize, control->text.size()));
    return noErr;
  }
  if (tag == kControlPopupButtonMenuHandleTag && kind == ControlKind::kPopupButton)
    return plat::CopyOut(control->menu, bufferSize, buffer, outActualSize);
  if (tag == kControlPopupButtonCheckCurrentTag && kind == ControlKind::kPopupButton)
    return plat::CopyOut(Boolean(control->checkCurrent), bufferSize, buffer, outActualSize);
  if (tag == kControlProgressBarIndeterminateTag && kind == ControlKind::kProgressBar)
    return plat::CopyOut(Boolean(control->indeterminate), bufferSize, buffer, outActualSize);
  if (tag == kControlFontStyleTag) return plat::CopyOut(control->fontStyle, bufferSize, buffer, outActualSize);
  if (tag == kControlTabInfoTag && kind == ControlKind::kTabs) {
    if (part < 1 || part > SInt32(control->tabs.size())) return errInvalidPartCode;
    return plat::CopyOut(control->tabs[size_t(part - 1)], bufferSize, buffer, outActualSize);
  }
  return errDataNotSupported;
}

OSErr GetControlDataSize(ControlRef control, ControlPartCode part, ControlDataTag tag, size_t* outSize) {
  // A null buffer turns GetControlData into a pure size query.
  return GetControlData(control, part, tag, 0, nullptr, outSize);
}

OSStatus SetControlProperty(ControlRef control, OSType creator, OSType tag, UInt32 size, const void* buffer) {
  if (!IsLiveControl(control)) return errUnknownControl;
  if (size && !buffer) return paramErr;
  auto bytes = static_cast<const UInt8*>(buffer);
  // Setting the same creator and tag again replaces the bytes; size zero stores an empty value
  // that still counts as present.
  control->properties[{creator, tag}] = std::vector<UInt8>(bytes, bytes + size);
  return noErr;
}

OSStatus GetControlProperty(ControlRef control, OSType creator, OSType tag, UInt32 bufferSize, UInt32* outSize,
                            void* buffer) {
  if (!IsLiveControl(control)) return errUnknownControl;
  auto it = control->properties.find({creator, tag});
  if (it == control->properties.end()) return errControlPropertyNotFound;
  // Reports the stored size even when the buffer is smaller, and copies at most bufferSize bytes.
  if (outSize) *outSize = UInt32(it->second.size());
  if (buffer && !it->second.empty()) std::memcpy(buffer, it->second.data(), std::min<size_t>(bufferSize, it->second.size()));
  return noErr;
}

OSStatus RemoveControlProperty(ControlRef control, OSType creator, OSType tag) {
  if (!IsLiveControl(control)) return errUnknownControl;
  // erase returns how many entries went, so a missing property reports errControlPropertyNotFound.
  return control->properties.erase({creator, tag}) ? noErr : OSStatus(errControlPropertyNotFound);
}

OSErr SetControlFontStyle(ControlRef control, const ControlFontStyleRec* style) {
  if (!IsLiveControl(control)) return errUnknownControl;
  if (!style) return paramErr;
  control->fontStyle = *style;
  return noErr;
}

OSErr SetKeyboardFocus(WindowRef window, ControlRef control, ControlPartCode part) {
  if (!plat::IsLiveWindow(window)) return errInvalidWindowRef;
  if (!IsLiveControl(control) || control->window != window) return errUnknownControl;
  // Part zero clears focus only when this control holds it; another control's focus is left alone.
  if (part == kControlFocusNoPart) {
    if (window->focus == control) window->focus = nullptr;
    return noErr;
  }
  // Only edit texts and data browsers take focus; any other nonzero part, including next and
  // previous, simply focuses this control.
  if (control->kind != ControlKind::kEditText && control->kind != ControlKind::kDataBrowser)
    return errControlDoesntSupportFocus;
  window->focus = control;
  return noErr;
}

OSErr GetKeyboardFocus(WindowRef window, ControlRef* outControl) {
  if (!plat::IsLiveWindow(window)) return errInvalidWindowRef;
  // The result may be null when nothing has focus.
  if (outControl) *outControl = window->focus;
  return noErr;
}

OSErr ClearKeyboardFocus(WindowRef window) {
  if (!plat::IsLiveWindow(window)) return errInvalidWindowRef;
  window->focus = nullptr;
  return noErr;
}

OSStatus CreateProgressBarControl(WindowRef window, const Rect* bounds, SInt32 value, SInt32 minimum, SInt32 maximum,
                                  Boolean indeterminate, ControlRef* outControl) {
  if (!bounds) return paramErr;
  OSStatus status = plat::NewControl(window, ControlKind::kProgressBar, *bounds, "", outControl);
  if (status != noErr) return status;
  ControlRef c = *outControl;
  // The range and value are stored directly and pinned once at the end, so order does not matter:
  // value 150 with range 0..200 stays 150, although a separate SetControl32BitValue before the
  // maximum was raised would pin it against the default 100.
  c->minimum = minimum;
  c->maximum = maximum;
  c->value = value;
  c->indeterminate = indeterminate;
  plat::Pin(c);
  return noErr;
}

// The features argument is ignored; the pane starts with range 0..0 and an empty title.
OSStatus CreateUserPaneControl(WindowRef window, const Rect* bounds, UInt32, ControlRef* outControl) {
  if (!bounds) return paramErr;
  return plat::NewControl(window, ControlKind::kUserPane, *bounds, "", outControl);
}
