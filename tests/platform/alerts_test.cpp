/*
 * Tests of the headless UI driver's alerts and scripts. A standard alert is answered first by a
 * queued scripted answer, and otherwise by the driver's policy, which falls back to a button the
 * alert has. The driver records what was shown and keeps the last 1000, and failures injected with
 * FailNext come back to the caller. Script text loads whole or not at all, and each Idle call
 * takes one queued step against the controls of shown windows.
 */
#include "platform/alerts.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/ui_driver.h"
#include "tests/support/ui_test_support.h"

namespace {

class Alerts : public gbtest::HeadlessUiTest {
 protected:
  // A control {signature, id} of the kind in a shown window of that name.
  static ControlRef ShownControl(const char* window, plat::ControlKind kind, const ControlID& id) {
    Rect r = MakeRect(100, 100, 600, 400);
    WindowRef made = nullptr;
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &r, &made), noErr);
    // The window's name is what a script's "in IDD_PREFS" or "in IDD_MAIN" matches. EXPECT is used
    // rather than ASSERT because gtest's ASSERT needs a void function.
    made->name = window;
    ShowWindow(made);
    ControlRef control = nullptr;
    EXPECT_EQ(plat::NewControl(made, kind, MakeRect(0, 0, 100, 20), "", &control), noErr);
    EXPECT_EQ(SetControlID(control, &id), noErr);
    return control;
  }
};

// The buttons are numbered as the cases below read them: 1 is OK, 2 is Cancel when hasCancel is
// set, and 3 is Other when hasOther is set.
plat::AlertSpec Spec(bool cancel, bool other) {
  plat::AlertSpec spec;
  spec.title = "Title";
  spec.text = "Text";
  spec.hasCancel = cancel;
  spec.hasOther = other;
  return spec;
}

// Makes a plain alert, not a sheet, runs it and returns the item hit. After running, the dialog
// must no longer be live, so callers never dispose it.
SInt16 RunSpec(const plat::AlertSpec& spec) {
  DialogRef dialog = nullptr;
  EXPECT_EQ(plat::NewStandardAlert(spec, false, nullptr, &dialog), noErr);
  DialogItemIndex hit = 0;
  EXPECT_EQ(plat::RunAlert(dialog, &hit), noErr);
  EXPECT_FALSE(plat::IsLiveDialog(dialog));
  return hit;
}

TEST_F(Alerts, PolicyPicksAButtonThatExists) {
  struct Case {
    plat::AnswerPolicy policy;
    bool cancel, other;
    SInt16 expected;
  } cases[] = {
      {plat::AnswerPolicy::kDefault, true, true, 1}, {plat::AnswerPolicy::kCancel, true, true, 2},
      {plat::AnswerPolicy::kCancel, false, false, 1}, {plat::AnswerPolicy::kOther, true, true, 3},
      {plat::AnswerPolicy::kOther, true, false, 2},  {plat::AnswerPolicy::kOther, false, false, 1},
  };
  // A policy that names a missing button falls back. kOther with Cancel but no Other answers 2,
  // and with neither button it answers 1.
  for (const Case& k : cases) {
    Driver().SetPolicy(k.policy);
    EXPECT_EQ(RunSpec(Spec(k.cancel, k.other)), k.expected) << int(k.policy) << k.cancel << k.other;
  }
}

TEST_F(Alerts, ScriptedAnswersComeFirstAndAreRecorded) {
  Driver().Answer(3);
  Driver().Answer(3);  // no third button: the policy (cancel) answers instead
  EXPECT_EQ(RunSpec(Spec(true, true)), 3);
  EXPECT_EQ(RunSpec(Spec(true, false)), 2);
  // Both scripted answers were used up, including the one that could not apply.
  EXPECT_EQ(Driver().PendingSteps(), 0u);
  // Both alerts are recorded. The last one shows the two buttons it had and the answer 2 that the
  // policy gave.
  ASSERT_EQ(Driver().Shown().size(), 2u);
  const plat::ShownRecord* last = Driver().LastAlert();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->title, "Title");
  EXPECT_EQ(last->buttons, (std::vector<std::string>{"OK", "Cancel"}));
  EXPECT_EQ(last->answer, 2);
}

// The record keeps the last windows, alerts and sheets shown, not every one
// that a long run ever showed.
TEST_F(Alerts, TheRecordKeepsTheLastThousandShown) {
  // 1010 alerts are shown, so the first 10 fall out of the record. The front becomes "Alert 10"
  // and the back "Alert 1009".
  constexpr size_t kKept = 1000;
  for (size_t i = 0; i < kKept + 10; ++i) {
    plat::AlertSpec spec = Spec(false, false);
    spec.title = "Alert " + std::to_string(i);
    RunSpec(spec);
  }
  ASSERT_EQ(Driver().Shown().size(), kKept);
  EXPECT_EQ(Driver().Shown().front().title, "Alert 10");
  EXPECT_EQ(Driver().Shown().back().title, "Alert 1009");
}

TEST_F(Alerts, InjectedFailuresReachTheCaller) {
  Driver().FailNext(plat::UiFailure::kCreateAlert, memFullErr);
  DialogRef dialog = nullptr;
  EXPECT_EQ(plat::NewStandardAlert(Spec(false, false), false, nullptr, &dialog), memFullErr);
  // A failed creation leaves the dialog pointer null.
  EXPECT_EQ(dialog, nullptr);
  Driver().FailNext(plat::UiFailure::kRunAlert, paramErr);
  // FailNext affects only the next call of its kind, so this creation succeeds.
  ASSERT_EQ(plat::NewStandardAlert(Spec(false, false), false, nullptr, &dialog), noErr);
  DialogItemIndex hit = 0;
  EXPECT_EQ(plat::RunAlert(dialog, &hit), paramErr);
  // A run that fails still leaves the dialog disposed.
  EXPECT_FALSE(plat::IsLiveDialog(dialog));
  // This alert is never run, so it must be disposed by hand.
  EXPECT_EQ(plat::NewStandardAlert(Spec(false, false), false, nullptr, &dialog), noErr);
  DisposeDialog(dialog);
}

TEST_F(Alerts, ClassicAlertTakesPascalButtonTexts) {
  AlertStdAlertParamRec param;
  // Pascal strings start with their length byte, here 3 for "Yes".
  const unsigned char yes[] = "\003Yes";
  param.defaultText = yes;
  // With no otherText there is no third button, so the kOther policy falls back to Cancel and the
  // hit is 2.
  param.cancelText = kAlertDefaultCancelText;  // NOLINT(performance-no-int-to-ptr): the interface's -1 sentinel, never dereferenced
  param.otherText = nullptr;
  Driver().SetPolicy(plat::AnswerPolicy::kOther);
  SInt16 hit = 0;
  const unsigned char title[] = "\005Title", text[] = "\004Text";
  EXPECT_EQ(StandardAlert(kAlertCautionAlert, title, text, &param, &hit), noErr);
  EXPECT_EQ(hit, 2);
  EXPECT_EQ(Driver().LastAlert()->buttons, (std::vector<std::string>{"Yes", "Cancel"}));
  EXPECT_EQ(Driver().LastAlert()->type, kAlertCautionAlert);
}

TEST_F(Alerts, AShownSheetIsAnsweredWhenTheQueueIsPolled) {
  Rect r = MakeRect(100, 100, 600, 400);
  WindowRef parent = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &r, &parent), noErr);
  ShowWindow(parent);
  DialogRef sheet = nullptr;
  // Passing true and the parent's event target makes this a sheet, whose answer reaches the parent
  // as a command event rather than as a return value.
  ASSERT_EQ(plat::NewStandardAlert(Spec(true, true), true, GetWindowEventTarget(parent), &sheet), noErr);
  UInt32 told = 0;
  EventTypeSpec type = {kEventClassCommand, kEventCommandProcess};
  auto handler = [](EventHandlerCallRef, EventRef event, void* data) -> OSStatus {
    HICommand hi;
    EXPECT_TRUE(plat::GetParam(event, kEventParamDirectObject, typeHICommand, &hi));
    *static_cast<UInt32*>(data) = hi.commandID;
    return noErr;
  };
  ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(parent), handler, 1, &type, &told, nullptr), noErr);
  ASSERT_EQ(ShowSheetWindow(GetDialogWindow(sheet), parent), noErr);
  Driver().Answer(3);
  EventRef event = nullptr;
  // Nothing is queued, so the call times out. Polling is still when the driver answers the shown
  // sheet with button 3.
  EXPECT_EQ(ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &event), eventLoopTimedOutErr);
  EXPECT_EQ(told, kHICommandOther);
  EXPECT_FALSE(IsWindowVisible(GetDialogWindow(sheet)));
  EXPECT_EQ(Driver().LastAlert()->kind, plat::ShownRecord::Kind::kSheet);
  // The answered sheet is only hidden, so it is still disposed here.
  DisposeDialog(sheet);
}

TEST_F(Alerts, ScriptTextIsParsedWholeOrNotAtAll) {
  std::string error;
  EXPECT_TRUE(Driver().LoadScript("# start\npolicy default\nanswer no\ncommand 'new '\ncommand 800\n"
                                  "hit mExs\nhit cUpd 2003 in IDD_PREFS\nclose IDD_MAIN\n",
                                  &error));
  // Each of the seven lines after the comment line is one step.
  EXPECT_EQ(Driver().PendingSteps(), 7u);
  for (const char* bad : {"answer maybe", "command toolong", "hit", "hit abcd x in", "hit abcd 1-2", "hit abcd -",
                          "hit abcd -2147483649", "frobnicate", "close", "type eNam", "type eNam \"open",
                          "type \"x\"", "type eNam x in \"x\"", "type eNam \"x\" y", "type eNam \"\xE6\x97\xA5\""}) {
    EXPECT_FALSE(Driver().LoadScript(std::string("answer ok\n") + bad + "\n", &error)) << bad;
    EXPECT_EQ(error.rfind("line 2", 0), 0u) << error;
  }
  // The failed loads added nothing, not even their valid first line, and the earlier seven steps
  // remain.
  EXPECT_EQ(Driver().PendingSteps(), 7u);
}

TEST_F(Alerts, ScriptedHitPressesTheControlInTheNamedWindow) {
  ControlRef box = ShownControl("IDD_PREFS", plat::ControlKind::kCheckBox, ControlID{FourCC("cUpd"), 2003});
  std::string error;
  ASSERT_TRUE(Driver().LoadScript("hit cUpd 2003 in IDD_PREFS\nhit cUpd\nhit cUpd 1\n", &error));
  // Idle takes one step per call and returns true while a step was taken.
  EXPECT_TRUE(Driver().Idle(nullptr));
  EXPECT_EQ(GetControl32BitValue(box), 1);
  // A hit with only a signature still finds the box, and pressing it again toggles it back to 0.
  EXPECT_TRUE(Driver().Idle(nullptr));
  EXPECT_EQ(GetControl32BitValue(box), 0);
  EXPECT_TRUE(Driver().Idle(nullptr));  // no such id: reported, nothing pressed
  EXPECT_EQ(GetControl32BitValue(box), 0);
  // The queue is empty, so Idle returns false.
  EXPECT_FALSE(Driver().Idle(nullptr));
}

// A typed text runs from the first to the last double quote of its line,
// blanks, quotes and '#' included, and is typed into the control named.
TEST_F(Alerts, ScriptedTypingTypesTheWholeTextIntoTheNamedField) {
  ControlRef edit = ShownControl("IDD_MAIN", plat::ControlKind::kEditText, ControlID{FourCC("eNam"), 1001});
  std::string error;
  ASSERT_TRUE(Driver().LoadScript("type eNam 1001 in IDD_MAIN \"A \"quoted\" # name\"\n"
                                  "type eNam \"Caf\xC3\xA9\"  \ntype eNam 7 \"none\"\ntype eNam \"\"\n",
                                  &error))
      << error;
  EXPECT_TRUE(Driver().Idle(nullptr));
  EXPECT_EQ(plat::ControlText(edit), "A \"quoted\" # name");
  EXPECT_TRUE(Driver().Idle(nullptr));
  // Blanks after the closing quote are dropped. The UTF-8 é is typed as its Mac Roman byte.
  EXPECT_EQ(plat::ControlText(edit), "Caf\x8E");  // Mac Roman
  EXPECT_TRUE(Driver().Idle(nullptr));  // no such id: reported, nothing typed
  EXPECT_EQ(plat::ControlText(edit), "Caf\x8E");
  EXPECT_TRUE(Driver().Idle(nullptr));
  // An empty quoted text clears the field.
  EXPECT_EQ(plat::ControlText(edit), "");
}

TEST_F(Alerts, ScriptedHitTakesNegativeIds) {
  Rect r = MakeRect(100, 100, 600, 400);
  WindowRef window = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &r, &window), noErr);
  ShowWindow(window);
  struct Case {
    SInt32 id;
    const char* script;
    SInt32 pressed;
  } cases[] = {
      {-2, "hit cNeg -2\n", 1},
      {-2, "hit cNeg -3\n", 0},
      {-2147483647 - 1, "hit cNeg -2147483648\n", 1},
  };
  for (const Case& c : cases) {
    ControlRef box = nullptr;
    // Each case gets a fresh control, disposed afterwards, so only one cNeg control exists when
    // its script runs.
    ASSERT_EQ(plat::NewControl(window, plat::ControlKind::kCheckBox, MakeRect(0, 0, 100, 20), "Check", &box), noErr);
    ControlID id{FourCC("cNeg"), c.id};
    ASSERT_EQ(SetControlID(box, &id), noErr);
    std::string error;
    ASSERT_TRUE(Driver().LoadScript(c.script, &error)) << c.script << error;
    EXPECT_TRUE(Driver().Idle(nullptr));
    EXPECT_EQ(GetControl32BitValue(box), c.pressed) << c.script;
    DisposeControl(box);
  }
  DisposeWindow(window);
}

}  // namespace
