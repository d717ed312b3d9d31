/*
 * Binds one window, sheet or embedded page to an object whose virtual slots receive its Carbon
 * events. Create, CreateFromNib, EmbedInControl and DoModal each get a window, install one event
 * handler through InstallHandler and store the object's address as a property through Publish, so
 * that FromWindow and FromControl find it again. HandleEvent passes each event to Dispatch, which
 * calls the matching slot and turns its true or false into handled or not handled. RunModal,
 * DoModal and EndDialog share modalResult_ and inModalLoop_ to carry the answer out of the modal
 * loop. Destroy undoes what the setup installed and can be called repeatedly, since it checks each
 * field before releasing it.
 */
#include "ui/dialog_window.h"

#include "foundation/cf_string_holder.h"
#include "foundation/path_list.h"
#include "platform/carbon_strings.h"
#include "platform/font_panel.h"
#include "ui/control.h"

namespace {

// The dialog property holds the object's address itself.
constexpr UInt32 kSelfSize = sizeof(CDialogWindow*);  // NOLINT(bugprone-sizeof-expression): the pointer is the value

// The standard event types, in the order they are registered.
constexpr EventTypeSpec kEventTypes[CDialogWindow::kStandardEventTypes] = {
    {kEventClassControl, kEventControlHit},
    {kEventClassCommand, kEventCommandProcess},
    {kEventClassTextInput, 1},
    {kEventClassWindow, kEventWindowInit},
    {kEventClassWindow, kEventWindowClose},
    {kEventClassWindow, kEventWindowDrawContent},
    {kEventClassWindow, kEventWindowBoundsChanged},
    {kEventClassWindow, kEventWindowBoundsChanging},
    {kEventClassWindow, kEventWindowActivated},
    {kEventClassKeyboard, kEventRawKeyUp},
    {kEventClassKeyboard, kEventRawKeyDown},
    {kEventClassMouse, kEventMouseDown},
    {kEventClassMouse, kEventMouseUp},
    {kEventClassMouse, kEventMouseMoved},
    {kEventClassFont, kEventFontPanelClosed},
    {kEventClassFont, kEventFontSelection},
};

// The command Dispatch answers by toggling the font panel, but only when OnCommand declines it
// first.
constexpr UInt32 kShowFontPanelCommand = FourCC("shfp");

int Width(const Rect& r) { return r.right - r.left; }
int Height(const Rect& r) { return r.bottom - r.top; }

// Shows or hides the font panel; a panel now shown is told the window's font.
[[nodiscard]] OSStatus ToggleFontPanel(WindowRef window) {
  // A call that hides the panel returns at once, so a style is built only when the panel has just
  // appeared.
  OSStatus status = FPShowHideFontPanel();
  if (status != noErr || !FPIsFontPanelVisible()) return status;
  ATSUStyle style = nullptr;
  if (ATSUCreateStyle(&style) != noErr) return status;
  ATSUFontID font = 0;
  // Fixed is 16.16, so 12 << 16 is a size of 12.0 points.
  Fixed size = Fixed(12 << 16);
  const ATSUAttributeTag tags[] = {kATSUFontTag, kATSUSizeTag};
  const ByteCount sizes[] = {sizeof(font), sizeof(size)};
  const ATSUAttributeValuePtr values[] = {&font, &size};
  // The panel is up either way; one that cannot be told the font shows its own.
  if (ATSUSetAttributes(style, 2, tags, sizes, values) == noErr)
    static_cast<void>(SetFontInfoForSelection(kFontSelectionATSUIType, 1, &style, GetWindowEventTarget(window)));
  // The style is disposed on every path after it was created, whether or not the attributes took.
  ATSUDisposeStyle(style);
  return status;
}

}  // namespace

CDialogWindow::CDialogWindow() = default;

// Destroy checks every field before releasing it, so a dialog already ended by RunModal, DoModal
// or EndDialog releases nothing twice here.
CDialogWindow::~CDialogWindow() { Destroy(); }

SInt32 CDialogWindow::DoModal(IBNibRef nib, const char* windowName, WindowRef, SInt32 userValue) {
  // modalResult_ starts at -1 so that a loop left without EndDialog answers -1; EndDialog
  // overwrites it while the loop runs.
  userValue_ = userValue;
  modalResult_ = -1;
  CCFString name(windowName);
  WindowRef window = nullptr;
  if (CreateWindowFromNib(nib, name.GetRef(), &window) != noErr || !window) return -1;
  window_ = window;
  // A dialog whose events cannot reach it ends unanswered.
  if (!InstallHandler(GetWindowEventTarget(window_)) || !Publish()) {
    // The handler may already be installed when Publish fails, and Destroy removes it along with
    // the new window.
    Destroy();
    return -1;
  }
  OnInit();
  ShowWindow(window_);
  inModalLoop_ = true;
  // RunAppModalLoopForWindow returns only after QuitAppModalLoopForWindow, which EndDialog or
  // OnClose call from inside an event.
  if (RunAppModalLoopForWindow(window_) != noErr) modalResult_ = -1;
  inModalLoop_ = false;
  // The window may already have been disposed by EndDialog or OnClose inside the loop, hence the
  // liveness check before hiding.
  if (plat::IsLiveWindow(window_)) HideWindow(window_);
  Destroy();
  return modalResult_;
}

// Returning true from an override swallows the event: Dispatch reports it as handled and calls no
// other slot.
bool CDialogWindow::PreTranslateEvent(EventRef*) { return false; }
bool CDialogWindow::OnInit() { return false; }

// The default close ends everything itself and answers true, so the standard handler does not also
// close the window.
bool CDialogWindow::OnClose() {
  HideWindow(window_);
  // A loop that is gone already has nothing left to end.
  if (inModalLoop_) static_cast<void>(QuitAppModalLoopForWindow(window_));
  Destroy();
  return true;
}

// Each default slot below answers false (or does nothing), so its event goes on to the standard
// handling unless a subclass overrides it.
bool CDialogWindow::OnPaint() { return false; }
bool CDialogWindow::OnCommand(UInt32, EventRef*) { return false; }
bool CDialogWindow::OnReserved8() { return false; }
bool CDialogWindow::OnReserved9() { return false; }
bool CDialogWindow::OnSize(int, int) { return false; }
bool CDialogWindow::OnSizing(Rect*, int) { return false; }
bool CDialogWindow::OnMove(int, int) { return false; }
bool CDialogWindow::OnReserved13() { return false; }
bool CDialogWindow::OnReserved14() { return false; }
bool CDialogWindow::OnReserved15() { return false; }
bool CDialogWindow::OnReserved16() { return false; }
bool CDialogWindow::OnLButtonDown(int, int, UInt32) { return false; }
bool CDialogWindow::OnLButtonUp(int, int, UInt32) { return false; }
bool CDialogWindow::OnRButtonDown(int, int, UInt32) { return false; }
bool CDialogWindow::OnRButtonUp(int, int, UInt32) { return false; }
bool CDialogWindow::OnMouseMove(int, int, UInt32) { return false; }
bool CDialogWindow::OnReserved22() { return false; }
void CDialogWindow::OnDropFile(const CPathName&, Point*) {}

OSErr CDialogWindow::OnDragReceive(DragRef drag) {
  Point mouse{};
  DragAttributes attributes = 0;
  SInt16 modifiers = 0;
  UInt16 count = 0;
  // Each query runs only while the earlier ones succeeded, and the first error is returned before
  // any item is read.
  OSErr error = GetDragMouse(drag, &mouse, nullptr);
  if (error == noErr) error = GetDragAttributes(drag, &attributes);
  if (error == noErr) error = GetDragModifiers(drag, &modifiers, nullptr, nullptr);
  if (error == noErr) error = CountDragItems(drag, &count);
  if (error != noErr) return error;
  CPathList files;
  // Drag items are numbered from 1; an item without a readable HFS flavor or file reference is
  // skipped, not an error.
  for (UInt16 index = 1; index <= count; ++index) {
    DragItemRef item = 0;
    FlavorFlags flags = 0;
    if (GetDragItemReferenceNumber(drag, index, &item) != noErr) continue;
    if (GetFlavorFlags(drag, item, kDragFlavorTypeHFS, &flags) != noErr) continue;
    HFSFlavor flavor;
    FSRef ref;
    if (plat::GetDragItemHfsFlavor(drag, item, &flavor) != noErr) continue;
    if (plat::FsRefFromSpec(flavor.fileSpec, &ref) != noErr) continue;
    files.AddCopy(CPathName(&ref));
  }
  // Sorting makes the order of OnDropFile calls follow the names rather than the order of the drag
  // items.
  files.SortByName();
  Point point = mouse;
  for (int i = 0; i < files.GetCount(); ++i) {
    OnDropFile(*files.GetAt(i), &point);
    // Only the first file gets the drop location; for a drop at (40, 60) of three files the calls
    // see (40, 60), then (32767, 32767) twice, which a subclass can use to tell the first file
    // from the rest.
    point.h = 32767;
    point.v = 32767;
  }
  return noErr;
}

bool CDialogWindow::OnDragEnter(DragRef) { return false; }
bool CDialogWindow::OnDragInWindow(DragRef) { return false; }
bool CDialogWindow::OnKeyDown(EventRef*) { return false; }
bool CDialogWindow::OnKeyUp(EventRef*) { return false; }
bool CDialogWindow::OnReserved29(const CPathName*) { return false; }
bool CDialogWindow::OnReserved30(const EventHotKeyID*) { return false; }
bool CDialogWindow::OnEvent(UInt32, UInt32, EventRef*) { return false; }
bool CDialogWindow::OnHitControlChanged(ControlRef, ControlRef) { return false; }

// An override that adds types writes them after these into the same array, which has room for
// kMaxEventTypes entries.
int CDialogWindow::GetEventTypes(EventTypeSpec* types) {
  if (IsSheet()) {
    // A sheet registers only the control hit, so a sheet's other events go to the standard
    // handlers alone.
    types[0] = kEventTypes[0];
    return 1;
  }
  for (int i = 0; i < kStandardEventTypes; ++i) types[i] = kEventTypes[i];
  return kStandardEventTypes;
}

bool CDialogWindow::IsSheet() const {
  WindowClass windowClass = 0;
  // The real window class wins; the flags answer only when there is no window to ask, such as
  // after Destroy.
  if (GetWindowClass(window_, &windowClass) == noErr) return windowClass == kSheetWindowClass;
  // The test follows Create's order: a movable modal flag outranks the sheet flag, so kDialogSheet
  // | kDialogMovableModal is not a sheet.
  return (flags_ & kDialogSheet) != 0 && !(flags_ & kDialogMovableModal);
}

bool CDialogWindow::InstallHandler(EventTargetRef target) {
  if (!target) return false;
  handlerUpp_ = NewEventHandlerUPP(&CDialogWindow::HandleEvent);
  if (!handlerUpp_) return false;
  EventTypeSpec types[kMaxEventTypes];
  int count = GetEventTypes(types);
  // The count from an override is clamped to 0..kMaxEventTypes; an override returning 30 has only
  // its first 24 types registered.
  if (count < 0) count = 0;
  if (count > kMaxEventTypes) count = kMaxEventTypes;
  // The object itself is the handler's user data, which HandleEvent casts back to reach Dispatch.
  if (InstallEventHandler(target, handlerUpp_, UInt32(count), types, this, &handler_) != noErr) {
    // On failure the UPP is disposed and both fields are cleared, so Destroy later finds nothing
    // of this handler to release.
    DisposeEventHandlerUPP(handlerUpp_);
    handlerUpp_ = nullptr;
    handler_ = nullptr;
    return false;
  }
  return true;
}

bool CDialogWindow::Publish() {
  CDialogWindow* self = this;
  // The pointer's own bytes are stored (kSelfSize is the size of the pointer), and FromWindow and
  // FromControl read the same bytes back.
  if (embedded_ || hostControl_)
    return SetControlProperty(hostControl_, kDialogPropertyCreator, kDialogPropertyTag, kSelfSize, &self) == noErr;
  return SetWindowProperty(window_, kDialogPropertyCreator, kDialogPropertyTag, kSelfSize, &self) == noErr;
}

// The window class is chosen in a fixed order, so flags 0x1 | 0x200000 give a movable modal
// window, and a flag set with none of the four class flags gives a document window.
bool CDialogWindow::Create(short left, short top, short width, short height, UInt32 flags, WindowRef parent) {
  flags_ = flags;
  parent_ = parent;
  WindowClass windowClass = kDocumentWindowClass;
  if (flags & kDialogMovableModal)
    windowClass = kMovableModalWindowClass;
  else if (flags & kDialogSheet)
    windowClass = kSheetWindowClass;
  else if (flags & kDialogFloating)
    windowClass = kFloatingWindowClass;
  else if (flags & kDialogUtility)
    windowClass = kUtilityWindowClass;
  WindowAttributes attributes = kWindowStandardHandlerAttribute;
  if (flags & kDialogCloseBox) attributes |= kWindowCloseBoxAttribute;
  if (flags & kDialogResizable) attributes |= kWindowResizableAttribute;
  // Bounds run from the corner to corner plus size, e.g. left 100, width 300 gives right 400; the
  // sum is cut to SInt16.
  Rect bounds = MakeRect(left, top, SInt16(left + width), SInt16(top + height));
  WindowRef window = nullptr;
  if (CreateNewWindow(windowClass, attributes, &bounds, &window) != noErr || !window) return false;
  window_ = window;
  // A sheet that keeps the standard background still works.
  if (windowClass == kSheetWindowClass)
    static_cast<void>(SetThemeWindowBackground(window_, kThemeBrushSheetBackgroundOpaque, false));
  // On failure the window stays in window_ and goes when Destroy runs, at the latest from the
  // destructor.
  if (!InstallHandler(GetWindowEventTarget(window_)) || !Publish()) return false;
  OnInit();
  if (flags & kDialogShowAtOnce) ShowWindow(window_);
  return true;
}

bool CDialogWindow::CreateFromNib(IBNibRef nib, const char* windowName, WindowRef parent, SInt32 userValue) {
  // Unlike DoModal, nothing is shown here; the caller shows the window or runs RunModal.
  parent_ = parent;
  userValue_ = userValue;
  CCFString name(windowName);
  WindowRef window = nullptr;
  if (CreateWindowFromNib(nib, name.GetRef(), &window) != noErr || !window) return false;
  window_ = window;
  if (!InstallHandler(GetWindowEventTarget(window_))) return false;
  if (!Publish()) return false;
  return OnInit();
}

bool CDialogWindow::EmbedInControl(IBNibRef, SInt32 controlId, WindowRef hostWindow, SInt32 userValue) {
  userValue_ = userValue;
  ControlID id{0, controlId};
  ControlRef host = nullptr;
  // The host is looked up in hostWindow by the control ID whose signature is zero and whose id is
  // controlId.
  if (GetControlByID(hostWindow, &id, &host) != noErr || !host) return false;
  hostControl_ = host;
  if (!InstallHandler(GetControlEventTarget(host))) {
    hostControl_ = nullptr;
    return false;
  }
  // window_ is the host's window, but embedded_ makes Destroy leave that window alone and remove
  // only the property on the host control.
  window_ = hostWindow;
  embedded_ = true;
  if (!Publish()) return false;
  // A page is embedded whatever its OnInit answers.
  OnInit();
  return true;
}

SInt32 CDialogWindow::RunModal() {
  modalResult_ = -1;
  inModalLoop_ = true;
  // Asked before the loop, because Destroy inside the loop clears window_ and IsSheet would then
  // fall back to the flags.
  const bool sheet = IsSheet();
  OSStatus status = noErr;
  if (sheet) {
    // A sheet is attached to parent_, so a sheet dialog needs the parent passed to Create or
    // CreateFromNib.
    status = ShowSheetWindow(window_, parent_);
  } else {
    ShowWindow(window_);
    ::BringToFront(window_);
  }
  // A sheet that cannot be shown, or a loop that cannot run, ends the dialog unanswered.
  if (status == noErr) status = RunAppModalLoopForWindow(window_);
  if (status != noErr) modalResult_ = -1;
  // Sheets are hidden by EndDialog through HideSheetWindow, so only a plain window is hidden here,
  // and only when it still exists.
  if (!sheet && plat::IsLiveWindow(window_)) HideWindow(window_);
  Destroy();
  inModalLoop_ = false;
  return modalResult_;
}

bool CDialogWindow::EndDialog(SInt32 result) {
  // The result is stored before the loop is ended, so RunModal or DoModal returns it once the loop
  // comes back.
  modalResult_ = result;
  OSStatus status = noErr;
  if (window_) {
    if (IsSheet()) status = HideSheetWindow(window_);
    if (plat::IsLiveWindow(window_)) {
      OSStatus quit = QuitAppModalLoopForWindow(window_);
      if (quit != noErr) status = quit;
    } else {
      // A window already disposed has no loop or sheet left to end, so an earlier HideSheetWindow
      // failure is dropped and the result stands.
      status = noErr;  // the window is gone: nothing is left to end
    }
  }
  // OnClose runs last with the result already set; the base OnClose hides the window and destroys
  // the object, after which Destroy here finds nothing left.
  OnClose();
  Destroy();
  if (status != noErr) {
    // A failure to hide the sheet or end the loop turns the answer into -1 and returns false.
    modalResult_ = -1;
    return false;
  }
  return true;
}

bool CDialogWindow::AttachControl(UInt32 signature, CControl* control) {
  // The control receives the address of window_, not its value, so it sees the field as it changes
  // later.
  return control && control->Attach(signature, &window_, userValue_);
}

bool CDialogWindow::Destroy() {
  // What is let go here goes whatever the calls say: a handler or property
  // already gone has nothing left to remove.
  if (handler_) {
    static_cast<void>(RemoveEventHandler(handler_));
    handler_ = nullptr;
  }
  if (handlerUpp_) {
    DisposeEventHandlerUPP(handlerUpp_);
    handlerUpp_ = nullptr;
  }
  // Drag handlers go before window_ is cleared, because removing them needs the window they were
  // installed on.
  RemoveDragHandlers();
  // Returns false only when there was no window; the handlers above are released even then.
  if (!window_) return false;
  if (embedded_) {
    // The window belongs to the host: only what this object put on it goes.
    static_cast<void>(RemoveControlProperty(hostControl_, kDialogPropertyCreator, kDialogPropertyTag));
    hostControl_ = nullptr;
    embedded_ = false;
  } else {
    DisposeWindow(window_);
  }
  window_ = nullptr;
  // The last hit is cleared without calling OnHitControlChanged.
  lastHit_ = nullptr;
  return true;
}

void CDialogWindow::SetLastHitControl(ControlRef control) {
  // The slot sees the new and the previous control, and only when they differ; a hit with no
  // control counts as a change to null.
  if (control != lastHit_) OnHitControlChanged(control, lastHit_);
  lastHit_ = control;
}

bool CDialogWindow::EnableDragAndDrop(bool enable) {
  // Automatic control drag tracking is switched first; a failure there installs nothing and
  // removes any handlers already present.
  const bool tracking = SetAutomaticControlDragTrackingEnabledForWindow(window_, enable) == noErr;
  if (!enable) {
    RemoveDragHandlers();
    return tracking;
  }
  bool installed = tracking;
  // Each handler is installed once; a second call with true keeps the existing UPPs and adds
  // nothing.
  if (installed && !dragTrackingUpp_) {
    dragTrackingUpp_ = NewDragTrackingHandlerUPP(&CDialogWindow::HandleDragTracking);
    installed = InstallTrackingHandler(dragTrackingUpp_, window_, this) == noErr;
  }
  if (installed && !dragReceiveUpp_) {
    dragReceiveUpp_ = NewDragReceiveHandlerUPP(&CDialogWindow::HandleDragReceive);
    installed = InstallReceiveHandler(dragReceiveUpp_, window_, this) == noErr;
  }
  // Drops are taken completely or not at all.
  if (!installed) RemoveDragHandlers();
  return installed;
}

void CDialogWindow::RemoveDragHandlers() {
  // A handler that never got installed, or whose window is gone, has
  // nothing left to remove.
  if (dragTrackingUpp_) {
    // The removal result is ignored, but the UPP is always disposed and cleared so that
    // EnableDragAndDrop can install afresh.
    static_cast<void>(RemoveTrackingHandler(dragTrackingUpp_, window_));
    DisposeDragTrackingHandlerUPP(dragTrackingUpp_);
    dragTrackingUpp_ = nullptr;
  }
  if (dragReceiveUpp_) {
    static_cast<void>(RemoveReceiveHandler(dragReceiveUpp_, window_));
    DisposeDragReceiveHandlerUPP(dragReceiveUpp_);
    dragReceiveUpp_ = nullptr;
  }
}

OSErr CDialogWindow::HandleDragTracking(DragTrackingMessage message, WindowRef, void* object, DragRef drag) {
  auto self = static_cast<CDialogWindow*>(object);
  // Only the enter and in-window messages reach slots, their answers are dropped, and noErr is
  // returned for every message.
  if (message == kDragTrackingEnterHandler)
    self->OnDragEnter(drag);
  else if (message == kDragTrackingInWindow)
    self->OnDragInWindow(drag);
  return noErr;
}

OSErr CDialogWindow::HandleDragReceive(WindowRef, void* object, DragRef drag) {
  // The drop is taken either way: a window that could not read it has
  // nothing to give back to the dragging application.
  static_cast<void>(static_cast<CDialogWindow*>(object)->OnDragReceive(drag));
  return noErr;
}

bool CDialogWindow::SetTitle(const char* text) {
  CCFString title(text);
  // A text that gives no CFString fails before the window is touched.
  return title.GetRef() && SetWindowTitleWithCFString(window_, title.GetRef()) == noErr;
}

bool CDialogWindow::SetTitleById(UInt32 stringNumber) {
  CCFString title;
  // Fails when the localized string with that number cannot be loaded.
  return title.LoadLocalizedString(stringNumber) && SetWindowTitleWithCFString(window_, title.GetRef()) == noErr;
}

bool CDialogWindow::Show(bool show) {
  if (show)
    ShowWindow(window_);
  else
    HideWindow(window_);
  return true;
}

bool CDialogWindow::Hide() {
  HideWindow(window_);
  return true;
}

bool CDialogWindow::IsVisible() const { return IsWindowVisible(window_); }
// True when the window is in its standard (zoomed out) state, as the toolbox reports it.
bool CDialogWindow::IsZoomedOut() const { return IsWindowInStandardState(window_, nullptr, nullptr); }
bool CDialogWindow::IsCollapsed() const { return IsWindowCollapsed(window_); }

bool CDialogWindow::ZoomIn() {
  ZoomWindow(window_, inZoomIn, false);
  return true;
}

bool CDialogWindow::ZoomOut() {
  ZoomWindow(window_, inZoomOut, false);
  return true;
}

bool CDialogWindow::Collapse() { return CollapseWindow(window_, true) == noErr; }

bool CDialogWindow::Activate() { return ActivateWindow(window_, true) == noErr; }
bool CDialogWindow::SetActive(bool active) { return ActivateWindow(window_, active) == noErr; }
bool CDialogWindow::Deactivate() { return ActivateWindow(window_, false) == noErr; }

bool CDialogWindow::BringToFront() {
  ::BringToFront(window_);
  return true;
}

bool CDialogWindow::SendBehind(WindowRef window) {
  ::SendBehind(window_, window);
  return true;
}

// Bounds here are those of the content region, without the frame; GetFrameWidth and GetFrameHeight
// measure the structure region with it.
OSStatus CDialogWindow::GetBounds(Rect* bounds) const { return GetWindowBounds(window_, kWindowContentRgn, bounds); }

OSStatus CDialogWindow::SetBounds(const Rect* bounds) { return SetWindowBounds(window_, kWindowContentRgn, bounds); }

bool CDialogWindow::GetPosition(int* left, int* top) const {
  Rect r;
  if (GetWindowBounds(window_, kWindowContentRgn, &r) != noErr) return false;
  if (left) *left = r.left;
  if (top) *top = r.top;
  return true;
}

int CDialogWindow::GetLeft() const {
  int left = 0;
  // 0 is also the answer when the bounds cannot be read, so a window at left 0 and a failed read
  // look the same.
  return GetPosition(&left, nullptr) ? left : 0;
}

int CDialogWindow::GetTop() const {
  int top = 0;
  return GetPosition(nullptr, &top) ? top : 0;
}

bool CDialogWindow::GetSize(int* width, int* height) const {
  Rect r;
  if (GetWindowBounds(window_, kWindowContentRgn, &r) != noErr) return false;
  if (width) *width = Width(r);
  if (height) *height = Height(r);
  return true;
}

int CDialogWindow::GetWidth() const {
  int width = 0;
  return GetSize(&width, nullptr) ? width : 0;
}

int CDialogWindow::GetHeight() const {
  int height = 0;
  return GetSize(nullptr, &height) ? height : 0;
}

int CDialogWindow::GetFrameWidth() const {
  Rect r;
  return GetWindowBounds(window_, kWindowStructureRgn, &r) == noErr ? Width(r) : 0;
}

int CDialogWindow::GetFrameHeight() const {
  Rect r;
  return GetWindowBounds(window_, kWindowStructureRgn, &r) == noErr ? Height(r) : 0;
}

bool CDialogWindow::Move(short left, short top) {
  MoveWindow(window_, left, top, false);
  return true;
}

// The other coordinate is read back first, so SetLeft(50) on a window whose top is 80 calls
// Move(50, 80).
bool CDialogWindow::SetLeft(short left) { return Move(left, short(GetTop())); }
bool CDialogWindow::SetTop(short top) { return Move(short(GetLeft()), top); }

bool CDialogWindow::SetSize(short width, short height) {
  // The last argument asks the toolbox to redraw the window after resizing.
  SizeWindow(window_, width, height, true);
  return true;
}

// The height is read back first and cut to short before the resize.
bool CDialogWindow::SetWidth(short width) { return SetSize(width, short(GetHeight())); }
bool CDialogWindow::SetHeight(short height) { return SetSize(short(GetWidth()), height); }

bool CDialogWindow::CenterOnMainScreen(WindowRef parent) {
  // The parent is passed on to RepositionWindow with the main-screen centring method.
  return RepositionWindow(window_, parent, kWindowCenterOnMainScreen) == noErr;
}

bool CDialogWindow::ConstrainToScreen() {
  // The window is moved fully onto the screen even when it does not fit.
  return ConstrainWindowToScreen(window_, kWindowStructureRgn, kWindowConstrainMoveRegardlessOfFit, nullptr,
                                 nullptr) == noErr;
}

bool CDialogWindow::SetContentColor(UInt32 colour) {
  RGBColor rgb = ColorToRGB(colour);
  return SetWindowContentColor(window_, &rgb) == noErr;
}

CDialogWindow* CDialogWindow::FromWindow(WindowRef window) {
  CDialogWindow* object = nullptr;
  // Any failure, including a window with no published object, gives null.
  if (GetWindowProperty(window, kDialogPropertyCreator, kDialogPropertyTag, kSelfSize, nullptr, &object) != noErr)
    return nullptr;
  return object;
}

CDialogWindow* CDialogWindow::FromControl(ControlRef control) {
  CDialogWindow* object = nullptr;
  if (GetControlProperty(control, kDialogPropertyCreator, kDialogPropertyTag, kSelfSize, nullptr, &object) != noErr)
    return nullptr;
  return object;
}

OSStatus CDialogWindow::HandleEvent(EventHandlerCallRef, EventRef event, void* object) {
  auto self = static_cast<CDialogWindow*>(object);
  // A handler installed without an object declines every event.
  if (!self) return eventNotHandledErr;
  return self->Dispatch(event);
}

OSStatus CDialogWindow::Dispatch(EventRef event) {
  // The overridden filter sees every registered event first; the pointer lets it replace the event
  // before the slots see it.
  if (PreTranslateEvent(&event)) return noErr;
  const OSType eventClass = GetEventClass(event);
  const UInt32 kind = GetEventKind(event);
  auto handled = [](bool result) -> OSStatus { return result ? noErr : OSStatus(eventNotHandledErr); };

  // A window behind a question takes no command, click or close until the
  // question is answered: what the question is about stays as it is.
  const bool input = (eventClass == kEventClassCommand && kind == kEventCommandProcess) ||
                     (eventClass == kEventClassControl && kind == kEventControlHit) ||
                     (eventClass == kEventClassWindow && kind == kEventWindowClose);
  // A blocked input event is answered noErr, so it is consumed rather than passed to the standard
  // handling.
  if (input && window_ && plat::IsBlockedByQuestion(window_)) return noErr;

  if (eventClass == kEventClassCommand) {
    if (kind != kEventCommandProcess) return eventNotHandledErr;
    HICommand command;
    if (!plat::GetParam(event, kEventParamDirectObject, typeHICommand, &command)) return eventNotHandledErr;
    // OnCommand sees the command ID; the show-font-panel command is tried only when it declines.
    if (OnCommand(command.commandID, &event)) return 1;
    if (command.commandID == kShowFontPanelCommand) return ToggleFontPanel(window_);
    return eventNotHandledErr;
  }
  if (eventClass == kEventClassControl) {
    if (kind != kEventControlHit) return eventNotHandledErr;
    // A hit that names no control still reaches OnCommand, with no signature.
    ControlRef control = nullptr;
    if (!plat::GetParam(event, kEventParamDirectObject, typeControlRef, &control)) control = nullptr;
    ControlID id;
    // ControlID() is value-initialized, so a hit without a readable ID reaches OnCommand with
    // signature zero.
    if (GetControlID(control, &id) != noErr) id = ControlID();
    const bool result = OnCommand(id.signature, &event);
    // The last hit is updated after OnCommand, so during OnCommand GetLastHitControl still names
    // the previous control.
    SetLastHitControl(control);
    return handled(result);
  }
  if (eventClass == kEventClassFont) return eventNotHandledErr;
  if (eventClass == kEventClassKeyboard) {
    // Key repeats go to OnKeyDown as well; they arrive only if an override of GetEventTypes
    // registers them.
    if (kind == kEventRawKeyDown || kind == kEventRawKeyRepeat) return handled(OnKeyDown(&event));
    if (kind == kEventRawKeyUp) return handled(OnKeyUp(&event));
    return eventNotHandledErr;
  }
  if (eventClass == kEventClassMouse) {
    // Without a location, modifiers or a button the event is a plain primary
    // click at the origin.
    Point where{};
    if (!plat::GetParam(event, kEventParamMouseLocation, typeQDPoint, &where)) where = Point{};
    UInt32 modifiers = 0;
    if (!plat::GetParam(event, kEventParamKeyModifiers, typeUInt32, &modifiers)) modifiers = 0;
    UInt16 button = kEventMouseButtonPrimary;
    if (!plat::GetParam(event, kEventParamMouseButton, typeMouseButton, &button)) button = kEventMouseButtonPrimary;
    // A click with the control key held counts as a secondary click, whatever button the event
    // names.
    if (modifiers & controlKey) button = kEventMouseButtonSecondary;
    if (kind == kEventMouseDown) {
      if (button == kEventMouseButtonPrimary) return handled(OnLButtonDown(where.h, where.v, modifiers));
      if (button == kEventMouseButtonSecondary) return handled(OnRButtonDown(where.h, where.v, modifiers));
    } else if (kind == kEventMouseUp) {
      if (button == kEventMouseButtonPrimary) return handled(OnLButtonUp(where.h, where.v, modifiers));
      if (button == kEventMouseButtonSecondary) return handled(OnRButtonUp(where.h, where.v, modifiers));
    } else if (kind == kEventMouseMoved) {
      return handled(OnMouseMove(where.h, where.v, modifiers));
    }
    // Buttons other than primary and secondary, and other mouse kinds, go unhandled.
    return eventNotHandledErr;
  }
  if (eventClass == kEventClassWindow) {
    switch (kind) {
      case kEventWindowUpdate: {
        // Without its window the update still paints.
        WindowRef window = nullptr;
        if (!plat::GetParam(event, kEventParamDirectObject, typeWindowRef, &window)) window = nullptr;
        // OnPaint runs between BeginUpdate and EndUpdate so that its drawing is limited to the
        // part needing an update.
        BeginUpdate(window);
        const bool result = OnPaint();
        EndUpdate(window);
        return handled(result);
      }
      case kEventWindowDrawContent:
        return handled(OnPaint());
      case kEventWindowBoundsChanging: {
        // An event without bounds still reaches the slot, with empty bounds.
        Rect bounds{};
        if (!plat::GetParam(event, kEventParamCurrentBounds, typeQDRectangle, &bounds)) bounds = Rect{};
        // The second argument of OnSizing is always 0 here.
        return handled(OnSizing(&bounds, 0));
      }
      case kEventWindowBoundsChanged: {
        // Bounds the event does not carry count as empty.
        Rect original{}, current{};
        if (!plat::GetParam(event, kEventParamOriginalBounds, typeQDRectangle, &original)) original = Rect{};
        if (!plat::GetParam(event, kEventParamCurrentBounds, typeQDRectangle, &current)) current = Rect{};
        // Same width and height mean a move: 200 by 100 moved from left 10 to left 30 calls
        // OnMove(30, top); any size change calls OnSize with the new width and height.
        if (Width(original) == Width(current) && Height(original) == Height(current))
          return handled(OnMove(current.left, current.top));
        return handled(OnSize(Width(current), Height(current)));
      }
      case kEventWindowClose:
        return handled(OnClose());
      default:
        return eventNotHandledErr;
    }
  }
  // Events of any other class, such as the registered text input type or types an override adds,
  // reach OnEvent with their class and kind.
  return handled(OnEvent(eventClass, kind, &event));
}
