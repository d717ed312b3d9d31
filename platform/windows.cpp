/*
 * Keeps the headless window list and implements the Carbon-style window calls over it. Each window
 * is a plat::Window owned by a table that maps its WindowRef to it, while a separate vector orders
 * the live windows front first. Every public call first checks the reference against the table, so
 * a disposed window gets an error or an empty answer. All bounds changes go through ChangeBounds,
 * which sends bounds-changing and bounds-changed events to the window's target and checks the
 * window again between them. Structure bounds are never stored: they are the content rectangle
 * with the class's title-bar height added above it.
 */
#include "platform/windows.h"

#include <algorithm>
#include <cstring>

#include "platform/alerts.h"
#include "platform/controls.h"
#include "platform/ui_driver.h"

namespace plat {

namespace {

// Every window, by its reference.
LiveTable<Window>& Table() {
  // Built on first use, so the table exists before any window call whatever the order of static
  // initialisation.
  static LiveTable<Window> table;
  return table;
}

// The live windows, front first.
std::vector<WindowRef>& Windows() {
  // Holds the same windows as the table: CreateNewWindow inserts into both and DisposeWindow
  // erases from both, so walking this list never meets a disposed window.
  static std::vector<WindowRef> windows;
  return windows;
}

// Counts every window CreateNewWindow adds to the table, including one disposed at once because
// its root control failed; it is never decreased.
size_t gCreated = 0;

int Width(const Rect& r) { return r.right - r.left; }
int Height(const Rect& r) { return r.bottom - r.top; }

Rect Structure(WindowRef window) {
  Rect r = window->content;
  // Example: a document window with content top 100 has structure top 78; classes without a title
  // bar get the content rectangle unchanged.
  r.top = SInt16(r.top - TitleBarHeight(window->windowClass));
  return r;
}

// Sends a window event with the window as its direct object.
// Tells the window of a change; its handlers may ignore it.
void SendWindowEvent(WindowRef window, UInt32 kind, const Rect* original = nullptr, const Rect* current = nullptr) {
  EventRef event = NewEvent(kEventClassWindow, kind);
  SetParam(event, kEventParamDirectObject, typeWindowRef, window);
  if (original) SetParam(event, kEventParamOriginalBounds, typeQDRectangle, *original);
  if (current) SetParam(event, kEventParamCurrentBounds, typeQDRectangle, *current);
  // The event goes to the window's own target and is released here, so it lives only for this
  // call.
  SendNotification(event, window->target);
  ReleaseEvent(event);
}

// Changes the content bounds, telling the window before and after.
void ChangeBounds(WindowRef window, const Rect& bounds) {
  Rect original = window->content;
  // Equal bounds send no events at all.
  if (original == bounds) return;
  Rect proposed = bounds;
  // The window's content is set to `bounds` below whatever the handlers do, unless one of them
  // disposes the window.
  SendWindowEvent(window, kEventWindowBoundsChanging, &original, &proposed);
  // A handler of the changing event may have disposed the window; then nothing more is touched or
  // sent.
  if (!IsLiveWindow(window)) return;
  window->content = bounds;
  // Only a change of size marks the window for update; a pure move, e.g. (0,0,100,100) to
  // (50,50,150,150), leaves needsUpdate as it was.
  if (Width(original) != Width(bounds) || Height(original) != Height(bounds)) window->needsUpdate = true;
  SendWindowEvent(window, kEventWindowBoundsChanged, &original, &window->content);
}

// Activates or deactivates a live window, telling it when that changes.
void SetActive(WindowRef window, bool activate) {
  // No event is sent when the state does not change, so activating twice is silent.
  if (window->active == activate) return;
  window->active = activate;
  SendWindowEvent(window, activate ? kEventWindowActivated : kEventWindowDeactivated);
}

void MoveToFront(WindowRef window) {
  auto& list = Windows();
  auto it = std::find(list.begin(), list.end(), window);
  // A window not in the list is not added.
  if (it == list.end()) return;
  list.erase(it);
  list.insert(list.begin(), window);
}

}  // namespace

// A fixed screen of 1440 x 900; the available area starts at 22, below the menu bar.
Rect MainScreenBounds() { return MakeRect(0, 0, 1440, 900); }
Rect AvailableScreenBounds() { return MakeRect(0, 22, 1440, 900); }

int TitleBarHeight(WindowClass windowClass) {
  // Document, movable modal and movable alert windows get 22 pixels, floating and utility windows
  // 16, and every other class none.
  switch (windowClass) {
    case kDocumentWindowClass:
    case kMovableModalWindowClass:
    case kMovableAlertWindowClass:
      return 22;
    case kFloatingWindowClass:
    case kUtilityWindowClass:
      return 16;
    default:
      return 0;
  }
}

Window::Window(WindowClass kind, WindowAttributes flags, const Rect& bounds)
    : windowClass(kind), attributes(flags), content(bounds), userState(bounds) {}

// Null once the window has been taken from the table; every liveness check rests on this.
Window* Resolve(WindowRef window) { return Table().Find(window); }

bool IsLiveWindow(WindowRef window) { return Resolve(window) != nullptr; }

const std::vector<WindowRef>& WindowList() { return Windows(); }

// Layout names are tried on every window before any title, so a name match on a back window beats
// a title match on a front one.
WindowRef FindWindowNamed(const std::string& name) {
  for (WindowRef w : Windows())
    if (w->name == name) return w;
  for (WindowRef w : Windows())
    if (w->title == name) return w;
  return nullptr;
}

size_t CreatedWindowCount() { return gCreated; }
size_t LiveWindowCount() { return Windows().size(); }

OSStatus SetWindowTitleText(WindowRef window, const std::string& title) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  window->title = title;
  return noErr;
}

// A gone window reads as an empty title.
std::string WindowTitleText(WindowRef window) { return IsLiveWindow(window) ? window->title : std::string(); }

WindowRef WindowOfPort(CGrafPtr port) {
  // Null is refused first, since windows without a port hold null and would otherwise match.
  if (!port) return nullptr;
  for (WindowRef w : Windows())
    if (w->port == port) return w;
  return nullptr;
}

// Disposes from the back until the list is empty; each DisposeWindow erases its own entry, so the
// loop ends.
void DisposeAllWindows() {
  while (!Windows().empty()) DisposeWindow(Windows().back());
}

}  // namespace plat

using plat::IsLiveWindow;

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow) {
  // Both pointers are required; *outWindow is written only on success.
  if (!contentBounds || !outWindow) return paramErr;
  OSStatus injected;
  // A failure queued in the UI driver is returned before the class is checked, and nothing is
  // created.
  if (plat::UiDriver::Get().TakeFailure(plat::UiFailure::kCreateWindow, &injected)) return injected;
  switch (windowClass) {
    case kAlertWindowClass:
    case kMovableAlertWindowClass:
    case kModalWindowClass:
    case kMovableModalWindowClass:
    case kFloatingWindowClass:
    case kDocumentWindowClass:
    case kUtilityWindowClass:
    case kHelpWindowClass:
    case kSheetWindowClass:
    case kToolbarWindowClass:
    case kPlainWindowClass:
      break;
    default:
      return errUnrecognizedWindowClass;
  }
  const WindowRef window = plat::Table().Add(std::make_shared<plat::Window>(windowClass, attributes, *contentBounds));
  window->target = plat::MakeTarget(window, nullptr);
  // A new window goes to the front of the list, hidden and inactive.
  plat::Windows().insert(plat::Windows().begin(), window);
  ++plat::gCreated;
  // On failure the half-built window is disposed by the normal path, which copes with a null root,
  // and that error is returned.
  if (OSStatus rooted = CreateRootControl(window, &window->root); rooted != noErr) {
    DisposeWindow(window);
    return rooted;
  }
  *outWindow = window;
  return noErr;
}

void DisposeWindow(WindowRef window) {
  // Disposing a gone or null reference does nothing.
  if (!IsLiveWindow(window)) return;
  // Sheets hanging on it go with it.
  for (WindowRef other : std::vector<WindowRef>(plat::Windows()))
    if (IsLiveWindow(other) && other->sheetParent == window) other->sheetParent = nullptr;
  // Dialog state and controls go while the window still resolves; then the list entry, the target
  // and the port go, and the table entry goes last.
  plat::ForgetDialogWindow(window);
  if (window->root) DisposeControl(window->root);
  auto& list = plat::Windows();
  list.erase(std::find(list.begin(), list.end(), window));
  plat::DisposeTarget(window->target);
  if (window->port) {
    CGrafPtr current = nullptr;
    GetGWorld(&current);
    // When the window's port is the current one, the current port is cleared so that it never
    // names a disposed GWorld.
    if (current == window->port) SetGWorld(nullptr);
    DisposeGWorld(window->port);
    window->port = nullptr;
  }
  // Its memory goes now; the reference names nothing from here on.
  static_cast<void>(plat::Table().Take(window));
}

void ShowWindow(WindowRef window) {
  // Only the change from hidden to shown marks an update and records the window with the UI
  // driver, so showing it twice records it once.
  if (!IsLiveWindow(window) || window->visible) return;
  window->visible = true;
  window->needsUpdate = true;
  plat::UiDriver::Get().RecordWindow(window);
}

void HideWindow(WindowRef window) {
  // Hiding keeps the window's place in the list and its active state.
  if (IsLiveWindow(window)) window->visible = false;
}

Boolean IsWindowVisible(WindowRef window) { return IsLiveWindow(window) && window->visible; }

void SelectWindow(WindowRef window) {
  if (!IsLiveWindow(window)) return;
  plat::MoveToFront(window);
  plat::SetActive(window, true);
}

void BringToFront(WindowRef window) {
  // Reorders only; activation is left as it is.
  if (IsLiveWindow(window)) plat::MoveToFront(window);
}

void SendBehind(WindowRef window, WindowRef behind) {
  if (!IsLiveWindow(window)) return;
  auto& list = plat::Windows();
  list.erase(std::find(list.begin(), list.end(), window));
  // A gone or null `behind` sends the window to the back. Example: for the list A,B,C,
  // SendBehind(A, B) gives B,A,C.
  auto it = IsLiveWindow(behind) ? std::find(list.begin(), list.end(), behind) + 1 : list.end();
  list.insert(it, window);
}

OSStatus ActivateWindow(WindowRef window, Boolean activate) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  plat::SetActive(window, activate);
  return noErr;
}

Boolean IsWindowActive(WindowRef window) { return IsLiveWindow(window) && window->active; }

WindowRef FrontWindow() {
  // Returns the first visible window in front-first order, skipping hidden ones even when they are
  // in front.
  for (WindowRef w : plat::Windows())
    if (w->visible) return w;
  return nullptr;
}

WindowRef FrontNonFloatingWindow() {
  // Floating and utility classes are skipped as well as hidden windows.
  for (WindowRef w : plat::Windows())
    if (w->visible && w->windowClass != kFloatingWindowClass && w->windowClass != kUtilityWindowClass) return w;
  return nullptr;
}

OSStatus GetWindowClass(WindowRef window, WindowClass* outClass) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  // A null out pointer is allowed; only the liveness check is made.
  if (outClass) *outClass = window->windowClass;
  return noErr;
}

OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  if (outAttributes) *outAttributes = window->attributes;
  return noErr;
}

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* outBounds) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  if (!outBounds) return paramErr;
  // Only the content and structure regions are answered; any other code gives paramErr.
  if (region == kWindowContentRgn)
    *outBounds = window->content;
  else if (region == kWindowStructureRgn)
    *outBounds = plat::Structure(window);
  else
    return paramErr;
  return noErr;
}

OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect* bounds) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  // An empty rectangle (right equal to left) passes; an inverted one is refused.
  if (!bounds || bounds->right < bounds->left || bounds->bottom < bounds->top) return paramErr;
  Rect content = *bounds;
  // Structure becomes content by moving the top down by the title bar: structure top 78 gives
  // content top 100 for a document window.
  if (region == kWindowStructureRgn)
    content.top = SInt16(content.top + plat::TitleBarHeight(window->windowClass));
  else if (region != kWindowContentRgn)
    return paramErr;
  plat::ChangeBounds(window, content);
  return noErr;
}

void MoveWindow(WindowRef window, SInt16 left, SInt16 top, Boolean front) {
  if (!IsLiveWindow(window)) return;
  Rect r = window->content;
  // The size is kept: a 400 x 300 window moved to (10, 50) gets content (10, 50, 410, 350).
  r.right = SInt16(left + plat::Width(r));
  r.bottom = SInt16(top + plat::Height(r));
  r.left = left;
  r.top = top;
  plat::ChangeBounds(window, r);
  // The window is selected only if the bounds-event handlers left it alive.
  if (front && IsLiveWindow(window)) SelectWindow(window);
}

void SizeWindow(WindowRef window, SInt16 width, SInt16 height, Boolean) {
  // Negative sizes are ignored, the update flag is not used, and the top-left corner stays where
  // it is.
  if (!IsLiveWindow(window) || width < 0 || height < 0) return;
  Rect r = window->content;
  r.right = SInt16(r.left + width);
  r.bottom = SInt16(r.top + height);
  plat::ChangeBounds(window, r);
}

namespace {

// The standard state: the available screen below the menu bar, title bar included.
Rect StandardState(WindowRef window) {
  // For a document window this gives (0, 44, 1440, 900): the available area from 22, plus 22
  // pixels of title bar.
  Rect r = plat::AvailableScreenBounds();
  r.top = SInt16(r.top + plat::TitleBarHeight(window->windowClass));
  return r;
}

}  // namespace

void ZoomWindow(WindowRef window, SInt16 part, Boolean front) {
  if (!IsLiveWindow(window)) return;
  if (part == inZoomOut) {
    // The bounds are saved only when the window is not already zoomed out, so a second zoom out
    // keeps the bounds from before the first.
    if (!(window->content == StandardState(window))) window->userState = window->content;
    plat::ChangeBounds(window, StandardState(window));
  } else if (part == inZoomIn) {
    // Zooming in restores userState, which before any zoom out is the creation bounds; any other
    // part changes no bounds.
    plat::ChangeBounds(window, window->userState);
  }
  if (front && IsLiveWindow(window)) SelectWindow(window);
}

OSStatus ZoomWindowIdeal(WindowRef window, SInt16 part, Point*) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  // The ideal size is not used; this is ZoomWindow without selection.
  ZoomWindow(window, part, false);
  return noErr;
}

Boolean IsWindowInStandardState(WindowRef window, Point*, Rect* idealStandardState) {
  if (!IsLiveWindow(window)) return false;
  if (idealStandardState) *idealStandardState = StandardState(window);
  return window->content == StandardState(window);
}

OSStatus CollapseWindow(WindowRef window, Boolean collapse) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  window->collapsed = collapse;
  return noErr;
}

Boolean IsWindowCollapsed(WindowRef window) { return IsLiveWindow(window) && window->collapsed; }

OSStatus RepositionWindow(WindowRef window, WindowRef parent, UInt32 method) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  Rect area = plat::AvailableScreenBounds();
  // Centres on the parent's structure unless the method asks for the main screen or the parent is
  // gone; then the available screen is used.
  if (method != kWindowCenterOnMainScreen && IsLiveWindow(parent)) area = plat::Structure(parent);
  Rect s = plat::Structure(window);
  int left = area.left + (plat::Width(area) - plat::Width(s)) / 2;
  // Example: a 400 x 300 document window (structure 400 x 322) on the available screen gets
  // structure left 520 and top 22 + (878 - 322) / 2 = 300, so content top 322.
  int top = area.top + (plat::Height(area) - plat::Height(s)) / 2;
  MoveWindow(window, SInt16(left), SInt16(top + plat::TitleBarHeight(window->windowClass)), false);
  return noErr;
}

OSStatus ConstrainWindowToScreen(WindowRef window, WindowRegionCode, UInt32 options, const Rect* screenRect,
                                 Rect* outStructure) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  Rect area = screenRect ? *screenRect : plat::AvailableScreenBounds();
  Rect s = plat::Structure(window);
  int width = plat::Width(s), height = plat::Height(s);
  // The window shrinks to fit only with kWindowConstrainMayResize; without it an oversized window
  // keeps its size.
  if ((options & kWindowConstrainMayResize) && width > plat::Width(area)) width = plat::Width(area);
  if ((options & kWindowConstrainMayResize) && height > plat::Height(area)) height = plat::Height(area);
  // The upper bound never falls below the area's edge, so an oversized window is pinned to the
  // left (or top) edge. Example: structure left -50 becomes 0.
  int left = std::clamp<int>(s.left, area.left, std::max<int>(area.left, area.right - width));
  int top = std::clamp<int>(s.top, area.top, std::max<int>(area.top, area.bottom - height));
  int bar = plat::TitleBarHeight(window->windowClass);
  // With resizing, a window 1000 tall on the 878-high area gets structure top 22, content top 44
  // and bottom 900.
  plat::ChangeBounds(window, MakeRect(SInt16(left), SInt16(top + bar), SInt16(left + width), SInt16(top + height)));
  // Filled only if the window outlived the bounds events.
  if (outStructure && IsLiveWindow(window)) *outStructure = plat::Structure(window);
  return noErr;
}

OSStatus SetWindowContentColor(WindowRef window, const RGBColor* colour) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  if (!colour) return paramErr;
  window->contentColor = *colour;
  return noErr;
}

OSStatus GetWindowContentColor(WindowRef window, RGBColor* colour) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  if (!colour) return paramErr;
  *colour = window->contentColor;
  return noErr;
}

OSStatus SetThemeWindowBackground(WindowRef window, ThemeBrush brush, Boolean) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  window->themeBrush = brush;
  return noErr;
}

OSStatus SetWindowProperty(WindowRef window, OSType creator, OSType tag, UInt32 size, const void* buffer) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  // A zero-size property may have a null buffer and is stored as empty.
  if (size && !buffer) return paramErr;
  auto bytes = static_cast<const UInt8*>(buffer);
  // Storing under an existing creator and tag replaces the old bytes.
  window->properties[{creator, tag}] = std::vector<UInt8>(bytes, bytes + size);
  return noErr;
}

OSStatus GetWindowProperty(WindowRef window, OSType creator, OSType tag, UInt32 bufferSize, UInt32* outSize,
                           void* buffer) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  auto it = window->properties.find({creator, tag});
  if (it == window->properties.end()) return errWindowPropertyNotFound;
  // The full stored size is reported while the copy is cut to bufferSize: a 10-byte property read
  // into a 4-byte buffer copies 4 bytes and reports 10.
  if (outSize) *outSize = UInt32(it->second.size());
  if (buffer && !it->second.empty()) std::memcpy(buffer, it->second.data(), std::min<size_t>(bufferSize, it->second.size()));
  return noErr;
}

OSStatus RemoveWindowProperty(WindowRef window, OSType creator, OSType tag) {
  if (!IsLiveWindow(window)) return errInvalidWindowRef;
  return window->properties.erase({creator, tag}) ? noErr : OSStatus(errWindowPropertyNotFound);
}

void SetWRefCon(WindowRef window, SRefCon value) {
  if (IsLiveWindow(window)) window->refCon = value;
}

SRefCon GetWRefCon(WindowRef window) { return IsLiveWindow(window) ? window->refCon : nullptr; }

OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent) {
  if (!IsLiveWindow(sheet) || !IsLiveWindow(parent)) return errInvalidWindowRef;
  // Only sheet-class windows can be shown as sheets, and never on themselves.
  if (sheet->windowClass != kSheetWindowClass || sheet == parent) return paramErr;
  OSStatus injected;
  if (plat::UiDriver::Get().TakeFailure(plat::UiFailure::kShowSheet, &injected)) return injected;
  sheet->sheetParent = parent;
  // A sheet hangs from the top of its parent's content, centred.
  int width = plat::Width(sheet->content), height = plat::Height(sheet->content);
  // Example: parent content left 100 and width 600 with a 300-wide sheet gives left 250; the
  // sheet's top is the parent's content top, and its size is kept.
  int left = parent->content.left + (plat::Width(parent->content) - width) / 2;
  // Set directly, so no bounds events are sent for this move.
  sheet->content =
      MakeRect(SInt16(left), parent->content.top, SInt16(left + width), SInt16(parent->content.top + height));
  plat::MoveToFront(sheet);
  ShowWindow(sheet);
  return noErr;
}

OSStatus HideSheetWindow(WindowRef sheet) {
  if (!IsLiveWindow(sheet)) return errInvalidWindowRef;
  // A sheet that is not shown on a parent is refused.
  if (!sheet->sheetParent) return paramErr;
  sheet->sheetParent = nullptr;
  HideWindow(sheet);
  return noErr;
}

OSStatus GetSheetWindowParent(WindowRef sheet, WindowRef* outParent) {
  if (!IsLiveWindow(sheet)) return errInvalidWindowRef;
  if (outParent) *outParent = sheet->sheetParent;
  return noErr;
}

void BeginUpdate(WindowRef window) {
  // Counts calls only; it does not clear the update flag.
  if (IsLiveWindow(window)) ++window->updatesBegun;
}

void EndUpdate(WindowRef window) {
  // Clears the flag whether or not BeginUpdate was called.
  if (IsLiveWindow(window)) window->needsUpdate = false;
}

CGrafPtr GetWindowPort(WindowRef window) {
  if (!IsLiveWindow(window)) return nullptr;
  if (!window->port) {
    // The port is sized once, at least 1 x 1; later resizes leave it at its first size.
    const int width = std::max(1, window->content.right - window->content.left);
    const int height = std::max(1, window->content.bottom - window->content.top);
    Rect bounds = MakeRect(0, 0, SInt16(width), SInt16(height));
    // On failure the port stays null, and the next call tries again.
    if (NewGWorld(&window->port, 32, &bounds) != noErr) window->port = nullptr;
  }
  return window->port;
}

void SetPortWindowPort(WindowRef window) {
  // The current port is left unchanged when no port can be had.
  if (CGrafPtr port = GetWindowPort(window)) SetGWorld(port);
}
