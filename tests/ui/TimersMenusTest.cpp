/*
 * Drives timers and popup menus through the headless backend. The tests advance its clock, send it
 * mouse input and install a chooser that stands in for the user's pick, then read back what the
 * backend recorded. The menu tests share a small two-level menu that the fixture builds in SetUp:
 * item 0 is a topic, and item 1 is a sub-menu holding one topic. A click on a topic appends its
 * section name to a list, so a test can tell a real choice from a popup that merely opened.
 */
#include "tests/ui/UiFixture.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace vindra::ui::test {
namespace {

using TimersMenusTest = UiTest;

TEST_F(TimersMenusTest, TimerTicksOnTheBackendClockUntilDisabled) {
  auto& timer = form->Make<Timer>("timer");
  std::vector<std::uint64_t> ticks;
  timer.SetInterval(100);
  timer.SetOnTimer([&](Timer&) { ticks.push_back(backend.NowMs()); });
  backend.Advance(350);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{100, 200, 300}));
  // The change comes at 350, so the tick that was due at 400 is dropped and the new ones fall at
  // 380, 410 and 440. The next, at 470, lies past the end of the advance at 450.
  timer.SetInterval(30);  // takes effect from now on
  backend.Advance(100);
  EXPECT_EQ(ticks.back(), 440u);
  timer.SetEnabled(false);
  backend.Advance(1000);
  // Three ticks at the old interval plus three at the new one; a surviving tick at 400 would make
  // seven.
  EXPECT_EQ(ticks.size(), 6u);
  EXPECT_EQ(backend.RunningTimers(), 0);
}

TEST_F(TimersMenusTest, ATimerStoppedByItsOwnHandlerTicksNoMore) {
  auto& timer = form->Make<Timer>("timer");
  int ticks = 0;
  timer.SetInterval(10);
  timer.SetOnTimer([&](Timer& t) {
    // The second tick comes at 20 ms, which leaves 80 ms of the same advance in which a timer
    // still queued would show up.
    if (++ticks == 2) t.SetEnabled(false);
  });
  backend.Advance(100);
  EXPECT_EQ(ticks, 2);
}

class MenuTest : public UiTest {
 protected:
  // Initialised after the base class members, so the form already exists here.
  PopupMenu& menu = form->Make<PopupMenu>("FPopupMenu");
  std::vector<std::string> clicked;

  MenuItem& Topic(MenuItem& parent, const std::string& caption, const std::string& section) {
    MenuItem& item = parent.Add(caption);
    item.SetHint(section);
    // The section travels in the hint and is read from the clicked item at click time.
    item.OnClick = [this](MenuItem& i) { clicked.push_back(i.Hint()); };
    // The font has to be on the canvas before the text is measured, since both results depend on
    // it.
    item.OnMeasureItem = [](MenuItem& i, Canvas& canvas, int& w, int& h) {
      Font f;
      f.SetName("Verdana");
      f.SetSize(10);
      f.SetBold(true);
      canvas.SetFont(f);
      w = canvas.TextWidth(i.Caption());
      // The 4 extra pixels match the drawing handler, which starts the text 2 below the top.
      h = canvas.TextHeight(i.Caption()) + 4;
    };
    item.OnDrawItem = [](MenuItem& i, Canvas& canvas, const Rect& r, bool selected) {
      canvas.GetBrush().color = selected ? clHighlight : clWhite;
      canvas.FillRect(r);
      canvas.TextAt(r.left + 2, r.top + 2, i.Caption());
    };
    return item;
  }

  void SetUp() override {
    menu.SetOwnerDraw(true);
    // The tests compare captions literally, so no hotkeys may be added to them.
    menu.SetAutoHotkeys(false);
    Topic(menu.Items(), "1. Goods", "goods.dsc");
    MenuItem& sub = menu.Items().Add("2. More");
    Topic(sub, "2.1 Prices & taxes", "prices.dsc");
  }
};

TEST_F(MenuTest, OwnerDrawnMenuIsMeasuredAndDrawnByItsHandlers) {
  // No chooser is installed, so the menu closes without a choice.
  EXPECT_EQ(menu.Popup(300, 200), nullptr);
  ASSERT_EQ(backend.Menus().size(), 1u);
  const auto& record = backend.Menus()[0];
  EXPECT_EQ(record.at, (Point{300, 200}));
  // The record is one flat list, parents before their children, with nested captions indented by
  // two spaces.
  EXPECT_EQ(record.captions, (std::vector<std::string>{"1. Goods", "2. More", "  2.1 Prices & taxes"}));
  // Verdana 10 pt bold: 13 px high, 7 px per byte; "&" measured as it is.
  EXPECT_EQ(record.sizes[0], (Size{8 * 7, 17}));
  // The caption is 18 bytes long, giving 126 wide, and the height is 13 + 4.
  EXPECT_EQ(record.sizes[2], (Size{18 * 7, 17}));
  // The sub-menu item has no handlers: the toolkit's own text drawing.
  EXPECT_EQ(record.drawing->Texts(), (std::vector<std::string>{"1. Goods", "2. More", "2.1 Prices & taxes"}));
  EXPECT_TRUE(clicked.empty());
}

TEST_F(MenuTest, ChosenItemIsReturnedAndClicked) {
  backend.SetMenuChooser([](PopupMenu& m) { return &m.Items().Item(1).Item(0); });
  MenuItem* chosen = menu.Popup(0, 0);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->Caption(), "2.1 Prices & taxes");
  EXPECT_EQ(clicked, (std::vector<std::string>{"prices.dsc"}));
}

TEST_F(MenuTest, ASubMenuOrDisabledItemIsNoChoice) {
  backend.SetMenuChooser([](PopupMenu& m) { return &m.Items().Item(1); });
  EXPECT_EQ(menu.Popup(0, 0), nullptr);
  menu.Items().Item(0).SetEnabled(false);
  backend.SetMenuChooser([](PopupMenu& m) { return &m.Items().Item(0); });
  EXPECT_EQ(menu.Popup(0, 0), nullptr);
  EXPECT_TRUE(clicked.empty());
}

TEST_F(MenuTest, AnAcceleratorKeyFindsTheFirstChoosableItemWithIt) {
  MenuItem& root = menu.Items();
  root.Clear();
  // The character after the ampersand is the key, even a space as in "Plain & simple". "Last&" has
  // nothing after it and so has no key.
  for (const char* caption : {"&1  Goods", "&0  Tenth", "Plain & simple", "&\xff  Cyrillic ya", "&2  Hidden", "&3  Off",
                              "&3  On", "Last&"})
    root.Add(caption);
  root.Item(4).SetVisible(false);
  root.Item(5).SetEnabled(false);
  const struct {
    char key;
    const char* caption;  // null: no item
  } cases[] = {
      {'1', "&1  Goods"}, {'0', "&0  Tenth"}, {' ', "Plain & simple"},
      {'\xdf', "&\xff  Cyrillic ya"},  // capital ya types the small one's key
      {'2', nullptr},                   // hidden
      {'3', "&3  On"},                  // the first one is disabled
      {'9', nullptr},  {'\0', nullptr},
  };
  for (const auto& c : cases) {
    // The zero key must find nothing, although the last item reports zero as its accelerator.
    MenuItem* found = root.ItemForAccelerator(c.key);
    EXPECT_EQ(found ? found->Caption() : std::string("(none)"), c.caption ? c.caption : "(none)") << int(c.key);
  }
  EXPECT_EQ(root.Item(7).Accelerator(), '\0');
}

TEST_F(MenuTest, ReleasingTheRightButtonOpensTheControlsOwnPopupMenu) {
  auto& edit = form->Make<Edit>("edit");
  edit.SetParent(form.get());
  edit.SetBounds(10, 20, 100, 21);
  edit.SetPopupMenu(&menu);
  backend.Click(*form, {15, 25});  // the left button opens nothing
  EXPECT_TRUE(backend.Menus().empty());
  backend.MouseDown(*form, {15, 25}, MouseButton::Right);
  backend.MouseUp(*form, {15, 25}, MouseButton::Right);
  ASSERT_EQ(backend.Menus().size(), 1u);
  // The mouse point is relative to the form, which the base fixture places at (100, 50).
  EXPECT_EQ(backend.Menus()[0].at, (Point{100 + 15, 50 + 25}));  // on the screen
  menu.SetAutoPopup(false);  // a menu the program opens itself
  backend.MouseUp(*form, {15, 25}, MouseButton::Right);
  EXPECT_EQ(backend.Menus().size(), 1u);
}

TEST_F(MenuTest, ImageListSetsTheLeastItemHeight) {
  auto& images = form->Make<ImageList>("ilFakeMenuItemHeight", 24, 18);
  menu.SetImages(&images);
  menu.Items().Item(1).OnMeasureItem = nullptr;
  menu.Popup(0, 0);
  // Item 1 has no measure handler, so the 18-pixel image height decides.
  EXPECT_EQ(backend.Menus()[0].sizes[1].cy, 18);
  // The menu only refers to the list and must drop that reference when the list is destroyed.
  form->DestroyComponent(images);
  EXPECT_EQ(menu.Images(), nullptr);
}

}  // namespace
}  // namespace vindra::ui::test
