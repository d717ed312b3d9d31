/*
 * Runs the headless event system. Events are reference-counted objects with named, byte-copied
 * parameters, and targets and handlers live in tables whose references go dead when they are
 * removed. A send walks a snapshot of the target's handler list, newest first, then the standard
 * handling, then the parent target (control, window, application); CallNextEventHandler resumes
 * the same walk at the next handler. Posted events wait in one queue, which the application and
 * modal loops drain through the dispatcher target. A stack of loop entries, including question
 * waits that run no loop, decides which loop a quit reaches, which window has the focus and when
 * Apple events are held. When the queue is empty and the UI driver has nothing, loops end
 * themselves: the application loop asks to quit once, and a modal loop cancels, then closes, then
 * stops.
 */
#include "platform/carbon_events.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/alerts.h"
#include "platform/controls.h"
#include "platform/ui_driver.h"
#include "platform/windows.h"

namespace plat {

// The data is copied, so the caller's buffer may go afterwards. A second Set with the same name
// replaces the type and data in place instead of adding a duplicate.
void Event::Set(EventParamName name, EventParamType type, const void* data, size_t size) {
  std::vector<UInt8> bytes(static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + size);
  for (Parameter& p : parameters_) {
    if (p.name == name) {
      p.type = type;
      p.data = std::move(bytes);
      return;
    }
  }
  parameters_.push_back(Parameter{name, type, std::move(bytes)});
}

// Returns the first match by name; Set keeps names unique, so it is the only one.
const Event::Parameter* Event::Find(EventParamName name) const {
  for (const Parameter& p : parameters_)
    if (p.name == name) return &p;
  return nullptr;
}

// Callers release the event with ReleaseEvent once it is sent, as ProcessHICommand does.
EventRef NewEvent(OSType eventClass, UInt32 kind) { return new Event(eventClass, kind); }

void SendNotification(EventRef event, EventTargetRef target) {
  // Handled, not handled or sent to a target that is gone: the sender goes
  // on the same way, so the answer is dropped here, in one place.
  static_cast<void>(SendEventToEventTarget(event, target));
}

// A handler takes an event when any of its class/kind pairs matches both fields exactly; an empty
// list matches nothing.
bool HandlerRecord::Matches(OSType eventClass, UInt32 kind) const {
  for (const EventTypeSpec& spec : types)
    if (spec.eventClass == eventClass && spec.eventKind == kind) return true;
  return false;
}

namespace {

LiveTable<EventTarget>& Targets() {
  static LiveTable<EventTarget> targets;
  return targets;
}

// Installed handlers: a handler removed, or whose target went, names
// nothing.
LiveTable<HandlerRecord>& Handlers() {
  static LiveTable<HandlerRecord> handlers;
  return handlers;
}

AppleEventDispatcher gAppleEventDispatcher = nullptr;

// A handler taken out of its chain: a dispatch under way passes it by.
void Unlist(HandlerRecord& record) {
  // DispatchFrom checks this flag, because its chain snapshot still holds the record; Take makes
  // record.self name nothing for lookups.
  record.removed = true;
  static_cast<void>(Handlers().Take(record.self));
}

}  // namespace

EventTarget* Resolve(EventTargetRef target) { return Targets().Find(target); }
HandlerRecord* Resolve(EventHandlerRef handler) { return Handlers().Find(handler); }

void SetAppleEventDispatcher(AppleEventDispatcher dispatcher) { gAppleEventDispatcher = dispatcher; }

bool IsLiveTarget(EventTargetRef target) { return Targets().Find(target) != nullptr; }

EventTargetRef MakeTarget(WindowRef window, ControlRef control) {
  // A null window makes a control target.
  const EventTarget::Kind kind = window ? EventTarget::Kind::kWindow : EventTarget::Kind::kControl;
  return Targets().Add(std::make_shared<EventTarget>(kind, window, control));
}

void DisposeTarget(EventTargetRef target) {
  // A target already gone gives null here, so a second dispose does nothing. Its handlers are
  // unlisted so that their references die with it.
  std::shared_ptr<EventTarget> gone = Targets().Take(target);
  if (!gone) return;
  for (auto& handler : gone->handlers) Unlist(*handler);
  gone->handlers.clear();
}

size_t CountInstalledHandlers(EventTargetRef target) {
  return IsLiveTarget(target) ? target->handlers.size() : 0;
}

namespace {

EventTargetRef ApplicationTarget() {
  // Made on first use and kept for the life of the process; the dispatcher target below is made
  // the same way.
  static const EventTargetRef target =
      Targets().Add(std::make_shared<EventTarget>(EventTarget::Kind::kApplication, nullptr, nullptr));
  return target;
}

EventTargetRef DispatcherTarget() {
  static const EventTargetRef target =
      Targets().Add(std::make_shared<EventTarget>(EventTarget::Kind::kDispatcher, nullptr, nullptr));
  return target;
}

// An entry on the Loops stack. Running loops keep theirs on their own stack frame, and question
// waits keep theirs in Waits; quit asks the loop that owns the entry to stop.
struct Loop {
  WindowRef window;  // null for the application loop
  bool quit;
  bool wait = false;  // a sheet waiting for its answer (QuestionScope), no loop
};

std::vector<Loop*>& Loops() {
  // Innermost last. LoopScope and QuestionScope add and remove entries.
  static std::vector<Loop*> loops;
  return loops;
}

// The entries of the sheets that wait for their answers (QuestionScope).
std::vector<std::unique_ptr<Loop>>& Waits() {
  static std::vector<std::unique_ptr<Loop>> waits;
  return waits;
}

std::deque<EventRef>& Queue() {
  // Each queued event holds one reference, taken in PostEventToQueue and given up by
  // DispatchQueued or FlushEventQueue.
  static std::deque<EventRef> queue;
  return queue;
}

// The target that events are sent to: the application, a window or a
// control (the dispatcher routes its events to one of them).
std::shared_ptr<EventTarget> SharedTarget(EventTargetRef target) {
  // The dispatcher target never handles events itself: SendEventToEventTarget routes first, and a
  // null here becomes paramErr.
  if (target == DispatcherTarget()) return nullptr;
  return Targets().Shared(target);
}

// Where an unhandled event goes next.
std::shared_ptr<EventTarget> ParentTarget(const EventTarget* target) {
  // A control goes on to its live parent control, else to its live window; a window goes on to the
  // application. The application and dispatcher have no parent, which ends the walk.
  switch (target->kind()) {
    case EventTarget::Kind::kControl: {
      const ControlRef control = target->control();
      if (!IsLiveControl(control)) return nullptr;
      if (control->parent && IsLiveControl(control->parent)) return SharedTarget(control->parent->target);
      return IsLiveWindow(control->window) ? SharedTarget(control->window->target) : nullptr;
    }
    case EventTarget::Kind::kWindow:
      return SharedTarget(ApplicationTarget());
    default:
      return nullptr;
  }
}

[[nodiscard]] bool ReadCommand(EventRef event, HICommand* command) {
  return GetParam(event, kEventParamDirectObject, typeHICommand, command);
}

// What the system does with an event that no installed handler took.
[[nodiscard]] OSStatus StandardHandling(EventTarget* target, EventRef event) {
  const OSType eventClass = event->eventClass();
  const UInt32 kind = event->kind();
  if (target->kind() == EventTarget::Kind::kWindow) {
    const WindowRef window = target->window();
    if (!IsLiveWindow(window)) return eventNotHandledErr;
    // Any command-process event on a standard sheet window is taken here, whether or not its
    // command is one of the buttons. The sheet hides, and a copy carrying the same command goes to
    // its notify target.
    if (DialogRef dialog = DialogOfWindow(window); dialog && dialog->sheet && eventClass == kEventClassCommand &&
                                                   kind == kEventCommandProcess) {
      // A standard sheet closes on any of its buttons and tells its notify target.
      HICommand command;
      if (!ReadCommand(event, &command)) return eventNotHandledErr;
      // A sheet that hangs on no window (never shown as a sheet) is hidden all the same.
      if (HideSheetWindow(window) != noErr) HideWindow(window);
      if (dialog->notify && IsLiveTarget(dialog->notify)) {
        EventRef copy = NewEvent(kEventClassCommand, kEventCommandProcess);
        SetParam(copy, kEventParamDirectObject, typeHICommand, command);
        SendNotification(copy, dialog->notify);
        ReleaseEvent(copy);
      }
      return noErr;
    }
    // A window without the standard handler attribute gets no default close; the event goes on to
    // the application.
    if (!(window->attributes & kWindowStandardHandlerAttribute)) return eventNotHandledErr;
    if (eventClass == kEventClassWindow && kind == kEventWindowClose) {
      DisposeWindow(window);
      return noErr;
    }
    return eventNotHandledErr;
  }
  if (target->kind() == EventTarget::Kind::kApplication) {
    if (eventClass == kEventClassCommand && kind == kEventCommandProcess) {
      HICommand command;
      if (ReadCommand(event, &command) && command.commandID == kHICommandQuit) {
        // The quit command becomes an app-quit event sent to the application target, so an
        // installed app-quit handler sees it first. Left unhandled, it comes back here and ends
        // the innermost application loop.
        EventRef quit = NewEvent(kEventClassApplication, kEventAppQuit);
        SendNotification(quit, GetApplicationEventTarget());
        ReleaseEvent(quit);
        return noErr;
      }
      return eventNotHandledErr;
    }
    if (eventClass == kEventClassApplication && kind == kEventAppQuit) {
      QuitApplicationEventLoop();
      return noErr;
    }
    // Apple events go to the dispatcher set by SetAppleEventDispatcher; without one they stay
    // unhandled.
    if (eventClass == kEventClassAppleEvent && kind == kEventAppleEvent) return gAppleEventDispatcher ? gAppleEventDispatcher(event) : eventNotHandledErr;
  }
  return eventNotHandledErr;
}

[[nodiscard]] OSStatus DispatchFrom(const std::shared_ptr<EventTarget>& target, const std::shared_ptr<HandlerChain>& chain,
                                    size_t start, EventRef event) {
  // The chain is a copy, so handlers installed or removed while it runs do not shift the indexes;
  // removed handlers are skipped by their flag.
  for (size_t i = start; i < chain->size(); ++i) {
    const std::shared_ptr<HandlerRecord>& handler = (*chain)[i];
    if (handler->removed || !handler->Matches(event->eventClass(), event->kind())) continue;
    // The call records where to go on from: CallNextEventHandler resumes at i + 1 of this same
    // chain.
    HandlerCall call{target, chain, i + 1};
    OSStatus status = handler->proc(&call, event, handler->userData);
    // A handler that passed the event on has already run the rest of the chain.
    if (status != eventNotHandledErr || call.passedOn) return status;
  }
  // Reached only when every matching handler declined without passing on. For example, two
  // handlers that both return eventNotHandledErr fall through to the standard handling, then to
  // the parent's handlers from the start.
  OSStatus status = StandardHandling(target.get(), event);
  if (status != eventNotHandledErr) return status;
  std::shared_ptr<EventTarget> parent = ParentTarget(target.get());
  if (!parent) return eventNotHandledErr;
  return DispatchFrom(parent, std::make_shared<HandlerChain>(parent->handlers), 0, event);
}

EventTargetRef RouteEvent(EventRef event) {
  EventTargetRef posted = nullptr;
  // An explicit post target wins over anything derived from the event class.
  if (GetParam(event, kEventParamPostTarget, typeEventTargetRef, &posted)) return posted;
  const OSType eventClass = event->eventClass();
  if (eventClass == kEventClassWindow) {
    WindowRef window = nullptr;
    // A dead window gives a null target here.
    if (GetParam(event, kEventParamDirectObject, typeWindowRef, &window)) return GetWindowEventTarget(window);
  }
  if (eventClass == kEventClassControl) {
    ControlRef control = nullptr;
    if (GetParam(event, kEventParamDirectObject, typeControlRef, &control)) return GetControlEventTarget(control);
  }
  // Input-like classes go to the focus: a modal window, else the front non-floating window, else
  // the application.
  if (eventClass == kEventClassCommand || eventClass == kEventClassKeyboard || eventClass == kEventClassMouse ||
      eventClass == kEventClassTextInput || eventClass == kEventClassFont)
    return UserFocusTarget();
  return GetApplicationEventTarget();
}

[[nodiscard]] bool TakeQueued(UInt32 typeCount, const EventTypeSpec* types, bool pull, EventRef* out) {
  std::deque<EventRef>& queue = Queue();
  // An Apple event (a document to open) would change what the question is
  // about: it waits for the answer.
  const bool holdAppleEvents = IsQuestionUp();
  // Events are taken in queue order and the first match wins. A held Apple event stays queued, and
  // later events may pass it.
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (holdAppleEvents && (*it)->eventClass() == kEventClassAppleEvent) continue;
    // With no type list, any event is taken.
    bool wanted = typeCount == 0 || !types;
    for (UInt32 i = 0; !wanted && i < typeCount; ++i)
      wanted = types[i].eventClass == (*it)->eventClass() && types[i].eventKind == (*it)->kind();
    if (!wanted) continue;
    *out = *it;
    // When pulled, the caller owns the queue's reference. When not pulled, the event stays queued
    // and the queue keeps its reference.
    if (pull) queue.erase(it);
    return true;
  }
  return false;
}

void DispatchQueued(EventRef event) {
  // Sending to the dispatcher target routes through RouteEvent; the queue's reference is then
  // given up.
  SendNotification(event, GetEventDispatcherTarget());
  ReleaseEvent(event);
}

Loop* InnermostApplicationLoop() {
  // Wait entries and modal loops are skipped, so a quit sent from inside a modal loop reaches the
  // application loop under it.
  for (auto it = Loops().rbegin(); it != Loops().rend(); ++it)
    if (!(*it)->window && !(*it)->wait) return *it;
  return nullptr;
}

// The innermost running loop, application or modal; null when none runs.
Loop* InnermostLoop() {
  for (auto it = Loops().rbegin(); it != Loops().rend(); ++it)
    if (!(*it)->wait) return *it;
  return nullptr;
}

struct LoopScope {
  explicit LoopScope(Loop* loop) { Loops().push_back(loop); }
  ~LoopScope() { Loops().pop_back(); }
};

}  // namespace

QuestionScope::QuestionScope(WindowRef window) {
  // Waits owns the entry and Loops holds a raw pointer to it. The entry's window counts as the
  // question while the window lives.
  Waits().push_back(std::make_unique<Loop>(Loop{window, false, true}));
  Loops().push_back(Waits().back().get());
}

QuestionScope::~QuestionScope() {
  // Scopes end in the order they began: this one's entry is the last wait.
  const Loop* entry = Waits().back().get();
  // The pointer is removed wherever it sits in Loops before its owner goes, so no dangling entry
  // is left.
  Loops().erase(std::remove(Loops().begin(), Loops().end(), entry), Loops().end());
  Waits().pop_back();
}

WindowRef QuestionWindow() {
  // A loop that was asked to end has its answer.
  for (auto it = Loops().rbegin(); it != Loops().rend(); ++it)
    if ((*it)->window && !(*it)->quit && IsLiveWindow((*it)->window)) return (*it)->window;
  return nullptr;
}

bool IsQuestionUp() { return QuestionWindow() != nullptr; }

bool IsBlockedByQuestion(WindowRef window) {
  WindowRef question = QuestionWindow();
  return question && window != question;
}

bool IsInModalLoop(WindowRef window) {
  for (Loop* loop : Loops())
    if (!loop->wait && loop->window && loop->window == window && !loop->quit) return true;
  return false;
}

WindowRef CurrentModalWindow() {
  // Unlike IsInModalLoop, quit is not checked here, so a loop asked to end keeps the focus until
  // it returns.
  for (auto it = Loops().rbegin(); it != Loops().rend(); ++it)
    if (!(*it)->wait && (*it)->window && IsLiveWindow((*it)->window)) return (*it)->window;
  return nullptr;
}

// Counts wait entries as well as running loops.
int LoopDepth() { return int(Loops().size()); }

EventTargetRef UserFocusTarget() {
  if (WindowRef modal = CurrentModalWindow()) return modal->target;
  if (WindowRef front = FrontNonFloatingWindow()) return front->target;
  return GetApplicationEventTarget();
}

void FlushEventQueue() {
  // Gives up the queue's reference to each event; an event that someone else retained survives.
  for (EventRef event : Queue()) ReleaseEvent(event);
  Queue().clear();
}

size_t QueuedEventCount() { return Queue().size(); }

}  // namespace plat

using plat::Event;
using plat::EventTarget;

// The allocator, time and attributes are ignored.
OSStatus CreateEvent(void*, OSType eventClass, UInt32 kind, double, UInt32, EventRef* outEvent) {
  if (!outEvent) return paramErr;
  *outEvent = plat::NewEvent(eventClass, kind);
  return noErr;
}

EventRef RetainEvent(EventRef event) {
  // Both functions accept null. When the count reaches zero the event is deleted, so a reference
  // must not be used after its last release.
  if (event) ++event->references;
  return event;
}

void ReleaseEvent(EventRef event) {
  if (event && --event->references == 0) delete event;
}

OSType GetEventClass(EventRef event) { return event ? event->eventClass() : 0; }
UInt32 GetEventKind(EventRef event) { return event ? event->kind() : 0; }

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size, const void* data) {
  if (!event || (size && !data)) return paramErr;
  event->Set(name, type, data, size);
  return noErr;
}

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, UInt32 bufferSize, UInt32* outActualSize, void* outData) {
  if (!event) return paramErr;
  const Event::Parameter* p = event->Find(name);
  if (!p) return eventParameterNotFoundErr;
  // There is no coercion: a differing type fails unless the wildcard is asked for.
  if (desiredType != typeWildCard && desiredType != p->type) return errAECoercionFail;
  if (outActualType) *outActualType = p->type;
  if (outActualSize) *outActualSize = UInt32(p->data.size());
  // Copies at most bufferSize bytes but reports the full size: an 8-byte parameter read into a
  // 4-byte buffer gives 4 bytes and *outActualSize 8.
  if (outData && !p->data.empty()) std::memcpy(outData, p->data.data(), std::min<size_t>(bufferSize, p->data.size()));
  return noErr;
}

// The UPP is the procedure itself, so disposing it frees nothing.
EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) { return proc; }
void DisposeEventHandlerUPP(EventHandlerUPP) {}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 typeCount,
                             const EventTypeSpec* types, void* userData, EventHandlerRef* outRef) {
  if (!plat::IsLiveTarget(target) || !handler || (typeCount && !types)) return paramErr;
  OSStatus injected;
  if (plat::UiDriver::Get().TakeFailure(plat::UiFailure::kInstallHandler, &injected)) return injected;
  auto record = std::make_shared<plat::HandlerRecord>();
  // The record is registered first so that its own reference can be stored in it and handed back.
  record->self = plat::Handlers().Add(record);
  record->target = target;
  record->proc = handler;
  record->userData = userData;
  record->types.assign(types, types + typeCount);
  // Inserted at the front, so the most recently installed handler on a target runs first.
  target->handlers.insert(target->handlers.begin(), record);
  if (outRef) *outRef = record->self;
  return noErr;
}

OSStatus AddEventTypesToHandler(EventHandlerRef handler, UInt32 typeCount, const EventTypeSpec* types) {
  plat::HandlerRecord* record = plat::Resolve(handler);
  if (!record || (typeCount && !types)) return paramErr;
  // Types are appended as given; a repeated pair only matches the same events again.
  record->types.insert(record->types.end(), types, types + typeCount);
  return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler) {
  // A strong reference keeps the record alive while Unlist takes it out of the table and it is
  // erased from the list.
  std::shared_ptr<plat::HandlerRecord> record = plat::Handlers().Shared(handler);
  if (!record) return paramErr;
  plat::Unlist(*record);
  // A handler lives only while its target does (its going takes them out).
  auto& list = record->target->handlers;
  list.erase(std::remove(list.begin(), list.end(), record), list.end());
  return noErr;
}

OSStatus CallNextEventHandler(EventHandlerCallRef call, EventRef event) {
  if (!call || !event) return paramErr;
  // Marking the call as passed on makes the caller's DispatchFrom return this status instead of
  // trying the later handlers a second time.
  call->passedOn = true;
  return plat::DispatchFrom(call->target, call->chain, call->next, event);
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
  if (!event) return paramErr;
  // The dispatcher target is replaced by the target RouteEvent picks from the event itself.
  if (target == plat::DispatcherTarget()) target = plat::RouteEvent(event);
  std::shared_ptr<EventTarget> shared = plat::SharedTarget(target);
  if (!shared) return paramErr;
  // Each send starts from a fresh snapshot of the target's handler list.
  return plat::DispatchFrom(shared, std::make_shared<plat::HandlerChain>(shared->handlers), 0, event);
}

EventTargetRef GetApplicationEventTarget() { return plat::ApplicationTarget(); }
EventTargetRef GetEventDispatcherTarget() { return plat::DispatcherTarget(); }

EventTargetRef GetWindowEventTarget(WindowRef window) { return plat::IsLiveWindow(window) ? window->target : nullptr; }

EventTargetRef GetControlEventTarget(ControlRef control) {
  return plat::IsLiveControl(control) ? control->target : nullptr;
}

EventQueueRef GetMainEventQueue() { return &plat::Queue(); }

OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority priority) {
  // Only the main queue exists. The queue takes its own reference, so the poster still releases
  // its own.
  if (queue != &plat::Queue() || !event) return paramErr;
  RetainEvent(event);
  // High priority goes to the front, so of two high-priority posts in a row, the later one runs
  // first.
  if (priority == kEventPriorityHigh)
    plat::Queue().push_front(event);
  else
    plat::Queue().push_back(event);
  return noErr;
}

OSStatus ReceiveNextEvent(UInt32 typeCount, const EventTypeSpec* types, EventTimeout, Boolean pull,
                          EventRef* outEvent) {
  if (!outEvent) return paramErr;
  // When the innermost running loop has been asked to end, eventLoopQuitErr comes back before any
  // queued event is taken.
  if (plat::Loop* loop = plat::InnermostLoop(); loop && loop->quit) return eventLoopQuitErr;
  if (plat::TakeQueued(typeCount, types, pull, outEvent)) return noErr;
  // The driver gets one idle turn to produce events, given the current modal window; the timeout
  // is never waited out.
  if (plat::UiDriver::Get().Idle(plat::CurrentModalWindow()) && plat::TakeQueued(typeCount, types, pull, outEvent))
    return noErr;
  return eventLoopTimedOutErr;
}

void RunApplicationEventLoop() {
  // The entry lives in this stack frame; LoopScope keeps it on Loops only while the function runs.
  plat::Loop loop{nullptr, false};
  plat::LoopScope scope(&loop);
  bool quitAsked = false;
  while (!loop.quit) {
    EventRef event;
    if (plat::TakeQueued(0, nullptr, true, &event)) {
      plat::DispatchQueued(event);
      continue;
    }
    // When the driver did something, the loop goes round again before deciding that nobody is
    // there.
    if (plat::UiDriver::Get().Idle(nullptr)) continue;
    // Nobody is there: ask the application to quit, then stop.
    if (quitAsked) break;
    // quitAsked is never reset, so after the one quit request, any later empty pass ends the loop,
    // even if events came in between.
    quitAsked = true;
    HICommand quit;
    quit.commandID = kHICommandQuit;
    // A quit that nobody takes ends the loop on the next pass that finds
    // nothing to do.
    static_cast<void>(ProcessHICommand(&quit));
  }
}

void QuitApplicationEventLoop() {
  // Only the innermost application loop is marked; with none running, nothing happens.
  if (plat::Loop* loop = plat::InnermostApplicationLoop()) loop->quit = true;
}

OSStatus RunAppModalLoopForWindow(WindowRef window) {
  if (!plat::IsLiveWindow(window)) return errInvalidWindowRef;
  plat::Loop loop{window, false};
  plat::LoopScope scope(&loop);
  int unanswered = 0;
  // The loop also ends when the window goes, for example when the close step disposes it.
  while (!loop.quit && plat::IsLiveWindow(window)) {
    EventRef event;
    if (plat::TakeQueued(0, nullptr, true, &event)) {
      plat::DispatchQueued(event);
      continue;
    }
    if (plat::UiDriver::Get().Idle(window)) continue;
    // Nobody answers: cancel, then close, then end the loop outright.
    if (unanswered == 0) plat::UiDriver::Get().CountUnansweredModal();
    // unanswered is never reset, so each empty pass moves one step: 0 sends cancel, 1 sends close,
    // and 2 or more marks the loop to quit.
    switch (unanswered++) {
      case 0: {
        HICommand cancel;
        cancel.commandID = kHICommandCancel;
        EventRef e = plat::NewEvent(kEventClassCommand, kEventCommandProcess);
        plat::SetParam(e, kEventParamDirectObject, typeHICommand, cancel);
        SendNotification(e, window->target);
        ReleaseEvent(e);
        break;
      }
      case 1: {
        EventRef e = plat::NewEvent(kEventClassWindow, kEventWindowClose);
        plat::SetParam(e, kEventParamDirectObject, typeWindowRef, window);
        SendNotification(e, window->target);
        ReleaseEvent(e);
        break;
      }
      default:
        loop.quit = true;
    }
  }
  // Returns noErr even when the loop ended because the window went or nobody answered.
  return noErr;
}

OSStatus QuitAppModalLoopForWindow(WindowRef window) {
  if (!plat::IsLiveWindow(window)) return errInvalidWindowRef;
  for (auto it = plat::Loops().rbegin(); it != plat::Loops().rend(); ++it) {
    // Marks the innermost running loop for this window and passes wait entries by; a window with
    // no loop still gets noErr.
    if (!(*it)->wait && (*it)->window == window) {
      (*it)->quit = true;
      break;
    }
  }
  return noErr;
}

OSStatus ProcessHICommand(const HICommand* command) {
  if (!command) return paramErr;
  EventRef event = plat::NewEvent(kEventClassCommand, kEventCommandProcess);
  plat::SetParam(event, kEventParamDirectObject, typeHICommand, *command);
  // Sent at once to the focus rather than queued; the status is that of the dispatch.
  OSStatus status = SendEventToEventTarget(event, plat::UserFocusTarget());
  ReleaseEvent(event);
  return status;
}
