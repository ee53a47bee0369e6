/*
 * Checks how a form passes keys, mouse events and focus to its controls, by sending simulated
 * input through the backend and comparing the logs that handlers leave behind with the expected
 * order. One fixture builds the controls and records focus changes; a second derives from it,
 * focuses an edit and then locks the form's input, so its tests start in the locked state. Keys
 * and clicks are addressed to the form, and the tests look at which control ends up with them.
 * GoogleTest makes a new fixture object for each test, so logs, handlers and property changes do
 * not carry over.
 */
#include "tests/ui/UiFixture.h"
#include "ui/ComCtrls.h"
#include "ui/Grids.h"
#include "ui/Menus.h"

namespace vindra::ui::test {
namespace {

class FocusKeysTest : public UiTest {
 protected:
  // Three edits and a list on a panel; the panel takes no focus.
  Panel& panel = Add<Panel>("panel");
  // The first two edits are children of the panel, so their bounds are relative to it, and hiding
  // or disabling the panel affects them. The list and the third edit get no parent argument and
  // are laid out in form coordinates.
  Edit& first = Add<Edit>("first", &panel);
  Edit& second = Add<Edit>("second", &panel);
  ListBox& list = Add<ListBox>("list");
  Edit& third = Add<Edit>("third");
  std::vector<std::string> events;

  void SetUp() override {
    form->SetBounds(0, 0, 400, 300);
    panel.SetBounds(0, 0, 100, 100);
    first.SetBounds(0, 0, 50, 20);
    second.SetBounds(0, 30, 50, 20);
    list.SetBounds(10, 100, 100, 80);
    third.SetBounds(10, 200, 100, 20);
    // Enter and exit share one log, so a test can check their order across controls as well as
    // their number. A test that assigns its own OnEnter replaces this recording for that control.
    for (WinControl* c : std::initializer_list<WinControl*>{&first, &second, &list, &third}) {
      c->OnEnter = [this](Control& s) { events.push_back("enter " + s.Name()); };
      c->OnExit = [this](Control& s) { events.push_back("exit " + s.Name()); };
    }
  }
  // Gives an empty string when no control is active, so a test can compare against "" instead of
  // handling a null pointer.
  std::string Active() const { return form->ActiveControl() ? form->ActiveControl()->Name() : ""; }
};

TEST_F(FocusKeysTest, TabAndShiftTabFollowTheTabOrderAndWrap) {
  first.SetFocus();
  backend.PressKey(*form, vk::Tab);
  EXPECT_EQ(Active(), "second");
  backend.PressKey(*form, vk::Tab);
  EXPECT_EQ(Active(), "list");
  backend.PressKey(*form, vk::Tab);
  EXPECT_EQ(Active(), "third");
  // The third edit is last in the order, so Tab wraps to the first one, and Shift+Tab from there
  // wraps back the other way.
  backend.PressKey(*form, vk::Tab);
  EXPECT_EQ(Active(), "first");
  backend.PressKey(*form, vk::Tab, ssShift);
  EXPECT_EQ(Active(), "third");
}

TEST_F(FocusKeysTest, TabSkipsWhatCannotTakeTheFocusAndHonoursTabOrder) {
  second.SetEnabled(false);
  list.SetTabStop(false);
  third.SetTabOrder(0);  // before the panel among the form's children
  first.SetFocus();
  // The order is now third, then the panel's edits, then the list. From the first edit, Tab passes
  // the disabled second edit and the list without a tab stop, reaches the end and wraps to the
  // third.
  backend.PressKey(*form, vk::Tab);
  EXPECT_EQ(Active(), "third");
  backend.PressKey(*form, vk::Tab);
  EXPECT_EQ(Active(), "first");
  panel.Hide();  // hiding the panel takes the focus from the edit inside it
  EXPECT_EQ(Active(), "");
  // With no active control Tab still finds a target: the panel's edits are hidden with it and the
  // list is no tab stop, which leaves the third edit.
  backend.PressKey(*form, vk::Tab);
  EXPECT_EQ(Active(), "third");
}

TEST_F(FocusKeysTest, EnterAndExitEventsFollowTheFocus) {
  first.SetFocus();
  second.SetFocus();
  // Focusing the control that already has the focus must do nothing: no further enter or exit
  // event, and the backend's request count stays at 1.
  second.SetFocus();
  EXPECT_EQ(events, (std::vector<std::string>{"enter first", "exit first", "enter second"}));
  EXPECT_TRUE(second.Focused());
  EXPECT_EQ(backend.FocusRequests(second), 1);
}

TEST_F(FocusKeysTest, OnlyVisibleEnabledControlsCanTakeTheFocus) {
  third.Hide();
  EXPECT_FALSE(third.CanFocus());
  EXPECT_THROW(third.SetFocus(), UiError);
  // The edit's own enabled state is untouched here; a disabled parent is enough to keep it from
  // taking the focus.
  panel.SetEnabled(false);
  EXPECT_FALSE(first.CanFocus());
  // A form that is not shown yet still lets its controls take the focus.
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(list.CanFocus());
}

TEST_F(FocusKeysTest, KeyPreviewShowsKeysToTheFormFirstAndZeroConsumesThem) {
  std::vector<std::string> seen;
  form->SetKeyPreview(true);
  form->OnKeyDown = [&](Control&, int& key, ShiftState) {
    seen.push_back("form " + std::to_string(key));
    // The key-down handler gets key codes, not characters: typing "x" arrives as 88, which is 'X',
    // so the comparison uses the capital letter.
    if (key == vk::Escape || key == 'X') key = 0;
  };
  first.OnKeyDown = [&](Control&, int& key, ShiftState) { seen.push_back("edit " + std::to_string(key)); };
  first.SetFocus();

  backend.TypeText(*form, "ab");
  backend.PressKey(*form, vk::Escape);
  backend.TypeText(*form, "x");
  // The letters a and b pass the form and then reach the edit as 65 and 66. Escape (27) and X (88)
  // are zeroed by the form, so no "edit" entry follows them.
  EXPECT_EQ(seen, (std::vector<std::string>{"form 65", "edit 65", "form 66", "edit 66", "form 27", "form 88"}));
  // The consumed X produced no character.
  EXPECT_EQ(first.Text(), "ab");

  form->SetKeyPreview(false);
  seen.clear();
  // The form's handler is still assigned and would zero Escape, but without key preview it is not
  // called, so the edit receives the key.
  backend.PressKey(*form, vk::Escape);
  EXPECT_EQ(seen, (std::vector<std::string>{"edit 27"}));
}

TEST_F(FocusKeysTest, KeyPressZeroedByTheFormLeavesTheEditUnchanged) {
  form->SetKeyPreview(true);
  // This stage comes after key-down and carries the character itself, so '1' can be dropped while
  // "a" and "b" around it are still inserted.
  form->OnKeyPress = [](Control&, char& key) {
    if (key == '1') key = 0;
  };
  first.SetFocus();
  backend.TypeText(*form, "a1b");
  EXPECT_EQ(first.Text(), "ab");
}

TEST_F(FocusKeysTest, AWebBrowserKeepsItsKeysFromTheForm) {
  auto& browser = Add<WebBrowser>("browser");
  int formKeys = 0;
  form->SetKeyPreview(true);
  form->OnKeyDown = [&](Control&, int&, ShiftState) { ++formKeys; };
  browser.SetFocus();
  backend.PressKey(*form, vk::Escape);
  // Tab would normally move the focus; the browser keeps this key as well, so the focus stays and
  // the form's counter remains 0 despite key preview.
  backend.PressKey(*form, vk::Tab);
  EXPECT_EQ(formKeys, 0);
  EXPECT_EQ(Active(), "browser");
}

TEST_F(FocusKeysTest, EditsTypeWithCharCaseAndMarkTheirChanges) {
  first.SetCharCase(CharCase::Upper);
  int changes = 0;
  first.OnChange = [&](Control&) { ++changes; };
  first.SetFocus();
  backend.TypeText(*form, "ab");
  EXPECT_EQ(first.Text(), "AB");
  EXPECT_TRUE(first.Modified());
  EXPECT_EQ(first.SelStart(), 2);
  backend.PressKey(*form, vk::Home);
  backend.PressKey(*form, vk::Delete);
  backend.TypeText(*form, "\b");  // nothing before the caret
  EXPECT_EQ(first.Text(), "B");
  // Two typed letters and the Delete make three changes. Home only moves the caret to 0, and the
  // backspace there has nothing to remove, so neither counts.
  EXPECT_EQ(changes, 3);
  // Setting the text from code clears the modified mark that typing set, but the upper-case rule
  // still applies to it.
  first.SetText("new");
  EXPECT_FALSE(first.Modified());
  EXPECT_EQ(first.Text(), "NEW");
}

TEST_F(FocusKeysTest, AnEditEnteredByKeysSelectsItsTextWhileAPressPlacesTheCaret) {
  third.SetText("abc");
  // The offset of two widths assumes that "b" measures the same as "a" in the backend's font.
  const int charWidth = backend.MeasureText(third.GetFont(), "a").cx;
  // Between "b" and "c", a pixel into "c": in form coordinates, past the edit's 2 px border.
  const Point betweenBAndC{third.Left() + 2 + 2 * charWidth + 1, third.Top() + 5};
  struct Case {
    const char* how;
    bool autoSelect;
    int selStart, selLength;
  };
  // With auto-select, entering by Tab or SetFocus selects all three characters (start 0, length
  // 3); without it the earlier caret at 1 stays. A click puts the caret at 2 in both cases.
  for (const Case& c : {Case{"Tab", true, 0, 3}, {"Tab", false, 1, 0}, {"SetFocus", true, 0, 3},
                        {"SetFocus", false, 1, 0}, {"click", true, 2, 0}, {"click", false, 2, 0}}) {
    const std::string how = c.how;
    // Takes the focus away so that each round really enters the edit. The list comes directly
    // before it in the tab order, so a single Tab gets there.
    list.SetFocus();
    third.SetAutoSelect(c.autoSelect);
    // Position 1 differs from both 0 and 2, so a kept caret can be told apart from a full
    // selection and from a click.
    third.SetSelection(1);
    // No case expects -1, so the check below also fails if the enter handler never ran.
    int selectedOnEnter = -1;
    third.OnEnter = [&](Control&) { selectedOnEnter = third.SelLength(); };
    if (how == "Tab") backend.PressKey(*form, vk::Tab);
    if (how == "SetFocus") third.SetFocus();
    if (how == "click") backend.Click(*form, betweenBAndC);
    ASSERT_EQ(Active(), "third") << how;
    EXPECT_EQ(third.SelStart(), c.selStart) << how << " " << c.autoSelect;
    EXPECT_EQ(third.SelLength(), c.selLength) << how << " " << c.autoSelect;
    // The enter handlers see the selection that entering made.
    EXPECT_EQ(selectedOnEnter, c.selLength) << how << " " << c.autoSelect;
    // The handler refers to a variable local to this round, so it must be removed before the round
    // ends; the edit is entered again after the loop.
    third.OnEnter = nullptr;
  }
  // Typing replaces a selected text; a press on a focused edit drops the selection.
  second.SetFocus();
  third.SetAutoSelect(true);
  third.SetFocus();
  backend.Click(*form, betweenBAndC);
  EXPECT_EQ(third.SelLength(), 0);
  third.SelectAll();
  backend.TypeText(*form, "xy");
  EXPECT_EQ(third.Text(), "xy");
}

TEST_F(FocusKeysTest, ClickingAControlFocusesItAndReachesItsHandlers) {
  form->SetBounds(0, 0, 400, 300);
  list.SetBounds(10, 100, 100, 80);
  list.Items().Assign({"one", "two", "three"});
  int clicks = 0;
  list.OnClick = [&](Control&) { ++clicks; };
  // The list starts at y 100 and its rows are 16 pixels high, so y 119 is 3 pixels into the second
  // row, index 1.
  backend.Click(*form, {20, 100 + 16 + 3});
  EXPECT_EQ(Active(), "list");
  EXPECT_EQ(list.ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  backend.PressKey(*form, vk::Down);
  EXPECT_EQ(list.ItemIndex(), 2);
}

TEST_F(FocusKeysTest, MouseCaptureKeepsEventsWithTheControlPressed) {
  form->SetBounds(0, 0, 400, 300);
  panel.SetBounds(0, 0, 100, 100);
  std::vector<Point> moves;
  panel.OnMouseMove = [&](Control&, ShiftState, int x, int y) { moves.push_back({x, y}); };
  int ups = 0;
  panel.OnMouseUp = [&](Control&, MouseButton, ShiftState, int, int) { ++ups; };
  // The point lies on the panel but outside both of its edits, so the panel itself gets the press
  // and the capture.
  backend.MouseDown(*form, {95, 95});
  EXPECT_EQ(MouseCapture(), &panel);
  backend.MouseMove(*form, {250, 130});
  backend.MouseUp(*form, {250, 130});
  // The move lies outside the 100 by 100 panel and is still delivered to it. The numbers match the
  // form's because the panel sits at 0, 0.
  EXPECT_EQ(moves, (std::vector<Point>{{250, 130}}));
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(MouseCapture(), nullptr);
}

TEST_F(FocusKeysTest, MouseReachesAWindowlessControlInsideABorderInItsOwnCoordinates) {
  auto& box = Add<ScrollBox>("box");
  box.SetBounds(200, 0, 150, 100);  // a 2-pixel border
  auto& label = Add<Label>("label", &box);
  label.SetBounds(10, 10, 40, 13);
  std::vector<Point> presses;
  label.OnMouseDown = [&](Control&, MouseButton, ShiftState, int x, int y) { presses.push_back({x, y}); };
  label.OnMouseMove = [&](Control&, ShiftState, int x, int y) { presses.push_back({x, y}); };
  // The label should see the point less the box's position, its border and the label's own offset:
  // x is 213 - 200 - 2 - 10 = 1, y is 15 - 2 - 10 = 3.
  backend.MouseDown(*form, {200 + 2 + 10 + 1, 2 + 10 + 3});
  backend.MouseMove(*form, {200 + 2 + 10 + 5, 2 + 10 + 3});  // captured
  EXPECT_EQ(presses, (std::vector<Point>{{1, 3}, {5, 3}}));
  EXPECT_EQ(label.ClientToScreen({0, 0}), (Point{212, 12}));  // the form is at 0, 0
}

// A busy form: its own handlers see the keys, nothing else sees keys or the mouse.
class InputLockTest : public FocusKeysTest {
 protected:
  std::vector<std::string> formKeys;
  int clicks = 0;

  void SetUp() override {
    FocusKeysTest::SetUp();
    list.Items().Assign({"one", "two", "three"});
    list.OnClick = [this](Control&) { ++clicks; };
    for (WinControl* c : std::initializer_list<WinControl*>{&first, &list})
      c->OnKeyDown = [this](Control& s, int& key, ShiftState) { events.push_back(s.Name() + " key " + std::to_string(key)); };
    form->OnKeyDown = [this](Control&, int& key, ShiftState) {
      formKeys.push_back("down " + std::to_string(key));
      if (key == vk::Escape) key = 0;
    };
    form->OnKeyPress = [this](Control&, char& key) { formKeys.push_back(std::string("press ") + key); };
    form->OnKeyUp = [this](Control&, int& key, ShiftState) { formKeys.push_back("up " + std::to_string(key)); };
    // The focus is set before the lock and its enter event cleared, so anything in the log
    // afterwards, whether a key or a focus change, happened while the form was locked.
    first.SetFocus();
    events.clear();
    form->SetInputLocked(true);
  }
};

TEST_F(InputLockTest, KeysReachOnlyTheFormsOwnHandlersAndGoNoFurther) {
  EXPECT_FALSE(form->KeyPreview());  // not needed: a locked form sees its keys anyway
  backend.TypeText(*form, "a");
  backend.PressKey(*form, vk::Tab);
  backend.PressKey(*form, vk::Delete);
  backend.PressKey(*form, vk::Escape);
  // TypeText gives a key-down and a character but no key-up, while PressKey adds the key-up.
  // Delete yields no character, and Escape, zeroed by the form's key-down handler, yields neither
  // a character nor a key-up.
  EXPECT_EQ(formKeys, (std::vector<std::string>{"down 65", "press a", "down 9", "press \t", "up 9", "down 46", "up 46",
                                                "down 27"}));
  EXPECT_TRUE(events.empty());  // the focused edit saw nothing, and the focus stayed
  EXPECT_EQ(Active(), "first");
  EXPECT_EQ(first.Text(), "");

  form->SetInputLocked(false);
  formKeys.clear();
  backend.TypeText(*form, "a");
  EXPECT_EQ(first.Text(), "a");
  EXPECT_TRUE(formKeys.empty());  // key preview is off again
}

TEST_F(InputLockTest, TheMouseReachesNoControlInsideTheForm) {
  auto& grid = Add<DataGrid>("grid");
  grid.SetBounds(200, 0, 150, 80);
  auto& menu = form->Make<PopupMenu>("menu");
  // With the menu attached, a right click that got through to the list would open it and show up
  // in the backend's menus.
  list.SetPopupMenu(&menu);
  std::vector<std::string> mouse;
  panel.OnMouseDown = [&](Control&, MouseButton, ShiftState, int, int) { mouse.push_back("panel down"); };
  panel.OnMouseMove = [&](Control&, ShiftState, int, int) { mouse.push_back("panel move"); };
  const Point inList{20, 100 + 16 + 3};
  backend.Click(*form, inList);
  backend.MouseDown(*form, inList, MouseButton::Right);
  backend.MouseUp(*form, inList, MouseButton::Right);
  backend.Wheel(*form, inList, -kWheelDelta);
  backend.Click(*form, {50, 50});
  backend.MouseMove(*form, {60, 60});
  backend.Click(*form, {210, 50});
  EXPECT_EQ(Active(), "first");
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(backend.Menus().empty());
  EXPECT_TRUE(mouse.empty());
  EXPECT_EQ(list.TopIndex(), 0);

  form->SetInputLocked(false);
  // The same click as before now selects the row and takes the focus, which shows that the lock
  // alone held it back.
  backend.Click(*form, inList);
  EXPECT_EQ(Active(), "list");
  EXPECT_EQ(list.ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
}

TEST_F(InputLockTest, ADockedFormThatIsLockedKeepsItsKeysFromTheFormAroundIt) {
  // Unlocks the outer form so that only the inner form's lock is tested. Key preview, turned on
  // below, would let the outer form log any key that got past the inner one.
  form->SetInputLocked(false);
  auto inner = std::make_unique<Form>();
  auto& field = inner->Make<Edit>("field");
  field.SetParent(inner.get());
  inner->SetParent(&panel);
  inner->Show();
  std::vector<std::string> innerKeys;
  inner->OnKeyDown = [&](Control&, int& key, ShiftState) { innerKeys.push_back(std::to_string(key)); };
  form->SetKeyPreview(true);
  field.SetFocus();
  inner->SetInputLocked(true);
  backend.PressKey(*form, vk::Escape);
  backend.PressKey(*form, vk::Tab);
  // The inner handler leaves the keys unchanged, yet they go no further: the outer form logs
  // nothing and Tab does not move the focus.
  EXPECT_EQ(innerKeys, (std::vector<std::string>{"27", "9"}));
  EXPECT_TRUE(formKeys.empty());
  EXPECT_EQ(form->ActiveControl(), &field);
  // The test owns the inner form, while the panel outlives this function; detaching it first means
  // the panel no longer has it as a child when it is destroyed.
  inner->SetParent(nullptr);
}

TEST_F(FocusKeysTest, SystemMoveCommandReleasesTheCaptureAndAsksTheWindow) {
  // The move starts from inside the mouse-down handler, as when a panel serves as a drag handle,
  // so the capture has to be gone by the time the press has been handled.
  panel.OnMouseDown = [&](Control&, MouseButton, ShiftState, int, int) { form->BeginSystemMove(); };
  backend.MouseDown(*form, {80, 80});
  EXPECT_EQ(MouseCapture(), nullptr);
  EXPECT_EQ(backend.SystemMoves(*form), 1);
}

}  // namespace
}  // namespace vindra::ui::test
