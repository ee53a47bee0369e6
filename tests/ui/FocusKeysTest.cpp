#include "tests/ui/UiFixture.h"
#include "ui/ComCtrls.h"

namespace vindra::ui::test {
namespace {

class FocusKeysTest : public UiTest {
 protected:
  // Three edits and a list on a panel; the panel takes no focus.
  Panel& panel = Add<Panel>("panel");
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
    for (WinControl* c : std::initializer_list<WinControl*>{&first, &second, &list, &third}) {
      c->OnEnter = [this](Control& s) { events.push_back("enter " + s.Name()); };
      c->OnExit = [this](Control& s) { events.push_back("exit " + s.Name()); };
    }
  }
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
  backend.PressKey(*form, vk::Tab);
  EXPECT_EQ(Active(), "third");
  backend.PressKey(*form, vk::Tab);
  EXPECT_EQ(Active(), "first");
  panel.Hide();  // hiding the panel takes the focus from the edit inside it
  EXPECT_EQ(Active(), "");
  backend.PressKey(*form, vk::Tab);
  EXPECT_EQ(Active(), "third");
}

TEST_F(FocusKeysTest, EnterAndExitEventsFollowTheFocus) {
  first.SetFocus();
  second.SetFocus();
  second.SetFocus();
  EXPECT_EQ(events, (std::vector<std::string>{"enter first", "exit first", "enter second"}));
  EXPECT_TRUE(second.Focused());
  EXPECT_EQ(backend.FocusRequests(second), 1);
}

TEST_F(FocusKeysTest, OnlyVisibleEnabledControlsCanTakeTheFocus) {
  third.Hide();
  EXPECT_FALSE(third.CanFocus());
  EXPECT_THROW(third.SetFocus(), UiError);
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
    if (key == vk::Escape || key == 'X') key = 0;
  };
  first.OnKeyDown = [&](Control&, int& key, ShiftState) { seen.push_back("edit " + std::to_string(key)); };
  first.SetFocus();

  backend.TypeText(*form, "ab");
  backend.PressKey(*form, vk::Escape);
  backend.TypeText(*form, "x");
  EXPECT_EQ(seen, (std::vector<std::string>{"form 65", "edit 65", "form 66", "edit 66", "form 27", "form 88"}));
  // The consumed X produced no character.
  EXPECT_EQ(first.Text(), "ab");

  form->SetKeyPreview(false);
  seen.clear();
  backend.PressKey(*form, vk::Escape);
  EXPECT_EQ(seen, (std::vector<std::string>{"edit 27"}));
}

TEST_F(FocusKeysTest, KeyPressZeroedByTheFormLeavesTheEditUnchanged) {
  form->SetKeyPreview(true);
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
  EXPECT_EQ(changes, 3);
  first.SetText("new");
  EXPECT_FALSE(first.Modified());
  EXPECT_EQ(first.Text(), "NEW");
}

TEST_F(FocusKeysTest, ClickingAControlFocusesItAndReachesItsHandlers) {
  form->SetBounds(0, 0, 400, 300);
  list.SetBounds(10, 100, 100, 80);
  list.Items().Assign({"one", "two", "three"});
  int clicks = 0;
  list.OnClick = [&](Control&) { ++clicks; };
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
  backend.MouseDown(*form, {95, 95});
  EXPECT_EQ(MouseCapture(), &panel);
  backend.MouseMove(*form, {250, 130});
  backend.MouseUp(*form, {250, 130});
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
  backend.MouseDown(*form, {200 + 2 + 10 + 1, 2 + 10 + 3});
  backend.MouseMove(*form, {200 + 2 + 10 + 5, 2 + 10 + 3});  // captured
  EXPECT_EQ(presses, (std::vector<Point>{{1, 3}, {5, 3}}));
  EXPECT_EQ(label.ClientToScreen({0, 0}), (Point{212, 12}));  // the form is at 0, 0
}

TEST_F(FocusKeysTest, SystemMoveCommandReleasesTheCaptureAndAsksTheWindow) {
  panel.OnMouseDown = [&](Control&, MouseButton, ShiftState, int, int) { form->BeginSystemMove(); };
  backend.MouseDown(*form, {80, 80});
  EXPECT_EQ(MouseCapture(), nullptr);
  EXPECT_EQ(backend.SystemMoves(*form), 1);
}

}  // namespace
}  // namespace vindra::ui::test
