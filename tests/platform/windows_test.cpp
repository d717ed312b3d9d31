/*
 * Tests the window layer through its Carbon-style calls: bounds events and regions, zooming and
 * placement on the screen, properties, colour, titles and sheets, and each window's port pixels.
 * Windows and alerts are made with NewDocument or MakeWindowWithButton and checked through the
 * same public calls a program would use. Several tests dispose a window or alert and then make
 * another in the same table slots. They check that the old reference is refused everywhere while
 * the new object stays as it was. One test repeats whole create-and-dispose rounds and compares
 * held heap bytes, to show closing frees everything.
 */
#include "platform/windows.h"

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/alerts.h"
#include "platform/controls.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_test_support.h"

namespace {

// Fixture shared by every test below; it adds nothing to HeadlessUiTest.
class Windows : public gbtest::HeadlessUiTest {};

// Filled by LogBounds, one entry per bounds event: kinds[i] and current[i] always describe the
// same event.
struct BoundsLog {
  std::vector<UInt32> kinds;
  std::vector<Rect> current;
};

// Returns eventNotHandledErr so the event goes on to the window's other handlers and the move or
// resize still happens. An EXPECT failure inside a handler still fails the running test.
OSStatus LogBounds(EventHandlerCallRef, EventRef event, void* data) {
  auto log = static_cast<BoundsLog*>(data);
  log->kinds.push_back(GetEventKind(event));
  Rect r;
  EXPECT_TRUE(plat::GetParam(event, kEventParamCurrentBounds, typeQDRectangle, &r));
  log->current.push_back(r);
  return eventNotHandledErr;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void; on failure the caller gets nullptr.
WindowRef NewDocument(const Rect& content) {
  WindowRef window = nullptr;
  EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &content, &window), noErr);
  return window;
}

TEST_F(Windows, BoundsChangesAreAnnouncedBeforeAndAfter) {
  WindowRef window = NewDocument(MakeRect(50, 100, 450, 300));
  BoundsLog log;
  const EventTypeSpec types[] = {{kEventClassWindow, kEventWindowBoundsChanging},
                                 {kEventClassWindow, kEventWindowBoundsChanged}};
  // One handler is installed for both kinds, with &log as its user data, so the log records the
  // order of the two kinds for each change.
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window), LogBounds, 2, types, &log, nullptr), noErr);

  // Moves the content's top-left from (50,100) to (60,120); the size stays 400 x 200.
  MoveWindow(window, 60, 120, false);
  SizeWindow(window, 500, 250, true);
  MoveWindow(window, 60, 120, false);  // no change, no events
  // The move and the size each give one pair of events, before then after; the repeated move
  // changes nothing and adds none, so there are exactly four.
  EXPECT_EQ(log.kinds, (std::vector<UInt32>{26, 27, 26, 27}));
  // Index 1 is the move's second event: (50,100,450,300) shifted by (10,20) gives
  // (60,120,460,320).
  EXPECT_EQ(log.current[1], MakeRect(60, 120, 460, 320));
  // After SizeWindow to 500 x 250 from the top-left (60,120), right = 60 + 500 = 560 and bottom =
  // 120 + 250 = 370.
  EXPECT_EQ(log.current[3], MakeRect(60, 120, 560, 370));

  Rect structure;
  EXPECT_EQ(GetWindowBounds(window, kWindowStructureRgn, &structure), noErr);
  // Only the top differs from the content: 120 - 98 = 22 pixels of title bar; left, right and
  // bottom match.
  EXPECT_EQ(structure, MakeRect(60, 98, 560, 370));  // the title bar lies above the content
  Rect r = MakeRect(10, 200, 110, 300);
  EXPECT_EQ(SetWindowBounds(window, kWindowStructureRgn, &r), noErr);
  ASSERT_EQ(GetWindowBounds(window, kWindowContentRgn, &r), noErr);
  // Setting the structure to top 200 gives a content top of 200 + 22 = 222, the same title bar
  // taken off; the other edges carry over unchanged.
  EXPECT_EQ(r, MakeRect(10, 222, 110, 300));
  Rect inverted = MakeRect(10, 10, 0, 0);
  // A rect whose left and top exceed its right and bottom is refused, not flipped.
  EXPECT_EQ(SetWindowBounds(window, kWindowContentRgn, &inverted), paramErr);
}

TEST_F(Windows, ZoomCentreAndConstrainStayOnTheScreen) {
  WindowRef window = NewDocument(MakeRect(100, 100, 500, 300));
  EXPECT_FALSE(IsWindowInStandardState(window, nullptr, nullptr));
  // Zooming out puts the window in its standard state; zooming in must then give back the exact
  // user bounds it had before.
  ZoomWindow(window, inZoomOut, false);
  EXPECT_TRUE(IsWindowInStandardState(window, nullptr, nullptr));
  ZoomWindow(window, inZoomIn, false);
  Rect r;
  ASSERT_EQ(GetWindowBounds(window, kWindowContentRgn, &r), noErr);
  EXPECT_EQ(r, MakeRect(100, 100, 500, 300));

  ASSERT_EQ(RepositionWindow(window, nullptr, kWindowCenterOnMainScreen), noErr);
  ASSERT_EQ(GetWindowBounds(window, kWindowStructureRgn, &r), noErr);
  const Rect screen = plat::AvailableScreenBounds();
  // Centring is measured on the structure region, title bar included, against the available screen
  // bounds, so the margins match on both sides and on both axes.
  EXPECT_EQ(r.left - screen.left, screen.right - r.right);
  EXPECT_EQ(r.top - screen.top, screen.bottom - r.bottom);

  // Puts the window far past the left edge and below the bottom of the screen.
  MoveWindow(window, -300, 2000, false);
  // With kWindowConstrainMoveRegardlessOfFit the window is moved, not resized, and the resulting
  // structure bounds come back in r.
  EXPECT_EQ(ConstrainWindowToScreen(window, kWindowStructureRgn, kWindowConstrainMoveRegardlessOfFit, nullptr, &r),
            noErr);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, screen.bottom);
}

TEST_F(Windows, PropertiesColourTitleAndSheets) {
  WindowRef window = NewDocument(MakeRect(100, 100, 500, 300));
  // The property's value is the pointer itself, sizeof(void*) bytes, not what it points to.
  void* object = &window;
  EXPECT_EQ(SetWindowProperty(window, FourCC("Oxon"), FourCC("DlgV"), sizeof(object), &object), noErr);
  void* back = nullptr;
  UInt32 size = 0;
  // size receives the stored length, so it can be checked against what was set.
  EXPECT_EQ(GetWindowProperty(window, FourCC("Oxon"), FourCC("DlgV"), sizeof(back), &size, &back), noErr);
  EXPECT_EQ(back, object);
  EXPECT_EQ(size, sizeof(object));
  // The creator matches but the tag does not, so the lookup fails.
  EXPECT_EQ(GetWindowProperty(window, FourCC("Oxon"), FourCC("none"), sizeof(back), &size, &back),
            errWindowPropertyNotFound);

  RGBColor colour{0x3333, 0x6666, 0x9999};
  ASSERT_EQ(SetWindowContentColor(window, &colour), noErr);
  RGBColor read;
  ASSERT_EQ(GetWindowContentColor(window, &read), noErr);
  EXPECT_EQ(read.green, 0x6666);
  // The whole title, colon and space included, is stored and read back unchanged.
  ASSERT_EQ(plat::SetWindowTitleText(window, "Glimmerbox: Untitled"), noErr);
  EXPECT_EQ(plat::WindowTitleText(window), "Glimmerbox: Untitled");

  Rect sheetBounds = MakeRect(0, 0, 390, 131);
  WindowRef sheet = nullptr;
  // Made as a sheet-class window; only this class can be shown as a sheet.
  ASSERT_EQ(CreateNewWindow(kSheetWindowClass, 0, &sheetBounds, &sheet), noErr);
  // The first argument must be the sheet; here the document window is first, so the call is
  // refused.
  EXPECT_EQ(ShowSheetWindow(window, sheet), paramErr);  // not a sheet
  EXPECT_EQ(ShowSheetWindow(sheet, window), noErr);
  WindowRef parent = nullptr;
  ASSERT_EQ(GetSheetWindowParent(sheet, &parent), noErr);
  EXPECT_EQ(parent, window);
  EXPECT_TRUE(IsWindowVisible(sheet));
  EXPECT_EQ(HideSheetWindow(sheet), noErr);
  // The second hide is refused because the first already detached the sheet.
  EXPECT_EQ(HideSheetWindow(sheet), paramErr);
  EXPECT_FALSE(IsWindowVisible(sheet));
}

TEST_F(Windows, ADisposedWindowIsRefusedEverywhereAndItsAddressIsNotReused) {
  WindowRef window = NewDocument(MakeRect(100, 100, 500, 300));
  DisposeWindow(window);
  WindowRef next = NewDocument(MakeRect(100, 100, 500, 300));
  // A new window made right after disposal must get a different reference, so a stale one cannot
  // name it.
  EXPECT_NE(next, window);
  Rect r;
  WindowClass windowClass;
  EXPECT_EQ(GetWindowBounds(window, kWindowContentRgn, &r), errInvalidWindowRef);
  EXPECT_EQ(GetWindowClass(window, &windowClass), errInvalidWindowRef);
  EXPECT_EQ(SetWindowProperty(window, 1, 2, 0, nullptr), errInvalidWindowRef);
  EXPECT_FALSE(IsWindowVisible(window));
  // These calls return no status; they must neither revive the disposed window nor touch the new
  // one, which the window count at 138 checks.
  ShowWindow(window);
  MoveWindow(window, 1, 2, true);
  DisposeWindow(window);
  EXPECT_EQ(GetWindowEventTarget(window), nullptr);
  // Only next remains: the calls on the stale reference, including the second DisposeWindow,
  // created nothing and removed nothing.
  EXPECT_EQ(plat::WindowList().size(), 1u);

  Rect bounds = MakeRect(0, 0, 10, 10);
  WindowRef bad = nullptr;
  // A window class value this platform does not make is refused with errUnrecognizedWindowClass.
  EXPECT_EQ(CreateNewWindow(7, 0, &bounds, &bad), errUnrecognizedWindowClass);
}

// What a window holds and what names it: the window, a button in it, its
// event target and a handler there that counts the commands it gets.
struct Made {
  WindowRef window;
  ControlRef button;
  EventTargetRef target;
  EventHandlerRef handler;
};

// Returns noErr, so the command counts as handled and goes no further.
OSStatus CountCommand(EventHandlerCallRef, EventRef, void* data) {
  ++*static_cast<int*>(data);
  return noErr;
}

const EventTypeSpec kCommandType = {kEventClassCommand, kEventCommandProcess};

// Every step uses EXPECT because the function returns a value. *commands must outlive the handler,
// which keeps the pointer as its user data.
Made MakeWindowWithButton(int* commands) {
  Made made;
  made.window = NewDocument(MakeRect(100, 100, 500, 300));
  EXPECT_EQ(plat::NewControl(made.window, plat::ControlKind::kPushButton, MakeRect(10, 10, 90, 30), "Go", &made.button),
            noErr);
  // The button's command ID matches the one the command lambda at 219 sends, so a click or that
  // event reaches CountCommand.
  EXPECT_EQ(SetControlCommandID(made.button, FourCC("go  ")), noErr);
  made.target = GetWindowEventTarget(made.window);
  EXPECT_EQ(InstallEventHandler(made.target, CountCommand, 1, &kCommandType, commands, &made.handler), noErr);
  return made;
}

// The slot of the table that a reference names.
uint32_t Slot(uint64_t bits) { return uint32_t(bits & 0xFFFFFFFFu); }

// A window that is gone takes its memory with it, and the next window made
// takes its place (the same slots of the tables, for the window, its
// controls, its target and its handler). Every call refuses the references
// of the closed window, and the later window stays as it was: none of them
// ever reaches it.
TEST_F(Windows, ReferencesToAClosedWindowNeverReachTheWindowInItsPlace) {
  int closedCommands = 0, laterCommands = 0;
  const Made closed = MakeWindowWithButton(&closedCommands);
  DisposeWindow(closed.window);
  const Made later = MakeWindowWithButton(&laterCommands);
  // These four checks are the test's premise: the later window took exactly the table slots the
  // closed one freed.
  EXPECT_EQ(Slot(later.window.Bits()), Slot(closed.window.Bits()));
  EXPECT_EQ(Slot(later.button.Bits()), Slot(closed.button.Bits()));
  EXPECT_EQ(Slot(later.target.Bits()), Slot(closed.target.Bits()));
  EXPECT_EQ(Slot(later.handler.Bits()), Slot(closed.handler.Bits()));
  // The low 32 bits are equal, so the full references can differ only in their upper bits; that
  // difference is what must make every call refuse the stale one.
  EXPECT_NE(later.window, closed.window);
  // The later window is shown and has a property, behind a window in front.
  ShowWindow(later.window);
  // Stores exactly four bytes, with no terminator, which state() reads back as a four-character
  // string.
  ASSERT_EQ(SetWindowProperty(later.window, 1, 2, 4, "keep"), noErr);
  // A selected window in front means any stale call that wrongly raised or activated the later
  // window would change IsWindowActive and WindowList().front() in the snapshot.
  const WindowRef front = NewDocument(MakeRect(0, 50, 100, 150));
  ShowWindow(front);
  SelectWindow(front);

  // Everything the later window holds that a call could change.
  const auto state = [&] {
    std::ostringstream out;
    Rect bounds{};
    WindowClass windowClass = 0;
    RGBColor colour{};
    UInt32 size = 0;
    char property[4] = {};
    ControlRef focus = nullptr;
    out << plat::IsLiveWindow(later.window) << IsWindowVisible(later.window) << IsWindowActive(later.window)
        << IsWindowCollapsed(later.window) << plat::WindowTitleText(later.window)
        << GetWindowBounds(later.window, kWindowContentRgn, &bounds) << bounds.left << bounds.top << bounds.right
        << bounds.bottom << GetWindowClass(later.window, &windowClass) << windowClass
        << GetWindowContentColor(later.window, &colour) << colour.red
        << GetWindowProperty(later.window, 1, 2, 4, &size, property) << std::string(property, 4)
        << GetWRefCon(later.window) << plat::WindowList().front().Bits() << plat::WindowList().size()
        << GetKeyboardFocus(later.window, &focus) << focus.Bits() << plat::IsLiveControl(later.button)
        << IsControlVisible(later.button) << GetControl32BitValue(later.button) << plat::ControlTitleText(later.button)
        << plat::WindowControls(later.window).size() << CountInstalledHandlers(later.target) << laterCommands;
    return out.str();
  };
  const std::string before = state();
  // Builds a command-process event for the button's command ID. A non-null posted adds a
  // post-target parameter so the dispatcher forwards it there; the caller must release the event.
  const auto command = [](EventTargetRef posted) {
    HICommand hi;
    hi.commandID = FourCC("go  ");
    EventRef event = plat::NewEvent(kEventClassCommand, kEventCommandProcess);
    plat::SetParam(event, kEventParamDirectObject, typeHICommand, hi);
    if (posted) plat::SetParam(event, kEventParamPostTarget, typeEventTargetRef, posted);
    return event;
  };
  const WindowRef stale = closed.window;
  const ControlRef staleButton = closed.button;
  Rect r = MakeRect(0, 0, 40, 40);
  const RGBColor red{0xFFFF, 0, 0};
  ControlRef control = nullptr;
  WindowRef parent = nullptr;
  UInt32 value = 0;
  // Each refused() returns true when the call reported a refusal; calls with no status return
  // true, and only the snapshot check after them can catch an effect.
  const struct {
    const char* name;
    std::function<bool()> refused;
  } calls[] = {
      {"ShowWindow", [&] { ShowWindow(stale); return !IsWindowVisible(stale); }},
      {"HideWindow", [&] { HideWindow(stale); return true; }},
      {"SelectWindow", [&] { SelectWindow(stale); return !IsWindowActive(stale); }},
      {"BringToFront", [&] { BringToFront(stale); return true; }},
      {"SendBehind", [&] { SendBehind(stale, nullptr); return true; }},
      {"ActivateWindow", [&] { return ActivateWindow(stale, true) == errInvalidWindowRef; }},
      {"SetWindowBounds", [&] { return SetWindowBounds(stale, kWindowContentRgn, &r) == errInvalidWindowRef; }},
      {"MoveWindow", [&] { MoveWindow(stale, 7, 70, true); return true; }},
      {"SizeWindow", [&] { SizeWindow(stale, 70, 70, true); return true; }},
      {"ZoomWindow", [&] { ZoomWindow(stale, inZoomOut, true); return true; }},
      {"ZoomWindowIdeal", [&] { return ZoomWindowIdeal(stale, inZoomOut, nullptr) == errInvalidWindowRef; }},
      {"CollapseWindow", [&] { return CollapseWindow(stale, true) == errInvalidWindowRef; }},
      {"RepositionWindow",
       [&] { return RepositionWindow(stale, nullptr, kWindowCenterOnMainScreen) == errInvalidWindowRef; }},
      {"ConstrainWindowToScreen",
       [&] { return ConstrainWindowToScreen(stale, kWindowStructureRgn, 0, &r, nullptr) == errInvalidWindowRef; }},
      {"SetWindowContentColor", [&] { return SetWindowContentColor(stale, &red) == errInvalidWindowRef; }},
      {"SetThemeWindowBackground", [&] { return SetThemeWindowBackground(stale, 1, true) == errInvalidWindowRef; }},
      {"SetWindowProperty", [&] { return SetWindowProperty(stale, 1, 2, 4, "lost") == errInvalidWindowRef; }},
      {"GetWindowProperty",
       [&] { return GetWindowProperty(stale, 1, 2, 4, nullptr, nullptr) == errInvalidWindowRef; }},
      {"RemoveWindowProperty", [&] { return RemoveWindowProperty(stale, 1, 2) == errInvalidWindowRef; }},
      {"SetWRefCon", [&] { SetWRefCon(stale, &r); return GetWRefCon(stale) == nullptr; }},
      {"SetWindowTitleText", [&] { return plat::SetWindowTitleText(stale, "lost") == errInvalidWindowRef; }},
      {"HideSheetWindow", [&] { return HideSheetWindow(stale) == errInvalidWindowRef; }},
      {"ShowSheetWindow", [&] { return ShowSheetWindow(stale, later.window) == errInvalidWindowRef; }},
      {"GetSheetWindowParent", [&] { return GetSheetWindowParent(stale, &parent) == errInvalidWindowRef; }},
      {"BeginUpdate and EndUpdate", [&] { BeginUpdate(stale); EndUpdate(stale); return true; }},
      {"GetWindowPort", [&] { return GetWindowPort(stale) == nullptr; }},
      {"GetWindowEventTarget", [&] { return GetWindowEventTarget(stale) == nullptr; }},
      {"CreateRootControl", [&] { return CreateRootControl(stale, &control) == errInvalidWindowRef; }},
      {"GetRootControl", [&] { return GetRootControl(stale, &control) == errInvalidWindowRef; }},
      {"NewControl",
       [&] { return plat::NewControl(stale, plat::ControlKind::kCheckBox, r, "", &control) == errInvalidWindowRef; }},
      {"GetControlByID",
       [&] {
         // The ID is irrelevant: the window reference must be refused before any lookup.
         const ControlID id{0, 0};
         return GetControlByID(stale, &id, &control) == errInvalidWindowRef;
       }},
      {"WindowControls", [&] { return plat::WindowControls(stale).empty(); }},
      {"ClearKeyboardFocus", [&] { return ClearKeyboardFocus(stale) != noErr; }},
      {"RunAppModalLoopForWindow", [&] { return RunAppModalLoopForWindow(stale) == errInvalidWindowRef; }},
      {"QuitAppModalLoopForWindow", [&] { return QuitAppModalLoopForWindow(stale) == errInvalidWindowRef; }},
      {"DisposeWindow", [&] { DisposeWindow(stale); return true; }},
      // The button's reference.
      {"SetControl32BitValue", [&] { SetControl32BitValue(staleButton, 1); return true; }},
      {"SetControlTitleText", [&] { return plat::SetControlTitleText(staleButton, "lost") == errUnknownControl; }},
      {"HideControl", [&] { HideControl(staleButton); return true; }},
      {"GetControlCommandID", [&] { return GetControlCommandID(staleButton, &value) == errUnknownControl; }},
      {"EmbedControl", [&] { return EmbedControl(staleButton, later.button) == errUnknownControl; }},
      {"SetKeyboardFocus",
       [&] { return SetKeyboardFocus(later.window, staleButton, kControlFocusNextPart) != noErr; }},
      {"ClickControl", [&] { return !plat::ClickControl(staleButton); }},
      {"GetControlEventTarget", [&] { return GetControlEventTarget(staleButton) == nullptr; }},
      {"DisposeControl", [&] { DisposeControl(staleButton); return true; }},
      // The target's and the handler's.
      {"SendEventToEventTarget",
       [&] {
         // Sent straight to the closed window's target, which still occupies the later target's
         // slot.
         EventRef event = command(nullptr);
         const bool refused = SendEventToEventTarget(event, closed.target) == paramErr;
         ReleaseEvent(event);
         return refused;
       }},
      {"an event posted to the window's target",
       [&] {
         // Goes through the dispatcher, which must refuse the stale post target rather than
         // deliver to whatever now holds that slot.
         EventRef event = command(closed.target);
         const bool refused = SendEventToEventTarget(event, GetEventDispatcherTarget()) == paramErr;
         ReleaseEvent(event);
         return refused;
       }},
      {"InstallEventHandler",
       [&] {
         // Had this succeeded, later commands could have reached closedCommands, which 323 checks
         // stays zero.
         EventHandlerRef handler = nullptr;
         return InstallEventHandler(closed.target, CountCommand, 1, &kCommandType, &closedCommands, &handler) ==
                paramErr;
       }},
      {"AddEventTypesToHandler",
       [&] { return AddEventTypesToHandler(closed.handler, 1, &kCommandType) == paramErr; }},
      {"RemoveEventHandler", [&] { return RemoveEventHandler(closed.handler) == paramErr; }},
  };
  // Runs the calls in table order, so the button and target calls come after the stale window was
  // disposed a second time. SCOPED_TRACE names the call in any failure.
  for (const auto& call : calls) {
    SCOPED_TRACE(call.name);
    EXPECT_TRUE(call.refused());
    EXPECT_EQ(state(), before);
  }
  EXPECT_EQ(closedCommands, 0);
  // The later window itself takes every one of these.
  ASSERT_TRUE(plat::ClickControl(later.button));
  EXPECT_EQ(laterCommands, 1);
}

// An alert that is gone leaves its place to the next: its DialogRef names
// nothing.
TEST_F(Windows, AClosedAlertsReferenceNamesNothing) {
  plat::AlertSpec spec;
  spec.title = "Closed";
  DialogRef closed = nullptr;
  ASSERT_EQ(plat::NewStandardAlert(spec, false, nullptr, &closed), noErr);
  DisposeDialog(closed);
  spec.title = "Later";
  DialogRef later = nullptr;
  ASSERT_EQ(plat::NewStandardAlert(spec, false, nullptr, &later), noErr);
  // The later alert reuses the closed alert's slot, so the checks below are on a reference whose
  // slot is live again.
  EXPECT_EQ(Slot(later.Bits()), Slot(closed.Bits()));
  EXPECT_FALSE(plat::IsLiveDialog(closed));
  EXPECT_EQ(GetDialogWindow(closed), nullptr);
  EXPECT_EQ(plat::DialogButton(closed, 1), nullptr);
  DialogItemIndex hit = 0;
  EXPECT_EQ(plat::RunAlert(closed, &hit), paramErr);
  // Disposing the stale reference again must leave the later alert alive, as the next line checks.
  DisposeDialog(closed);
  ASSERT_TRUE(plat::IsLiveDialog(later));
  EXPECT_EQ(plat::WindowTitleText(GetDialogWindow(later)), "Later");
  // Neither alert was shown: the refused RunAlert showed nothing.
  EXPECT_TRUE(Driver().Shown().empty());
  DisposeDialog(later);
}

// Windows made and closed over and over, each with its controls, handler,
// property and port, a sheet and an alert: the heap holds no more after
// many of them than after a few.
TEST_F(Windows, ClosedWindowsLeaveTheHeapAsItWas) {
  // Skipped, not failed, where heap bytes cannot be counted.
  if (!gbtest::HeapPeak::IsAvailable()) GTEST_SKIP() << "this build cannot measure its heap";
  int commands = 0;
  // One full lifetime of a window with a button, a handler, a property, a port, a sheet alert and
  // a run alert, ending with the window disposed.
  const auto round = [&] {
    const Made made = MakeWindowWithButton(&commands);
    ASSERT_EQ(SetWindowProperty(made.window, 1, 2, 4, "keep"), noErr);
    ASSERT_NE(GetWindowPort(made.window), nullptr);
    ShowWindow(made.window);
    plat::AlertSpec spec;
    spec.title = "Sheet";
    DialogRef sheet = nullptr;
    ASSERT_EQ(plat::NewStandardAlert(spec, true, made.target, &sheet), noErr);
    ASSERT_EQ(ShowSheetWindow(GetDialogWindow(sheet), made.window), noErr);
    DialogRef alert = nullptr;
    spec.title = "Alert";
    ASSERT_EQ(plat::NewStandardAlert(spec, false, nullptr, &alert), noErr);
    DialogItemIndex hit = 0;
    ASSERT_EQ(plat::RunAlert(alert, &hit), noErr);
    DisposeDialog(sheet);
    DisposeWindow(made.window);
    // Clears the driver's record of shown alerts so it does not grow with the rounds and count as
    // held bytes.
    Driver().ClearShown();
  };
  // Warm-up rounds let one-time allocations and tables grown to their working size settle before
  // the baseline is taken.
  for (int i = 0; i < 20; ++i) round();
  const int64_t held = gbtest::HeldBytes();
  for (int i = 0; i < 400; ++i) round();
  // Under 4096 bytes over 400 rounds is about 10 bytes a round, so anything kept per window would
  // show.
  EXPECT_LT(gbtest::HeldBytes() - held, 4096) << "held after 400 more windows";
  EXPECT_EQ(plat::LiveWindowCount(), 0u);
}

TEST_F(Windows, FrontWindowSkipsHiddenAndFloatingWindows) {
  WindowRef a = NewDocument(MakeRect(100, 100, 500, 300));
  Rect r = MakeRect(0, 0, 50, 50);
  WindowRef floating = nullptr;
  ASSERT_EQ(CreateNewWindow(kFloatingWindowClass, 0, &r, &floating), noErr);
  WindowRef hidden = NewDocument(r);
  ShowWindow(a);
  ShowWindow(floating);
  // The floating window is frontmost overall, but the non-floating query skips it and returns a.
  EXPECT_EQ(FrontWindow(), floating);
  EXPECT_EQ(FrontNonFloatingWindow(), a);
  ShowWindow(hidden);
  // hidden is now visible but sent behind a, so a stays the front non-floating window.
  SendBehind(hidden, a);
  EXPECT_EQ(FrontNonFloatingWindow(), a);
  // Selecting brings hidden to the front of the non-floating windows and activates it.
  SelectWindow(hidden);
  EXPECT_EQ(FrontNonFloatingWindow(), hidden);
  EXPECT_TRUE(IsWindowActive(hidden));
}

TEST_F(Windows, APortHoldsTheContentPixelsUntilTheWindowGoes) {
  // Content bounds (100,100,140,130) make the port 40 pixels wide and 30 high.
  WindowRef window = NewDocument(MakeRect(100, 100, 140, 130));  // 40 x 30
  CGrafPtr port = GetWindowPort(window);
  ASSERT_NE(port, nullptr);
  // A second call returns the same port, not a new one.
  EXPECT_EQ(GetWindowPort(window), port);
  EXPECT_EQ(plat::WindowOfPort(port), window);
  Rect bounds;
  GetPortBounds(port, &bounds);
  // Port bounds are local, so they start at (0,0) whatever the window's position on screen.
  EXPECT_EQ(bounds, MakeRect(0, 0, 40, 30));

  GWorldPtr picture = nullptr;
  Rect source = MakeRect(0, 0, 2, 2);
  // A 2 x 2, 32-bit offscreen world, filled red pixel by pixel while it is the current world.
  ASSERT_EQ(NewGWorld(&picture, 32, &source), noErr);
  SetGWorld(picture);
  RGBColor red{0xFFFF, 0, 0};
  for (SInt16 v = 0; v < 2; ++v)
    for (SInt16 h = 0; h < 2; ++h) SetCPixel(h, v, &red);
  Rect target = MakeRect(10, 10, 12, 12);
  // Copies the 2 x 2 red block to (10,10)-(12,12) in the window's port, unscaled since both rects
  // are 2 x 2.
  EXPECT_EQ(CopyBits(GetPortBitMapForCopyBits(picture), GetPortBitMapForCopyBits(port), &source, &target, srcCopy,
                     nullptr),
            noErr);
  PixMapPtr pixels = GetGWorldPixMap(port);
  const size_t x = 10, y = 10;
  // With 4 bytes a pixel, pixel (10,10) starts 10 rows of GetPixRowBytes bytes in, plus 10 * 4 =
  // 40 bytes.
  const UInt8* pixel = GetPixBaseAddr(pixels) + y * size_t(GetPixRowBytes(pixels)) + x * 4;
  EXPECT_EQ(pixel[1], 0xFF);  // red
  DisposeGWorld(picture);

  // Makes the window's port current, so disposal must leave the current world pointing elsewhere,
  // not at the freed port.
  SetPortWindowPort(window);
  DisposeWindow(window);
  CGrafPtr current = nullptr;
  GetGWorld(&current);
  EXPECT_NE(current, port);
  EXPECT_EQ(GetWindowPort(window), nullptr);
}

}  // namespace
