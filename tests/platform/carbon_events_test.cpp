/*
 * Exercises the Carbon-style event layer: handler chains on control, window and application
 * targets, typed event parameters, and modal and application loops run by the fixture's scripted
 * Driver. It also covers how a question, either a modal loop or a QuestionScope, holds back Apple
 * events, menus and clicks on other windows. Most handlers are Probe records that append their
 * name to a shared vector and return a preset status. Each test therefore checks both the status
 * of a send and the order of the log. Windows come from NewWindow, and commands are built and sent
 * by SendCommand.
 */
#include "platform/carbon_events.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/menus.h"
#include "tests/support/ui_test_support.h"

namespace {

class CarbonEvents : public gbtest::HeadlessUiTest {};

// A handler that logs its name and answers a fixed status (or passes on).
struct Probe {
  // Shared log owned by the test; it must outlive every dispatch that can reach this probe.
  std::vector<std::string>* log;
  std::string name;
  // Status returned after logging; eventNotHandledErr lets dispatch go on to the next handler or
  // target, and anything else stops it.
  OSStatus answer;
  // When true, the handler calls the rest of the chain itself and then logs "<name> after
  // <status>" with that chain's result.
  bool callNext = false;
};

// The data pointer must be a Probe. It logs before calling on, so a chaining probe appears both
// before and after the handlers it wraps: "outer", "inner", "outer after 0".
OSStatus ProbeHandler(EventHandlerCallRef call, EventRef event, void* data) {
  auto probe = static_cast<Probe*>(data);
  probe->log->push_back(probe->name);
  if (probe->callNext) {
    OSStatus next = CallNextEventHandler(call, event);
    probe->log->push_back(probe->name + " after " + std::to_string(next));
  }
  return probe->answer;
}

// Command-process type used by most installs here; the quit and Apple-event handlers below use
// their own specs.
const EventTypeSpec kCommandType = {kEventClassCommand, kEventCommandProcess};

// The default attribute gives the window its standard handler; passing kWindowNoAttributes yields
// a window that handles nothing itself. This uses EXPECT rather than ASSERT because the function
// returns a value, so a failure leaves the returned window null.
WindowRef NewWindow(WindowAttributes attributes = kWindowStandardHandlerAttribute) {
  Rect r = MakeRect(100, 100, 400, 300);
  WindowRef window = nullptr;
  EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, attributes, &r, &window), noErr);
  return window;
}

// Builds a command-process event with the HICommand as direct object, sends it to the target and
// releases it. It returns the status of the whole dispatch, not of one handler.
OSStatus SendCommand(EventTargetRef target, UInt32 command) {
  HICommand hi;
  hi.commandID = command;
  EventRef event = plat::NewEvent(kEventClassCommand, kEventCommandProcess);
  plat::SetParam(event, kEventParamDirectObject, typeHICommand, hi);
  OSStatus status = SendEventToEventTarget(event, target);
  ReleaseEvent(event);
  return status;
}

TEST_F(CarbonEvents, HandlerChainRunsNewestFirstAndPropagatesUpwards) {
  std::vector<std::string> log;
  WindowRef window = NewWindow();
  ControlRef button = nullptr;
  ASSERT_EQ(plat::NewControl(window, plat::ControlKind::kPushButton, MakeRect(0, 0, 80, 20), "Go", &button), noErr);

  // The control's probe and the newer window probe pass on, and older answers noErr. The first
  // send therefore stops at older and never logs "app".
  Probe control{&log, "control", eventNotHandledErr};
  Probe older{&log, "older", noErr};
  Probe newer{&log, "newer", eventNotHandledErr};
  Probe app{&log, "app", noErr};
  EventHandlerRef refs[4];
  // refs keeps each handler so individual ones can be removed later; the order of installs on the
  // window decides which runs first.
  ASSERT_EQ(InstallEventHandler(GetControlEventTarget(button), ProbeHandler, 1, &kCommandType, &control, &refs[0]), noErr);
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window), ProbeHandler, 1, &kCommandType, &older, &refs[1]), noErr);
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window), ProbeHandler, 1, &kCommandType, &newer, &refs[2]), noErr);
  ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), ProbeHandler, 1, &kCommandType, &app, &refs[3]), noErr);

  EXPECT_EQ(SendCommand(GetControlEventTarget(button), FourCC("abcd")), noErr);
  // Newest first within a target: newer was installed after older, so it logs before it.
  EXPECT_EQ(log, (std::vector<std::string>{"control", "newer", "older"}));

  // A status other than "not handled" (here 1) stops the walk as well.
  log.clear();
  // Older now answers 1, which still ends the walk, and that value becomes the send's result.
  older.answer = 1;
  EXPECT_EQ(SendCommand(GetWindowEventTarget(window), FourCC("abcd")), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"newer", "older"}));

  // Nobody handles it: it reaches the application and comes back not handled.
  log.clear();
  // With older gone, newer is the window's only handler; it passes on, so the event climbs to the
  // application.
  ASSERT_EQ(RemoveEventHandler(refs[1]), noErr);
  app.answer = eventNotHandledErr;
  EXPECT_EQ(SendCommand(GetWindowEventTarget(window), FourCC("abcd")), eventNotHandledErr);
  EXPECT_EQ(log, (std::vector<std::string>{"newer", "app"}));
  for (EventHandlerRef r : {refs[0], refs[2], refs[3]}) EXPECT_EQ(RemoveEventHandler(r), noErr);
  // refs[3] was already removed in the loop above, so removing the same ref again is refused with
  // paramErr.
  EXPECT_EQ(RemoveEventHandler(refs[3]), paramErr);
}

TEST_F(CarbonEvents, CallNextEventHandlerContinuesTheChainAndReturnsItsStatus) {
  std::vector<std::string> log;
  WindowRef window = NewWindow();
  Probe inner{&log, "inner", noErr};
  // Installed after inner, so it runs first. It calls on, inner answers noErr (logged as "after
  // 0"), and then outer returns its own eventNotHandledErr. That status becomes the send's result;
  // the chain's status is only logged.
  Probe outer{&log, "outer", eventNotHandledErr, true};
  EventHandlerRef a, b;
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window), ProbeHandler, 1, &kCommandType, &inner, &a), noErr);
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window), ProbeHandler, 1, &kCommandType, &outer, &b), noErr);
  EXPECT_EQ(SendCommand(GetWindowEventTarget(window), FourCC("xyzw")), eventNotHandledErr);
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner", "outer after 0"}));
}

// Closes (disposes) its window from inside the dispatch, as a dialog's close does.
OSStatus DisposingHandler(EventHandlerCallRef, EventRef, void* data) {
  // The user data is the address of the test's WindowRef variable, not the window itself.
  auto window = static_cast<WindowRef*>(data);
  DisposeWindow(*window);
  // Returns not handled, so dispatch would go on to the window's older handler if the window still
  // existed.
  return eventNotHandledErr;
}

TEST_F(CarbonEvents, AHandlerMayDisposeItsOwnWindowDuringTheDispatch) {
  std::vector<std::string> log;
  WindowRef window = NewWindow();
  Probe older{&log, "older", noErr};
  EventHandlerRef a, b, c;
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window), ProbeHandler, 1, &kCommandType, &older, &a), noErr);
  // Installed after older, so it runs first and disposes the window before older gets its turn.
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window), DisposingHandler, 1, &kCommandType, &window, &b), noErr);
  Probe app{&log, "app", noErr};
  ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), ProbeHandler, 1, &kCommandType, &app, &c), noErr);
  // The noErr here comes from the application probe, the first handler still reached after the
  // window went away.
  EXPECT_EQ(SendCommand(GetWindowEventTarget(window), FourCC("xyzw")), noErr);
  EXPECT_FALSE(plat::IsLiveWindow(window));
  // The disposed window's remaining handler is skipped; the event still goes up.
  EXPECT_EQ(log, (std::vector<std::string>{"app"}));
  // A disposed window no longer yields an event target.
  EXPECT_EQ(GetWindowEventTarget(window), nullptr);
  ASSERT_EQ(RemoveEventHandler(c), noErr);
}

TEST_F(CarbonEvents, ParametersAreTypedAndCopiedWithinTheBuffer) {
  EventRef event = plat::NewEvent(kEventClassMouse, kEventMouseDown);
  Point where{12, 34};
  // The point is stored together with its type tag typeQDPoint.
  plat::SetParam(event, kEventParamMouseLocation, typeQDPoint, where);
  Point out;
  EXPECT_TRUE(plat::GetParam(event, kEventParamMouseLocation, typeQDPoint, &out));
  EXPECT_EQ(out, where);
  UInt32 wrong;
  // Asking for another type than the one stored fails with errAECoercionFail rather than
  // reinterpreting the bytes.
  EXPECT_EQ(GetEventParameter(event, kEventParamMouseLocation, typeUInt32, nullptr, 4, nullptr, &wrong),
            errAECoercionFail);
  // A parameter that was never set reports eventParameterNotFoundErr.
  EXPECT_EQ(GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, 4, nullptr, &wrong),
            eventParameterNotFoundErr);
  // A short buffer gets what fits and learns the full size.
  SInt16 half = 0;
  UInt32 size = 0;
  EventParamType type = 0;
  // typeWildCard accepts the stored type and reports it. The 2-byte buffer receives only the first
  // SInt16 of Point{12, 34}, which is 12, while size reports the full sizeof(Point).
  EXPECT_EQ(GetEventParameter(event, kEventParamMouseLocation, typeWildCard, &type, 2, &size, &half), noErr);
  EXPECT_EQ(type, typeQDPoint);
  EXPECT_EQ(size, sizeof(Point));
  EXPECT_EQ(half, 12);
  ReleaseEvent(event);
}

// Ends the modal loop of the window given as user data on a given command.
struct Ender {
  WindowRef window;
  UInt32 command;
  // Counts every command received, matching or not.
  int calls = 0;
};

// On the command matching ender->command it quits the modal loop of ender->window and answers
// noErr. Any other command is counted and passed on.
OSStatus EndOnCommand(EventHandlerCallRef, EventRef event, void* data) {
  auto ender = static_cast<Ender*>(data);
  HICommand hi;
  EXPECT_TRUE(plat::GetParam(event, kEventParamDirectObject, typeHICommand, &hi));
  ++ender->calls;
  if (hi.commandID != ender->command) return eventNotHandledErr;
  EXPECT_EQ(QuitAppModalLoopForWindow(ender->window), noErr);
  return noErr;
}

TEST_F(CarbonEvents, ModalLoopRunsScriptStepsUntilQuitAndNestsInnerLoops) {
  WindowRef outer = NewWindow();
  WindowRef inner = NewWindow();
  // Only the outer window is shown here.
  ShowWindow(outer);
  Ender outerEnder{outer, FourCC("done")};
  Ender innerEnder{inner, FourCC("done")};
  EventHandlerRef a, b;
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(outer), EndOnCommand, 1, &kCommandType, &outerEnder, &a), noErr);
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(inner), EndOnCommand, 1, &kCommandType, &innerEnder, &b), noErr);

  std::vector<std::string> seen;
  // The driver steps run in order inside the loop. "noop" reaches outer and is counted but passed
  // on. The Do step then runs a nested loop on inner, the first "done" ends that inner loop, and
  // the second "done" ends the outer loop.
  Driver().Command(FourCC("noop"));
  Driver().Do([&] {
    EXPECT_EQ(plat::CurrentModalWindow(), outer);
    ASSERT_EQ(RunAppModalLoopForWindow(inner), noErr);
    seen.push_back("inner ended");
    // When the inner loop ends, the outer window is the current modal window again.
    EXPECT_EQ(plat::CurrentModalWindow(), outer);
  });
  Driver().Command(FourCC("done"));  // ends the inner loop (the focus is the inner window)
  Driver().Command(FourCC("done"));  // then the outer one
  EXPECT_EQ(RunAppModalLoopForWindow(outer), noErr);
  EXPECT_EQ(seen, (std::vector<std::string>{"inner ended"}));
  // Outer saw "noop" and the second "done"; inner saw only the first "done".
  EXPECT_EQ(outerEnder.calls, 2);
  EXPECT_EQ(innerEnder.calls, 1);
  // Every loop here ended through a scripted command, so none needed the unanswered fallback.
  EXPECT_EQ(Driver().UnansweredModals(), 0);
  EXPECT_EQ(plat::LoopDepth(), 0);
  EXPECT_FALSE(plat::IsInModalLoop(outer));
}

// With no scripted steps, a modal loop still returns. It first sends cancel, then tries a close,
// then ends the loop by force, and each of the three loops below counts as one unanswered modal.
TEST_F(CarbonEvents, UnansweredModalLoopEndsWithCancelThenCloseThenForce) {
  // A window that ends on cancel.
  WindowRef cancels = NewWindow();
  Ender ender{cancels, kHICommandCancel};
  EventHandlerRef a;
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(cancels), EndOnCommand, 1, &kCommandType, &ender, &a), noErr);
  EXPECT_EQ(RunAppModalLoopForWindow(cancels), noErr);
  EXPECT_EQ(ender.calls, 1);
  // Quitting on cancel ends the loop without disposing the window.
  EXPECT_TRUE(plat::IsLiveWindow(cancels));

  // A window that ignores the cancel closes through its standard handler.
  WindowRef closes = NewWindow();
  // This window has no handler of its own, so the cancel goes unanswered and the standard
  // handler's close disposes it.
  EXPECT_EQ(RunAppModalLoopForWindow(closes), noErr);
  EXPECT_FALSE(plat::IsLiveWindow(closes));

  // A window that ignores everything still does not hang the loop.
  WindowRef deaf = NewWindow(kWindowNoAttributes);
  EXPECT_EQ(RunAppModalLoopForWindow(deaf), noErr);
  EXPECT_TRUE(plat::IsLiveWindow(deaf));
  EXPECT_EQ(Driver().UnansweredModals(), 3);

  // The window disposed by its close is rejected by both loop calls.
  EXPECT_EQ(RunAppModalLoopForWindow(closes), errInvalidWindowRef);
  EXPECT_EQ(QuitAppModalLoopForWindow(closes), errInvalidWindowRef);
}

TEST_F(CarbonEvents, PostedEventsAreDispatchedByTheLoopInOrder) {
  std::vector<std::string> log;
  WindowRef window = NewWindow();
  ShowWindow(window);
  // Installed before the Ender, so it runs after it. It logs "one " but never sees "stop", because
  // the Ender answers noErr to that one.
  Probe probe{&log, "cmd", eventNotHandledErr};
  EventHandlerRef a;
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window), ProbeHandler, 1, &kCommandType, &probe, &a), noErr);
  Ender ender{window, FourCC("stop")};
  EventHandlerRef b;
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window), EndOnCommand, 1, &kCommandType, &ender, &b), noErr);
  for (UInt32 code : {FourCC("one "), FourCC("stop")}) {
    HICommand hi;
    hi.commandID = code;
    EventRef e = plat::NewEvent(kEventClassCommand, kEventCommandProcess);
    plat::SetParam(e, kEventParamDirectObject, typeHICommand, hi);
    ASSERT_EQ(PostEventToQueue(GetMainEventQueue(), e, kEventPriorityStandard), noErr);
    // Each event is released right after posting; both are still counted below and dispatched by
    // the loop.
    ReleaseEvent(e);
  }
  EXPECT_EQ(plat::QueuedEventCount(), 2u);
  ASSERT_EQ(RunAppModalLoopForWindow(window), noErr);
  EXPECT_EQ(plat::QueuedEventCount(), 0u);
  // The Ender saw both posted commands, in the order they were posted.
  EXPECT_EQ(ender.calls, 2);
  // The loop ended on the posted "stop", not through the unanswered fallback.
  EXPECT_EQ(Driver().UnansweredModals(), 0);
}

TEST_F(CarbonEvents, ApplicationLoopQuitsThroughTheStandardQuitCommand) {
  // With nobody driving, the loop asks the application to quit; the standard
  // application handler turns the quit command into an application-quit event.
  std::vector<std::string> log;
  Probe appQuit{&log, "appl quit", eventNotHandledErr};
  EventTypeSpec quitType = {kEventClassApplication, kEventAppQuit};
  EventHandlerRef a;
  ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), ProbeHandler, 1, &quitType, &appQuit, &a), noErr);
  // The "xxxx" step has no handler to act on it. Once the script runs out, the loop asks the
  // application to quit.
  Driver().Command(FourCC("xxxx"));
  RunApplicationEventLoop();
  // Only the quit reached this probe, since it is installed for the application-quit event alone.
  EXPECT_EQ(log, (std::vector<std::string>{"appl quit"}));
  ASSERT_EQ(RemoveEventHandler(a), noErr);

  // An application that refuses to quit still gets its loop ended.
  Probe refuse{&log, "refuse", noErr};
  ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), ProbeHandler, 1, &quitType, &refuse, &a), noErr);
  RunApplicationEventLoop();
  EXPECT_EQ(log.back(), "refuse");
  ASSERT_EQ(RemoveEventHandler(a), noErr);
  // Both application loops have unwound completely.
  EXPECT_EQ(plat::LoopDepth(), 0);
}

TEST_F(CarbonEvents, CommandsGoToTheModalWindowBeforeTheFrontWindow) {
  WindowRef front = NewWindow();
  WindowRef modal = NewWindow();
  // Showing the window and bringing it to the front makes it the user focus.
  ShowWindow(front);
  BringToFront(front);
  EXPECT_EQ(plat::UserFocusTarget(), GetWindowEventTarget(front));
  // While the modal loop on the unshown modal window runs, focus moves to that window instead of
  // the front one.
  Driver().Do([&] { EXPECT_EQ(plat::UserFocusTarget(), GetWindowEventTarget(modal)); });
  Driver().Do([&] { ASSERT_EQ(QuitAppModalLoopForWindow(modal), noErr); });
  ASSERT_EQ(RunAppModalLoopForWindow(modal), noErr);
  // With no window shown and no loop running, focus falls back to the application target.
  HideWindow(front);
  EXPECT_EQ(plat::UserFocusTarget(), GetApplicationEventTarget());
}

// While a question is up (a modal loop, or a sheet waited for through a
// QuestionScope) Apple events wait in the queue, the menu bar chooses
// nothing and only the question's window takes clicks; afterwards all is
// as before.
TEST_F(CarbonEvents, AQuestionHoldsAppleEventsMenusAndInputToOtherWindows) {
  std::vector<std::string> log;
  Probe appleEvent{&log, "apple event", noErr};
  Probe command{&log, "command", noErr};
  const EventTypeSpec appleType = {kEventClassAppleEvent, kEventAppleEvent};
  EventHandlerRef a, b;
  ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), ProbeHandler, 1, &appleType, &appleEvent, &a), noErr);
  ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), ProbeHandler, 1, &kCommandType, &command, &b), noErr);
  // The title is a Pascal string whose length byte is zero, so the menu has an empty title.
  MenuRef menu = NewMenu(1000, reinterpret_cast<ConstStr255Param>("\0"));
  ASSERT_EQ(plat::AppendMenuItemTextString(menu, "Open", 0, FourCC("open"), nullptr), noErr);
  InsertMenu(menu, 0);
  WindowRef behind = NewWindow();
  WindowRef question = NewWindow();
  ShowWindow(behind);
  ShowWindow(question);
  const Rect bounds = MakeRect(0, 0, 10, 10);
  ControlRef behindControl = nullptr, questionControl = nullptr;
  ASSERT_EQ(CreateUserPaneControl(behind, &bounds, 0, &behindControl), noErr);
  ASSERT_EQ(CreateUserPaneControl(question, &bounds, 0, &questionControl), noErr);

  // Checks run while the question is up. A posted Apple event must not come out of
  // ReceiveNextEvent, the menu command is not chosen, the behind window's pane refuses the click
  // and the question's pane takes it.
  const auto underTheQuestion = [&] {
    EXPECT_TRUE(plat::IsQuestionUp());
    EXPECT_EQ(plat::QuestionWindow(), question);
    EXPECT_TRUE(plat::IsBlockedByQuestion(behind));
    EXPECT_FALSE(plat::IsBlockedByQuestion(question));
    EventRef carrier = plat::NewEvent(kEventClassAppleEvent, kEventAppleEvent);
    // The post target directs the carrier event to the application target once it is dispatched.
    plat::SetParam(carrier, kEventParamPostTarget, typeEventTargetRef, GetApplicationEventTarget());
    ASSERT_EQ(PostEventToQueue(GetMainEventQueue(), carrier, kEventPriorityStandard), noErr);
    ReleaseEvent(carrier);
    EventRef taken = nullptr;
    // The held event stays queued, which is why exactly one event is counted once the question is
    // gone.
    EXPECT_EQ(ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &taken), eventLoopTimedOutErr);
    EXPECT_FALSE(plat::ChooseMenuCommand(FourCC("open")));
    EXPECT_FALSE(plat::ClickControl(behindControl));
    EXPECT_TRUE(plat::ClickControl(questionControl));
  };
  // Two ways of putting the question up, both run through the same checks and the same aftermath.
  const struct {
    const char* name;
    std::function<void()> run;
  } questions[] = {
      {"a modal loop",
       [&] {
         Driver().Do([&] {
           underTheQuestion();
           ASSERT_EQ(QuitAppModalLoopForWindow(question), noErr);
         });
         ASSERT_EQ(RunAppModalLoopForWindow(question), noErr);
       }},
      {"a sheet waited for",
       [&] {
         // The question stays up for the life of the scope and ends when the lambda returns.
         plat::QuestionScope scope(question);
         underTheQuestion();
       }},
  };
  for (const auto& q : questions) {
    SCOPED_TRACE(q.name);
    log.clear();
    q.run();
    // Nothing reached the application under the question (the pane's click
    // went to its window, which handles it).
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(plat::IsQuestionUp());
    EXPECT_EQ(plat::QueuedEventCount(), 1u);
    EXPECT_FALSE(plat::IsBlockedByQuestion(behind));
    EXPECT_TRUE(plat::ClickControl(behindControl));
    // With the question gone, choosing the menu item sends its command, and the application probe
    // logs "command".
    EXPECT_TRUE(plat::ChooseMenuCommand(FourCC("open")));
    EventRef taken = nullptr;
    // The Apple event held during the question is taken now. Sending it through the dispatcher
    // reaches the application handler, so "apple event" is logged after "command".
    ASSERT_EQ(ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &taken), noErr);
    plat::SendNotification(taken, GetEventDispatcherTarget());
    ReleaseEvent(taken);
    EXPECT_EQ(log, (std::vector<std::string>{"command", "apple event"}));
  }
  // The application stays after the test: its probes do not.
  EXPECT_EQ(RemoveEventHandler(a), noErr);
  EXPECT_EQ(RemoveEventHandler(b), noErr);
}

}  // namespace
