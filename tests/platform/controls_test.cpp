/*
 * Exercises the control layer: embedding and lookup by ControlID, value pinning to the control's
 * range, data tags accepted by each control kind, and clicks that send a hit and then a command.
 * It also covers typed text in edit fields, radio groups, bounds and keyboard focus. The fixture
 * opens and shows one document window per test, and Make puts every control in it at one fixed
 * rectangle. Handlers installed on the window's target record what reaches it, which is how clicks
 * and typing are observed.
 */
#include "platform/controls.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/menus.h"
#include "tests/support/ui_test_support.h"

namespace {

class Controls : public gbtest::HeadlessUiTest {
 protected:
  // The window is shown because a hidden window refuses clicks, as the click test checks at its
  // end.
  void SetUp() override {
    HeadlessUiTest::SetUp();
    Rect r = MakeRect(100, 100, 600, 400);
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &r, &window_), noErr);
    ShowWindow(window_);
  }
  // Uses EXPECT rather than ASSERT because it returns a value, so a failed creation returns a null
  // control.
  ControlRef Make(plat::ControlKind kind, const char* title = "") {
    ControlRef c = nullptr;
    EXPECT_EQ(plat::NewControl(window_, kind, MakeRect(20, 10, 120, 30), title, &c), noErr);
    return c;
  }
  WindowRef window_ = nullptr;
};

TEST_F(Controls, FoundByIdThroughEveryLevelOfEmbedding) {
  ControlRef pane = Make(plat::ControlKind::kUserPane);
  ControlRef inner = Make(plat::ControlKind::kGroupBox);
  ControlRef button = Make(plat::ControlKind::kPushButton, "OK");
  EXPECT_EQ(EmbedControl(inner, pane), noErr);
  EXPECT_EQ(EmbedControl(button, inner), noErr);
  // A push button is not an embedder, so nothing can be embedded into it.
  EXPECT_EQ(EmbedControl(pane, button), errControlIsNotEmbedder);
  // The pane already holds inner, so embedding the pane into inner would make a cycle.
  EXPECT_EQ(EmbedControl(pane, inner), paramErr);  // into its own descendant
  ControlID id{FourCC("mQul"), 1001};
  ASSERT_EQ(SetControlID(button, &id), noErr);
  ControlRef found = nullptr;
  // The lookup reaches the button even though it sits two embedding levels below the window.
  EXPECT_EQ(GetControlByID(window_, &id, &found), noErr);
  EXPECT_EQ(found, button);
  // The same signature with another id does not match, and a failed lookup sets found to null.
  ControlID other{FourCC("mQul"), 0};
  EXPECT_EQ(GetControlByID(window_, &other, &found), errUnknownControl);
  EXPECT_EQ(found, nullptr);

  // Hiding the pane hides what it holds; disposing it disposes them.
  HideControl(pane);
  // IsControlVisible reports only the button's own flag. IsControlReallyVisible also takes its
  // embedders into account, and clicks follow the latter.
  EXPECT_TRUE(IsControlVisible(button));
  EXPECT_FALSE(plat::IsControlReallyVisible(button));
  EXPECT_FALSE(plat::ClickControl(button));
  // Disposing an embedder disposes everything embedded in it. The stale button ref is then
  // rejected with errUnknownControl.
  DisposeControl(pane);
  EXPECT_FALSE(plat::IsLiveControl(button));
  EXPECT_EQ(GetControlByID(window_, &id, &found), errUnknownControl);
  EXPECT_EQ(SetControlCommandID(button, 1), errUnknownControl);
}

TEST_F(Controls, ValuesArePinnedToTheRange) {
  ControlRef c = Make(plat::ControlKind::kProgressBar);
  struct Case {
    // Each case sets minimum, maximum and value in that order. The value is clamped to the range:
    // 0..100 set 101 gives 100, 1..3 set 0 gives 1, and the single-value range 5..5 always gives
    // 5.
    SInt32 minimum, maximum, set, expected;
  } cases[] = {
      {0, 100, 50, 50}, {0, 100, 101, 100}, {0, 100, -1, 0}, {1, 3, 0, 1}, {1, 3, 4, 3}, {5, 5, 9, 5},
  };
  for (const Case& k : cases) {
    SetControl32BitMinimum(c, k.minimum);
    SetControl32BitMaximum(c, k.maximum);
    SetControl32BitValue(c, k.set);
    EXPECT_EQ(GetControl32BitValue(c), k.expected) << k.minimum << ".." << k.maximum << " set " << k.set;
  }
  // Narrowing the range moves the value into it.
  SetControl32BitMaximum(c, 100);
  SetControl32BitValue(c, 80);
  // Lowering the maximum below the current value pulls the value down to the new maximum: 80
  // becomes 10.
  SetControl32BitMaximum(c, 10);
  EXPECT_EQ(GetControl32BitValue(c), 10);
  SetControlMaximum(c, 200);
  SetControlValue(c, 150);
  EXPECT_EQ(GetControlValue(c), 150);
  SetControl32BitMaximum(c, 100000);
  SetControl32BitValue(c, 70000);
  // 70000 does not fit the 16-bit getter, so GetControlValue reports 32767, the largest SInt16.
  EXPECT_EQ(GetControlValue(c), 32767);
}

TEST_F(Controls, DataTagsByControlKind) {
  ControlRef text = Make(plat::ControlKind::kStaticText);
  ControlRef popup = Make(plat::ControlKind::kPopupButton);
  ControlRef button = Make(plat::ControlKind::kPushButton);
  MenuRef menu = NewMenu(9999, reinterpret_cast<const unsigned char*>("\0"));
  // The data passed and read back is the MenuRef pointer value, so its size is the size of a
  // pointer.
  const size_t menuSize = sizeof(menu);  // NOLINT(bugprone-sizeof-expression): the data is the MenuRef itself
  Boolean on = false;
  // Each tag is accepted only by the kind that owns it; other kinds answer errDataNotSupported.
  // The right tag with a wrong size, such as the menu tag with 2 bytes, answers
  // errDataSizeMismatch.
  struct Case {
    ControlRef control;
    ControlDataTag tag;
    size_t size;
    const void* data;
    OSErr expected;
  } cases[] = {
      {text, kControlStaticTextTextTag, 5, "hello", noErr},
      {text, kControlPopupButtonMenuHandleTag, menuSize, &menu, errDataNotSupported},
      {popup, kControlPopupButtonMenuHandleTag, menuSize, &menu, noErr},
      {popup, kControlPopupButtonMenuHandleTag, 2, &menu, errDataSizeMismatch},
      {popup, kControlPopupButtonCheckCurrentTag, sizeof(on), &on, noErr},
      {popup, kControlStaticTextTextTag, 5, "hello", errDataNotSupported},
      {button, kControlStaticTextTextTag, 5, "hello", errDataNotSupported},
  };
  for (const Case& k : cases)
    EXPECT_EQ(SetControlData(k.control, 0, k.tag, k.size, k.data), k.expected) << plat::ControlKindName(k.control->kind);

  // The text comes back without a terminator; a short buffer gets what fits.
  char buffer[8] = {};
  size_t size = 0;
  // The 3-byte buffer receives "hel" while size reports the full 5. The zeroed buffer ends the
  // std::string after those three bytes.
  EXPECT_EQ(GetControlData(text, 0, kControlStaticTextTextTag, 3, buffer, &size), noErr);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::string(buffer), "hel");
  EXPECT_EQ(plat::ControlText(text), "hello");
  MenuRef back = nullptr;
  ASSERT_EQ(GetControlData(popup, 0, kControlPopupButtonMenuHandleTag, menuSize, &back, nullptr), noErr);
  EXPECT_EQ(back, menu);
  Boolean check = true;
  ASSERT_EQ(GetControlData(popup, 0, kControlPopupButtonCheckCurrentTag, sizeof(check), &check, nullptr), noErr);
  // Reads back the false stored by the check-current case, even though check started as true.
  EXPECT_FALSE(check);
}

struct HitLog {
  std::vector<std::string> events;
};

// A control-hit event is logged with the control's value at the time of the hit, and any other
// event with its command ID. Both are passed on, so each event continues up the chain.
OSStatus LogHit(EventHandlerCallRef, EventRef event, void* data) {
  auto log = static_cast<HitLog*>(data);
  if (GetEventClass(event) == kEventClassControl) {
    ControlRef c = nullptr;
    EXPECT_TRUE(plat::GetParam(event, kEventParamDirectObject, typeControlRef, &c));
    log->events.push_back("hit value " + std::to_string(GetControl32BitValue(c)));
  } else {
    HICommand hi;
    EXPECT_TRUE(plat::GetParam(event, kEventParamDirectObject, typeHICommand, &hi));
    log->events.push_back("command " + std::to_string(hi.commandID));
  }
  return eventNotHandledErr;
}

TEST_F(Controls, AClickSendsTheHitAndThenTheCommandWhenTheHitIsNotHandled) {
  ControlRef box = Make(plat::ControlKind::kCheckBox, "Check");
  // The click's command event will carry command ID 77.
  ASSERT_EQ(SetControlCommandID(box, 77), noErr);
  HitLog log;
  const EventTypeSpec types[] = {{kEventClassControl, kEventControlHit}, {kEventClassCommand, kEventCommandProcess}};
  // No handler ref is kept, so the handler stays on the window for the rest of the test.
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window_), LogHit, 2, types, &log, nullptr), noErr);
  EXPECT_TRUE(plat::ClickControl(box));
  EXPECT_TRUE(plat::ClickControl(box));
  // The checkbox toggles before the hit is sent, so the first hit reads 1 and the second 0. Each
  // unhandled hit is followed by command 77.
  EXPECT_EQ(log.events, (std::vector<std::string>{"hit value 1", "command 77", "hit value 0", "command 77"}));

  // A deactivated control refuses the click.
  ASSERT_EQ(DeactivateControl(box), noErr);
  EXPECT_FALSE(plat::ClickControl(box));
  ASSERT_EQ(ActivateControl(box), noErr);
  // With the control active again, a hidden window still refuses it.
  HideWindow(window_);
  EXPECT_FALSE(plat::ClickControl(box));
}

// Typing replaces an edit text's text and tells the control, from where
// the text-changed event reaches the enclosing controls and the window; it
// is refused where a user could not type.
TEST_F(Controls, TypingReplacesTheTextAndTellsTheWindow) {
  ControlRef pane = Make(plat::ControlKind::kUserPane);
  ControlRef edit = Make(plat::ControlKind::kEditText, "old");
  ASSERT_EQ(EmbedControl(edit, pane), noErr);
  std::vector<std::string> told;
  // The text-changed event is installed on the window, so the edit field's event reaches it only
  // after passing the enclosing pane.
  const EventTypeSpec type = {kEventClassTextField, kEventTextDidChange};
  // The lambda captures nothing, so it converts to the plain handler function pointer
  // InstallEventHandler takes.
  const auto handler = [](EventHandlerCallRef, EventRef event, void* data) -> OSStatus {
    ControlRef control = nullptr;
    EXPECT_TRUE(plat::GetParam(event, kEventParamDirectObject, typeControlRef, &control));
    static_cast<std::vector<std::string>*>(data)->push_back(plat::ControlText(control));
    return noErr;
  };
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window_), handler, 1, &type, &told, nullptr), noErr);
  EXPECT_TRUE(plat::TypeControlText(edit, "new text"));
  // Typing empty text is still a change and is reported, as "".
  EXPECT_TRUE(plat::TypeControlText(edit, ""));
  EXPECT_EQ(told, (std::vector<std::string>{"new text", ""}));

  ControlRef button = Make(plat::ControlKind::kPushButton, "Push");
  // A push button is not typed into.
  EXPECT_FALSE(plat::TypeControlText(button, "x"));
  HideControl(pane);
  // Hiding the embedder hides the edit field, and typing is refused.
  EXPECT_FALSE(plat::TypeControlText(edit, "hidden"));
  ShowControl(pane);
  ASSERT_EQ(DeactivateControl(edit), noErr);
  EXPECT_FALSE(plat::TypeControlText(edit, "inactive"));
  // Refused typing leaves the text from the last accepted typing, "", and sends no event.
  EXPECT_EQ(plat::ControlText(edit), "");
  EXPECT_EQ(told.size(), 2u);
}

TEST_F(Controls, RadioButtonsInAGroupExcludeEachOther) {
  ControlRef group = Make(plat::ControlKind::kRadioGroup);
  std::vector<ControlRef> buttons;
  for (int i = 0; i < 3; ++i) {
    buttons.push_back(Make(plat::ControlKind::kRadioButton));
    ASSERT_EQ(EmbedControl(buttons.back(), group), noErr);
  }
  // The group's maximum matches its three buttons. Its value is the 1-based position of the chosen
  // button, so choosing buttons[2] gives 3.
  SetControl32BitMaximum(group, 3);
  ASSERT_TRUE(plat::ClickControl(buttons[1]));
  ASSERT_TRUE(plat::ClickControl(buttons[2]));
  // Choosing buttons[2] cleared buttons[1].
  EXPECT_EQ(GetControl32BitValue(buttons[1]), 0);
  EXPECT_EQ(GetControl32BitValue(buttons[2]), 1);
  EXPECT_EQ(GetControl32BitValue(group), 3);
}

TEST_F(Controls, GeometryAndFocus) {
  ControlRef edit = Make(plat::ControlKind::kEditText, "12");
  ControlRef label = Make(plat::ControlKind::kStaticText);
  // Moving to (5, 6) keeps the size. Resizing to 40 by 22 then gives the right and bottom edges 45
  // and 28.
  MoveControl(edit, 5, 6);
  SizeControl(edit, 40, 22);
  Rect r;
  GetControlBounds(edit, &r);
  EXPECT_EQ(r, MakeRect(5, 6, 45, 28));
  EXPECT_EQ(SetKeyboardFocus(window_, edit, kControlFocusNextPart), noErr);
  // Static text cannot take the focus, so the focus stays on the edit field.
  EXPECT_EQ(SetKeyboardFocus(window_, label, kControlFocusNextPart), errControlDoesntSupportFocus);
  ControlRef focus = nullptr;
  ASSERT_EQ(GetKeyboardFocus(window_, &focus), noErr);
  EXPECT_EQ(focus, edit);
  // Disposing the focused control leaves the window with no focus rather than a stale ref.
  DisposeControl(edit);
  ASSERT_EQ(GetKeyboardFocus(window_, &focus), noErr);
  EXPECT_EQ(focus, nullptr);
}

}  // namespace
